// The WAV writer: header layout and sizes, settings and the life cycle, peaks, dither, the
// 32-bit size limit, and every format and layout judged by libsndfile and sox.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "audiofile/wavimage.h"
#include "foundation/audiofile/wavwriter.h"
#include "support/support.h"

namespace {

using vok::MemoryStream;
using vok::RefPtr;
using vok::SampleFormat::ALaw;
using vok::SampleFormat::Double;
using vok::SampleFormat::Float;
using vok::SampleFormat::Pcm16;
using vok::SampleFormat::Pcm24;
using vok::SampleFormat::Pcm32;
using vok::SampleFormat::PcmS8;
using vok::SampleFormat::PcmU8;
using vok::SampleFormat::ULaw;
using vok::Stream;
using vokt::Chunk;
using vokt::CountingStream;
using vokt::le16;
using vokt::le32;
using vokt::lef32;
using WriterPtr = vokt::WriterOf<vok::WaveFileFormat>;

struct Settings {
    int code = Pcm16;
    int channels = 2;
    int rate = 44100;
    bool extensible = false;
    bool dither = false;
};

// WaveFileError keeps the writer's last message; comparing it as std::string lets the tests check
// exact texts.
std::string lastError() { return (char const*)vok::WaveFileError.Get(); }

// A writer on a stream, set up (every setting must be taken).
WriterPtr makeWriter(Stream* stream, Settings const& s) {
    // The dither flag goes to the shared factory; the extensible flag is set afterwards, and its
    // refusal is a test failure, not a silent default.
    WriterPtr w = vokt::makeWriter<vok::WaveFileFormat>(stream, {s.code, s.channels, s.rate, s.dither});
    if (w) {
        EXPECT_TRUE(w->SetExtensible(s.extensible));
    }
    return w;
}

// A whole file written into memory: WriteStart, the frames in one call, WriteEnd.
std::vector<uint8_t> writeImage(Settings const& s, std::vector<float> const& frames) {
    // A read-write memory stream lets the tests read back the finished image, including the header
    // fields patched by WriteEnd.
    RefPtr<Stream> stream = new MemoryStream(Stream::kReadWrite);
    WriterPtr w = makeWriter(stream.Get(), s);
    EXPECT_TRUE(w->WriteStart()) << lastError();
    // The frame count is samples divided by channels; any samples left over after the last full
    // frame are not written.
    int64_t const count = int64_t(frames.size()) / s.channels;
    EXPECT_EQ(w->WriteFrames(frames.data(), count), count);
    EXPECT_TRUE(w->WriteEnd()) << lastError();
    return static_cast<MemoryStream*>(stream.Get())->GetData();
}

// The chunks after "RIFF" size "WAVE".
std::vector<Chunk> chunksOf(std::vector<uint8_t> const& b) { return vokt::chunksOf(b, false); }
// Gives the first chunk with the id, or nullptr when the file has none, which the layout tests use
// to assert absence.
Chunk const* find(std::vector<Chunk> const& chunks, std::string const& id) {
    for (Chunk const& c : chunks)
        if (c.id == id) return &c;
    return nullptr;
}

// --- Layout ------------------------------------------------------------------------------

TEST(WavWriter, SixteenBitStereoIsTheCanonicalFile) {
    std::vector<float> frames;
    for (int i = 0; i < 10; ++i) frames.insert(frames.end(), {0.25f, -1.0f});
    // 44 header bytes plus 10 frames x 2 channels x 2 bytes gives the 84 checked below; the RIFF
    // size is 84 - 8 = 76, and 44100 x 2 x 2 = 176400 bytes per second.
    std::vector<uint8_t> const image = writeImage({Pcm16, 2, 44100}, frames);

    // 0.25 x 32767 = 8191.75 rounds to 0x2000; -1.0 stores -32767.
    vokt::Bytes samples;
    for (int i = 0; i < 10; ++i) samples.u16(0x2000).u16(uint16_t(-32767));
    std::vector<uint8_t> const expected =
        vokt::riff(vokt::Bytes().chunk("fmt ", vokt::fmtBody(1, 2, 44100, 16)).chunk("data", samples));
    ASSERT_EQ(image.size(), 84u);
    EXPECT_EQ(image, expected);
    EXPECT_EQ(le32(image, 4), 76u);    // RIFF size
    EXPECT_EQ(le32(image, 28), 176400u);  // bytes per second
}

// Each case names a format and layout with the header size it must produce. For example, plain
// Float is 88 bytes: RIFF 12, "fmt " 24, "fact" 12, "PEAK" 8 + 24 and the data chunk header 8. The
// extensible layout adds 24 bytes to "fmt ". Only the non-PCM codes carry "fact", and only the
// floating formats carry "PEAK".
TEST(WavWriter, HeaderChunksFollowTheFormatAndLayout) {
    struct Case {
        int code;
        bool extensible;
        size_t headerSize;
        uint16_t tag;  // the plain tag, or the sub-format's first word
        uint16_t bits;
        bool fact, peak;
    };
    Case const cases[] = {
        {PcmU8, false, 44, 1, 8, false, false},   {Pcm16, true, 68, 1, 16, false, false},
        {Pcm24, false, 44, 1, 24, false, false},  {Pcm32, true, 68, 1, 32, false, false},
        {Float, false, 88, 3, 32, true, true},    {Double, true, 112, 3, 64, true, true},
        {ALaw, false, 56, 6, 8, true, false},     {ULaw, true, 80, 7, 8, true, false},
    };
    int const channels = 2, rate = 8000, frames = 10;
    for (Case const& c : cases) {
        // Each failure names its code and layout, since all eight cases run in one test body.
        SCOPED_TRACE(::testing::Message() << "code " << c.code << (c.extensible ? " extensible" : " plain"));
        std::vector<uint8_t> const b = writeImage({c.code, channels, rate, c.extensible},
                                                  std::vector<float>(channels * frames, 0.125f));
        int const width = c.bits / 8;
        ASSERT_EQ(b.size(), c.headerSize + size_t(channels * frames * width));
        // The RIFF size field must count every byte after itself, that is, the whole image minus
        // its first 8 bytes.
        EXPECT_EQ(le32(b, 4), b.size() - 8);
        std::vector<Chunk> const chunks = chunksOf(b);
        ASSERT_FALSE(chunks.empty());
        Chunk const& fmt = chunks[0];
        ASSERT_EQ(fmt.id, "fmt ");
        ASSERT_EQ(fmt.size, c.extensible ? 40u : 16u);
        // An extensible header stores 0xFFFE as its tag and moves the real tag into the sub-format
        // GUID checked below.
        EXPECT_EQ(le16(b, fmt.body), c.extensible ? 0xFFFE : c.tag);
        EXPECT_EQ(le16(b, fmt.body + 2), channels);
        EXPECT_EQ(le32(b, fmt.body + 4), uint32_t(rate));
        EXPECT_EQ(le32(b, fmt.body + 8), uint32_t(rate * channels * width));
        EXPECT_EQ(le16(b, fmt.body + 12), channels * width);
        EXPECT_EQ(le16(b, fmt.body + 14), c.bits);
        if (c.extensible) {
            // Extension size 22, then the valid bits, which must match the container bits here.
            EXPECT_EQ(le16(b, fmt.body + 16), 22);
            EXPECT_EQ(le16(b, fmt.body + 18), c.bits);
            EXPECT_EQ(le32(b, fmt.body + 20), 3u);  // front left and right
            std::vector<uint8_t> const guid(b.begin() + long(fmt.body) + 24, b.begin() + long(fmt.body) + 40);
            // The GUID must begin with the case's plain tag and carry the same fixed tail that
            // fmtExtensibleBody writes.
            std::vector<uint8_t> const want{uint8_t(c.tag), 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
            EXPECT_EQ(guid, want);
        }
        Chunk const* fact = find(chunks, "fact");
        // Requiring presence to equal c.fact catches both a missing chunk and an extra one.
        ASSERT_EQ(fact != nullptr, c.fact);
        if (fact) {
            EXPECT_EQ(fact->size, 4u);
            EXPECT_EQ(le32(b, fact->body), uint32_t(frames));
        }
        Chunk const* peak = find(chunks, "PEAK");
        ASSERT_EQ(peak != nullptr, c.peak);
        if (peak) {
            // Eight bytes of version and leading fields, then eight per channel: 24 for the two
            // channels used here.
            EXPECT_EQ(peak->size, uint32_t(8 * channels + 8));
        }
        Chunk const& data = chunks.back();
        EXPECT_EQ(data.id, "data");
        // The data body starting exactly at headerSize shows the data chunk is last and nothing
        // sits between the header chunks.
        EXPECT_EQ(data.body, c.headerSize);
        EXPECT_EQ(data.size, uint32_t(channels * frames * width));
    }
}

TEST(WavWriter, MaskIsZeroForOtherThanTwoChannelsAndOddDataGetsNoPad) {
    std::vector<uint8_t> const mono = writeImage({PcmU8, 1, 8000, true}, {0.0f, 0.5f, -0.5f});
    // Offset 20 is where the "fmt " body starts (12 RIFF + 8 chunk header); its 20th byte holds
    // the channel mask, which must be 0 for mono.
    EXPECT_EQ(le32(mono, 12 + 8 + 20), 0u);
    EXPECT_EQ(mono.size(), 68u + 3u);  // three sample bytes, no pad
    // The data size field sits just before the samples at 68 - 4; it counts the 3 bytes, not a
    // padded 4.
    EXPECT_EQ(le32(mono, 64), 3u);
    std::vector<uint8_t> const six = writeImage({Pcm16, 6, 8000, true}, std::vector<float>(6, 0.0f));
    // Six channels also get mask 0, so only the stereo case gets a speaker mask.
    EXPECT_EQ(le32(six, 12 + 8 + 20), 0u);
}

TEST(WavWriter, PeaksKeepEachChannelsLargestMagnitudeAndItsFirstFrame) {
    RefPtr<Stream> stream = new MemoryStream(Stream::kReadWrite);
    WriterPtr w = makeWriter(stream.Get(), {Float, 2, 48000, true});
    ASSERT_TRUE(w->WriteStart());
    float const nan = std::numeric_limits<float>::quiet_NaN();
    // Traced per channel: channel 0 sees 0.5, 0.7, NaN, 0.7, so it keeps 0.7 at frame 1; channel 1
    // sees 0.9, 0.2, 0.9, 0.9, so it keeps 0.9 at frame 0. The stored value is the magnitude, not
    // the signed sample.
    float const first[] = {0.5f, -0.9f, -0.7f, 0.2f};
    float const second[] = {nan, 0.9f, 0.7f, -0.9f};  // NaN is no peak; ties keep the earlier frame
    ASSERT_EQ(w->WriteFrames(first, 2), 2);
    ASSERT_EQ(w->WriteFrames(second, 2), 2);
    ASSERT_TRUE(w->WriteEnd());
    std::vector<uint8_t> const& b = static_cast<MemoryStream*>(stream.Get())->GetData();
    std::vector<Chunk> const chunks = chunksOf(b);
    Chunk const* peak = find(chunks, "PEAK");
    ASSERT_NE(peak, nullptr);
    // Each channel's entry starts at body + 8 + 8 x channel: a float value, then its frame index.
    EXPECT_EQ(le32(b, peak->body), 1u);  // version
    EXPECT_FLOAT_EQ(lef32(b, peak->body + 8), 0.7f);
    EXPECT_EQ(le32(b, peak->body + 12), 1u);
    EXPECT_FLOAT_EQ(lef32(b, peak->body + 16), 0.9f);
    EXPECT_EQ(le32(b, peak->body + 20), 0u);
}

// Many channel counts and blocks of random magnitudes with repeats, NaN and infinities: each
// channel's peak is the one a single scan finds (replacing it on every strictly larger
// magnitude, across all blocks), frame included.
TEST(WavWriter, PeaksMatchASingleScanForAnyChannelCount) {
    float const nan = std::numeric_limits<float>::quiet_NaN();
    float const inf = std::numeric_limits<float>::infinity();
    uint32_t seed = 7;
    // The counts cover one channel, powers of two, odd counts just past them and the 256 maximum;
    // the seed carries across channel counts, so the whole test is reproducible.
    for (int channels : {1, 2, 3, 4, 5, 8, 16, 17, 256}) {
        SCOPED_TRACE(channels);
        RefPtr<Stream> stream = new MemoryStream(Stream::kReadWrite);
        WriterPtr w = makeWriter(stream.Get(), {Float, channels, 48000, true});
        ASSERT_TRUE(w->WriteStart());
        std::vector<float> value(size_t(channels), 0.0f);
        std::vector<uint32_t> frame(size_t(channels), 0);
        uint32_t written = 0;
        // The block sizes are uneven, so peaks must be carried across WriteFrames calls and frame
        // numbers offset by what was written before.
        for (int64_t frames : {1, 7, 64, 333, 2000}) {
            std::vector<float> block(size_t(frames * channels));
            for (float& x : block) {
                // The seed advances with one multiply-add per sample, so every run draws the same
                // sequence.
                seed = seed * 1664525u + 1013904223u;
                // Magnitudes from a few levels, so that ties occur; now and then NaN or infinity.
                x = float(int(seed >> 28) - 8) * 0.125f * float(1 + (seed >> 20) % 3);
                if ((seed & 0xFFF) == 1) x = nan;
                if ((seed & 0x3FFFF) == 2) x = -inf;
            }
            for (int64_t f = 0; f < frames; ++f)
                for (int c = 0; c < channels; ++c) {
                    float const m = std::fabs(block[size_t(f * channels + c)]);
                    // The strict comparison against a start of 0 means NaN never replaces a peak,
                    // an infinity does, an equal magnitude keeps the earlier frame, and an
                    // all-zero channel reports 0 at frame 0.
                    if (m > value[size_t(c)]) value[size_t(c)] = m, frame[size_t(c)] = written + uint32_t(f);
                }
            ASSERT_EQ(w->WriteFrames(block.data(), frames), frames);
            written += uint32_t(frames);
        }
        ASSERT_TRUE(w->WriteEnd());
        std::vector<uint8_t> const& b = static_cast<MemoryStream*>(stream.Get())->GetData();
        std::vector<Chunk> const chunks = chunksOf(b);
        Chunk const* peak = find(chunks, "PEAK");
        ASSERT_NE(peak, nullptr);
        for (int c = 0; c < channels; ++c) {
            // The expected value was taken with fabs on the written float, so the check is exact,
            // with no tolerance.
            EXPECT_EQ(lef32(b, peak->body + 8 + 8 * size_t(c)), value[size_t(c)]) << "channel " << c;
            EXPECT_EQ(le32(b, peak->body + 12 + 8 * size_t(c)), frame[size_t(c)]) << "channel " << c;
        }
    }
}

TEST(WavWriter, WritesAtTheStreamsPositionAsItsBase) {
    RefPtr<Stream> stream = new MemoryStream(Stream::kReadWrite);
    std::vector<uint8_t> const before(100, 0xEE);
    // The 100 filler bytes leave the stream positioned at 100 when the writer is made, so every
    // header offset must be relative to that base.
    ASSERT_EQ(stream->Write(before.data(), 100, 1), 100);
    WriterPtr w = makeWriter(stream.Get(), {Pcm16, 1, 8000});
    ASSERT_TRUE(w->WriteStart());
    float const frames[] = {0.5f, -0.5f, 0.25f};
    ASSERT_EQ(w->WriteFrames(frames, 3), 3);
    ASSERT_TRUE(w->WriteEnd());
    std::vector<uint8_t> const all = static_cast<MemoryStream*>(stream.Get())->GetData();
    ASSERT_EQ(all.size(), 100u + 44u + 6u);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), all.begin()));
    std::vector<uint8_t> const image(all.begin() + 100, all.end());
    // The image is 44 + 6 = 50 bytes, so its RIFF size is 42; the filler must not be counted.
    EXPECT_EQ(le32(image, 4), 42u);
    // The reader is opened with the same 100-byte base, so it must find the image at the offset
    // rather than at zero.
    vokt::Opened o = vokt::openWav(image, 100);
    ASSERT_TRUE(o.reader) << o.error;
    EXPECT_EQ(o.reader->GetTotalNumFrames(), 3);
}

