/*
 * Splits each stereo channel with a one-pole low-pass and takes the high band as input minus low.
 * It mixes each band of the other channel in by a cross factor of 1 - width and scales by the
 * level gain. The low-pass is unrolled four samples deep, so one vector step gives four outputs;
 * its state carries three inputs and four outputs between calls. onControls() refreshes pole,
 * cross factors and gain; bands() runs filters and mix in chunks of 256.
 */
#include "modules/sound/stereo_imager.h"

#include <algorithm>
#include <cmath>

#include "foundation/curves.h"
#include "foundation/numeric.h"
#include "modules/common/vec4.h"

namespace vok {

float ImagerSplitFrequency(float split, float sampleRate) {
    // Ten octaves up from 27.5 Hz: split 0.5 gives 440 x 2 = 880 Hz; the top is held at 0.495 of
    // the sample rate.
    float const f = 440.0f * std::exp2(SafeClamp(split, 0, 1) * 10.0f + 1.0f - 5.0f);
    float const top = 0.495f * sampleRate;
    return f < top ? f : top;
}

float ImagerCoefficient(float split, float sampleRate) {
    // At 44100 Hz, 880 Hz gives exp(-0.1254), about 0.882; a higher split gives a smaller c.
    return SafeClamp(std::exp(-6.2831855f / sampleRate * ImagerSplitFrequency(split, sampleRate)), 0.0f, 1.0f);
}

// Width 1 gives 0, each side keeping only its own band; width 0 gives 1, both sides getting L + R;
// width 2 gives -1, giving L - R and R - L. NaN counts as width 0.
float ImagerCross(float width) { return 1.0f - SafeClamp(NanToZero(width), -1e6f, 1e6f); }

// The powers unroll y[n] = c y[n-1] + b x[n] into y[n] = c^4 y[n-4] + b (x[n] + c x[n-1] + c^2
// x[n-2] + c^3 x[n-3]), so four neighbouring outputs need only the four before them.
LookAheadPole LookAheadPole::For(float c) {
    LookAheadPole p;
    p.c = c;
    p.c2 = c * c;
    p.c3 = p.c2 * c;
    p.c4 = p.c2 * p.c2;
    p.b = 1.0f - c;
    return p;
}

void RunLookAheadPole(LookAheadPole const& pole, LookAheadState& state, float const* in, float* low, int32_t n) {
    Float4 const c = splat4(pole.c), c2 = splat4(pole.c2), c3 = splat4(pole.c3), c4 = splat4(pole.c4);
    Float4 const b = splat4(pole.b);
    if (n >= 8) {  // straight from the input: the first four reach into the state
        // The three saved inputs come before in[0..3], so the shifted loads reach x[n-1] .. x[n-3]
        // across the block boundary.
        float head[7] = {state.x[0], state.x[1], state.x[2], in[0], in[1], in[2], in[3]};
        Float4 y = c4 * load4(state.y) + b * (((load4(head + 3) + c * load4(head + 2)) + c2 * load4(head + 1)) + c3 * load4(head));
        store4(low, y);
        int32_t j = 4;
        for (; j + 4 <= n; j += 4) {
            Float4 const f = b * (((load4(in + j) + c * load4(in + j - 1)) + c2 * load4(in + j - 2)) + c3 * load4(in + j - 3));
            y = c4 * y + f;
            store4(low + j, y);
        }
        // The remainder of fewer than four samples goes one at a time from low[j - 4], already
        // written.
        for (; j < n; ++j) {
            float const f = pole.b * (((in[j] + pole.c * in[j - 1]) + pole.c2 * in[j - 2]) + pole.c3 * in[j - 3]);
            low[j] = pole.c4 * low[j - 4] + f;
        }
        std::copy(in + n - 3, in + n, state.x);
        std::copy(low + n - 4, low + n, state.y);
        return;
    }
    // Short blocks put the saved history in front of the samples in local buffers. For n = 2, both
    // outputs then read only state.y, with state.x and in for the inputs.
    constexpr int32_t kChunk = 64;
    float x[kChunk + 3];
    float y[kChunk + 4];
    for (int32_t base = 0; base < n; base += kChunk) {
        int32_t const len = std::min(kChunk, n - base);
        std::copy(state.x, state.x + 3, x);
        std::copy(in + base, in + base + len, x + 3);
        std::copy(state.y, state.y + 4, y);
        int32_t j = 0;
        Float4 previous = load4(y);
        for (; j + 4 <= len; j += 4) {
            Float4 const f = b * (((load4(x + j + 3) + c * load4(x + j + 2)) + c2 * load4(x + j + 1)) + c3 * load4(x + j));
            previous = c4 * previous + f;
            store4(y + j + 4, previous);
        }
        for (; j < len; ++j) {
            float const f = pole.b * (((x[j + 3] + pole.c * x[j + 2]) + pole.c2 * x[j + 1]) + pole.c3 * x[j]);
            y[j + 4] = pole.c4 * y[j] + f;
        }
        std::copy(y + 4, y + 4 + len, low + base);
        // Taken from the buffers with history included, so even a chunk shorter than four passes
        // on a full state.
        std::copy(x + len, x + len + 3, state.x);
        std::copy(y + len, y + len + 4, state.y);
    }
}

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
    if (Split.isUpdated()) pole_ = vok::LookAheadPole::For(vok::ImagerCoefficient(Split.getValue(), sampleRate()));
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
    // Longer blocks run in several chunks, and the filter state carries over between them.
    constexpr int32_t kChunk = 256;
    float lowL[kChunk], lowR[kChunk];
    for (int32_t base = 0; base < count; base += kChunk) {
        int32_t const n = std::min(kChunk, count - base);
        int32_t const at = first + base;
        float const* inL = Left.getBuffer() + at;
        float const* inR = Right.getBuffer() + at;
        float const* lowWidth = LowWidth.getBuffer() + at;
        float const* highWidth = HighWidth.getBuffer() + at;
        float const* levelIn = Level.getBuffer() + at;
        float* outL = OutLeft.getBuffer() + at;
        float* outR = OutRight.getBuffer() + at;
        // Both channels' low bands must exist before mixing, since each output uses both.
        RunLookAheadPole(pole_, lowL_, inL, lowL, n);
        RunLookAheadPole(pole_, lowR_, inR, lowR, n);
        float kL = lowCross_, kH = highCross_, gain = gain_;
        int32_t i = 0;
        if constexpr (!kFull) {  // the same sums four at a time
            Float4 const kL4 = splat4(kL), kH4 = splat4(kH), gain4 = splat4(gain);
            for (; i + 4 <= n; i += 4) {
                Float4 const xL = load4(inL + i), xR = load4(inR + i);
                Float4 const lL = load4(lowL + i), lR = load4(lowR + i);
                // With both widths at 1 (cross 0), low plus high returns the input, so the output
                // is the input times gain.
                Float4 const highL = xL - lL, highR = xR - lR;
                if constexpr (kMode == kBothBands) {
                    store4(outL + i, (lL + kL4 * lR + highL + kH4 * highR) * gain4);
                    store4(outR + i, (lR + kL4 * lL + highR + kH4 * highL) * gain4);
                } else if constexpr (kMode == kLowBand) {
                    store4(outL + i, (lL + kL4 * lR) * gain4);
                    store4(outR + i, (lR + kL4 * lL) * gain4);
                } else {
                    store4(outL + i, (highL + kH4 * highR) * gain4);
                    store4(outR + i, (highR + kH4 * highL) * gain4);
                }
            }
        }
        // Covers the vector loop's remainder; with kFull it is every sample, with cross factors
        // and gain taken from the control buffers.
        for (; i < n; ++i) {
            if constexpr (kFull) {
                kL = ImagerCross(lowWidth[i]);
                kH = ImagerCross(highWidth[i]);
                gain = levelHeld_(levelIn[i], LevelGain);
            }
            float const xL = inL[i], xR = inR[i];
            float const lL = lowL[i], lR = lowR[i];
            float const highL = xL - lL, highR = xR - lR;
            if constexpr (kMode == kBothBands) {
                outL[i] = (lL + kL * lR + highL + kH * highR) * gain;
                outR[i] = (lR + kL * lL + highR + kH * highL) * gain;
            } else if constexpr (kMode == kLowBand) {
                outL[i] = (lL + kL * lR) * gain;
                outR[i] = (lR + kL * lL) * gain;
            } else {
                outL[i] = (highL + kH * highR) * gain;
                outR[i] = (highR + kH * highL) * gain;
            }
        }
        // Kept so the fixed path continues from the last per-sample values.
        if constexpr (kFull) {
            lowCross_ = kL;
            highCross_ = kH;
            gain_ = gain;
        }
    }
    // Tiny states become 0; a non-finite input that went through starts the filters again.
    for (LookAheadState* s : {&lowL_, &lowR_}) {
        bool finite = true;
        for (float& y : s->y) {
            finite = finite && std::isfinite(y);
            y = FlushTiny(y);
        }
        for (float x : s->x) finite = finite && std::isfinite(x);
        // A channel's whole state restarts from zero when any of its values is non-finite.
        if (!finite) *s = LookAheadState{};
    }
}

// render is a template defined only in this file, so both variants are instantiated here for
// callers elsewhere.
template void SemImager::render<true>(int32_t, int32_t);
template void SemImager::render<false>(int32_t, int32_t);
