// AIFF and AIFC: the reader's chunk walk over good, odd and hostile headers, the 80-bit rate,
// texts, frames; the writer's layout, texts, life cycle and size limit; and the files that
// sox and libsndfile write and read.
#include "foundation/audiofile/aifffile.h"
#include "foundation/audiofile/wavfile.h"

#include "audiofile/bigimage.h"
#include "support/support.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace vokt;
namespace SF = vok::SampleFormat;
using Opened = OpenedImage<vok::AiffFileFormat>;

// base and tail are passed to openImage. The embedded header cases use them to place the image at
// an offset inside a longer stream.
Opened openAiff(std::vector<uint8_t> const& image, size_t base = 0, size_t tail = 0) {
    return openImage<vok::AiffFileFormat>(image, base, tail);
}

// Byte i is (7 * i + 3) mod 256, giving 3, 10, 17 and so on. A sample read from the wrong offset
// therefore shows as a wrong value.
std::vector<uint8_t> ramp(size_t n) {
    std::vector<uint8_t> b(n);
    for (size_t i = 0; i < n; ++i) b[i] = uint8_t(i * 7 + 3);
    return b;
}

// --- The format ----------------------------------------------------------------------------

TEST(AiffFileFormat, NamesExtensionsAndStreamChecks) {
    vok::AiffFileFormat aiff;
    EXPECT_EQ(aiff.GetFormatName(), "AIFF");
    EXPECT_EQ(aiff.GetCompanyName(), "Apple/SGI");
    // Matching ignores case but needs the leading dot, and ".aifc" is not among the extensions.
    for (char const* ext : {".aif", ".aiff", ".AIFF", ".Aif"}) EXPECT_TRUE(aiff.HasExtension(ext)) << ext;
    for (char const* ext : {"aif", ".aifc", ".au", ".wav", ""}) EXPECT_FALSE(aiff.HasExtension(ext)) << ext;
    // The stream checks run on a minimal mono 16-bit file whose SSND holds two bytes, one frame.
    expectStreamChecks<vok::AiffFileFormat>(
        "AiffFile", form(BeBytes().chunk("COMM", commBody(1, 1, 16, 8000)).chunk("SSND", ssndBody({0, 0}))));

    // The formats as the wave loader registers them.
    vok::RefPtr<vok::AudioFileManager> manager = new vok::AudioFileManager;
    ASSERT_TRUE(manager->AddFormat(new vok::WaveFileFormat));
    ASSERT_TRUE(manager->AddFormat(new vok::AiffFileFormat));
    ASSERT_TRUE(manager->AddFormat(new vok::AuFileFormat));
    struct Case {
        char const* ext;
        char const* name;  // null: none
    };
    // ".AIF" and ".WAV" show that lookup ignores case for each registered format. An unknown or
    // empty extension yields null.
    for (Case c : {Case{".aiff", "AIFF"}, Case{".AIF", "AIFF"}, Case{".au", "AU"}, Case{".WAV", "WAVE"},
                   Case{".mp3", nullptr}, Case{"", nullptr}}) {
        SCOPED_TRACE(c.ext);
        vok::AudioFileFormat* format = manager->FindFormatFromFileExtension(c.ext);
        // Asserting that a format exists before comparing names keeps the loop from dereferencing
        // null.
        ASSERT_EQ(format != nullptr, c.name != nullptr);
        if (format) {
            EXPECT_EQ(format->GetFormatName(), c.name);
        }
    }
}

// --- The chunk walk ------------------------------------------------------------------------

struct HeaderCase {
    char const* name;
    std::vector<uint8_t> image;
    char const* error;  // null: the reader opens
    // The fields from code to rate are the expected results when the reader opens. rate defaults
    // to the 8000 that most cases write.
    int32_t code = 0;
    int32_t channels = 0;
    int64_t frames = 0;
    int32_t rate = 8000;
    char const* keptError = "";  // the error text a reader that opens leaves
    // base and tail are handed on to openAiff for the embedded cases.
    size_t base = 0;
    size_t tail = 0;
};

