// Block loops of the gain modules (level, VCA, pan, mix): products and weighted sums of whole
// blocks, four samples at a time where the build has SSE2, the rest one by one. Both paths do
// the same IEEE operations in the same order, so every build gives the same bits.
//
// An output may be the same block as an input (each group of four is read before it is
// written); other overlaps are not allowed. Threads: plain functions.
#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vok {

// out[i] = a[i] x b[i]
inline void MultiplyBlock(float const* a, float const* b, float* out, int32_t n) {
    int32_t i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= n; i += 4) _mm_storeu_ps(out + i, _mm_mul_ps(_mm_loadu_ps(a + i), _mm_loadu_ps(b + i)));
#endif
    for (; i < n; ++i) out[i] = a[i] * b[i];
}

// out[i] = in[i] x gain
inline void ScaleBlock(float const* in, float gain, float* out, int32_t n) {
    int32_t i = 0;
#if defined(__SSE2__)
    __m128 const g = _mm_set1_ps(gain);
    for (; i + 4 <= n; i += 4) _mm_storeu_ps(out + i, _mm_mul_ps(_mm_loadu_ps(in + i), g));
#endif
    for (; i < n; ++i) out[i] = in[i] * gain;
}

// out1[i] = in[i] x gain1, out2[i] = in[i] x gain2
inline void ScaleBlockTwice(float const* in, float gain1, float* out1, float gain2, float* out2, int32_t n) {
    int32_t i = 0;
#if defined(__SSE2__)
    __m128 const g1 = _mm_set1_ps(gain1), g2 = _mm_set1_ps(gain2);
    for (; i + 4 <= n; i += 4) {
        __m128 const x = _mm_loadu_ps(in + i);
        _mm_storeu_ps(out1 + i, _mm_mul_ps(x, g1));
        _mm_storeu_ps(out2 + i, _mm_mul_ps(x, g2));
    }
#endif
    for (; i < n; ++i) {
        float const x = in[i];
        out1[i] = x * gain1;
        out2[i] = x * gain2;
    }
}

// out[i] = a[i] x gainA + b[i] x gainB
inline void CrossfadeBlock(float const* a, float gainA, float const* b, float gainB, float* out, int32_t n) {
    int32_t i = 0;
#if defined(__SSE2__)
    __m128 const ga = _mm_set1_ps(gainA), gb = _mm_set1_ps(gainB);
    for (; i + 4 <= n; i += 4)
        _mm_storeu_ps(out + i, _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(a + i), ga), _mm_mul_ps(_mm_loadu_ps(b + i), gb)));
#endif
    for (; i < n; ++i) out[i] = a[i] * gainA + b[i] * gainB;
}

}  // namespace vok
