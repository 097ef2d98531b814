// The compare operators every comparing module applies: an int code names the relation of A to B,
// 0 equal, 1 not equal, 2 less, 3 greater, 4 less or equal, 5 greater or equal; every other code,
// negative ones included, gives false whatever the operands.
//
// - Floats compare by IEEE rules, exactly: +0 equals -0, and with a NaN on either side only
//   "not equal" holds. The order is worked out on the bits, so it is the same in every
//   floating-point mode (parts process with denormals counted as zero, under which a plain
//   compare would call a denormal equal to 0).
// - Ints compare signed; bools as false before true.
// - Texts (CompareStr): exactly, as whole strings of code units taken as unsigned 32-bit numbers
//   (a NUL unit inside a text compares like any other, and a shorter text that is a prefix of the
//   other comes first); or ignoring ASCII case, as NUL-terminated texts (the comparison ends at
//   the first NUL unit of either).
// Threading: pure functions.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

#include "foundation/text.h"

namespace vok {

enum CompareCode : int32_t {
    kCompareEqual,
    kCompareNotEqual,
    kCompareLess,
    kCompareGreater,
    kCompareLessOrEqual,
    kCompareGreaterOrEqual,
};

// Whether a code names a relation at all (tested as an unsigned number, so negatives do not).
constexpr bool IsCompareCode(int32_t op) { return uint32_t(op) <= uint32_t(kCompareGreaterOrEqual); }

// The result of a code for two ordered operands, from their three-way order (negative: A before B,
// 0: equal, positive: A after B).
constexpr bool CompareOrder(int32_t op, int order) {
    switch (op) {
        case kCompareEqual: return order == 0;
        case kCompareNotEqual: return order != 0;
        case kCompareLess: return order < 0;
        case kCompareGreater: return order > 0;
        case kCompareLessOrEqual: return order <= 0;
        case kCompareGreaterOrEqual: return order >= 0;
        default: return false;
    }
}

namespace compare_detail {

template <typename T>
constexpr int ThreeWay(T a, T b) {
    return (a > b) - (a < b);
}

inline uint32_t BitsOf(float v) {
    uint32_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

inline bool IsNaNBits(uint32_t bits) { return (bits & 0x7FFFFFFFu) > 0x7F800000u; }

// A signed key in the order of the float values (not NaN): the magnitude bits, negated for a
// negative value, so that -0 and +0 both give 0.
inline int32_t OrderKey(uint32_t bits) {
    auto const magnitude = int32_t(bits & 0x7FFFFFFFu);
    return (bits >> 31) != 0 ? -magnitude : magnitude;
}

}  // namespace compare_detail

// The relation of a to b under the code, for float, int and bool operands of one type.
template <typename T>
bool Compare(int32_t op, T a, T b) {
    static_assert(std::is_same_v<T, float> || std::is_same_v<T, int> || std::is_same_v<T, bool>,
                  "operands are float, int or bool");
    if constexpr (std::is_same_v<T, float>) {
        uint32_t const x = compare_detail::BitsOf(a), y = compare_detail::BitsOf(b);
        if (compare_detail::IsNaNBits(x) || compare_detail::IsNaNBits(y)) return op == kCompareNotEqual;
        return CompareOrder(op, compare_detail::ThreeWay(compare_detail::OrderKey(x), compare_detail::OrderKey(y)));
    } else {
        return CompareOrder(op, compare_detail::ThreeWay<int>(a, b));
    }
}

// The exact order of two texts: their code units as unsigned 32-bit numbers, the first differing
// unit deciding, else the shorter text first.
inline int CompareCodeUnits(std::wstring const& a, std::wstring const& b) {
    size_t const common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i) {
        auto const x = uint32_t(a[i]), y = uint32_t(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    return compare_detail::ThreeWay(a.size(), b.size());
}

// The relation of text a to text b under the code, exactly or ignoring ASCII case.
inline bool CompareStr(int32_t op, std::wstring const& a, std::wstring const& b, bool ignoreCase) {
    if (!IsCompareCode(op)) return false;
    int const order = ignoreCase ? Text::CompareIgnoreCase(a.c_str(), b.c_str()) : CompareCodeUnits(a, b);
    return CompareOrder(op, order);
}

}  // namespace vok