std::vector<HeaderCase> headerCases() {
    // 40 data bytes make 20 mono 16-bit frames. Cases whose COMM claims another count show that
    // the frame count comes from SSND.
    std::vector<uint8_t> const d40 = ramp(40);
    BeBytes const mono16 = commBody(1, 20, 16, 8000);
    // Other frame counts follow from the same 40 bytes: 24-bit stereo gives 40 / 6 = 6 whole
    // frames; 4-byte floats give 10; 8-byte doubles give 5; A-law and mu-law give 40 at one byte a
    // sample, even with 16 stored bits.
    BeBytes const ssnd40 = ssndBody(d40);
    auto plain = [&](BeBytes const& comm) { return form(BeBytes().chunk("COMM", comm).chunk("SSND", ssnd40)); };
    auto aifc = [&](BeBytes const& comm) {
        return form(BeBytes().chunk("COMM", comm).chunk("SSND", ssnd40), "AIFC");
    };
    // The COMM written here has one channel, 20 frames and 16 bits, so only the 80-bit rate
    // differs between rate cases. With exponent bias 0x3FFF, exponent 0x3FFF and mantissa 1 << 63
    // give 1.0, and 0x400E gives 2^15 times the mantissa fraction.
    auto withRate = [&](BeBytes const& rate) {
        return plain(BeBytes().u16(1).u32(20).u16(16).raw(rate.v));
    };
    char const* const unsupported = "AiffFile: Unsupported subformat.";
    // SSND offset 8 leaves 32 bytes, or 16 frames. An SSND declaring 4, fewer than its offset and
    // block words, runs to the end. 0x401D is 2^30 and reads 800000000, while 2^30 - 1 reads
    // exactly. The FORM size 0xFFFFFFF8 with SSND size 8 is what an unfinished writer leaves. A
    // chunk size of 0xFFFFFFF8 steps past SSND, so no wave data is found.
    return {
        {"16-bit stereo at 44100", form(BeBytes().chunk("COMM", commBody(2, 10, 16, 44100)).chunk("SSND", ssnd40)),
         nullptr, SF::Pcm16, 2, 10, 44100},
        {"8-bit is signed", plain(commBody(1, 40, 8, 8000)), nullptr, SF::PcmS8, 1, 40},
        {"12 bits in two bytes", plain(commBody(1, 20, 12, 8000)), nullptr, SF::Pcm16, 1, 20},
        {"24-bit", plain(commBody(2, 6, 24, 8000)), nullptr, SF::Pcm24, 2, 6},
        {"32-bit", plain(commBody(1, 10, 32, 8000)), nullptr, SF::Pcm32, 1, 10},
        {"AIFC NONE", aifc(commBody(1, 20, 16, 8000, "NONE")), nullptr, SF::Pcm16, 1, 20},
        {"fl32 with 16 stored bits", aifc(commBody(1, 10, 16, 8000, "fl32")), nullptr, SF::Float, 1, 10},
        {"FL32 with an odd-length name", aifc(commBody(1, 10, 32, 8000, "FL32", "float")), nullptr, SF::Float, 1, 10},
        {"fl64 with a long name", aifc(commBody(1, 5, 64, 8000, "fl64", "64-bit floating point")), nullptr, SF::Double,
         1, 5},
        {"FL64", aifc(commBody(1, 5, 64, 8000, "FL64")), nullptr, SF::Double, 1, 5},
        // A-law and mu-law take one byte a sample whatever size is stored.
        {"alaw with 16 stored bits", aifc(commBody(1, 40, 16, 8000, "alaw")), nullptr, SF::ALaw, 1, 40},
        {"ALAW", aifc(commBody(2, 20, 8, 8000, "ALAW")), nullptr, SF::ALaw, 2, 20},
        {"ulaw with 16 stored bits", aifc(commBody(1, 40, 16, 8000, "ulaw")), nullptr, SF::ULaw, 1, 40},
        {"ULAW", aifc(commBody(1, 40, 8, 8000, "ULAW")), nullptr, SF::ULaw, 1, 40},
        {"COMM of 22: an id without a name",
         aifc(BeBytes().u16(1).u32(10).u16(32).raw(rate80(8000).v).tag("fl32")), nullptr, SF::Float, 1, 10},
        {"COMM frame count is not used", plain(commBody(1, 999999, 16, 8000)), nullptr, SF::Pcm16, 1, 20},
        {"unfinished: FORM 0xFFFFFFF8 and SSND 8 read as empty",
         form(BeBytes().chunk("COMM", mono16).tag("SSND").u32(8).u32(0).u32(0).raw(d40), "AIFF", 0xFFFFFFF8), nullptr,
         SF::Pcm16, 1, 0},
        {"SSND size beyond the file", form(BeBytes().chunk("COMM", mono16).tag("SSND").u32(100000).u32(0).u32(0).raw(d40)),
         nullptr, SF::Pcm16, 1, 20},
        {"SSND too small for its words runs to the end",
         form(BeBytes().chunk("COMM", mono16).tag("SSND").u32(4).u32(0).u32(0).raw(d40)), nullptr, SF::Pcm16, 1, 20},
        {"SSND offset is applied within the chunk", form(BeBytes().chunk("COMM", mono16).chunk("SSND", ssndBody(d40, 8))),
         nullptr, SF::Pcm16, 1, 16},
        {"SSND offset beyond the chunk leaves no frames", form(BeBytes().chunk("COMM", mono16).chunk("SSND", ssndBody(d40, 1000))),
         nullptr, SF::Pcm16, 1, 0},
        {"odd SSND, pad byte, then a chunk",
         form(BeBytes().chunk("COMM", commBody(1, 3, 8, 8000)).chunk("SSND", ssndBody({1, 2, 3})).chunk("NAME", BeBytes().text("Hi"))),
         nullptr, SF::PcmS8, 1, 3},
        {"COMM after SSND", form(BeBytes().chunk("SSND", ssnd40).chunk("COMM", mono16)), nullptr, SF::Pcm16, 1, 20},
        {"a comment chunk before COMM",
         form(BeBytes().chunk("COMT", BeBytes().u16(1).zeros(8).text("Processed")).chunk("COMM", mono16).chunk("SSND", ssnd40)),
         nullptr, SF::Pcm16, 1, 20},
        {"odd unknown chunk without its pad byte",
         form(BeBytes().chunk("COMM", mono16).chunk("junk", BeBytes().u8(7), false).chunk("SSND", ssnd40)), nullptr,
         SF::Pcm16, 1, 20},
        {"PEAK, INST and basc of their sizes",
         form(BeBytes()
                  .chunk("COMM", commBody(2, 10, 16, 8000))
                  .chunk("PEAK", BeBytes().u32(1).u32(0).f32(0.5f).u32(1).f32(0.25f).u32(2))
                  .chunk("INST", BeBytes().zeros(20, 1))
                  .chunk("basc", BeBytes().zeros(69, 2))
                  .chunk("SSND", ssnd40)),
         nullptr, SF::Pcm16, 2, 10},
        // A chunk of a known kind but the wrong size is passed over; the walk goes on.
        {"PEAK of the wrong size before SSND",
         form(BeBytes().chunk("COMM", mono16).chunk("PEAK", BeBytes().zeros(128)).chunk("SSND", ssnd40)), nullptr,
         SF::Pcm16, 1, 20, 8000, "AiffFile: Error reading peak block."},
        {"PEAK of the wrong size after SSND",
         form(BeBytes().chunk("COMM", mono16).chunk("SSND", ssnd40).chunk("PEAK", BeBytes().zeros(128))), nullptr,
         SF::Pcm16, 1, 20, 8000, "AiffFile: Error reading peak block."},
        {"INST of the wrong size before SSND",
         form(BeBytes().chunk("COMM", mono16).chunk("INST", BeBytes().zeros(21)).chunk("SSND", ssnd40)), nullptr,
         SF::Pcm16, 1, 20, 8000, "AiffFile: Error reading inst block."},
        {"basc of the wrong size before SSND",
         form(BeBytes().chunk("COMM", mono16).chunk("basc", BeBytes().zeros(70)).chunk("SSND", ssnd40)), nullptr,
         SF::Pcm16, 1, 20, 8000, "AiffFile: Error reading basc block."},
        {"a text chunk declaring 2 GiB in a small file",
         form(BeBytes().chunk("COMM", mono16).chunk("SSND", ssnd40).tag("ANNO").u32(0x7FFFFFFE).text("short")), nullptr,
         SF::Pcm16, 1, 20},
        {"a FORM size below the file is no limit", form(BeBytes().chunk("COMM", mono16).chunk("SSND", ssnd40), "AIFF", 30),
         nullptr, SF::Pcm16, 1, 20},
        {"a second FORM is not refused",
         form(BeBytes().chunk("COMM", mono16).tag("FORM").u32(12).chunk("SSND", ssnd40)), nullptr, SF::Pcm16, 1, 20},
        {"rate 1.0 reads 1", withRate(BeBytes().extended(0x3FFF, 1ULL << 63)), nullptr, SF::Pcm16, 1, 20, 1},
        {"rate 44100.75 is truncated", withRate(BeBytes().extended(0x400E, 0xAC44C00000000000ULL)), nullptr, SF::Pcm16,
         1, 20, 44100},
        {"rate 2^30 - 1 reads exactly", withRate(rate80((1u << 30) - 1)), nullptr, SF::Pcm16, 1, 20, (1 << 30) - 1},
        {"exponent byte 0x1D reads 800000000", withRate(BeBytes().extended(0x401D, 1ULL << 63)), nullptr, SF::Pcm16, 1, 20, 800000000},
        {"the largest finite rate reads 800000000", withRate(BeBytes().extended(0x7FFE, ~0ULL)), nullptr, SF::Pcm16, 1, 20, 800000000},
        // A file inside a longer stream: only the FORM extent belongs to it.
        {"embedded at an odd offset, pad byte after an odd chunk",
         form(BeBytes().chunk("COMM", mono16).chunk("NAME", BeBytes().text("odd")).chunk("SSND", ssnd40)), nullptr,
         SF::Pcm16, 1, 20, 8000, "", 1003, 300},
        {"embedded: SSND cut to the FORM extent",
         form(BeBytes().chunk("COMM", mono16).tag("SSND").u32(1000).u32(0).u32(0).raw(d40)), nullptr, SF::Pcm16, 1,
         20, 8000, "", 1000, 500},

        {"empty stream", {}, "AiffFile: empty file."},
        {"AIFF before FORM", BeBytes().tag("AIFF").zeros(40).v, "AiffFile: incorrect aiff block."},
        {"PEAK before COMM", form(BeBytes().chunk("PEAK", BeBytes().zeros(16)).chunk("COMM", mono16).chunk("SSND", ssnd40)),
         "AiffFile: peak block called before comm block."},
        {"no COMM", form(BeBytes().chunk("SSND", ssnd40)), "AiffFile: insufficient data markers."},
        {"no form type", BeBytes().tag("FORM").u32(100).chunk("COMM", mono16).chunk("SSND", ssnd40).v,
         "AiffFile: insufficient data markers."},
        {"no SSND", form(BeBytes().chunk("COMM", mono16).chunk("NAME", BeBytes().text("x"))),
         "AiffFile: insufficient wave data."},
        {"a chunk size of 0xFFFFFFF8",
         form(BeBytes().chunk("COMM", mono16).chunk("junk", BeBytes(), true, 0xFFFFFFF8).chunk("SSND", ssnd40)),
         "AiffFile: insufficient wave data."},
        {"little-endian sowt", aifc(commBody(1, 20, 16, 8000, "sowt")), unsupported},
        {"lower-case none", aifc(commBody(1, 20, 16, 8000, "none")), unsupported},
        {"unsigned raw", aifc(commBody(1, 40, 8, 8000, "raw ")), unsupported},
        {"little-endian 42n1", aifc(commBody(1, 13, 24, 8000, "42n1")), unsupported},
        {"COMM of 20", aifc(BeBytes().u16(1).u32(10).u16(16).raw(rate80(8000).v).u16(0)), unsupported},
        {"COMM of 16", plain(BeBytes().u16(1).u32(10).u16(16).zeros(10)), unsupported},
        // A width the id cannot have would decode against the wrong size.
        {"NONE of 4 bits", plain(commBody(1, 80, 4, 8000)), unsupported},
        {"NONE of 40 bits", plain(commBody(1, 8, 40, 8000)), unsupported},
        {"rate 0", withRate(BeBytes().extended(0, 0)), unsupported},
        {"rate 0.5", withRate(BeBytes().extended(0x3FFE, 1ULL << 63)), unsupported},
        {"rate -44100", withRate(BeBytes().extended(0xC00E, 0xAC44000000000000ULL)), unsupported},
        {"rate infinite", withRate(BeBytes().extended(0x7FFF, 1ULL << 63)), unsupported},
        {"rate NaN", withRate(BeBytes().extended(0x7FFF, 0xC000000000000000ULL)), unsupported},
        {"rate with an empty mantissa", withRate(BeBytes().extended(0x400E, 0)), unsupported},
        // No channels would make callers divide by zero.
        {"no channels", plain(commBody(0, 20, 16, 8000)), "AiffFile: Invalid number of channels."},
    };
}

