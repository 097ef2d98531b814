// vok::ChunkWalk: reading the header of a chunked audio file (IFF "FORM" files, RIFF files):
// the fields of one chunk at a time through a vok::StreamValues, positions counted from the
// file's first byte, skips that only move forward, and the rule by which a walk passes bytes
// it has no handler for.
//
// Every read answers false when the file cannot deliver the bytes; sizes read from the file
// are widened to 64 bits before any arithmetic, and none of them sizes memory here (the
// values buffer refuses reads beyond what the stream holds and is emptied at every chunk).
//
// Ownership and threads: holds one reference on its stream; used by one thread at a time.
#pragma once

#include "foundation/streamvalues.h"

#include <cstdint>

namespace vok {

// A byte of printable ASCII text (0x20 ... 0x7E).
constexpr bool IsPrintableAscii(unsigned char c) { return c >= 0x20 && c <= 0x7E; }

// A chunk id (a StreamValues marker) whose four characters are all printable.
constexpr bool IsPrintableChunkId(uint32_t id) {
    for (int i = 0; i < 4; ++i)
        if (!IsPrintableAscii((unsigned char)(id >> (8 * i)))) return false;
    return true;
}

class ChunkWalk {
public:
    // What the handler of one chunk tells the walk.
    enum class Step { kNext, kEnd, kFail };

    ChunkWalk() = default;
    // The file starts at the stream's current position; its length is what the stream holds
    // from there.
    ChunkWalk(Stream* stream, bool bigEndian);

    int64_t GetBase() const { return m_base; }
    int64_t GetLength() const { return m_length; }
    // Cuts the file to its own extent (a file embedded in a longer stream).
    void SetLength(int64_t length) { m_length = length; }

    // The position from the file's first byte, and the bytes of the file after it.
    int64_t Position() const;
    int64_t Left() const;
    // The walk goes on while more than 4 bytes remain.
    bool HasMore() const;

    // Reads the next chunk id. Nothing read from one chunk is needed for the next, so the
    // buffer is emptied first: it stays as small as one chunk's fields, however many chunks
    // the file holds.
    bool NextId(uint32_t& id);

    bool Read8(uint8_t& value);
    bool Read16(uint16_t& value);
    bool Read32(uint32_t& value);
    bool ReadFloat(float& value);
    bool ReadBytes(void* bytes, int n);
    // Four characters in file order as a StreamValues marker.
    bool ReadMarker(uint32_t& id);

    // Moves forward by `bytes` (0 always succeeds; a negative count is refused). A target
    // beyond the end is accepted: the walk then ends at its loop test.
    bool Skip(int64_t bytes);

    // The way past an id the walk has no handler for. An id of four printable characters is
    // a chunk: its size is read and that many bytes are passed. Bytes that are no id end the
    // walk when they stand at a 4-byte boundary; elsewhere the walk moves one byte on from
    // where the id began (over the pad byte after an odd-sized chunk) and reads an id again.
    Step PassUnknown(uint32_t id);

    // Frees the header buffer (the walk is over).
    void Finish() { m_values = StreamValues(); }

private:
    // The fields read so far stay in the buffer until the next chunk; a long run of reads
    // within one chunk (a text, many peaks) empties it on the way.
    void Trim();

    StreamValues m_values;
    int64_t m_base = 0;
    int64_t m_length = 0;
};

}  // namespace vok
