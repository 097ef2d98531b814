// AU: the reader over good, odd and hostile headers in both byte orders, the writer's header,
// life cycle and size limits, and the files that sox and libsndfile write and read.
#include "foundation/audiofile/aufile.h"

#include "audiofile/bigimage.h"
#include "support/support.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace vokt;
namespace SF = vok::SampleFormat;
using Opened = OpenedImage<vok::AuFileFormat>;

// Passes base and tail on to openImage unchanged; only the embedded rows of the header table set
// them, so every other caller opens the image as a whole stream.
Opened openAu(std::vector<uint8_t> const& image, size_t base = 0, size_t tail = 0) {
    return openImage<vok::AuFileFormat>(image, base, tail);
}

// Fills data areas with a constant byte; the header tests care only how many bytes follow the
// header, never what they hold.
std::vector<uint8_t> bytes(size_t n, uint8_t value = 0x11) { return std::vector<uint8_t>(n, value); }

// --- The format ----------------------------------------------------------------------------

TEST(AuFileFormat, NamesExtensionsAndStreamChecks) {
    vok::AuFileFormat au;
    EXPECT_EQ(au.GetFormatName(), "AU");
    EXPECT_EQ(au.GetCompanyName(), "Sun");
    for (char const* ext : {".au", ".AU", ".Au"}) EXPECT_TRUE(au.HasExtension(ext)) << ext;
    for (char const* ext : {"au", ".snd", ".aiff", ""}) EXPECT_FALSE(au.HasExtension(ext)) << ext;
    // A big-endian header with data offset 24, size 2, encoding 3 and one channel, followed by two
    // data bytes, is exactly one 16-bit frame.
    expectStreamChecks<vok::AuFileFormat>("AuFile", auImage(true, 24, 2, 3, 8000, 1, {0, 0}));
}

// --- The header ----------------------------------------------------------------------------

struct HeaderCase {
    std::string name;
    std::vector<uint8_t> image;
    char const* error;  // null: the reader opens
    // The sample format the reader must report; left at 0 for rows that expect an error.
    int32_t code = 0;
    int32_t channels = 0;
    // Expected frames after the reader has limited the declared size to the bytes actually
    // present.
    int64_t frames = 0;
    int32_t rate = 8000;
    // Base and tail place the image inside a larger stream; a nonzero tail is what makes the
    // reader treat the file as embedded.
    size_t base = 0;
    size_t tail = 0;
};

