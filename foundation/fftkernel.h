// Radix-2/4 complex transforms on split arrays (real parts in one array, imaginary parts in
// another), shared by the analyser's single-precision FFT and the wave tables' double-precision
// one. The process-wide tables behind them (bit-reversal permutations and twiddle factors) are
// built lazily, once per size, thread-safely, and are complete before any caller reads them.
// Processors with AVX2 get wider vectors; the results agree with the plain path to rounding.
//
// sign is the sign of the exponent: +1 computes X[k] = sum x[m] e^(+2 pi i k m / n), -1 the
// usual e^(-2 pi i k m / n). No scaling is applied. Sizes are n = 2^bits, bits 0..kMaxBits;
// other sizes do nothing.
#pragma once

#include <cstdint>

namespace vok::fftkernel {

// True for 1, 2, 4, 8 ...
constexpr bool IsPowerOfTwo(long long n) { return n > 0 && (n & (n - 1)) == 0; }

// log2 of a power of two.
constexpr int Log2(long long n) {
    int bits = 0;
    while ((1LL << bits) < n) ++bits;
    return bits;
}

// Largest supported size exponent (2^30 points).
inline constexpr int kMaxBits = 30;

// Allows (the default) or forbids the wide-vector path on processors that have it; answers the
// previous setting. Both paths give the same results to rounding: this lets tests judge both.
bool AllowWideVectors(bool allow);

// The table of the bits-bit reversals of 0 .. 2^bits - 1 for bits 1..16, null for other sizes.
uint32_t const* ReversalTable(int bits);

// The bits-bit reversal of i (bits 0..kMaxBits).
uint32_t ReverseBits(uint32_t i, int bits);

// Out-of-place transform of 2^bits points: inIm may be null (all zero). The input and output
// arrays must not overlap.
void Transform(int bits, float const* inRe, float const* inIm, float* outRe, float* outIm, int sign);
void Transform(int bits, double const* inRe, double const* inIm, double* outRe, double* outIm, int sign);

// As Transform, for the points pairs[2m] + i pairs[2m+1] (2^(bits+1) floats).
void TransformPairs(int bits, float const* pairs, float* outRe, float* outIm, int sign);

// The imaginary part s[m] of the transform with sign -1 of the spectrum X (2^bits points,
// bits >= 1), through one transform of half the size: s is real-valued however X looks, since
// it is the transform of the Hermitian spectrum (X[k] - conj X[n-k]) / 2i. Delivers
// even[j] = s[2j], odd[j] = s[2j+1]; workRe and workIm hold 2^(bits-1) doubles each. Arrays
// must not overlap (and are quickest when their starts are not all 4 KiB apart).
void ImaginaryOfTransform(int bits, double const* xr, double const* xi, double* even, double* odd, double* workRe,
                          double* workIm);

// From the 2^hBits-point transform z of the pairs of 2^(hBits+1) real samples (hBits >= 1),
// the spectrum X of those samples with the forward sign, in place: X[k] for 1 <= k < h, with
// z[0] left for the caller (X[0] = re + im, X[h] = re - im).
void SplitRealSpectrum(int hBits, float* re, float* im);

// As SplitRealSpectrum, writing only |X[k]|^2 for 1 <= k < h to power[k] (re, im are scratch).
void SplitRealPower(int hBits, float* re, float* im, float* power);

}  // namespace vok::fftkernel
