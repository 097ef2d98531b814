// Sample codecs: decoding and encoding of the nine formats in both byte orders, the block
// transfers, and the G.711 tables judged by sox (decoding) and libsndfile (encoding).
#include "foundation/audiofile/codecs.h"

#include "encodertable.h"
#include "support/support.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

using vok::SampleReader;
using vok::SampleWriter;
namespace SF = vok::SampleFormat;

// A memory stream that records the element count of every transfer.
class CountingStream : public vok::MemoryStream {
public:
    using vok::MemoryStream::MemoryStream;
    long long Read(void* buffer, long long count, long long size) override {
        reads.push_back(count);
        return MemoryStream::Read(buffer, count, size);
    }
    long long Write(void const* buffer, long long count, long long size) override {
        writes.push_back(count);
        return MemoryStream::Write(buffer, count, size);
    }
    std::vector<long long> reads, writes;
};

std::vector<float> decode(int32_t code, bool big, std::vector<uint8_t> const& bytes, size_t count) {
    vok::RefPtr<vok::Stream> stream = new vok::MemoryStream(bytes.data(), (long long)bytes.size());
    SampleReader reader(stream.Get(), big);
    std::vector<float> out(count, -7.0f);
    EXPECT_EQ(reader.Read(code, out.data(), (int64_t)count), (int64_t)count);
    return out;
}

std::vector<uint8_t> encode(int32_t code, bool big, std::vector<float> const& in) {
    auto* memory = new vok::MemoryStream(vok::Stream::kWrite);
    vok::RefPtr<vok::Stream> stream = memory;
    SampleWriter writer(memory, big);
    EXPECT_EQ(writer.Write(code, in.data(), (int64_t)in.size()), (int64_t)in.size());
    return memory->GetData();
}

std::vector<uint8_t> bytesOf(auto value, bool big) {
    std::vector<uint8_t> b(sizeof value);
    std::memcpy(b.data(), &value, sizeof value);
    if (big) std::reverse(b.begin(), b.end());
    return b;
}

constexpr float k24Top = float(0x7FFFFF00) / 2147483648.0f;  // 0.99999988
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(SampleCodecs, DecodesEveryFormatInBothByteOrders) {
    struct Case {
        char const* name;
        int32_t code;
        bool big;
        std::vector<uint8_t> bytes;
        std::vector<float> expected;
    };
    std::vector<Case> const cases = {
        {"u8", SF::PcmU8, false, {0x00, 0x80, 0xFF}, {-1.0f, 0.0f, 0.9921875f}},
        {"s8", SF::PcmS8, false, {0x80, 0x00, 0x7F}, {-1.0f, 0.0f, 0.9921875f}},
        {"16 le", SF::Pcm16, false, {0x00, 0x80, 0xFF, 0x7F}, {-1.0f, 32767.0f / 32768.0f}},
        {"16 be", SF::Pcm16, true, {0x80, 0x00, 0x40, 0x00}, {-1.0f, 0.5f}},
        {"24 le", SF::Pcm24, false, {0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x80}, {k24Top, -1.0f}},
        {"24 be", SF::Pcm24, true, {0x7F, 0xFF, 0xFF, 0x80, 0x00, 0x00}, {k24Top, -1.0f}},
        {"32 le", SF::Pcm32, false, {0, 0, 0, 0x80, 0, 0, 0, 0x40}, {-1.0f, 0.5f}},
        {"32 be", SF::Pcm32, true, {0x80, 0, 0, 0, 0x40, 0, 0, 0}, {-1.0f, 0.5f}},
        {"float le", SF::Float, false, bytesOf(0.25f, false), {0.25f}},
        {"float be", SF::Float, true, bytesOf(-0.75f, true), {-0.75f}},
        {"double le", SF::Double, false, bytesOf(-0.5, false), {-0.5f}},
        {"double be", SF::Double, true, bytesOf(0.1, true), {0.1f}},
        {"a-law", SF::ALaw, false, {0xD5, 0x55, 0xAA, 0x2A}, {8 / 32768.0f, -8 / 32768.0f, 32256 / 32768.0f, -32256 / 32768.0f}},
        {"mu-law", SF::ULaw, false, {0xFF, 0x7F, 0x80, 0x00}, {0.0f, 0.0f, 32124 / 32768.0f, -32124 / 32768.0f}},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decode(c.code, c.big, c.bytes, c.expected.size()), c.expected);
    }
}

