#include "modules/sound/distortion.h"

#include <utility>

#include "modules/common/vec4.h"

namespace {

// Four samples at once, the same values as vok::DistortSample. The curve is odd and maps
// [0, 2] onto itself, so the steps run on |y| with s = +1 and the sign comes back at the end:
// for y < 0, -1 + (y + 1)^3 is -(1 + (|y| - 1)^3) exactly, negation being exact. (A -0 input
// gives -0 on the shaped path where the scalar form gives +0; the sum then agrees.)
VOK_VEC4_INLINE vok::Float4 StepVec(vok::Float4 a) {
    using namespace vok;
    Float4 const d = a - splat4(1.0f);
    return splat4(1.0f) + d * d * d;
}

VOK_VEC4_INLINE vok::Float4 SampleVec(vok::Float4 x, vok::Float4 half, vok::Float4 dry) {
    using namespace vok;
    // |x| held to 0 .. 2: max4 gives its second operand, 0, for a NaN.
    Float4 a = min4(max4(abs4(x), splat4(0.0f)), splat4(2.0f));
    a = StepVec(StepVec(StepVec(StepVec(a))));
    Float4 const y = or4(a, signOf4(x));
    Float4 const tiny = splat4(1e-18f);
    return ((y * half + x * dry) + tiny) - tiny;
}

// A span, eight samples a round (two independent chains), the rest one at a time.
template <class Amount>
VOK_VEC4_INLINE void RenderSpan(float const* in, float* out, int32_t count, Amount amountAt) {
    using namespace vok;
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        auto const [h0, d0] = amountAt.vec(i);
        auto const [h1, d1] = amountAt.vec(i + 4);
        Float4 const y0 = SampleVec(load4(in + i), h0, d0);
        Float4 const y1 = SampleVec(load4(in + i + 4), h1, d1);
        store4(out + i, y0);
        store4(out + i + 4, y1);
    }
    for (; i < count; ++i) out[i] = DistortSample(in[i], amountAt.scalar(i));
}

struct FixedAmount {
    float a;
    std::pair<vok::Float4, vok::Float4> vec(int32_t) const {
        return {vok::splat4(0.5f * a), vok::splat4(1.0f - a)};
    }
    float scalar(int32_t) const { return a; }
};

struct StreamedAmount {
    float const* a;
    std::pair<vok::Float4, vok::Float4> vec(int32_t i) const {
        using namespace vok;
        Float4 v = load4(a + i);
        v = min4(max4(andNot4(isNaN4(v), v), splat4(-1e6f)), splat4(1e6f));  // NaN as 0, +-1e6
        return {splat4(0.5f) * v, splat4(1.0f) - v};
    }
    float scalar(int32_t i) const { return vok::DistortAmount(a[i]); }
};

}  // namespace

SemDistort::SemDistort(gmpi::IMpUnknown* host) : Effect(host) {
    initializePin(kInput, Input);
    initializePin(kOn, On);
    initializePin(kAmount, Amount);
    initializePin(kOutput, Output);
    onPin(On);
    path(Input, Output);
    controls({&Amount});
}

void SemDistort::onControls() {
    if (Amount.isUpdated()) amount_ = vok::DistortAmount(Amount.getValue());
}

template <bool kFull>
void SemDistort::render(int32_t first, int32_t count) {
    float const* in = Input.getBuffer() + first;
    float* out = Output.getBuffer() + first;
    if constexpr (kFull)
        RenderSpan(in, out, count, StreamedAmount{Amount.getBuffer() + first});
    else
        RenderSpan(in, out, count, FixedAmount{amount_});
}

template void SemDistort::render<true>(int32_t, int32_t);
template void SemDistort::render<false>(int32_t, int32_t);