// --- Settings and life cycle ---------------------------------------------------------------

TEST(WavWriter, RefusedSettingsGiveTheirTexts) {
    RefPtr<Stream> stream = new MemoryStream(Stream::kReadWrite);
    vok::WaveFileFormat format;
    WriterPtr w(format.CreateWriter(stream.Get()));
    ASSERT_TRUE(w);
    EXPECT_EQ(w->GetFormatName(), vok::String("WAVE"));

    // A writer made without the helper has no sample format, rate or channel count; each
    // WriteStart reports the first missing setting, in the order format, rate, channels.
    EXPECT_FALSE(w->WriteStart());
    EXPECT_EQ(lastError(), "WaveFile: Invalid sub-format.");
    ASSERT_TRUE(w->SetSampleFormat(Pcm16));
    EXPECT_FALSE(w->WriteStart());
    EXPECT_EQ(lastError(), "WaveFile: Invalid sampleRate.");
    // SetSampleRate rejects 0 at once, with its own message text, unlike the one WriteStart gave
    // above.
    EXPECT_FALSE(w->SetSampleRate(0));
    EXPECT_EQ(lastError(), "WaveFile: Invalid sample rate.");
    ASSERT_TRUE(w->SetSampleRate(44100));
    EXPECT_FALSE(w->WriteStart());
    EXPECT_EQ(lastError(), "WaveFile: Invalid number of channels.");
    // The channel count must lie in 1..256: 0, 257 and -1 are refused, and 256 below is taken.
    for (int bad : {0, 257, -1}) {
        vok::WaveFileError.Clear();
        EXPECT_FALSE(w->SetNumChannels(bad)) << bad;
        EXPECT_EQ(lastError(), "WaveFile: Invalid number of channels.");
    }
    EXPECT_TRUE(w->SetNumChannels(256));
    EXPECT_EQ(stream->GetLength(), 0);  // nothing written by a refused start

    // A refused code drops the one set before: the writer does not start in a stale format.
    EXPECT_FALSE(w->SetSampleFormat(10));
    EXPECT_EQ(lastError(), "WaveFile: Invalid sub-format.");
    EXPECT_FALSE(w->WriteStart());
    EXPECT_EQ(lastError(), "WaveFile: Invalid sub-format.");

    // Signed 8-bit has no WAV form: refused at the header, nothing written.
    ASSERT_TRUE(w->SetSampleFormat(PcmS8));
    EXPECT_FALSE(w->WriteStart());
    EXPECT_EQ(lastError(), "WaveFile: Unsupported sub-format");
    EXPECT_EQ(stream->GetLength(), 0);
    ASSERT_TRUE(w->SetSampleFormat(Pcm16));
    EXPECT_TRUE(w->WriteStart());  // mended settings start
}