TEST(SampleCodecs, EncodesWithTheWriteScalesWrapsAndSaturatesSafely) {
    struct Case {
        char const* name;
        int32_t code;
        bool big;
        std::vector<float> in;
        std::vector<uint8_t> expected;
    };
    std::vector<Case> const cases = {
        // 0.25 x 32767 = 8191.75 -> 8192; 1.25 wraps to the low 16 bits of 40959.
        {"16 le", SF::Pcm16, false, {1.0f, -1.0f, 0.25f, 1.25f}, {0xFF, 0x7F, 0x01, 0x80, 0x00, 0x20, 0xFF, 0x9F}},
        {"16 be", SF::Pcm16, true, {1.0f}, {0x7F, 0xFF}},
        // -0.5 x 8388607 = -4194303.5: halves go to even.
        {"24 le", SF::Pcm24, false, {1.0f, -0.5f}, {0xFF, 0xFF, 0x7F, 0x00, 0x00, 0xC0}},
        {"24 be", SF::Pcm24, true, {1.0f}, {0x7F, 0xFF, 0xFF}},
        {"32", SF::Pcm32, false, {1.0f, -1.0f}, {0xFF, 0xFF, 0xFF, 0x7F, 0x01, 0x00, 0x00, 0x80}},
        {"u8", SF::PcmU8, false, {0.0f, 1.0f, -1.0f}, {0x80, 0xFF, 0x01}},
        {"s8", SF::PcmS8, false, {1.0f, -1.0f, 0.5f}, {0x7F, 0x81, 0x40}},
        {"mu-law", SF::ULaw, false, {1.0f, 2.0f, -1.0f, 0.0f}, {0x80, 0x80, 0x00, 0xFF}},
        {"a-law", SF::ALaw, false, {1.0f, 0.0f, -1.0f, -9.0f}, {0xAA, 0xD5, 0x2A, 0x2A}},
        {"float be", SF::Float, true, {0.25f}, bytesOf(0.25f, true)},
        {"double le", SF::Double, false, {0.1f}, bytesOf(double(0.1f), false)},
        // No float-to-integer conversion may be undefined: NaN is 0, infinities and values
        // beyond 64 bits take the extremes.
        {"16 nan inf", SF::Pcm16, false, {kNaN, kInf, -kInf, 1e30f}, {0, 0, 0xFF, 0x7F, 0x00, 0x80, 0xFF, 0x7F}},
        {"32 nan inf", SF::Pcm32, false, {kNaN, -kInf}, {0, 0, 0, 0, 0, 0, 0, 0x80}},
        {"u8 nan inf", SF::PcmU8, false, {kNaN, kInf}, {0x80, 0xFF}},
        {"24 inf", SF::Pcm24, false, {-kInf}, {0x00, 0x00, 0x80}},
        {"laws nan", SF::ALaw, false, {kNaN, kInf}, {0xD5, 0xAA}},
        {"mu nan", SF::ULaw, false, {kNaN, -kInf}, {0xFF, 0x00}},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(encode(c.code, c.big, c.in), c.expected);
    }
}

