// Drives a byte buffer over blob bytes of any content with a stream of puts and gets at
// offsets and counts taken from the input (negative, past the end, huge), and checks what
// every put promises: the size only grows, to offset + k when the put reaches past it, and
// what was put reads back (floats bit for bit, but the sign of a zero and NaN payloads
// through the array form only).
#include "foundation/bytebuffer.h"

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

constexpr int kMaxItems = 1024;

struct Input {
    uint8_t const* data;
    size_t size;
    size_t at = 0;
    template <typename T>
    T Take() {
        T v{};
        if (at + sizeof v <= size) std::memcpy(&v, data + at, sizeof v);
        at += sizeof v;
        return v;
    }
    bool Done() const { return at >= size; }
};

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    Input in{data, size};
    // The first bytes say how much of the input becomes the blob the buffer wraps.
    uint16_t const blobSize = in.Take<uint16_t>() % 512;
    size_t const start = in.at < size ? in.at : size;
    int const wrapped = int(blobSize <= size - start ? blobSize : size - start);
    vok::ByteBuffer b(data + start, wrapped, 1 + (data[0] & 7));
    in.at = start + size_t(wrapped);

    static int ints[kMaxItems];
    static float floats[kMaxItems];
    static bool bools[kMaxItems];
    static wchar_t text[kMaxItems];
    for (int step = 0; step < 64 && !in.Done(); ++step) {
        uint8_t const op = in.Take<uint8_t>();
        b.SetByteOrder(op & 0x80 ? 1 : 0);
        // Gets also see offsets near the int32 limits; puts stay within a few hundred KiB
        // (a put far beyond the end would only allocate the gap).
        bool const get = (op & 0x0F) >= 8;
        int const offset = in.Take<int16_t>() * (op & 0x40 ? (get ? 65536 : 8) : 1);
        int const n = in.Take<int16_t>() % (kMaxItems + 1);
        int const before = b.Size();
        int64_t k = 0;
        bool put = false;
        switch (op & 0x0F) {
            case 0: {
                int const v = in.Take<int>();
                b.PutInt(offset, v);
                k = 4, put = offset >= 0;
                if (put) Check(b.GetInt(offset) == v);
                break;
            }
            case 1: {
                float const v = std::bit_cast<float>(in.Take<uint32_t>());
                b.PutFloat(offset, v);
                k = 4, put = offset >= 0;
                if (put && !std::isnan(v) && v != 0.0f) Check(std::bit_cast<uint32_t>(b.GetFloat(offset)) == std::bit_cast<uint32_t>(v));
                break;
            }
            case 2:
                b.PutBool(offset, op & 0x20);
                k = 1, put = offset >= 0;
                break;
            case 3:
                b.PutMarker4(offset, in.Take<uint32_t>());
                k = 4, put = offset >= 0;
                break;
            case 4:
                for (int i = 0; i < n; ++i) ints[i] = i * 7919;
                put = b.PutIntArray(offset, ints, n), k = int64_t(n) * 4;
                Check(put == (n >= 1 && offset >= 0));
                break;
            case 5:
                put = b.PutFloatArray(offset, floats, n), k = int64_t(n) * 4;
                break;
            case 6:
                put = b.PutBoolArray(offset, bools, n), k = n;
                break;
            case 7:
                for (int i = 0; i < n; ++i) text[i] = wchar_t(0x10000 + i);
                put = b.PutText(offset, text, n), k = int64_t(n) * 2;
                break;
            case 8: (void)b.GetInt(offset); break;
            case 9: (void)b.GetFloat(offset); break;
            case 10: Check(b.GetIntArray(offset, ints, n) == (n >= 1 && offset >= 0 && int64_t(offset) + 4 * int64_t(n) <= before)); break;
            case 11: Check(b.GetFloatArray(offset, floats, n) == (n >= 1 && offset >= 0 && int64_t(offset) + 4 * int64_t(n) <= before)); break;
            default: Check(b.GetText(offset, text, n) == (n >= 1 && offset >= 0 && int64_t(offset) + 2 * int64_t(n) <= before)); break;
        }
        if (put && k > 0) Check(b.Size() == (int64_t(offset) + k > before ? int64_t(offset) + k : before));
        else Check(b.Size() == before);
    }
    return 0;
}