TEST(WavWriter, SettingsAreFixedOnceStartedAndFramesNeedAStartedFile) {
    RefPtr<Stream> stream = new MemoryStream(Stream::kReadWrite);
    WriterPtr w = makeWriter(stream.Get(), {Pcm16, 1, 8000});
    float const frames[8] = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
    // Before WriteStart, frames are refused with 0 and WriteEnd fails, writing nothing.
    EXPECT_EQ(w->WriteFrames(frames, 4), 0);  // before WriteStart
    EXPECT_FALSE(w->WriteEnd());
    EXPECT_EQ(stream->GetLength(), 0);

    ASSERT_TRUE(w->WriteStart());
    // A second WriteStart fails, and from here every setter returns false, so the header written
    // at start stays true for all frames.
    EXPECT_FALSE(w->WriteStart());
    // Eight channels would make the next call read past the caller's buffer sized for one.
    EXPECT_FALSE(w->SetNumChannels(8));
    EXPECT_FALSE(w->SetSampleFormat(Double));
    EXPECT_FALSE(w->SetSampleRate(96000));
    EXPECT_FALSE(w->SetExtensible(true));
    EXPECT_FALSE(w->SetDither(true));
    EXPECT_EQ(w->WriteFrames(frames, 8), 8);
    // A null buffer, a zero count and a negative count each write nothing and return 0.
    EXPECT_EQ(w->WriteFrames(nullptr, 8), 0);
    EXPECT_EQ(w->WriteFrames(frames, 0), 0);
    EXPECT_EQ(w->WriteFrames(frames, -3), 0);
    ASSERT_TRUE(w->WriteEnd());
    EXPECT_EQ(w->WriteFrames(frames, 8), 0);  // after WriteEnd
    // WriteEnd after the file is finished succeeds again without writing or changing anything.
    EXPECT_TRUE(w->WriteEnd());
    std::vector<uint8_t> const& b = static_cast<MemoryStream*>(stream.Get())->GetData();
    // 44 header bytes plus 8 mono 16-bit frames, 16 bytes: only the one accepted call of 8 frames
    // reached the file.
    ASSERT_EQ(b.size(), 44u + 16u);
    EXPECT_EQ(le16(b, 22), 1);              // still one channel
    EXPECT_EQ(le32(b, 24), 8000u);          // at the first rate
    EXPECT_EQ(le32(b, 40), 16u);
}

