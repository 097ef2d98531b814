/*
 * Computes phase increments, chooses wave-table bands and rebuilds shared tables, then renders
 * oscillator audio by reading a table that several instances can share. onSetPins binds the
 * instance to a registry entry once. It rebuilds that entry's table when the waveform, blob or
 * owner pins change, recomputes the stored increment from pitch and mode, and then picks one of
 * six processing routines. Each table routine reads the table through a BandView snapshot taken at
 * the start of the call. Phase, sync level, increment, offset, width and noise position persist in
 * members between calls, so any routine continues where the last one stopped.
 */
#include "modules/sound/oscillator.h"

#include <array>
#include <cmath>
#include <cstring>
#include <mutex>

#include "modules/types/curveblobs.h"
#include "foundation/byteorder.h"
#include "foundation/cpufeature.h"
#include "foundation/numeric.h"
#include "modules/sound/shared_tables.h"
#include "modules/common/sound_helpers.h"

namespace vok {

// Entry i spans ten octaves per 16384 entries around entry 16384, which is 440 x 2^-4 = 27.5 Hz.
float const* OscillatorFrequencyTable() {
    // The lambda fills the function-local static once, on first call, and the language makes that
    // first initialisation thread-safe.
    static std::array<float, kFrequencyTableEntries> const table = [] {
        std::array<float, kFrequencyTableEntries> t{};
        for (int32_t i = 0; i < kFrequencyTableEntries; ++i)
            t[size_t(i)] = 440.0f * std::exp2(10.0f * float(i - 16384) / 16384.0f - 4.0f);
        return t;
    }();
    return table.data();
}

namespace {

// The pitch rules, inlined into the per-sample loops.
inline double IncrementOf(float p, int32_t mode, double sampleRate, float const* frequencyTable) {
    double increment;
    switch (mode) {
        case kPitchVoltsPerOctave: {
            // nearest(x * 32767), halves to even (what UnitToIndex(x, 32768) gives), without its
            // branches: adding and taking away 2^52 rounds a double in 0 .. 2^51 to an integer.
            double const x = SafeClamp((double(p) + 1.0) * 0.5, 0.0, 1.0);
            double const nearest = (x * 32767.0 + 0x1p52) - 0x1p52;
            // Worked example: p = 0 gives x = 0.5, and x * 32767 = 16383.5, which the tie rule
            // takes to the even 16384; that entry is 27.5 Hz, halved here to 13.75 Hz.
            double const frequency = double(frequencyTable[TruncateTo<int32_t>(nearest, 0, 32767)]) * 0.5;
            // At 44100 Hz, 13.75 Hz becomes an increment of about 0.000312 of a cycle per sample.
            increment = SafeClamp(frequency / sampleRate, 0.0, 1.0);
            break;
        }
        case kPitchLinear10kHz:
            // This mode has no upper clamp: p = 1 at 44100 Hz gives about 0.227, and at any sample
            // rate below 20 kHz, p = 2 gives more than one cycle per sample.
            increment = double(SafeClamp(p, 0.0f, 2.0f)) * 10000.0 / sampleRate;
            break;
        default:
            // Every mode other than 0 and 1 lands here at 10 Hz per unit, so p = 1 at 44100 Hz
            // gives about 0.000227.
            increment = SafeClamp(double(p) * 10.0 / sampleRate, 0.0, 1.0);
            break;
    }
    // A sample rate of 0 can leave an infinite or NaN result, for example in mode 1; it becomes 0
    // so the phase stays finite.
    return std::isfinite(increment) ? increment : 0.0;
}

}  // namespace

// Out-of-line entry to the same rules that the render loops inline; onSetPins uses it for the
// stored increment.
double OscillatorIncrement(float p, int32_t mode, double sampleRate, float const* frequencyTable) {
    return IncrementOf(p, mode, sampleRate, frequencyTable);
}

// Copies at most kMaxBands bands into the fixed array and skips any band without samples or data,
// so count_ can be smaller than the table's count.
BandView::BandView(WaveTable const& table) {
    int32_t const total = table.GetCount();
    int32_t const taken = total < kMaxBands ? total : kMaxBands;
    for (int32_t i = 0; i < taken; ++i) {
        // Beyond the room, the last slot holds the table's last band.
        WaveTable::Band const* band = table.GetBand(i == kMaxBands - 1 ? total - 1 : i);
        if (band == nullptr || band->length < 1 || band->data == nullptr) continue;
        // A limit that is not strictly above the previous stored one clears rising_, which makes
        // Holds fall back to a full Find; a NaN limit also fails the comparison and clears it.
        if (count_ > 0 && !(band->maxFreq > bands_[count_ - 1].maxFreq)) rising_ = false;
        // last is length - 1, the highest index ReadBand may return.
        bands_[count_++] = Band{band->maxFreq, double(band->length), band->length - 1, band->data};
    }
}

int WaveformTableType(int32_t waveform) {
    // Indexed by the waveform pin value, so this order must stay in step with pin values 0 to 8.
    static constexpr int kTypes[] = {WaveTable::kSoftSaw,   WaveTable::kSaw,        WaveTable::kReverseSaw,
                                     WaveTable::kTriangle,  WaveTable::kSquare,     WaveTable::kWhiteNoise,
                                     WaveTable::kPinkNoise, WaveTable::kRedNoise,   WaveTable::kBlueNoise};
    // rebuildTable treats -1 as "leave the table as it is".
    return waveform >= 0 && waveform < 9 ? kTypes[waveform] : -1;
}

// The count check refuses an oversized cycle before anything is decoded; a blob shorter than the
// header skips the check and leaves the rest to the decoder.
bool BuildFromWaveBlob(WaveTable& table, MpBlob const& blob, Buffer<float>& scratch) {
    // The count stands after the tag and the word 8; the decoder checks the rest.
    if (blob.getSize() >= BlobWaveform::kHeaderBytes) {
        auto const count = int32_t(byteorder::LoadLittle32(blob.getData() + 8));
        if (count > kMaxWaveBlobSamples) return false;
    }
    // scratch is kept by the caller across calls, so decoding a new blob of a known size reuses
    // existing storage.
    if (!BlobWaveform::Read(blob, &scratch)) return false;
    // The builder's verdict is the result.
    return table.BuildFromSamples(scratch.Items(), scratch.Size());
}

}  // namespace vok

