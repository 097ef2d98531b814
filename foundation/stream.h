// Byte streams: the abstract vok::Stream, its file form vok::FileStream (a buffered C-library
// file handle; large reads go straight to the caller), vok::MemoryStream (a block of bytes in
// memory, for tests and for readers that are handed a file image), and vok::StreamText, which
// writes formatted text to a stream and reads NUL-terminated UTF-8 texts back.
//
// Streams are reference counted (vok::RefObject): the count is 0 when a stream is made, the
// first holder calls AddRef and every holder Release; the last Release deletes it.
//
// Modes: a stream opened for reading refuses writes and one opened for writing refuses reads
// (both answer 0 and touch nothing); a read-write stream does both. Positions, lengths and
// counts are signed 64-bit.
//
// Threads: a stream is used by one thread at a time.
#pragma once

#include "foundation/file.h"
#include "foundation/refobject.h"
#include "foundation/string.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace vok {

class Stream : public RefObject {
public:
    // Fixed underlying types: any 32-bit value may be passed (SetPosition treats unknown
    // modes as "from the current position").
    enum StreamMode : int32_t {
        kRead = 0,       // read only
        kWrite = 1,      // write only (a file is created or truncated)
        kReadWrite = 2,  // both (an existing file)
    };
    enum PosMode : int32_t {
        kFromBeginning = 0,
        kFromCurrent = 1,
        kFromEnd = 2,
    };

    // Stream type codes answered by GetStreamType.
    static constexpr int kFileStreamType = 2;
    static constexpr int kMemoryStreamType = 3;

    ~Stream() override = default;

    virtual bool IsValid() const = 0;
    virtual StreamMode GetStreamMode() const = 0;
    virtual int GetStreamType() const = 0;
    // Length in bytes (0 when it cannot be told). A writable stream counts every byte
    // written so far.
    virtual long long GetLength() = 0;
    // Current position in bytes; -1 on error.
    virtual long long GetPosition() = 0;
    // Moves the position: mode 0 from the beginning, 2 from the end, any other from the
    // current position. Answers the offset that was given (not the new absolute position)
    // when the move succeeded, -1 when it failed (a negative target, an invalid stream).
    virtual long long SetPosition(long long offset, PosMode mode) = 0;
    // GetPosition() >= GetLength().
    virtual bool IsExhausted();
    // Move count * elementSize bytes and answer the number of whole elements moved (a
    // trailing partial element is consumed but not counted). Refused in the wrong mode, for
    // a count or element size below 1 and for a total beyond 64 bits: 0.
    virtual long long Read(void* buffer, long long count, long long elementSize) = 0;
    virtual long long Write(void const* buffer, long long count, long long elementSize) = 0;

protected:
    // The byte total of a transfer, or 0 when it is refused (count or size below 1, overflow).
    static long long TransferBytes(long long count, long long elementSize);
};

// ---------------------------------------------------------------------------------------
// A file opened in binary mode: "rb" for kRead, "w+b" for kWrite, "r+b" for kReadWrite.
// Open from construction to destruction; a failed open leaves an invalid stream (IsValid
// false) on which every operation moves nothing.
class FileStream : public Stream {
public:
    FileStream(File const& file, StreamMode mode);
    ~FileStream() override;

    // A stream for reading, or null unless the path names a regular file (a link to one
    // counts) that opens. The open does not block: a FIFO or device named here is refused,
    // never waited on. The stream has reference count 0.
    static FileStream* CreateInputStream(File const& file);
    // A stream for writing (an existing file is truncated, a missing one created), or null
    // when it cannot be opened. Reference count 0.
    static FileStream* CreateOutputStream(File const& file);
    // A stream for reading and writing on a descriptor already open so (a file just made, as
    // CreateTemporarySibling makes it), named by `file`. It takes the descriptor over: closed
    // with the stream, or at once when no stream can be made (null then, errno set).
    // Reference count 0.
    static FileStream* CreateOutputStream(File const& file, int fd);

    bool IsValid() const override { return m_handle != nullptr; }
    StreamMode GetStreamMode() const override { return m_mode; }
    int GetStreamType() const override { return kFileStreamType; }
    // The size the file system reports for the path; a writable stream is flushed first, so
    // bytes still in the C library's buffer are counted. 0 when the query fails.
    long long GetLength() override;
    long long GetPosition() override;
    long long SetPosition(long long offset, PosMode mode) override;
    // Transfers in pieces of at most 1 GiB, stopping at the first piece that moves nothing.
    // A read of at least kDirectReadBytes from a regular file goes from the file straight into
    // the caller's buffer with the system's read (the C library's buffer would only split it);
    // smaller reads go through the C library's buffer.
    long long Read(void* buffer, long long count, long long elementSize) override;
    long long Write(void const* buffer, long long count, long long elementSize) override;

