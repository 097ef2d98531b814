#include "modules/sound/distortion.h"

#include "modules/conversion/vec4.h"

namespace {

// Four samples at once, lane for lane the same operations as vok::DistortSample.
VOK_VEC4_INLINE vok::Float4 StepVec(vok::Float4 y) {
    using namespace vok;
    Float4 const s = select4(less4(y, splat4(0.0f)), splat4(-1.0f), splat4(1.0f));
    Float4 const d = y - s;
    return s + d * d * d;
}

VOK_VEC4_INLINE vok::Float4 SampleVec(vok::Float4 x, vok::Float4 a) {
    using namespace vok;
    Float4 y = andNot4(isNaN4(x), x);  // NaN as 0
    y = min4(max4(y, splat4(-2.0f)), splat4(2.0f));
    y = StepVec(StepVec(StepVec(StepVec(y))));
    Float4 const tiny = splat4(1e-18f);
    return ((y * splat4(0.5f) * a + x * (splat4(1.0f) - a)) + tiny) - tiny;
}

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
    using namespace vok;
    float const* in = Input.getBuffer() + first;
    float const* amount = Amount.getBuffer() + first;
    float* out = Output.getBuffer() + first;
    int32_t i = 0;
    if constexpr (kFull) {
        Float4 const limit = splat4(1e6f);
        for (; i + 4 <= count; i += 4) {
            Float4 a = load4(amount + i);
            a = min4(max4(andNot4(isNaN4(a), a), splat4(-1e6f)), limit);
            store4(out + i, SampleVec(load4(in + i), a));
        }
        for (; i < count; ++i) out[i] = DistortSample(in[i], DistortAmount(amount[i]));
    } else {
        Float4 const a = splat4(amount_);
        for (; i + 4 <= count; i += 4) store4(out + i, SampleVec(load4(in + i), a));
        for (; i < count; ++i) out[i] = DistortSample(in[i], amount_);
    }
}

template void SemDistort::render<true>(int32_t, int32_t);
template void SemDistort::render<false>(int32_t, int32_t);