TEST(WavWriter, AFileLeftUnfinishedStillOpensWithItsFrames) {
    RefPtr<Stream> stream = new MemoryStream(Stream::kReadWrite);
    {
        WriterPtr w = makeWriter(stream.Get(), {Pcm16, 1, 8000});
        ASSERT_TRUE(w->WriteStart());
        std::vector<float> const frames(100, 0.25f);
        ASSERT_EQ(w->WriteFrames(frames.data(), 100), 100);
    }  // released without WriteEnd
    std::vector<uint8_t> const b = static_cast<MemoryStream*>(stream.Get())->GetData();
    // 44 header bytes plus 100 frames x 2 bytes: the samples themselves reached the stream.
    ASSERT_EQ(b.size(), 244u);
    EXPECT_EQ(le32(b, 4), 8u);   // RIFF size of the provisional header
    EXPECT_EQ(le32(b, 40), 0u);  // data size
    vokt::Opened o = vokt::openWav(b);
    ASSERT_TRUE(o.reader) << o.error;
    // The reader still reports 100 frames although the data size field says 0.
    EXPECT_EQ(o.reader->GetTotalNumFrames(), 100);
}

// --- Dither ------------------------------------------------------------------------------

TEST(WavWriter, DitherIsHighPassedNoiseOfAboutOneStep) {
    struct Case {
        int code;
        int bits;
    };
    // The stored value of sample i, sign-extended, from the data after a 44-byte header.
    auto stored = [](std::vector<uint8_t> const& b, int bits, size_t i) -> int64_t {
        // 8-bit samples are stored unsigned around 128; wider ones are little-endian two's
        // complement and are sign-extended. For example, 16-bit FF FF gives 65535, which is at
        // least 32768, so it becomes -1.
        size_t const width = size_t(bits / 8), at = 44 + i * width;
        if (bits == 8) return int64_t(b.at(at)) - 128;
        int64_t v = 0;
        for (size_t k = 0; k < width; ++k) v |= int64_t(b.at(at + k)) << (8 * k);
        return v >= (int64_t(1) << (bits - 1)) ? v - (int64_t(1) << bits) : v;
    };
    int const n = 4000;
    for (Case c : {Case{PcmU8, 8}, Case{Pcm16, 16}, Case{Pcm24, 24}}) {
        SCOPED_TRACE(c.bits);
        double const scale = double((int64_t(1) << (c.bits - 1)) - 1);
        // A constant on a step, on two channels: plain writing stores it exactly; dither
        // spreads it over the neighbouring steps.
        float const value = float(100.0 / scale);
        std::vector<float> frames(2 * n, value);
        std::vector<float> const original = frames;
        std::vector<uint8_t> const b = writeImage({c.code, 2, 8000, false, true}, frames);
        EXPECT_EQ(frames, original);  // the caller's frames are left alone
        std::set<int64_t> seen;
        double sum = 0, lagProduct = 0, power = 0;
        for (int i = 0; i < 2 * n; ++i) {
            int64_t const v = stored(b, c.bits, size_t(i));
            ASSERT_GE(v, 99);
            ASSERT_LE(v, 101);
            seen.insert(v);
            double const e = double(v) - 100.0;
            sum += e;
            power += e * e;
            // Samples are interleaved on two channels, so i - 2 is the previous sample of the same
            // channel.
            if (i >= 2) lagProduct += e * (double(stored(b, c.bits, size_t(i - 2))) - 100.0);  // same channel
        }
        // At least three distinct values means the noise reaches both neighbours of 100, not just
        // one side.
        EXPECT_GE(seen.size(), 3u);
        EXPECT_NEAR(sum / (2 * n), 0.0, 0.05);
        // First difference of white noise: neighbouring samples are anti-correlated.
        EXPECT_LT(lagProduct / power, -0.15);
    }
    // Formats of more than 24 bits or floating point are written as given.
    std::vector<float> const frames{0.123f, -0.456f};
    std::vector<uint8_t> const b = writeImage({Float, 2, 8000, false, true}, frames);
    // The plain Float header is 88 bytes, so the first two samples sit at 88 and 92 and must equal
    // the input bit for bit.
    EXPECT_EQ(lef32(b, 88), 0.123f);
    EXPECT_EQ(lef32(b, 92), -0.456f);
}

