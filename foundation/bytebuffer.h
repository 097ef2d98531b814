// vok::ByteBuffer: the byte block under every blob encoding. Typed values are put into it and
// read back out at explicit byte offsets, in a chosen byte order (0 = little-endian, any
// other value = big-endian; every blob of the system is little-endian).
//
// Cursor: Position() is the callers' cursor. Every put and get takes its own offset; the
// callers pass the position and advance it themselves. The buffer never moves it.
//
// Size: the number of valid bytes, what a writer copies into its blob. A put that reaches
// past the size grows the block by the storage's growth rule and sets the size to
// offset + k (k = bytes written); the size never shrinks. Bytes between the old size and a
// put that starts beyond it are zero: no byte of the valid range is ever left unwritten.
//
// Guards: a put at a negative offset, or one the block cannot grow for, writes nothing
// (the array forms answer false). A get whose bytes do not lie wholly inside the size reads
// nothing: the scalar forms answer 0, the array forms answer false and leave the output
// untouched. Blob decoders check their counts first; this is the second line of defence.
//
// Float images: PutFloat builds the IEEE-754 binary32 image arithmetically (sign, biased
// exponent, 23-bit fraction) and writes both zeros as four zero bytes; infinities, NaNs
// (payload kept) and subnormals get their exact IEEE images, so every value round-trips
// through GetFloat except the sign of a zero. The array forms copy each float's own image.
//
// Threads: one owner at a time; nothing here locks.
#pragma once

#include "foundation/storage.h"

#include <cstdint>

namespace vok {

class ByteBuffer : public Buffer<unsigned char> {
public:
    static constexpr int kLittleEndian = 0;
    static constexpr int kBigEndian = 1;

    // `size` zeroed bytes (none for size < 1), growth step `growBy`, little-endian.
    explicit ByteBuffer(int size = 0, int growBy = 8) : Buffer<unsigned char>(size, growBy) {}
    // A copy of `size` bytes at `data` (a blob's bytes), little-endian.
    ByteBuffer(unsigned char const* data, int size, int growBy) : Buffer<unsigned char>(data, size, growBy) {}

    int GetByteOrder() const { return byteOrder_; }
    void SetByteOrder(int order) { byteOrder_ = order; }
    bool IsBigEndian() const { return byteOrder_ != kLittleEndian; }

    // --- Scalars ---------------------------------------------------------------------------
    void PutInt(int offset, int value);
    int GetInt(int offset) const;
    void PutFloat(int offset, float value);
    float GetFloat(int offset) const;
    // One byte: 1 for true, 0 for false.
    void PutBool(int offset, bool value);
    // The marker's bytes least significant first in either byte order: 0x59415241 is "ARAY".
    void PutMarker4(int offset, unsigned int marker);

    // --- Arrays (n < 1 or null values: nothing, false) --------------------------------------
    bool PutIntArray(int offset, int const* values, int n);
    bool GetIntArray(int offset, int* values, int n) const;
    bool PutFloatArray(int offset, float const* values, int n);
    bool GetFloatArray(int offset, float* values, int n) const;
    bool PutBoolArray(int offset, bool const* values, int n);
    // n 16-bit units, each the low 16 bits of one wide character; no length, no terminator.
    bool PutText(int offset, wchar_t const* text, int n);
    // n 16-bit units, each zero-extended to one wide character; no terminator is added.
    bool GetText(int offset, wchar_t* text, int n) const;

    // --- The float image rule, on its own ----------------------------------------------------
    // The 32-bit image PutFloat writes (both zeros give 0).
    static uint32_t FloatImage(float value);
    // The value GetFloat reads from an image (an image of a zero with its sign set gives +0).
    static float FloatFromImage(uint32_t image);

private:
    // k writable bytes at offset, growing the size to cover them; null (nothing changed) for a
    // negative offset or when the room cannot be had.
    unsigned char* Reserve(int offset, int64_t k);
    // k readable bytes at offset, or null when they do not lie wholly inside the size.
    unsigned char const* Peek(int offset, int64_t k) const;

    void Store32(unsigned char* p, uint32_t v) const;
    uint32_t Load32(unsigned char const* p) const;

    int32_t byteOrder_ = kLittleEndian;
};

}  // namespace vok
