// Float to integer conversions. Every float that becomes an integer (a table index, a
// sample code, a MIDI byte, a value read from a pin or a blob) goes through one of these:
// NaN gives 0, values beyond the target range saturate, nothing is undefined behaviour.
#pragma once

#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace vok {

// Truncates toward zero; NaN gives 0; saturates to [lo, hi].
template <typename Int>
constexpr Int TruncateTo(double v, Int lo = std::numeric_limits<Int>::min(),
                         Int hi = std::numeric_limits<Int>::max()) {
    if (!(v == v)) return Int(0) < lo ? lo : (Int(0) > hi ? hi : Int(0));
    if (v <= double(lo)) return lo;
    if (v >= double(hi)) return hi;
    return Int(v);  // in range: the cast is defined
}

// Rounds to the nearest integer, halves to even; NaN gives 0; saturates to [lo, hi].
template <typename Int>
inline Int RoundTo(double v, Int lo = std::numeric_limits<Int>::min(),
                   Int hi = std::numeric_limits<Int>::max()) {
    if (!(v == v)) return Int(0) < lo ? lo : (Int(0) > hi ? hi : Int(0));
    if (v <= double(lo)) return lo;
    if (v >= double(hi)) return hi;
    // lo < v < hi here, so floor(v) lies in [lo, hi) and converts exactly.
    double const f = std::floor(v);
    double const diff = v - f;
    Int const n = Int(f);
    if (diff > 0.5 || (diff == 0.5 && (n & 1) != 0)) return n >= hi ? hi : Int(n + 1);
    return n;
}

// The common cases.
constexpr int32_t TruncateToInt32(double v) { return TruncateTo<int32_t>(v); }
inline int32_t RoundToInt32(double v) { return RoundTo<int32_t>(v); }
constexpr int64_t TruncateToInt64(double v) { return TruncateTo<int64_t>(v); }
inline int64_t RoundToInt64(double v) { return RoundTo<int64_t>(v); }

// 32-bit two's complement arithmetic on ints, defined for every operand: sums, differences,
// products and negations wrap modulo 2^32 (computed in unsigned 32-bit); quotients truncate
// toward zero and a remainder takes the sign of the dividend, as C++ does. The one quotient
// without a 32-bit result, the most negative int / -1, gives the most negative int with a
// remainder of 0. A divisor of 0 gives 0 for both; modules with their own rule for it (a
// divisor taken as 1, say) apply that rule first.
constexpr int32_t WrapAdd(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
constexpr int32_t WrapSubtract(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }
constexpr int32_t WrapMultiply(int32_t a, int32_t b) { return int32_t(uint32_t(a) * uint32_t(b)); }
constexpr int32_t WrapNegate(int32_t a) { return int32_t(0u - uint32_t(a)); }
constexpr int32_t TruncDivide(int32_t a, int32_t b) {
    if (b == 0) return 0;
    if (b == -1) return WrapNegate(a);
    return a / b;
}
constexpr int32_t TruncRemainder(int32_t a, int32_t b) {
    if (b == 0 || b == -1) return 0;
    return a % b;
}

// Take rates of the rate-index pins (checks or takes per second): indices 0 to 7 give 5, 10, 15,
// ... 40 per second; every other index gives 10.
constexpr int32_t RateIndexToHz(int32_t index) { return index >= 0 && index <= 7 ? 5 * (index + 1) : 10; }

// Samples between two takes at that rate: the sample rate divided by the rate in single
// precision, truncated; never below 1, so a sample rate below the rate (or NaN, or none yet)
// still ends every countdown.
inline int32_t RateInterval(float sampleRate, int32_t index) {
    int32_t const samples = TruncateToInt32(sampleRate / float(RateIndexToHz(index)));
    return samples < 1 ? 1 : samples;
}

// Index into a table of n entries from a value in [0, 1]: nearest(clamp(v, 0, 1) * (n - 1)),
// NaN giving index 0.
inline int32_t UnitToIndex(double v, int32_t n) {
    if (n <= 1) return 0;
    return RoundTo<int32_t>(v * double(n - 1), 0, n - 1);
}

// Clamps v into [lo, hi] (lo <= hi); NaN gives lo, -inf lo and +inf hi. Plain comparisons
// let a NaN through both bounds; this never does. The bounds take the value's type, so
// SafeClamp(x, 0, 1) works for a float or a double x.
template <std::floating_point F>
constexpr F SafeClamp(F v, std::type_identity_t<F> lo, std::type_identity_t<F> hi) {
    if (!(v >= lo)) return lo;
    if (v > hi) return hi;
    return v;
}

}  // namespace vok
