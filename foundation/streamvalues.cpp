/*
 * Reads and writes fixed-width header values through a byte buffer laid over a Stream. A read
 * advances m_cursor. When the cursor passes m_filled, the number of bytes already taken from the
 * stream, Available first checks that the stream still holds the missing bytes, Reserve then grows
 * the buffer, and Pull appends those bytes from the stream's current position. Writes only grow
 * the buffer and advance the cursor until WriteToStream hands over the first m_cursor bytes.
 * Numbers pass through ReadOrdered and WriteOrdered, which apply the byte-order flag, while
 * markers keep a fixed little-endian layout.
 */
#include "foundation/streamvalues.h"

#include "foundation/byteorder.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <new>
#include <type_traits>

namespace vok {

namespace {

// Upper bound for the buffer size and for any cursor end, so sizes still fit the int that
// GetBufferSize returns.
constexpr long long kMaxBuffer = INT32_MAX;

}  // namespace

StreamValues::StreamValues(Stream* stream, int bufferSize, bool bigEndian) : m_stream(stream), m_bigEndian(bigEndian) {
    // Seek adds offsets from the beginning to this base, so buffer offset 0 maps to the stream
    // position at construction.
    if (stream) m_base = stream->GetPosition();
    // The long long sum and the clamp keep bufferSize + 1 from overflowing: 64 gives 65 bytes,
    // INT32_MAX gives INT32_MAX.
    if (bufferSize > 0) AllocateStorage((int)std::min<long long>((long long)bufferSize + 1, kMaxBuffer));
}

void StreamValues::Reset() {
    // m_filled is left alone, so reading again after Reset reuses the bytes already taken instead
    // of pulling them from the stream a second time.
    m_cursor = 0;
    if (!m_buffer.empty()) m_buffer[0] = 0;
}

void StreamValues::AllocateStorage(int size) {
    if (size < 1) {
        // Swapping with an empty vector releases the capacity too; resize(0) alone would keep it.
        std::vector<unsigned char>().swap(m_buffer);
    } else {
        try {
            m_buffer.resize(size_t(size), 0);
        } catch (std::bad_alloc const&) {
            // On allocation failure the buffer keeps its old size, so the clamps below have
            // nothing to cut.
            return;
        }
    }
    long long const now = (long long)m_buffer.size();
    // Shrinking must pull both counters inside the new size, or later memcpy calls would reach
    // past the buffer.
    m_cursor = std::min(m_cursor, now);
    m_filled = std::min(m_filled, now);
}

// ---------------------------------------------------------------------------------------
// Buffer management

bool StreamValues::Reserve(long long end, long long step) {
    long long const size = (long long)m_buffer.size();
    if (end <= size) return true;
    if (end > kMaxBuffer) return false;
    // Grows at least to end and otherwise by step, capped: size 100, end 101, step 8 gives 108;
    // end 200 gives 200.
    long long const grown = std::max(end, std::min(size + step, kMaxBuffer));
    try {
        m_buffer.resize(size_t(grown), 0);
    } catch (std::bad_alloc const&) {
        return false;
    }
    return true;
}

bool StreamValues::Available(long long missing) {
    if (!m_stream) return false;
    // Counts from a file header must not size anything beyond what the file holds.
    long long const position = m_stream->GetPosition();
    long long const length = m_stream->GetLength();
    // Example: length 1000, position 990, missing 20 fails, so the buffer is never grown for bytes
    // the stream lacks.
    return position >= 0 && missing <= length - position;
}

bool StreamValues::Pull(long long end) {
    long long const missing = end - m_filled;
    if (missing <= 0) return true;
    // Callers run Available first, which has already refused a null stream, so m_stream is set
    // here.
    long long const got = m_stream->Read(m_buffer.data() + m_filled, missing, 1);
    // A short read drops what did arrive: the caller stops reading this header.
    if (got < missing) return false;
    m_filled = end;
    return true;
}

bool StreamValues::FillTo(long long end) {
    if (end <= m_filled) return true;
    return Available(end - m_filled) && Pull(end);
}

// ---------------------------------------------------------------------------------------
// Reading

int StreamValues::ReadRawValue(void* value, int n) {
    if (!value || n < 1) return 0;
    long long const end = m_cursor + n;
    if (end > kMaxBuffer) return 0;
    // The stream check comes before Reserve, so a count read from a header cannot make the buffer
    // grow for bytes the stream does not hold.
    if (end > m_filled && !Available(end - m_filled)) return 0;
    if (!Reserve(end, n)) return 0;
    if (end > m_filled && !Pull(end)) return 0;
    std::memcpy(value, m_buffer.data() + m_cursor, size_t(n));
    m_cursor = end;
    return n;
}

int StreamValues::ReadOrdered(uint64_t* value, int n) {
    unsigned char bytes[8];
    if (!value || ReadRawValue(bytes, n) != n) return 0;
    uint64_t v = 0;
    for (int i = 0; i < n; ++i) {
        // Bytes 12 34 give 0x1234 big-endian and 0x3412 little-endian, since the first byte taken
        // becomes the most significant one.
        int const k = m_bigEndian ? i : n - 1 - i;
        v = v << 8 | bytes[k];
    }
    *value = v;
    return n;
}

int StreamValues::Read1ByteValue(char* value) { return ReadRawValue(value, 1); }

int StreamValues::Read1ByteValue(unsigned char* value) { return ReadRawValue(value, 1); }

template <typename T>
int StreamValues::ReadNumber(T* value, int n) {
    uint64_t v = 0;
    if (!value || !ReadOrdered(&v, n)) return 0;
    // Floats take their IEEE bits from the low 32 bits; int goes through uint32_t, so FF FF FF FF
    // reads as -1; other types take the value zero-extended from n bytes.
    if constexpr (std::is_same_v<T, float>)
        *value = std::bit_cast<float>((uint32_t)v);
    else if constexpr (std::is_same_v<T, double>)
        *value = std::bit_cast<double>(v);
    else if constexpr (std::is_same_v<T, int>)
        *value = (int)(uint32_t)v;
    else
        *value = (T)v;
    return n;
}

int StreamValues::Read2ByteValue(unsigned short* value) { return ReadNumber(value, 2); }

int StreamValues::Read3ByteValue(unsigned int* value) { return ReadNumber(value, 3); }

int StreamValues::Read4ByteValue(unsigned int* value) { return ReadNumber(value, 4); }

int StreamValues::Read4ByteValue(int* value) { return ReadNumber(value, 4); }

int StreamValues::Read4ByteValue(unsigned long* value) { return ReadNumber(value, 4); }

int StreamValues::Read4ByteValue(float* value) { return ReadNumber(value, 4); }

int StreamValues::Read8ByteValue(long long* value) { return ReadNumber(value, 8); }

int StreamValues::Read8ByteValue(double* value) { return ReadNumber(value, 8); }

int StreamValues::ReadMarker4(unsigned int* value) {
    unsigned char bytes[4];
    if (!value || ReadRawValue(bytes, 4) != 4) return 0;
    *value = byteorder::LoadLittle32(bytes);
    return 4;
}

// ---------------------------------------------------------------------------------------
// Writing

int StreamValues::WriteRawValue(void const* value, int n) {
    if (!value || n < 1) return 0;
    long long const end = m_cursor + n;
    if (!Reserve(end, (long long)n + 1)) return 0;
    std::memcpy(m_buffer.data() + m_cursor, value, size_t(n));
    m_cursor = end;
    return n;
}

int StreamValues::WriteOrdered(uint64_t value, int n) {
    unsigned char bytes[8];
    for (int i = 0; i < n; ++i) {
        // Byte i holds bits 8i..8i+7: 0x1234 with n 2 gives 12 34 big-endian and 34 12
        // little-endian.
        int const k = m_bigEndian ? n - 1 - i : i;
        bytes[k] = (unsigned char)(value >> (8 * i));
    }
    return WriteRawValue(bytes, n);
}

int StreamValues::Write1ByteValue(unsigned int value) { return WriteOrdered(value, 1); }

int StreamValues::Write2ByteValue(unsigned int value) { return WriteOrdered(value, 2); }

int StreamValues::Write3ByteValue(unsigned int value) { return WriteOrdered(value, 3); }

int StreamValues::Write4ByteValue(unsigned int value) { return WriteOrdered(value, 4); }

int StreamValues::Write4ByteValue(int value) { return WriteOrdered((uint32_t)value, 4); }

int StreamValues::Write4ByteValue(unsigned long value) { return WriteOrdered((uint32_t)value, 4); }

int StreamValues::Write4ByteValue(float value) {
    // -0.0f compares equal to 0, so its sign bit is dropped and all four bytes are zero.
    return WriteOrdered(value == 0.0f ? 0u : std::bit_cast<uint32_t>(value), 4);
}

int StreamValues::Write8ByteValue(long long value) {
    // The upper 32 bits are discarded and only 4 bytes are added.
    if (m_trunc8To4) return WriteOrdered((uint32_t)(uint64_t)value, 4);
    return WriteOrdered((uint64_t)value, 8);
}

int StreamValues::Write8ByteValue(double value) {
    return WriteOrdered(value == 0.0 ? 0u : std::bit_cast<uint64_t>(value), 8);
}

int StreamValues::WriteMarker4(unsigned int value) {
    unsigned char bytes[4];
    byteorder::StoreLittle32(bytes, value);
    return WriteRawValue(bytes, 4);
}

long long StreamValues::WriteToStream() { return WriteToStream(m_stream.Get()); }

long long StreamValues::WriteToStream(Stream* stream) {
    if (!stream || m_cursor < 1) return 0;
    // Sends the bytes up to the cursor, not the whole buffer, so zeroed growth beyond it is never
    // written.
    return stream->Write(m_buffer.data(), m_cursor, 1);
}

// ---------------------------------------------------------------------------------------
// Seeking

bool StreamValues::MoveStream(long long position) {
    // SetPosition answers the offset it was given, which cannot tell a move to -1 from a
    // failure: the position itself is the answer.
    if (position < 0) return false;
    m_stream->SetPosition(position, Stream::kFromBeginning);
    // Success is judged by reading the position back, not by SetPosition's return value.
    return m_stream->GetPosition() == position;
}

bool StreamValues::Seek(long long offset, Stream::PosMode mode) {
    long long const size = (long long)m_buffer.size();
    long long target = 0;
    if (mode == Stream::kFromCurrent) {
        // The overflow builtin rejects a cursor + offset that would wrap around, as well as a
        // negative result.
        if (__builtin_add_overflow(m_cursor, offset, &target) || target < 0) return false;
        if (m_cursor >= size) {
            // Reading has taken everything up to the cursor: the stream stands there.
            if (!m_stream) return false;
            // The move is relative to where the stream stands, and the cursor is not changed.
            long long const here = m_stream->GetPosition();
            long long there = 0;
            return here >= 0 && !__builtin_add_overflow(here, offset, &there) && MoveStream(there);
        }
        if (target <= m_filled) {
            m_cursor = target;
            return true;
        }
        // Between m_filled and the buffer's end the skipped bytes are read in, so m_filled keeps
        // matching the bytes actually taken.
        if (target <= size) {
            if (!FillTo(target)) return false;
            // After FillTo, m_filled equals target. Example: cursor 10, offset 20, size 100 reads
            // 20 bytes and leaves the cursor at 30.
            m_cursor = m_filled;
            return true;
        }
    } else if (mode == Stream::kFromBeginning) {
        target = offset;
        if (target < 0) return false;
        if (target <= size) {
            if (!FillTo(target)) return false;
            m_cursor = target;
            return true;
        }
    } else {
        return false;
    }
    // Beyond the buffer: move the stream to the target itself; the next read continues
    // from there into the buffer at the end of what was taken.
    long long position = 0;
    // The target counts from m_base: base 500 and target 200 with a 100-byte buffer move the
    // stream to 700.
    if (!m_stream || __builtin_add_overflow(m_base, target, &position)) return false;
    if (!MoveStream(position)) return false;
    // The next read then appends at m_filled, which matches the stream's new position.
    if (m_cursor < m_filled) m_cursor = m_filled;
    return true;
}

}  // namespace vok
