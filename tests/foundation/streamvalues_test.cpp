/*
 * Tests StreamValues, which packs fixed-width values into a buffer for a write stream and unpacks
 * them from a read stream, in either byte order. Writes collect in the values' own buffer and
 * reach a stream only through WriteToStream, which Written sends into a fresh memory stream. Reads
 * pull bytes from a MemoryStream that Over builds over a byte vector. The widest test sends every
 * case to a python struct script in one run, compares the written hex with each printed line, then
 * reads python's bytes back. Other tests cover negative zero, markers, truncated 8-byte writes,
 * short and oversized reads, and seeks counted from the base position.
 */
#include "foundation/streamvalues.h"

#include "foundation/string.h"
#include "pyjudge.h"
#include "support/support.h"

#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;
using vok::MemoryStream;
using vok::Stream;
using vok::StreamValues;

// Builds n bytes whose value equals their index, so a byte read back tells the test which offset
// the stream was at; e.g. Counting(10)[7] is 7.
Bytes Counting(int n) {
    Bytes bytes(size_t(n), 0);
    for (int i = 0; i < n; ++i) bytes[size_t(i)] = (unsigned char)i;
    return bytes;
}

// A read stream over the bytes, held for the test's life.
vok::RefPtr<MemoryStream> Over(Bytes const& bytes) {
    return vok::RefPtr<MemoryStream>(new MemoryStream(bytes.data(), (long long)bytes.size()));
}

// What the values wrote into their buffer.
Bytes Written(StreamValues& values) {
    // A write-mode stream made here receives the buffer, so the result is exactly what
    // WriteToStream sends, whatever stream the values were built with.
    vok::RefPtr<MemoryStream> out(new MemoryStream(Stream::kWrite));
    values.WriteToStream(out.Get());
    return out->GetData();
}

// Lowercase hex with no grouping (last argument 0), the same form python's bytes.hex() prints, so
// lines can be compared as text.
std::string Hex(Bytes const& bytes) {
    return static_cast<char const*>(vok::String::CreateHexString(bytes.data(), int(bytes.size()), 0));
}

// --- Every width and byte order against python's struct ---------------------------------

// c: B, H, T (3 bytes), I, i, L (unsigned long: 4 bytes), f, q, d.
struct ValueCase {
    // One of the letters listed above; it picks both the write overload in WriteCase and the
    // expected read type in CheckRead.
    char code;
    // Used by the integer codes; may be wider than the width written, e.g. 0x1A5 for 'B', to check
    // truncation to the low bytes.
    long long integer;
    // Used only by 'f' and 'd'.
    double real;
};

// The cast, not the letter, selects the Write overload, so 'I', 'i' and 'L' reach three different
// 4-byte overloads and 'f' the float one.
void WriteCase(StreamValues& v, ValueCase const& c) {
    switch (c.code) {
        case 'B': v.Write1ByteValue((unsigned int)c.integer); break;
        case 'H': v.Write2ByteValue((unsigned int)c.integer); break;
        case 'T': v.Write3ByteValue((unsigned int)c.integer); break;
        case 'I': v.Write4ByteValue((unsigned int)c.integer); break;
        case 'i': v.Write4ByteValue((int)c.integer); break;
        case 'L': v.Write4ByteValue((unsigned long)c.integer); break;
        case 'f': v.Write4ByteValue((float)c.real); break;
        case 'q': v.Write8ByteValue((long long)c.integer); break;
        case 'd': v.Write8ByteValue(c.real); break;
    }
}

// Reads one value with `read` and checks its width and value; floats compare by their bits.
template <typename T, typename Read>
void ExpectRead(Read read, int width, T expected) {
    T x{};
    // ASSERT returns from this helper only, so one failed width still lets the caller go on to the
    // next case.
    ASSERT_EQ(read(&x), width);
    if constexpr (std::is_floating_point_v<T>) {
        using Bits = std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>;
        // Comparing bit patterns lets NaN equal itself and tells -0.0 from 0.0, which == would
        // not.
        EXPECT_EQ(std::bit_cast<Bits>(x), std::bit_cast<Bits>(expected));
    } else {
        EXPECT_EQ(x, expected);
    }
}

