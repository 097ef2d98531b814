#include "foundation/fft.h"

#include "foundation/fftkernel.h"

#include <atomic>
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#define VOK_FFT_HAVE_AVX2 1
#define VOK_FFT_AVX2 __attribute__((target("avx2,fma")))
#else
#define VOK_FFT_HAVE_AVX2 0
#define VOK_FFT_AVX2
#endif
// The kernels are forced inline so that each transform is one loop nest per vector width. A build
// that only checks behaviour (sanitizers, coverage) may define VOK_FFT_NO_FORCED_INLINE: forcing
// every kernel into every instantiation makes those compilers take many minutes over this file.
#ifdef VOK_FFT_NO_FORCED_INLINE
#define VOK_FFT_INLINE inline
#else
#define VOK_FFT_INLINE inline __attribute__((always_inline))
#endif

namespace vok::fftkernel {
namespace {

constexpr double kPi = 3.14159265358979323846;

// ---------------------------------------------------------------------------------------
// Process-wide tables.

// Bit-reversal permutations for 1 to 16 bits, one table per size, each built on first use.
struct ReversalTables {
    static constexpr int kTableBits = 16;
    std::once_flag once[kTableBits + 1];
    std::unique_ptr<uint32_t[]> table[kTableBits + 1];

    uint32_t const* Get(int bits) {
        std::call_once(once[bits], [this, bits] {
            uint32_t const n = uint32_t(1) << bits;
            auto t = std::make_unique<uint32_t[]>(n);
            t[0] = 0;
            // rev(i) from rev(i / 2): shift it down one place and put i's lowest bit on top.
            for (uint32_t i = 1; i < n; ++i) t[i] = (t[i >> 1] >> 1) | ((i & 1u) << (bits - 1));
            table[bits] = std::move(t);
        });
        return table[bits].get();
    }
};

ReversalTables& Reversals() {
    static ReversalTables tables;
    return tables;
}

// Twiddles per level: cos, then sin, of pi j / 2^level for j < 2^level, from double precision.
template <typename T>
struct TwiddleTables {
    std::once_flag once[kMaxBits];
    std::unique_ptr<T[]> table[kMaxBits];

    T const* Get(int level) {
        std::call_once(once[level], [this, level] {
            std::size_t const h = std::size_t(1) << level;
            auto t = std::make_unique<T[]>(2 * h);
            for (std::size_t j = 0; j < h; ++j) {
                double const a = kPi * (double(j) / double(h));
                t[j] = T(std::cos(a));
                t[h + j] = T(std::sin(a));
            }
            table[level] = std::move(t);
        });
        return table[level].get();
    }
};

template <typename T>
T const* Twiddles(int level) {
    static TwiddleTables<T> tables;
    return tables.Get(level);
}

// Twiddles of the radix-R passes (R = 4, 8), which take log2 R half-sizes h = 2^level ... at
// once: for j < h, with w = e^(2 i pi j / R h), the cosines and sines of w^p for p = 1 ... R - 1,
// from double precision. They are stored in blocks of eight j: cos w, sin w, cos w^2, sin w^2
// ... sin w^(R-1), eight of each, so that one pass reads one table front to back (vectors of
// four or eight j at a time).
inline constexpr std::size_t kTwiddleBlock = 8;

template <typename T, int R>
struct PowerTwiddleTables {
    std::once_flag once[kMaxBits];
    std::unique_ptr<T[]> table[kMaxBits];

    T const* Get(int level) {
        std::call_once(once[level], [this, level] {
            std::size_t const h = std::size_t(1) << level;
            std::size_t const blocks = (h + kTwiddleBlock - 1) / kTwiddleBlock;
            std::size_t const perBlock = 2 * (R - 1) * kTwiddleBlock;
            auto t = std::make_unique<T[]>(perBlock * blocks);
            for (std::size_t j = 0; j < blocks * kTwiddleBlock; ++j) {
                T* block = t.get() + perBlock * (j / kTwiddleBlock) + j % kTwiddleBlock;
                for (std::size_t p = 1; p < std::size_t(R); ++p) {
                    double const a = 2.0 * kPi * (double(p * j) / double(std::size_t(R) * h));
                    block[(2 * p - 2) * kTwiddleBlock] = T(std::cos(a));
                    block[(2 * p - 1) * kTwiddleBlock] = T(std::sin(a));
                }
            }
            table[level] = std::move(t);
        });
        return table[level].get();
    }
};

template <typename T, int R>
T const* PowerTwiddles(int level) {
    static PowerTwiddleTables<T, R> tables;
    return tables.Get(level);
}

// The twiddles of column j of a radix-R pass in its table: cos w^p at [(2p - 2) kTwiddleBlock],
// sin w^p at [(2p - 1) kTwiddleBlock].
template <int R, typename T>
VOK_FFT_INLINE T const* TwiddlesOfColumn(T const* table, std::size_t j) {
    return table + 2 * (R - 1) * kTwiddleBlock * (j / kTwiddleBlock) + j % kTwiddleBlock;
}

// Reversal of i over `bits` bits, with the table when there is one.
VOK_FFT_INLINE uint32_t Reverse(uint32_t const* table, uint32_t i, int bits) {
    return table ? table[i] : ReverseBits(i, bits);
}

// ---------------------------------------------------------------------------------------
// Vectors: 16 bytes everywhere, 32 bytes on processors with AVX2. Helpers pass vectors by
// reference so that the wide ones never cross a function boundary by value.

template <typename T, int Bytes> struct Vec;
template <> struct Vec<float, 16> { typedef float V __attribute__((vector_size(16))); };
template <> struct Vec<float, 32> { typedef float V __attribute__((vector_size(32))); };
template <> struct Vec<double, 16> { typedef double V __attribute__((vector_size(16))); };
template <> struct Vec<double, 32> { typedef double V __attribute__((vector_size(32))); };

template <typename V, typename T>
VOK_FFT_INLINE void Load(V& v, T const* p) {
    std::memcpy(&v, p, sizeof v);
}

template <typename V, typename T>
VOK_FFT_INLINE void Store(T* p, V const& v) {
    std::memcpy(p, &v, sizeof v);
}

template <typename V>
VOK_FFT_INLINE void Splat(V& v, decltype(v[0] + 0) x) {
    v = V{} + x;
}

// Lanes in reverse order.
template <typename V>
VOK_FFT_INLINE void Reverse(V& v) {
    constexpr std::size_t lanes = sizeof(V) / sizeof(v[0]);
    if constexpr (lanes == 2) v = __builtin_shufflevector(v, v, 1, 0);
    else if constexpr (lanes == 4) v = __builtin_shufflevector(v, v, 3, 2, 1, 0);
    else v = __builtin_shufflevector(v, v, 7, 6, 5, 4, 3, 2, 1, 0);
}

// (r, i) *= (c + S i s): the twiddle e^(S i a) as cos a, sin a.
template <int S, typename V>
VOK_FFT_INLINE void Rotate(V const& c, V const& s, V const& xr, V const& xi, V& tr, V& ti) {
    if constexpr (S > 0) {
        tr = c * xr - s * xi;
        ti = c * xi + s * xr;
    } else {
        tr = c * xr + s * xi;
        ti = c * xi - s * xr;
    }
}

// (r, i) times S i, a quarter turn: exact, no multiplication.
template <int S, typename V>
VOK_FFT_INLINE void QuarterTurn(V const& xr, V const& xi, V& tr, V& ti) {
    if constexpr (S > 0) {
        tr = -xi;
        ti = xr;
    } else {
        tr = xi;
        ti = -xr;
    }
}

// ---------------------------------------------------------------------------------------
// Sources of the points to transform.

template <typename T>
struct SplitSource {
    T const* re;
    T const* im;  // null: all zero

