// The five value types of the typed families, for typed tests: the identifier word of each, and
// two sample values: x differs from the zero value, y from x (for bool, y is the zero value).
#pragma once

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gmpi/blob.h"
#include "platform/gmpi/pin_traits.h"
#include "platform/host/host_services.h"

namespace vokt {

template <typename T>
struct ValueKind;

template <>
struct ValueKind<float> {
    static constexpr wchar_t const* word = L"Float";
    static float x() { return 1.5f; }
    static float y() { return -2.25f; }
};
template <>
struct ValueKind<int> {
    static constexpr wchar_t const* word = L"Int";
    static int x() { return INT_MIN; }
    static int y() { return 7; }
};
template <>
struct ValueKind<bool> {
    static constexpr wchar_t const* word = L"Bool";
    static bool x() { return true; }
    static bool y() { return false; }
};
template <>
struct ValueKind<std::wstring> {
    static constexpr wchar_t const* word = L"String";
    static std::wstring x() { return L"abc"; }
    static std::wstring y() { return L"\u00e9\u20ac"; }
};
template <>
struct ValueKind<MpBlob> {
    static constexpr wchar_t const* word = L"Blob";
    static MpBlob x() {
        unsigned char const bytes[] = {1, 2, 3};
        return MpBlob(3, bytes);
    }
    static MpBlob y() {
        unsigned char const bytes[] = {9};
        return MpBlob(1, bytes);
    }
};

// An identifier of a typed family: the stem and the type's word.
template <typename T>
std::wstring TypedId(std::wstring const& stem) {
    return stem + ValueKind<T>::word;
}

template <typename T>
T Zero() {
    return gmpi::PinTraits<T>::zero();
}

// Values compared as their bytes on the wire (a NaN equals itself, -0 differs from 0).
template <typename T>
vok::host::Bytes Wire(T const& value) {
    return vok::host::EncodeValue(value);
}
template <typename T>
std::vector<vok::host::Bytes> Wire(std::vector<T> const& values) {
    std::vector<vok::host::Bytes> bytes;
    for (T const& v : values) bytes.push_back(Wire(v));
    return bytes;
}

using AllValueTypes = ::testing::Types<float, int, bool, std::wstring, MpBlob>;

}  // namespace vokt