TEST(AiffReader, WalksGoodOddAndBrokenHeaders) {
    for (auto const& c : headerCases()) {
        SCOPED_TRACE(c.name);
        // expectOpens checks the error text when one is expected. Otherwise it checks code,
        // channels, frames, rate and the error text the open leaves.
        expectOpens(openAiff(c.image, c.base, c.tail), c.error, c.code, c.channels, c.frames, c.rate, c.keptError);
    }
}

TEST(AiffReader, CommittedBrokenHeaders) {
    struct Case {
        char const* file;
        char const* error;
        int32_t code;
        int64_t frames;
        int32_t rate;
    };
    std::vector<Case> const cases = {
        {"text_bomb.aif", nullptr, SF::Pcm16, 4, 8000},   // an ANNO chunk of 0x7FFFFFFE bytes in a 72-byte file
        {"name_bomb.aifc", nullptr, SF::Float, 4, 8000},  // a COMM chunk and its name running 2 GiB past the end
        {"alaw16.aifc", nullptr, SF::ALaw, 441, 8000},    // A-law stored as 16 bits
        {"peak_misfit.aif", nullptr, SF::Pcm16, 4, 8000},  // PEAK of the wrong size before SSND
        {"ssnd_offset.aif", nullptr, SF::Pcm16, 3, 8000},  // block-aligned samples
        {"rate_one.aif", nullptr, SF::Pcm16, 4, 1},        // the rate 1.0 (exponent 0x3FFF)
        {"rate_huge.aif", nullptr, SF::Pcm16, 4, 800000000},  // exponent 0x40FF
        {"rate_negative.aif", "AiffFile: Unsupported subformat.", 0, 0, 0},
        {"endless_skip.aif", "AiffFile: insufficient data markers.", 0, 0, 0},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.file);
        Opened const o = openAiff(readFile(dataPath(std::string("aiff/") + c.file)));
        // Only peak_misfit.aif leaves an error text after opening; every other file leaves none.
        bool const misfit = std::string(c.file) == "peak_misfit.aif";
        expectOpens(o, c.error, c.code, 1, c.frames, c.rate, misfit ? "AiffFile: Error reading peak block." : "");
        if (o.reader) {
            // Every file is mono, so the sample count equals the frame count. A chunk claiming 2
            // GiB yields no extra frames.
            EXPECT_EQ(readAllFrames(*o.reader).size(), size_t(c.frames));
        }
    }
}

