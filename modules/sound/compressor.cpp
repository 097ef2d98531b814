#include "modules/sound/compressor.h"

#include <algorithm>
#include <cmath>

#include "foundation/curves.h"
#include "foundation/numeric.h"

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

float CompressorGain(float envelope, float threshold, float ratio) {
    if (!(envelope > threshold)) return 1.0f;
    return std::pow(threshold / envelope, 1.0f - 1.0f / ratio);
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
}

void SemCompressor::onOpen() {
    vok::VuravidarCurve::BuildTableDbAdj();
    // Sized at every open: a reopen may come with a larger block.
    envelope_.Resize(int64_t(std::max(getHost()->getBlockSize(), 1)) + 5);
    window_.clear();
    largest_.Rebuild(window_);
    e_ = 0.0f;
}

void SemCompressor::onControls() {
    if (Ratio.isUpdated()) ratio_ = vok::CompressorRatio(lastRatio_ = Ratio.getValue());
    if (Threshold.isUpdated()) threshold_ = vok::CompressorThreshold(lastThreshold_ = Threshold.getValue());
    if (Attack.isUpdated()) attack_ = vok::CompressorAttack(Attack.getValue(), sampleRate());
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
    int32_t const capacity = envelope_.Size();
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
    if (mode_ == kLargestSquare) {
        for (int32_t i = 0; i < count; ++i) {
            push(in[i]);
            EnvelopeStep(largest_.Max(), e_, attack_, release_, envelope, i);
        }
    } else {
        for (int32_t i = 0; i < count; ++i) {
            window_.push(in[i]);
            EnvelopeStep(window_.rms(), e_, attack_, release_, envelope, i);
        }
    }

    int32_t const lookAhead = std::clamp(int32_t(LookAhead), 0, 8);
    float ratio = ratio_, threshold = threshold_, gain = gain_;
    for (int32_t i = 0; i < count; ++i) {
        if constexpr (kFull) {
            if (!(ratioIn[i] == lastRatio_)) ratio = CompressorRatio(lastRatio_ = ratioIn[i]);
            if (!(thresholdIn[i] == lastThreshold_)) threshold = CompressorThreshold(lastThreshold_ = thresholdIn[i]);
            if (!(gainIn[i] == lastGain_)) gain = LevelGain(lastGain_ = gainIn[i]);
        }
        float const v = i < count - lookAhead ? envelope[i + lookAhead] : envelope[count - 1];
        float const g = CompressorGain(v, threshold, ratio);
        float const x = in[i];
        reduction[i] = 1.0f - g;
        out[i] = x * g * gain;
    }
    if constexpr (kFull) {
        ratio_ = ratio;
        threshold_ = threshold;
        gain_ = gain;
    }
}

template void SemCompressor::render<true>(int32_t, int32_t);
template void SemCompressor::render<false>(int32_t, int32_t);