    template <typename V>
    VOK_FFT_INLINE void Get(std::size_t q, V& r, V& i) const {
        Load(r, re + q);
        if (im) Load(i, im + q);
        else i = V{};
    }
    VOK_FFT_INLINE void Get1(std::size_t q, T& r, T& i) const {
        r = re[q];
        i = im ? im[q] : T(0);
    }
};

template <typename T>
struct PairSource {
    T const* pairs;

    template <typename V>
    VOK_FFT_INLINE void Get(std::size_t q, V& r, V& i) const {
        V a, b;
        Load(a, pairs + 2 * q);
        Load(b, pairs + 2 * q + sizeof(V) / sizeof(T));
        if constexpr (sizeof(V) / sizeof(T) == 2) {
            r = __builtin_shufflevector(a, b, 0, 2);
            i = __builtin_shufflevector(a, b, 1, 3);
        } else if constexpr (sizeof(V) / sizeof(T) == 4) {
            r = __builtin_shufflevector(a, b, 0, 2, 4, 6);
            i = __builtin_shufflevector(a, b, 1, 3, 5, 7);
        } else {
            r = __builtin_shufflevector(a, b, 0, 2, 4, 6, 8, 10, 12, 14);
            i = __builtin_shufflevector(a, b, 1, 3, 5, 7, 9, 11, 13, 15);
        }
    }
    VOK_FFT_INLINE void Get1(std::size_t q, T& r, T& i) const {
        r = pairs[2 * q];
        i = pairs[2 * q + 1];
    }
};

// ---------------------------------------------------------------------------------------
// Passes.

// The first two passes (half-sizes 1 and 2) on one group of four points, for scalars or
// vectors of groups: y = the 4-point transform of (x0, x1, x2, x3) in bit-reversed order.
template <int S, typename X>
VOK_FFT_INLINE void Radix4(X const& x0r, X const& x0i, X const& x1r, X const& x1i, X const& x2r, X const& x2i,
                           X const& x3r, X const& x3i, X (&yr)[4], X (&yi)[4]) {
    X const b0r = x0r + x1r, b0i = x0i + x1i, b1r = x0r - x1r, b1i = x0i - x1i;
    X const b2r = x2r + x3r, b2i = x2i + x3i, b3r = x2r - x3r, b3i = x2i - x3i;
    // Second-pass twiddle of the odd column: e^(S i pi / 2) = S i.
    X tr, ti;
    QuarterTurn<S>(b3r, b3i, tr, ti);
    yr[0] = b0r + b2r;
    yi[0] = b0i + b2i;
    yr[1] = b1r + tr;
    yi[1] = b1i + ti;
    yr[2] = b0r - b2r;
    yi[2] = b0i - b2i;
    yr[3] = b1r - tr;
    yi[3] = b1i - ti;
}

// The bit-reversal permutation fused with the first two passes: the points q, q + n/2,
// q + n/4, q + 3n/4 form the group of four that lands at 4 rev(q) (rev over bits - 2 bits).
//
// One vector of groups q ... q + W - 1: the four outputs of lane l are stored at re_l, im_l
// (from dest(l, re_l, im_l)), contiguous.
template <typename T, int S, typename Source, typename Dest>
VOK_FFT_INLINE void FirstGroups(Source const& src, std::size_t q, std::size_t quarter, Dest const& dest) {
    using V = typename Vec<T, 16>::V;
    constexpr std::size_t W = 16 / sizeof(T);
    V x0r, x0i, x1r, x1i, x2r, x2i, x3r, x3i, yr[4], yi[4];
    src.Get(q, x0r, x0i);
    src.Get(q + 2 * quarter, x1r, x1i);
    src.Get(q + quarter, x2r, x2i);
    src.Get(q + 3 * quarter, x3r, x3i);
    Radix4<S>(x0r, x0i, x1r, x1i, x2r, x2i, x3r, x3i, yr, yi);
    V const &y0r = yr[0], &y1r = yr[1], &y2r = yr[2], &y3r = yr[3];
    V const &y0i = yi[0], &y1i = yi[1], &y2i = yi[2], &y3i = yi[3];
    T* pr[W];
    T* pi[W];
    for (std::size_t l = 0; l < W; ++l) dest(l, pr[l], pi[l]);
    // Transpose so that each lane's four outputs lie in one place.
    if constexpr (W == 4) {
        V const t0r = __builtin_shufflevector(y0r, y1r, 0, 4, 1, 5);
        V const t1r = __builtin_shufflevector(y0r, y1r, 2, 6, 3, 7);
        V const t2r = __builtin_shufflevector(y2r, y3r, 0, 4, 1, 5);
        V const t3r = __builtin_shufflevector(y2r, y3r, 2, 6, 3, 7);
        V const t0i = __builtin_shufflevector(y0i, y1i, 0, 4, 1, 5);
        V const t1i = __builtin_shufflevector(y0i, y1i, 2, 6, 3, 7);
        V const t2i = __builtin_shufflevector(y2i, y3i, 0, 4, 1, 5);
        V const t3i = __builtin_shufflevector(y2i, y3i, 2, 6, 3, 7);
        Store(pr[0], V(__builtin_shufflevector(t0r, t2r, 0, 1, 4, 5)));
        Store(pr[1], V(__builtin_shufflevector(t0r, t2r, 2, 3, 6, 7)));
        Store(pr[2], V(__builtin_shufflevector(t1r, t3r, 0, 1, 4, 5)));
        Store(pr[3], V(__builtin_shufflevector(t1r, t3r, 2, 3, 6, 7)));
        Store(pi[0], V(__builtin_shufflevector(t0i, t2i, 0, 1, 4, 5)));
        Store(pi[1], V(__builtin_shufflevector(t0i, t2i, 2, 3, 6, 7)));
        Store(pi[2], V(__builtin_shufflevector(t1i, t3i, 0, 1, 4, 5)));
        Store(pi[3], V(__builtin_shufflevector(t1i, t3i, 2, 3, 6, 7)));
    } else {
        Store(pr[0], V(__builtin_shufflevector(y0r, y1r, 0, 2)));
        Store(pr[0] + 2, V(__builtin_shufflevector(y2r, y3r, 0, 2)));
        Store(pi[0], V(__builtin_shufflevector(y0i, y1i, 0, 2)));
        Store(pi[0] + 2, V(__builtin_shufflevector(y2i, y3i, 0, 2)));
        Store(pr[1], V(__builtin_shufflevector(y0r, y1r, 1, 3)));
        Store(pr[1] + 2, V(__builtin_shufflevector(y2r, y3r, 1, 3)));
        Store(pi[1], V(__builtin_shufflevector(y0i, y1i, 1, 3)));
        Store(pi[1] + 2, V(__builtin_shufflevector(y2i, y3i, 1, 3)));
    }
}

template <typename T, int S, typename Source>
VOK_FFT_INLINE void FirstPasses(int bits, Source const& src, T* re, T* im) {
    constexpr std::size_t W = 16 / sizeof(T);
    std::size_t const n = std::size_t(1) << bits;
    std::size_t const quarter = n / 4;
    int const groupBits = bits - 2;
    uint32_t const* rev = ReversalTable(groupBits);
    if (quarter >= W) {
        for (std::size_t q = 0; q < quarter; q += W)
            FirstGroups<T, S>(src, q, quarter, [&](std::size_t l, T*& r, T*& i) {
                std::size_t const d = 4 * std::size_t(Reverse(rev, uint32_t(q + l), groupBits));
                r = re + d;
                i = im + d;
            });
        return;
    }
    for (std::size_t q = 0; q < quarter; ++q) {
        T x0r, x0i, x1r, x1i, x2r, x2i, x3r, x3i, yr[4], yi[4];
        src.Get1(q, x0r, x0i);
        src.Get1(q + 2 * quarter, x1r, x1i);
        src.Get1(q + quarter, x2r, x2i);
        src.Get1(q + 3 * quarter, x3r, x3i);
        Radix4<S>(x0r, x0i, x1r, x1i, x2r, x2i, x3r, x3i, yr, yi);
        std::size_t const d = 4 * std::size_t(Reverse(rev, uint32_t(q), groupBits));
        for (int t = 0; t < 4; ++t) {
            re[d + t] = yr[t];
            im[d + t] = yi[t];
        }
    }
}

// ---------------------------------------------------------------------------------------
// The bit-reversal permutation fused with the first three passes. Block g of eight points of
// the permuted array holds in[q + rev3(t) n/8] at t, q = rev(g) over bits - 3 bits, so after
// three passes it holds the 8-point transform of z[k] = in[q + k n/8] in natural order: one
// group of eight is read from eight streams and its transform stored at 8 rev(q).

// y = the 8-point transform (sign S) of z, for scalars or vectors of groups.
template <int S, typename X>
VOK_FFT_INLINE void Dft8(X const (&zr)[8], X const (&zi)[8], X (&yr)[8], X (&yi)[8], X const& root) {
    // Two 4-point transforms of the even and the odd points.
    X er[4], ei[4], orr[4], oi[4];
    auto dft4 = [](X const& ar, X const& ai, X const& br, X const& bi, X const& cr, X const& ci, X const& dr,
                   X const& di, X (&xr)[4], X (&xi)[4]) {
        X const e0r = ar + cr, e0i = ai + ci, e1r = ar - cr, e1i = ai - ci;
        X const f0r = br + dr, f0i = bi + di, f1r = br - dr, f1i = bi - di;
        X tr, ti;
        QuarterTurn<S>(f1r, f1i, tr, ti);
        xr[0] = e0r + f0r;
        xi[0] = e0i + f0i;
        xr[2] = e0r - f0r;
        xi[2] = e0i - f0i;
        xr[1] = e1r + tr;
        xi[1] = e1i + ti;
        xr[3] = e1r - tr;
        xi[3] = e1i - ti;
    };
    dft4(zr[0], zi[0], zr[2], zi[2], zr[4], zi[4], zr[6], zi[6], er, ei);
    dft4(zr[1], zi[1], zr[3], zi[3], zr[5], zi[5], zr[7], zi[7], orr, oi);
    // The odd ones turned by w^t, w = e^(S i pi / 4): (1 + S i) / sqrt 2, S i, (-1 + S i) / sqrt 2.
    X t1r, t1i, t2r, t2i, t3r, t3i;
    if constexpr (S > 0) {
        t1r = root * (orr[1] - oi[1]);
        t1i = root * (oi[1] + orr[1]);
        t3r = -root * (orr[3] + oi[3]);
        t3i = root * (orr[3] - oi[3]);
    } else {
        t1r = root * (orr[1] + oi[1]);
        t1i = root * (oi[1] - orr[1]);
        t3r = root * (oi[3] - orr[3]);
        t3i = -root * (orr[3] + oi[3]);
    }
    QuarterTurn<S>(orr[2], oi[2], t2r, t2i);
    yr[0] = er[0] + orr[0];
    yi[0] = ei[0] + oi[0];
    yr[4] = er[0] - orr[0];
    yi[4] = ei[0] - oi[0];
    yr[1] = er[1] + t1r;
    yi[1] = ei[1] + t1i;
    yr[5] = er[1] - t1r;
    yi[5] = ei[1] - t1i;
    yr[2] = er[2] + t2r;
    yi[2] = ei[2] + t2i;
    yr[6] = er[2] - t2r;
    yi[6] = ei[2] - t2i;
    yr[3] = er[3] + t3r;
    yi[3] = ei[3] + t3i;
    yr[7] = er[3] - t3r;
    yi[7] = ei[3] - t3i;
}

// Rows y[0 .. 7] of W lanes each, stored so that lane l's eight values lie at out(l) ... + 7.
template <typename V, typename T, typename Out>
VOK_FFT_INLINE void StoreLanes8(V const (&y)[8], Out const& out) {
    constexpr std::size_t W = sizeof(V) / sizeof(T);
    if constexpr (W == 8) {
        V const t0 = __builtin_shufflevector(y[0], y[1], 0, 8, 1, 9, 4, 12, 5, 13);
        V const t1 = __builtin_shufflevector(y[0], y[1], 2, 10, 3, 11, 6, 14, 7, 15);
        V const t2 = __builtin_shufflevector(y[2], y[3], 0, 8, 1, 9, 4, 12, 5, 13);
        V const t3 = __builtin_shufflevector(y[2], y[3], 2, 10, 3, 11, 6, 14, 7, 15);
        V const t4 = __builtin_shufflevector(y[4], y[5], 0, 8, 1, 9, 4, 12, 5, 13);
        V const t5 = __builtin_shufflevector(y[4], y[5], 2, 10, 3, 11, 6, 14, 7, 15);
        V const t6 = __builtin_shufflevector(y[6], y[7], 0, 8, 1, 9, 4, 12, 5, 13);
        V const t7 = __builtin_shufflevector(y[6], y[7], 2, 10, 3, 11, 6, 14, 7, 15);
        V const u0 = __builtin_shufflevector(t0, t2, 0, 1, 8, 9, 4, 5, 12, 13);
        V const u1 = __builtin_shufflevector(t0, t2, 2, 3, 10, 11, 6, 7, 14, 15);
        V const u2 = __builtin_shufflevector(t1, t3, 0, 1, 8, 9, 4, 5, 12, 13);
        V const u3 = __builtin_shufflevector(t1, t3, 2, 3, 10, 11, 6, 7, 14, 15);
        V const u4 = __builtin_shufflevector(t4, t6, 0, 1, 8, 9, 4, 5, 12, 13);
        V const u5 = __builtin_shufflevector(t4, t6, 2, 3, 10, 11, 6, 7, 14, 15);
        V const u6 = __builtin_shufflevector(t5, t7, 0, 1, 8, 9, 4, 5, 12, 13);
        V const u7 = __builtin_shufflevector(t5, t7, 2, 3, 10, 11, 6, 7, 14, 15);
        Store(out(0), V(__builtin_shufflevector(u0, u4, 0, 1, 2, 3, 8, 9, 10, 11)));
        Store(out(1), V(__builtin_shufflevector(u1, u5, 0, 1, 2, 3, 8, 9, 10, 11)));
        Store(out(2), V(__builtin_shufflevector(u2, u6, 0, 1, 2, 3, 8, 9, 10, 11)));
        Store(out(3), V(__builtin_shufflevector(u3, u7, 0, 1, 2, 3, 8, 9, 10, 11)));
        Store(out(4), V(__builtin_shufflevector(u0, u4, 4, 5, 6, 7, 12, 13, 14, 15)));
        Store(out(5), V(__builtin_shufflevector(u1, u5, 4, 5, 6, 7, 12, 13, 14, 15)));
        Store(out(6), V(__builtin_shufflevector(u2, u6, 4, 5, 6, 7, 12, 13, 14, 15)));
        Store(out(7), V(__builtin_shufflevector(u3, u7, 4, 5, 6, 7, 12, 13, 14, 15)));
    } else if constexpr (W == 4) {
#pragma GCC unroll 2
        for (int half = 0; half < 2; ++half) {
            V const& a = y[4 * half];
            V const& b = y[4 * half + 1];
            V const& c = y[4 * half + 2];
            V const& d = y[4 * half + 3];
            V const t0 = __builtin_shufflevector(a, b, 0, 4, 1, 5);
            V const t1 = __builtin_shufflevector(a, b, 2, 6, 3, 7);
            V const t2 = __builtin_shufflevector(c, d, 0, 4, 1, 5);
            V const t3 = __builtin_shufflevector(c, d, 2, 6, 3, 7);
            Store(out(0) + 4 * half, V(__builtin_shufflevector(t0, t2, 0, 1, 4, 5)));
            Store(out(1) + 4 * half, V(__builtin_shufflevector(t0, t2, 2, 3, 6, 7)));
            Store(out(2) + 4 * half, V(__builtin_shufflevector(t1, t3, 0, 1, 4, 5)));
            Store(out(3) + 4 * half, V(__builtin_shufflevector(t1, t3, 2, 3, 6, 7)));
        }
    } else {
#pragma GCC unroll 4
        for (int k = 0; k < 4; ++k) {
            Store(out(0) + 2 * k, V(__builtin_shufflevector(y[2 * k], y[2 * k + 1], 0, 2)));
            Store(out(1) + 2 * k, V(__builtin_shufflevector(y[2 * k], y[2 * k + 1], 1, 3)));
        }
    }
}

// The groups q ... q + W - 1 of eight (eighth = n / 8): lane l's transform is stored at
// dest(l, re_l, im_l).
template <typename V, typename T, int S, typename Source, typename Dest>
VOK_FFT_INLINE void EightGroups(Source const& src, std::size_t q, std::size_t eighth, Dest const& dest) {
    constexpr std::size_t W = sizeof(V) / sizeof(T);
    V zr[8], zi[8], yr[8], yi[8], root;
    Splat(root, T(0.70710678118654752440));
#pragma GCC unroll 8
    for (std::size_t k = 0; k < 8; ++k) src.Get(q + k * eighth, zr[k], zi[k]);
    Dft8<S>(zr, zi, yr, yi, root);
    T* pr[W];
    T* pi[W];
#pragma GCC unroll 8
    for (std::size_t l = 0; l < W; ++l) dest(l, pr[l], pi[l]);
    StoreLanes8<V, T>(yr, [&](std::size_t l) { return pr[l]; });
    StoreLanes8<V, T>(yi, [&](std::size_t l) { return pi[l]; });
}

// The first three passes over 2^bits points (n / 8 at least the vector width). For large sizes
// the groups are taken in tiles: with the group index q split into a (the top kTileBits bits), m
// (the middle) and c (the bottom kTileBits bits), rev(q) is (rev c, rev m, rev a). For one m,
// the groups of all a and c are read as runs of consecutive c, and their outputs gathered in a
// small buffer row by row of c, each row holding the outputs of all a, which are consecutive
// in the result: the result is written in whole rows instead of scattered groups (which would
// make every cache line be fetched and written back several times over).
inline constexpr int kTileBits = 4;
// Middle bits from which the tiled form is taken.
inline constexpr int kTileMinMiddle = 2;

template <typename V, typename T, int S, typename Source>
VOK_FFT_INLINE void FirstEightPasses(int bits, Source const& src, T* re, T* im) {
    constexpr std::size_t W = sizeof(V) / sizeof(T);
    std::size_t const n = std::size_t(1) << bits;
    std::size_t const eighth = n / 8;
    int const groupBits = bits - 3;
    int const middleBits = groupBits - 2 * kTileBits;
    if (middleBits < kTileMinMiddle) {
        uint32_t const* rev = ReversalTable(groupBits);
        for (std::size_t q = 0; q < eighth; q += W)
            EightGroups<V, T, S>(src, q, eighth, [&](std::size_t l, T*& r, T*& i) {
                std::size_t const d = 8 * std::size_t(Reverse(rev, uint32_t(q + l), groupBits));
                r = re + d;
                i = im + d;
            });
        return;
    }
    constexpr std::size_t side = std::size_t(1) << kTileBits;
    constexpr std::size_t row = 8 * side;
    uint32_t const* revSide = ReversalTable(kTileBits);
    uint32_t const* revMiddle = ReversalTable(middleBits);
    alignas(64) T tileRe[side * row];
    alignas(64) T tileIm[side * row];
    for (std::size_t m = 0; m < (std::size_t(1) << middleBits); ++m) {
        for (std::size_t a = 0; a < side; ++a) {
            std::size_t const column = 8 * std::size_t(revSide[a]);
            for (std::size_t c = 0; c < side; c += W) {
                std::size_t const q = (a << (groupBits - kTileBits)) | (m << kTileBits) | c;
                EightGroups<V, T, S>(src, q, eighth, [&](std::size_t l, T*& r, T*& i) {
                    r = tileRe + (c + l) * row + column;
                    i = tileIm + (c + l) * row + column;
                });
            }
        }
        std::size_t const middle = std::size_t(revMiddle[m]) << kTileBits;
        for (std::size_t c = 0; c < side; ++c) {
            std::size_t const at = 8 * ((std::size_t(revSide[c]) << (groupBits - kTileBits)) | middle);
            std::memcpy(re + at, tileRe + c * row, row * sizeof(T));
            std::memcpy(im + at, tileIm + c * row, row * sizeof(T));
        }
    }
}

// One radix-2 pass of half-size h (h at least the vector width).
template <typename V, typename T, int S>
VOK_FFT_INLINE void Radix2Pass(std::size_t n, std::size_t h, T const* tw, T* re, T* im) {
    constexpr std::size_t W = sizeof(V) / sizeof(T);
    for (std::size_t b = 0; b < n; b += 2 * h) {
        T* r0 = re + b;
        T* i0 = im + b;
        T* r1 = r0 + h;
        T* i1 = i0 + h;
        for (std::size_t j = 0; j < h; j += W) {
            V c, s, xr, xi, tr, ti, ur, ui;
            Load(c, tw + j);
            Load(s, tw + h + j);
            Load(xr, r1 + j);
            Load(xi, i1 + j);
            Rotate<S>(c, s, xr, xi, tr, ti);
            Load(ur, r0 + j);
            Load(ui, i0 + j);
            Store(r0 + j, ur + tr);
            Store(i0 + j, ui + ti);
            Store(r1 + j, ur - tr);
            Store(i1 + j, ui - ti);
        }
    }
}

// Two radix-2 passes at once, half-sizes h and 2h (h at least the vector width), as one
// radix-4 step: with w = e^(S i pi j / 2h), the four points a0 ... a3 of column j are turned
// by 1, w^2, w and w^3 (three complex products instead of the four of two radix-2 passes),
// then combined without further products. `tw` is the pass's table (PowerTwiddles<T, 4>).
template <typename V, typename T, int S>
struct QuadTurns {
    V c1, s1, c2, s2, c3, s3;
    // The turns of column j from the pass's table (PowerTwiddles<T, 4>).
    VOK_FFT_INLINE void Load(T const* tw, std::size_t j) {
        T const* t = TwiddlesOfColumn<4>(tw, j);
        fftkernel::Load(c1, t);
        fftkernel::Load(s1, t + kTwiddleBlock);
        fftkernel::Load(c2, t + 2 * kTwiddleBlock);
        fftkernel::Load(s2, t + 3 * kTwiddleBlock);
        fftkernel::Load(c3, t + 4 * kTwiddleBlock);
        fftkernel::Load(s3, t + 5 * kTwiddleBlock);
    }
};

template <typename V, typename T, int S>
VOK_FFT_INLINE void Radix4Column(T* r0, T* i0, std::size_t h, QuadTurns<V, T, S> const& w) {
    V a0r, a0i, a1r, a1i, a2r, a2i, a3r, a3i;
    Load(a0r, r0);
    Load(a0i, i0);
    Load(a1r, r0 + h);
    Load(a1i, i0 + h);
    Load(a2r, r0 + 2 * h);
    Load(a2i, i0 + 2 * h);
    Load(a3r, r0 + 3 * h);
    Load(a3i, i0 + 3 * h);
    V u1r, u1i, u2r, u2i, u3r, u3i;
    Rotate<S>(w.c2, w.s2, a1r, a1i, u1r, u1i);
    Rotate<S>(w.c1, w.s1, a2r, a2i, u2r, u2i);
    Rotate<S>(w.c3, w.s3, a3r, a3i, u3r, u3i);
    V const b0r = a0r + u1r, b0i = a0i + u1i, b1r = a0r - u1r, b1i = a0i - u1i;
    V const d0r = u2r + u3r, d0i = u2i + u3i, d1r = u2r - u3r, d1i = u2i - u3i;
    Store(r0, b0r + d0r);
    Store(i0, b0i + d0i);
    Store(r0 + 2 * h, b0r - d0r);
    Store(i0 + 2 * h, b0i - d0i);
    // The column j + h of the second half-size turns by a further quarter: S i.
    V tr, ti;
    QuarterTurn<S>(d1r, d1i, tr, ti);
    Store(r0 + h, b1r + tr);
    Store(i0 + h, b1i + ti);
    Store(r0 + 3 * h, b1r - tr);
    Store(i0 + 3 * h, b1i - ti);
}

// Small groups (many of them, few columns each) go column by column, each column's turns
// loaded once for all the groups; large ones group by group, so that the rows of one group,
// kilobytes apart, are not revisited from every column.
template <typename V, typename T, int S>
VOK_FFT_INLINE void Radix4Pass(std::size_t n, std::size_t h, T const* tw, T* re, T* im) {
    constexpr std::size_t W = sizeof(V) / sizeof(T);
    constexpr std::size_t kColumnsFirst = 64;
    if (h <= kColumnsFirst) {
        for (std::size_t j = 0; j < h; j += W) {
            QuadTurns<V, T, S> w;
            w.Load(tw, j);
            for (std::size_t b = j; b < n; b += 4 * h) Radix4Column<V, T, S>(re + b, im + b, h, w);
        }
        return;
    }
    for (std::size_t b = 0; b < n; b += 4 * h) {
        for (std::size_t j = 0; j < h; j += W) {
            QuadTurns<V, T, S> w;
            w.Load(tw, j);
            Radix4Column<V, T, S>(re + b + j, im + b + j, h, w);
        }
    }
}

// Three radix-2 passes at once, half-sizes h, 2h and 4h (h at least the vector width): the
// eight points at j + k h (k = 0 ... 7) hold the k-th sub-transforms in bit-reversed order,
// so with w = e^(S i pi j / 4h) the column's result is the 8-point transform of
// u[p] = w^p a[rev3(p)], stored at j + k h in natural order. `tw` is the pass's table
// (PowerTwiddles<T, 8>).
template <typename V, typename T, int S>
VOK_FFT_INLINE void Radix8Column(T* r0, T* i0, std::size_t h, std::size_t j, T const* tw, V const& root) {
    static constexpr int kReversed[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    T const* t = TwiddlesOfColumn<8>(tw, j);
    V ur[8], ui[8], yr[8], yi[8];
    Load(ur[0], r0 + j);
    Load(ui[0], i0 + j);
#pragma GCC unroll 8
    for (int p = 1; p < 8; ++p) {
        V c, sn, ar, ai;
        Load(c, t + (2 * p - 2) * kTwiddleBlock);
        Load(sn, t + (2 * p - 1) * kTwiddleBlock);
        Load(ar, r0 + kReversed[p] * h + j);
        Load(ai, i0 + kReversed[p] * h + j);
        Rotate<S>(c, sn, ar, ai, ur[p], ui[p]);
    }
    Dft8<S>(ur, ui, yr, yi, root);
#pragma GCC unroll 8
    for (std::size_t k = 0; k < 8; ++k) {
        Store(r0 + k * h + j, yr[k]);
        Store(i0 + k * h + j, yi[k]);
    }
}

template <typename V, typename T, int S>
VOK_FFT_INLINE void Radix8Pass(std::size_t n, std::size_t h, T const* tw, T* re, T* im) {
    constexpr std::size_t W = sizeof(V) / sizeof(T);
    V root;
    Splat(root, T(0.70710678118654752440));
    for (std::size_t b = 0; b < n; b += 8 * h)
        for (std::size_t j = 0; j < h; j += W) Radix8Column<V, T, S>(re + b, im + b, h, j, tw, root);
}

// The points a block of the later passes covers while it stays in the first-level cache.
template <typename T>
inline constexpr int kBlockBits = sizeof(T) == 4 ? 11 : 10;

// The passes of levels [from, to) over the 2^bits points, each with the widest vector that
// fits its half-size: radix-8 steps where the count of levels allows, radix-4 for the rest
// (two of them where a radix-8 step would leave a single level), radix-2 for a lone level.
//
// Radix-8 steps read sixteen rows h apart; where h spans several kilobytes those rows fall in
// the same sets of the first-level cache and evict each other, so passes over more than a
// block (`eights` false) take radix-4 steps only.
template <int Bytes, typename T, int S>
VOK_FFT_INLINE void PassRange(std::size_t n, int from, int to, bool eights, T* re, T* im) {
    using Narrow = typename Vec<T, 16>::V;
    using Wide = typename Vec<T, Bytes>::V;
    constexpr std::size_t wideWidth = Bytes / sizeof(T);
    int level = from;
    int const count = to - from;
    if (count % 2 == 1 && (count == 1 || !eights)) {
        std::size_t const h = std::size_t(1) << level;
        if (h >= wideWidth) Radix2Pass<Wide, T, S>(n, h, Twiddles<T>(level), re, im);
        else Radix2Pass<Narrow, T, S>(n, h, Twiddles<T>(level), re, im);
        ++level;
    }
    int quads = !eights ? (to - level) / 2 : count % 3 == 0 ? 0 : count % 3 == 1 ? 2 : 1;
    while (level < to) {
        std::size_t const h = std::size_t(1) << level;
        if (quads > 0) {
            T const* tw = PowerTwiddles<T, 4>(level);
            if (h >= wideWidth) Radix4Pass<Wide, T, S>(n, h, tw, re, im);
            else Radix4Pass<Narrow, T, S>(n, h, tw, re, im);
            level += 2;
            --quads;
        } else {
            T const* tw = PowerTwiddles<T, 8>(level);
            if (h >= wideWidth) Radix8Pass<Wide, T, S>(n, h, tw, re, im);
            else Radix8Pass<Narrow, T, S>(n, h, tw, re, im);
            level += 3;
        }
    }
}

// Passes from level `first` up. The passes whose groups fit a block of 2^kBlockBits points
// run block by block (each block through all of them while it is in the cache), the rest
// over the whole array.
template <int Bytes, typename T, int S>
VOK_FFT_INLINE void LaterPasses(int bits, int first, T* re, T* im) {
    std::size_t const n = std::size_t(1) << bits;
    int const split = std::min(bits, kBlockBits<T>);
    if (split <= first || split >= bits) {
        PassRange<Bytes, T, S>(n, first, bits, true, re, im);
        return;
    }
    std::size_t const block = std::size_t(1) << split;
    for (std::size_t b = 0; b < n; b += block) PassRange<Bytes, T, S>(block, first, split, true, re + b, im + b);
    PassRange<Bytes, T, S>(n, split, bits, false, re, im);
}

template <int Bytes, typename T, int S, typename Source>
VOK_FFT_INLINE void TransformBody(int bits, Source const& src, T* re, T* im) {
    if (bits == 0) {
        src.Get1(0, re[0], im[0]);
        return;
    }
    if (bits == 1) {
        T ar, ai, br, bi;
        src.Get1(0, ar, ai);
        src.Get1(1, br, bi);
        re[0] = ar + br;
        im[0] = ai + bi;
        re[1] = ar - br;
        im[1] = ai - bi;
        return;
    }
    // Three first passes at once where there are enough groups of eight for whole vectors.
    using Narrow = typename Vec<T, 16>::V;
    using Wide = typename Vec<T, Bytes>::V;
    std::size_t const eighth = (std::size_t(1) << bits) / 8;
    if (eighth >= sizeof(Wide) / sizeof(T)) {
        FirstEightPasses<Wide, T, S>(bits, src, re, im);
        LaterPasses<Bytes, T, S>(bits, 3, re, im);
    } else if (eighth >= sizeof(Narrow) / sizeof(T)) {
        FirstEightPasses<Narrow, T, S>(bits, src, re, im);
        LaterPasses<Bytes, T, S>(bits, 3, re, im);
    } else {
        FirstPasses<T, S>(bits, src, re, im);
        LaterPasses<Bytes, T, S>(bits, 2, re, im);
    }
}

template <typename T, int S, typename Source>
void TransformPlain(int bits, Source const& src, T* re, T* im) {
    TransformBody<16, T, S>(bits, src, re, im);
}

#if VOK_FFT_HAVE_AVX2
template <typename T, int S, typename Source>
VOK_FFT_AVX2 void TransformAvx2(int bits, Source const& src, T* re, T* im) {
    TransformBody<32, T, S>(bits, src, re, im);
}

std::atomic<bool> wideAllowed{true};

bool HaveAvx2() {
    static bool const yes = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    }();
    return yes && wideAllowed.load(std::memory_order_relaxed);
}
#endif

template <typename T, typename Source>
void Dispatch(int bits, Source const& src, T* re, T* im, int sign) {
#if VOK_FFT_HAVE_AVX2
    if (HaveAvx2()) {
        if (sign >= 0) TransformAvx2<T, 1>(bits, src, re, im);
        else TransformAvx2<T, -1>(bits, src, re, im);
        return;
    }
#endif
    if (sign >= 0) TransformPlain<T, 1>(bits, src, re, im);
    else TransformPlain<T, -1>(bits, src, re, im);
}

// ---------------------------------------------------------------------------------------
// Real-input spectrum from the transform of sample pairs.

// For 1 <= k < h/2 and k2 = h - k: E = (z[k] + conj z[k2]) / 2, O = -i (z[k] - conj z[k2]) / 2,
// X[k] = E + w O, X[k2] = conj(E - w O) with w = e^(i pi k / h). Power: |X|^2 to power[]
// instead of X back into re, im.
template <int Bytes, bool Power>
VOK_FFT_INLINE void SplitBody(int hBits, float* re, float* im, float* power) {
    using V = typename Vec<float, Bytes>::V;
    constexpr std::size_t W = Bytes / sizeof(float);
    std::size_t const h = std::size_t(1) << hBits;
    float const* wc = Twiddles<float>(hBits);
    float const* ws = wc + h;
    std::size_t k = 1;
    V half;
    Splat(half, 0.5f);
    for (; k + W <= h / 2; k += W) {
        std::size_t const k2 = h - k - (W - 1);  // the block k2 .. h - k, read reversed
        V rk, ik, rk2, ik2, wr, wi;
        Load(rk, re + k);
        Load(ik, im + k);
        Load(rk2, re + k2);
        Load(ik2, im + k2);
        Reverse(rk2);
        Reverse(ik2);
        Load(wr, wc + k);
        Load(wi, ws + k);
        V const er = half * (rk + rk2), ei = half * (ik - ik2);
        V const orr = half * (ik + ik2), oi = half * (rk2 - rk);
        V const tr = wr * orr - wi * oi, ti = wr * oi + wi * orr;
        V xr = er + tr, xi = ei + ti, yr = er - tr, yi = ti - ei;
        if constexpr (Power) {
            V const pk = xr * xr + xi * xi;
            V pk2 = yr * yr + yi * yi;
            Reverse(pk2);
            Store(power + k, pk);
            Store(power + k2, pk2);
        } else {
            Reverse(yr);
            Reverse(yi);
            Store(re + k, xr);
            Store(im + k, xi);
            Store(re + k2, yr);
            Store(im + k2, yi);
        }
    }
    for (; k < h / 2; ++k) {
        std::size_t const k2 = h - k;
        float const er = 0.5f * (re[k] + re[k2]), ei = 0.5f * (im[k] - im[k2]);
        float const orr = 0.5f * (im[k] + im[k2]), oi = 0.5f * (re[k2] - re[k]);
        float const tr = wc[k] * orr - ws[k] * oi, ti = wc[k] * oi + ws[k] * orr;
        float const xr = er + tr, xi = ei + ti, yr = er - tr, yi = ti - ei;
        if constexpr (Power) {
            power[k] = xr * xr + xi * xi;
            power[k2] = yr * yr + yi * yi;
        } else {
            re[k] = xr;
            im[k] = xi;
            re[k2] = yr;
            im[k2] = yi;
        }
    }
    if constexpr (Power) {
        // Bin h/2 is z[h/2] itself.
        std::size_t const m = h / 2;
        if (m >= 1) power[m] = re[m] * re[m] + im[m] * im[m];
    }
}

template <bool Power>
void SplitPlain(int hBits, float* re, float* im, float* power) {
    SplitBody<16, Power>(hBits, re, im, power);
}

#if VOK_FFT_HAVE_AVX2
template <bool Power>
VOK_FFT_AVX2 void SplitAvx2(int hBits, float* re, float* im, float* power) {
    SplitBody<32, Power>(hBits, re, im, power);
}
#endif

template <bool Power>
void Split(int hBits, float* re, float* im, float* power) {
#if VOK_FFT_HAVE_AVX2
    if (HaveAvx2()) {
        SplitAvx2<Power>(hBits, re, im, power);
        return;
    }
#endif
    SplitPlain<Power>(hBits, re, im, power);
}

// ---------------------------------------------------------------------------------------
// The imaginary part of a transform through a half-size transform.
//
// With A[k] = (X[k] - conj X[n-k]) / 2i (Hermitian), s[m] = sum A[k] e^(-2 pi i k m / n), and
// z[j] = s[2j] + i s[2j+1] is the m-point transform (m = n/2) of
// Z[k] = (A[k] + A[k+m]) + i e^(-2 pi i k / n) (A[k] - A[k+m]), with A[k+m] = conj A[m-k].

// Z[k] from X at k, n - k, m - k and m + k (indices modulo n), twiddle cos c, sin s of 2 pi k / n.
template <typename T>
VOK_FFT_INLINE void HalfSizeInput(T const& xk_r, T const& xk_i, T const& xnk_r, T const& xnk_i, T const& xmk_r,
                                  T const& xmk_i, T const& xpk_r, T const& xpk_i, T const& c, T const& s,
                                  T const& half, T& zr, T& zi) {
    T const pr = half * (xk_i + xnk_i), pi = half * (xnk_r - xk_r);   // A[k]
    T const qr = half * (xmk_i + xpk_i), qi = half * (xpk_r - xmk_r); // A[m - k]
    T const sr = pr + qr, si = pi - qi;                                // A[k] + A[k + m]
    T const dr = pr - qr, di = pi + qi;                                // A[k] - A[k + m]
    zr = sr - (c * di - s * dr);
    zi = si + (c * dr + s * di);
}

template <int Bytes>
VOK_FFT_INLINE void ImaginaryBody(int bits, double const* xr, double const* xi, double* even, double* odd, double* zr,
                                  double* zi) {
    using V = typename Vec<double, Bytes>::V;
    constexpr std::size_t W = Bytes / sizeof(double);
    std::size_t const n = std::size_t(1) << bits;
    std::size_t const m = n / 2;
    double const* cs = Twiddles<double>(bits - 1);
    double const* sn = cs + m;
    HalfSizeInput<double>(xr[0], xi[0], xr[0], xi[0], xr[m], xi[m], xr[m], xi[m], cs[0], sn[0], 0.5, zr[0], zi[0]);
    std::size_t k = 1;
    V half;
    Splat(half, 0.5);
    for (; k + W <= m; k += W) {
        // Blocks read backwards end at n - k and m - k.
        V a, b, c, d, e, f, g, h, wc, ws, outR, outI;
        Load(a, xr + k);
        Load(b, xi + k);
        Load(c, xr + n - k - (W - 1));
        Load(d, xi + n - k - (W - 1));
        Load(e, xr + m - k - (W - 1));
        Load(f, xi + m - k - (W - 1));
        Load(g, xr + m + k);
        Load(h, xi + m + k);
        Reverse(c);
        Reverse(d);
        Reverse(e);
        Reverse(f);
        Load(wc, cs + k);
        Load(ws, sn + k);
        HalfSizeInput<V>(a, b, c, d, e, f, g, h, wc, ws, half, outR, outI);
        Store(zr + k, outR);
        Store(zi + k, outI);
    }
    for (; k < m; ++k)
        HalfSizeInput<double>(xr[k], xi[k], xr[n - k], xi[n - k], xr[m - k], xi[m - k], xr[m + k], xi[m + k], cs[k],
                              sn[k], 0.5, zr[k], zi[k]);
    TransformBody<Bytes, double, -1>(bits - 1, SplitSource<double>{zr, zi}, even, odd);
}

void ImaginaryPlain(int bits, double const* xr, double const* xi, double* even, double* odd, double* zr, double* zi) {
    ImaginaryBody<16>(bits, xr, xi, even, odd, zr, zi);
}

#if VOK_FFT_HAVE_AVX2
VOK_FFT_AVX2 void ImaginaryAvx2(int bits, double const* xr, double const* xi, double* even, double* odd, double* zr,
                                double* zi) {
    ImaginaryBody<32>(bits, xr, xi, even, odd, zr, zi);
}
#endif

}  // namespace

void ImaginaryOfTransform(int bits, double const* xr, double const* xi, double* even, double* odd, double* workRe,
                          double* workIm) {
    if (bits < 1 || bits > kMaxBits) return;
#if VOK_FFT_HAVE_AVX2
    if (HaveAvx2()) {
        ImaginaryAvx2(bits, xr, xi, even, odd, workRe, workIm);
        return;
    }
#endif
    ImaginaryPlain(bits, xr, xi, even, odd, workRe, workIm);
}

bool AllowWideVectors(bool allow) {
#if VOK_FFT_HAVE_AVX2
    return wideAllowed.exchange(allow);
#else
    (void)allow;
    return false;
#endif
}

uint32_t const* ReversalTable(int bits) {
    if (bits < 1 || bits > ReversalTables::kTableBits) return nullptr;
    return Reversals().Get(bits);
}

uint32_t ReverseBits(uint32_t i, int bits) {
    if (bits <= 0) return 0;
    if (bits <= ReversalTables::kTableBits) return Reversals().Get(bits)[i & ((uint32_t(1) << bits) - 1)];
    uint32_t const* t16 = Reversals().Get(16);
    uint32_t const full = (t16[i & 0xFFFFu] << 16) | t16[(i >> 16) & 0xFFFFu];
    return full >> (32 - bits);
}

void Transform(int bits, float const* inRe, float const* inIm, float* outRe, float* outIm, int sign) {
    if (bits < 0 || bits > kMaxBits) return;
    Dispatch(bits, SplitSource<float>{inRe, inIm}, outRe, outIm, sign);
}

void Transform(int bits, double const* inRe, double const* inIm, double* outRe, double* outIm, int sign) {
    if (bits < 0 || bits > kMaxBits) return;
    Dispatch(bits, SplitSource<double>{inRe, inIm}, outRe, outIm, sign);
}

void TransformPairs(int bits, float const* pairs, float* outRe, float* outIm, int sign) {
    if (bits < 0 || bits > kMaxBits) return;
    Dispatch(bits, PairSource<float>{pairs}, outRe, outIm, sign);
}

void SplitRealSpectrum(int hBits, float* re, float* im) {
    if (hBits >= 1 && hBits < kMaxBits) Split<false>(hBits, re, im, nullptr);
}

void SplitRealPower(int hBits, float* re, float* im, float* power) {
    if (hBits >= 1 && hBits < kMaxBits) Split<true>(hBits, re, im, power);
}

}  // namespace vok::fftkernel