namespace {

using vok::BandView;
using vok::ReadBand;
using vok::SafeClamp;
using vok::WrapPhase;

// One registry serves the whole process and is created on first use; instances bind to and release
// entries only through it.
vok::SharedTableRegistry<SemOscillator::SharedTable>& Registry() {
    static vok::SharedTableRegistry<SemOscillator::SharedTable> registry;
    return registry;
}

// The engine's instance id from the host's shared memory, drawn from the process-wide generator
// by the first instance that asks. The lock keeps a second engine from reading the block while
// the first writes it.
int32_t EngineInstanceId(gmpi::IMpAudioHost* host) {
    static std::mutex lock;
    std::lock_guard<std::mutex> guard(lock);
    void* block = nullptr;
    int32_t needsInitialise = 0;
    // Asks for 4 bytes, one int32; if the host refuses or gives no block, the id is 0, so all such
    // instances share id 0.
    if (host->allocateSharedMemory(SemOscillator::kInstanceIdName, &block, -1.0f, 4, needsInitialise) != gmpi::MP_OK ||
        block == nullptr)
        return 0;
    auto* id = static_cast<int32_t*>(block);
    // Only the call that finds the block newly allocated writes the id; later instances of the
    // same engine read it back.
    if (needsInitialise != 0) *id = int32_t(vok::Random::GetInstance().Next());
    return *id;
}

void Silence(float* out, int32_t count) { std::memset(out, 0, size_t(count) * sizeof(float)); }

}  // namespace

