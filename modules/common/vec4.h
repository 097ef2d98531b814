// Four-lane single-precision vectors for the audio-rate modules: the lane type, its arithmetic,
// compares, masks and integer conversions, and the four-lane approximations of the natural
// logarithm, exponential, sine, cosine, a fast base-2 logarithm, floor, ceiling and nearest.
//
// With SSE2 (__SSE2__) a Float4 is one register and every operation one or a few instructions; on
// other processors, or where VOK_VEC4_PORTABLE is defined before the first include, a plain
// struct of four lanes computes the same results lane by lane (bit for bit, NaN payloads apart).
// The two forms live in different inline namespaces, so a program may hold both. Never build
// these with -ffast-math: nearest4 and the reductions rely on IEEE rounding of every step.
//
// Masks are Float4 (or Int4) lanes with all bits set (true) or clear (false). min4 and max4 keep
// the SSE rule: the second operand wherever either is NaN; clamp4 is built so that a NaN lane
// stays NaN, and every approximation gives NaN for a NaN lane.
//
// A module that has a vector routine picks it once, in open, when vok::CpuFeature::_info shows
// SSE2 (basicFeaturesD & kSSE2), and converts what is left of a span after its groups of four
// with the per-sample formula.
// Threading: pure functions on values; no state.
#pragma once

#include <bit>
#include <cstdint>
#include <limits>

#if defined(__SSE2__) && !defined(VOK_VEC4_PORTABLE)
#include <emmintrin.h>
#define VOK_VEC4_SSE2 1
#else
#define VOK_VEC4_SSE2 0
#endif

#define VOK_VEC4_INLINE inline __attribute__((always_inline))