// The bytes every encoder made of the encoder table (tests/audiofile/encodertable.h) before
// integer PCM was encoded a block at a time; the block encoders, on either path, must make the
// same bytes, and so must the writers with dither on (their 8-bit files were recorded again when
// the dither stopped carrying full-scale samples beyond full scale).
TEST(SampleCodecs, EncodersKeepTheirRecordedBytes) {
    struct Recorded {
        int32_t code;
        bool big;
        uint64_t digest;
    };
    static constexpr Recorded kRecorded[] = {
        {1, false, 0xBE7C499AF9610AF7ULL}, {1, true, 0xBE7C499AF9610AF7ULL},  {2, false, 0x18643F7E5C0ECF77ULL},
        {2, true, 0x18643F7E5C0ECF77ULL},  {3, false, 0x96E0B5D763F51E24ULL}, {3, true, 0xFEACB8891923A072ULL},
        {4, false, 0x50F1237982B800C7ULL}, {4, true, 0x5CC9095DC6AA68ABULL},  {5, false, 0x7529911626D0DA27ULL},
        {5, true, 0x31CCF1F5E3CEBC1BULL},  {6, false, 0xC91A1451FEC37C22ULL}, {6, true, 0x1FD6F1CB6BA36E48ULL},
        {7, false, 0x84322D7FD8475BB7ULL}, {7, true, 0x8AC4CC8E9B5ED77BULL},  {8, false, 0x9EC6EA1C590AF3ECULL},
        {8, true, 0x9EC6EA1C590AF3ECULL},  {9, false, 0x695D2A492EDA3E09ULL}, {9, true, 0x695D2A492EDA3E09ULL},
    };
    struct RecordedFile {
        char const* format;
        int32_t code;
        uint64_t digest;
    };
    static constexpr RecordedFile kDithered[] = {
        {"wav", 1, 0x74D188027DCF3FCFULL},  {"wav", 3, 0xE3DB99AD5AC405A6ULL}, {"wav", 4, 0x6D4F6801167E7FFDULL},
        {"aiff", 2, 0xCCEC6F460718CC08ULL}, {"aiff", 3, 0xAF9171DBE3E353DFULL}, {"aiff", 4, 0xB85D14B44FBDC1A8ULL},
        {"au", 2, 0xDFF35B34E4915CA7ULL},   {"au", 3, 0xC875961C32658420ULL},   {"au", 4, 0xC0FF8D0571486FDEULL},
    };
    std::vector<float> const in = vokt::EncoderInputs();
    ASSERT_EQ(in.size(), 18263u);
    for (bool vectors : {true, false}) {
        SCOPED_TRACE(vectors ? "vector encoders" : "plain encoders");
        bool const before = vok::AllowVectorSampleCodecs(vectors);
        for (Recorded const& r : kRecorded) {
            std::vector<unsigned char> const bytes = vokt::EncodedBytes(r.code, r.big, in);
            EXPECT_EQ(bytes.size(), in.size() * size_t(SF::ByteWidth(r.code)));
            EXPECT_EQ(vokt::Digest(bytes), r.digest) << "code " << r.code << (r.big ? " big-endian" : "");
        }
        for (RecordedFile const& f : kDithered) {
            std::string const format = f.format;
            std::vector<unsigned char> const file = format == "wav"    ? vokt::DitheredFile<vok::WaveFileFormat>(f.code)
                                                    : format == "aiff" ? vokt::DitheredFile<vok::AiffFileFormat>(f.code)
                                                                       : vokt::DitheredFile<vok::AuFileFormat>(f.code);
            EXPECT_FALSE(file.empty());
            EXPECT_EQ(vokt::Digest(file), f.digest) << f.format << " code " << f.code;
        }
        vok::AllowVectorSampleCodecs(before);
    }
    // Both paths agree sample for sample with the rule of one sample (a digest mismatch above
    // says that something changed; this says where).
    for (int32_t code : {SF::PcmU8, SF::PcmS8, SF::Pcm16, SF::Pcm24, SF::Pcm32}) {
        for (bool big : {false, true}) {
            bool const before = vok::AllowVectorSampleCodecs(true);
            std::vector<unsigned char> const fast = vokt::EncodedBytes(code, big, in);
            vok::AllowVectorSampleCodecs(false);
            std::vector<unsigned char> const plain = vokt::EncodedBytes(code, big, in);
            vok::AllowVectorSampleCodecs(before);
            size_t const width = size_t(SF::ByteWidth(code));
            ASSERT_EQ(fast.size(), plain.size());
            for (size_t i = 0; i < in.size(); ++i)
                ASSERT_TRUE(std::equal(fast.begin() + long(i * width), fast.begin() + long((i + 1) * width),
                                       plain.begin() + long(i * width)))
                    << "code " << code << (big ? " big" : "") << ": sample " << i << " = " << in[i];
        }
    }
}

