// The control-rate math operations: one small traits struct per operation and value type, whose
// scalar() gives the result from the operands in pin order. The DSP control-rate modules
// (dsp_math.h) compute with them, and the GUI math modules take their forward results from them.
//
// Floats are single precision through the C library (logf, expf, powf, sinf, cosf, floorf,
// ceilf, fmodf, the single-precision square root); domain errors give the IEEE results. Ints are
// 32-bit two's complement through foundation/numeric.h: sums, differences, products and negations
// wrap, quotients truncate toward zero, a remainder takes the sign of the dividend; nothing here
// is undefined for any operand.
//
// Where the audio-rate flavour differs (Divide unguarded, Limit's upper bound winning, Wrap's
// floors of 1e-4) it has operations of its own, in audio_math.h.
// Threading: pure functions.
#pragma once

#include <cmath>
#include <cstdint>

#include "foundation/numeric.h"

namespace vok::math {

template <class T>
struct Add;
template <>
struct Add<float> {
    static float scalar(float a, float b) { return a + b; }
};
template <>
struct Add<int32_t> {
    static int32_t scalar(int32_t a, int32_t b) { return WrapAdd(a, b); }
};

template <class T>
struct Subtract;
template <>
struct Subtract<float> {
    static float scalar(float a, float b) { return a - b; }
};
template <>
struct Subtract<int32_t> {
    static int32_t scalar(int32_t a, int32_t b) { return WrapSubtract(a, b); }
};

template <class T>
struct Multiply;
template <>
struct Multiply<float> {
    static float scalar(float a, float b) { return a * b; }
};
template <>
struct Multiply<int32_t> {
    static int32_t scalar(int32_t a, int32_t b) { return WrapMultiply(a, b); }
};

// A divisor of 0 gives 0; a NaN divisor gives NaN. The most negative int / -1 gives the most
// negative int (it has no 32-bit quotient).
template <class T>
struct Divide;
template <>
struct Divide<float> {
    static float scalar(float a, float b) { return b == 0.0f ? 0.0f : a / b; }
};
template <>
struct Divide<int32_t> {
    static int32_t scalar(int32_t a, int32_t b) { return TruncDivide(a, b); }
};

// Float only.
struct Pow {
    static float scalar(float a, float b) { return std::pow(a, b); }
};
struct Log {  // natural
    static float scalar(float x) { return std::log(x); }
};
struct Exp {
    static float scalar(float x) { return std::exp(x); }
};
struct Sin {  // radians
    static float scalar(float x) { return std::sin(x); }
};
struct Cos {
    static float scalar(float x) { return std::cos(x); }
};
struct Sqrt {
    static float scalar(float x) { return std::sqrt(x); }
};
struct Floor {
    static float scalar(float x) { return std::floor(x); }
};
struct Ceil {
    static float scalar(float x) { return std::ceil(x); }
};
// The nearest integer, halves to the even neighbour, as a float (NaN and infinities stay).
struct Nearest {
    static float scalar(float x) { return std::nearbyint(x); }
};

// Low when In < Low, else High when High < In, else In: with Low above High the lower bound wins
// between the two, and a NaN In passes through.
template <class T>
struct Limit {
    static T scalar(T in, T low, T high) {
        if (in < low) return low;
        if (high < in) return high;
        return in;
    }
};

// B when B < A (B > A), else A: a float NaN on either side gives A.
template <class T>
struct Min {
    static T scalar(T a, T b) { return b < a ? b : a; }
};
template <class T>
struct Max {
    static T scalar(T a, T b) { return b > a ? b : a; }
};

// -In when In < 0, else In (-0 and NaN stay as they are; the most negative int stays itself).
template <class T>
struct Abs;
template <>
struct Abs<float> {
    static float scalar(float x) { return x < 0.0f ? -x : x; }
};
template <>
struct Abs<int32_t> {
    static int32_t scalar(int32_t x) { return x < 0 ? WrapNegate(x) : x; }
};

template <class T>
struct Invert;
template <>
struct Invert<float> {
    static float scalar(float x) { return -x; }
};
template <>
struct Invert<int32_t> {
    static int32_t scalar(int32_t x) { return WrapNegate(x); }
};
template <>
struct Invert<bool> {
    static bool scalar(bool x) { return !x; }
};

// The remainder of In / d divided by m, with the sign of In. Float: d and m at or below 1.0, and
// NaN, count as 1.0. Int: truncating division, d and m at or below 0 count as 1.
template <class T>
struct Wrap;
template <>
struct Wrap<float> {
    static float scalar(float in, float divisor, float modulus) {
        float const d = divisor > 1.0f ? divisor : 1.0f;
        float const m = modulus > 1.0f ? modulus : 1.0f;
        return std::fmod(in / d, m);
    }
};
template <>
struct Wrap<int32_t> {
    static int32_t scalar(int32_t in, int32_t divisor, int32_t modulus) {
        int32_t const d = divisor > 0 ? divisor : 1;
        int32_t const m = modulus > 0 ? modulus : 1;
        return TruncRemainder(TruncDivide(in, d), m);
    }
};

// Centre - Width < In < Centre + Width, both strict; a float NaN anywhere gives false, int sums wrap.
template <class T>
struct Within;
template <>
struct Within<float> {
    static bool scalar(float in, float centre, float width) { return centre - width < in && in < centre + width; }
};
template <>
struct Within<int32_t> {
    static bool scalar(int32_t in, int32_t centre, int32_t width) {
        return WrapSubtract(centre, width) < in && in < WrapAdd(centre, width);
    }
};

}  // namespace vok::math