namespace vok {

#if VOK_VEC4_SSE2
inline namespace vec4_sse2 {

struct Float4 {
    __m128 v;
};
struct Int4 {
    __m128i v;
};

// Loads and stores need no alignment.
VOK_VEC4_INLINE Float4 load4(float const* p) { return {_mm_loadu_ps(p)}; }
VOK_VEC4_INLINE void store4(float* p, Float4 a) { _mm_storeu_ps(p, a.v); }
VOK_VEC4_INLINE Float4 splat4(float x) { return {_mm_set1_ps(x)}; }
VOK_VEC4_INLINE Float4 set4(float a, float b, float c, float d) { return {_mm_setr_ps(a, b, c, d)}; }

VOK_VEC4_INLINE Float4 operator+(Float4 a, Float4 b) { return {_mm_add_ps(a.v, b.v)}; }
VOK_VEC4_INLINE Float4 operator-(Float4 a, Float4 b) { return {_mm_sub_ps(a.v, b.v)}; }
VOK_VEC4_INLINE Float4 operator*(Float4 a, Float4 b) { return {_mm_mul_ps(a.v, b.v)}; }
VOK_VEC4_INLINE Float4 operator/(Float4 a, Float4 b) { return {_mm_div_ps(a.v, b.v)}; }
VOK_VEC4_INLINE Float4 sqrt4(Float4 a) { return {_mm_sqrt_ps(a.v)}; }
// a < b ? a : b and a > b ? a : b: b wherever either is NaN.
VOK_VEC4_INLINE Float4 min4(Float4 a, Float4 b) { return {_mm_min_ps(a.v, b.v)}; }
VOK_VEC4_INLINE Float4 max4(Float4 a, Float4 b) { return {_mm_max_ps(a.v, b.v)}; }

// Compares give masks; every compare with a NaN is false except notEqual4 and notGreater4.
VOK_VEC4_INLINE Float4 less4(Float4 a, Float4 b) { return {_mm_cmplt_ps(a.v, b.v)}; }
VOK_VEC4_INLINE Float4 lessEqual4(Float4 a, Float4 b) { return {_mm_cmple_ps(a.v, b.v)}; }
VOK_VEC4_INLINE Float4 greater4(Float4 a, Float4 b) { return {_mm_cmpgt_ps(a.v, b.v)}; }
VOK_VEC4_INLINE Float4 greaterEqual4(Float4 a, Float4 b) { return {_mm_cmpge_ps(a.v, b.v)}; }
VOK_VEC4_INLINE Float4 equal4(Float4 a, Float4 b) { return {_mm_cmpeq_ps(a.v, b.v)}; }
VOK_VEC4_INLINE Float4 notEqual4(Float4 a, Float4 b) { return {_mm_cmpneq_ps(a.v, b.v)}; }
VOK_VEC4_INLINE Float4 notGreater4(Float4 a, Float4 b) { return {_mm_cmpngt_ps(a.v, b.v)}; }
VOK_VEC4_INLINE Float4 isNaN4(Float4 a) { return {_mm_cmpunord_ps(a.v, a.v)}; }
// Whether the top bit of any lane is set: for a mask, whether any lane is true.
VOK_VEC4_INLINE bool any4(Float4 mask) { return _mm_movemask_ps(mask.v) != 0; }

VOK_VEC4_INLINE Float4 and4(Float4 a, Float4 b) { return {_mm_and_ps(a.v, b.v)}; }
VOK_VEC4_INLINE Float4 or4(Float4 a, Float4 b) { return {_mm_or_ps(a.v, b.v)}; }
VOK_VEC4_INLINE Float4 xor4(Float4 a, Float4 b) { return {_mm_xor_ps(a.v, b.v)}; }
// (NOT a) AND b.
VOK_VEC4_INLINE Float4 andNot4(Float4 a, Float4 b) { return {_mm_andnot_ps(a.v, b.v)}; }

// Lanes truncated toward zero; NaN and lanes outside [-2^31, 2^31) give the most negative int.
VOK_VEC4_INLINE Int4 truncToInt4(Float4 a) { return {_mm_cvttps_epi32(a.v)}; }
// Ints to the nearest float.
VOK_VEC4_INLINE Float4 toFloat4(Int4 a) { return {_mm_cvtepi32_ps(a.v)}; }
// The same bits seen as the other type.
VOK_VEC4_INLINE Int4 bitsOf4(Float4 a) { return {_mm_castps_si128(a.v)}; }
VOK_VEC4_INLINE Float4 fromBits4(Int4 a) { return {_mm_castsi128_ps(a.v)}; }

VOK_VEC4_INLINE Int4 splat4i(int32_t x) { return {_mm_set1_epi32(x)}; }
// Wrapping 32-bit sums and differences.
VOK_VEC4_INLINE Int4 operator+(Int4 a, Int4 b) { return {_mm_add_epi32(a.v, b.v)}; }
VOK_VEC4_INLINE Int4 operator-(Int4 a, Int4 b) { return {_mm_sub_epi32(a.v, b.v)}; }
VOK_VEC4_INLINE Int4 and4i(Int4 a, Int4 b) { return {_mm_and_si128(a.v, b.v)}; }
VOK_VEC4_INLINE Int4 or4i(Int4 a, Int4 b) { return {_mm_or_si128(a.v, b.v)}; }
VOK_VEC4_INLINE Int4 andNot4i(Int4 a, Int4 b) { return {_mm_andnot_si128(a.v, b.v)}; }
VOK_VEC4_INLINE Int4 equal4i(Int4 a, Int4 b) { return {_mm_cmpeq_epi32(a.v, b.v)}; }
template <int N>
VOK_VEC4_INLINE Int4 shiftLeft4i(Int4 a) { return {_mm_slli_epi32(a.v, N)}; }
template <int N>
VOK_VEC4_INLINE Int4 shiftRight4i(Int4 a) { return {_mm_srli_epi32(a.v, N)}; }  // logical

#else
inline namespace vec4_portable {

struct Float4 {
    float lane[4];
};
struct Int4 {
    int32_t lane[4];
};

namespace vec4_detail {
template <class F>
VOK_VEC4_INLINE Float4 map(Float4 a, Float4 b, F f) {
    return {{f(a.lane[0], b.lane[0]), f(a.lane[1], b.lane[1]), f(a.lane[2], b.lane[2]), f(a.lane[3], b.lane[3])}};
}
template <class F>
VOK_VEC4_INLINE Int4 mapi(Int4 a, Int4 b, F f) {
    return {{f(a.lane[0], b.lane[0]), f(a.lane[1], b.lane[1]), f(a.lane[2], b.lane[2]), f(a.lane[3], b.lane[3])}};
}
inline float mask(bool b) { return std::bit_cast<float>(b ? 0xFFFFFFFFu : 0u); }
inline uint32_t u(float x) { return std::bit_cast<uint32_t>(x); }
inline float f(uint32_t x) { return std::bit_cast<float>(x); }
}  // namespace vec4_detail

VOK_VEC4_INLINE Float4 load4(float const* p) { return {{p[0], p[1], p[2], p[3]}}; }
VOK_VEC4_INLINE void store4(float* p, Float4 a) {
    for (int i = 0; i < 4; ++i) p[i] = a.lane[i];
}
VOK_VEC4_INLINE Float4 splat4(float x) { return {{x, x, x, x}}; }
VOK_VEC4_INLINE Float4 set4(float a, float b, float c, float d) { return {{a, b, c, d}}; }

VOK_VEC4_INLINE Float4 operator+(Float4 a, Float4 b) { return vec4_detail::map(a, b, [](float x, float y) { return x + y; }); }
VOK_VEC4_INLINE Float4 operator-(Float4 a, Float4 b) { return vec4_detail::map(a, b, [](float x, float y) { return x - y; }); }
VOK_VEC4_INLINE Float4 operator*(Float4 a, Float4 b) { return vec4_detail::map(a, b, [](float x, float y) { return x * y; }); }
VOK_VEC4_INLINE Float4 operator/(Float4 a, Float4 b) { return vec4_detail::map(a, b, [](float x, float y) { return x / y; }); }
VOK_VEC4_INLINE Float4 sqrt4(Float4 a) {
    return vec4_detail::map(a, a, [](float x, float) { return __builtin_sqrtf(x); });
}
VOK_VEC4_INLINE Float4 min4(Float4 a, Float4 b) { return vec4_detail::map(a, b, [](float x, float y) { return x < y ? x : y; }); }
VOK_VEC4_INLINE Float4 max4(Float4 a, Float4 b) { return vec4_detail::map(a, b, [](float x, float y) { return x > y ? x : y; }); }

VOK_VEC4_INLINE Float4 less4(Float4 a, Float4 b) { return vec4_detail::map(a, b, [](float x, float y) { return vec4_detail::mask(x < y); }); }
VOK_VEC4_INLINE Float4 lessEqual4(Float4 a, Float4 b) { return vec4_detail::map(a, b, [](float x, float y) { return vec4_detail::mask(x <= y); }); }
VOK_VEC4_INLINE Float4 greater4(Float4 a, Float4 b) { return vec4_detail::map(a, b, [](float x, float y) { return vec4_detail::mask(x > y); }); }
VOK_VEC4_INLINE Float4 greaterEqual4(Float4 a, Float4 b) { return vec4_detail::map(a, b, [](float x, float y) { return vec4_detail::mask(x >= y); }); }
VOK_VEC4_INLINE Float4 equal4(Float4 a, Float4 b) { return vec4_detail::map(a, b, [](float x, float y) { return vec4_detail::mask(x == y); }); }
VOK_VEC4_INLINE Float4 notEqual4(Float4 a, Float4 b) { return vec4_detail::map(a, b, [](float x, float y) { return vec4_detail::mask(!(x == y)); }); }
VOK_VEC4_INLINE Float4 notGreater4(Float4 a, Float4 b) { return vec4_detail::map(a, b, [](float x, float y) { return vec4_detail::mask(!(x > y)); }); }
VOK_VEC4_INLINE Float4 isNaN4(Float4 a) { return vec4_detail::map(a, a, [](float x, float) { return vec4_detail::mask(x != x); }); }
VOK_VEC4_INLINE bool any4(Float4 mask) {
    return ((vec4_detail::u(mask.lane[0]) | vec4_detail::u(mask.lane[1]) | vec4_detail::u(mask.lane[2]) |
             vec4_detail::u(mask.lane[3])) >> 31) != 0;
}

VOK_VEC4_INLINE Float4 and4(Float4 a, Float4 b) {
    return vec4_detail::map(a, b, [](float x, float y) { return vec4_detail::f(vec4_detail::u(x) & vec4_detail::u(y)); });
}
VOK_VEC4_INLINE Float4 or4(Float4 a, Float4 b) {
    return vec4_detail::map(a, b, [](float x, float y) { return vec4_detail::f(vec4_detail::u(x) | vec4_detail::u(y)); });
}
VOK_VEC4_INLINE Float4 xor4(Float4 a, Float4 b) {
    return vec4_detail::map(a, b, [](float x, float y) { return vec4_detail::f(vec4_detail::u(x) ^ vec4_detail::u(y)); });
}
VOK_VEC4_INLINE Float4 andNot4(Float4 a, Float4 b) {
    return vec4_detail::map(a, b, [](float x, float y) { return vec4_detail::f(~vec4_detail::u(x) & vec4_detail::u(y)); });
}

VOK_VEC4_INLINE Int4 truncToInt4(Float4 a) {
    Int4 r;
    for (int i = 0; i < 4; ++i) {
        float x = a.lane[i];
        r.lane[i] = x >= -2147483648.0f && x < 2147483648.0f ? int32_t(x) : std::numeric_limits<int32_t>::min();
    }
    return r;
}
VOK_VEC4_INLINE Float4 toFloat4(Int4 a) { return {{float(a.lane[0]), float(a.lane[1]), float(a.lane[2]), float(a.lane[3])}}; }
VOK_VEC4_INLINE Int4 bitsOf4(Float4 a) {
    Int4 r;
    for (int i = 0; i < 4; ++i) r.lane[i] = std::bit_cast<int32_t>(a.lane[i]);
    return r;
}
VOK_VEC4_INLINE Float4 fromBits4(Int4 a) {
    Float4 r;
    for (int i = 0; i < 4; ++i) r.lane[i] = std::bit_cast<float>(a.lane[i]);
    return r;
}

VOK_VEC4_INLINE Int4 splat4i(int32_t x) { return {{x, x, x, x}}; }
VOK_VEC4_INLINE Int4 operator+(Int4 a, Int4 b) {
    return vec4_detail::mapi(a, b, [](int32_t x, int32_t y) { return int32_t(uint32_t(x) + uint32_t(y)); });
}
VOK_VEC4_INLINE Int4 operator-(Int4 a, Int4 b) {
    return vec4_detail::mapi(a, b, [](int32_t x, int32_t y) { return int32_t(uint32_t(x) - uint32_t(y)); });
}
VOK_VEC4_INLINE Int4 and4i(Int4 a, Int4 b) { return vec4_detail::mapi(a, b, [](int32_t x, int32_t y) { return x & y; }); }
VOK_VEC4_INLINE Int4 or4i(Int4 a, Int4 b) { return vec4_detail::mapi(a, b, [](int32_t x, int32_t y) { return x | y; }); }
VOK_VEC4_INLINE Int4 andNot4i(Int4 a, Int4 b) { return vec4_detail::mapi(a, b, [](int32_t x, int32_t y) { return ~x & y; }); }
VOK_VEC4_INLINE Int4 equal4i(Int4 a, Int4 b) { return vec4_detail::mapi(a, b, [](int32_t x, int32_t y) { return x == y ? -1 : 0; }); }
template <int N>
VOK_VEC4_INLINE Int4 shiftLeft4i(Int4 a) {
    return vec4_detail::mapi(a, a, [](int32_t x, int32_t) { return int32_t(uint32_t(x) << N); });
}
template <int N>
VOK_VEC4_INLINE Int4 shiftRight4i(Int4 a) {
    return vec4_detail::mapi(a, a, [](int32_t x, int32_t) { return int32_t(uint32_t(x) >> N); });
}

#endif

// ---------------------------------------------------------------------------------------
// Built on the operations above, the same in both forms.

// mask ? a : b, lane by lane.
VOK_VEC4_INLINE Float4 select4(Float4 mask, Float4 a, Float4 b) { return or4(and4(mask, a), andNot4(mask, b)); }
VOK_VEC4_INLINE Float4 abs4(Float4 a) { return andNot4(splat4(-0.0f), a); }
VOK_VEC4_INLINE Float4 signOf4(Float4 a) { return and4(splat4(-0.0f), a); }  // the sign bits alone
// x held to [lo, hi]; a NaN lane stays NaN.
VOK_VEC4_INLINE Float4 clamp4(Float4 x, Float4 lo, Float4 hi) { return max4(lo, min4(hi, x)); }

namespace vec4_detail {
// Lanes that are already integral as floats: |x| >= 2^23, infinities and NaN.
VOK_VEC4_INLINE Float4 integral(Float4 x) { return notGreater4(splat4(8388608.0f), abs4(x)); }
}  // namespace vec4_detail

// Floor and ceiling by truncation: t = x truncated toward zero; floor is t - 1 where x < t, ceiling
// t + 1 where t < x. Lanes of 2^23 and more in magnitude, infinities and NaN are integral already
// and come back as they are; a zero result keeps the sign of x. Equal to floorf and ceilf.
VOK_VEC4_INLINE Float4 floor4(Float4 x) {
    Float4 t = toFloat4(truncToInt4(x));
    Float4 r = t - and4(less4(x, t), splat4(1.0f));
    return or4(select4(vec4_detail::integral(x), x, r), signOf4(x));
}
VOK_VEC4_INLINE Float4 ceil4(Float4 x) {
    Float4 t = toFloat4(truncToInt4(x));
    Float4 r = t + and4(less4(t, x), splat4(1.0f));
    return or4(select4(vec4_detail::integral(x), x, r), signOf4(x));
}
// The nearest integer, halves to even (as nearbyintf in the default rounding mode): adding and
// taking away 2^23 with the sign of x rounds away the fraction. Integral lanes as floor4.
VOK_VEC4_INLINE Float4 nearest4(Float4 x) {
    Float4 magic = or4(signOf4(x), splat4(8388608.0f));
    Float4 r = (x + magic) - magic;
    return or4(select4(vec4_detail::integral(x), x, r), signOf4(x));
}

// nearest4 for lanes known to lie within +-2^22 (or NaN), in two steps: adding and taking away
// 1.5 x 2^23 rounds away the fraction, halves to even. A zero result is +0.
VOK_VEC4_INLINE Float4 nearestSmall4(Float4 x) {
    Float4 const magic = splat4(12582912.0f);
    return (x + magic) - magic;
}

// Natural logarithm (the Cephes single-precision method). Lanes <= 0 and NaN give NaN (all bits
// set), +inf gives +inf; denormals count as the smallest normal float. Relative error about 1e-7.
VOK_VEC4_INLINE Float4 ln4(Float4 x) {
    Float4 const one = splat4(1.0f);
    Float4 invalid = notGreater4(x, splat4(0.0f));
    Float4 infinite = equal4(x, splat4(std::numeric_limits<float>::infinity()));
    Float4 m = max4(x, splat4(1.17549435e-38f));  // the smallest normal float

    Int4 biased = shiftRight4i<23>(bitsOf4(m));
    // The mantissa as a value in [0.5, 1).
    m = or4(andNot4(fromBits4(splat4i(0x7F800000)), m), splat4(0.5f));
    Float4 e = toFloat4(biased - splat4i(0x7E));  // the exponent of the mantissa in [0.5, 1)

    // Below sqrt(1/2): one exponent less and 2m - 1; else m - 1.
    Float4 low = less4(m, splat4(0.707106781186547524f));
    Float4 tmp = and4(m, low);
    m = m - one;
    e = e - and4(one, low);
    m = m + tmp;

    Float4 z = m * m;
    Float4 y = splat4(7.0376836292e-2f);
    y = y * m + splat4(-1.1514610310e-1f);
    y = y * m + splat4(1.1676998740e-1f);
    y = y * m + splat4(-1.2420140846e-1f);
    y = y * m + splat4(1.4249322787e-1f);
    y = y * m + splat4(-1.6668057665e-1f);
    y = y * m + splat4(2.0000714765e-1f);
    y = y * m + splat4(-2.4999993993e-1f);
    y = y * m + splat4(3.3333331174e-1f);
    y = y * m;
    y = y * z;
    y = y + e * splat4(-2.12194440e-4f);
    y = y - z * splat4(0.5f);
    m = m + y;
    m = m + e * splat4(0.693359375f);
    m = select4(infinite, x, m);
    return or4(m, invalid);
}

// e to the power x (the Cephes single-precision method), x held to +-88.3762626647949 so that the
// result stays finite; NaN stays NaN. Relative error about 1e-7.
VOK_VEC4_INLINE Float4 exp4(Float4 x) {
    Float4 const one = splat4(1.0f);
    x = clamp4(x, splat4(-88.3762626647949f), splat4(88.3762626647949f));

    // n = floor(x / ln 2 + 0.5), by truncation and one less where that went up.
    Float4 fx = x * splat4(1.44269504088896341f) + splat4(0.5f);
    Int4 n = truncToInt4(fx);
    Float4 t = toFloat4(n);
    Float4 up = greater4(t, fx);
    fx = t - and4(up, one);
    n = n + bitsOf4(up);  // the mask is -1 where the truncation went up

    x = x - fx * splat4(0.693359375f);
    x = x - fx * splat4(-2.12194440e-4f);
    Float4 z = x * x;
    Float4 y = splat4(1.9875691500e-4f);
    y = y * x + splat4(1.3981999507e-3f);
    y = y * x + splat4(8.3334519073e-3f);
    y = y * x + splat4(4.1665795894e-2f);
    y = y * x + splat4(1.6666665459e-1f);
    y = y * x + splat4(5.0000001201e-1f);
    y = y * z + x + one;

    // 2^n from n + 127 in the exponent field.
    Float4 pow2n = fromBits4(shiftLeft4i<23>(n + splat4i(0x7F)));
    return y * pow2n;
}

namespace vec4_detail {
// The shared reduction of sin4 and cos4: |x| reduced by j pi/4 (j even, the octant rounded up to
// even), and the sine and cosine polynomials of the remainder.
struct Octant {
    Int4 j;
    Float4 s;  // sine polynomial
    Float4 c;  // cosine polynomial
};
VOK_VEC4_INLINE Octant reduce(Float4 a) {
    Int4 j = truncToInt4(a * splat4(1.27323954473516f));  // 4 / pi
    j = andNot4i(splat4i(1), j + splat4i(1));
    Float4 y = toFloat4(j);
    a = a + y * splat4(-0.78515625f);
    a = a + y * splat4(-2.4187564849853515625e-4f);
    a = a + y * splat4(-3.77489497744594108e-8f);

    Float4 z = a * a;
    Float4 c = splat4(2.443315711809948e-5f);
    c = c * z + splat4(-1.388731625493765e-3f);
    c = c * z + splat4(4.166664568298827e-2f);
    c = c * z * z;
    c = c - z * splat4(0.5f);
    c = c + splat4(1.0f);

    Float4 s = splat4(-1.9515295891e-4f);
    s = s * z + splat4(8.3321608736e-3f);
    s = s * z + splat4(-1.6666654611e-1f);
    s = s * z * a + a;
    return {j, s, c};
}
}  // namespace vec4_detail

// Sine of each lane in radians (the Cephes single-precision method): about 1e-7 absolute for
// |x| up to a few thousand radians; the three-part reduction loses accuracy beyond about 8192.
VOK_VEC4_INLINE Float4 sin4(Float4 x) {
    vec4_detail::Octant o = vec4_detail::reduce(abs4(x));
    Float4 sign = xor4(signOf4(x), fromBits4(shiftLeft4i<29>(and4i(o.j, splat4i(4)))));
    Float4 sinePart = fromBits4(equal4i(and4i(o.j, splat4i(2)), splat4i(0)));
    return xor4(select4(sinePart, o.s, o.c), sign);
}

// Cosine of each lane in radians; accuracy as sin4.
VOK_VEC4_INLINE Float4 cos4(Float4 x) {
    vec4_detail::Octant o = vec4_detail::reduce(abs4(x));
    Int4 k = o.j - splat4i(2);
    Float4 sign = fromBits4(shiftLeft4i<29>(andNot4i(k, splat4i(4))));
    Float4 sinePart = fromBits4(equal4i(and4i(k, splat4i(2)), splat4i(0)));
    return xor4(select4(sinePart, o.s, o.c), sign);
}

// Base-2 logarithm, low accuracy (at most 5.7e-5 absolute) for positive normal floats: the
// exponent plus a polynomial of the mantissa in [1, 2). NaN lanes give NaN; callers clamp the rest.
VOK_VEC4_INLINE Float4 log2fast4(Float4 x) {
    Int4 bits = bitsOf4(x);
    Float4 e = toFloat4(and4i(shiftRight4i<23>(bits), splat4i(0xFF)) - splat4i(127));
    Float4 m = fromBits4(or4i(and4i(bits, splat4i(0x007FFFFF)), splat4i(0x3F800000)));
    Float4 p = splat4(0.0596515499f);
    p = p * m + splat4(-0.46572563f);
    p = p * m + splat4(1.48116648f);
    p = p * m + splat4(-2.52074957f);
    p = p * m + splat4(2.88827038f);
    Float4 r = e + (m - splat4(1.0f)) * p;
    return select4(isNaN4(x), x, r);
}

}  // inline namespace vec4_sse2 / vec4_portable
}  // namespace vok
