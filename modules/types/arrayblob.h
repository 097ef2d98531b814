// Array blobs: a typed array of floats, ints, bools, texts or blobs in one blob, as the array
// modules publish and read their arrays, and the element arrays those modules hold.
//
// Layout (little-endian; offsets in bytes):
//   0  "ARAY"      the four characters in reading order
//   4  int32 8
//   8  int32 type  1 float, 2 int, 3 bool, 4 text, 5 blob
//   12 int32 n     item count
//   16 the n items: float32 (its four bytes as they are) | int32 | one byte, 1 true 0 false |
//      int32 length L, then L 16-bit units (the low 16 bits of each character) |
//      int32 size S, then the S bytes
// Nothing follows the last item. An empty array is the 16-byte header with n = 0.
//
// Reading converts each item to the target's element type (the table in blobcodec.h; a float
// becomes an int rounded to the nearest, halves to even). A reader accepts a blob only whole:
// a blob that is short, has another tag, a word other than 8, a type the target does not take,
// or whose count, text lengths or blob sizes are negative or run past its end is rejected —
// false, the target empty. Nothing is allocated for more items than the blob can hold, and the
// target may hold the very blob being read.
//
// Threads: no state; any thread may use its own blobs and arrays.
#pragma once

#include "foundation/storage.h"
#include "platform/gmpi/blob.h"

#include <string>

// The element arrays of the array modules.
template <typename T>
using ValueArrayType = vok::ValArray<T>;        // T = float, int, bool
using ValueArrayString = vok::PtrArray<std::wstring>;  // owns its strings
using ValueArrayBlob = vok::PtrArray<MpBlob>;          // owns its blobs

class BlobArrayData {
public:
    BlobArrayData() = delete;

    // The first n items (n < 1, or no items: an empty array). Null entries of a pointer array
    // are written as an empty text or blob; n beyond its count is cut to the count. An array
    // too big for one blob (over 2 GiB) gives the empty blob, which no reader accepts.
    static MpBlob CreateBlob(float const* values, int n);
    static MpBlob CreateBlob(int const* values, int n);
    static MpBlob CreateBlob(bool const* values, int n);
    static MpBlob CreateBlob(vok::PtrArray<std::wstring> const* array, int n);
    static MpBlob CreateBlob(vok::PtrArray<MpBlob> const* array, int n);

    // Decodes into the array (its previous items are released); false, the array empty, for a
    // blob that is rejected. A null array answers false.
    static bool GetArrayType(MpBlob const& blob, ValueArrayType<float>* out);
    static bool GetArrayType(MpBlob const& blob, ValueArrayType<int>* out);
    static bool GetArrayType(MpBlob const& blob, ValueArrayType<bool>* out);
    static bool GetArrayType(MpBlob const& blob, ValueArrayString* out);
    static bool GetArrayType(MpBlob const& blob, ValueArrayBlob* out);
};
