// Single-value blobs: one float, int, bool, text or blob together with its type, as the
// extra-value modules and the array files carry a lone value.
//
// Layout (little-endian; offsets in bytes):
//   0  "VALE"      the four characters in reading order
//   4  int32 4
//   8  int32 type  1 float, 2 int, 3 bool, 4 text, 5 blob
//   12 the value: float32 (both zeros as four zero bytes) | int32 | one byte, 1 true 0 false |
//      int32 length L, then L 16-bit units (the low 16 bits of each character) |
//      int32 size S, then the S bytes
// Blob lengths: 16 for a float or int, 13 for a bool, 16 + 2L for a text, 16 + S for a blob.
// A reader ignores whatever follows the value.
//
// Reading converts the value to the target's type (the table in blobcodec.h; a float becomes
// an int truncated toward zero). A blob that is short, has another tag, a word other than 4, a
// type the target does not take, or a value that is cut short (a length or size that is
// negative or runs past the end) is rejected: false, and the target keeps its value. The
// target may be the very blob being read.
//
// Threads: no state; any thread may use its own blobs and values.
#pragma once

#include "platform/gmpi/blob.h"

#include <string>

class BlobValue {
public:
    BlobValue() = delete;

    // A text or blob too big for one blob (over 2 GiB) gives the empty blob, which no reader
    // accepts.
    static MpBlob CreateBlob(float value);
    static MpBlob CreateBlob(int value);
    static MpBlob CreateBlob(bool value);
    static MpBlob CreateBlob(std::wstring const& value);
    static MpBlob CreateBlob(MpBlob const& value);

    // True with the converted value stored; false with the value untouched.
    static bool GetValueType(MpBlob const& blob, float& value);
    static bool GetValueType(MpBlob const& blob, int& value);
    static bool GetValueType(MpBlob const& blob, bool& value);
    static bool GetValueType(MpBlob const& blob, std::wstring& value);
    static bool GetValueType(MpBlob const& blob, MpBlob& value);
};
