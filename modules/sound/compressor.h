// SemCompressor ("VokFxCompressor"): a mono feed-forward compressor. A level detector (RMS over
// a 100-sample window, or the window's largest square) feeds the envelope follower's envelope:
// an exponential release, and an attack that ramps up the envelope of the samples just before
// a rise too sudden for it (within the current call). A gain computer turns the envelope, read
// up to 8 samples ahead, into g = (T / v)^(1 - 1/R) above the threshold T; the main output is
// x g G, the second output the gain reduction 1 - g.
//
// Controls: detector 0 RMS, 1 largest square (compared with the threshold as a square);
// look-ahead 0..8 samples; ratio 1 + value, 1..10; threshold 0..1 for 0..-60 dB; attack and
// release 0..1 for 0..1 second (60 dB); output gain 0..1 on the adjusted-dB curve. Attack and
// release are taken when they change, not per sample.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "modules/sound/effect.h"
#include "modules/sound/envelope_follower.h"

namespace vok {

// R = value + 1 held to 1..10 (NaN: 1).
float CompressorRatio(float value);
// 10^(-3 clamp(value)) in the decibel steps of the control: 1 at 0 (and NaN), 0.001 at 1.
float CompressorThreshold(float value);
// Per-sample factors for a 60 dB rise or fall over clamp(value) x rate + 0.5 samples.
float CompressorAttack(float value, float sampleRate);
float CompressorRelease(float value, float sampleRate);
// The gain for an envelope value: (T / v)^(1 - 1/R) above T, else 1 (relative error about 1e-6).
float CompressorGain(float envelope, float threshold, float ratio);
// The same for four envelope values into g[0..3].
void CompressorGain4(float const* envelope, float threshold, float ratio, float* g);

// The follower's envelope step (vok::EnvelopeStep: release toward the 0.001 floor, follow the
// level, or ramp up the slots before a rise too steep for one attack step) for one attack
// factor, with the factor's powers from tables: the look-back multiplies where the follower
// divides slot by slot. The same envelope within float rounding, at a fraction of the cost of a
// look-back, which a noisy level calls for on about one sample in five.
class CompressorEnvelope {
public:
    static constexpr int32_t kLookBack = 50;

    void SetAttack(float attack);
    float Attack() const { return rise_[1]; }
    // One envelope value into out[i] (i counts within the call; nothing before out[0] is
    // touched); e is the last value and becomes this one.
    float Step(float level, float& e, float release, float* out, int32_t i) const {
        float const released = std::max(0.001f, e * release);  // the follower's floor
        float y;
        if (released > level)
            y = released;
        else if (e * rise_[1] > level)
            y = level;
        else
            y = lookBack(level, out, i);
        out[i] = y;
        e = y;
        return y;
    }

private:
    float lookBack(float level, float* out, int32_t i) const;

    std::array<float, kLookBack + 1> rise_{};  // attack^k
    std::array<float, kLookBack + 1> fall_{};  // attack^-k
};

// The largest of the last EnvelopeWindow::kSize values pushed (0 before any), kept as a
// falling queue: the same answer as a scan of the window at a constant cost per sample.
class SlidingMaximum {
public:
    void Clear();
    void Push(float v);
    float Max() const { return head_ == tail_ ? 0.0f : values_[head_ & kMask]; }
    // Starts again from the window's contents, oldest first.
    void Rebuild(EnvelopeWindow const& window);

private:
    static constexpr uint32_t kCapacity = 128;
    static constexpr uint32_t kMask = kCapacity - 1;
    std::array<float, kCapacity> values_{};
    std::array<uint32_t, kCapacity> times_{};
    uint32_t head_ = 0, tail_ = 0;
    uint32_t now_ = 0;
};

}  // namespace vok

class SemCompressor : public vok::Effect<SemCompressor> {
public:
    // Pins, in declaration order: input, on, detector, look-ahead, ratio, threshold, attack,
    // release, output gain, output, gain reduction.
    enum Pin : int32_t {
        kInput, kOn, kDetector, kLookAhead, kRatio, kThreshold, kAttack, kRelease, kGain,
        kOutput, kGainReduction, kPinCount
    };
    static constexpr int32_t kRms = 0, kLargestSquare = 1;  // values of the detector pin

    explicit SemCompressor(gmpi::IMpUnknown* host);

private:
    friend vok::Effect<SemCompressor>;

    void onOpen();
    void onControls();
    template <bool kFull>
    void render(int32_t first, int32_t count);
    template <bool kFull>
    void renderPart(int32_t first, int32_t count);
    void push(float x);

    static constexpr int32_t kMaxLookAhead = 8;
    static constexpr int32_t kSlack = 16;  // envelope slots past the block: look-ahead and groups of four

    AudioInPin Input;
    BoolInPin On;
    IntInPin Detector;
    IntInPin LookAhead;
    AudioInPin Ratio;
    AudioInPin Threshold;
    AudioInPin Attack;
    AudioInPin Release;
    AudioInPin Gain;
    AudioOutPin Output;
    AudioOutPin GainReduction;

    float ratio_ = 2.0f;
    float threshold_ = 1.0f;
    vok::CompressorEnvelope attack_;
    float release_ = 0.0f;
    float gain_ = 1.0f;
    float lastRatio_ = 0.0f, lastThreshold_ = 0.0f, lastGain_ = 0.0f;  // pin values behind them
    vok::EffectBuffer envelope_;  // one value per sample of the span, and the slack
    vok::EffectBuffer levels_;    // the detector's level per sample of the span
    vok::EnvelopeWindow window_;
    vok::SlidingMaximum largest_;
    float e_ = 0.0f;
    int32_t mode_ = kRms;
};
