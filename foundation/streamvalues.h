// vok::StreamValues: the header fields of the audio file formats, read and written through
// one memory buffer over a stream: integers of 1, 2, 3, 4 and 8 bytes, IEEE 754 single and
// double numbers and four-character chunk markers, big-endian (AIFF, AU) or little-endian
// (WAV).
//
// Reading pulls bytes from the stream into the buffer as the cursor advances; every read
// answers the bytes consumed, or 0 when the stream cannot deliver them all (then the cursor
// stays and the destination holds nothing valid). A read asking for more than the stream
// has left is refused before anything is allocated or read, so a size taken from a hostile
// header cannot make the buffer huge. The buffer never passes INT32_MAX bytes.
//
// Writing fills the buffer only; WriteToStream sends it to the stream in one piece.
//
// Markers: a marker value holds its first character in its lowest byte ("RIFF" is
// 'R' | 'I' << 8 | 'F' << 16 | 'F' << 24), and is read and written in that order whatever the
// byte-order flag says.
//
// Threads: one object is used by one thread.
#pragma once

#include "foundation/refobject.h"
#include "foundation/stream.h"

#include <cstdint>
#include <vector>

namespace vok {

class StreamValues {
public:
    // The marker value of a four-character text: StreamValues::Marker("RIFF").
    static constexpr unsigned int Marker(char const (&text)[5]) {
        return (unsigned int)(unsigned char)text[0] | (unsigned int)(unsigned char)text[1] << 8 |
               (unsigned int)(unsigned char)text[2] << 16 | (unsigned int)(unsigned char)text[3] << 24;
    }

    // No stream, empty buffer, little-endian.
    StreamValues() = default;
    // Takes a reference on the stream and records its position as the base position. A
    // bufferSize above 0 allocates bufferSize + 1 zeroed bytes up front.
    StreamValues(Stream* stream, int bufferSize, bool bigEndian);
    // Copies the whole state (taking a new reference on the stream).
    StreamValues(StreamValues const&) = default;
    StreamValues& operator=(StreamValues const&) = default;
    ~StreamValues() = default;

    void SetBigEndian(bool bigEndian) { m_bigEndian = bigEndian; }
    bool IsBigEndian() const { return m_bigEndian; }
    // Write8ByteValue(long long) then writes only the low 4 bytes.
    void SetTrunc8To4(bool trunc) { m_trunc8To4 = trunc; }

    // The cursor: the bytes written (or read) so far.
    long long GetCurrantSize() const { return m_cursor; }
    // Cursor to 0 and the first buffer byte to 0; the bytes taken from the stream stay.
    void Reset();
    // Resizes the buffer to exactly size bytes (new bytes zero); size < 1 frees it. The
    // cursor and the count of bytes taken from the stream are cut to the new size.
    void AllocateStorage(int size);

    // Equal buffer sizes and contents.
    bool operator==(StreamValues const& other) const { return m_buffer == other.m_buffer; }
    bool operator!=(StreamValues const& other) const { return !(*this == other); }

    // --- Reading (bytes consumed, or 0) --------------------------------------------------
    int ReadRawValue(void* value, int n);
    int Read1ByteValue(char* value);
    int Read1ByteValue(unsigned char* value);
    int Read2ByteValue(unsigned short* value);
    // 24 bits, zero-extended.
    int Read3ByteValue(unsigned int* value);
    int Read4ByteValue(unsigned int* value);
    int Read4ByteValue(int* value);
    // 32 bits, zero-extended.
    int Read4ByteValue(unsigned long* value);
    int Read4ByteValue(float* value);
    int Read8ByteValue(long long* value);
    int Read8ByteValue(double* value);
    int ReadMarker4(unsigned int* value);

    // --- Writing into the buffer (bytes written) ------------------------------------------
    int WriteRawValue(void const* value, int n);
    int Write1ByteValue(unsigned int value);
    int Write2ByteValue(unsigned int value);
    int Write3ByteValue(unsigned int value);
    int Write4ByteValue(unsigned int value);
    int Write4ByteValue(int value);
    // The low 32 bits.
    int Write4ByteValue(unsigned long value);
    // 0 and -0 are both written as zero bytes.
    int Write4ByteValue(float value);
    // With SetTrunc8To4, the low 32 bits as a 4-byte value (answers 4).
    int Write8ByteValue(long long value);
    int Write8ByteValue(double value);
    int WriteMarker4(unsigned int value);

    // Writes the first GetCurrantSize() bytes with one Write(buffer, cursor, 1) and answers
    // its result; 0 without a stream or with nothing written. The cursor stays.
    long long WriteToStream();
    long long WriteToStream(Stream* stream);

    // Moves the cursor, reading ahead or moving the stream where the target lies beyond the
    // buffer:
    //   kFromCurrent: the target is cursor + offset (a negative target is refused). Inside
    //     what was taken from the stream the cursor just moves; inside the rest of the buffer
    //     the missing bytes are read first; beyond the buffer the stream is moved to base +
    //     cursor + offset and the cursor put at the end of what was taken. When the cursor
    //     stands at the buffer's end (the case while reading grows the buffer) the stream is
    //     moved by offset and the cursor stays.
    //   kFromBeginning: a target within the buffer is filled up to when needed and becomes
    //     the cursor; a target beyond it moves the stream to base + target (the cursor is put
    //     at the end of what was taken, if it stood before it).
    //   any other mode: nothing.
    // False when nothing was done or the stream refused.
    bool Seek(long long offset, Stream::PosMode mode);

    Stream* GetStream() const { return m_stream.Get(); }
    long long GetBasePosition() const { return m_base; }
    int GetBufferSize() const { return (int)m_buffer.size(); }

private:
    // Whether the stream has `missing` more bytes to give from where it stands.
    bool Available(long long missing);
    // Reads the bytes from the end of what was taken up to `end` (within the buffer) from
    // the stream; false, with the count unchanged, on a short read.
    bool Pull(long long end);
    // Moves the stream to an absolute position; false when it did not land there.
    bool MoveStream(long long position);
    // Available, then Pull.
    bool FillTo(long long end);
    // Makes room for `end` bytes, growing by `step`; false when that cannot be had.
    bool Reserve(long long end, long long step);
    // Reads n bytes into a value in the chosen byte order (n <= 8).
    int ReadOrdered(uint64_t* value, int n);
    int WriteOrdered(uint64_t value, int n);
    // ReadOrdered into a number of n bytes (floats by their IEEE 754 bits).
    template <typename T>
    int ReadNumber(T* value, int n);

    RefPtr<Stream> m_stream;
    long long m_base = 0;
    bool m_bigEndian = false;
    bool m_trunc8To4 = false;
    std::vector<unsigned char> m_buffer;
    long long m_cursor = 0;
    long long m_filled = 0;
};

}  // namespace vok