// Reads the case's kind back and checks it against the case.
void CheckRead(StreamValues& v, ValueCase const& c) {
    // Generic lambdas let ExpectRead hand over a pointer of the expected type, so each case
    // reaches the Read overload for its T.
    auto const r = [&v](auto* p) { return v.Read1ByteValue(p); };
    auto const r2 = [&v](auto* p) { return v.Read2ByteValue(p); };
    auto const r3 = [&v](auto* p) { return v.Read3ByteValue(p); };
    auto const r4 = [&v](auto* p) { return v.Read4ByteValue(p); };
    auto const r8 = [&v](auto* p) { return v.Read8ByteValue(p); };
    switch (c.code) {
        case 'B': ExpectRead(r, 1, (unsigned char)c.integer); break;
        case 'H': ExpectRead(r2, 2, (unsigned short)c.integer); break;
        // A 3-byte read can hold only the low 24 bits, so the expected value is masked: 0x1000001
        // comes back as 0x000001.
        case 'T': ExpectRead(r3, 3, (unsigned int)c.integer & 0xFFFFFFu); break;
        case 'I': ExpectRead(r4, 4, (unsigned int)c.integer); break;
        case 'i': ExpectRead(r4, 4, (int)c.integer); break;
        // unsigned long may be wider than 4 bytes, so the expected value keeps only the low 32
        // bits that were written: 0x1234567890 reads back as 0x34567890.
        case 'L': ExpectRead(r4, 4, (unsigned long)c.integer & 0xFFFFFFFFul); break;
        case 'f': ExpectRead(r4, 4, (float)c.real); break;
        case 'q': ExpectRead(r8, 8, (long long)c.integer); break;
        case 'd': ExpectRead(r8, 8, c.real); break;
    }
}

// Prints one hex line per argument of the form code:order:text. T, B, H and L are masked to their
// width first, matching the truncating casts in WriteCase, and L is packed with struct's 'I'; f
// and d texts are parsed with float.fromhex.
constexpr char kStructJudge[] = R"(
import struct, sys
for arg in sys.argv[1:]:
    code, order, text = arg.split(':')
    if code in 'fd':
        data = struct.pack(order + code, float.fromhex(text))
    else:
        n = int(text)
        if code == 'T':
            data = (n & 0xffffff).to_bytes(3, 'little' if order == '<' else 'big')
        elif code in 'BHL':
            fmt = {'B': 'B', 'H': 'H', 'L': 'I'}[code]
            data = struct.pack(order + fmt, n & {'B': 0xff, 'H': 0xffff, 'L': 0xffffffff}[code])
        else:
            data = struct.pack(order + code, n)
    print(data.hex())
)";

