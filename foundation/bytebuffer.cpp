/*
 * Implements the ByteBuffer puts and gets. Every access first asks Reserve (for writes) or Peek
 * (for reads) for one pointer covering its whole byte range, and does nothing when that pointer is
 * null, so a call moves either all of its bytes or none. 32-bit words pass through Store32 and
 * Load32, which apply the buffer's byte order on top of the little-endian primitives. Scalar
 * floats go through FloatImage and FloatFromImage, which rebuild the binary32 layout
 * arithmetically; the float arrays copy each float's bit pattern directly.
 */
#include "foundation/bytebuffer.h"

#include "foundation/byteorder.h"
#include "foundation/numeric.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace vok {

// The NaN and infinity paths and the float arrays copy the machine's own float bits, which match
// the arithmetic images only when float is IEEE-754 binary32.
static_assert(std::numeric_limits<float>::is_iec559, "float images assume IEEE-754 binary32");

using byteorder::LoadLittle32;
using byteorder::StoreLittle32;

// --- Block access ------------------------------------------------------------------------

unsigned char* ByteBuffer::Reserve(int offset, int64_t k) {
    if (offset < 0 || k < 1) return nullptr;
    // The end is summed in 64 bits so a large offset plus count cannot wrap; offset 2147483644
    // with k = 8 gives end 2147483652, above INT32_MAX, so the call fails before EnsureSize is
    // asked to grow.
    int64_t const end = int64_t(offset) + k;
    if (end > INT32_MAX || !EnsureSize(end)) return nullptr;
    return Items() + offset;
}

unsigned char const* ByteBuffer::Peek(int offset, int64_t k) const {
    if (offset < 0 || k < 1 || int64_t(offset) + k > Size()) return nullptr;
    return Items() + offset;
}

void ByteBuffer::Store32(unsigned char* p, uint32_t v) const {
    // On a big-endian buffer the word is swapped before the little-endian store, so PutInt(0,
    // 0x01020304) writes 04 03 02 01 in little order and 01 02 03 04 in big order; Load32 applies
    // the same swap to undo it.
    StoreLittle32(p, IsBigEndian() ? __builtin_bswap32(v) : v);
}

uint32_t ByteBuffer::Load32(unsigned char const* p) const {
    uint32_t const v = LoadLittle32(p);
    return IsBigEndian() ? __builtin_bswap32(v) : v;
}

// --- Float images --------------------------------------------------------------------------

uint32_t ByteBuffer::FloatImage(float value) {
    if (value == 0.0f) return 0;  // both zeros: four zero bytes
    if (std::isnan(value)) return std::bit_cast<uint32_t>(value);
    uint32_t const sign = std::signbit(value) ? 0x80000000u : 0u;
    if (std::isinf(value)) return sign | 0x7F800000u;
    double const magnitude = std::fabs(double(value));
    int e = 0;
    double const m = std::frexp(magnitude, &e);  // magnitude = m * 2^e, m in [0.5, 1)
    // For 1.0f frexp gives m = 0.5 and e = 1, so biased = 127; the significand ldexp(0.5, 24) =
    // 0x800000 loses its top bit to the mask, giving 0x3F800000.
    int const biased = e + 126;
    // The smallest normal, 2^-126, gives e = -125 and biased = 1 and stays on this path; 2^-149
    // gives biased = -22 and falls through, where ldexp(2^-149, 149) = 1 becomes image 1.
    if (biased >= 1) {
        // 24 significant bits, the top one implied by the exponent.
        uint32_t const significand = TruncateTo<uint32_t>(std::ldexp(m, 24));
        return sign | uint32_t(biased) << 23 | (significand & 0x7FFFFFu);
    }
    // Below the smallest normal: exponent 0 and the value in units of 2^-149.
    return sign | TruncateTo<uint32_t>(std::ldexp(magnitude, 149));
}

float ByteBuffer::FloatFromImage(uint32_t image) {
    uint32_t const exponent = (image >> 23) & 0xFFu;
    uint32_t const fraction = image & 0x7FFFFFu;
    if (exponent == 0 && fraction == 0) return 0.0f;
    if (exponent == 0xFF) return std::bit_cast<float>(image);  // infinities and NaNs as they are
    // Exponent 0 reads the fraction as a count of 2^-149, so image 1 is 2^-149; any other exponent
    // adds the implied leading 1, so 0x3F800000 gives (1 + 0) * 2^(127 - 127) = 1.
    double const magnitude = exponent == 0 ? std::ldexp(double(fraction), -149)
                                           : std::ldexp(1.0 + std::ldexp(double(fraction), -23), int(exponent) - 127);
    return float((image >> 31) != 0 ? -magnitude : magnitude);  // exact: the value fits a float
}

