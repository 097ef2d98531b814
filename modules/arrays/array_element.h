// The five element types of the array modules (float, int, bool, text, blob) and everything that
// differs between them: value and element array types, pin data type, zero value, "ARAY" type
// code, the array and single-value blob codecs, how an element is added, removed and written
// back, the text an array list shows for a value, and the bytes a DSP pin carries. Every array
// family is one class template over these traits; a new element type costs one specialisation.
//
// Ownership: the text and blob arrays own their items; every item put in is a fresh heap copy
// and an element written back is overwritten with a copy, so no item ever shares storage with a
// pin. Threading: plain functions on the caller's arrays.
//
// Caps: an array that a module grows itself (padding, Add, Insert, Push) never passes
// kMaxArrayItems items or kMaxArrayBytes bytes encoded; sizes are counted in 64 bits. Arrays
// that arrive decoded are bounded by their blob and kept as they are.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <string>

#include "modules/types/arrayblob.h"
#include "modules/types/blobcodec.h"
#include "modules/types/valueblob.h"
#include "platform/gmpi/pin_traits.h"

namespace vok {

// At most this many items in an array a module grows itself (1,048,576).
inline constexpr int32_t kMaxArrayItems = 1 << 20;
// At most this many bytes in the encoded form of such an array (64 MiB).
inline constexpr int64_t kMaxArrayBytes = int64_t(64) << 20;
// The "ARAY" header in front of the items.
inline constexpr int64_t kArrayHeaderBytes = 16;
// Element pins an accessor makes at most: the plug-in layer takes pin indices below 65536, and
// the two fixed pins come first.
inline constexpr int32_t kMaxElementPins = (1 << 16) - 2;

template <typename T>
struct ArrayElement;

// What the five element types share, by the kind of array that holds them.
template <typename T>
struct ElementCommon {
    using Value = T;
    static constexpr int32_t kDatatype = gmpi::PinTraits<T>::datatype;
    static T Zero() { return gmpi::PinTraits<T>::zero(); }

    // The single-value ("VALE") blob of a value, and back (false: the value untouched).
    static MpBlob Pack(T const& value) { return BlobValue::CreateBlob(value); }
    static bool Unpack(MpBlob const& blob, T& value) { return BlobValue::GetValueType(blob, value); }

    // The bytes a DSP pin carries for a value.
    static int32_t WireSize(T const& value) { return gmpi::PinTraits<T>::size(value); }
    static void const* WireData(T const& value) { return gmpi::PinTraits<T>::data(value); }
};

// Float, int and bool: values in a ValueArrayType<T>, a fixed number of bytes per item.
template <typename T, int32_t TypeCode, int32_t ItemSize>
struct ValueElement : ElementCommon<T> {
    using Array = ValueArrayType<T>;
    static constexpr int32_t kTypeCode = TypeCode;

    static int64_t ItemBytes(T const&) { return ItemSize; }
    static int64_t ItemBytesAt(Array const&, int32_t) { return ItemSize; }
    static int64_t EncodedBytes(Array const& a) { return kArrayHeaderBytes + int64_t(ItemSize) * a.Count(); }

    // Item i; the zero value outside the array. Ref reads it where it lies (a value here).
    static T At(Array const& a, int32_t i) { return a.Item(i); }
    static T Ref(Array const& a, int32_t i) { return a.Item(i); }
    static bool Reserve(Array& a, int64_t n) { return a.IncreaseAllocatedStorage(n); }
    static bool Append(Array& a, T const& value) { return a.Add(value); }
    // Index rule of ValArray::Insert: below 0 or above the count appends.
    static bool Insert(Array& a, int32_t i, T const& value) { return a.Insert(i, value); }
    static void Remove(Array& a, int32_t i) { a.Remove(i); }
    // Keeps the first n items (n <= 0: none).
    static void Truncate(Array& a, int32_t n) {
        while (a.Count() > (n < 0 ? 0 : n)) a.Remove(a.Count() - 1);
    }
    // Drops the first n items in one pass.
    static void DropFirst(Array& a, int32_t n) {
        if (n <= 0) return;
        if (n >= a.Count()) {
            a.Clear();
            return;
        }
        Array rest(a.GrowBy());
        int32_t const keep = a.Count() - n;
        if (!rest.IncreaseAllocatedStorage(keep) || !rest.AddArray(a.Items() + n, keep)) {
            for (; n > 0; --n) a.Remove(0);  // no room for a second block: one at a time
            return;
        }
        a = std::move(rest);
    }
    static void Move(Array& a, int32_t from, int32_t to) { a.Move(from, to); }
    static void Clear(Array& a) { a.Clear(); }
    // Writes a value back into item i (0 <= i < count).
    static void Store(Array& a, int32_t i, T const& value) { a.Set(i, value); }

    static MpBlob Encode(Array const& a) { return BlobArrayData::CreateBlob(a.Items(), a.Count()); }
    static bool Decode(MpBlob const& blob, Array& a) { return BlobArrayData::GetArrayType(blob, &a); }
};

// Text and blob: heap copies owned by a vok::PtrArray<T>.
template <typename T, int32_t TypeCode>
struct ObjectElement : ElementCommon<T> {
    using Array = vok::PtrArray<T>;
    static constexpr int32_t kTypeCode = TypeCode;