TEST(StreamValues, EveryWidthAndByteOrderMatchesPythonStruct) {
    float const fmax = std::numeric_limits<float>::max();
    float const fsub = std::numeric_limits<float>::denorm_min();
    double const inf = std::numeric_limits<double>::infinity();
    double const nan = std::numeric_limits<double>::quiet_NaN();
    // Cases cover zero, maxima, values wider than their width, signed extremes, subnormals,
    // infinities, NaN, 0.0 and 0.1.
    std::vector<ValueCase> const cases = {
        {'B', 0, 0}, {'B', 0x7F, 0}, {'B', 0xFF, 0}, {'B', 0x1A5, 0},
        {'H', 0x1234, 0}, {'H', 0xFFFF, 0}, {'H', 0x12345, 0},
        {'T', 0x123456, 0}, {'T', 0xFFFFFF, 0}, {'T', 0x1000001, 0},
        {'I', 0, 0}, {'I', 0xDEADBEEF, 0}, {'I', 0xFFFFFFFF, 0},
        {'i', -1, 0}, {'i', INT_MIN, 0}, {'i', INT_MAX, 0}, {'i', 0x12345678, 0},
        {'L', 0x1234567890LL, 0}, {'L', 0xFFFFFFFFLL, 0},
        {'f', 0, 1.0}, {'f', 0, -2.5}, {'f', 0, fmax}, {'f', 0, fsub}, {'f', 0, 1e-40f}, {'f', 0, 0.1f},
        {'f', 0, inf}, {'f', 0, -inf}, {'f', 0, nan}, {'f', 0, 0.0},
        {'q', 0x0000000200000001LL, 0}, {'q', -1, 0}, {'q', LLONG_MIN, 0}, {'q', LLONG_MAX, 0},
        {'d', 0, 1.0}, {'d', 0, -2.5}, {'d', 0, std::numeric_limits<double>::max()},
        {'d', 0, std::numeric_limits<double>::denorm_min()}, {'d', 0, 0.1}, {'d', 0, 1e300},
        {'d', 0, inf}, {'d', 0, -inf}, {'d', 0, nan}, {'d', 0, 0.0},
    };
    std::vector<std::string> args;
    // All little-endian arguments come first, then all big-endian ones; the check loop below walks
    // the same order so each output line pairs with its case.
    for (char order : {'<', '>'})
        for (ValueCase const& c : cases)
            args.push_back(std::string(1, c.code) + ":" + order + ":" +
                           (c.code == 'f' || c.code == 'd' ? vokt::ExactText(c.real) : std::to_string(c.integer)));
    // One python run judges every case, so its start-up is paid once.
    vokt::CommandResult const judged = vokt::RunPython(kStructJudge, args);
    ASSERT_EQ(judged.status, 0) << "python3 struct is the judge here";
    std::istringstream lines(judged.out);

    for (char order : {'<', '>'}) {
        for (ValueCase const& c : cases) {
            std::string expected;
            ASSERT_TRUE(std::getline(lines, expected));
            SCOPED_TRACE(std::string(1, c.code) + order + " " + expected);
            // No stream is needed to write; the third argument is true for big-endian when order
            // is '>'.
            StreamValues out(nullptr, 0, order == '>');
            WriteCase(out, c);
            EXPECT_EQ(Hex(Written(out)), expected);

            Bytes judgedBytes;
            // Turns the judged hex back into bytes two digits at a time, so reading is checked
            // against python's bytes rather than against this code's own output.
            for (size_t i = 0; i + 1 < expected.size(); i += 2)
                judgedBytes.push_back((unsigned char)std::stoi(expected.substr(i, 2), nullptr, 16));
            auto stream = Over(judgedBytes);
            StreamValues in(stream.Get(), 0, order == '>');
            CheckRead(in, c);
        }
    }
}

TEST(StreamValues, NegativeZeroIsWrittenAsZeroBytesAndReadExactly) {
    StreamValues out;
    EXPECT_EQ(out.Write4ByteValue(-0.0f), 4);
    EXPECT_EQ(out.Write8ByteValue(-0.0), 8);
    // Twelve zero bytes: the float's 4 and the double's 8 both lose the sign bit on writing.
    EXPECT_EQ(Written(out), Bytes(12, 0));

    // Big-endian 80 00 00 00 is the float sign bit alone.
    auto stream = Over({0x80, 0, 0, 0});
    StreamValues in(stream.Get(), 0, true);
    float x = 1;
    ASSERT_EQ(in.Read4ByteValue(&x), 4);
    // signbit tells -0 from +0, which x == 0 alone cannot.
    EXPECT_TRUE(x == 0 && std::signbit(x));
}

TEST(StreamValues, MarkersKeepFileOrderWhateverTheByteOrder) {
    unsigned int const riff = StreamValues::Marker("RIFF");
    // Marker puts the first character in the lowest byte.
    EXPECT_EQ(riff, 'R' | 'I' << 8 | 'F' << 16 | 'F' << 24);
    for (bool big : {false, true}) {
        SCOPED_TRACE(big);
        StreamValues out(nullptr, 0, big);
        EXPECT_EQ(out.WriteMarker4(riff), 4);
        // In both byte orders the marker goes out as the four letters in text order, whereas a
        // big-endian Write4ByteValue of the same number would send the highest byte first.
        EXPECT_EQ(Written(out), Bytes({'R', 'I', 'F', 'F'}));
        auto stream = Over({'R', 'I', 'F', 'F'});
        StreamValues in(stream.Get(), 0, big);
        unsigned int marker = 0;
        EXPECT_EQ(in.ReadMarker4(&marker), 4);
        EXPECT_EQ(marker, riff);
    }
}

