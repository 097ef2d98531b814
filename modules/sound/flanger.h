// SemFlanger ("VokFxFlanger"): a mono flanger on a 2048-sample ring with a linearly
// interpolated read head and feedback. The head sits between a minimum and a maximum delay as
// the sweep input (0..1, from an LFO or any source) says; the maximum is 2000 x delay^2 samples
// whatever the sample rate, the depth sets how far below it the sweep reaches.
//
// Controls: sweep, depth, delay 0..1; feedback -0.5..0.5 for -0.95..0.95; mix 0..1 on a sine
// law; level 0..1 on the adjusted-dB curve. It sleeps only when both the output and the whole
// ring are quiet.
#pragma once

#include <cstdint>

#include "modules/sound/effect.h"

namespace vok {

inline constexpr int32_t kFlangerRing = 2048;

struct FlangerRange {
    float minimum;  // samples
    float range;    // samples the sweep covers above the minimum
};
// Maximum M = 2000 clamp(delay)^2, minimum = M - clamp(depth) M, range = M - minimum.
FlangerRange FlangerDelayRange(float depth, float delay);
// -0.95 .. 0.95 from -0.5 .. 0.5.
float FlangerFeedback(float feedback);

}  // namespace vok

class SemFlanger : public vok::Effect<SemFlanger> {
public:
    // Pins, in declaration order: input, on, sweep, depth, delay, feedback, mix, level, output.
    enum Pin : int32_t { kInput, kOn, kSweep, kDepth, kDelay, kFeedback, kMix, kLevel, kOutput, kPinCount };

    explicit SemFlanger(gmpi::IMpUnknown* host);

private:
    friend vok::Effect<SemFlanger>;

    void onOpen();
    void onControls();
    template <bool kFull>
    void render(int32_t first, int32_t count);
    bool memoryQuiet(float threshold) const;

    AudioInPin Input;
    BoolInPin On;
    AudioInPin Sweep;
    AudioInPin Depth;
    AudioInPin Delay;
    AudioInPin Feedback;
    AudioInPin Mix;
    AudioInPin Level;
    AudioOutPin Output;

    vok::EffectBuffer ring_;
    uint32_t write_ = 0;
    vok::FlangerRange range_{0.0f, 0.0f};
    float feedback_ = 0.0f;
    float y_ = 0.0f;  // the last read-head output, fed back
    vok::SineMix mix_{0.0f, 0.0f};
    float level_ = 1.0f;
    vok::HeldConversion<vok::SineMix> mixHeld_;  // the full routine's conversions
    vok::HeldConversion<float> levelHeld_;
};
