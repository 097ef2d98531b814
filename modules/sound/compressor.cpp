#include "modules/sound/compressor.h"

#include <algorithm>
#include <cmath>

#include "foundation/curves.h"
#include "foundation/numeric.h"
#include "modules/common/vec4.h"

namespace vok {

float CompressorRatio(float value) { return SafeClamp(value + 1.0f, 1.0f, 10.0f); }

float CompressorThreshold(float value) {
    float const d = SafeClamp(value, 0, 1) * 10.0f * -6.0f;  // dB, 0 .. -60
    return std::pow(10.0f, d / 20.0f);
}

float CompressorAttack(float value, float sampleRate) {
    return EnvelopeAttackFactor(SafeClamp(value, 0, 1), sampleRate);
}

float CompressorRelease(float value, float sampleRate) {
    return std::exp(std::log(0.001f) / (SafeClamp(value, 0, 1) * sampleRate + 0.5f));
}

namespace {
VOK_VEC4_INLINE Float4 Gain4(Float4 v, float threshold, float ratio) {
    Float4 const t = splat4(threshold);
    Float4 const curve = exp4(splat4(1.0f - 1.0f / ratio) * ln4(t / v));
    return select4(greater4(v, t), curve, splat4(1.0f));
}
}  // namespace

void CompressorGain4(float const* envelope, float threshold, float ratio, float* g) {
    store4(g, Gain4(load4(envelope), threshold, ratio));
}

float CompressorGain(float envelope, float threshold, float ratio) {
    float const v[4] = {envelope, envelope, envelope, envelope};
    float g[4];
    CompressorGain4(v, threshold, ratio, g);
    return g[0];
}

void CompressorEnvelope::SetAttack(float attack) {
    for (int32_t k = 0; k <= kLookBack; ++k) {
        rise_[size_t(k)] = float(std::pow(double(attack), double(k)));
        fall_[size_t(k)] = float(std::pow(double(attack), -double(k)));
    }
    rise_[1] = attack;
}

// The follower's look-back: a ramp falling by the attack factor per slot, walked back from i - 1
// over up to n - 2 slots (n = min(i, 50)) while it is above them; when it passes them all and
// still stands above the slot before, the slots are rebuilt rising from that slot instead.
float CompressorEnvelope::lookBack(float level, float* out, int32_t i) const {
    int32_t const n = std::min(i, kLookBack);
    int32_t const walk = n - 2;
    int32_t k = 1;
    while (k <= walk && level * fall_[size_t(k)] > out[i - k]) ++k;
    if (k <= walk || n < 2) {  // the ramp met a slot (or there was none to walk)
        for (int32_t m = 1; m < k; ++m) out[i - m] = level * fall_[size_t(m)];
        return level;
    }
    float const y = out[i - n + 1];
    if (level * fall_[size_t(n - 1)] <= y) {
        for (int32_t m = 1; m <= walk; ++m) out[i - m] = level * fall_[size_t(m)];
        return level;
    }
    // Even the whole walk cannot reach the level: one attack ramp up from y.
    for (int32_t m = 1; m <= walk; ++m) out[i - n + 1 + m] = y * rise_[size_t(m)];
    return y * rise_[size_t(n - 1)];
}

void SlidingMaximum::Clear() { head_ = tail_ = now_ = 0; }

void SlidingMaximum::Push(float v) {
    while (tail_ != head_ && values_[(tail_ - 1) & kMask] <= v) --tail_;
    values_[tail_ & kMask] = v;
    times_[tail_ & kMask] = now_;
    ++tail_;
    while (now_ - times_[head_ & kMask] >= uint32_t(EnvelopeWindow::kSize)) ++head_;
    ++now_;
}

void SlidingMaximum::Rebuild(EnvelopeWindow const& window) {
    Clear();
    for (int32_t k = 0; k < EnvelopeWindow::kSize; ++k)
        Push(window.squares[size_t((window.position + k) % EnvelopeWindow::kSize)]);
}

}  // namespace vok

SemCompressor::SemCompressor(gmpi::IMpUnknown* host) : Effect(host) {
    initializePin(kInput, Input);
    initializePin(kOn, On);
    initializePin(kDetector, Detector);
    initializePin(kLookAhead, LookAhead);
    initializePin(kRatio, Ratio);
    initializePin(kThreshold, Threshold);
    initializePin(kAttack, Attack);
    initializePin(kRelease, Release);
    initializePin(kGain, Gain);
    initializePin(kOutput, Output);
    initializePin(kGainReduction, GainReduction);
    onPin(On);
    path(Input, Output);
    sideOutput(GainReduction);
    controls({&Ratio, &Threshold, &Gain});
    attack_.SetAttack(vok::CompressorAttack(0.0f, 44100.0f));
}

void SemCompressor::onOpen() {
    vok::VuravidarCurve::BuildTableDbAdj();
    // Sized at every open: a reopen may come with a larger block. The slack holds the last value
    // repeated for the look-ahead and for groups of four.
    envelope_.Resize(int64_t(std::max(getHost()->getBlockSize(), 1)) + kSlack);
    levels_.Resize(envelope_.Size());
    window_.clear();
    largest_.Rebuild(window_);
    e_ = 0.0f;
}