TEST(WavWriter, DitherNeverWrapsASampleAtFullScale) {
    struct Case {
        int code;
        int bits;
    };
    int const n = 2000;
    for (Case c : {Case{PcmU8, 8}, Case{Pcm16, 16}, Case{Pcm24, 24}}) {
        SCOPED_TRACE(c.bits);
        int64_t const scale = (int64_t(1) << (c.bits - 1)) - 1;
        std::vector<float> frames(2 * n);
        // The left channel is held at +1.0 and the right at -1.0, the points where noise could
        // push a sample past full scale.
        for (int i = 0; i < n; ++i) frames[size_t(2 * i)] = 1.0f, frames[size_t(2 * i + 1)] = -1.0f;
        std::vector<uint8_t> const b = writeImage({c.code, 2, 8000, false, true}, frames);
        size_t const width = size_t(c.bits / 8);
        for (int i = 0; i < 2 * n; ++i) {
            size_t const at = 44 + size_t(i) * width;
            int64_t v = 0;
            if (c.bits == 8) {
                v = int64_t(b.at(at)) - 128;
            } else {
                for (size_t k = 0; k < width; ++k) v |= int64_t(b.at(at + k)) << (8 * k);
                if (v >= (int64_t(1) << (c.bits - 1))) v -= int64_t(1) << c.bits;
            }
            // Within a step of full scale, on the sample's own side.
            if (i % 2 == 0) ASSERT_GE(v, scale - 1) << "sample " << i;
            else ASSERT_LE(v, -(scale - 1)) << "sample " << i;
        }
    }
}

