// The operand kinds of the compare modules, for their tests: the identifier of a module by its
// operand and value types, and for each operand type a pair lo < hi (by the order the operators
// use: signed ints, false before true, texts by code unit).
#pragma once

#include <climits>
#include <string>
#include <type_traits>

#include "value_kinds.h"

namespace vokt {

template <typename In>
struct CompareOperand {
    static In lo() { return ValueKind<In>::y(); }
    static In hi() { return ValueKind<In>::x(); }
};
template <>
struct CompareOperand<float> {
    static float lo() { return -2.5f; }
    static float hi() { return 1.0f; }
};
template <>
struct CompareOperand<int> {
    static int lo() { return -1; }  // below 1 only as a signed number
    static int hi() { return 1; }
};
template <>
struct CompareOperand<bool> {
    static bool lo() { return false; }
    static bool hi() { return true; }
};
template <>
struct CompareOperand<std::wstring> {
    static std::wstring lo() { return L"ab"; }  // a prefix comes first
    static std::wstring hi() { return L"abc"; }
};

// "<stem><In>" and, when the value type differs from the operands', its word after.
template <typename In, typename Value>
std::wstring CompareId(std::wstring const& stem) {
    std::wstring id = stem + ValueKind<In>::word;
    if (!std::is_same_v<In, Value>) id += ValueKind<Value>::word;
    return id;
}

}  // namespace vokt