std::vector<HeaderCase> headerCases() {
    std::vector<HeaderCase> cases;
    // Cuts an image to 23 bytes, one short of the 24-byte fixed header.
    auto header23 = [](std::vector<uint8_t> image) {
        image.resize(23);
        return image;
    };
    for (bool big : {true, false}) {
        // Binds the byte order, so the same table is built once big-endian and once byte-swapped.
        auto au = [big](uint32_t offset, uint32_t size, uint32_t encoding, uint32_t rate, uint32_t channels,
                        std::vector<uint8_t> const& rest) {
            return auImage(big, offset, size, encoding, rate, channels, rest);
        };
        // Frames come from data bytes over bytes per frame: 8000 bytes of 16-bit mono give 4000;
        // 800 bytes of 32-bit stereo give 100 although 5000 are declared; offset 44 skips 20
        // annotation bytes, leaving 40 float stereo bytes, or 5 frames. Channels are accepted up
        // to 65535 and refused at 65536 or when the value is negative as a signed 32-bit number.
        // Encodings 27 and 39 both map to A-law, while 0 and 23 are refused.
        std::vector<HeaderCase> const some = {
            {"16-bit mono", au(24, 8000, 3, 8000, 1, bytes(8000)), nullptr, SF::Pcm16, 1, 4000},
            {"unknown size runs to the end", au(24, 0xFFFFFFFF, 2, 8000, 1, bytes(1000)), nullptr, SF::PcmS8, 1, 1000},
            {"bytes after the data are ignored", au(24, 100, 2, 8000, 1, bytes(176)), nullptr, SF::PcmS8, 1, 100},
            {"a size beyond the file is cut to it", au(24, 5000, 5, 44100, 2, bytes(800)), nullptr, SF::Pcm32, 2, 100,
             44100},
            {"an annotation before the data", au(44, 40, 6, 48000, 2, bytes(20 + 40)), nullptr, SF::Float, 2, 5, 48000},
            {"mu-law", au(24, 10, 1, 8000, 1, bytes(10)), nullptr, SF::ULaw, 1, 10},
            {"24-bit", au(24, 12, 4, 8000, 2, bytes(12)), nullptr, SF::Pcm24, 2, 2},
            {"double", au(24, 16, 7, 8000, 1, bytes(16)), nullptr, SF::Double, 1, 2},
            {"A-law 27", au(24, 10, 27, 8000, 1, bytes(10)), nullptr, SF::ALaw, 1, 10},
            {"A-law 39", au(24, 10, 39, 8000, 1, bytes(10)), nullptr, SF::ALaw, 1, 10},
            {"65535 channels", au(24, 0, 3, 8000, 65535, {}), nullptr, SF::Pcm16, 65535, 0},
            {"the data offset at the end of the file", au(30, 0xFFFFFFFF, 3, 8000, 1, bytes(6)), nullptr, SF::Pcm16, 1,
             0},
            {"unfinished: size 0 reads as empty", au(24, 0, 3, 8000, 1, bytes(200)), nullptr, SF::Pcm16, 1, 0},
            {"embedded: only its own extent", au(24, 40, 3, 8000, 1, bytes(40)), nullptr, SF::Pcm16, 1, 20, 8000, 1001,
             300},
            {"embedded: an extent beyond the stream", au(24, 4000, 3, 8000, 1, bytes(40)), nullptr, SF::Pcm16, 1, 20,
             8000, 1000},

            {"shorter than the header", header23(au(24, 0, 3, 8000, 1, {})), "AuFile: Not a valid au file."},
            {"no channels", au(24, 10, 2, 8000, 0, bytes(10)), "AuFile: Invalid channel count."},
            {"65536 channels", au(24, 10, 2, 8000, 65536, bytes(10)), "AuFile: Invalid channel count."},
            {"negative channels", au(24, 10, 2, 8000, 0x80000000u, bytes(10)), "AuFile: Invalid channel count."},
            {"a data offset inside the header", au(8, 100, 2, 8000, 1, bytes(100)), "AuFile: Not a valid au file."},
            {"a data offset beyond the stream", au(4000, 100, 2, 8000, 1, bytes(100)), "AuFile: Not a valid au file."},
            {"embedded with an unknown size", au(24, 0xFFFFFFFF, 2, 8000, 1, bytes(10)),
             "AuFile: Bad embedded file length.", 0, 0, 0, 0, 16},
            {"encoding 23", au(24, 10, 23, 8000, 1, bytes(10)), "AuFile: Unsupported sub-format."},
            {"encoding 0", au(24, 10, 0, 8000, 1, bytes(10)), "AuFile: Unsupported sub-format."},
            {"rate 0", au(24, 10, 2, 0, 1, bytes(10)), "AuFile: Invalid sample rate."},
            {"negative rate", au(24, 10, 2, 0xFFFFAC44u, 1, bytes(10)), "AuFile: Invalid sample rate."},
        };
        // Taken by value so the name can be changed before it is stored.
        for (HeaderCase c : some) {
            // "dns." is the magic written in reverse byte order, so the little-endian rows get a
            // distinct trace name.
            if (!big) c.name = "dns.: " + c.name;
            cases.push_back(c);
        }
    }
    // These two rows depend on no byte order, so they are added once, outside the loop.
    cases.push_back({"empty stream", {}, "AuFile: Empty file."});
    // A magic with the dot in the wrong place is not accepted as either byte order.
    cases.push_back({"another magic", BeBytes().tag("snd.").u32(24).u32(0).u32(2).u32(8000).u32(1).v,
                     "AuFile: Not a valid au file."});
    return cases;
}