TEST(StreamValues, WritingFillsOnlyTheBuffer) {
    vok::RefPtr<MemoryStream> stream(new MemoryStream(Stream::kWrite));
    StreamValues out(stream.Get(), 0, false);
    // WriteToStream answers the byte count sent; with nothing buffered it sends none.
    EXPECT_EQ(out.WriteToStream(), 0) << "nothing written yet";
    EXPECT_EQ(stream->GetLength(), 0);

    // With SetTrunc8To4 on, an 8-byte write stores 4 bytes holding the low half: 0x100000005
    // becomes 05 00 00 00 little-endian.
    out.SetTrunc8To4(true);
    EXPECT_EQ(out.Write8ByteValue(0x100000005LL), 4);
    EXPECT_EQ(out.WriteRawValue("ab", 2), 2);
    // The cursor counts buffered bytes: 4 from the truncated value plus 2 raw.
    EXPECT_EQ(out.GetCurrantSize(), 6);
    EXPECT_EQ(stream->GetLength(), 0) << "not sent before WriteToStream";
    EXPECT_EQ(out.WriteToStream(), 6);
    EXPECT_EQ(stream->GetData(), Bytes({5, 0, 0, 0, 'a', 'b'}));
    EXPECT_EQ(out.GetCurrantSize(), 6) << "the cursor stays";
    // A null stream argument sends nothing and answers 0.
    EXPECT_EQ(out.WriteToStream(nullptr), 0);

    // Copies are equal and independent; Reset rewinds for the next header.
    StreamValues copy = out;
    EXPECT_TRUE(copy == out);
    // Three references: the test's RefPtr plus one each from out and copy, so the copy shares the
    // stream though its buffer is its own.
    EXPECT_EQ(stream->RefCount(), 3);
    // Reset moves the cursor back to 0, so only the 9 written next is sent from the copy.
    copy.Reset();
    copy.Write1ByteValue(9);
    EXPECT_TRUE(copy != out);
    EXPECT_EQ(Written(copy), Bytes({9}));
}

TEST(StreamValues, ShortReadsAnswerZeroAndLeaveTheValue) {
    auto stream = Over({1, 2, 3});
    StreamValues in(stream.Get(), 0, false);
    unsigned int value = 77;
    // A 4-byte read with 3 bytes left fails whole: it answers 0, leaves the target and consumes
    // nothing, as the cursor and the next read show.
    EXPECT_EQ(in.Read4ByteValue(&value), 0);
    EXPECT_EQ(value, 77u);
    EXPECT_EQ(in.GetCurrantSize(), 0);
    unsigned short half = 0;
    EXPECT_EQ(in.Read2ByteValue(&half), 2);
    // Little-endian: the first byte 1 is the low one, giving 0x0201.
    EXPECT_EQ(half, 0x0201);
    EXPECT_EQ(in.Read2ByteValue(&half), 0) << "one byte left";

    StreamValues none;
    unsigned char byte = 0;
    EXPECT_EQ(none.Read1ByteValue(&byte), 0);
    // Values made with no stream read nothing, and a negative raw size answers 0.
    EXPECT_EQ(none.ReadRawValue(&byte, -1), 0);
}

TEST(StreamValues, SizesFromAHeaderCannotOutgrowTheStream) {
    // A 100-byte file whose header claims a gigabyte chunk: the read is refused before any
    // buffer is grown, and reading goes on normally.
    auto stream = Over(Counting(100));
    StreamValues in(stream.Get(), 0, false);
    unsigned char first = 0xFF;
    ASSERT_EQ(in.Read1ByteValue(&first), 1);
    Bytes sink(16);
    EXPECT_EQ(in.ReadRawValue(sink.data(), 1 << 30), 0);
    EXPECT_EQ(in.ReadRawValue(sink.data(), 100), 0) << "one byte more than is left";
    // The buffer stays small, so nothing was allocated from the requested size.
    EXPECT_LT(in.GetBufferSize(), 200);
    EXPECT_EQ(stream->GetPosition(), 1) << "nothing was consumed";
    // The stream still sits after the first byte, so the 16 bytes start at value 1.
    EXPECT_EQ(in.ReadRawValue(sink.data(), 16), 16);
    EXPECT_EQ(sink[0], 1);
}

