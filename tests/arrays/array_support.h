// What the array module tests share: the five members (element type, identifier suffix and some
// values of each), building and reading "ARAY" blobs, and a name for each member in test output.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "modules/arrays/array_accessors.h"
#include "modules/arrays/array_allocators.h"
#include "modules/arrays/array_element.h"
#include "modules/arrays/array_indexers.h"
#include "modules/arrays/array_list.h"
#include "modules/arrays/extra_value.h"
#include "support/hosts.h"

inline void PrintTo(MpBlob const& blob, std::ostream* out) {
    *out << "blob[" << blob.getSize() << "]";
    if (blob.getSize() <= 32) {
        *out << " {";
        for (int32_t i = 0; i < blob.getSize(); ++i) *out << (i ? " " : "") << int(blob.getData()[i]);
        *out << "}";
    }
}

namespace arrayt {

// Each family's member for an element type.
template <typename T>
using ElementArray = typename vok::ArrayElement<T>::Array;
template <typename T>
using Fixed = SemGuiArrayAllocator<T, ElementArray<T>>;
template <typename T>
using Dynamic = SemGuiArrayDynamicAllocator<T, ElementArray<T>>;
template <typename T>
using State = SemGuiArrayStateAllocator<T, ElementArray<T>>;
template <typename T>
using GuiAccessor = SemGuiArrayAccessor<T, ElementArray<T>>;
template <typename T>
using DspAccessor = SemDspArrayAccessor<T, ElementArray<T>>;
template <typename T>
using GuiIndexer = SemGuiArrayIndexer<T, ElementArray<T>>;
template <typename T>
using DspIndexer = SemDspArrayIndexer<T, ElementArray<T>>;
template <typename T>
using List = SemGuiArrayList<T, ElementArray<T>>;

inline MpBlob BlobOf(std::string_view bytes) { return MpBlob(int32_t(bytes.size()), bytes.data()); }

// The members: the suffix of their identifiers, six values (some of them equal to the zero
// value), a default that is none of them and another value that differs from the second.
template <typename T>
struct Member;
template <>
struct Member<float> {
    static constexpr wchar_t const* kSuffix = L"Float";
    static std::vector<float> Values() { return {0.5f, 0.25f, -3.0f, 0.0f, 1e-07f, 2.0f}; }
    static float Default() { return 1.5f; }
    static float Other() { return 0.75f; }
};
template <>
struct Member<int> {
    static constexpr wchar_t const* kSuffix = L"Int";
    static std::vector<int> Values() { return {10, 20, -30, 0, 50, 60}; }
    static int Default() { return 7; }
    static int Other() { return 99; }
};
template <>
struct Member<bool> {
    static constexpr wchar_t const* kSuffix = L"Bool";
    static std::vector<bool> Values() { return {true, false, false, true, false, true}; }
    static bool Default() { return true; }
    static bool Other() { return true; }
};
template <>
struct Member<std::wstring> {
    static constexpr wchar_t const* kSuffix = L"String";
    static std::vector<std::wstring> Values() { return {L"abc", L"", L"Привет", L"中", L"x,y", L"<value>"}; }
    static std::wstring Default() { return L"dflt"; }
    static std::wstring Other() { return L"новый"; }
};
template <>
struct Member<MpBlob> {
    static constexpr wchar_t const* kSuffix = L"Blob";
    static std::vector<MpBlob> Values() {
        return {BlobOf("a"), MpBlob(), BlobOf(std::string_view("\0\1\2", 3)), BlobOf("ARAY"), BlobOf("xyz"), BlobOf("6")};
    }
    static MpBlob Default() { return BlobOf("DEF"); }
    static MpBlob Other() { return BlobOf("other"); }
};

using Members = ::testing::Types<float, int, bool, std::wstring, MpBlob>;

struct MemberNames {
    template <typename T>
    static std::string GetName(int) {
        std::wstring_view suffix = Member<T>::kSuffix;
        return std::string(suffix.begin(), suffix.end());
    }
};

// A value that differs from the one given.
template <typename T>
T DifferentFrom(T const& value) {
    if constexpr (std::is_same_v<T, bool>)
        return !value;
    else
        return value == Member<T>::Other() ? Member<T>::Default() : Member<T>::Other();
}

// The identifier of a family's member: "VokArrayAllocatorGui" + "Float".
template <typename T>
std::wstring Id(std::wstring_view family) {
    return std::wstring(family) + Member<T>::kSuffix;
}

template <typename T>
std::vector<T> Take(size_t n) {
    std::vector<T> values = Member<T>::Values();
    values.resize(n, Member<T>::Values().back());
    return values;
}

// The "ARAY" blob of the items, in the member's own type code.
template <typename T>
MpBlob ArrayOf(std::vector<T> const& items) {
    using E = vok::ArrayElement<T>;
    typename E::Array array;
    for (T const& item : items) E::Append(array, item);
    return E::Encode(array);
}

// The items of an "ARAY" blob read as the member's type; nullopt when it is rejected.
template <typename T>
std::optional<std::vector<T>> ItemsOf(MpBlob const& blob) {
    using E = vok::ArrayElement<T>;
    typename E::Array array;
    if (!E::Decode(blob, array)) return std::nullopt;
    std::vector<T> items;
    for (int32_t i = 0; i < array.Count(); ++i) items.push_back(E::At(array, i));
    return items;
}

// Blobs that no array module takes.
inline std::vector<MpBlob> Undecodable() {
    MpBlob truncated = ArrayOf<int>({1, 2, 3});
    truncated.setValueRaw(truncated.getSize() - 2, truncated.getData());
    return {MpBlob(), BlobOf("not an array"), BlobOf(std::string_view("VALE\4\0\0\0\2\0\0\0\3\0\0\0", 16)), truncated};
}

// Each scenario runs on a quiet host and on one that echoes every value straight back.
inline constexpr bool kEchoModes[] = {false, true};

}  // namespace arrayt
