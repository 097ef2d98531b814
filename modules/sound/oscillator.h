// SemOscillator ("VokOscillator"): a band-limited wave-table oscillator. Five harmonic tables
// (soft saw, saw, reverse saw, triangle, square), four noise colours, or one cycle taken from a
// "WAVE" blob; a pulse made from the difference of two square readings, a phase offset, hard
// sync and three pitch scales.
//
// Wave tables cost a transform per band to build, so instances that belong together share one:
// instances that the host gives the same handle share through it, and instances given the same
// table name share through that name, the one flagged owner building it. The shared tables live
// in one process-wide registry; instances of one engine find them through an id kept in the
// host's shared memory "VokOscillatorInstanceId".
//
// The table-reading pieces (pitch rules, band choice, truncated reads, "WAVE" blobs) are free
// functions in namespace vok: the LFO reads its tables with the same rules.
//
// Threads: each instance runs on its engine's audio thread. Binding and releasing a shared
// table lock the registry, so engines on several threads may create and destroy oscillators at
// once; instances that share one table must run on one thread (they rebuild it in place).
#pragma once

#include <cstdint>
#include <limits>

#include "foundation/numeric.h"
#include "foundation/refobject.h"
#include "foundation/storage.h"
#include "foundation/string.h"
#include "foundation/wavetable.h"
#include "platform/gmpi/blob.h"
#include "platform/gmpi/mp_base.h"

namespace vok {

// ---------------------------------------------------------------------------------------
// Pitch.

// Pitch modes: 1 V per octave (440 x 2^(10p - 5) Hz), 10 kHz per unit, 10 Hz per unit.
inline constexpr int32_t kPitchVoltsPerOctave = 0;
inline constexpr int32_t kPitchLinear10kHz = 1;
inline constexpr int32_t kPitchLinear10Hz = 2;  // any other mode too

// The frequency table of the volts-per-octave scale: entry i = 440 x 2^(10 (i - 16384) / 16384
// - 4) Hz in single precision; built once, on first use, by whichever thread comes first.
inline constexpr int32_t kFrequencyTableEntries = 32770;
float const* OscillatorFrequencyTable();

// The phase increment per sample (a fraction of a cycle) of pitch value p:
//   mode 0: frequencyTable[nearest(clamp((p + 1) / 2, 0, 1) x 32767)] / 2 / sampleRate,
//           clamped to 0 .. 1 (p = 0 gives 13.75 Hz, p = 0.5 about 439.8 Hz);
//   mode 1: clamp(p, 0, 2) x 10000 / sampleRate, no upper clamp (above 1 below 20 kHz);
//   other:  clamp(p x 10 / sampleRate, 0, 1).
// NaN gives the lowest value of each scale (entry 0 in mode 0, 0 in the others); a result that
// is not finite (a sample rate of 0) gives 0. The table is OscillatorFrequencyTable().
double OscillatorIncrement(float p, int32_t mode, double sampleRate, float const* frequencyTable);
inline double OscillatorIncrement(float p, int32_t mode, double sampleRate) {
    return OscillatorIncrement(p, mode, sampleRate, OscillatorFrequencyTable());
}

// ---------------------------------------------------------------------------------------
// Reading a wave table.

// The bands of a table as one block of plain values, taken once per processing call: the band
// choice per sample then walks an array, and no pointer into the table outlives the call
// (another instance may rebuild a shared table between calls).
class BandView {
public:
    struct Band {
        double maxFreq;
        double length;  // samples in the cycle, as a double for the phase product
        int32_t last;   // length - 1
        float const* data;
    };

    explicit BandView(WaveTable const& table);

    bool empty() const { return count_ == 0; }
    // The first band whose maxFreq is above the increment, else the last band (a NaN increment
    // takes the last one). Null when the table is empty.
    Band const* Choose(double increment) const {
        if (count_ == 0) return nullptr;
        return &bands_[Find(increment)];
    }
    // The same, for increments that change from sample to sample: `at` holds the last answer's
    // index (start it at 0), which is kept when it still holds, as it mostly does. Not empty.
    Band const* Choose(double increment, int32_t& at) const {
        if (!Holds(at, increment)) at = Find(increment);
        return &bands_[at];
    }
    // The noise routine's band: the first whose maxFreq is above 0, else the last.
    Band const* ChooseNoise() const { return Choose(0.0); }

    // Room for every table the builders make (at most 19 bands from a waveform, 16 from a blob);
    // a table with more keeps its first bands and its last.
    static constexpr int32_t kMaxBands = 32;

private:
    int32_t Find(double increment) const {
        for (int32_t i = 0; i < count_ - 1; ++i)
            if (bands_[i].maxFreq > increment) return i;
        return count_ - 1;
    }
    // Whether band i is Find's answer. With limits that rise band by band (as the builders make
    // them) it is enough to look at band i and the one before.
    bool Holds(int32_t i, double increment) const {
        if (!rising_) return Find(increment) == i;
        bool const above = i == count_ - 1 || bands_[i].maxFreq > increment;
        return above && (i == 0 || !(bands_[i - 1].maxFreq > increment));
    }