TEST(AuReader, ReadsGoodOddAndBrokenHeadersInBothByteOrders) {
    for (auto const& c : headerCases()) {
        SCOPED_TRACE(c.name);
        // One table drives success and failure alike: expectOpens either matches the error text or
        // checks format, channels, frames and rate.
        expectOpens(openAu(c.image, c.base, c.tail), c.error, c.code, c.channels, c.frames, c.rate);
    }
}

// The same checks, run on files kept in the test data directory instead of built in memory.
TEST(AuReader, CommittedBrokenHeaders) {
    struct Case {
        char const* file;
        char const* error;
        int64_t frames;
    };
    std::vector<Case> const cases = {
        {"short_header.au", "AuFile: Not a valid au file.", 0},
        {"offset_zero.au", "AuFile: Not a valid au file.", 0},
        {"offset_past_end.au", "AuFile: Not a valid au file.", 0},
        {"channel_overflow.au", "AuFile: Invalid channel count.", 0},
        {"huge_size.au", nullptr, 6},  // a size of 0xFFFFFFF0 in a 36-byte file
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.file);
        Opened const o = openAu(readFile(dataPath(std::string("au/") + c.file)));
        // All of these files are 16-bit mono at 8000 Hz, so only the error and the frame count
        // differ per row.
        expectOpens(o, c.error, SF::Pcm16, 1, c.frames, 8000);
        if (o.reader) {
            // Reading must yield exactly the frame count the header promised after clipping, not
            // the raw declared size.
            EXPECT_EQ(readAllFrames(*o.reader).size(), size_t(c.frames));
        }
    }
}

TEST(AuReader, BothByteOrdersReadTheSameSamples) {
    // Every multi-byte encoding, big-endian and byte-swapped: the same floats come out.
    struct Case {
        uint32_t encoding;
        int width;
    };
    // Encoding number paired with its byte width: 16-, 24- and 32-bit integers, float and double.
    for (Case c : {Case{3, 2}, Case{4, 3}, Case{5, 4}, Case{6, 4}, Case{7, 8}}) {
        SCOPED_TRACE(c.encoding);
        std::vector<uint8_t> big, little;
        // Twelve samples in two channels make the six frames asserted below.
        for (int f = 0; f < 12; ++f) {
            std::vector<uint8_t> sample(size_t(c.width));
            // Each sample's bytes differ by position and frame, so a swap done wrongly changes the
            // value; for frame 0 the first two bytes are 0x3F and 0x50.
            for (int k = 0; k < c.width; ++k) sample[size_t(k)] = uint8_t(0x3F - f * 5 + k * 17);
            big.insert(big.end(), sample.begin(), sample.end());
            // The little-endian image holds each sample with its bytes reversed, which is what the
            // "dns." form requires.
            little.insert(little.end(), sample.rbegin(), sample.rend());
        }
        Opened const b = openAu(auImage(true, 24, uint32_t(big.size()), c.encoding, 8000, 2, big));
        Opened const l = openAu(auImage(false, 24, uint32_t(little.size()), c.encoding, 8000, 2, little));
        ASSERT_NE(b.reader, nullptr) << b.error;
        ASSERT_NE(l.reader, nullptr) << l.error;
        ASSERT_EQ(b.reader->GetTotalNumFrames(), 6);
        std::vector<float> const fromBig = readAllFrames(*b.reader);
        EXPECT_EQ(fromBig, readAllFrames(*l.reader));
        ASSERT_EQ(fromBig.size(), 12u);
        if (c.encoding == 3) {
            // Frame 0 of the 16-bit case read big-endian is 0x3F50, scaled by 32768 to the range
            // -1 to 1.
            EXPECT_EQ(fromBig[0], float(int16_t(0x3F50)) / 32768.0f);
        }
    }
}

// --- Writer ----------------------------------------------------------------------------------