void SemCompressor::onControls() {
    if (Ratio.isUpdated()) ratio_ = vok::CompressorRatio(lastRatio_ = Ratio.getValue());
    if (Threshold.isUpdated()) threshold_ = vok::CompressorThreshold(lastThreshold_ = Threshold.getValue());
    if (Attack.isUpdated()) attack_.SetAttack(vok::CompressorAttack(Attack.getValue(), sampleRate()));
    if (Release.isUpdated()) release_ = vok::CompressorRelease(Release.getValue(), sampleRate());
    if (Detector.isUpdated()) {
        int32_t const mode = Detector < kRms ? kRms : (Detector > kLargestSquare ? kLargestSquare : int32_t(Detector));
        if (mode == kLargestSquare && mode_ != kLargestSquare) largest_.Rebuild(window_);
        mode_ = mode;
    }
    if (Gain.isUpdated()) gain_ = vok::LevelGain(lastGain_ = Gain.getValue());
}

void SemCompressor::push(float x) {
    window_.push(x);
    if (mode_ == kLargestSquare)
        largest_.Push(window_.squares[size_t((window_.position + vok::EnvelopeWindow::kSize - 1) % vok::EnvelopeWindow::kSize)]);
}

template <bool kFull>
void SemCompressor::render(int32_t first, int32_t count) {
    // Spans are never longer than the block, which the envelope holds; a host without a block
    // size is served in parts.
    int32_t const capacity = std::min(envelope_.Size(), levels_.Size()) - kSlack;
    if (capacity < 1) {
        float const* in = Input.getBuffer() + first;
        float* out = Output.getBuffer() + first;
        float* reduction = GainReduction.getBuffer() + first;
        for (int32_t i = 0; i < count; ++i) {
            out[i] = in[i] * gain_;
            reduction[i] = 0.0f;
        }
        return;
    }
    while (count > 0) {
        int32_t const n = std::min(count, capacity);
        renderPart<kFull>(first, n);
        first += n;
        count -= n;
    }
}

template <bool kFull>
void SemCompressor::renderPart(int32_t first, int32_t count) {
    using namespace vok;
    float const* in = Input.getBuffer() + first;
    float const* ratioIn = Ratio.getBuffer() + first;
    float const* thresholdIn = Threshold.getBuffer() + first;
    float const* gainIn = Gain.getBuffer() + first;
    float* out = Output.getBuffer() + first;
    float* reduction = GainReduction.getBuffer() + first;
    float* envelope = envelope_.Data();

    if (e_ == 0.0f)  // the first span after open: the window sees the start of the signal
        for (int32_t k = 0; k < std::min(count, EnvelopeWindow::kSize); ++k) push(in[k]);
    // The levels of the span first (the square roots four at a time), then the envelope.
    float* level = levels_.Data();
    if (mode_ == kLargestSquare) {
        for (int32_t i = 0; i < count; ++i) {
            push(in[i]);
            level[i] = largest_.Max();
        }
    } else {
        for (int32_t i = 0; i < count; ++i) {
            window_.push(in[i]);
            level[i] = window_.sum;
        }
        float const size = float(EnvelopeWindow::kSize);  // as EnvelopeWindow::rms
        int32_t i = 0;
        for (; i + 4 <= count; i += 4) store4(level + i, sqrt4(load4(level + i) / splat4(size)));
        for (; i < count; ++i) level[i] = std::sqrt(level[i] / size);
    }
    for (int32_t i = 0; i < count; ++i) attack_.Step(level[i], e_, release_, envelope, i);

    // Sample i takes the envelope of sample i + K, the last K samples the span's last value.
    int32_t const lookAhead = std::clamp(int32_t(LookAhead), 0, kMaxLookAhead);
    for (int32_t k = count; k < count + lookAhead + 3; ++k) envelope[k] = envelope[count - 1];
    float const* ahead = envelope + lookAhead;

    if constexpr (kFull) {
        float ratio = ratio_, threshold = threshold_, gain = gain_;
        for (int32_t i = 0; i < count; ++i) {
            if (!(ratioIn[i] == lastRatio_)) ratio = CompressorRatio(lastRatio_ = ratioIn[i]);
            if (!(thresholdIn[i] == lastThreshold_)) threshold = CompressorThreshold(lastThreshold_ = thresholdIn[i]);
            if (!(gainIn[i] == lastGain_)) gain = LevelGain(lastGain_ = gainIn[i]);
            float const g = CompressorGain(ahead[i], threshold, ratio);
            reduction[i] = 1.0f - g;
            out[i] = in[i] * g * gain;
        }
        ratio_ = ratio;
        threshold_ = threshold;
        gain_ = gain;
    } else {
        Float4 const one = splat4(1.0f), gain = splat4(gain_);
        for (int32_t i = 0; i < count; i += 4) {
            Float4 const g4 = Gain4(load4(ahead + i), threshold_, ratio_);
            if (i + 4 <= count) {
                store4(reduction + i, one - g4);
                store4(out + i, load4(in + i) * g4 * gain);
            } else {
                float g[4];
                store4(g, g4);
                for (int32_t k = 0; i + k < count; ++k) {
                    reduction[i + k] = 1.0f - g[k];
                    out[i + k] = in[i + k] * g[k] * gain_;
                }
            }
        }
    }
}

template void SemCompressor::render<true>(int32_t, int32_t);
template void SemCompressor::render<false>(int32_t, int32_t);
