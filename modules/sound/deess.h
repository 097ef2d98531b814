// SemDeess ("VokFxDeess"): a mono de-esser. The halved input is split by two one-pole low-passes
// into a low part, a middle part and a high band; the band, scaled by the sensitivity, drives a
// peak envelope (fixed attack 0.01, release 0.992 per sample, positive band values only) and is
// turned down by threshold / envelope while the envelope exceeds the threshold. The parts are
// added again and scaled by the level: with nothing turned down and both gains 1 the output is
// half the input.
//
// Controls, 0..1: threshold (0.001 up to about 0.987 on a logarithmic table), split frequency
// (coefficient 0.05..0.99), sensitivity and level on the adjusted-dB curve.
#pragma once

#include <cstdint>

#include "modules/sound/effect.h"

namespace vok {

inline constexpr int32_t kDeessThresholdEntries = 512;

// The threshold table, 10^(3i/512 - 3) for i = 0..511; built once, by whichever thread first
// asks, complete before any caller reads it.
float const* DeessThresholdTable();
// The threshold of a control value: the entry nearest to clamp(v) x 511 (NaN: entry 0).
float DeessThreshold(float v);
// 0.94 clamp(v)^2 + 0.05.
float DeessSplit(float v);

}  // namespace vok

class SemDeess : public vok::Effect<SemDeess> {
public:
    // Pins, in declaration order: input, on, threshold, split frequency, sensitivity (high-band
    // gain), level, output.
    enum Pin : int32_t { kInput, kOn, kThreshold, kSplit, kSensitivity, kLevel, kOutput, kPinCount };

    explicit SemDeess(gmpi::IMpUnknown* host);

private:
    friend vok::Effect<SemDeess>;

    void onOpen();
    void onControls();
    template <bool kFull>
    void render(int32_t first, int32_t count);

    AudioInPin Input;
    BoolInPin On;
    AudioInPin Threshold;
    AudioInPin Split;
    AudioInPin Sensitivity;
    AudioInPin Level;
    AudioOutPin Output;

    float lp1_ = 0.0f, lp2_ = 0.0f;
    float threshold_ = 0.001f;
    float envelope_ = 0.0f;
    float split_ = 0.05f;
    float level_ = 1.0f;
    float band_ = 1.0f;  // high-band gain
    vok::HeldConversion<float> thresholdHeld_, splitHeld_, bandHeld_, levelHeld_;  // the full routine's conversions
};