using WriterPtr = WriterOf<vok::AuFileFormat>;

// The writer reports its failures through this shared error text rather than its return value.
std::string lastError() { return (char const*)vok::AuFileError.Get(); }

WriterPtr makeWriter(vok::Stream* stream, int code, int channels, int rate) {
    return vokt::makeWriter<vok::AuFileFormat>(stream, {code, channels, rate});
}

TEST(AuWriter, WritesTheHeaderAndEveryEncoding) {
    struct Case {
        int code;
        uint32_t encoding;
    };
    // Each sample format paired with the encoding number the header must carry, the same numbers
    // the reader tests accept.
    std::vector<Case> const cases = {{SF::PcmS8, 2}, {SF::Pcm16, 3}, {SF::Pcm24, 4}, {SF::Pcm32, 5},
                                     {SF::Float, 6}, {SF::Double, 7}, {SF::ALaw, 27}, {SF::ULaw, 1}};
    std::vector<float> samples;
    // Twenty values from -0.8 to 0.72 in steps of 0.08, written as ten stereo frames.
    for (int i = 0; i < 20; ++i) samples.push_back(float(i - 10) / 12.5f);
    for (Case const& c : cases) {
        SCOPED_TRACE(c.code);
        vok::RefPtr<vok::Stream> stream = new vok::MemoryStream(vok::Stream::kReadWrite);
        WriterPtr w = makeWriter(stream.Get(), c.code, 2, 44100);
        ASSERT_TRUE(w->WriteStart()) << lastError();
        ASSERT_EQ(w->WriteFrames(samples.data(), 10), 10);
        ASSERT_TRUE(w->WriteEnd());
        std::vector<uint8_t> const b = static_cast<vok::MemoryStream*>(stream.Get())->GetData();
        // Twenty samples times the format's width, for example 60 bytes for 24-bit.
        uint32_t const dataSize = uint32_t(20 * SF::ByteWidth(c.code));
        // The writer puts no annotation after the header, so data starts right at byte 24.
        ASSERT_EQ(b.size(), 24u + dataSize);
        // The expected header is auImage with no trailing bytes, compared against only the first
        // 24 bytes.
        EXPECT_EQ(std::vector<uint8_t>(b.begin(), b.begin() + 24),
                  auImage(true, 24, dataSize, c.encoding, 44100, 2));
        // Reading the output back checks both the header and the stored samples within the
        // format's tolerance.
        Opened const o = openAu(b);
        ASSERT_NE(o.reader, nullptr) << o.error;
        EXPECT_EQ(o.reader->GetSampleFormat(), c.code);
        std::vector<float> const back = readAllFrames(*o.reader);
        ASSERT_EQ(back.size(), samples.size());
        for (size_t i = 0; i < back.size(); ++i) ASSERT_NEAR(back[i], samples[i], storedTolerance(c.code)) << i;
    }
}

TEST(AuWriter, RefusedSettingsGiveTheirTexts) {
    // Each refused setting must leave exactly its own text in the error.
    expectRefusedSettings<vok::AuFileFormat>({"AuFile: Invalid sub-format.", "AuFile: Invalid sampleRate.",
                                              "AuFile: Invalid sample rate.", "AuFile: Invalid number of channels.",
                                              "AuFile: Unsupported sub-format."});
}

