// SemLFO ("VokLFO"): a tempo-synchronised low-frequency oscillator. Its cycle lasts a musical
// length, a number of beats set by a bar division and the time signature, at the tempo on its
// tempo pin. It reads one band-limited cycle (the oscillator's five harmonic waveforms, or a
// "WAVE" blob) with the oscillator's reading rules, with a phase offset, a reset gate and an
// amplitude input. Each instance owns its table; there is no sharing, noise or pulse.
#pragma once

#include <cstdint>

#include "foundation/storage.h"
#include "foundation/wavetable.h"
#include "platform/gmpi/mp_base.h"

namespace vok {

// The cycle length in beats: m x max(numerator, 1) / max(denominator, 1) for bar divisions 0 to
// 10 (m = 16, 8, 4, 2, 1, 0.5, 0.333333333, 0.25, 0.125, 0.0625, 0.03125), else 1 beat.
double LfoCycleBeats(int32_t division, int32_t denominator, int32_t numerator);

// The phase increment per sample: tempo / (sampleRate x beats x 60). Not clamped: a negative
// tempo runs backwards. One that is not finite (a NaN or infinite tempo, a sample rate of 0)
// gives 0, so the phase holds as at tempo 0.
double LfoIncrement(double tempo, double sampleRate, double beats);

}  // namespace vok

class SemLFO : public MpBase {
public:
    // Pins, in declaration order: tempo (beats per minute), position in beats (not used), run
    // enable, the time signature's denominator (divides the cycle) and numerator (multiplies
    // it), a second run enable (the LFO runs while both are on), waveform 0 to 4, use the blob,
    // the "WAVE" blob, bar division 0 to 10, amplitude, phase offset (a fraction of a cycle,
    // clamped to 0 .. 1), reset gate (a rise above 0 restarts the cycle), the output.
    enum Pin : int32_t {
        kTempo,
        kPosition,
        kRun,
        kDenominator,
        kNumerator,
        kRun2,
        kWaveform,
        kUseBlob,
        kWaveBlob,
        kDivision,
        kAmplitude,
        kPhaseOffset,
        kReset,
        kOutput,
        kPinCount
    };
    // Values of the waveform pin (others keep the table as it is).
    static constexpr int32_t kSoftSaw = 0, kSaw = 1, kReverseSaw = 2, kTriangle = 3, kSquare = 4;
    // Values of the bar division pin, from 16 bars' worth (m = 16) down to 1/32 (m = 0.03125).
    static constexpr int32_t kDivisionCount = 11;

    explicit SemLFO(gmpi::IMpUnknown* host);

    void onSetPins() override;

    void subProcess(int32_t bufferOffset, int32_t sampleFrames);
    void subProcessSilent(int32_t bufferOffset, int32_t sampleFrames);

    // The cycle length in beats of a division and time signature (see vok::LfoCycleBeats).
    static double calcBarDivide(int32_t division, int32_t denominator, int32_t numerator) {
        return vok::LfoCycleBeats(division, denominator, numerator);
    }

private:
    FloatInPin Tempo;
    FloatInPin Position;
    BoolInPin Run;
    IntInPin Denominator;
    IntInPin Numerator;
    BoolInPin Run2;
    IntInPin Waveform;
    BoolInPin UseBlob;
    BlobInPin WaveBlob;
    IntInPin Division;
    AudioInPin Amplitude;
    AudioInPin PhaseOffset;
    AudioInPin Reset;
    AudioOutPin Output;

    vok::WaveTable table_;
    vok::Buffer<float> blobSamples_;
    double increment_ = 0.0;
    double phase_ = 0.0;
    bool resetHigh_ = false;
};