TEST(SampleCodecs, RoundTripsInBothByteOrders) {
    std::vector<float> in;
    for (int i = 0; i <= 400; ++i) in.push_back(float(std::sin(i * 0.37) * (i % 7 == 0 ? 1.0 : 0.93)));
    struct Case {
        int32_t code;
        double step;
    };
    // Encoding scales by 2^(n-1) - 1 and decoding by 2^(n-1): half a step of rounding and up to
    // one step of scale.
    for (Case c : {Case{SF::PcmU8, 1.5 / 128}, Case{SF::PcmS8, 1.5 / 128}, Case{SF::Pcm16, 1.5 / 32768},
                   Case{SF::Pcm24, 1.5 / 8388608}, Case{SF::Pcm32, 1e-7}, Case{SF::Float, 0}, Case{SF::Double, 0}}) {
        for (bool big : {false, true}) {
            SCOPED_TRACE(testing::Message() << "code " << c.code << (big ? " big" : " little"));
            std::vector<float> out = decode(c.code, big, encode(c.code, big, in), in.size());
            for (size_t i = 0; i < in.size(); ++i) ASSERT_NEAR(out[i], in[i], c.step) << i;
        }
    }
    // Every G.711 code decodes to the middle of its interval, which encodes back to it (the
    // mu-law negative zero comes back as the positive one).
    for (int32_t code : {SF::ALaw, SF::ULaw}) {
        std::vector<uint8_t> all(256);
        for (int i = 0; i < 256; ++i) all[size_t(i)] = uint8_t(i);
        std::vector<uint8_t> back = encode(code, false, decode(code, false, all, 256));
        if (code == SF::ULaw) all[0x7F] = 0xFF;
        EXPECT_EQ(back, all) << "code " << code;
    }
}

TEST(SampleCodecs, MovesOneBlockPerTransferAndStopsAtTheEnd) {
    // 16-bit: 20000 samples are 8192 + 8192 + 3616.
    std::vector<uint8_t> bytes(40000, 0);
    vok::RefPtr<CountingStream> stream = new CountingStream(bytes.data(), (long long)bytes.size(), vok::Stream::kRead);
    SampleReader reader(stream.Get(), false);
    std::vector<float> out(20000, 5.0f);
    EXPECT_EQ(reader.ReadPcm16(out.data(), 20000), 20000);
    EXPECT_EQ(stream->reads, (std::vector<long long>{8192, 8192, 3616}));

    // 8-bit from 17000 bytes: one full block, one short one; the last 3000 floats untouched.
    std::vector<uint8_t> eight(17000, 0x80);
    vok::RefPtr<CountingStream> short8 = new CountingStream(eight.data(), (long long)eight.size(), vok::Stream::kRead);
    SampleReader reader8(short8.Get(), false);
    std::fill(out.begin(), out.end(), 5.0f);
    EXPECT_EQ(reader8.ReadPcmU8(out.data(), 20000), 17000);
    EXPECT_EQ(short8->reads, (std::vector<long long>{16384, 3616}));
    EXPECT_EQ(out[16999], 0.0f);
    EXPECT_EQ(out[17000], 5.0f);
    EXPECT_EQ(out[19999], 5.0f);

    // A count below 1 touches nothing; an unknown code and a null stream move nothing.
    EXPECT_EQ(reader8.ReadPcmU8(out.data(), 0), 0);
    EXPECT_EQ(reader8.Read(0, out.data(), 10), 0);
    SampleReader none(nullptr, false);
    EXPECT_EQ(none.ReadFloat(out.data(), 10), 0);

    // 24-bit writes go out in blocks of 5461 samples.
    vok::RefPtr<CountingStream> sink = new CountingStream(vok::Stream::kWrite);
    SampleWriter writer(sink.Get(), false);
    std::vector<float> in(12000, 0.5f);
    EXPECT_EQ(writer.WritePcm24(in.data(), 12000), 12000);
    EXPECT_EQ(sink->writes, (std::vector<long long>{5461, 5461, 1078}));
    EXPECT_EQ(sink->GetData().size(), 36000u);
    EXPECT_EQ(writer.Write(10, in.data(), 5), 0);

    // A stream that refuses writes stops the loop at once.
    vok::RefPtr<CountingStream> refuses = new CountingStream(vok::Stream::kRead);
    SampleWriter refused(refuses.Get(), false);
    EXPECT_EQ(refused.WritePcm16(in.data(), 12000), 0);
    EXPECT_EQ(refuses->writes.size(), 1u);
}