TEST(StreamValues, SeekBackInAGrowingBufferMovesTheStream) {
    auto stream = Over(Counting(10));
    StreamValues in(stream.Get(), 0, false);
    unsigned int four = 0;
    ASSERT_EQ(in.Read4ByteValue(&four), 4);
    // After 4 bytes the cursor is 4; back 3 lands on 1, and the stream itself is moved there.
    EXPECT_TRUE(in.Seek(-3, Stream::kFromCurrent));
    EXPECT_EQ(stream->GetPosition(), 1);
    unsigned char byte = 0;
    EXPECT_EQ(in.Read1ByteValue(&byte), 1);
    EXPECT_EQ(byte, 1) << "the file's second byte";
    // Skipping a chunk moves the stream past it.
    EXPECT_TRUE(in.Seek(5, Stream::kFromCurrent));
    EXPECT_EQ(in.Read1ByteValue(&byte), 1);
    EXPECT_EQ(byte, 7);
    EXPECT_FALSE(in.Seek(-100, Stream::kFromCurrent)) << "a negative target";
    // Position 1 past the end of a 10-byte stream is refused.
    EXPECT_FALSE(in.Seek(1, Stream::kFromEnd));
}

TEST(StreamValues, SeekFromInsideTheBufferLandsOnTheTarget) {
    // The stream is already at 10 when the values are made: every target counts from there.
    auto stream = Over(Counting(64));
    ASSERT_EQ(stream->SetPosition(10, Stream::kFromBeginning), 10);
    StreamValues in(stream.Get(), 0, false);
    // The base is where the stream stood when the values were made; cursor positions are added to
    // it.
    EXPECT_EQ(in.GetBasePosition(), 10);
    Bytes eight(8);
    ASSERT_EQ(in.ReadRawValue(eight.data(), 8), 8);

    // Back to the start of the buffer: no stream move, the bytes come from the buffer.
    ASSERT_TRUE(in.Seek(2, Stream::kFromBeginning));
    unsigned char byte = 0;
    ASSERT_EQ(in.Read1ByteValue(&byte), 1);
    // Cursor 2 is base 10 + 2, holding 12.
    EXPECT_EQ(byte, 12);
    // Still 18, after the 8 bytes read first.
    EXPECT_EQ(stream->GetPosition(), 18);

    // From cursor 3 forward by 20: base + 3 + 20, not 20 past the bytes already taken.
    ASSERT_TRUE(in.Seek(20, Stream::kFromCurrent));
    ASSERT_EQ(in.Read1ByteValue(&byte), 1);
    // 10 + 3 + 20 = 33; counting 20 from the 18 bytes already taken would have given 38.
    EXPECT_EQ(byte, 33);

    // From the beginning beyond the buffer: base + target.
    ASSERT_TRUE(in.Seek(40, Stream::kFromBeginning));
    ASSERT_EQ(in.Read1ByteValue(&byte), 1);
    // 10 + 40 = 50.
    EXPECT_EQ(byte, 50);
}

TEST(StreamValues, SeekInsideAPreparedBufferReadsAhead) {
    auto stream = Over(Counting(32));
    // A size of 15 gives a 16-byte buffer, as checked next.
    StreamValues in(stream.Get(), 15, false);
    EXPECT_EQ(in.GetBufferSize(), 16);
    // With base 0, target 10 lies inside the 16-byte buffer; the stream ends at 10.
    ASSERT_TRUE(in.Seek(10, Stream::kFromBeginning));
    EXPECT_EQ(stream->GetPosition(), 10);
    unsigned char byte = 0;
    ASSERT_EQ(in.Read1ByteValue(&byte), 1);
    EXPECT_EQ(byte, 10);
    // Back 11 from cursor 11 returns to 0.
    ASSERT_TRUE(in.Seek(-11, Stream::kFromCurrent));
    ASSERT_TRUE(in.Seek(14, Stream::kFromCurrent)) << "within the buffer, past what was read";
    EXPECT_EQ(stream->GetPosition(), 14);
    ASSERT_EQ(in.Read1ByteValue(&byte), 1);
    EXPECT_EQ(byte, 14);

    auto tiny = Over({1, 2});
    StreamValues small(tiny.Get(), 8, false);
    EXPECT_FALSE(small.Seek(5, Stream::kFromBeginning)) << "the stream has only two bytes";
    // The failed seek leaves the stream where it was.
    EXPECT_EQ(tiny->GetPosition(), 0);
    // AllocateStorage(0) shrinks the buffer to nothing.
    small.AllocateStorage(0);
    EXPECT_EQ(small.GetBufferSize(), 0);
}

}  // namespace