// Registers each pin object with its enum index, in declaration order.
SemOscillator::SemOscillator(gmpi::IMpUnknown* host) : MpBase(host) {
    initializePin(kOn, On);
    initializePin(kWaveform, Waveform);
    initializePin(kUseBlob, UseBlob);
    initializePin(kWaveBlob, WaveBlob);
    initializePin(kAmplitude, Amplitude);
    initializePin(kPitch, Pitch);
    initializePin(kPhaseOffset, PhaseOffset);
    initializePin(kPulseWidth, PulseWidth);
    initializePin(kSync, Sync);
    initializePin(kOutput, Output);
    initializePin(kPitchMode, PitchMode);
    initializePin(kTableName, TableName);
    initializePin(kTableOwner, TableOwner);
}

// Gives back the reference taken in bindSharedTable.
SemOscillator::~SemOscillator() { Registry().Release(shared_); }

int32_t SemOscillator::SharedTableCount() { return Registry().Count(); }

int32_t SemOscillator::open() {
    // Cached for the increment rules and for waveform table builds, which both need it before any
    // processing call.
    sampleRate_ = getHost()->getSampleRate();
    getHost()->getHandle(hostHandle_);
    frequencyTable_ = vok::OscillatorFrequencyTable();
    return MpBase::open();
}

// Runs once per instance (guarded by bound_), from the first onSetPins, so later changes to the
// name pin do not move the instance to another table.
void SemOscillator::bindSharedTable() {
    std::wstring const& text = TableName.getValue();
    vok::String name(text.c_str(), int(text.size()));
    int32_t const id = EngineInstanceId(getHost());
    int32_t const handle = hostHandle_;
    // The first lambda decides whether an existing entry matches; the second makes a new entry
    // carrying this instance's id, handle and name.
    shared_ = Registry().Acquire(
        [&](SharedTable const& entry) {
            // A named entry matches on engine id and name; any entry also matches on engine id
            // plus host handle, so instances the host gives one handle share a table even when
            // their names differ.
            if (!entry.name.IsEmpty() && entry.instanceId == id && entry.name == name) return true;
            return entry.instanceId == id && entry.hostHandle == handle;
        },
        [&] {
            auto* entry = new SharedTable;
            entry->instanceId = id;
            entry->hostHandle = handle;
            entry->name = name;
            return entry;
        });
    // Set even if no entry came back, so binding is never retried; chooseRoutine's shared_ check
    // then keeps the output silent.
    bound_ = true;
}

void SemOscillator::rebuildTable() {
    // Only an unnamed instance or the owner of a named table rebuilds; the other sharers play
    // whatever the owner built.
    if (shared_ == nullptr || !(TableName.getValue().empty() || TableOwner)) return;
    if (UseBlob) {
        // The result is ignored: a blob that fails leaves the earlier table, and chooseRoutine
        // checks IsEmpty in any case.
        vok::BuildFromWaveBlob(shared_->table, WaveBlob, blobSamples_);
        return;
    }
    int const type = vok::WaveformTableType(Waveform);
    // Band limits come from the rounded sample rate and the 20 Hz floor; an out-of-range waveform
    // value keeps the current table.
    if (type >= 0) shared_->table.BuildWaveform(type, vok::RoundToInt32(sampleRate_), kLowestFrequency);
}

void SemOscillator::onSetPins() {
    // Binding must come first because rebuildTable works on shared_.
    if (!bound_) bindSharedTable();
    if (Waveform.isUpdated() || UseBlob.isUpdated() || WaveBlob.isUpdated() || TableOwner.isUpdated()) rebuildTable();
    if (Pitch.isUpdated() || PitchMode.isUpdated())
        increment_ = vok::OscillatorIncrement(Pitch.getValue(), PitchMode, sampleRate_, frequencyTable_);
    if (PhaseOffset.isUpdated()) offset_ = SafeClamp(double(PhaseOffset.getValue()), 0.0, 1.0);
    if (PulseWidth.isUpdated()) width_ = SafeClamp(double(PulseWidth.getValue()), 0.0, 1.0);
    // Runs on every pin change, because the On pin, streaming state and table emptiness can each
    // change the routine.
    chooseRoutine();
}

