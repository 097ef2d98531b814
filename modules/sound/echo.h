// SemEcho ("VokFxEcho"): a mono delay with feedback. One ring as long as the maximum-time pin
// says (at most 10 seconds); the delay is a fraction of it. The fed-back echo may pass a
// band-pass (Q 0.3) blended with the plain echo; dry and wet are crossfaded on a sine law and
// scaled by the level.
//
// The echo of an impulse comes size - D samples after it (D the read offset, 1..size), each
// later repeat one sample more: echo k at k (size - D) + k - 1. Feedback is used as given (1
// and above do not decay), but what is written to the ring is held within +-100 and a NaN is
// written as 0, so a runaway loop stays finite and recovers once the feedback comes down. The
// filter's centre stays below 0.495 x the sample rate, where the band-pass is stable.
#pragma once

#include <cstdint>

#include "modules/sound/effect.h"

namespace vok {

// Ring writes are held within this.
inline constexpr float kEchoRingLimit = 100.0f;

// Samples in the ring for a maximum time in seconds: trunc(time x rate), at least 1 (also for
// NaN), at most 10 trunc(rate) once it passes 10 x rate.
int32_t EchoRingSize(float seconds, float sampleRate);
// The read offset D = nearest(size (k - time)), k = 0.5 in mode 0, 1 in any other mode, held to
// 1..size (NaN gives 1).
int32_t EchoReadOffset(float time, int32_t mode, int32_t size);

// The band-pass of the feedback path.
struct EchoFilter {
    float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
};
// Centre 440 x 2^(min(v, 0.933) x 10 - 4) Hz (27.5 Hz below v = 0.0001, NaN too), held below
// 0.495 x sampleRate; constant peak gain, Q 0.3.
float EchoFilterFrequency(float v, float sampleRate);
EchoFilter EchoFilterCoefficients(float v, float sampleRate);

// A value on its way into the ring: within +-kEchoRingLimit, NaN as 0.
inline float EchoRingValue(float v) {
    if (v > kEchoRingLimit) return kEchoRingLimit;
    if (v < -kEchoRingLimit) return -kEchoRingLimit;
    return v == v ? v : 0.0f;
}

}  // namespace vok

class SemEcho : public vok::Effect<SemEcho> {
public:
    // Pins, in declaration order: input, on, time, feedback, filter on, filter amount, filter
    // frequency, mix, level, maximum time (seconds), time mode, output.
    enum Pin : int32_t {
        kInput, kOn, kTime, kFeedback, kFilterOn, kFilterAmount, kFilterFrequency, kMix, kLevel,
        kMaxTime, kTimeMode, kOutput, kPinCount
    };
    // Values of the time mode: the time spans the ring from -0.5 to 0.5, or from 0 to 1.
    static constexpr int32_t kCentred = 0, kFromZero = 1;

    explicit SemEcho(gmpi::IMpUnknown* host);

private:
    friend vok::Effect<SemEcho>;

    void onOpen();
    void onControls();
    template <bool kFull>
    void render(int32_t first, int32_t count);
    template <bool kFull, bool kFilter>
    void run(int32_t first, int32_t count);
    void runPlain(int32_t first, int32_t count);  // fixed, no filter
    bool memoryQuiet(float threshold) const;
    void onCheck();  // a filter history that blew up starts again from 0

    void createBuffer();
    void calcTime(float time);

    AudioInPin Input;
    BoolInPin On;
    AudioInPin Time;
    AudioInPin Feedback;
    BoolInPin FilterOn;
    AudioInPin FilterAmount;
    AudioInPin FilterFrequency;
    AudioInPin Mix;
    AudioInPin Level;
    FloatInPin MaxTime;
    IntInPin TimeMode;
    AudioOutPin Output;

    vok::EffectBuffer ring_;
    float oneSample_ = 0.0f;  // the ring when no block could be had
    int32_t write_ = 0;
    int32_t offset_ = 1;  // D
    float z_ = 0.0f;      // the last value read, fed back
    uint32_t lastFrequencyBits_ = 0;
    float feedback_ = 0.0f;
    float amount_ = 0.0f;
    float x1_ = 0.0f, x2_ = 0.0f, y1_ = 0.0f, y2_ = 0.0f;
    vok::EchoFilter filter_;
    vok::SineMix mix_{0.0f, 0.0f};
    float level_ = 1.0f;
    vok::HeldConversion<int32_t> offsetHeld_;  // the full routine's conversions
    vok::HeldConversion<vok::SineMix> mixHeld_;
    vok::HeldConversion<float> levelHeld_;
};