    // Length word and contents; a text too long for any blob counts as past the cap.
    static int64_t ItemBytes(T const& value) {
        int64_t const bytes = blobcodec::ItemBytes(value);
        return bytes < 0 ? kMaxArrayBytes + 1 : bytes;
    }
    static int64_t ItemBytesAt(Array const& a, int32_t i) {
        T const* item = a.Item(i);
        return item != nullptr ? ItemBytes(*item) : 4;
    }
    static int64_t EncodedBytes(Array const& a) {
        int64_t bytes = kArrayHeaderBytes;
        for (int32_t i = 0; i < a.Count(); ++i) bytes += ItemBytesAt(a, i);
        return bytes;
    }

    static T At(Array const& a, int32_t i) { return Ref(a, i); }
    // The stored item itself, valid until the array changes.
    static T const& Ref(Array const& a, int32_t i) {
        static T const zero{};
        T const* item = a.Item(i);
        return item != nullptr ? *item : zero;
    }
    static bool Reserve(Array& a, int64_t n) { return a.IncreaseAllocatedStorage(n); }
    static bool Append(Array& a, T const& value) { return Insert(a, -1, value); }
    // A new heap copy of the value goes in; false (nothing changed) when there is no room.
    static bool Insert(Array& a, int32_t i, T const& value) {
        try {
            auto copy = std::make_unique<T>(value);
            if (!a.Insert(i, copy.get())) return false;
            copy.release();
            return true;
        } catch (std::bad_alloc const&) {
            return false;
        }
    }
    static void Remove(Array& a, int32_t i) { a.Remove(i, true); }
    static void Truncate(Array& a, int32_t n) {
        int32_t const keep = n < 0 ? 0 : n;
        if (a.Count() > keep) a.RemoveLast(a.Count() - keep, true);
    }
    static void DropFirst(Array& a, int32_t n) {
        if (n <= 0) return;
        if (n >= a.Count()) {
            a.Clear(true);
            return;
        }
        Array rest(a.GrowBy());
        if (!rest.IncreaseAllocatedStorage(a.Count() - n)) {
            for (; n > 0; --n) a.Remove(0, true);
            return;
        }
        for (int32_t i = n; i < a.Count(); ++i) rest.Add(a.Item(i));  // room reserved: cannot fail
        for (int32_t i = 0; i < n; ++i) delete a.Item(i);
        a.Clear(false);
        a = std::move(rest);
    }
    static void Move(Array& a, int32_t from, int32_t to) { a.Move(from, to); }
    static void Clear(Array& a) { a.Clear(true); }
    // The stored item's text or bytes become a copy of the value.
    static void Store(Array& a, int32_t i, T const& value) {
        try {
            if (T* item = a.Item(i)) *item = value;
        } catch (std::bad_alloc const&) {
            // the item keeps its old value
        }
    }

    static MpBlob Encode(Array const& a) { return BlobArrayData::CreateBlob(&a, a.Count()); }
    static bool Decode(MpBlob const& blob, Array& a) { return BlobArrayData::GetArrayType(blob, &a); }
};

template <>
struct ArrayElement<float> : ValueElement<float, 1, 4> {
    static std::wstring Text(float value);  // "%g"
};
template <>
struct ArrayElement<int> : ValueElement<int, 2, 4> {
    static std::wstring Text(int value);  // decimal, "-" before negative values
};
template <>
struct ArrayElement<bool> : ValueElement<bool, 3, 1> {
    static std::wstring Text(bool value);  // "true" or "false"
};
template <>
struct ArrayElement<std::wstring> : ObjectElement<std::wstring, 4> {
    static std::wstring Text(std::wstring const& value);  // the text itself
};
template <>
struct ArrayElement<MpBlob> : ObjectElement<MpBlob, 5> {
    static std::wstring Text(MpBlob const& value);  // "Data??" for every blob
};

// Whether one more item of the value keeps the array within the caps.
template <typename T>
bool ArrayHasRoomFor(typename ArrayElement<T>::Array const& a, T const& value) {
    using E = ArrayElement<T>;
    return a.Count() < kMaxArrayItems && E::EncodedBytes(a) + E::ItemBytes(value) <= kMaxArrayBytes;
}

// Cuts the array to n items (none for n <= 0) or pads it with copies of the value up to n, but
// never past the caps: the padding stops at kMaxArrayItems items or before the encoded array
// would pass kMaxArrayBytes.
template <typename T>
void FitArray(typename ArrayElement<T>::Array& a, int32_t n, T const& fill) {
    using E = ArrayElement<T>;
    int32_t const c = a.Count();
    if (n < c) {
        E::Truncate(a, n);
        return;
    }
    int64_t add = int64_t(n < kMaxArrayItems ? n : kMaxArrayItems) - c;
    int64_t const room = (kMaxArrayBytes - E::EncodedBytes(a)) / E::ItemBytes(fill);
    if (room < add) add = room;
    if (add <= 0) return;
    E::Reserve(a, c + add);  // one block; when refused, the appends below stop where room ends
    for (int64_t k = 0; k < add; ++k)
        if (!E::Append(a, fill)) return;
}

}  // namespace vok

// The element array of each element type, as the class names of the array modules spell it.
#define VOK_ARRAY_MEMBERS(prefix, Family)                   \
    prefix template class Family<float, ValueArrayType<float>>; \
    prefix template class Family<int, ValueArrayType<int>>;     \
    prefix template class Family<bool, ValueArrayType<bool>>;   \
    prefix template class Family<std::wstring, ValueArrayString>; \
    prefix template class Family<MpBlob, ValueArrayBlob>
