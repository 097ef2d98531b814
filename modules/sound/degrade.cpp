/*
 * Implements a mono sample-and-hold bitcrusher with an eight-stage smoother, plus the conversions
 * from its 0..1 controls. onControls maps updated pins into cached members, and setLevels and
 * setSmoothing also keep halfInverse_, c_, stageGain_ and the stage states consistent;
 * render<false> runs on those cached values. render<true> converts each sample through
 * HeldConversion members and stores the results back. In both routines the held value, hold
 * counter and eight stage states are loaded into locals and saved after the span, so consecutive
 * blocks join up.
 */
#include "modules/sound/degrade.h"

#include <algorithm>
#include <cmath>

#include "foundation/numeric.h"

namespace vok {

int32_t DegradePeriod(float hold) {
    float const v = SafeClamp(hold, 0, 1);
    // v = 0 gives e^3.6 ≈ 36.6, rounded to 37; v = 0.5 gives e^1.8 ≈ 6.05, so 6; v = 1 gives 1.
    return RoundTo<int32_t>(std::exp(double((1.0f - v) / 5.0f * 18.0f)), 1, 37);
}

float DegradeLevels(float levels) { return std::exp2(SafeClamp(levels, 0, 1) * 5.0f + 2.0f); }

float DegradeClip(float clip) { return std::pow(10.0f, SafeClamp(clip, 0, 1) * 1.5f - 1.5f); }

// The exponent is 1 at v = 0.5, about 1.41 at 0 and about 0.71 at 1.
float DegradeExponent(float shape) { return std::pow(10.0f, (0.5f - SafeClamp(shape, 0, 1)) * 0.3f); }

float DegradeGain(float gain) { return std::pow(10.0f, SafeClamp(gain, 0, 1) * 2.0f - 1.0f); }

float DegradeCorner(float smoothing) {
    // v = 1 gives 10^2.30104 ≈ 200 Hz, and v = 0 gives about 20 kHz.
    return std::pow(10.0f, 2.0f * (1.0f - SafeClamp(smoothing, 0, 1)) + 2.30104f);
}

float DegradeCoefficient(float corner, float sampleRate) {
    double const b = std::cos(double(corner) * 0.647 / double(sampleRate)) * -1.9960021 + 2.0;
    // b never falls below 0.0039979 and its square stays a hair above the constant; the floor
    // keeps a rounding at extreme rates from a square root of a negative.
    double const c = (std::sqrt(std::max(b * b - 1.598338e-5, 0.0)) - b) / -0.003997922;
    // The cap below 1 keeps 1 - c at least 1e-6, and DegradeCarryStates divides by it.
    return SafeClamp(float(c), 0.0f, 0.999999f);
}

void DegradeCarryStates(float& s1, float& s2, float& s3, float& s5, float& s6, float& s7, float oldC, float newC) {
    if (newC == oldC) return;
    // Example: moving from oldC 0.5 to newC 0.75 gives r = 0.5, so s1 and s5 are scaled by 0.125,
    // s2 and s6 by 0.25, and s3 and s7 by 0.5; s4 and s8 keep their values.
    float const r = (1.0f - newC) / (1.0f - oldC);  // both at least 1e-6
    float const r2 = r * r, r3 = r2 * r;
    s1 *= r3;
    s2 *= r2;
    s3 *= r;
    s5 *= r3;
    s6 *= r2;
    s7 *= r;
}

float DegradeQuantise(float x, float levels, float halfInverse, float exponent, float clip) {
    // trunc rounds toward zero: with L = 4, x = 0.3 gives trunc(1.2) x 0.125 = 0.125, and x = 1
    // gives 0.5.
    float const q = std::trunc(x * levels) * halfInverse;
    // The power is taken of the magnitude, and skipped when the exponent is exactly 1.
    if (q > 0.0f) return std::min(exponent == 1.0f ? q : std::pow(q, exponent), clip);
    if (q < 0.0f) return -std::min(exponent == 1.0f ? -q : std::pow(-q, exponent), clip);
    return 0.0f;  // 0, and a NaN input
}

}  // namespace vok

namespace {

bool Quiet(float a, float b, float c, float d) {
    return std::fabs(a) < vok::kEffectTiny && std::fabs(b) < vok::kEffectTiny && std::fabs(c) < vok::kEffectTiny &&
           std::fabs(d) < vok::kEffectTiny;
}

}  // namespace

SemDegrade::SemDegrade(gmpi::IMpUnknown* host) : Effect(host) {
    initializePin(kInput, Input);
    initializePin(kOn, On);
    initializePin(kLevels, Levels);
    initializePin(kHold, Hold);
    initializePin(kClip, Clip);
    initializePin(kSmoothing, Smoothing);
    initializePin(kShape, Shape);
    initializePin(kGain, Gain);
    initializePin(kOutput, Output);
    onPin(On);
    path(Input, Output);
    controls({&Hold, &Levels, &Gain, &Clip, &Smoothing, &Shape});
}

void SemDegrade::onOpen() {
    std::fill(std::begin(s_), std::end(s_), 0.0f);
    held_ = 0.0f;
    // A counter of 1 lets a period of 1 take the very first sample.
    counter_ = 1;
}

