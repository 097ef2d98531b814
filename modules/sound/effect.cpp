/*
 * Bodies of the magnitude test used by sleep checks and of EffectBuffer's resize and clear.
 */
#include "modules/sound/effect.h"

#include <new>

namespace vok {

bool AnyAbove(float const* samples, int32_t count, float threshold) {
    for (int32_t i = 0; i < count; ++i)
        if (!(std::fabs(samples[i]) <= threshold)) return true;
    return false;
}

bool EffectBuffer::Resize(int64_t n) {
    // The old block is released before the new one is requested, so a failed resize leaves the
    // buffer empty.
    data_.reset();
    size_ = 0;
    if (n <= 0) return true;
    if (n > kMaxSize) return false;
    data_.reset(new (std::nothrow) float[size_t(n)]);
    if (!data_) return false;
    size_ = int32_t(n);
    Clear();
    return true;
}

void EffectBuffer::Clear() {
    if (size_ > 0) std::memset(data_.get(), 0, size_t(size_) * sizeof(float));
}

}  // namespace vok