// --- The 32-bit size limit -------------------------------------------------------------

TEST(WavWriter, DataStopBeforeTheRiffSizePasses32Bits) {
    // A CountingStream is used so that about 4 GiB can be written without keeping the samples; the
    // checks below read only its head.
    RefPtr<Stream> stream = new CountingStream;
    WriterPtr w = makeWriter(stream.Get(), {Double, 1, 8000});
    ASSERT_TRUE(w->WriteStart());
    int64_t const header = 80;  // RIFF 12, fmt 24, fact 12, PEAK 24, data 8
    // The RIFF size is the file length minus 8 and must fit in 32 bits. That allows (0xFFFFFFFF +
    // 8 - 80) / 8 = 536870902 mono Double frames, with the 7-byte remainder dropped.
    int64_t const most = (0xFFFFFFFFLL + 8 - header) / 8;
    int64_t const total = vokt::writeUntilRefused(*w);
    EXPECT_EQ(total, most);
    float const one = 0.0f;
    // Once the limit is reached even a single frame is refused with 0, and the file stays
    // finishable.
    EXPECT_EQ(w->WriteFrames(&one, 1), 0);
    ASSERT_TRUE(w->WriteEnd());
    std::vector<uint8_t> const head = static_cast<CountingStream*>(stream.Get())->head();
    EXPECT_EQ(stream->GetLength(), header + most * 8);
    EXPECT_EQ(int64_t(le32(head, 4)), header + most * 8 - 8);
    // "fact" starts after RIFF 12 and "fmt " 24, so its frame count body is at 36 + 8 = 44.
    EXPECT_EQ(int64_t(le32(head, 44)), most);         // fact
    EXPECT_EQ(int64_t(le32(head, header - 4)), most * 8);  // data
}

