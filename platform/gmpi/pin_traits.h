// Pin data types and the value traits of the five value types (float, int, bool, text, blob):
// pin type code, zero value, change test and the bytes on the wire.
// Ownership: byte views point into the value they were taken from. Threading: pure functions.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "platform/gmpi/blob.h"

namespace gmpi {

// Pin data types.
inline constexpr int32_t MP_ENUM = 0;     // list choice, an int32
inline constexpr int32_t MP_STRING = 1;   // wide text, 4 bytes per character, no terminator
inline constexpr int32_t MP_MIDI = 2;     // MIDI message bytes
inline constexpr int32_t MP_BOOL = 4;     // 1 byte
inline constexpr int32_t MP_AUDIO = 5;    // audio buffer
inline constexpr int32_t MP_FLOAT32 = 6;  // 4 bytes
inline constexpr int32_t MP_INT32 = 8;    // 4 bytes
inline constexpr int32_t MP_BLOB = 10;    // its bytes

// Pin directions.
inline constexpr int32_t MP_IN = 0;
inline constexpr int32_t MP_OUT = 1;

static_assert(sizeof(wchar_t) == 4, "text pins carry 32-bit characters");

// Whether a value of size bytes is well-formed for a pin of the data type.
constexpr bool IsValidValueSize(int32_t datatype, int32_t size) {
    switch (datatype) {
        case MP_ENUM:
        case MP_FLOAT32:
        case MP_INT32: return size == 4;
        case MP_BOOL: return size == 1;
        case MP_STRING: return size >= 0 && size % 4 == 0;
        case MP_BLOB: return size >= 0;
        case MP_MIDI: return size >= 1;
        default: return false;
    }
}

template <typename T>
struct PinTraits;

// Shared by the two 4-byte number types.
template <typename T, int32_t Datatype>
struct FourBytePinTraits {
    static constexpr int32_t datatype = Datatype;
    static T zero() { return T(0); }
    static bool equal(T a, T b) { return a == b; }  // IEEE for float: a NaN never equals
    static int32_t size(T const&) { return 4; }
    static void const* data(T const& v) { return &v; }
    static bool decode(void const* bytes, int32_t size, T& out) {
        if (size != 4 || bytes == nullptr) return false;
        std::memcpy(&out, bytes, 4);
        return true;
    }
};

// IEEE equality (a NaN never equals, +0 equals -0), worked out on the bits so that it holds
// whatever the floating-point mode: parts run with denormals counted as zero, under which a plain
// compare would call a denormal equal to 0 and never send it.
template <>
struct PinTraits<float> : FourBytePinTraits<float, MP_FLOAT32> {
    static bool equal(float a, float b) {
        uint32_t x = 0, y = 0;
        std::memcpy(&x, &a, 4);
        std::memcpy(&y, &b, 4);
        auto const isNaN = [](uint32_t bits) { return (bits & 0x7FFFFFFFu) > 0x7F800000u; };
        if (isNaN(x) || isNaN(y)) return false;
        return x == y || ((x | y) & 0x7FFFFFFFu) == 0;
    }
};
template <>
struct PinTraits<int> : FourBytePinTraits<int, MP_INT32> {};

template <>
struct PinTraits<bool> {
    static constexpr int32_t datatype = MP_BOOL;
    static bool zero() { return false; }
    static bool equal(bool a, bool b) { return a == b; }
    static int32_t size(bool const&) { return 1; }
    static void const* data(bool const& v) { return v ? &kTrue : &kFalse; }
    static bool decode(void const* bytes, int32_t size, bool& out) {
        if (size != 1 || bytes == nullptr) return false;
        out = *static_cast<unsigned char const*>(bytes) != 0;
        return true;
    }
    static constexpr unsigned char kTrue = 1;
    static constexpr unsigned char kFalse = 0;
};

template <>
struct PinTraits<std::wstring> {
    static constexpr int32_t datatype = MP_STRING;
    static std::wstring zero() { return {}; }
    static bool equal(std::wstring const& a, std::wstring const& b) { return a == b; }  // length and code units
    static int32_t size(std::wstring const& v) { return int32_t(v.size() * sizeof(wchar_t)); }
    static void const* data(std::wstring const& v) { return v.data(); }
    static bool decode(void const* bytes, int32_t size, std::wstring& out) {
        if (size < 0 || size % 4 != 0 || (size > 0 && bytes == nullptr)) return false;
        std::wstring text(size_t(size / 4), L'\0');
        if (size > 0) std::memcpy(text.data(), bytes, size_t(size));
        out = std::move(text);
        return true;
    }
};

template <>
struct PinTraits<MpBlob> {
    static constexpr int32_t datatype = MP_BLOB;
    static MpBlob zero() { return {}; }
    static bool equal(MpBlob const& a, MpBlob const& b) { return a == b; }
    static int32_t size(MpBlob const& v) { return v.getSize(); }
    static void const* data(MpBlob const& v) { return v.getData(); }
    static bool decode(void const* bytes, int32_t size, MpBlob& out) {
        if (size < 0 || (size > 0 && bytes == nullptr)) return false;
        out.setValueRaw(size, bytes);
        return true;
    }
};

}  // namespace gmpi