TEST(AiffReader, EveryTruncationFailsCleanlyOrReadsWhatIsThere) {
    // SSND holds 64 bytes, or 16 stereo 16-bit frames, between chunks before and after it. A cut
    // can therefore land inside every chunk kind.
    std::vector<uint8_t> const full = form(BeBytes()
                                               .chunk("COMT", BeBytes().u16(0).zeros(3))
                                               .chunk("COMM", commBody(2, 16, 16, 8000, "NONE", "not compressed"))
                                               .chunk("PEAK", BeBytes().u32(1).u32(0).zeros(16))
                                               .chunk("ANNO", BeBytes().text("a comment"))
                                               .chunk("SSND", ssndBody(ramp(64)))
                                               .chunk("basc", BeBytes().zeros(69)),
                                           "AIFC");
    // A prefix that fails must fail with one of these three texts; any other text fails the test.
    std::set<std::string> const allowed = {"AiffFile: empty file.", "AiffFile: insufficient data markers.",
                                           "AiffFile: insufficient wave data."};
    // The buffer holds 64 stereo frames, far more than the 16 any prefix can report.
    std::vector<float> frames(64 * 2);
    for (size_t cut = 0; cut <= full.size(); ++cut) {
        SCOPED_TRACE(cut);
        Opened const o = openAiff(std::vector<uint8_t>(full.begin(), full.begin() + long(cut)));
        if (!o.reader) {
            EXPECT_TRUE(allowed.count(o.error)) << o.error;
            continue;
        }
        EXPECT_LE(o.reader->GetTotalNumFrames(), 16);
        // Reading up to 64 frames returns exactly the reported total, so a truncated SSND never
        // yields frames past the bytes present.
        EXPECT_EQ(o.reader->ReadFrames(frames.data(), 64), o.reader->GetTotalNumFrames());
    }
}

// --- The 80-bit rate --------------------------------------------------------------------------

TEST(AiffRate, EncodesExactlyAndDecodesTheIntegerPart) {
    struct Case {
        int32_t rate;
        std::vector<uint8_t> bytes;
        int32_t readBack;
    };
    // 44100 is 0xAC44, 16 bits long, so the exponent is 0x3FFF + 15 = 0x400E and the mantissa
    // starts 0xAC44. 8000 is 0x1F40, 13 bits, giving 0x400B and 0x1F40 shifted to the top, which
    // is 0xFA00. INT32_MAX has 31 one bits: exponent 0x401D and mantissa 0xFFFFFFFE.
    std::vector<Case> const cases = {
        {44100, {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}, 44100},
        {1, {0x3F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0}, 1},
        {0, {0x3F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0}, 1},  // below 1 is written as 1.0
        {2, {0x40, 0x00, 0x80, 0, 0, 0, 0, 0, 0, 0}, 2},
        {8000, {0x40, 0x0B, 0xFA, 0, 0, 0, 0, 0, 0, 0}, 8000},
        {192000, {0x40, 0x10, 0xBB, 0x80, 0, 0, 0, 0, 0, 0}, 192000},
        {800000000, {0x40, 0x1C, 0xBE, 0xBC, 0x20, 0, 0, 0, 0, 0}, 800000000},
        {(1 << 30) - 1, {0x40, 0x1C, 0xFF, 0xFF, 0xFF, 0xFC, 0, 0, 0, 0}, (1 << 30) - 1},
        {INT32_MAX, {0x40, 0x1D, 0xFF, 0xFF, 0xFF, 0xFE, 0, 0, 0, 0}, vok::AiffRate::kCap},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.rate);
        unsigned char bytes[10];
        vok::AiffRate::Encode(c.rate, bytes);
        EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 10), c.bytes);
        int32_t rate = -1;
        // Decode returns whether the bytes hold a usable rate. Every encoded case must decode.
        ASSERT_TRUE(vok::AiffRate::Decode(bytes, &rate));
        EXPECT_EQ(rate, c.readBack);
    }
}

// --- Texts -----------------------------------------------------------------------------------

TEST(AiffReader, TextsAreThePrintableStartOfTheirChunks) {
    struct Case {
        char const* name;
        BeBytes chunks;
        std::string title;
    };
    // A text is cut at the first control byte and at 65535 bytes. The pad byte after an odd chunk
    // is never part of it. An empty chunk keeps the earlier text, and a later non-empty chunk
    // replaces it.
    std::vector<Case> const cases = {
        {"odd size and its pad byte", BeBytes().chunk("NAME", BeBytes().text("Hello")), "Hello"},
        {"even size", BeBytes().chunk("NAME", BeBytes().text("Hello!")), "Hello!"},
        {"a control byte ends it", BeBytes().chunk("NAME", BeBytes().text("He").u8(1).text("llo")), "He"},
        {"a pad byte that is printable is no text", BeBytes().chunk("NAME", BeBytes().text("Hello"), false).text("X"),
         "Hello"},
        {"an empty chunk leaves the text", BeBytes().chunk("NAME", BeBytes().text("first")).chunk("NAME", BeBytes()),
         "first"},
        {"a later chunk replaces it", BeBytes().chunk("NAME", BeBytes().text("first")).chunk("NAME", BeBytes().text("2nd")),
         "2nd"},
        {"a chunk running 2 GiB past the end keeps what is there",
         BeBytes().tag("NAME").u32(0x7FFFFFFE).text("Hello"), "Hello"},
        {"a text longer than 64 KiB keeps its start", BeBytes().chunk("NAME", BeBytes().text(std::string(70000, 'L'))),
         std::string(65535, 'L')},
        {"a long text is read whole", BeBytes().chunk("NAME", BeBytes().text(std::string(1000, 'q'))),
         std::string(1000, 'q')},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        BeBytes chunks;
        // Texts are appended after COMM and SSND, so each case also checks that they leave the 20
        // frames intact.
        chunks.chunk("COMM", commBody(1, 20, 16, 8000)).chunk("SSND", ssndBody(ramp(40))).raw(c.chunks.v);
        Opened const o = openAiff(form(chunks));
        ASSERT_NE(o.reader, nullptr) << o.error;
        EXPECT_EQ(std::string(o.reader->GetTitleName()), c.title);
        EXPECT_EQ(o.reader->GetTotalNumFrames(), 20);
    }

    Opened const all = openAiff(form(BeBytes()
                                         .chunk("APPL", BeBytes().text("app"))
                                         .chunk("NAME", BeBytes().text("title"))
                                         .chunk("AUTH", BeBytes().text("artist"))
                                         .chunk("COMM", commBody(1, 20, 16, 8000))
                                         .chunk("SSND", ssndBody(ramp(40)))
                                         .chunk("ANNO", BeBytes().text("comment"))
                                         .chunk("(c) ", BeBytes().text("2024 someone"))));
    ASSERT_NE(all.reader, nullptr) << all.error;
    EXPECT_EQ(std::string(all.reader->GetSoftwareUsed()), "app");
    EXPECT_EQ(std::string(all.reader->GetTitleName()), "title");
    EXPECT_EQ(std::string(all.reader->GetArtistName()), "artist");
    EXPECT_EQ(std::string(all.reader->GetComment()), "comment");
    EXPECT_EQ(std::string(all.reader->GetCopyright()), "2024 someone");
}

// --- Frames ----------------------------------------------------------------------------------