// The vector decoders give the floats of one sample at a time: every 16-bit value and a
// spread of 24-bit ones, in both byte orders, read in pieces that end at every lane.
TEST(SampleCodecs, VectorDecodersGiveThePlainFloats) {
    std::vector<uint8_t> sixteen;
    for (uint32_t v = 0; v < 65536; ++v) sixteen.insert(sixteen.end(), {uint8_t(v), uint8_t(v >> 8)});
    std::vector<uint8_t> twentyFour;
    uint32_t seed = 99;
    for (int i = 0; i < 70000; ++i) {
        seed = seed * 1664525u + 1013904223u;
        uint32_t const v = i < 512 ? uint32_t(i * 32767) : seed >> 8;
        twentyFour.insert(twentyFour.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16)});
    }
    auto readInPieces = [](int32_t code, bool big, std::vector<uint8_t> const& bytes, bool vectors) {
        bool const before = vok::AllowVectorSampleCodecs(vectors);
        vok::RefPtr<vok::Stream> stream = new vok::MemoryStream(bytes.data(), (long long)bytes.size());
        SampleReader reader(stream.Get(), big);
        size_t const count = bytes.size() / size_t(SF::ByteWidth(code));
        std::vector<float> out(count);
        size_t done = 0;
        for (int64_t piece = 1; done < count; piece = piece % 23 + 7) {
            int64_t const n = std::min<int64_t>(piece * 97, int64_t(count - done));
            EXPECT_EQ(reader.Read(code, out.data() + done, n), n);
            done += size_t(n);
        }
        vok::AllowVectorSampleCodecs(before);
        return out;
    };
    for (bool big : {false, true}) {
        for (auto const& [code, bytes] : {std::pair{SF::Pcm16, &sixteen}, std::pair{SF::Pcm24, &twentyFour}}) {
            SCOPED_TRACE(testing::Message() << "code " << code << (big ? " big" : " little"));
            std::vector<float> const fast = readInPieces(code, big, *bytes, true);
            std::vector<float> const plain = readInPieces(code, big, *bytes, false);
            ASSERT_EQ(fast.size(), plain.size());
            for (size_t i = 0; i < fast.size(); ++i) ASSERT_EQ(fast[i], plain[i]) << "sample " << i;
        }
    }
}

