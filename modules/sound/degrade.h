// SemDegrade ("VokFxDegrade"): a mono lo-fi processor. It holds the input for a number of
// samples (rate reduction), quantises the held value to trunc(x L) / (2L), bends it with a
// power law, clips it, applies a gain and smooths the result with eight cascaded one-pole
// low-pass stages in two groups of four, each group of unity gain at DC: the gain (1 - c)^4 at
// a group's entry, s = c s + x in each stage. A group's k-th state is (1 - c)^(4 - k) times the
// state a stage of its own gain (s = c s + (1 - c) x) would hold, so a new coefficient rescales
// them (DegradeCarryStates): the cascade carries on from states at the new coefficient's scale,
// as eight such stages would, and a smoothing move makes no burst.
//
// Controls (each read as clamp(v, 0, 1), NaN as 0): levels for L = 4 .. 128 (2 floor(L) + 1
// output levels); hold for a period of 37 .. 1 samples; clip for 10^-1.5 .. 1; smoothing for a
// corner of about 20 kHz .. 200 Hz; shape for an exponent of 10^0.15 .. 10^-0.15; gain for
// 0.1 .. 10.
#pragma once

#include <cstdint>

#include "modules/sound/effect.h"

namespace vok {

// nearest(exp((1 - clamp(v)) x 3.6)): 37 at 0, 6 at 0.5, 1 at 1.
int32_t DegradePeriod(float hold);
// L = 2^(clamp(v) x 5 + 2).
float DegradeLevels(float levels);
// 10^(clamp(v) x 1.5 - 1.5).
float DegradeClip(float clip);
// 10^((0.5 - clamp(v)) x 0.3).
float DegradeExponent(float shape);
// 10^(clamp(v) x 2 - 1).
float DegradeGain(float gain);
// The corner frequency of the smoothing control: 10^(2 (1 - clamp(v)) + 2.30104) Hz.
float DegradeCorner(float smoothing);
// The stage coefficient c for a corner f at the sample rate (0 <= c < 1).
float DegradeCoefficient(float corner, float sampleRate);

// Carries the first three states of each group over from coefficient oldC to newC: each is
// multiplied by ((1 - newC) / (1 - oldC))^(4 - k), k its place in the group.
void DegradeCarryStates(float& s1, float& s2, float& s3, float& s5, float& s6, float& s7, float oldC, float newC);

// The held value of input x: q = trunc(x L) / (2L), then sign(q) min(|q|^exponent, clip).
// A NaN input holds 0, an infinite one the clip level with its sign.
float DegradeQuantise(float x, float levels, float halfInverse, float exponent, float clip);

}  // namespace vok

class SemDegrade : public vok::Effect<SemDegrade> {
public:
    // Pins, in declaration order: input, on, levels, hold, clip, smoothing, shape, gain, output.
    enum Pin : int32_t { kInput, kOn, kLevels, kHold, kClip, kSmoothing, kShape, kGain, kOutput, kPinCount };

    explicit SemDegrade(gmpi::IMpUnknown* host);

private:
    friend vok::Effect<SemDegrade>;

    void onOpen();
    void onControls();
    template <bool kFull>
    void render(int32_t first, int32_t count);

    void setLevels(float v);
    void setSmoothing(float v);

    AudioInPin Input;
    BoolInPin On;
    AudioInPin Levels;
    AudioInPin Hold;
    AudioInPin Clip;
    AudioInPin Smoothing;
    AudioInPin Shape;
    AudioInPin Gain;
    AudioOutPin Output;

    float levels_ = 4.0f;       // L
    float halfInverse_ = 0.125f;  // 1 / (2L)
    float gain_ = 1.0f;
    float exponent_ = 1.0f;
    float clip_ = 1.0f;
    float stageGain_ = 1.0f;  // (1 - c)^4, at each group's entry
    float c_ = 0.0f;
    float s_[8] = {};  // the stages
    float held_ = 0.0f;
    int32_t counter_ = 1;
    int32_t period_ = 1;
    // The last control values the full routine saw (hold, levels, gain, clip, smoothing,
    // shape): a derived value is recomputed only when its control changes.
    vok::HeldConversion<int32_t> periodHeld_;
    vok::HeldConversion<float> levelsHeld_;
    vok::HeldConversion<float> gainHeld_;
    vok::HeldConversion<float> clipHeld_;
    vok::HeldConversion<float> smoothingHeld_;
    vok::HeldConversion<float> exponentHeld_;
};
