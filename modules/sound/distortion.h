// SemDistort ("VokFxDistort"): shapes each sample with the cubic saturation step
// g(y) = s(y) + (y - s(y))^3 (s the sign, s(0) = +1) applied four times, and mixes the result
// with the dry signal by an audio-rate amount a: y x 0.5 a + x (1 - a).
//
// Within +-1 the step is the odd curve s(y) (1 - (1 - |y|)^3), flat at +-1; beyond it grows with
// the cube, and g(2) = 2 is a fixed point. The shaped path's input is held to +-2 (NaN as 0), so
// every input within +-2 gives the curve's exact value and a larger one holds the shaped path at
// +-2 instead of overflowing; the dry term keeps the input as it is. The amount is used as it is
// (NaN as 0, held to +-1e6): above 1 the dry part changes sign.
#pragma once

#include <cstdint>

#include "modules/sound/effect.h"

namespace vok {

// One shaping step.
inline float DistortStep(float y) {
    float const s = y < 0.0f ? -1.0f : 1.0f;
    float const d = y - s;
    return s + d * d * d;
}
// The shaped path: four steps of the input held to +-2 (NaN as 0).
inline float DistortShape(float x) {
    float const y = SafeClamp(NanToZero(x), -2.0f, 2.0f);
    return DistortStep(DistortStep(DistortStep(DistortStep(y))));
}
// The amount, NaN as 0, held to +-1e6.
inline float DistortAmount(float a) { return SafeClamp(NanToZero(a), -1e6f, 1e6f); }
// One output sample: shaped x 0.5 a + x (1 - a), then + 1e-18 - 1e-18 (values too small to
// survive the addition become 0).
inline float DistortSample(float x, float a) {
    float const y = DistortShape(x) * (0.5f * a) + x * (1.0f - a);  // 0.5 a is exact
    return (y + 1e-18f) - 1e-18f;
}

}  // namespace vok

class SemDistort : public vok::Effect<SemDistort> {
public:
    // Pins, in declaration order: input, on, amount, (no pin 3), output.
    enum Pin : int32_t { kInput, kOn, kAmount, kOutput = 4, kPinCount };

    explicit SemDistort(gmpi::IMpUnknown* host);

private:
    friend vok::Effect<SemDistort>;

    void onControls();
    template <bool kFull>
    void render(int32_t first, int32_t count);

    AudioInPin Input;
    BoolInPin On;
    AudioInPin Amount;
    AudioOutPin Output;

    float amount_ = 0.0f;
};