// The frame readers' call: four-byte samples in one transfer, the same floats as the block
// loop, and a short stream read as far as it goes.
TEST(SampleCodecs, ReadAllTakesFourByteSamplesInOneTransfer) {
    std::vector<float> in;
    for (int i = 0; i < 10000; ++i) in.push_back(float(std::sin(i * 0.01)));
    for (int32_t code : {SF::Float, SF::Pcm32, SF::Pcm16, SF::Pcm24, SF::Double, SF::ULaw}) {
        for (bool big : {false, true}) {
            SCOPED_TRACE(testing::Message() << "code " << code << (big ? " big" : " little"));
            std::vector<uint8_t> const bytes = encode(code, big, in);
            vok::RefPtr<CountingStream> stream = new CountingStream(bytes.data(), (long long)bytes.size(), vok::Stream::kRead);
            SampleReader reader(stream.Get(), big);
            std::vector<float> out(in.size(), -7.0f);
            EXPECT_EQ(reader.ReadAll(code, out.data(), (int64_t)in.size()), (int64_t)in.size());
            EXPECT_EQ(out, decode(code, big, bytes, in.size()));
            if (SF::ByteWidth(code) == 4) {
                EXPECT_EQ(stream->reads, (std::vector<long long>{10000}));
            }
            // Ten and a half samples: ten decoded, the rest of out beyond the partial one untouched.
            size_t const width = size_t(SF::ByteWidth(code));
            vok::RefPtr<vok::Stream> cut = new vok::MemoryStream(bytes.data(), (long long)(10 * width + width / 2));
            SampleReader shortReader(cut.Get(), big);
            std::fill(out.begin(), out.end(), -7.0f);
            EXPECT_EQ(shortReader.ReadAll(code, out.data(), 20), 10);
            EXPECT_EQ(std::vector<float>(out.begin(), out.begin() + 10), decode(code, big, bytes, 10));
            EXPECT_EQ(out[11], -7.0f);
        }
    }
    SampleReader none(nullptr, false);
    std::vector<float> out(4, -7.0f);
    EXPECT_EQ(none.ReadAll(SF::Float, out.data(), 4), 0);
    EXPECT_EQ(none.ReadAll(0, out.data(), 4), 0);
    EXPECT_EQ(out[0], -7.0f);
}

// The frame writers' call: floats in the host's order go out in one transfer, with the bytes
// of the block loop; other formats and the other byte order keep the blocks.
TEST(SampleCodecs, WriteAllTakesHostOrderFloatsInOneTransfer) {
    std::vector<float> in;
    for (int i = 0; i < 10000; ++i) in.push_back(float(std::sin(i * 0.01)));
    for (int32_t code : {SF::Float, SF::Pcm16, SF::Double}) {
        for (bool big : {false, true}) {
            SCOPED_TRACE(testing::Message() << "code " << code << (big ? " big" : " little"));
            vok::RefPtr<CountingStream> sink = new CountingStream(vok::Stream::kWrite);
            SampleWriter writer(sink.Get(), big);
            EXPECT_EQ(writer.WriteAll(code, in.data(), (int64_t)in.size()), (int64_t)in.size());
            EXPECT_EQ(sink->GetData(), encode(code, big, in));
            bool const whole = code == SF::Float && big == (std::endian::native == std::endian::big);
            EXPECT_EQ(sink->writes.size(), whole ? 1u : size_t((in.size() + SF::BlockSamples(code) - 1) / SF::BlockSamples(code)));
        }
    }
    // A stream that takes nothing: nothing written, and nothing is answered.
    vok::RefPtr<CountingStream> refuses = new CountingStream(vok::Stream::kRead);
    SampleWriter refused(refuses.Get(), false);
    EXPECT_EQ(refused.WriteAll(SF::Float, in.data(), (int64_t)in.size()), 0);
    SampleWriter none(nullptr, false);
    EXPECT_EQ(none.WriteAll(SF::Float, in.data(), 4), 0);
}

// --- Judges ---------------------------------------------------------------------------------