// --- Judges --------------------------------------------------------------------------------

// Sample values of the judged files: the extremes, zero, and a sine per channel.
float judgedSample(int frame, int channel) {
    static float const fixed[] = {0.0f, 1.0f, -1.0f, 0.5f, -0.5f, 0.25f, -0.999f, 1e-3f};
    // The first 8 frames rotate the fixed values by channel, so every channel meets each extreme
    // and zero once. Later frames follow a 0.9-amplitude sine whose frequency and phase grow with
    // the channel.
    if (frame < 8) return fixed[(frame + channel) % 8];
    return float(0.9 * std::sin(0.0647 * frame * (channel + 1) + channel));
}

// The stored integer of a PCM sample, left-justified in 32 bits (as both judges give it).
int64_t expectedPcm(float x, int code) {
    switch (code) {
        // Each case scales by 2^(bits-1) - 1, rounds with nearbyint (ties to even in the default
        // mode), then shifts into the top bits. For example, 0.5 in Pcm16 gives 16383.5, which
        // becomes 16384 and then 16384 x 65536.
        case PcmU8: return int64_t(std::nearbyint(double(x) * 127.0)) * (1 << 24);
        case Pcm16: return int64_t(std::nearbyint(double(x) * 32767.0)) * (1 << 16);
        case Pcm24: return int64_t(std::nearbyint(double(x) * 8388607.0)) * (1 << 8);
        // Pcm32 already fills 32 bits, so it gets no shift.
        default: return int64_t(std::nearbyint(double(x) * 2147483647.0));
    }
}

// How far a G.711 sample may lie from what was written: about one step of its segment.
double lawTolerance(float x) { return std::fabs(x) / 16.0 + 1.0 / 1024.0; }

struct SoxInfo {
    int channels = -1;
    int rate = -1;
    long long frames = -1;
};

SoxInfo soxInfo(std::string const& path) {
    // Any field whose line is not found in sox's output stays at -1, so a missing line fails its
    // EXPECT_EQ rather than passing.
    vokt::CommandResult r = vokt::run({"sox", "--i", "-V1", path});
    SoxInfo info;
    std::smatch m;
    if (std::regex_search(r.out, m, std::regex(R"(Channels\s*:\s*(\d+))"))) info.channels = std::stoi(m[1]);
    if (std::regex_search(r.out, m, std::regex(R"(Sample Rate\s*:\s*(\d+))"))) info.rate = std::stoi(m[1]);
    // The frame count is taken from the number before "samples" that follows an '='.
    if (std::regex_search(r.out, m, std::regex(R"(=\s*(\d+)\s+samples)"))) info.frames = std::stoll(m[1]);
    return info;
}

// The samples as sox decodes them, 32-bit signed and without dither. (-V1: sox warns that a
// 16-byte "fmt " chunk of a non-PCM tag lacks the extension size, and reads it all the same.)
std::vector<int32_t> soxSamples(std::string const& path, std::string const& rawPath) {
    vokt::CommandResult r =
        vokt::run({"sox", "-V1", "-D", path, "-t", "raw", "-e", "signed-integer", "-b", "32", "-L", rawPath});
    EXPECT_EQ(r.status, 0);
    std::vector<unsigned char> const bytes = vokt::readFile(rawPath);
    // A trailing part of fewer than 4 bytes is dropped.
    std::vector<int32_t> samples(bytes.size() / 4);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 4);
    return samples;
}

