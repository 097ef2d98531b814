// SemLimiter ("VokFxLimiter"): a mono peak limiter with a per-sample gain envelope e. In
// threshold mode e falls while |x| e / 2 exceeds the threshold and recovers towards 1 otherwise;
// in ratio mode it follows the soft target 1 / (1 + drive |x|). The output is x x gain x e, the
// second output the gain reduction max(0, 1 - gain e). The envelope stays within 0..1, so the
// output never changes sign and never exceeds |x| x gain.
//
// Controls, each 0..1 and mapped through powers of ten: output gain 10 .. 0.1 (1 at 0.5);
// threshold 1 .. 0.01 or, in ratio mode, drive 0.1 .. 10; attack coefficient 1 .. 0.01; release
// coefficient 0.01 .. 0.00001. They are recomputed only when their value changes.
#pragma once

#include <cstdint>
#include <limits>

#include "modules/sound/effect.h"

namespace vok {

float LimiterGain(float v);       // 10^(1 - 2 clamp(v))
float LimiterThreshold(float v);  // 10^(-2 clamp(v))
float LimiterDrive(float v);      // 10^(2 clamp(v) - 1)
float LimiterAttack(float v);     // 10^(-2 clamp(v))
float LimiterRelease(float v);    // 10^(-2 - 3 clamp(v))

// One envelope step for input x; the result is held to 0..1 (NaN: 0).
inline float LimiterThresholdStep(float e, float x, float threshold, float attack, float release) {
    float const level = std::fabs(x) * e * 0.5f;
    e = level > threshold ? e - (level - threshold) * attack : e + (1.0f - e) * release;
    return SafeClamp(e, 0, 1);
}
inline float LimiterRatioStep(float e, float x, float drive, float attack, float release) {
    float const target = 1.0f / (1.0f + std::fabs(x) * drive);
    e = e > target ? e - (e - target) * attack : e + (target - e) * release;
    return SafeClamp(e, 0, 1);
}

}  // namespace vok

class SemLimiter : public vok::Effect<SemLimiter> {
public:
    // Pins, in declaration order: input, on, mode, output gain, threshold (or drive), attack,
    // release, output, gain reduction.
    enum Pin : int32_t { kInput, kOn, kMode, kGain, kThreshold, kAttack, kRelease, kOutput, kGainReduction, kPinCount };
    static constexpr int32_t kThresholdMode = 0, kRatioMode = 1;  // values of the mode pin (any other: threshold)

    explicit SemLimiter(gmpi::IMpUnknown* host);

private:
    friend vok::Effect<SemLimiter>;

    void onControls();
    template <bool kFull>
    void render(int32_t first, int32_t count);
    template <bool kFull, bool kRatio>
    void run(int32_t first, int32_t count);
    float limit(float v) const;  // threshold or drive, by the mode

    AudioInPin Input;
    BoolInPin On;
    IntInPin Mode;
    AudioInPin Gain;
    AudioInPin Threshold;
    AudioInPin Attack;
    AudioInPin Release;
    AudioOutPin Output;
    AudioOutPin GainReduction;

    static constexpr float kUnset = std::numeric_limits<float>::quiet_NaN();
    float limit_ = 1.0f;  // threshold or drive
    float gain_ = 1.0f;
    float e_ = 1.0f;
    float attack_ = 1.0f;
    float release_ = 0.01f;
    float lastLimit_ = kUnset, lastGain_ = kUnset, lastAttack_ = kUnset, lastRelease_ = kUnset;
};
