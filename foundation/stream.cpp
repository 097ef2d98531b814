#include "foundation/stream.h"

#include "foundation/text.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vok {

namespace {

// The largest piece handed to the C library (or the system) in one call.
constexpr long long kChunkBytes = 0x40000000LL;

// Moves `total` bytes in pieces of at most kChunkBytes with move(offset, piece), which
// answers the bytes it moved; stops at the first piece that moves nothing. Answers the
// bytes moved.
template <typename Move>
long long Chunked(long long total, Move move) {
    long long moved = 0;
    while (moved < total) {
        size_t const done = move(moved, size_t(std::min(total - moved, kChunkBytes)));
        if (done == 0) break;
        moved += (long long)done;
    }
    return moved;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Stream

bool Stream::IsExhausted() { return GetPosition() >= GetLength(); }

long long Stream::TransferBytes(long long count, long long elementSize) {
    if (count < 1 || elementSize < 1) return 0;
    long long total = 0;
    if (__builtin_mul_overflow(count, elementSize, &total)) return 0;
    return total;
}

// ---------------------------------------------------------------------------------------
// FileStream

FileStream::FileStream(File const& file, StreamMode mode) : m_file(file), m_mode(mode) {
    char const* how = nullptr;
    switch (mode) {
        case kRead: how = "rb"; break;
        case kWrite: how = "w+b"; break;
        case kReadWrite: how = "r+b"; break;
    }
    if (!how || m_file.IsEmpty()) return;
    std::string const path = Utilities::StringToSystemString(m_file.GetFullPath());
    m_handle = std::fopen(path.c_str(), how);
    NoteFileKind();
}

FileStream::FileStream(File const& file, std::FILE* handle, StreamMode mode) : m_handle(handle), m_file(file), m_mode(mode) {
    NoteFileKind();
}

void FileStream::NoteFileKind() {
    struct stat status {};
    m_regular = m_handle && ::fstat(::fileno(m_handle), &status) == 0 && S_ISREG(status.st_mode);
}

FileStream::~FileStream() {
    if (m_handle) std::fclose(m_handle);
}

FileStream* FileStream::CreateInputStream(File const& file) {
    if (file.IsEmpty()) return nullptr;
    std::string const path = Utilities::StringToSystemString(file.GetFullPath());
    // Without O_NONBLOCK opening a FIFO waits for a writer; the kind is told by the open
    // descriptor itself, so nothing can be swapped in between the test and the open.
    int const fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    int const flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    std::FILE* handle = ::fdopen(fd, "rb");
    if (!handle) {
        ::close(fd);
        return nullptr;
    }
    return new FileStream(file, handle, kRead);
}

FileStream* FileStream::CreateOutputStream(File const& file) {
    auto* stream = new FileStream(file, kWrite);
    if (!stream->IsValid()) {
        delete stream;
        return nullptr;
    }
    return stream;
}

FileStream* FileStream::CreateOutputStream(File const& file, int fd) {
    if (fd < 0) {
        errno = EBADF;
        return nullptr;
    }
    std::FILE* handle = ::fdopen(fd, "w+b");  // "w+" on a descriptor truncates nothing
    if (!handle) {
        int const error = errno;
        ::close(fd);
        errno = error;
        return nullptr;
    }
    return new FileStream(file, handle, kWrite);
}

long long FileStream::GetLength() {
    // Bytes still in the C library's buffer would be missing from the file system's answer:
    // writers measure their file this way before they rewrite its header.
    if (m_handle && m_last == LastOp::kWrite) {
        std::fflush(m_handle);
        m_last = LastOp::kNone;
    }
    if (m_file.IsEmpty()) return 0;
    std::string const path = Utilities::StringToSystemString(m_file.GetFullPath());
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return 0;
    return (long long)status.st_size;
}

long long FileStream::GetPosition() {
    if (!m_handle) return -1;
    if (m_direct && m_position >= 0) return m_position;
    auto const position = (long long)::ftello(m_handle);
    if (m_direct) m_position = position;
    return position;
}

long long FileStream::SetPosition(long long offset, PosMode mode) {
    if (!m_handle) return -1;
    LeaveDirect();
    int const whence = mode == kFromBeginning ? SEEK_SET : mode == kFromEnd ? SEEK_END : SEEK_CUR;
    if (::fseeko(m_handle, off_t(offset), whence) != 0) return -1;
    // A seek is the repositioning that a change of direction needs.
    m_last = LastOp::kNone;
    return offset;
}

void FileStream::SwitchTo(LastOp op) {
    // The C library requires a positioning call between output and input on one handle.
    if (m_last != LastOp::kNone && m_last != op) ::fseeko(m_handle, 0, SEEK_CUR);
    m_last = op;
}

bool FileStream::EnterDirect() {
    if (m_direct) return true;
    if (!m_regular) return false;  // a pipe could not take the bytes read ahead back
    // Flushing a reading handle moves the file offset back over the bytes it read ahead, to
    // the stream's position, and empties its buffer.
    auto const position = (long long)::ftello(m_handle);
    if (std::fflush(m_handle) != 0) return false;
    m_direct = true;
    m_position = position;
    return true;
}

size_t FileStream::ReadDirect(unsigned char* out, size_t n) {
    for (;;) {
        ssize_t const got = ::read(::fileno(m_handle), out, n);
        if (got >= 0) return size_t(got);
        if (errno != EINTR) return 0;
    }
}

long long FileStream::Read(void* buffer, long long count, long long elementSize) {
    if (!m_handle || !buffer || (m_mode != kRead && m_mode != kReadWrite)) return 0;
    long long const total = TransferBytes(count, elementSize);
    if (total < 1) return 0;
    SwitchTo(LastOp::kRead);
    auto* out = static_cast<unsigned char*>(buffer);
    if (total >= kDirectReadBytes && EnterDirect()) {
        // A short read is not the end: the next piece asks again, and only nothing ends it.
        long long const moved = Chunked(total, [&](long long at, size_t piece) { return ReadDirect(out + at, piece); });
        if (m_position >= 0) m_position += moved;
        return moved / elementSize;
    }
    LeaveDirect();
    return Chunked(total, [&](long long at, size_t piece) { return std::fread(out + at, 1, piece, m_handle); }) /
           elementSize;
}

long long FileStream::Write(void const* buffer, long long count, long long elementSize) {
    if (!m_handle || !buffer || (m_mode != kWrite && m_mode != kReadWrite)) return 0;
    long long const total = TransferBytes(count, elementSize);
    if (total < 1) return 0;
    LeaveDirect();
    SwitchTo(LastOp::kWrite);
    auto const* in = static_cast<unsigned char const*>(buffer);
    return Chunked(total, [&](long long at, size_t piece) { return std::fwrite(in + at, 1, piece, m_handle); }) /
           elementSize;
}

// ---------------------------------------------------------------------------------------
// MemoryStream

MemoryStream::MemoryStream(StreamMode mode) : m_mode(mode) {
    m_valid = mode == kRead || mode == kWrite || mode == kReadWrite;
}

MemoryStream::MemoryStream(void const* data, long long size, StreamMode mode) : MemoryStream(mode) {
    if (size > kMaxSize) {
        m_valid = false;
        return;
    }
    if (data && size > 0) {
        auto const* bytes = static_cast<unsigned char const*>(data);
        m_bytes.assign(bytes, bytes + size);
    }
}

long long MemoryStream::SetPosition(long long offset, PosMode mode) {
    if (!m_valid) return -1;
    long long const origin = mode == kFromBeginning ? 0 : mode == kFromEnd ? GetLength() : m_position;
    long long target = 0;
    if (__builtin_add_overflow(origin, offset, &target) || target < 0) return -1;
    m_position = target;
    return offset;
}

long long MemoryStream::Read(void* buffer, long long count, long long elementSize) {
    if (!m_valid || !buffer || (m_mode != kRead && m_mode != kReadWrite)) return 0;
    long long const total = TransferBytes(count, elementSize);
    long long const size = GetLength();
    if (total < 1 || m_position >= size) return 0;
    long long const moved = std::min(total, size - m_position);
    std::memcpy(buffer, m_bytes.data() + m_position, size_t(moved));
    m_position += moved;
    return moved / elementSize;
}

long long MemoryStream::Write(void const* buffer, long long count, long long elementSize) {
    if (!m_valid || !buffer || (m_mode != kWrite && m_mode != kReadWrite)) return 0;
    if (count < 1 || elementSize < 1) return 0;
    long long const total = TransferBytes(count, elementSize);
    if (total < 1 || m_position > kMaxSize - total) {
        m_writeFailed = true;  // beyond 64 bits or beyond the cap
        return 0;
    }
    long long const end = m_position + total;
    if (end > GetLength()) {
        try {
            m_bytes.resize(size_t(end));
        } catch (std::bad_alloc const&) {
            m_writeFailed = true;
            return 0;
        }
    }
    std::memcpy(m_bytes.data() + m_position, buffer, size_t(total));
    m_position = end;
    return total / elementSize;
}

// ---------------------------------------------------------------------------------------
// StreamText

StreamText::StreamText(Stream* stream) : m_stream(stream) {
    if (m_stream) m_stream->AddRef();
}

StreamText::~StreamText() {
    if (m_stream) m_stream->Release();
}

long long StreamText::Printf(char const* format, ...) {
    va_list args;
    va_start(args, format);
    long long const written = PrintfList(format, args);
    va_end(args);
    return written;
}

long long StreamText::PrintfList(char const* format, va_list args) {
    if (!m_stream || !format) return 0;
    // Most texts fit the first buffer; a longer one is formatted once more at the size the
    // first pass reported (each pass on its own copy of the arguments).
    char small[256];
    va_list first;
    va_copy(first, args);
    int const length = Text::FormattedList(small, int(sizeof small), format, first);
    va_end(first);
    if (length <= 0) return 0;
    if (length < int(sizeof small)) return Write(small, length);
    std::unique_ptr<char[]> large(new (std::nothrow) char[size_t(length) + 1]);
    if (!large) return 0;
    va_list second;
    va_copy(second, args);
    int const again = Text::FormattedList(large.get(), length + 1, format, second);
    va_end(second);
    if (again != length) return 0;
    return Write(large.get(), length);
}

long long StreamText::Write(char const* text) {
    if (!text) return 0;
    return Write(text, (long long)std::strlen(text));
}

long long StreamText::Write(char c) { return Write(&c, 1); }

long long StreamText::Write(char const* bytes, long long n) {
    if (!m_stream || !bytes || n < 1) return 0;
    return m_stream->Write(bytes, n, 1);
}

long long StreamText::WriteUtf8(String const& text) {
    if (!m_stream) return 0;
    // The count includes the terminator, which is written too.
    int const n = text.CopyToUTF8(nullptr);
    if (n < 1) return 0;
    std::unique_ptr<unsigned char[]> bytes(new (std::nothrow) unsigned char[size_t(n)]);
    if (!bytes) return 0;
    text.CopyToUTF8(bytes.get());
    return Write(reinterpret_cast<char const*>(bytes.get()), n);
}

String StreamText::ReadUtf8() {
    if (!m_stream) return String();
    unsigned char kept[kMaxUtf8Bytes];
    int count = 0;
    for (;;) {
        unsigned char byte = 0;
        // The end of the stream ends the text as a NUL would.
        if (m_stream->Read(&byte, 1, 1) != 1 || byte == 0) break;
        if (count < kMaxUtf8Bytes) kept[count++] = byte;
    }
    return String::CreateFromUTF8(kept, count);
}

}  // namespace vok