TEST(AiffReader, ReadsBigEndianFramesFromTheSsndOffset) {
    // 16-bit stereo: left is the frame number, right its negative; 4 bytes of alignment
    // before the first frame.
    BeBytes samples;
    // The four 0x7F alignment bytes sit inside the data, and ssndBody's offset of 4 skips them. If
    // they were read as a sample, frame 0 would not be 0.
    samples.zeros(4, 0x7F);
    // The right sample is stored as the 16-bit two's complement of -f * 100.
    for (int f = 0; f < 50; ++f) samples.u16(uint16_t(f * 100)).u16(uint16_t(-f * 100));
    Opened const o = openAiff(form(BeBytes()
                                       .chunk("COMM", commBody(2, 50, 16, 44100))
                                       .chunk("SSND", ssndBody(samples.v, 4))
                                       .chunk("ANNO", BeBytes().zeros(100, 0x55))));
    ASSERT_NE(o.reader, nullptr) << o.error;
    ASSERT_EQ(o.reader->GetTotalNumFrames(), 50);
    std::vector<float> const all = readAllFrames(*o.reader);
    ASSERT_EQ(all.size(), 100u);
    for (int f = 0; f < 50; ++f) {
        // Samples scale by 1 / 32768, so frame 1's left is 100 / 32768.
        ASSERT_EQ(all[size_t(2 * f)], float(f * 100) / 32768.0f) << f;
        ASSERT_EQ(all[size_t(2 * f + 1)], -float(f * 100) / 32768.0f) << f;
    }
    float frame[2];
    // Seeking -1 from the end lands on the last frame, 49 of 50.
    EXPECT_EQ(o.reader->SeekFrames(-1, vok::Stream::kFromEnd), 49);
    EXPECT_EQ(o.reader->ReadFrames(frame, 1), 1);
    EXPECT_EQ(frame[0], 4900.0f / 32768.0f);
    // Reading past the end returns 0 frames and zeroes the buffer, which the next check shows.
    EXPECT_EQ(o.reader->ReadFrames(frame, 1), 0);
    EXPECT_EQ(frame[0], 0.0f);
    // 51 is beyond the 50 frames, so the seek is refused with -1.
    EXPECT_EQ(o.reader->SeekFrames(51, vok::Stream::kFromBeginning), -1);
}

// --- Writer ----------------------------------------------------------------------------------

using WriterPtr = WriterOf<vok::AiffFileFormat>;
using Settings = WriterSettings;

// The writer reports failures through the global AiffFileError text.
std::string lastError() { return (char const*)vok::AiffFileError.Get(); }

WriterPtr makeWriter(vok::Stream* stream, Settings const& s) { return vokt::makeWriter<vok::AiffFileFormat>(stream, s); }

struct Texts {
    std::string software, title, artist, comment, copyright;
};

// The texts are set before WriteStart. The frame count is the sample count divided by the channel
// count.
std::vector<uint8_t> writeImage(Settings const& s, std::vector<float> const& frames, Texts const& texts = {}) {
    vok::RefPtr<vok::Stream> stream = new vok::MemoryStream(vok::Stream::kReadWrite);
    WriterPtr w = makeWriter(stream.Get(), s);
    w->SetSoftwareUsed(texts.software.c_str());
    w->SetTitleName(texts.title.c_str());
    w->SetArtistName(texts.artist.c_str());
    w->SetComment(texts.comment.c_str());
    w->SetCopyright(texts.copyright.c_str());
    EXPECT_TRUE(w->WriteStart()) << lastError();
    int64_t const count = int64_t(frames.size()) / s.channels;
    EXPECT_EQ(w->WriteFrames(frames.data(), count), count);
    EXPECT_TRUE(w->WriteEnd()) << lastError();
    return static_cast<vok::MemoryStream*>(stream.Get())->GetData();
}

// The chunks after "FORM" size type.
std::vector<Chunk> chunksOf(std::vector<uint8_t> const& b) { return vokt::chunksOf(b, true); }
// The chunk ids are joined with commas in file order, which is the form the layout cases compare.
std::string idsOf(std::vector<Chunk> const& chunks) {
    std::string ids;
    for (Chunk const& c : chunks) ids += (ids.empty() ? "" : ",") + c.id;
    return ids;
}

TEST(AiffWriter, SixteenBitStereoIsTheCanonicalFile) {
    std::vector<float> frames;
    // -1.0 is written as -32767, consistent with a scale of 32767; 0.25 becomes 0x2000.
    for (int i = 0; i < 10; ++i) frames.insert(frames.end(), {0.25f, -1.0f});
    std::vector<uint8_t> const image = writeImage({SF::Pcm16, 2, 44100}, frames);
    BeBytes samples;
    for (int i = 0; i < 10; ++i) samples.u16(0x2000).u16(uint16_t(-32767));
    std::vector<uint8_t> const expected =
        form(BeBytes().chunk("COMM", commBody(2, 10, 16, 44100)).chunk("SSND", ssndBody(samples.v)));
    // 94 = 12 (FORM header) + 26 (COMM: 8 + 18) + 56 (SSND: 8 + offset and block words 8 + 40
    // sample bytes).
    ASSERT_EQ(image.size(), 94u);
    EXPECT_EQ(image, expected);
    // The FORM size excludes its own 8-byte header: 94 - 8 = 86.
    EXPECT_EQ(be32(image, 4), 86u);
}