void SemDegrade::setLevels(float v) {
    levels_ = vok::DegradeLevels(v);
    halfInverse_ = 1.0f / (2.0f * levels_);
}

void SemDegrade::setSmoothing(float v) {
    float const c = vok::DegradeCoefficient(vok::DegradeCorner(v), sampleRate());
    // The states are carried while c_ still holds the old coefficient, so this must come before c_
    // is replaced.
    vok::DegradeCarryStates(s_[0], s_[1], s_[2], s_[4], s_[5], s_[6], c_, c);
    c_ = c;
    float const a = 1.0f - c;
    // Each group's four stages have a DC gain of (1 - c)^-4, which this entry gain cancels.
    stageGain_ = a * a * a * a;
}

void SemDegrade::onControls() {
    if (Hold.isUpdated()) period_ = vok::DegradePeriod(Hold.getValue());
    if (Clip.isUpdated()) clip_ = vok::DegradeClip(Clip.getValue());
    if (Smoothing.isUpdated()) setSmoothing(Smoothing.getValue());
    if (Levels.isUpdated()) setLevels(Levels.getValue());
    if (Gain.isUpdated()) gain_ = vok::DegradeGain(Gain.getValue());
    if (Shape.isUpdated()) exponent_ = vok::DegradeExponent(Shape.getValue());
}

template <bool kFull>
void SemDegrade::render(int32_t first, int32_t count) {
    using namespace vok;
    float const* in = Input.getBuffer() + first;
    float const* holdIn = Hold.getBuffer() + first;
    float const* levelsIn = Levels.getBuffer() + first;
    float const* gainIn = Gain.getBuffer() + first;
    float const* clipIn = Clip.getBuffer() + first;
    float const* smoothingIn = Smoothing.getBuffer() + first;
    float const* shapeIn = Shape.getBuffer() + first;
    float* out = Output.getBuffer() + first;

    float s1 = s_[0], s2 = s_[1], s3 = s_[2], s4 = s_[3], s5 = s_[4], s6 = s_[5], s7 = s_[6], s8 = s_[7];
    float h = held_;
    int32_t counter = counter_;
    int32_t period = period_;
    float levels = levels_, halfInverse = halfInverse_, gain = gain_, exponent = exponent_, clip = clip_;
    float c = c_, g = stageGain_;
    for (int32_t i = 0; i < count; ++i) {
        if constexpr (kFull) {
            period = periodHeld_(holdIn[i], DegradePeriod);
            float const l = levelsHeld_(levelsIn[i], DegradeLevels);
            if (l != levels) {
                levels = l;
                // halfInverse is recomputed only when L actually changes, saving a division per
                // sample.
                halfInverse = 1.0f / (2.0f * l);
            }
            gain = gainHeld_(gainIn[i], DegradeGain);
            clip = clipHeld_(clipIn[i], DegradeClip);
            // The lambda captures this for sampleRate(); the coefficient is recomputed only when
            // the smoothing value changes.
            float const k = smoothingHeld_(smoothingIn[i], [this](float v) {
                return DegradeCoefficient(DegradeCorner(v), sampleRate());
            });
            if (k != c) {
                // The states are carried before c takes the new value, as in setSmoothing.
                DegradeCarryStates(s1, s2, s3, s5, s6, s7, c, k);
                c = k;
                float const a = 1.0f - c;
                g = a * a * a * a;
            }
            exponent = exponentHeld_(shapeIn[i], DegradeExponent);
        }
        // With period 6, a new value is taken every sixth sample and held in between; the >= test
        // also catches a counter left above a period that just shrank.
        if (counter >= period) {
            h = DegradeQuantise(in[i], levels, halfInverse, exponent, clip);
            counter = 0;
            // A zero taken into stages that have died away: the tail is over, start from zero.
            // (Here, at a take, rather than at a span's end, so every block size flushes alike.)
            if (h == 0.0f && Quiet(s1, s2, s3, s4) && Quiet(s5, s6, s7, s8)) s1 = s2 = s3 = s4 = s5 = s6 = s7 = s8 = 0.0f;
        }
        ++counter;
        s1 = s1 * c + gain * h * g;
        s2 = s2 * c + s1;
        s3 = s3 * c + s2;
        s4 = s4 * c + s3;
        s5 = s5 * c + g * s4;
        s6 = s6 * c + s5;
        s7 = s7 * c + s6;
        s8 = s8 * c + s7;
        out[i] = s8;
    }
    if constexpr (kFull) {
        period_ = period;
        levels_ = levels;
        halfInverse_ = halfInverse;
        gain_ = gain;
        clip_ = clip;
        exponent_ = exponent;
        c_ = c;
        stageGain_ = g;
    }
    // Both routines save the counter, stages and held value; only the full routine saves the
    // control-derived values.
    counter_ = counter;
    float const s[8] = {s1, s2, s3, s4, s5, s6, s7, s8};
    std::copy(std::begin(s), std::end(s), std::begin(s_));
    held_ = h;
}

template void SemDegrade::render<true>(int32_t, int32_t);
template void SemDegrade::render<false>(int32_t, int32_t);