    File const& GetFile() const { return m_file; }

    static constexpr long long kDirectReadBytes = 64 * 1024;

private:
    enum class LastOp { kNone, kRead, kWrite };
    // A stream on a handle already open.
    FileStream(File const& file, std::FILE* handle, StreamMode mode);
    // Notes whether the handle is on a regular file (only there may reads bypass its buffer).
    void NoteFileKind();
    // A read-write handle must be repositioned between a write and a read (and back).
    void SwitchTo(LastOp op);
    // Reads that bypass the C library's buffer. Entering gives the bytes the handle read ahead
    // back to the file (its offset returns to the stream's position); while direct, the
    // handle's buffer stays empty and the file offset is the position. Seeks, writes and small
    // reads leave, and the handle takes over again from the file offset.
    bool EnterDirect();
    void LeaveDirect() {
        m_direct = false;
        m_position = -1;
    }
    // One system read of at most n bytes (retried when a signal interrupts it); 0 at the end
    // or on an error.
    size_t ReadDirect(unsigned char* out, size_t n);

    std::FILE* m_handle = nullptr;
    File m_file;
    StreamMode m_mode;
    LastOp m_last = LastOp::kNone;
    bool m_regular = false;     // the handle is on a regular file
    bool m_direct = false;      // see EnterDirect
    long long m_position = -1;  // while direct: the position when known, else -1
};

// ---------------------------------------------------------------------------------------
// A stream over bytes held in memory, behaving as a file would: reads stop at the end,
// writes past the end extend the block (a gap left by seeking past the end reads as zeros),
// positions may be set beyond the end but never before the beginning. The block never grows
// beyond kMaxSize bytes: a write that would pass it writes nothing and answers 0, and so does
// a write the memory cannot be had for; either sets the sticky write-failed flag, so that a
// writer that does not look at every answer can still tell its text is not whole.
class MemoryStream : public Stream {
public:
    static constexpr long long kMaxSize = 1LL << 31;

    // An empty stream (for writing, or reading back what was written in kReadWrite).
    explicit MemoryStream(StreamMode mode = kReadWrite);
    // A stream over a copy of the bytes (null data or size < 1: empty; a size beyond
    // kMaxSize: an invalid, empty stream).
    MemoryStream(void const* data, long long size, StreamMode mode = kRead);

    bool IsValid() const override { return m_valid; }
    StreamMode GetStreamMode() const override { return m_mode; }
    int GetStreamType() const override { return kMemoryStreamType; }
    long long GetLength() override { return (long long)m_bytes.size(); }
    long long GetPosition() override { return m_valid ? m_position : -1; }
    long long SetPosition(long long offset, PosMode mode) override;
    long long Read(void* buffer, long long count, long long elementSize) override;
    long long Write(void const* buffer, long long count, long long elementSize) override;

    // The bytes held (whatever the position).
    std::vector<unsigned char> const& GetData() const { return m_bytes; }
    // Whether any write was refused for want of room (the cap or memory); never cleared.
    bool HasWriteFailed() const { return m_writeFailed; }

private:
    std::vector<unsigned char> m_bytes;
    long long m_position = 0;
    StreamMode m_mode;
    bool m_valid = true;
    bool m_writeFailed = false;
};

// ---------------------------------------------------------------------------------------
// Text output to a stream and NUL-terminated UTF-8 texts in both directions. Holds one
// reference on its stream (which may be null: then nothing is written or read).
class StreamText {
public:
    // The longest text ReadUtf8 keeps, in bytes.
    static constexpr int kMaxUtf8Bytes = 256;

    explicit StreamText(Stream* stream);
    ~StreamText();
    StreamText(StreamText const&) = delete;
    StreamText& operator=(StreamText const&) = delete;

    // Formats with the C library's printf rules under the "C" locale and writes the text
    // without a terminator. An empty result or a formatting error writes nothing. Answers
    // the bytes written.
    long long Printf(char const* format, ...) __attribute__((format(printf, 2, 3)));
    long long PrintfList(char const* format, va_list args);
    // The text's bytes up to (not including) its NUL; null writes nothing.
    long long Write(char const* text);
    // One byte.
    long long Write(char c);
    // Raw bytes (n < 1 or null: nothing).
    long long Write(char const* bytes, long long n);
    // The UTF-8 form of the text followed by one NUL byte. Answers the bytes written.
    long long WriteUtf8(String const& text);
    // Reads bytes up to and including a NUL, or up to the end of the stream, and decodes
    // them as UTF-8. At most kMaxUtf8Bytes are kept; the rest up to the NUL is read and
    // dropped.
    String ReadUtf8();

    Stream* GetStream() const { return m_stream; }

private:
    Stream* m_stream;
};

}  // namespace vok