TEST(AiffWriter, LayoutFollowsTheFormatAndReadsBack) {
    struct Case {
        int code;
        char const* type;
        uint32_t commSize;
        char const* compression;  // null for plain AIFF
        char const* chunks;
        unsigned bits;
    };
    // The integer formats are plain AIFF with an 18-byte COMM. The others are AIFC with 24 = 18 +
    // 4-byte id + 2 bytes for the empty name and its pad. Only the float formats add PEAK.
    Case const cases[] = {
        {SF::PcmS8, "AIFF", 18, nullptr, "COMM,SSND", 8},
        {SF::Pcm16, "AIFF", 18, nullptr, "COMM,SSND", 16},
        {SF::Pcm24, "AIFF", 18, nullptr, "COMM,SSND", 24},
        {SF::Pcm32, "AIFF", 18, nullptr, "COMM,SSND", 32},
        {SF::Float, "AIFC", 24, "FL32", "COMM,PEAK,SSND", 32},
        {SF::Double, "AIFC", 24, "FL64", "COMM,PEAK,SSND", 64},
        {SF::ALaw, "AIFC", 24, "alaw", "COMM,SSND", 8},
        {SF::ULaw, "AIFC", 24, "ulaw", "COMM,SSND", 8},
    };
    int const channels = 2, frames = 7;
    std::vector<float> samples;
    // The samples run from -0.7 to 0.6 in steps of 0.1, staying within range for every format.
    for (int i = 0; i < channels * frames; ++i) samples.push_back(float(i - 7) / 10.0f);
    for (Case const& c : cases) {
        SCOPED_TRACE(c.code);
        std::vector<uint8_t> const b = writeImage({c.code, channels, 22050}, samples);
        EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 12), c.type);
        EXPECT_EQ(be32(b, 4), b.size() - 8);
        std::vector<Chunk> const chunks = chunksOf(b);
        ASSERT_EQ(idsOf(chunks), c.chunks);
        Chunk const& comm = chunks[0];
        ASSERT_EQ(comm.size, c.commSize);
        // COMM layout: channels at 0, frame count at 2, bits at 6, the 80-bit rate at 8, the
        // compression id at 18 and the name at 22.
        EXPECT_EQ(be16(b, comm.body), channels);
        EXPECT_EQ(be32(b, comm.body + 2), uint32_t(frames));
        EXPECT_EQ(be16(b, comm.body + 6), c.bits);
        if (c.compression) {
            EXPECT_EQ(std::string(b.begin() + long(comm.body) + 18, b.begin() + long(comm.body) + 22), c.compression);
            EXPECT_EQ(be16(b, comm.body + 22), 0);  // empty name and its pad byte
        }
        Chunk const& ssnd = chunks.back();
        int const width = SF::ByteWidth(c.code);
        // The size counts the offset and block words plus the samples. For 24-bit stereo with 7
        // frames that is 8 + 42 = 50.
        EXPECT_EQ(ssnd.size, uint32_t(8 + channels * frames * width));
        EXPECT_EQ(be32(b, ssnd.body), 0u);

        Opened const o = openAiff(b);
        ASSERT_NE(o.reader, nullptr) << o.error;
        EXPECT_EQ(o.reader->GetSampleFormat(), c.code);
        EXPECT_EQ(o.reader->GetSampleRate(), 22050);
        std::vector<float> const back = readAllFrames(*o.reader);
        ASSERT_EQ(back.size(), samples.size());
        // The tolerance depends on the format's stored precision.
        for (size_t i = 0; i < back.size(); ++i) ASSERT_NEAR(back[i], samples[i], storedTolerance(c.code)) << i;
    }
}

TEST(AiffWriter, PeaksKeepEachChannelsLargestMagnitudeAndItsFirstFrame) {
    // Left holds 0.5 then -0.7, and right holds -0.9 then 0.2. Magnitudes decide, so left peaks at
    // 0.7 in frame 1 and right at 0.9 in frame 0.
    std::vector<uint8_t> const b = writeImage({SF::Float, 2, 48000}, {0.5f, -0.9f, -0.7f, 0.2f});
    std::vector<Chunk> const chunks = chunksOf(b);
    ASSERT_EQ(chunks.at(1).id, "PEAK");
    size_t const at = chunks[1].body;
    // 24 = version 4 + timestamp 4 + two channels of (value 4 + frame 4).
    EXPECT_EQ(chunks[1].size, 24u);
    EXPECT_EQ(be32(b, at), 1u);
    auto peak = [&](size_t k) {
        // Channel k's value sits at byte 8 + 8k of the body and its frame at 12 + 8k.
        uint32_t const bits = be32(b, at + 8 + 8 * k);
        float f;
        std::memcpy(&f, &bits, 4);
        return std::make_pair(f, be32(b, at + 12 + 8 * k));
    };
    EXPECT_EQ(peak(0), std::make_pair(0.7f, 1u));
    EXPECT_EQ(peak(1), std::make_pair(0.9f, 0u));
}

TEST(AiffWriter, TextChunksFollowTheSamplesAndTheFormCountsThem) {
    // Eight-bit mono with 3 frames: a pad byte after the samples, then the texts.
    std::string const comment(200, 'c');
    std::vector<uint8_t> const b =
        writeImage({SF::PcmS8, 1, 8000}, {0.5f, -0.5f, 1.0f}, {"", "A title", "", comment, "(C) us"});
    std::vector<Chunk> const chunks = chunksOf(b);
    ASSERT_EQ(idsOf(chunks), "COMM,SSND,NAME,ANNO,(c) ");
    // 8 + 3 sample bytes makes an odd size, so a pad byte follows the data.
    EXPECT_EQ(chunks[1].size, 11u);
    EXPECT_EQ(b.at(chunks[1].body + 8 + 3), 0);  // the pad byte
    // Each written text has a 96-byte body, so the 200-character comment is cut to 95 bytes plus a
    // NUL.
    for (size_t k = 2; k < 5; ++k) EXPECT_EQ(chunks[k].size, 96u);
    // 12 FORM + 26 COMM + 19 SSND (8 + 11) + 1 pad byte + three text chunks of 8 + 96.
    EXPECT_EQ(b.size(), 12u + 26u + 19u + 1u + 3u * 104u);
    EXPECT_EQ(be32(b, 4), b.size() - 8);
    std::string const stored(b.begin() + long(chunks[3].body), b.begin() + long(chunks[3].body) + 96);
    EXPECT_EQ(stored, std::string(95, 'c') + std::string(1, '\0'));

    Opened const o = openAiff(b);
    ASSERT_NE(o.reader, nullptr) << o.error;
    EXPECT_EQ(o.reader->GetTotalNumFrames(), 3);
    EXPECT_EQ(std::string(o.reader->GetTitleName()), "A title");
    EXPECT_EQ(std::string(o.reader->GetComment()), std::string(95, 'c'));
    EXPECT_EQ(std::string(o.reader->GetCopyright()), "(C) us");
    EXPECT_EQ(std::string(o.reader->GetArtistName()), "");
}

TEST(AiffWriter, RefusedSettingsGiveTheirTexts) {
    expectRefusedSettings<vok::AiffFileFormat>({"AiffFile: Invalid sub-format.", "AiffFile: Invalid sample rate.",
                                                "AiffFile: Invalid sample rate.", "AiffFile: Invalid number of channels.",
                                                "AiffFile: Unsupported sub-format"});
}