// --- Scalars -----------------------------------------------------------------------------------

void ByteBuffer::PutInt(int offset, int value) {
    if (unsigned char* p = Reserve(offset, 4)) Store32(p, uint32_t(value));
}

int ByteBuffer::GetInt(int offset) const {
    unsigned char const* p = Peek(offset, 4);
    return p ? int(Load32(p)) : 0;
}

void ByteBuffer::PutFloat(int offset, float value) {
    if (unsigned char* p = Reserve(offset, 4)) Store32(p, FloatImage(value));
}

float ByteBuffer::GetFloat(int offset) const {
    unsigned char const* p = Peek(offset, 4);
    return p ? FloatFromImage(Load32(p)) : 0.0f;
}

void ByteBuffer::PutBool(int offset, bool value) {
    if (unsigned char* p = Reserve(offset, 1)) *p = value ? 1 : 0;
}

void ByteBuffer::PutMarker4(int offset, unsigned int marker) {
    // Calls StoreLittle32 directly instead of Store32, which is how markers bypass the byte-order
    // flag.
    if (unsigned char* p = Reserve(offset, 4)) StoreLittle32(p, marker);
}

// --- Arrays ------------------------------------------------------------------------------------

bool ByteBuffer::PutIntArray(int offset, int const* values, int n) {
    if (n < 1 || !values) return false;
    // The byte count is formed in 64 bits so n * 4 cannot overflow int before Reserve checks it
    // against INT32_MAX.
    unsigned char* p = Reserve(offset, int64_t(n) * 4);
    if (!p) return false;
    for (int i = 0; i < n; ++i, p += 4) Store32(p, uint32_t(values[i]));
    return true;
}

bool ByteBuffer::GetIntArray(int offset, int* values, int n) const {
    if (n < 1 || !values) return false;
    unsigned char const* p = Peek(offset, int64_t(n) * 4);
    if (!p) return false;
    for (int i = 0; i < n; ++i, p += 4) values[i] = int(Load32(p));
    return true;
}

bool ByteBuffer::PutFloatArray(int offset, float const* values, int n) {
    if (n < 1 || !values) return false;
    unsigned char* p = Reserve(offset, int64_t(n) * 4);
    if (!p) return false;
    // Unlike PutFloat, this copies the bit pattern unchanged, so -0.0f keeps its sign bit here
    // while PutFloat writes four zero bytes.
    for (int i = 0; i < n; ++i, p += 4) Store32(p, std::bit_cast<uint32_t>(values[i]));
    return true;
}

bool ByteBuffer::GetFloatArray(int offset, float* values, int n) const {
    if (n < 1 || !values) return false;
    unsigned char const* p = Peek(offset, int64_t(n) * 4);
    if (!p) return false;
    for (int i = 0; i < n; ++i, p += 4) values[i] = std::bit_cast<float>(Load32(p));
    return true;
}

bool ByteBuffer::PutBoolArray(int offset, bool const* values, int n) {
    if (n < 1 || !values) return false;
    unsigned char* p = Reserve(offset, n);
    if (!p) return false;
    std::memcpy(p, values, size_t(n));
    return true;
}

bool ByteBuffer::PutText(int offset, wchar_t const* text, int n) {
    if (n < 1 || !text) return false;
    unsigned char* p = Reserve(offset, int64_t(n) * 2);
    if (!p) return false;
    bool const big = IsBigEndian();
    for (int i = 0; i < n; ++i, p += 2) {
        uint16_t const unit = uint16_t(uint32_t(text[i]) & 0xFFFFu);
        // For L'A' (0x41), a little-endian buffer gets the bytes 41 00 and a big-endian one gets
        // 00 41; GetText reads the same pair back.
        p[big ? 1 : 0] = uint8_t(unit);
        p[big ? 0 : 1] = uint8_t(unit >> 8);
    }
    return true;
}

bool ByteBuffer::GetText(int offset, wchar_t* text, int n) const {
    if (n < 1 || !text) return false;
    unsigned char const* p = Peek(offset, int64_t(n) * 2);
    if (!p) return false;
    bool const big = IsBigEndian();
    for (int i = 0; i < n; ++i, p += 2) text[i] = wchar_t(uint32_t(p[big ? 1 : 0]) | uint32_t(p[big ? 0 : 1]) << 8);
    return true;
}

}  // namespace vok
