/*
 * Computes the LFO's phase increment from tempo, time signature and bar division, and renders one
 * band of the wavetable at that rate. onSetPins rebuilds table_ when the waveform or blob changes,
 * and increment_ when a timing pin changes. subProcess then reads the band chosen for increment_,
 * carrying phase_ and the reset gate's last state, resetHigh_, across spans.
 */
#include "modules/sound/lfo.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/numeric.h"
#include "modules/sound/oscillator.h"
#include "modules/common/sound_helpers.h"

namespace vok {

double LfoCycleBeats(int32_t division, int32_t denominator, int32_t numerator) {
    // 6 is this decimal, not exactly a third.
    static constexpr double kMultipliers[SemLFO::kDivisionCount] = {16.0, 8.0,  4.0,   2.0,    1.0,    0.5,
                                                                    0.333333333, 0.25, 0.125, 0.0625, 0.03125};
    if (division < 0 || division >= SemLFO::kDivisionCount) return 1.0;
    double const bar = double(std::max(denominator, 1)) / double(std::max(numerator, 1));
    // The result is numerator / denominator × m: division 2 (m = 4) gives 4 beats in 4/4 and 3
    // beats in 3/4.
    return 1.0 / bar * kMultipliers[division];
}

double LfoIncrement(double tempo, double sampleRate, double beats) {
    // At 120 bpm, 48000 Hz and 4 beats the increment is 120 / 11,520,000 ≈ 1.04e-5, one cycle per
    // 96000 samples, or 2 seconds.
    double const increment = tempo / (sampleRate * beats * 60.0);
    return std::isfinite(increment) ? increment : 0.0;
}

}  // namespace vok

SemLFO::SemLFO(gmpi::IMpUnknown* host) : MpBase(host) {
    initializePin(kTempo, Tempo);
    initializePin(kPosition, Position);
    initializePin(kRun, Run);
    initializePin(kDenominator, Denominator);
    initializePin(kNumerator, Numerator);
    initializePin(kRun2, Run2);
    initializePin(kWaveform, Waveform);
    initializePin(kUseBlob, UseBlob);
    initializePin(kWaveBlob, WaveBlob);
    initializePin(kDivision, Division);
    initializePin(kAmplitude, Amplitude);
    initializePin(kPhaseOffset, PhaseOffset);
    initializePin(kReset, Reset);
    initializePin(kOutput, Output);
}

void SemLFO::onSetPins() {
    if (Waveform.isUpdated() || UseBlob.isUpdated() || WaveBlob.isUpdated()) {
        if (UseBlob) {
            vok::BuildFromWaveBlob(table_, WaveBlob, blobSamples_);
        } else if (Waveform >= kSoftSaw && Waveform <= kSquare) {
            // The table is built for the host's sample rate, rounded to an integer.
            int const rate = vok::RoundToInt32(getHost()->getSampleRate());
            table_.BuildWaveform(vok::WaveformTableType(Waveform), rate, SemOscillator::kLowestFrequency);
        }
    }
    if (Division.isUpdated() || Tempo.isUpdated() || Denominator.isUpdated() || Numerator.isUpdated()) {
        double const beats = vok::LfoCycleBeats(Division, Denominator, Numerator);
        increment_ = vok::LfoIncrement(Tempo, getHost()->getSampleRate(), beats);
    }
    // The LFO runs only while both run pins are on.
    bool const running = Run && Run2;
    Output.setStreaming(running);
    if (running)
        setSubProcess(&SemLFO::subProcess);
    else
        setSubProcess(&SemLFO::subProcessSilent);
}

void SemLFO::subProcess(int32_t bufferOffset, int32_t sampleFrames) {
    float* out = Output.getBuffer() + bufferOffset;
    vok::BandView const bands(table_);
    // The band is picked by the per-sample increment; without one the span is silent.
    vok::BandView::Band const* band = bands.Choose(increment_);
    if (band == nullptr) return subProcessSilent(bufferOffset, sampleFrames);
    float const* amplitude = Amplitude.getBuffer() + bufferOffset;
    float const* offsets = PhaseOffset.getBuffer() + bufferOffset;
    float const* reset = Reset.getBuffer() + bufferOffset;
    double phase = phase_;
    double const increment = increment_;
    bool high = resetHigh_;
    for (int32_t i = 0; i < sampleFrames; ++i) {
        bool const rise = reset[i] > 0.0f;
        // Only a rise of the gate (above 0 after a sample at or below 0) restarts the cycle: gate
        // values 0, 1, 1, 0 restart once, at the second sample.
        double const base = rise && !high ? 0.0 : phase;
        high = rise;
        // The offset shifts only the read position; the stored phase advances from base alone, so
        // a changing offset never accumulates.
        double const r = vok::WrapPhase(base + vok::SafeClamp(double(offsets[i]), 0.0, 1.0));
        out[i] = vok::ReadBand(*band, r) * amplitude[i];
        phase = vok::WrapPhase(base + increment);
    }
    phase_ = phase;
    resetHigh_ = high;
}

void SemLFO::subProcessSilent(int32_t bufferOffset, int32_t sampleFrames) {
    std::memset(Output.getBuffer() + bufferOffset, 0, size_t(sampleFrames) * sizeof(float));
}