TEST(AiffWriter, LifeCycleFixesSettingsAndEndsTheFileOnce) {
    vok::RefPtr<vok::Stream> stream = new vok::MemoryStream(vok::Stream::kReadWrite);
    WriterPtr w = makeWriter(stream.Get(), {SF::Pcm16, 1, 8000});
    float const frames[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    // Nothing is written before WriteStart, WriteEnd fails, and the stream stays empty.
    EXPECT_EQ(w->WriteFrames(frames, 4), 0);  // before WriteStart
    EXPECT_FALSE(w->WriteEnd());
    EXPECT_EQ(stream->GetLength(), 0);
    ASSERT_TRUE(w->WriteStart());
    // Once started, a second start and every setting change are refused, so the header stays as
    // written.
    EXPECT_FALSE(w->WriteStart());
    EXPECT_FALSE(w->SetNumChannels(4));
    EXPECT_FALSE(w->SetSampleFormat(SF::Double));
    EXPECT_FALSE(w->SetSampleRate(96000));
    EXPECT_FALSE(w->SetDither(true));
    EXPECT_EQ(w->WriteFrames(frames, 4), 4);
    w->SetTitleName("late title");  // texts are written by WriteEnd
    ASSERT_TRUE(w->WriteEnd());
    size_t const length = size_t(stream->GetLength());
    // 12 FORM + 26 COMM + 16 SSND header + 8 sample bytes (4 frames of 2) + 104 for the title
    // chunk.
    EXPECT_EQ(length, 12u + 26u + 16u + 8u + 104u);
    EXPECT_EQ(w->WriteFrames(frames, 4), 0);  // after WriteEnd
    // A second WriteEnd still returns true but writes nothing more.
    EXPECT_TRUE(w->WriteEnd());
    EXPECT_EQ(size_t(stream->GetLength()), length);  // the texts are not appended twice
    Opened const o = openAiff(static_cast<vok::MemoryStream*>(stream.Get())->GetData());
    ASSERT_NE(o.reader, nullptr) << o.error;
    EXPECT_EQ(o.reader->GetNumChannels(), 1);
    EXPECT_EQ(o.reader->GetSampleRate(), 8000);
    EXPECT_EQ(o.reader->GetTotalNumFrames(), 4);
    EXPECT_EQ(std::string(o.reader->GetTitleName()), "late title");
}

TEST(AiffWriter, AFileLeftUnfinishedReadsAsEmpty) {
    vok::RefPtr<vok::Stream> stream = new vok::MemoryStream(vok::Stream::kReadWrite);
    {
        WriterPtr w = makeWriter(stream.Get(), {SF::Pcm16, 1, 8000});
        ASSERT_TRUE(w->WriteStart());
        std::vector<float> const frames(100, 0.25f);
        ASSERT_EQ(w->WriteFrames(frames.data(), 100), 100);
    }  // released without WriteEnd
    std::vector<uint8_t> const b = static_cast<vok::MemoryStream*>(stream.Get())->GetData();
    // 54 = 12 FORM + 26 COMM + 16 SSND header; 200 = 100 frames of 2 bytes.
    ASSERT_EQ(b.size(), 54u + 200u);
    // The FORM and SSND sizes stay as WriteStart left them, and the reader takes these values as
    // an empty file.
    EXPECT_EQ(be32(b, 4), 0xFFFFFFF8u);
    // Byte 38 begins the SSND tag after 12 + 26 bytes, so its size word sits at 42.
    EXPECT_EQ(be32(b, 42), 8u);  // SSND size
    Opened const o = openAiff(b);
    ASSERT_NE(o.reader, nullptr) << o.error;
    EXPECT_EQ(o.reader->GetTotalNumFrames(), 0);
}

TEST(AiffWriter, DataStopBeforeTheFormSizePasses32BitsWithRoomForTheTexts) {
    vok::RefPtr<vok::Stream> stream = new CountingStream;
    WriterPtr w = makeWriter(stream.Get(), {SF::Double, 1, 8000});
    w->SetComment("the texts are appended after the data");
    w->SetCopyright("and must fit as well");
    ASSERT_TRUE(w->WriteStart());
    // 12 FORM + 32 COMM (8 + 24) + 24 PEAK (8 + 16 for one channel) + 16 SSND header = 84.
    int64_t const header = 12 + 32 + 24 + 16;  // FORM, COMM, PEAK, SSND header
    // Room is kept for a pad byte and all five text chunks, even though only two are set.
    // (4294967295 + 8 - 84 - 521) / 8 = 536870837 frames.
    int64_t const most = (0xFFFFFFFFLL + 8 - header - (1 + 5 * 104)) / 8;
    int64_t const total = writeUntilRefused(*w);
    EXPECT_EQ(total, most);
    ASSERT_TRUE(w->WriteEnd());
    std::vector<uint8_t> const head = static_cast<CountingStream*>(stream.Get())->head();
    // The final length counts only the two texts actually written. Eight-byte samples keep the
    // data even, so no pad byte is added.
    int64_t const length = header + most * 8 + 2 * 104;
    EXPECT_EQ(stream->GetLength(), length);
    EXPECT_LE(length - 8, 0xFFFFFFFFLL);
    EXPECT_EQ(int64_t(be32(head, 4)), length - 8);
    // COMM's frame count sits at 12 + 8 + 2 = 22, written back by WriteEnd.
    EXPECT_EQ(int64_t(be32(head, 22)), most);                 // COMM frames
    // The SSND tag begins at 84 - 16 = 68, so its size word is at 72.
    EXPECT_EQ(int64_t(be32(head, header - 12)), most * 8 + 8);  // SSND size
}

// --- Judges ----------------------------------------------------------------------------------

void expectReads(std::string const& path, int32_t code, int channels, double tolerance) {
    expectOursRead<vok::AiffFileFormat>(path, code, channels, tolerance);
}

TEST(AiffReaderJudged, ReadsEveryAiffThatSoxWrites) {
    VOKT_REQUIRE_TOOL("sox");
    struct SoxFormat {
        char const* name;
        char const* type;
        int32_t code;
        double tolerance;
        std::vector<std::string> args;
    };
    // The integer tolerances are about one step of each width, for example 1.01 / 128 for 8 bits.
    std::vector<SoxFormat> const formats = {
        {"s8", "aiff", SF::PcmS8, 1.01 / 128, {"-e", "signed-integer", "-b", "8"}},
        {"16", "aiff", SF::Pcm16, 1.01 / 32768, {"-e", "signed-integer", "-b", "16"}},
        {"24", "aiff", SF::Pcm24, 1.01 / 8388608, {"-e", "signed-integer", "-b", "24"}},
        {"32", "aiff", SF::Pcm32, 1e-7, {"-e", "signed-integer", "-b", "32"}},
        {"float", "aifc", SF::Float, 1e-7, {"-e", "floating-point", "-b", "32"}},
        {"double", "aifc", SF::Double, 1e-7, {"-e", "floating-point", "-b", "64"}},
    };
    TempDir dir;
    bool sawComment = false, sawLongName = false;
    for (int channels : {1, 2, 6})
        for (auto const& f : formats) {
            SCOPED_TRACE(testing::Message() << f.name << " " << channels << " channels");
            std::string const out = dir.file(std::string(f.name) + "." + f.type);
            ASSERT_TRUE(soxWrite(judgeSignal(channels, kJudgeFrames), channels, kJudgeRate, dir.file("signal.raw"),
                                 {"-t", f.type, f.args[0], f.args[1], f.args[2], f.args[3]}, out));
            std::vector<uint8_t> const b = readFile(out);
            std::vector<Chunk> const chunks = chunksOf(b);
            // The flag records that at least one sox file put a COMT chunk right before COMM.
            sawComment |= chunks.size() > 1 && chunks[0].id == "COMT" && chunks[1].id == "COMM";
            for (Chunk const& c : chunks)
                if (c.id == "COMM" && c.size > 24) sawLongName = true;
            expectReads(out, f.code, channels, f.tolerance);
        }
    EXPECT_TRUE(sawComment);   // a COMT chunk before COMM was met
    EXPECT_TRUE(sawLongName);  // and a named compression
}

TEST(AiffReaderJudged, ReadsEveryAiffThatLibsndfileWrites) {
    struct SndFormat {
        char const* name;
        int32_t code;
        double tolerance;
        int subtype;
    };
    std::vector<SndFormat> const formats = {
        {"s8", SF::PcmS8, 1.01 / 64, SF_FORMAT_PCM_S8},   {"16", SF::Pcm16, 1.51 / 32768, SF_FORMAT_PCM_16},
        {"24", SF::Pcm24, 1.51 / 8388608, SF_FORMAT_PCM_24}, {"32", SF::Pcm32, 1e-7, SF_FORMAT_PCM_32},
        {"float", SF::Float, 0, SF_FORMAT_FLOAT},          {"double", SF::Double, 0, SF_FORMAT_DOUBLE},
        {"a-law", SF::ALaw, 0.032, SF_FORMAT_ALAW},        {"mu-law", SF::ULaw, 0.032, SF_FORMAT_ULAW},
    };
    TempDir dir;
    std::set<std::string> seen;
    for (int channels : {1, 2, 6})
        for (auto const& f : formats) {
            SCOPED_TRACE(testing::Message() << f.name << " " << channels << " channels");
            std::string const out = dir.file(std::string(f.name) + ".aiff");
            ASSERT_TRUE(sndfileWrite(out, SF_FORMAT_AIFF | f.subtype, channels, kJudgeRate,
                                     judgeSignal(channels, kJudgeFrames)));
            for (Chunk const& c : chunksOf(readFile(out))) seen.insert(c.id);
            expectReads(out, f.code, channels, f.tolerance);
        }
    // At least one libsndfile file carried FVER and PEAK chunks, so the walk met them.
    EXPECT_TRUE(seen.count("FVER") && seen.count("PEAK"));
}

TEST(AiffReaderJudged, RefusesLibsndfilesLittleEndianAndUnsignedForms) {
    struct Case {
        char const* name;
        int format;
    };
    std::vector<Case> const cases = {
        {"sowt", SF_FORMAT_AIFF | SF_FORMAT_PCM_16 | SF_ENDIAN_LITTLE},
        {"42n1", SF_FORMAT_AIFF | SF_FORMAT_PCM_24 | SF_ENDIAN_LITTLE},
        {"23ni", SF_FORMAT_AIFF | SF_FORMAT_PCM_32 | SF_ENDIAN_LITTLE},
        {"raw ", SF_FORMAT_AIFF | SF_FORMAT_PCM_U8},
    };
    TempDir dir;
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        std::string const out = dir.file("refused.aiff");
        ASSERT_TRUE(sndfileWrite(out, c.format, 2, kJudgeRate, judgeSignal(2, kJudgeFrames)));
        std::vector<uint8_t> const b = readFile(out);
        std::vector<Chunk> const chunks = chunksOf(b);
        bool found = false;
        for (Chunk const& k : chunks)
            if (k.id == "COMM") found = std::string(b.begin() + long(k.body) + 18, b.begin() + long(k.body) + 22) == c.name;
        EXPECT_TRUE(found) << "libsndfile wrote another compression id";
        Opened const o = openAiff(b);
        EXPECT_EQ(o.reader, nullptr);
        EXPECT_EQ(o.error, "AiffFile: Unsupported subformat.");
    }
}

