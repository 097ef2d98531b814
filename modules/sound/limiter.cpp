/*
 * Maps the limiter's four 0..1 controls to coefficients and runs the per-sample envelope.
 * onControls updates the stored limit_, gain_, attack_ and release_ when a control changes. render
 * picks the mode once per span, and run, with kFull, also re-maps any control whose sample differs
 * from the last one seen, then saves every value back for the next span.
 */
#include "modules/sound/limiter.h"

#include <cmath>

#include "foundation/numeric.h"

namespace vok {

// At v = 0.5 the mappings give gain 1, threshold 0.1, drive 1, attack 0.1 and release 10^-3.5 ≈
// 0.00032.
float LimiterGain(float v) { return std::pow(10.0f, 1.0f - 2.0f * SafeClamp(v, 0, 1)); }
float LimiterThreshold(float v) { return std::pow(10.0f, -2.0f * SafeClamp(v, 0, 1)); }
float LimiterDrive(float v) { return std::pow(10.0f, 2.0f * SafeClamp(v, 0, 1) - 1.0f); }
float LimiterAttack(float v) { return std::pow(10.0f, -2.0f * SafeClamp(v, 0, 1)); }
float LimiterRelease(float v) { return std::pow(10.0f, -2.0f - 3.0f * SafeClamp(v, 0, 1)); }

}  // namespace vok

SemLimiter::SemLimiter(gmpi::IMpUnknown* host) : Effect(host) {
    initializePin(kInput, Input);
    initializePin(kOn, On);
    initializePin(kMode, Mode);
    initializePin(kGain, Gain);
    initializePin(kThreshold, Threshold);
    initializePin(kAttack, Attack);
    initializePin(kRelease, Release);
    initializePin(kOutput, Output);
    initializePin(kGainReduction, GainReduction);
    // Registers the on pin, the audio path, the side output and the controls with the vok::Effect
    // base.
    onPin(On);
    path(Input, Output);
    sideOutput(GainReduction);
    controls({&Gain, &Threshold, &Attack, &Release});
}

float SemLimiter::limit(float v) const { return Mode == kRatioMode ? vok::LimiterDrive(v) : vok::LimiterThreshold(v); }

void SemLimiter::onControls() {
    // A mode change alters what limit_ means, so it is re-mapped even when the threshold value is
    // unchanged.
    if (Mode.isUpdated() || Threshold.isUpdated()) limit_ = limit(Threshold.getValue());
    if (Gain.isUpdated()) gain_ = vok::LimiterGain(Gain.getValue());
    if (Attack.isUpdated()) attack_ = vok::LimiterAttack(Attack.getValue());
    if (Release.isUpdated()) release_ = vok::LimiterRelease(Release.getValue());
}

template <bool kFull>
void SemLimiter::render(int32_t first, int32_t count) {
    // The mode is read once per span and fixed as a template argument, so the loop has no mode
    // test.
    if (Mode == kRatioMode)
        run<kFull, true>(first, count);
    else
        run<kFull, false>(first, count);
}

template <bool kFull, bool kRatio>
void SemLimiter::run(int32_t first, int32_t count) {
    using namespace vok;
    float const* in = Input.getBuffer() + first;
    float const* gainIn = Gain.getBuffer() + first;
    float const* limitIn = Threshold.getBuffer() + first;
    float const* attackIn = Attack.getBuffer() + first;
    float const* releaseIn = Release.getBuffer() + first;
    float* out = Output.getBuffer() + first;
    float* reduction = GainReduction.getBuffer() + first;

    // Works on locals and stores them at the end, so the next span resumes from the same envelope
    // and coefficients.
    float e = e_;
    float limit = limit_, gain = gain_, attack = attack_, release = release_;
    for (int32_t i = 0; i < count; ++i) {
        if constexpr (kFull) {
            // A value that differs from the last one seen (a NaN always does) is taken.
            if (!(limitIn[i] == lastLimit_)) {
                lastLimit_ = limitIn[i];
                limit = kRatio ? LimiterDrive(lastLimit_) : LimiterThreshold(lastLimit_);
            }
            if (!(gainIn[i] == lastGain_)) gain = LimiterGain(lastGain_ = gainIn[i]);
            if (!(attackIn[i] == lastAttack_)) attack = LimiterAttack(lastAttack_ = attackIn[i]);
            if (!(releaseIn[i] == lastRelease_)) release = LimiterRelease(lastRelease_ = releaseIn[i]);
        }
        float const x = in[i];
        // Threshold-mode example: with threshold 0.1, attack 0.1, e = 1 and x = 0.5, level 0.25
        // exceeds 0.1, so e becomes 1 - 0.15 × 0.1 = 0.985.
        if constexpr (kRatio)
            e = LimiterRatioStep(e, x, limit, attack, release);
        else
            e = LimiterThresholdStep(e, x, limit, attack, release);
        out[i] = x * gain * e;
        float const r = 1.0f - gain * e;
        // A gain above 1 can make 1 - gain e negative: gain 2 with e 0.8 gives -0.6, which is
        // reported as 0.
        reduction[i] = r > 0.0f ? r : 0.0f;
    }
    e_ = e;
    limit_ = limit;
    gain_ = gain;
    attack_ = attack;
    release_ = release;
}

template void SemLimiter::render<true>(int32_t, int32_t);
template void SemLimiter::render<false>(int32_t, int32_t);
