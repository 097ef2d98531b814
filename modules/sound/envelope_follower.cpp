/*
 * Tracks a signal's level. Each sample enters a sliding window of squares, whose RMS or peak is
 * the target, and EnvelopeStep moves e_ toward it, falling by the release factor and rising by at
 * most the attack factor per sample. When the target jumps further than that, earlier outputs of
 * the same call are rewritten. The window and e_ persist across calls, and the module goes static
 * once the signal stops streaming and a check finds the envelope settled.
 */
#include "modules/sound/envelope_follower.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "foundation/numeric.h"

namespace vok {

namespace {

// The released value is floored here, so the envelope stays at or above it and e_ does not return
// to 0 after the first step.
constexpr float kFloor = 0.001f;
constexpr int32_t kLookBack = 50;
// A window of these cannot overflow its float sum.
constexpr float kMaxSquare = std::numeric_limits<float>::max() / float(2 * EnvelopeWindow::kSize);

// The level rose faster than one attack step: ramp the earlier samples of the call up to it.
float lookBack(float level, float attack, float* out, int32_t i) {
    int32_t n = std::min(i, kLookBack);
    float v = level / attack;
    // Example with attack 2, earlier outputs of 1 and level 100 at i = 10: out[9..4] become 50,
    // 25, 12.5, 6.25, 3.125 and 1.5625, then v = 0.78 no longer exceeds out[3] = 1, so the level
    // is returned.
    for (int32_t j = i - 1, walked = 0; walked < n - 2; --j, ++walked) {
        if (!(v > out[j])) return level;  // the ramp meets this sample
        out[j] = v;
        v /= attack;
    }
    if (n < 2) return level;
    float y = out[i - n + 1];
    if (v <= y) return level;
    // Even the whole walk cannot reach the level: one attack ramp up from y.
    float r = y;
    for (int32_t k = i - n + 2; k < i; ++k) {
        r *= attack;
        out[k] = r;
    }
    return r * attack;
}

}  // namespace

float EnvelopeAttackFactor(float attackSeconds, float sampleRate) {
    float a = attackSeconds > 0.0f ? attackSeconds : 0.0f;
    // The factor multiplies by 1000 over a x rate + 0.5 samples. For example, 0.01 s at 48000 Hz
    // gives exp(6.9078 / 480.5), about 1.0145, and a zero, negative or NaN time gives 1e6.
    return std::exp(-std::log(0.001f) / (a * sampleRate + 0.5f));
}

float EnvelopeReleaseFactor(float release, float sampleRate) {
    float r = 10.0f * release;
    r = r > 0.0f ? r : 0.0f;
    // Release is scaled by 10 and falls by 1000 over that many seconds. For example, release 0.1
    // at 48000 Hz gives exp(-6.9078 / 48000.5), about 0.999856, and zero, negative or NaN gives
    // 1e-6.
    return std::exp(std::log(0.001f) / (r * sampleRate + 0.5f));
}

void EnvelopeWindow::clear() {
    squares.fill(0.0f);
    sum = 0.0f;
    position = 0;
}

void EnvelopeWindow::push(float x) {
    float square = std::isfinite(x) ? std::min(x * x, kMaxSquare) : 0.0f;
    sum -= squares[size_t(position)];
    squares[size_t(position)] = square;
    sum += square;
    // The running sum drifts with float rounding, so it is rebuilt from the squares in double once
    // per lap of the window.
    if (++position == kSize) {
        position = 0;
        double exact = 0.0;
        for (float s : squares) exact += s;
        sum = float(exact);
    }
    // Rounding can leave the sum slightly negative, and rms() would take its square root.
    if (sum < 0.0f) sum = 0.0f;
}

float EnvelopeWindow::rms() const { return std::sqrt(sum / float(kSize)); }

float EnvelopeWindow::peak() const { return std::sqrt(*std::max_element(squares.begin(), squares.end())); }

float EnvelopeStep(float level, float& e, float attack, float release, float* out, int32_t i) {
    float released = std::max(kFloor, e * release);
    float y;
    if (released > level) {
        y = released;
    } else if (e * attack > level) {
        y = level;
    } else {
        y = lookBack(level, attack, out, i);
    }
    out[i] = y;
    e = y;
    return y;
}

}  // namespace vok

