/*
 * Tests for FileStream, MemoryStream and StreamText. A linker wrapper around read consults a
 * thread-local ReadFaults record, so a test can make the system reads behind the file stream's
 * large reads fail with EINTR or return short. The FileStream tests cover the direction rules of
 * each mode, refusal of bad counts and invalid streams, path checks in the creators, and
 * SetPosition answering the offset given. They also cover offsets beyond 4 GiB, length including
 * buffered bytes, and large reads checked step by step against a MemoryStream model. The
 * StreamText tests cover formatted writes, reference holding, and NUL-terminated UTF-8 texts.
 */
#include "foundation/stream.h"

#include "filetest.h"
#include "support/support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <sys/types.h>

// The file stream's large reads call the system's read. This test program is linked with
// --wrap=read (tests/CMakeLists.txt), so that a test can have those calls interrupted by a
// signal or cut short, as a file system may; unarmed, every call goes straight through.
namespace {
// Holds the fault settings; calls and shortened count what happened while armed, so the test can
// check the faults were reached. Being thread_local, the settings affect only reads on the test's
// own thread.
struct ReadFaults {
    bool armed = false;
    int interruptAt = 0;  // the call (counted from 1) that fails with EINTR, moving nothing
    bool halve = false;   // each call moves half of what it asks for (at least one byte)
    int calls = 0;
    int shortened = 0;
};
thread_local ReadFaults readFaults;
}  // namespace

extern "C" ssize_t __real_read(int fd, void* buffer, size_t n);
// Armed, the call counter is incremented before the comparison, so an interruptAt of 1 fails the
// very first call and 0 never matches. Halving applies only when n > 1, so a one-byte request
// still moves its byte; a request of 9 becomes 4.
extern "C" ssize_t __wrap_read(int fd, void* buffer, size_t n) {
    ReadFaults& f = readFaults;
    if (!f.armed) return __real_read(fd, buffer, n);
    if (++f.calls == f.interruptAt) {
        // Returns -1 with EINTR without calling the real read, so nothing moves, as when a signal
        // interrupts the call.
        errno = EINTR;
        return -1;
    }
    if (f.halve && n > 1) {
        ++f.shortened;
        n /= 2;
    }
    return __real_read(fd, buffer, n);
}