// Our files through libsndfile (exactly) and sox (where it reads the compression).
TEST(AiffWriterJudged, EveryFormatOpensInLibsndfileAndSox) {
    VOKT_REQUIRE_TOOL("sox");
    struct Case {
        int code;
        bool sox;  // sox reads neither A-law nor mu-law AIFC
    };
    std::vector<Case> const cases = {
        {SF::PcmS8, true}, {SF::Pcm16, true}, {SF::Pcm24, true}, {SF::Pcm32, true},
        {SF::Float, true}, {SF::Double, true}, {SF::ALaw, false}, {SF::ULaw, false},
    };
    TempDir dir;
    for (int channels : {1, 2, 6})
        for (auto const& c : cases) {
            SCOPED_TRACE(testing::Message() << "code " << c.code << ", " << channels << " channels");
            // Six channels are written at 96000 and the others at 44100, so rates above 48000 are
            // covered too.
            int const rate = channels == 6 ? 96000 : 44100;
            std::vector<float> const signal = judgeSignal(channels, kJudgeFrames);
            std::string const path = dir.file("ours.aiff");
            writeFileWith<vok::AiffFileFormat>(path, {c.code, channels, rate}, signal,
                                               [](vok::AiffFileWriter& w) { w.SetTitleName("judged"); });
            expectJudgesRead(path, c.code, channels, rate, signal, c.sox, dir.file("sox.raw"));
        }
}

TEST(AiffWriterJudged, NonFiniteAndDitheredSamplesHaveDefinedResults) {
    TempDir dir;
    std::string const path = dir.file("nonfinite.aiff");
    float const inf = std::numeric_limits<float>::infinity();
    std::vector<float> samples = {std::numeric_limits<float>::quiet_NaN(), inf, -inf, 1e30f, -1e30f};
    samples.resize(2000, float(100.0 / 32767.0));
    // The fourth setting turns dither on, and the hook sets no texts.
    writeFileWith<vok::AiffFileFormat>(path, {SF::Pcm16, 1, 8000, true}, samples, [](vok::AiffFileWriter&) {});
    SF_INFO info{};
    SNDFILE* sf = sf_open(path.c_str(), SFM_READ, &info);
    ASSERT_NE(sf, nullptr) << sf_strerror(nullptr);
    std::vector<short> got(2000);
    ASSERT_EQ(sf_readf_short(sf, got.data(), 2000), 2000);
    sf_close(sf);
    // NaN becomes 0, each infinity becomes the matching 16-bit limit, and ±1e30 clamps the same
    // way.
    EXPECT_EQ(std::vector<short>(got.begin(), got.begin() + 5), (std::vector<short>{0, 32767, -32768, 32767, -32768}));
    // The dither spreads a value on a step over its neighbours, within one step.
    std::set<short> seen(got.begin() + 5, got.end());
    // 100 / 32767 scales back to exactly 100 steps, so dithered output stays within one step of
    // it.
    EXPECT_EQ(seen, (std::set<short>{99, 100, 101}));
}

}  // namespace