void SemOscillator::chooseRoutine() {
    if (!On) {
        Output.setStreaming(false);
        setSubProcess(&SemOscillator::subProcessSilent);
        return;
    }
    Output.setStreaming(true);
    int32_t const waveform = Waveform;
    // A missing or empty table gives silence, but the output stays marked as streaming.
    if (shared_ == nullptr || shared_->table.IsEmpty()) {
        setSubProcess(&SemOscillator::subProcessSilent);
    } else if (waveform > kPulse) {
        setSubProcess(&SemOscillator::subProcessNoise);
    } else if (waveform == kPulse) {
        // If any one of the three controls streams, the per-sample pulse routine is used.
        if (Pitch.isStreaming() || PhaseOffset.isStreaming() || PulseWidth.isStreaming())
            setSubProcess(&SemOscillator::subProcessAllPulse);
        else
            setSubProcess(&SemOscillator::subProcessFixedPulse);
    } else if (Pitch.isStreaming() || PhaseOffset.isStreaming()) {
        setSubProcess(&SemOscillator::subProcessAll);
    } else {
        setSubProcess(&SemOscillator::subProcessFixed);
    }
}

// The table and pulse routines. Each sample: a sync rise restarts the cycle; the reading at
// phase + offset (the pulse: minus the reading a pulse width further on, times 0.6) times the
// amplitude; the phase moves on by the increment. A control read per sample (kPitch, kOffset,
// kWidth) is taken from its input at every sample and its last value kept; the others use the
// stored values. A control that does not stream holds its stored value in its buffer, so
// skipping it changes nothing but the cost.
template <bool kPulse, bool kPitch, bool kOffset, bool kWidth>
void SemOscillator::render(int32_t bufferOffset, int32_t sampleFrames) {
    float* out = Output.getBuffer() + bufferOffset;
    BandView const bands(shared_->table);  // chosen only with a bound table
    // The band for the stored increment; the streaming-pitch variants revise it per sample.
    BandView::Band const* band = bands.Choose(increment_);
    if (band == nullptr) return Silence(out, sampleFrames);  // emptied by a rebuild elsewhere
    float const* amplitude = Amplitude.getBuffer() + bufferOffset;
    float const* sync = Sync.getBuffer() + bufferOffset;
    float const* pitch = Pitch.getBuffer() + bufferOffset;
    float const* offsets = PhaseOffset.getBuffer() + bufferOffset;
    float const* widths = PulseWidth.getBuffer() + bufferOffset;
    int32_t const mode = PitchMode;
    double const rate = sampleRate_;
    // Starting at 0 lets the per-sample Choose test the first band before any search.
    int32_t at = 0;  // the band's index, for the per-sample choice

    // The state is copied into locals for the loop and written back at the end, so the next call,
    // or a switch of routine, continues from here.
    double phase = phase_, increment = increment_, offset = offset_, width = width_;
    bool high = syncHigh_;
    for (int32_t i = 0; i < sampleFrames; ++i) {
        // A rise is a sample above 0 after one that was not, and the previous level carries across
        // calls in syncHigh_; a sync held high restarts the cycle only once.
        bool const rise = sync[i] > 0.0f;
        double const base = rise && !high ? 0.0 : phase;
        high = rise;
        if constexpr (kPitch) {
            increment = vok::IncrementOf(pitch[i], mode, rate, frequencyTable_);
            band = bands.Choose(increment, at);
        }
        if constexpr (kOffset) offset = SafeClamp(double(offsets[i]), 0.0, 1.0);
        // The offset shifts only the read position; the running phase carries no offset, so the
        // cycle's timing is unchanged.
        double const r1 = WrapPhase(base + offset);
        if constexpr (kPulse) {
            if constexpr (kWidth) width = SafeClamp(double(widths[i]), 0.0, 1.0);
            double const r2 = WrapPhase(r1 + width);
            // With width 0, r2 equals r1, so the two readings cancel and the output is 0.
            out[i] = 0.6f * amplitude[i] * (ReadBand(*band, r1) - ReadBand(*band, r2));
        } else {
            out[i] = ReadBand(*band, r1) * amplitude[i];
        }
        // The next phase grows from base, so after a sync rise it becomes exactly the increment;
        // for example, a phase of 0.7 with a rise continues at the increment, not at 0.7 plus the
        // increment.
        phase = WrapPhase(base + increment);
    }
    phase_ = phase;
    syncHigh_ = high;
    increment_ = increment;
    offset_ = offset;
    width_ = width;
}