namespace vok {
namespace {

using fftkernel::IsPowerOfTwo;
using fftkernel::Log2;

// Per-thread working space, grown as needed and kept, so that repeated calls do not allocate.
float* Scratch(std::size_t count) {
    thread_local std::vector<float> space;
    if (space.size() < count) space.resize(count);
    return space.data();
}

bool Overlap(float const* a, std::size_t na, float const* b, std::size_t nb) {
    if (!a || !b) return false;
    std::less<float const*> less;
    return less(a, b + nb) && less(b, a + na);
}

}  // namespace

void FFT::Perform(int n, float const* realIn, float const* imagIn, float* realOut, float* imagOut, bool inverse) {
    if (n < 2 || !IsPowerOfTwo(n) || !realIn || !realOut || !imagOut) return;
    std::size_t const count = std::size_t(n);
    if (Overlap(realIn, count, realOut, count) || Overlap(realIn, count, imagOut, count) ||
        Overlap(imagIn, count, realOut, count) || Overlap(imagIn, count, imagOut, count)) {
        float* copy = Scratch(2 * count);
        std::memcpy(copy, realIn, count * sizeof(float));
        if (imagIn) std::memcpy(copy + count, imagIn, count * sizeof(float));
        realIn = copy;
        imagIn = imagIn ? copy + count : nullptr;
    }
    fftkernel::Transform(Log2(n), realIn, imagIn, realOut, imagOut, inverse ? -1 : +1);
    if (inverse) {
        float const scale = 1.0f / float(n);  // exact: n is a power of two
        for (std::size_t i = 0; i < count; ++i) {
            realOut[i] *= scale;
            imagOut[i] *= scale;
        }
    }
}

void FFT::Real(int n, float const* in, float* realOut, float* imagOut) {
    if (n < 4 || !IsPowerOfTwo(n) || !in || !realOut || !imagOut) return;
    std::size_t const h = std::size_t(n) / 2;
    if (Overlap(in, std::size_t(n), realOut, h) || Overlap(in, std::size_t(n), imagOut, h)) {
        float* copy = Scratch(std::size_t(n));
        std::memcpy(copy, in, std::size_t(n) * sizeof(float));
        in = copy;
    }
    int const hBits = Log2(n) - 1;
    fftkernel::TransformPairs(hBits, in, realOut, imagOut, +1);
    fftkernel::SplitRealSpectrum(hBits, realOut, imagOut);
    float const z0r = realOut[0], z0i = imagOut[0];
    realOut[0] = z0r + z0i;
    imagOut[0] = z0r - z0i;
}

void FFT::PowerSpectrum(int n, float const* in, float* out) {
    if (n < 4 || !IsPowerOfTwo(n) || !in || !out) return;
    std::size_t const h = std::size_t(n) / 2;
    // The halves start a few cache lines apart from a multiple of 4 KiB, so that the passes'
    // reads of both do not evict each other.
    float* re = Scratch(std::size_t(n) + 48);
    float* im = re + h + 48;
    int const hBits = Log2(n) - 1;
    fftkernel::TransformPairs(hBits, in, re, im, +1);  // reads all of in before out is written
    fftkernel::SplitRealPower(hBits, re, im, out);
    float const dc = re[0] + im[0];
    float const nyquist = re[0] - im[0];
    out[0] = dc * dc + nyquist * nyquist;
}

void FFT::FillWindowTable(float* table, int n, int type) {
    if (!table || n < 1 || type < 0 || type > 8) return;
    constexpr double kTwoPi = 6.283185307179586476925;
    // The windows that divide by n - 1 are the constant 1 for a single point.
    double const last = n > 1 ? double(n - 1) : 1.0;
    for (int i = 0; i < n; ++i) {
        double const a = kTwoPi * double(i) / last;
        double v = 1.0;
        switch (type) {
            case 0: {
                double const s = std::sin(0.5 * kTwoPi * double(i) / double(n));
                v = s * s;
                break;
            }
            case 1: if (n > 1) v = 0.54 - 0.46 * std::cos(a); break;
            case 2: if (n > 1) v = 0.5 - 0.5 * std::cos(a); break;
            case 3: if (n > 1) v = 0.42 - 0.5 * std::cos(a) + 0.08 * std::cos(2.0 * a); break;
            case 4:
                if (n > 1)
                    v = 0.35875 - 0.48829 * std::cos(a) + 0.14128 * std::cos(2.0 * a) - 0.01168 * std::cos(3.0 * a);
                break;
            case 5: {
                double const t = double(i) / double(n);
                v = 4.0 * t * (1.0 - t);
                break;
            }
            default: {
                // Gaussians of falling width, peaking at i = n/2; the exponent is (t - 0.5)^2
                // computed as t^2 + 0.25 - t in single precision.
                static constexpr float kWidth[3] = {12.5f, 24.5f, 40.5f};
                float const t = float(i) / float(n);
                float const q = t * t + 0.25f - t;
                v = std::exp(-double(kWidth[type - 6]) * double(q));
                break;
            }
        }
        table[i] = float(v);
    }
}

}  // namespace vok
