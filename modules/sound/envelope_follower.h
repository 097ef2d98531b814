// SemEnvelopeFollower ("VokEnvelopeFollower"): the level envelope of a signal, measured over a
// sliding window of 100 samples as RMS or peak, followed with an exponential attack and release.
// When the level rises faster than the attack allows, up to 50 earlier output samples of the
// current call are rewritten into a ramp that ends at the new level. Never below 0.001.
#pragma once

#include <array>
#include <cstdint>

#include "modules/common/sound_helpers.h"
#include "platform/gmpi/mp_base.h"

namespace vok {

// Per-sample factors from the attack time (seconds to rise by 1000x) and the release value
// (one unit = 10 seconds to fall by 1000x); negative and NaN count as 0.
float EnvelopeAttackFactor(float attackSeconds, float sampleRate);
float EnvelopeReleaseFactor(float release, float sampleRate);

// An output span whose samples all stay at or below this has settled.
inline constexpr float kEnvelopeSettled = 5e-6f;

// The sliding window of squared samples with its running sum.
struct EnvelopeWindow {
    static constexpr int32_t kSize = 100;

    void clear();
    // Takes one input sample. A non-finite sample counts as silence and a square is held below
    // what a window of them can sum without overflow, so the level is always finite. The sum is
    // recomputed from the window once per pass and never goes below 0: rounding would otherwise
    // let it drift below zero after loud input and make the RMS level NaN.
    void push(float x);
    float rms() const;   // sqrt(sum / 100)
    float peak() const;  // sqrt of the largest entry

    std::array<float, kSize> squares{};
    float sum = 0.0f;
    int32_t position = 0;
};

// One output sample: releases toward the floor, follows the level, or — when the level rose
// faster than one attack step — rewrites the ramp before sample i of out (i counts within the
// call; nothing before out[0] is touched). e is the last output.
float EnvelopeStep(float level, float& e, float attack, float release, float* out, int32_t i);

}  // namespace vok

class SemEnvelopeFollower : public MpBase {
public:
    // Pins, in declaration order: the signal, attack time (seconds to rise 1000x), release (one
    // unit: 10 seconds to fall 1000x), mode (0 RMS, 1 peak), the envelope.
    enum Pin : int32_t { kSignal, kAttack, kRelease, kMode, kEnvelope, kPinCount };
    static constexpr int32_t kRms = 0, kPeak = 1;  // values of the mode pin

    explicit SemEnvelopeFollower(gmpi::IMpUnknown* host);

    int32_t open() override;
    void onSetPins() override;

    void subProcess(int32_t bufferOffset, int32_t sampleFrames);       // attack or release streams
    void subProcessFixed(int32_t bufferOffset, int32_t sampleFrames);  // the stored factors
    void subProcessStatic(int32_t bufferOffset, int32_t sampleFrames); // zeros

private:
    void onPreSeed(float const* input, int32_t count);
    void doCheck(int32_t start, int32_t count);
    template <bool kStreamingFactors>
    void process(int32_t bufferOffset, int32_t sampleFrames);

    AudioInPin Signal;
    AudioInPin Attack;
    AudioInPin Release;
    IntInPin Mode;
    AudioOutPin Envelope;

    vok::SleepCountdown sleep_;
    bool static_ = false;
    float sampleRate_ = 44100.0f;
    float attackFactor_ = 1.0f;
    float releaseFactor_ = 0.0f;
    float e_ = 0.0f;
    vok::EnvelopeWindow window_;
};