// Chooses the variant that reads per sample only the controls that actually stream, so a still
// control costs nothing per sample.
void SemOscillator::subProcessAll(int32_t bufferOffset, int32_t sampleFrames) {
    bool const pitch = Pitch.isStreaming(), offset = PhaseOffset.isStreaming();
    if (pitch && offset) return render<false, true, true, false>(bufferOffset, sampleFrames);
    if (pitch) return render<false, true, false, false>(bufferOffset, sampleFrames);
    if (offset) return render<false, false, true, false>(bufferOffset, sampleFrames);
    render<false, false, false, false>(bufferOffset, sampleFrames);
}

void SemOscillator::subProcessFixed(int32_t bufferOffset, int32_t sampleFrames) {
    render<false, false, false, false>(bufferOffset, sampleFrames);
}

void SemOscillator::subProcessAllPulse(int32_t bufferOffset, int32_t sampleFrames) {
    bool const pitch = Pitch.isStreaming(), offset = PhaseOffset.isStreaming(), width = PulseWidth.isStreaming();
    if (pitch) {
        // Pitch together with either other control takes the all-controls variant; a still control
        // holds its stored value in its buffer, so the output is unchanged.
        if (offset || width) return render<true, true, true, true>(bufferOffset, sampleFrames);
        return render<true, true, false, false>(bufferOffset, sampleFrames);
    }
    if (offset && width) return render<true, false, true, true>(bufferOffset, sampleFrames);
    if (offset) return render<true, false, true, false>(bufferOffset, sampleFrames);
    if (width) return render<true, false, false, true>(bufferOffset, sampleFrames);
    render<true, false, false, false>(bufferOffset, sampleFrames);
}

void SemOscillator::subProcessFixedPulse(int32_t bufferOffset, int32_t sampleFrames) {
    render<true, false, false, false>(bufferOffset, sampleFrames);
}

// Noise plays the chosen band's samples in order, one per output sample, and ignores pitch, sync,
// offset and width; noisePosition_ carries the position across calls.
void SemOscillator::subProcessNoise(int32_t bufferOffset, int32_t sampleFrames) {
    float* out = Output.getBuffer() + bufferOffset;
    BandView const bands(shared_->table);  // chosen only with a bound table
    BandView::Band const* band = bands.ChooseNoise();
    if (band == nullptr) return Silence(out, sampleFrames);
    float const* amplitude = Amplitude.getBuffer() + bufferOffset;
    int32_t position = noisePosition_;
    for (int32_t i = 0; i < sampleFrames; ++i) {
        // A rebuild or a blob may have shortened the band since the last sample read.
        if (position < 0 || position > band->last) position = 0;
        // Example: with last = 3 the positions run 0, 1, 2, 3, and then the check above takes 4
        // back to 0.
        out[i] = band->data[position] * amplitude[i];
        ++position;
    }
    noisePosition_ = position;
}

void SemOscillator::subProcessSilent(int32_t bufferOffset, int32_t sampleFrames) {
    Silence(Output.getBuffer() + bufferOffset, sampleFrames);
}