TEST(WavWriterJudges, EveryFormatAndLayoutOpensInLibsndfileAndSox) {
    VOKT_REQUIRE_TOOL("sox");
    vokt::TempDir dir;
    int const frames = 300;
    // 8 codes x 2 layouts x 3 channel counts give 48 files, each named for its code, layout letter
    // and channel count.
    for (int code : {PcmU8, Pcm16, Pcm24, Pcm32, Float, Double, ALaw, ULaw}) {
        for (bool extensible : {false, true}) {
            for (int channels : {1, 2, 6}) {
                std::string const name = "c" + std::to_string(code) + (extensible ? "x" : "p") + std::to_string(channels);
                SCOPED_TRACE(name);
                // The rate is tied to the channel count, so each file has a distinct rate as well
                // as its layout.
                int const rate = channels == 1 ? 22050 : channels == 2 ? 48000 : 96000;
                std::vector<float> samples;
                for (int i = 0; i < frames; ++i)
                    for (int c = 0; c < channels; ++c) samples.push_back(judgedSample(i, c));

                // Written through a file stream, so the sizes must count what is still buffered.
                std::string const path = dir.file(name + ".wav");
                {
                    RefPtr<Stream> stream = vok::FileStream::CreateOutputStream(vok::File(path.c_str()));
                    ASSERT_TRUE(stream);
                    WriterPtr w = makeWriter(stream.Get(), {code, channels, rate, extensible});
                    ASSERT_TRUE(w->WriteStart()) << lastError();
                    ASSERT_EQ(w->WriteFrames(samples.data(), frames), frames);
                    ASSERT_TRUE(w->WriteEnd()) << lastError();
                }

                SF_INFO info{};
                SNDFILE* sf = sf_open(path.c_str(), SFM_READ, &info);
                ASSERT_NE(sf, nullptr) << sf_strerror(nullptr);
                EXPECT_EQ(info.channels, channels);
                EXPECT_EQ(info.samplerate, rate);
                EXPECT_EQ(info.frames, frames);
                // The plain layout must read as WAV and the extensible one as WAVEX, with the
                // sample code mapped to its libsndfile subtype.
                EXPECT_EQ(info.format & SF_FORMAT_TYPEMASK, extensible ? SF_FORMAT_WAVEX : SF_FORMAT_WAV);
                EXPECT_EQ(info.format & SF_FORMAT_SUBMASK, vokt::subtypeOf(code));
                bool const floating = code == Float || code == Double;
                std::vector<int32_t> sndInts(samples.size());
                std::vector<double> sndDoubles(samples.size());
                sf_count_t const got = floating ? sf_readf_double(sf, sndDoubles.data(), frames)
                                                : sf_readf_int(sf, sndInts.data(), frames);
                sf_close(sf);
                ASSERT_EQ(got, frames);

                SoxInfo const si = soxInfo(path);
                EXPECT_EQ(si.channels, channels);
                EXPECT_EQ(si.rate, rate);
                EXPECT_EQ(si.frames, frames);
                std::vector<int32_t> const sox = soxSamples(path, dir.file(name + ".raw"));
                ASSERT_EQ(sox.size(), samples.size());

                for (size_t k = 0; k < samples.size(); ++k) {
                    float const x = samples[k];
                    SCOPED_TRACE(::testing::Message() << "sample " << k << " = " << x);
                    double const soxValue = sox[k] / 2147483648.0;
                    if (floating) {
                        // A float written and read back as double must be exact in libsndfile;
                        // sox's 32-bit integers allow about 2^-30.
                        ASSERT_EQ(sndDoubles[k], double(x));
                        ASSERT_NEAR(soxValue, x, 1.0 / 1073741824.0);
                    } else if (code == ALaw || code == ULaw) {
                        // For A-law and µ-law, both judges must agree exactly, and the decoded
                        // value must lie within lawTolerance of the input.
                        ASSERT_EQ(sndInts[k], sox[k]);
                        ASSERT_NEAR(soxValue, x, lawTolerance(x));
                    } else {
                        // PCM must match expectedPcm exactly in both judges, so rounding and
                        // scaling leave no slack.
                        ASSERT_EQ(sndInts[k], expectedPcm(x, code));
                        ASSERT_EQ(sox[k], expectedPcm(x, code));
                    }
                }
            }
        }
    }
}

TEST(WavWriterJudges, NonFiniteSamplesGiveZeroOrTheExtremes) {
    vokt::TempDir dir;
    std::string const path = dir.file("nonfinite.wav");
    float const inf = std::numeric_limits<float>::infinity();
    float const samples[] = {std::numeric_limits<float>::quiet_NaN(), inf, -inf, 1e30f, -1e30f};
    {
        RefPtr<Stream> stream = vok::FileStream::CreateOutputStream(vok::File(path.c_str()));
        ASSERT_TRUE(stream);
        // The NaN, infinities and out-of-range values go through the dither path too.
        WriterPtr w = makeWriter(stream.Get(), {Pcm16, 1, 8000, false, true});  // dithered as well
        ASSERT_TRUE(w->WriteStart());
        ASSERT_EQ(w->WriteFrames(samples, 5), 5);
        ASSERT_TRUE(w->WriteEnd());
    }
    SF_INFO info{};
    SNDFILE* sf = sf_open(path.c_str(), SFM_READ, &info);
    ASSERT_NE(sf, nullptr) << sf_strerror(nullptr);
    short got[5] = {};
    ASSERT_EQ(sf_readf_short(sf, got, 5), 5);
    sf_close(sf);
    EXPECT_EQ(got[0], 0);
    // Positive overflow saturates to 32767 and negative overflow to -32768, the most negative
    // 16-bit value, while NaN stores 0.
    EXPECT_EQ(got[1], 32767);
    EXPECT_EQ(got[2], -32768);
    EXPECT_EQ(got[3], 32767);
    EXPECT_EQ(got[4], -32768);
}

}  // namespace
