// Block loops of the gain modules (level, VCA, pan, mix): products and weighted sums of whole
// blocks, eight samples at a time on processors with AVX, four where the build has SSE2, the
// rest one by one. Every path does the same IEEE operations in the same order (no fused
// multiply-add), so every processor and build gives the same bits.
//
// An output may be the same block as an input (each group of four is read before it is
// written); other overlaps are not allowed. Threads: plain functions.
#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#define VOK_GAIN_BLOCKS_AVX 1
#define VOK_GAIN_BLOCKS_TARGET_AVX __attribute__((target("avx")))
#else
#define VOK_GAIN_BLOCKS_AVX 0
#endif

namespace vok {

namespace gain_blocks {

#if VOK_GAIN_BLOCKS_AVX
// Whether the processor runs AVX, asked once.
inline bool HasAvx() {
    static bool const has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx") != 0;
    }();
    return has;
}

// The eight-lane loops: each answers how many samples it did (a multiple of 8).
VOK_GAIN_BLOCKS_TARGET_AVX inline int32_t MultiplyAvx(float const* a, float const* b, float* out, int32_t n) {
    int32_t i = 0;
    for (; i + 8 <= n; i += 8)
        _mm256_storeu_ps(out + i, _mm256_mul_ps(_mm256_loadu_ps(a + i), _mm256_loadu_ps(b + i)));
    return i;
}

VOK_GAIN_BLOCKS_TARGET_AVX inline int32_t ScaleAvx(float const* in, float gain, float* out, int32_t n) {
    __m256 const g = _mm256_set1_ps(gain);
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) _mm256_storeu_ps(out + i, _mm256_mul_ps(_mm256_loadu_ps(in + i), g));
    return i;
}

VOK_GAIN_BLOCKS_TARGET_AVX inline int32_t ScaleTwiceAvx(float const* in, float gain1, float* out1, float gain2,
                                                        float* out2, int32_t n) {
    __m256 const g1 = _mm256_set1_ps(gain1), g2 = _mm256_set1_ps(gain2);
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        __m256 const x = _mm256_loadu_ps(in + i);
        _mm256_storeu_ps(out1 + i, _mm256_mul_ps(x, g1));
        _mm256_storeu_ps(out2 + i, _mm256_mul_ps(x, g2));
    }
    return i;
}

VOK_GAIN_BLOCKS_TARGET_AVX inline int32_t CrossfadeAvx(float const* a, float gainA, float const* b, float gainB,
                                                       float* out, int32_t n) {
    __m256 const ga = _mm256_set1_ps(gainA), gb = _mm256_set1_ps(gainB);
    int32_t i = 0;
    for (; i + 8 <= n; i += 8)
        _mm256_storeu_ps(out + i, _mm256_add_ps(_mm256_mul_ps(_mm256_loadu_ps(a + i), ga),
                                                _mm256_mul_ps(_mm256_loadu_ps(b + i), gb)));
    return i;
}
#endif

}  // namespace gain_blocks

// out[i] = a[i] x b[i]
inline void MultiplyBlock(float const* a, float const* b, float* out, int32_t n) {
    int32_t i = 0;
#if VOK_GAIN_BLOCKS_AVX
    if (gain_blocks::HasAvx()) i = gain_blocks::MultiplyAvx(a, b, out, n);
#endif
#if defined(__SSE2__)
    for (; i + 4 <= n; i += 4) _mm_storeu_ps(out + i, _mm_mul_ps(_mm_loadu_ps(a + i), _mm_loadu_ps(b + i)));
#endif
    for (; i < n; ++i) out[i] = a[i] * b[i];
}

// out[i] = in[i] x gain
inline void ScaleBlock(float const* in, float gain, float* out, int32_t n) {
    int32_t i = 0;
#if VOK_GAIN_BLOCKS_AVX
    if (gain_blocks::HasAvx()) i = gain_blocks::ScaleAvx(in, gain, out, n);
#endif
#if defined(__SSE2__)
    __m128 const g = _mm_set1_ps(gain);
    for (; i + 4 <= n; i += 4) _mm_storeu_ps(out + i, _mm_mul_ps(_mm_loadu_ps(in + i), g));
#endif
    for (; i < n; ++i) out[i] = in[i] * gain;
}

// out1[i] = in[i] x gain1, out2[i] = in[i] x gain2
inline void ScaleBlockTwice(float const* in, float gain1, float* out1, float gain2, float* out2, int32_t n) {
    int32_t i = 0;
#if VOK_GAIN_BLOCKS_AVX
    if (gain_blocks::HasAvx()) i = gain_blocks::ScaleTwiceAvx(in, gain1, out1, gain2, out2, n);
#endif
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
#if VOK_GAIN_BLOCKS_AVX
    if (gain_blocks::HasAvx()) i = gain_blocks::CrossfadeAvx(a, gainA, b, gainB, out, n);
#endif
#if defined(__SSE2__)
    __m128 const ga = _mm_set1_ps(gainA), gb = _mm_set1_ps(gainB);
    for (; i + 4 <= n; i += 4)
        _mm_storeu_ps(out + i, _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(a + i), ga), _mm_mul_ps(_mm_loadu_ps(b + i), gb)));
#endif
    for (; i < n; ++i) out[i] = a[i] * gainA + b[i] * gainB;
}

// out[i] = max(0, control[i] + add) x signal[i], a NaN sum giving 0
inline void RampGainBlock(float const* signal, float const* control, float add, float* out, int32_t n) {
    int32_t i = 0;
#if defined(__SSE2__)
    __m128 const a = _mm_set1_ps(add), zero = _mm_setzero_ps();
    for (; i + 4 <= n; i += 4) {
        __m128 const g = _mm_max_ps(_mm_add_ps(_mm_loadu_ps(control + i), a), zero);  // NaN: 0
        _mm_storeu_ps(out + i, _mm_mul_ps(g, _mm_loadu_ps(signal + i)));
    }
#endif
    for (; i < n; ++i) {
        float const g = control[i] + add;
        out[i] = (g > 0.0f ? g : 0.0f) * signal[i];
    }
}

#if defined(__SSE2__)
// Four fractions min(max(base - p, 0), 1), a NaN giving 0 (SafeClamp; base - p is never -0).
inline __m128 Fraction4(__m128 base, __m128 p) {
    return _mm_min_ps(_mm_max_ps(_mm_sub_ps(base, p), _mm_setzero_ps()), _mm_set1_ps(1.0f));
}
#endif

}  // namespace vok