namespace {

using Bytes = std::vector<unsigned char>;
using filetest::F;
using vok::FileStream;
using vok::MemoryStream;
using vok::Stream;
using vok::StreamText;

// Gives the bytes 1, 2, ..., n, so each position up to 255 holds a distinct value and a misplaced
// byte shows up.
Bytes Counting(int n) {
    Bytes bytes(size_t(n), 0);
    for (int i = 0; i < n; ++i) bytes[size_t(i)] = (unsigned char)(i + 1);
    return bytes;
}

// Copies the bytes into a std::string, embedded NULs included, for readable comparisons.
std::string Text(Bytes const& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Holds one reference for the test's life.
template <typename T>
vok::RefPtr<T> Hold(T* stream) {
    // The creators return streams with a count of 0 (see CreatorsCheckThePath), so this RefPtr
    // brings the count to 1.
    return vok::RefPtr<T>(stream);
}

TEST(FileStream, EachModeMovesBytesOnlyInItsDirections) {
    vokt::TempDir dir;
    std::string const path = dir.file("data.bin");
    Bytes const content = Counting(40);

    {
        auto out = Hold(FileStream::CreateOutputStream(F(path)));
        ASSERT_TRUE(out);
        EXPECT_EQ(out->RefCount(), 1);
        EXPECT_EQ(out->GetStreamMode(), Stream::kWrite);
        EXPECT_EQ(out->GetStreamType(), 2);
        // Ten elements of 4 bytes write 40 bytes; the return value counts elements, not bytes.
        EXPECT_EQ(out->Write(content.data(), 10, 4), 10);
        unsigned char byte = 0;
        EXPECT_EQ(out->Read(&byte, 1, 1), 0) << "a write stream reads nothing";
        EXPECT_EQ(out->GetPosition(), 40) << "the refused read left the position alone";
    }
    // Leaving the block above released the stream, so the bytes are on disk before readFile.
    EXPECT_EQ(vokt::readFile(path), content);

    {
        auto in = Hold(FileStream::CreateInputStream(F(path)));
        ASSERT_TRUE(in);
        EXPECT_EQ(in->GetStreamMode(), Stream::kRead);
        EXPECT_EQ(in->Write("x", 1, 1), 0) << "a read stream writes nothing";
        Bytes got(48, 0);
        EXPECT_EQ(in->SetPosition(2, Stream::kFromBeginning), 2);
        // 38 bytes left: nine whole 4-byte elements; the last two bytes are consumed anyway.
        EXPECT_EQ(in->Read(got.data(), 10, 4), 9);
        EXPECT_TRUE(std::equal(got.begin(), got.begin() + 38, content.begin() + 2));
        EXPECT_EQ(in->GetPosition(), 40);
        EXPECT_TRUE(in->IsExhausted());
        EXPECT_EQ(in->Read(got.data(), 1, 1), 0);
    }
    EXPECT_EQ(vokt::readFile(path), content) << "the refused write changed the file";

    {
        // Read-write: overwrite the middle, then read on without repositioning.
        FileStream rw(F(path), Stream::kReadWrite);
        ASSERT_TRUE(rw.IsValid());
        ASSERT_EQ(rw.SetPosition(4, Stream::kFromBeginning), 4);
        EXPECT_EQ(rw.Write("ABCD", 4, 1), 4);
        unsigned char next[2] = {};
        EXPECT_EQ(rw.Read(next, 2, 1), 2);
        EXPECT_EQ(next[0], content[8]);
        EXPECT_EQ(next[1], content[9]);
        EXPECT_EQ(rw.Write("Z", 1, 1), 1);
        EXPECT_EQ(rw.GetLength(), 40);
    }
    // The expected file: bytes 4..7 replaced by "ABCD" and byte 10 by 'Z'.
    Bytes expected = content;
    std::memcpy(expected.data() + 4, "ABCD", 4);
    expected[10] = 'Z';
    EXPECT_EQ(vokt::readFile(path), expected);
}

TEST(FileStream, RefusesBadCountsAndWorksOnNothingWhenInvalid) {
    vokt::TempDir dir;
    std::string const path = dir.file("d.bin");
    vokt::writeFile(path, Counting(16));
    FileStream rw(F(path), Stream::kReadWrite);
    unsigned char buffer[16];
    struct Case {
        long long count, size;
    };
    // Zero count, zero size, both negative, a negative count, and a product of 2^65 that overflows
    // 64 bits. Each moves nothing, and the position stays 0.
    for (Case c : {Case{0, 1}, {1, 0}, {-2, -4}, {-1, 4}, {1LL << 62, 1LL << 3}}) {
        SCOPED_TRACE(testing::Message() << c.count << " x " << c.size);
        EXPECT_EQ(rw.Read(buffer, c.count, c.size), 0);
        EXPECT_EQ(rw.Write(buffer, c.count, c.size), 0);
    }
    EXPECT_EQ(rw.GetPosition(), 0);
    EXPECT_EQ(rw.SetPosition(-1, Stream::kFromBeginning), -1) << "before the beginning";

    // A stream on a missing file is invalid: reads and writes move nothing, positions answer -1
    // and the length is 0.
    FileStream missing(F(dir.file("absent")), Stream::kRead);
    EXPECT_FALSE(missing.IsValid());
    EXPECT_EQ(missing.Read(buffer, 1, 1), 0);
    EXPECT_EQ(missing.Write(buffer, 1, 1), 0);
    EXPECT_EQ(missing.GetPosition(), -1);
    EXPECT_EQ(missing.SetPosition(0, Stream::kFromBeginning), -1);
    EXPECT_EQ(missing.GetLength(), 0);
    // A mode value outside the named modes also gives an invalid stream.
    FileStream badMode(F(path), Stream::StreamMode(7));
    EXPECT_FALSE(badMode.IsValid());
}

TEST(FileStream, CreatorsCheckThePath) {
    vokt::TempDir dir;
    std::string const path = dir.file("old.bin");
    vokt::writeFile(path, Counting(30));

    // Each creator answers nullptr instead of a stream when the path is a folder, a missing file,
    // or a file in a missing folder.
    EXPECT_EQ(FileStream::CreateInputStream(F(dir.str())), nullptr) << "a folder";
    EXPECT_EQ(FileStream::CreateInputStream(F(dir.file("missing"))), nullptr);
    EXPECT_EQ(FileStream::CreateOutputStream(F(dir.file("no/such/folder/x"))), nullptr);

    FileStream* in = FileStream::CreateInputStream(F(path));
    ASSERT_NE(in, nullptr);
    // Unlike the streams passed to Hold, this one is only referenced by the AddRef/Release pair
    // below.
    EXPECT_EQ(in->RefCount(), 0);
    EXPECT_EQ(filetest::Sys(in->GetFile()), path);
    in->AddRef();
    in->Release();

    auto out = Hold(FileStream::CreateOutputStream(F(path)));
    ASSERT_TRUE(out);
    // Opening an output stream on the existing 30-byte file empties it.
    EXPECT_EQ(out->GetLength(), 0) << "an existing file is truncated";
    EXPECT_TRUE(out->IsExhausted());
}

TEST(FileStream, PositionsAnswerTheOffsetGiven) {
    vokt::TempDir dir;
    std::string const path = dir.file("p.bin");
    vokt::writeFile(path, Counting(100));
    auto in = Hold(FileStream::CreateInputStream(F(path)));
    ASSERT_TRUE(in);
    // The answer is the offset passed, not the new position: -4 from the end of 100 bytes reaches
    // 96.
    EXPECT_EQ(in->SetPosition(-4, Stream::kFromEnd), -4);
    EXPECT_EQ(in->GetPosition(), 96);
    EXPECT_EQ(in->SetPosition(0, Stream::kFromEnd), 0);
    EXPECT_EQ(in->GetPosition(), 100);
    ASSERT_EQ(in->SetPosition(10, Stream::kFromBeginning), 10);
    // 10 + 5 gives 15; then -3 from the current position gives 12.
    EXPECT_EQ(in->SetPosition(5, Stream::PosMode(7)), 5) << "an unknown mode counts from the current position";
    EXPECT_EQ(in->GetPosition(), 15);
    EXPECT_EQ(in->SetPosition(-3, Stream::kFromCurrent), -3);
    EXPECT_EQ(in->GetPosition(), 12);
}

TEST(FileStream, PositionsAndLengthsPassFourGigabytes) {
    vokt::TempDir dir;
    std::string const path = dir.file("sparse.bin");
    // 5 << 30 is 5368709120, beyond the 32-bit range, so the offsets must travel as 64-bit values.
    long long const far = 5LL << 30;  // 5 GiB: only the last byte is stored
    {
        auto out = Hold(FileStream::CreateOutputStream(F(path)));
        ASSERT_TRUE(out);
        ASSERT_EQ(out->SetPosition(far, Stream::kFromBeginning), far);
        EXPECT_EQ(out->GetPosition(), far);
        EXPECT_EQ(out->Write("!", 1, 1), 1);
        EXPECT_EQ(out->GetLength(), far + 1);
    }
    // Reading back through a fresh stream checks that both the length and the seek from the end
    // work past 4 GiB.
    auto in = Hold(FileStream::CreateInputStream(F(path)));
    ASSERT_TRUE(in);
    EXPECT_EQ(in->GetLength(), far + 1);
    ASSERT_EQ(in->SetPosition(-1, Stream::kFromEnd), -1);
    EXPECT_EQ(in->GetPosition(), far);
    char c = 0;
    EXPECT_EQ(in->Read(&c, 1, 1), 1);
    EXPECT_EQ(c, '!');
    EXPECT_TRUE(in->IsExhausted());
}

TEST(FileStream, LengthOfAWriteStreamCountsBufferedBytes) {
    // Writers measure their file this way before rewriting the header: nothing written may
    // be missing, however small the writes.
    vokt::TempDir dir;
    std::string const path = dir.file("w.bin");
    auto out = Hold(FileStream::CreateOutputStream(F(path)));
    ASSERT_TRUE(out);
    EXPECT_TRUE(out->IsExhausted()) << "empty";
    // 37 writes of one 2-byte element each make 74 bytes, some still in the C library's buffer
    // when GetLength is asked.
    for (int i = 0; i < 37; ++i) ASSERT_EQ(out->Write("ab", 1, 2), 1);
    EXPECT_EQ(out->GetLength(), 74);
    EXPECT_TRUE(out->IsExhausted());
    // After seeking back to 0 the stream is no longer exhausted, so IsExhausted follows the
    // position.
    ASSERT_EQ(out->SetPosition(0, Stream::kFromBeginning), 0);
    EXPECT_FALSE(out->IsExhausted());
}

// Large reads bypass the C library's buffer. A script of reads, writes and seeks runs on a file
// stream and on a memory stream over the same bytes (the model): every answer, every position
// and the bytes read must agree, and so must the file at the end.
TEST(FileStream, LargeReadsAgreeWithSmallOnesWhateverCameBefore) {
    // The scripts use multiples of this size and offsets around it, so reads fall on both sides of
    // the large-read path.
    long long const big = FileStream::kDirectReadBytes;
    struct Op {
        char what;  // r read, w write, s seek
        long long count, size;  // read/write: elements and element size; seek: offset and mode
    };
    struct Script {
        char const* name;
        Stream::StreamMode mode;
        std::vector<Op> ops;
    };
    // Each script reaches a large read from a different state: after a small read that filled the
    // buffer, right after other large reads, after seeks from each origin, near the end where
    // whole elements run out, and between writes on one read-write stream.
    std::vector<Script> const scripts = {
        {"a large read after a small one: the buffered bytes first",
         Stream::kRead,
         {{'r', 10, 1}, {'r', big + 5, 1}, {'r', 3, 1}, {'r', big, 1}, {'r', 7, 1}}},
        {"large reads one after another, then small",
         Stream::kRead,
         {{'r', big / 4, 4}, {'r', big * 2 + 1, 1}, {'r', 1, 1}, {'r', big / 8, 8}}},
        {"after seeks of every kind",
         Stream::kRead,
         {{'r', big, 1},
          {'s', -100, Stream::kFromCurrent},
          {'r', big, 1},
          {'s', 5, Stream::kFromBeginning},
          {'r', 2, 1},
          {'r', big, 1},
          {'s', -(big + 9), Stream::kFromEnd},
          {'r', big, 1},
          {'r', 4, 1}}},
        {"at the end: whole elements, then nothing",
         Stream::kRead,
         {{'s', -(big / 2 + 2), Stream::kFromEnd}, {'r', big / 4, 4}, {'r', big, 1}, {'r', 1, 1},
          {'s', -3, Stream::kFromCurrent}, {'r', big, 1}}},
        {"reads and writes on one stream",
         Stream::kReadWrite,
         {{'w', 10, 1}, {'r', big, 1}, {'w', 3, 1}, {'r', 2, 1}, {'r', big + 1, 1}, {'w', big + 2, 1},
          {'s', 0, Stream::kFromBeginning}, {'r', 3 * big, 1}}},
    };
    // A length that is not a multiple of big, filled with a pattern mixing i*7 and i>>9, so a read
    // from a shifted offset returns different bytes.
    Bytes content(size_t(3 * big + 123));
    for (size_t i = 0; i < content.size(); ++i) content[i] = (unsigned char)(i * 7 + (i >> 9));
    // Every write in the scripts takes its bytes from this buffer of 0xEE.
    Bytes const written(size_t(big + 2), 0xEE);
    vokt::TempDir dir;
    std::string const path = dir.file("large.bin");
    for (Script const& script : scripts) {
        SCOPED_TRACE(script.name);
        // The file is rewritten before each script, so one script's writes do not reach the next.
        vokt::writeFile(path, content);
        Bytes expected;
        {
            FileStream file(F(path), script.mode);
            ASSERT_TRUE(file.IsValid());
            MemoryStream model(content.data(), (long long)content.size(), script.mode);
            for (size_t k = 0; k < script.ops.size(); ++k) {
                Op const op = script.ops[k];
                SCOPED_TRACE(testing::Message() << "step " << k);
                if (op.what == 's') {
                    // For a seek, count holds the offset and size holds the origin.
                    auto const mode = Stream::PosMode(op.size);
                    EXPECT_EQ(file.SetPosition(op.count, mode), model.SetPosition(op.count, mode));
                } else if (op.what == 'w') {
                    EXPECT_EQ(file.Write(written.data(), op.count, op.size), model.Write(written.data(), op.count, op.size));
                } else {
                    // Both buffers start zeroed and equal, so bytes a short read leaves untouched
                    // still compare equal and only a real difference fails.
                    Bytes fromFile(size_t(op.count * op.size), 0), fromModel(fromFile.size(), 0);
                    long long const n = file.Read(fromFile.data(), op.count, op.size);
                    EXPECT_EQ(n, model.Read(fromModel.data(), op.count, op.size));
                    EXPECT_TRUE(fromFile == fromModel) << "the bytes read";
                }
                // Positions are compared after every step, so a divergence is reported at the step
                // that caused it.
                EXPECT_EQ(file.GetPosition(), model.GetPosition());
            }
            EXPECT_EQ(file.IsExhausted(), model.IsExhausted());
            // The model's bytes after all writes are what the file must hold; they are compared
            // after the file stream closes at the end of the block.
            expected = model.GetData();
        }
        EXPECT_TRUE(vokt::readFile(path) == expected) << "the file at the end";
    }
}

// A large read whose system calls are interrupted by a signal or move only part of what they
// were asked still delivers every byte in place, and the stream stands after them; starting at
// a position reached by a seek, and inside what the C library's buffer read ahead.
TEST(FileStream, LargeReadsSurviveInterruptedAndShortSystemReads) {
    long long const big = FileStream::kDirectReadBytes;
    struct Case {
        char const* name;
        int interruptAt;
        bool halve;
    };
    // interruptAt 1 fails the first system read. 0 never interrupts, since the counter is at least
    // 1 when compared. 3 fails the third call, after two halved ones.
    Case const cases[] = {
        {"interrupted at once", 1, false},
        {"half each time", 0, true},
        {"half each time, interrupted on the way", 3, true},
    };
    struct Start {
        char const* name;
        long long seek, smallRead;  // seek from the beginning, then a small read through the buffer
    };
    // The large read starts either after a seek alone, or after a small read that left read-ahead
    // bytes in the C library's buffer, or after both.
    Start const starts[] = {{"after a seek", 1000, 0}, {"inside the read-ahead", 0, 10}, {"both", 333, 5}};
    Bytes content(size_t(3 * big + 77));
    for (size_t i = 0; i < content.size(); ++i) content[i] = (unsigned char)(i * 13 + (i >> 8));
    vokt::TempDir dir;
    std::string const path = dir.file("faults.bin");
    vokt::writeFile(path, content);
    // One read through the faults; a failed assertion ends only this case.
    auto readThrough = [&](Case const& c, Start const& start) {
        FileStream file(F(path), Stream::kRead);
        ASSERT_TRUE(file.IsValid());
        ASSERT_EQ(file.SetPosition(start.seek, Stream::kFromBeginning), start.seek);
        // One spare byte keeps the buffer non-empty when smallRead is 0.
        Bytes head(size_t(start.smallRead) + 1);
        ASSERT_EQ(file.Read(head.data(), start.smallRead, 1), start.smallRead);
        long long const at = start.seek + start.smallRead;
        long long const count = 2 * big + 3;

        Bytes got(size_t(count), 0);
        // Faults are armed only around the large read, so the open, seek and small read run
        // normally. They are disarmed before any assertion, because a failing ASSERT would return
        // and leave them armed for the next case.
        readFaults = ReadFaults{.armed = true, .interruptAt = c.interruptAt, .halve = c.halve};
        long long const n = file.Read(got.data(), count, 1);
        ReadFaults const seen = readFaults;
        readFaults = ReadFaults{};
        EXPECT_GE(seen.calls, c.interruptAt);  // the faults reached the system calls
        // Halved calls must occur exactly in the cases that ask for halving.
        EXPECT_EQ(seen.shortened > 0, c.halve);
        ASSERT_EQ(n, count);
        EXPECT_TRUE(std::equal(got.begin(), got.end(), content.begin() + at)) << "the bytes read";
        EXPECT_EQ(file.GetPosition(), at + count);

        // The C library's buffer takes over at the right place.
        Bytes tail(7, 0);
        // A small read after the faults must continue at at + count through the buffered path.
        ASSERT_EQ(file.Read(tail.data(), 7, 1), 7);
        EXPECT_TRUE(std::equal(tail.begin(), tail.end(), content.begin() + at + count));
        EXPECT_EQ(file.GetPosition(), at + count + 7);
    };
    for (Case const& c : cases) {
        for (Start const& start : starts) {
            SCOPED_TRACE(testing::Message() << c.name << ", " << start.name);
            readThrough(c, start);
        }
    }
}

TEST(MemoryStream, BehavesAsAFile) {
    Bytes const content = Counting(10);
    MemoryStream in(content.data(), 10);
    EXPECT_EQ(in.GetStreamMode(), Stream::kRead);
    EXPECT_EQ(in.GetLength(), 10);
    Bytes got(12, 0);
    EXPECT_EQ(in.Write("x", 1, 1), 0);
    // Ten bytes hold two whole 4-byte elements. The last two bytes are consumed anyway, leaving
    // the stream exhausted at 10.
    EXPECT_EQ(in.Read(got.data(), 3, 4), 2) << "8 of 10 bytes in whole elements";
    EXPECT_TRUE(in.IsExhausted());
    EXPECT_EQ(in.Read(got.data(), 1, 1), 0);
    // -11 from the end would be before the beginning: the answer is -1 and the position stays at
    // 10.
    EXPECT_EQ(in.SetPosition(-11, Stream::kFromEnd), -1);
    EXPECT_EQ(in.GetPosition(), 10);

    MemoryStream rw;
    // The default stream starts empty yet accepts a seek past its end; the write there fills the
    // gap.
    EXPECT_EQ(rw.SetPosition(4, Stream::kFromBeginning), 4);
    EXPECT_EQ(rw.Write("ab", 2, 1), 2);
    EXPECT_EQ(Text(rw.GetData()), std::string("\0\0\0\0ab", 6)) << "a gap reads as zeros";
    EXPECT_EQ(rw.SetPosition(1, Stream::kFromBeginning), 1);
    EXPECT_EQ(rw.Write("XYZ", 3, 1), 3);
    EXPECT_EQ(Text(rw.GetData()), std::string("\0XYZab", 6));
    // After writing "XYZ" at 1, the position is 4, so only "ab" is left to read.
    EXPECT_EQ(rw.Read(got.data(), 5, 1), 2);
    EXPECT_EQ(got[0], 'a');

    MemoryStream out(Stream::kWrite);
    EXPECT_EQ(out.Write("q", 1, 1), 1);
    EXPECT_EQ(out.SetPosition(0, Stream::kFromBeginning), 0);
    EXPECT_EQ(out.Read(got.data(), 1, 1), 0);
    // A write starting at kMaxSize is refused and the length stays at the single byte written
    // before.
    ASSERT_EQ(out.SetPosition(MemoryStream::kMaxSize, Stream::kFromBeginning), MemoryStream::kMaxSize);
    EXPECT_EQ(out.Write("q", 1, 1), 0) << "past the size limit nothing is allocated";
    EXPECT_EQ(out.GetLength(), 1);
}

// --- StreamText ------------------------------------------------------------------------

TEST(StreamText, PrintfWritesWholeTextsOfAnyLength) {
    // Lengths on both sides of 256 and far beyond. Printf answers the bytes written: length-1
    // letters plus the digit.
    for (int length : {1, 255, 256, 257, 600, 70000}) {
        SCOPED_TRACE(length);
        auto stream = Hold(new MemoryStream(Stream::kWrite));
        StreamText text(stream.Get());
        std::string const word(size_t(length - 1), 'w');
        EXPECT_EQ(text.Printf("%s%d", word.c_str(), 7), length);
        EXPECT_EQ(Text(stream->GetData()), word + "7");
    }
    auto stream = Hold(new MemoryStream(Stream::kWrite));
    StreamText text(stream.Get());
    EXPECT_EQ(text.Printf("%s", ""), 0);
    // "1.500|x|y" is 9 characters.
    EXPECT_EQ(text.Printf("%.3f|%s|%c", 1.5, "x", 'y'), 9);
    EXPECT_EQ(Text(stream->GetData()), "1.500|x|y");

    // Without a stream, Printf writes nothing and ReadUtf8 answers empty.
    StreamText none(nullptr);
    EXPECT_EQ(none.Printf("abc"), 0);
    EXPECT_EQ(none.ReadUtf8(), "");
}

TEST(StreamText, HoldsAReferenceOnItsStream) {
    auto* stream = new MemoryStream();
    stream->AddRef();
    {
        StreamText text(stream);
        // StreamText adds a reference on construction and gives it back when destroyed, taking the
        // count from 1 to 2 and back.
        EXPECT_EQ(stream->RefCount(), 2);
        EXPECT_EQ(text.GetStream(), stream);
    }
    EXPECT_EQ(stream->RefCount(), 1);
    stream->Release();
}

TEST(StreamText, Utf8TextsRoundTrip) {
    auto stream = Hold(new MemoryStream());
    StreamText text(stream.Get());
    // The count includes the terminating NUL: 3 + 1 for "abc", 1 for the empty text, and 3 + 2 + 1
    // for the last one.
    EXPECT_EQ(text.WriteUtf8("abc"), 4);
    EXPECT_EQ(text.WriteUtf8(""), 1);
    EXPECT_EQ(text.WriteUtf8("caf\xe9"), 6) << "e-acute takes two bytes";
    EXPECT_EQ(Text(stream->GetData()), std::string("abc\0\0caf\xc3\xa9\0", 11));
    // Rewinding lets ReadUtf8 read the three texts back, converting the two-byte character back to
    // its single byte.
    stream->SetPosition(0, Stream::kFromBeginning);
    EXPECT_EQ(text.ReadUtf8(), "abc");
    EXPECT_EQ(text.ReadUtf8(), "");
    EXPECT_EQ(text.ReadUtf8(), "caf\xe9");
    EXPECT_TRUE(stream->IsExhausted());
}

TEST(StreamText, ReadUtf8KeepsAtMostTheLimitAndStopsAtTheEnd) {
    Bytes bytes(300, 'x');
    bytes.push_back(0);
    bytes.push_back('z');
    auto stream = Hold(new MemoryStream(bytes.data(), (long long)bytes.size()));
    StreamText text(stream.Get());
    // Of the 300 letters only 256 are kept, but the read still consumes up to and including the
    // NUL.
    EXPECT_EQ(text.ReadUtf8(), std::string(256, 'x').c_str());
    EXPECT_EQ(stream->GetPosition(), 301) << "just after the NUL";
    // No NUL before the end: the end stops the text instead of reading on for ever.
    EXPECT_EQ(text.ReadUtf8(), "z");
    EXPECT_EQ(text.ReadUtf8(), "");
}

}  // namespace