TEST(AuWriter, LifeCycleFixesSettingsAndEndsTheFileOnce) {
    vok::RefPtr<vok::Stream> stream = new vok::MemoryStream(vok::Stream::kReadWrite);
    WriterPtr w = makeWriter(stream.Get(), SF::Pcm16, 1, 8000);
    float const frames[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    EXPECT_EQ(w->WriteFrames(frames, 4), 0);  // before WriteStart
    ASSERT_TRUE(w->WriteStart());
    // Once WriteStart has written the header, channel count and format are fixed and changes are
    // refused.
    EXPECT_FALSE(w->SetNumChannels(2));
    EXPECT_FALSE(w->SetSampleFormat(SF::Pcm32));
    EXPECT_EQ(w->WriteFrames(frames, 4), 4);
    ASSERT_TRUE(w->WriteEnd());
    EXPECT_EQ(w->WriteFrames(frames, 4), 0);  // after WriteEnd
    // A second WriteEnd still reports success and adds no bytes, as the 32-byte size below shows.
    EXPECT_TRUE(w->WriteEnd());
    std::vector<uint8_t> const b = static_cast<vok::MemoryStream*>(stream.Get())->GetData();
    // 24 header bytes plus one accepted write of four 16-bit mono frames.
    ASSERT_EQ(b.size(), 32u);
    // The size field at offset 8 holds the 8 data bytes, and the channel field at offset 20 still
    // holds 1.
    EXPECT_EQ(be32(b, 8), 8u);
    EXPECT_EQ(be32(b, 20), 1u);
}

TEST(AuWriter, AFileLeftUnfinishedReadsAsEmpty) {
    vok::RefPtr<vok::Stream> stream = new vok::MemoryStream(vok::Stream::kReadWrite);
    {
        // The writer goes out of scope without WriteEnd, so the header is never updated.
        WriterPtr w = makeWriter(stream.Get(), SF::Pcm16, 2, 8000);
        ASSERT_TRUE(w->WriteStart());
        std::vector<float> const frames(20, 0.25f);
        ASSERT_EQ(w->WriteFrames(frames.data(), 10), 10);
    }
    std::vector<uint8_t> const b = static_cast<vok::MemoryStream*>(stream.Get())->GetData();
    // Ten stereo 16-bit frames are still stored: 24 + 10 × 2 × 2 = 64 bytes.
    ASSERT_EQ(b.size(), 64u);
    // The size field keeps the 0 written at start, which the reader treats as an empty file, like
    // the "unfinished" header row.
    EXPECT_EQ(be32(b, 8), 0u);
    Opened const o = openAu(b);
    ASSERT_NE(o.reader, nullptr) << o.error;
    EXPECT_EQ(o.reader->GetTotalNumFrames(), 0);
}

TEST(AuWriter, SizesFrom2GiBAreUnknownAndTheDataStopAt32Bits) {
    // A stream that counts bytes instead of keeping them, so about 4 GiB can be written without
    // memory.
    vok::RefPtr<vok::Stream> stream = new CountingStream;
    WriterPtr w = makeWriter(stream.Get(), SF::Double, 1, 8000);
    ASSERT_TRUE(w->WriteStart());
    int64_t const total = writeUntilRefused(*w);
    // Mono doubles take 8 bytes, so the writer stops at 536870911 frames, or 4294967288 bytes, the
    // most that fits below 2^32.
    EXPECT_EQ(total, 0xFFFFFFFFLL / 8);
    ASSERT_TRUE(w->WriteEnd());
    EXPECT_EQ(stream->GetLength(), 24 + total * 8);
    // Once the data passes 2 GiB the size field is written as 0xFFFFFFFF, the value the reader
    // takes to mean the data runs to the end.
    EXPECT_EQ(be32(static_cast<CountingStream*>(stream.Get())->head(), 8), 0xFFFFFFFFu);
}

// --- Judges ----------------------------------------------------------------------------------

void expectReads(std::string const& path, int32_t code, int channels, double tolerance) {
    expectOursRead<vok::AuFileFormat>(path, code, channels, tolerance);
}

struct JudgedEncoding {
    char const* name;
    int32_t code;
    double tolerance;  // of the judge's stored form against the signal
    // Options that make sox store the signal in this encoding.
    std::vector<std::string> soxArgs;
};

std::vector<JudgedEncoding> const& judgedEncodings() {
    static std::vector<JudgedEncoding> const encodings = {
        {"s8", SF::PcmS8, 1.01 / 64, {"-e", "signed-integer", "-b", "8"}},
        {"16", SF::Pcm16, 1.51 / 32768, {"-e", "signed-integer", "-b", "16"}},
        {"24", SF::Pcm24, 1.51 / 8388608, {"-e", "signed-integer", "-b", "24"}},
        {"32", SF::Pcm32, 1e-7, {"-e", "signed-integer", "-b", "32"}},
        {"float", SF::Float, 1e-7, {"-e", "floating-point", "-b", "32"}},
        {"double", SF::Double, 1e-7, {"-e", "floating-point", "-b", "64"}},
        {"a-law", SF::ALaw, 0.032, {"-e", "a-law"}},
        {"mu-law", SF::ULaw, 0.032, {"-e", "u-law"}},
    };
    return encodings;
}

TEST(AuReaderJudged, ReadsEveryAuThatSoxWrites) {
    VOKT_REQUIRE_TOOL("sox");
    TempDir dir;
    std::set<uint32_t> offsets;
    for (int channels : {1, 2, 6})
        for (auto const& e : judgedEncodings()) {
            SCOPED_TRACE(testing::Message() << e.name << " " << channels << " channels");
            std::string const out = dir.file(std::string(e.name) + ".au");
            std::vector<std::string> options = {"-t", "au"};
            options.insert(options.end(), e.soxArgs.begin(), e.soxArgs.end());
            // The signal is written as raw samples and converted by sox into an AU file with the
            // chosen encoding.
            ASSERT_TRUE(soxWrite(judgeSignal(channels, kJudgeFrames), channels, kJudgeRate, dir.file("signal.raw"),
                                 options, out));
            // Bytes 4 to 7 hold the data offset, gathered over every file written.
            offsets.insert(be32(readFile(out), 4));
            expectReads(out, e.code, channels, e.tolerance);
        }
    EXPECT_FALSE(offsets.count(24));  // sox's annotation stands between header and data
}

TEST(AuReaderJudged, ReadsEveryAuThatLibsndfileWritesInBothByteOrders) {
    TempDir dir;
    std::set<std::string> magics;
    // No sox check here, since libsndfile is called in-process and can write either byte order.
    for (int endian : {SF_ENDIAN_BIG, SF_ENDIAN_LITTLE})
        for (int channels : {1, 2, 6})
            for (auto const& e : judgedEncodings()) {
                SCOPED_TRACE(testing::Message() << e.name << " " << channels << " channels, endian " << endian);
                std::string const out = dir.file(std::string(e.name) + ".au");
                ASSERT_TRUE(sndfileWrite(out, SF_FORMAT_AU | subtypeOf(e.code) | endian, channels, kJudgeRate,
                                         judgeSignal(channels, kJudgeFrames)));
                std::vector<uint8_t> const b = readFile(out);
                // Gathering the magics shows libsndfile really produced both byte orders, so the
                // reader is tested on both.
                magics.insert(std::string(b.begin(), b.begin() + 4));
                expectReads(out, e.code, channels, e.tolerance);
            }
    EXPECT_EQ(magics, (std::set<std::string>{".snd", "dns."}));
}

TEST(AuWriterJudged, EveryEncodingOpensInLibsndfileAndSox) {
    VOKT_REQUIRE_TOOL("sox");
    TempDir dir;
    for (int channels : {1, 2, 6})
        for (auto const& e : judgedEncodings()) {
            SCOPED_TRACE(testing::Message() << e.name << " " << channels << " channels");
            // Six channels are written at 96000 Hz and the others at 22050, so rates other than
            // the reader tests' 8000 also reach the judges.
            int const rate = channels == 6 ? 96000 : 22050;
            std::vector<float> const signal = judgeSignal(channels, kJudgeFrames);
            std::string const path = dir.file("ours.au");
            // The empty callback leaves the writer with only the settings passed here.
            writeFileWith<vok::AuFileFormat>(path, {e.code, channels, rate}, signal, [](vok::AuFileWriter&) {});
            expectJudgesRead(path, e.code, channels, rate, signal, true, dir.file("sox.raw"));
        }
}

}  // namespace