TEST(SampleCodecsJudged, G711DecodeTablesMatchSox) {
    VOKT_REQUIRE_TOOL("sox");
    vokt::TempDir dir;
    std::vector<uint8_t> codes(256);
    for (int i = 0; i < 256; ++i) codes[size_t(i)] = uint8_t(i);
    vokt::writeFile(dir.file("codes.raw"), codes);
    struct Law {
        char const* encoding;
        std::array<int16_t, 256> const& table;
    };
    for (Law law : {Law{"u-law", SampleReader::DecodeUlawTable}, Law{"a-law", SampleReader::DecodeAlawTable}}) {
        SCOPED_TRACE(law.encoding);
        auto const result = vokt::run({"sox", "-D", "-t", "raw", "-r", "8000", "-c", "1", "-e", law.encoding, "-b", "8",
                                       dir.file("codes.raw"), "-t", "raw", "-e", "signed", "-b", "16", "-L",
                                       dir.file("linear.raw")});
        ASSERT_EQ(result.status, 0);
        std::vector<uint8_t> const linear = vokt::readFile(dir.file("linear.raw"));
        ASSERT_EQ(linear.size(), 512u);
        for (int i = 0; i < 256; ++i) {
            auto const expected = int16_t(linear[size_t(2 * i)] | linear[size_t(2 * i + 1)] << 8);
            EXPECT_EQ(law.table[size_t(i)], expected) << "code " << i;
        }
    }
}

// libsndfile's raw A-law / mu-law writer, fed 16-bit or float samples.
std::vector<uint8_t> sndfileEncode(int subtype, std::vector<short> const* shorts, std::vector<float> const* floats) {
    vokt::TempDir dir;
    std::string const path = dir.file("law.raw");
    SF_INFO info{};
    info.samplerate = 8000;
    info.channels = 1;
    info.format = SF_FORMAT_RAW | subtype;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    EXPECT_NE(file, nullptr) << sf_strerror(nullptr);
    if (!file) return {};
    if (shorts) sf_write_short(file, shorts->data(), (sf_count_t)shorts->size());
    if (floats) sf_write_float(file, floats->data(), (sf_count_t)floats->size());
    sf_close(file);
    return vokt::readFile(path);
}

TEST(SampleCodecsJudged, G711EncodeTablesMatchLibsndfile) {
    struct Law {
        char const* name;
        int subtype;
        int step;
        int32_t code;
        uint8_t const* table;
        size_t entries;
    };
    for (Law law : {Law{"mu-law", SF_FORMAT_ULAW, 4, SF::ULaw, SampleWriter::EncodeUlawTable.data(), 8192},
                    Law{"a-law", SF_FORMAT_ALAW, 16, SF::ALaw, SampleWriter::EncodeAlawTable.data(), 2048}}) {
        SCOPED_TRACE(law.name);
        // Table entry i is the code of the linear value step x i; negative values take the
        // entry of their magnitude with the top bit cleared.
        std::vector<short> linear;
        for (size_t i = 0; i < law.entries; ++i) linear.push_back(short(law.step * int(i)));
        for (size_t i = 1; i < law.entries; ++i) linear.push_back(short(-law.step * int(i)));
        std::vector<uint8_t> const theirs = sndfileEncode(law.subtype, &linear, nullptr);
        ASSERT_EQ(theirs.size(), 2 * law.entries - 1);
        for (size_t i = 0; i < law.entries; ++i) {
            ASSERT_EQ(law.table[i], theirs[i]) << "entry " << i;
            if (i > 0) {
                ASSERT_EQ(law.table[i] & 0x7F, theirs[law.entries + i - 1]) << "negative entry " << i;
            }
        }
        // Floats take the same index: nearest(|x| x 8191.75) or nearest(|x| x 2047.9375).
        std::vector<float> sweep;
        for (int k = -8500; k <= 8500; ++k) sweep.push_back(float(k) / 8500.0f);
        EXPECT_EQ(encode(law.code, false, sweep), sndfileEncode(law.subtype, nullptr, &sweep));
    }
}

}  // namespace
