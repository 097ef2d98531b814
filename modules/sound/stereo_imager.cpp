#include "modules/sound/stereo_imager.h"

#include <cmath>

#include "foundation/curves.h"
#include "foundation/numeric.h"

namespace vok {

float ImagerSplitFrequency(float split, float sampleRate) {
    float const f = 440.0f * std::exp2(SafeClamp(split, 0, 1) * 10.0f + 1.0f - 5.0f);
    float const top = 0.495f * sampleRate;
    return f < top ? f : top;
}

float ImagerCoefficient(float split, float sampleRate) {
    return SafeClamp(std::exp(-6.2831855f / sampleRate * ImagerSplitFrequency(split, sampleRate)), 0.0f, 1.0f);
}

float ImagerCross(float width) { return 1.0f - SafeClamp(NanToZero(width), -1e6f, 1e6f); }

}  // namespace vok

SemImager::SemImager(gmpi::IMpUnknown* host) : Effect(host) {
    initializePin(kLeft, Left);
    initializePin(kRight, Right);
    initializePin(kOn, On);
    initializePin(kMode, Mode);
    initializePin(kSplit, Split);
    initializePin(kLowWidth, LowWidth);
    initializePin(kHighWidth, HighWidth);
    initializePin(kLevel, Level);
    initializePin(kOutLeft, OutLeft);
    initializePin(kOutRight, OutRight);
    onPin(On);
    path(Left, OutLeft);
    path(Right, OutRight);
    controls({&Split, &LowWidth, &HighWidth, &Level});
}

void SemImager::onOpen() { vok::VuravidarCurve::BuildTableDbAdj(); }

void SemImager::onControls() {
    if (Split.isUpdated()) c_ = vok::ImagerCoefficient(Split.getValue(), sampleRate());
    if (LowWidth.isUpdated()) lowCross_ = vok::ImagerCross(LowWidth.getValue());
    if (HighWidth.isUpdated()) highCross_ = vok::ImagerCross(HighWidth.getValue());
    if (Level.isUpdated()) gain_ = vok::LevelGain(Level.getValue());
}

template <bool kFull>
void SemImager::render(int32_t first, int32_t count) {
    switch (Mode.getValue()) {
        case kBothBands: return bands<kFull, kBothBands>(first, count);
        case kLowBand: return bands<kFull, kLowBand>(first, count);
        case kHighBand: return bands<kFull, kHighBand>(first, count);
        default:  // silence; the filters stand still
            std::memset(OutLeft.getBuffer() + first, 0, size_t(count) * sizeof(float));
            std::memset(OutRight.getBuffer() + first, 0, size_t(count) * sizeof(float));
            return;
    }
}

template <bool kFull, int32_t kMode>
void SemImager::bands(int32_t first, int32_t count) {
    using namespace vok;
    float const* inL = Left.getBuffer() + first;
    float const* inR = Right.getBuffer() + first;
    float const* lowWidth = LowWidth.getBuffer() + first;
    float const* highWidth = HighWidth.getBuffer() + first;
    float const* levelIn = Level.getBuffer() + first;
    float* outL = OutLeft.getBuffer() + first;
    float* outR = OutRight.getBuffer() + first;
    float const c = c_;
    float kL = lowCross_, kH = highCross_, gain = gain_;
    float lowL = lowL_, lowR = lowR_;
    for (int32_t i = 0; i < count; ++i) {
        if constexpr (kFull) {
            kL = ImagerCross(lowWidth[i]);
            kH = ImagerCross(highWidth[i]);
            gain = levelHeld_(levelIn[i], LevelGain);
        }
        float const xL = inL[i], xR = inR[i];
        lowL = (lowL - xL) * c + xL;
        lowR = (lowR - xR) * c + xR;
        float const highL = xL - lowL, highR = xR - lowR;
        if constexpr (kMode == kBothBands) {
            outL[i] = (lowL + kL * lowR + highL + kH * highR) * gain;
            outR[i] = (lowR + kL * lowL + highR + kH * highL) * gain;
        } else if constexpr (kMode == kLowBand) {
            outL[i] = (lowL + kL * lowR) * gain;
            outR[i] = (lowR + kL * lowL) * gain;
        } else {
            outL[i] = (highL + kH * highR) * gain;
            outR[i] = (highR + kH * highL) * gain;
        }
    }
    // A non-finite input went through: start the filters again.
    lowL_ = std::isfinite(lowL) ? FlushTiny(lowL) : 0.0f;
    lowR_ = std::isfinite(lowR) ? FlushTiny(lowR) : 0.0f;
    if constexpr (kFull) {
        lowCross_ = kL;
        highCross_ = kH;
        gain_ = gain;
    }
}

template void SemImager::render<true>(int32_t, int32_t);
template void SemImager::render<false>(int32_t, int32_t);