    Band bands_[kMaxBands];
    int32_t count_ = 0;
    bool rising_ = true;  // each limit above the one before
};

// The sample at phase r (0 <= r < 1) of a band: data[trunc(length x r)], no interpolation.
inline float ReadBand(BandView::Band const& band, double r) {
    int32_t const i = TruncateTo<int32_t>(band.length * r, 0, std::numeric_limits<int32_t>::max());
    return band.data[i < band.last ? i : band.last];
}

// The vok::WaveTable type of a waveform value 0 to 8 (0 soft saw, 1 saw, 2 reverse saw,
// 3 triangle, 4 square, 5 to 8 white, pink, red and blue noise); -1 for any other value.
int WaveformTableType(int32_t waveform);

// "WAVE" blobs longer than this are refused before they are decoded: a table is built from a
// blob on the audio thread, and a cycle of N samples costs log2(N) transforms of N points.
inline constexpr int32_t kMaxWaveBlobSamples = 65536;

// Rebuilds the table from the cycle in a "WAVE" blob (WaveTable::BuildFromSamples). False,
// leaving the table as it was, for a blob that does not decode, a cycle longer than
// kMaxWaveBlobSamples, or one the builder refuses (not a power of two of at least 2 samples,
// a sample not finite). `scratch` receives the decoded samples and is kept by the caller, so
// that a new blob of a known size allocates nothing.
bool BuildFromWaveBlob(WaveTable& table, MpBlob const& blob, Buffer<float>& scratch);

}  // namespace vok

class SemOscillator : public MpBase {
public:
    // Pins, in declaration order: on (off: silence, not streaming), waveform (0 to 8), use the
    // blob, the "WAVE" blob, amplitude, pitch, phase offset and pulse width (fractions of a
    // cycle, clamped to 0 .. 1), sync (a rise above 0 restarts the cycle), the output, the pitch
    // mode, the shared table name (read once, when the table is bound) and the owner flag.
    enum Pin : int32_t {
        kOn,
        kWaveform,
        kUseBlob,
        kWaveBlob,
        kAmplitude,
        kPitch,
        kPhaseOffset,
        kPulseWidth,
        kSync,
        kOutput,
        kPitchMode,
        kTableName,
        kTableOwner,
        kPinCount
    };
    // Values of the waveform pin. Below 5 (negatives too) the table is read by phase, 4 as a
    // pulse; from 5 up the band is played sample by sample. Values outside 0 to 8 keep the
    // table as it is.
    static constexpr int32_t kSoftSaw = 0, kSaw = 1, kReverseSaw = 2, kTriangle = 3, kPulse = 4;
    static constexpr int32_t kWhiteNoise = 5, kPinkNoise = 6, kRedNoise = 7, kBlueNoise = 8;
    // Values of the pitch mode pin.
    static constexpr int32_t kVoltsPerOctave = vok::kPitchVoltsPerOctave;
    static constexpr int32_t kLinear10kHz = vok::kPitchLinear10kHz;
    static constexpr int32_t kLinear10Hz = vok::kPitchLinear10Hz;

    // The lowest frequency the harmonic tables serve with their fullest band.
    static constexpr double kLowestFrequency = 20.0;
    // The host's shared memory that holds the engine's instance id (4 bytes).
    static constexpr wchar_t const* kInstanceIdName = L"VokOscillatorInstanceId";

    // One table shared by the instances bound to it.
    struct SharedTable : vok::RefObject {
        int32_t instanceId = 0;
        int32_t hostHandle = 0;
        vok::String name;
        vok::WaveTable table;
    };

    explicit SemOscillator(gmpi::IMpUnknown* host);
    ~SemOscillator() override;

    int32_t open() override;
    void onSetPins() override;

    void subProcessAll(int32_t bufferOffset, int32_t sampleFrames);        // pitch or offset streams
    void subProcessFixed(int32_t bufferOffset, int32_t sampleFrames);      // stored increment, offset
    void subProcessAllPulse(int32_t bufferOffset, int32_t sampleFrames);   // pulse, a control streams
    void subProcessFixedPulse(int32_t bufferOffset, int32_t sampleFrames); // pulse, stored values
    void subProcessNoise(int32_t bufferOffset, int32_t sampleFrames);      // the band, sample by sample
    void subProcessSilent(int32_t bufferOffset, int32_t sampleFrames);     // zeros

    // The number of shared tables in the process (for diagnostics and tests).
    static int32_t SharedTableCount();

private:
    void bindSharedTable();
    void rebuildTable();
    void chooseRoutine();
    template <bool kPulse, bool kPitch, bool kOffset, bool kWidth>
    void render(int32_t bufferOffset, int32_t sampleFrames);

    BoolInPin On;
    IntInPin Waveform;
    BoolInPin UseBlob;
    BlobInPin WaveBlob;
    AudioInPin Amplitude;
    AudioInPin Pitch;
    AudioInPin PhaseOffset;
    AudioInPin PulseWidth;
    AudioInPin Sync;
    AudioOutPin Output;
    IntInPin PitchMode;
    TextInPin TableName;
    BoolInPin TableOwner;

    float sampleRate_ = 44100.0f;
    int32_t hostHandle_ = 0;
    float const* frequencyTable_ = nullptr;
    bool bound_ = false;
    SharedTable* shared_ = nullptr;  // one reference held while bound
    double phase_ = 0.0;
    double increment_ = 0.0;
    double offset_ = 0.5;
    double width_ = 0.5;
    bool syncHigh_ = false;
    int32_t noisePosition_ = 0;
    vok::Buffer<float> blobSamples_;
};
