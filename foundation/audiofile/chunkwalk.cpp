/*
 * Carries out the walk declared in chunkwalk.h over a StreamValues opened at the stream's current
 * position. Every field read first trims the buffer, while NextId empties it outright. PassUnknown
 * decides whether an unhandled id is skipped, retried one byte on, or ends the walk.
 */
#include "foundation/audiofile/chunkwalk.h"

#include <algorithm>

namespace vok {

namespace {

// Header bytes kept in the buffer before it is emptied within one chunk.
constexpr int kKeptBytes = 4096;

}  // namespace

ChunkWalk::ChunkWalk(Stream* stream, bool bigEndian) : m_values(stream, 0, bigEndian) {
    // A null stream leaves base and length at 0, so Position answers 0 and HasMore answers false.
    if (!stream) return;
    m_base = stream->GetPosition();
    m_length = m_base < 0 ? 0 : std::max<int64_t>(stream->GetLength() - m_base, 0);
}

int64_t ChunkWalk::Position() const {
    Stream* stream = m_values.GetStream();
    return stream ? stream->GetPosition() - m_base : 0;
}

int64_t ChunkWalk::Left() const { return std::max<int64_t>(m_length - Position(), 0); }

bool ChunkWalk::HasMore() const {
    int64_t const position = Position();
    // With a length of 12, a position of 7 goes on and 8 stops; a negative position stops too.
    return position >= 0 && position < m_length - 4;
}

bool ChunkWalk::NextId(uint32_t& id) {
    m_values.AllocateStorage(0);
    return ReadMarker(id);
}

void ChunkWalk::Trim() {
    if (m_values.GetBufferSize() > kKeptBytes) m_values.AllocateStorage(0);
}

bool ChunkWalk::Read8(uint8_t& value) {
    Trim();
    return m_values.Read1ByteValue(&value) == 1;
}

bool ChunkWalk::Read16(uint16_t& value) {
    Trim();
    unsigned short v = 0;
    if (m_values.Read2ByteValue(&v) != 2) return false;
    value = v;
    return true;
}

bool ChunkWalk::Read32(uint32_t& value) {
    Trim();
    unsigned int v = 0;
    if (m_values.Read4ByteValue(&v) != 4) return false;
    value = v;
    return true;
}

bool ChunkWalk::ReadFloat(float& value) {
    Trim();
    return m_values.Read4ByteValue(&value) == 4;
}

bool ChunkWalk::ReadBytes(void* bytes, int n) {
    Trim();
    return m_values.ReadRawValue(bytes, n) == n;
}

bool ChunkWalk::ReadMarker(uint32_t& id) {
    Trim();
    unsigned int marker = 0;
    if (m_values.ReadMarker4(&marker) != 4) return false;
    id = marker;
    return true;
}

bool ChunkWalk::Skip(int64_t bytes) {
    // A count of zero never calls Seek.
    if (bytes < 0) return false;
    return bytes == 0 || m_values.Seek(bytes, Stream::kFromCurrent);
}

ChunkWalk::Step ChunkWalk::PassUnknown(uint32_t id) {
    if (IsPrintableChunkId(id)) {
        uint32_t size = 0;
        // The 32-bit size widens to int64 here, so a size of 0xFFFFFFFF skips forward instead of
        // going negative.
        return Read32(size) && Skip(size) ? Step::kNext : Step::kEnd;
    }
    int64_t const position = Position();
    // Position is taken after the id was read. An id read at 8 leaves 12, a boundary, and ends the
    // walk; one read at 9 leaves 13 and seeks back to 10.
    if (position % 4 == 0) return Step::kEnd;
    // One byte on from where the id began.
    return m_values.Seek(-3, Stream::kFromCurrent) ? Step::kNext : Step::kEnd;
}

}  // namespace vok