SemEnvelopeFollower::SemEnvelopeFollower(gmpi::IMpUnknown* host) : MpBase(host) {
    initializePin(kSignal, Signal);
    initializePin(kAttack, Attack);
    initializePin(kRelease, Release);
    initializePin(kMode, Mode);
    initializePin(kEnvelope, Envelope);
}

int32_t SemEnvelopeFollower::open() {
    sampleRate_ = getHost()->getSampleRate();
    window_.clear();
    e_ = 0.0f;
    return MpBase::open();
}

void SemEnvelopeFollower::onSetPins() {
    if (Attack.isUpdated()) attackFactor_ = vok::EnvelopeAttackFactor(Attack.getValue(), sampleRate_);
    if (Release.isUpdated()) releaseFactor_ = vok::EnvelopeReleaseFactor(Release.getValue(), sampleRate_);
    Envelope.setStreaming(true);
    static_ = false;
    if (Attack.isStreaming() || Release.isStreaming()) {
        setSubProcess(&SemEnvelopeFollower::subProcess);
    } else {
        setSubProcess(&SemEnvelopeFollower::subProcessFixed);
    }
}

void SemEnvelopeFollower::onPreSeed(float const* input, int32_t count) {
    // e_ is 0 only before the first step after open, so the window is primed once, with the first
    // call's samples instead of silence.
    if (e_ != 0.0f) return;  // only before the first sample after open
    for (int32_t k = 0; k < std::min(count, vok::EnvelopeWindow::kSize); ++k) window_.push(input[k]);
}

template <bool kStreamingFactors>
void SemEnvelopeFollower::process(int32_t bufferOffset, int32_t sampleFrames) {
    float const* in = Signal.getBuffer() + bufferOffset;
    float const* attack = Attack.getBuffer() + bufferOffset;
    float const* release = Release.getBuffer() + bufferOffset;
    float* out = Envelope.getBuffer() + bufferOffset;
    onPreSeed(in, sampleFrames);

    bool const peak = Mode == kPeak;
    float a = attackFactor_;
    float r = releaseFactor_;
    for (int32_t i = 0; i < sampleFrames; ++i) {
        if constexpr (kStreamingFactors) {
            a = vok::EnvelopeAttackFactor(attack[i], sampleRate_);
            r = vok::EnvelopeReleaseFactor(release[i], sampleRate_);
        }
        window_.push(in[i]);
        vok::EnvelopeStep(peak ? window_.peak() : window_.rms(), e_, a, r, out, i);
    }
    attackFactor_ = a;
    releaseFactor_ = r;
    if (sleep_.Due()) doCheck(bufferOffset, sampleFrames);
}

void SemEnvelopeFollower::subProcess(int32_t bufferOffset, int32_t sampleFrames) {
    process<true>(bufferOffset, sampleFrames);
}

void SemEnvelopeFollower::subProcessFixed(int32_t bufferOffset, int32_t sampleFrames) {
    process<false>(bufferOffset, sampleFrames);
}

void SemEnvelopeFollower::subProcessStatic(int32_t bufferOffset, int32_t sampleFrames) {
    std::memset(Envelope.getBuffer() + bufferOffset, 0, size_t(sampleFrames) * sizeof(float));
}

void SemEnvelopeFollower::doCheck(int32_t start, int32_t count) {
    sleep_.SetPerSecond(sampleRate_, count);
    if (static_ || Signal.isStreaming()) return;
    float const* out = Envelope.getBuffer() + start;
    for (int32_t i = 0; i < count; ++i)
        if (out[i] > vok::kEnvelopeSettled) return;
    static_ = true;
    setSubProcess(&SemEnvelopeFollower::subProcessStatic);
    Envelope.setStreaming(false, start + count - 1);
}
