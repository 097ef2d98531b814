// The WAV reader: the chunk walk over good, odd and hostile headers, frames and seeking,
// and every file that sox and libsndfile write.
#include "foundation/audiofile/wavfile.h"

#include "audiofile/wavimage.h"
#include "support/support.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace vokt;
namespace SF = vok::SampleFormat;

// Fills n bytes with (i * 7 + 3) mod 256. Because 7 is odd, any 256 bytes in a row are all
// different, so a byte read from the wrong place shows up as a wrong value. For example, i = 0
// gives 3 and i = 40 gives 283 mod 256 = 27.
std::vector<uint8_t> ramp(size_t n) {
    std::vector<uint8_t> b(n);
    for (size_t i = 0; i < n; ++i) b[i] = uint8_t(i * 7 + 3);
    return b;
}

// The cases below show the fmtBody arguments as format tag, channels, rate and bits: tag 1 at 16
// bits opens as Pcm16 with width 2. A 16-bit stereo frame takes 4 bytes.
Bytes const fmt16Stereo = fmtBody(1, 2, 44100, 16);
// 16-bit mono takes 2 bytes a frame, so the 40-byte sample chunks in the cases hold 20 frames.
Bytes const fmt16Mono = fmtBody(1, 1, 8000, 16);

// --- The chunk walk -------------------------------------------------------------------------

struct HeaderCase {
    // Shown by SCOPED_TRACE, so a failing expectation names the case.
    char const* name;
    std::vector<uint8_t> image;
    char const* error;  // null: the reader opens; "" : it fails without a message
    // code, width, channels and frames are only checked when error is null: the sample format,
    // byte width, channel count and frame count the open reader must report.
    int32_t code = 0;
    int32_t width = 0;
    int32_t channels = 0;
    int64_t frames = 0;
    // base and tail are passed to openWav for the embedded cases. There base is the image's offset
    // inside the longer stream; 1003 is odd, to test pad alignment counted from the file's own
    // start.
    size_t base = 0;
    size_t tail = 0;
};

// Most good cases carry 40 sample bytes, so the expected frame count is 40 / (width * channels),
// rounded down. A-law stereo gives 40 / 2 = 20, float mono 40 / 4 = 10, and 24-bit stereo with
// block align 6 gives 40 / 6 = 6, with 4 bytes left over.
std::vector<HeaderCase> headerCases() {
    // The same 40 bytes serve every case, so a frame count that depends on the wrong size or
    // extent shows up as a different number.
    std::vector<uint8_t> const d40 = ramp(40);
    // Two expectations trace through the sizes. In the unfinished header, the data size is 0, yet
    // all 1000 trailing zero bytes count, 1000 / 4 = 250 frames. In the two embedded cases with a
    // data size of 1000, only the 40 bytes inside the RIFF extent are read, 20 frames. Failing
    // cases must match their message string exactly.
    return {
        {"canonical, no samples", riff(Bytes().chunk("fmt ", fmt16Stereo).chunk("data", Bytes())), nullptr, SF::Pcm16, 2, 2, 0},
        {"8-bit is unsigned", simpleWav(1, 1, 8000, 8, d40), nullptr, SF::PcmU8, 1, 1, 40},
        {"a-law", simpleWav(6, 2, 8000, 8, d40), nullptr, SF::ALaw, 1, 2, 20},
        {"mu-law", simpleWav(7, 1, 8000, 8, d40), nullptr, SF::ULaw, 1, 1, 40},
        {"float", simpleWav(3, 1, 8000, 32, d40), nullptr, SF::Float, 4, 1, 10},
        {"double", simpleWav(3, 1, 8000, 64, d40), nullptr, SF::Double, 8, 1, 5},
        {"12 bits in two bytes", simpleWav(1, 1, 8000, 12, d40), nullptr, SF::Pcm16, 2, 1, 20},
        {"24-bit, block align 6", riff(Bytes().chunk("fmt ", fmtBody(1, 2, 8000, 24, 6)).chunk("data", Bytes{d40})),
         nullptr, SF::Pcm24, 3, 2, 6},
        {"24-bit, block align 8 reads as float",
         riff(Bytes().chunk("fmt ", fmtBody(1, 2, 8000, 24, 8)).chunk("data", Bytes{d40})), nullptr, SF::Float, 4, 2, 5},
        {"extensible 24-bit PCM", riff(Bytes().chunk("fmt ", fmtExtensibleBody(1, 2, 8000, 24)).chunk("data", Bytes{d40})),
         nullptr, SF::Pcm24, 3, 2, 6},
        {"extensible double", riff(Bytes().chunk("fmt ", fmtExtensibleBody(3, 1, 8000, 64)).chunk("data", Bytes{d40})),
         nullptr, SF::Double, 8, 1, 5},
        {"extensible mu-law", riff(Bytes().chunk("fmt ", fmtExtensibleBody(7, 1, 8000, 8)).chunk("data", Bytes{d40})),
         nullptr, SF::ULaw, 1, 1, 40},
        {"unfinished header: RIFF 8, data 0",
         riff(Bytes().chunk("fmt ", fmt16Stereo).tag("data").u32(0).zeros(1000), 8), nullptr, SF::Pcm16, 2, 2, 250},
        {"data size beyond the file", riff(Bytes().chunk("fmt ", fmt16Stereo).tag("data").u32(100000).raw(d40)),
         nullptr, SF::Pcm16, 2, 2, 10},
        {"written into a pipe: RIFF and data sizes all ones",
         riff(Bytes().chunk("fmt ", fmt16Stereo).tag("data").u32(0xFFFFFFFF).raw(d40), 0xFFFFFFFF), nullptr, SF::Pcm16,
         2, 2, 10},
        {"odd LIST with its pad byte",
         riff(Bytes().chunk("fmt ", fmt16Mono).chunk("LIST", Bytes().tag("INFO").u8('x')).chunk("data", Bytes{d40})),
         nullptr, SF::Pcm16, 2, 1, 20},
        {"odd LIST without its pad byte",
         riff(Bytes().chunk("fmt ", fmt16Mono).chunk("LIST", Bytes().tag("INFO").u8('x'), false).chunk("data", Bytes{d40})),
         nullptr, SF::Pcm16, 2, 1, 20},
        {"fact, PEAK, cue and smpl before the data",
         riff(Bytes()
                  .chunk("fmt ", fmtBody(3, 2, 8000, 32))
                  .chunk("fact", Bytes().u32(5))
                  .chunk("PEAK", Bytes().u32(1).u32(0).f32(0.5f).u32(1).f32(0.25f).u32(2))
                  .chunk("cue ", Bytes().u32(1).zeros(24))
                  .chunk("smpl", Bytes().zeros(28).u32(1000).zeros(5))  // loop count far beyond the chunk
                  .chunk("data", Bytes{d40})),
         nullptr, SF::Float, 4, 2, 5},
        {"fact of size 0 is passed over by its size",
         riff(Bytes().chunk("fmt ", fmt16Mono).chunk("fact", Bytes()).chunk("data", Bytes{d40})), nullptr, SF::Pcm16, 2, 1, 20},
        {"cue shorter than its count field",
         riff(Bytes().chunk("fmt ", fmt16Mono).chunk("cue ", Bytes().u16(7)).chunk("data", Bytes{d40})), nullptr, SF::Pcm16, 2, 1, 20},
        {"garbage after the data at a 4-byte boundary ends the walk",
         riff(Bytes().chunk("fmt ", fmt16Mono).chunk("data", Bytes{d40}).zeros(12, 0x01)), nullptr, SF::Pcm16, 2, 1, 20},
        // A file inside a longer stream: the length and the pad alignment count from its start,
        // and only the RIFF extent belongs to it.
        {"embedded at an odd offset, pad byte after an odd chunk",
         riff(Bytes().chunk("fmt ", fmt16Mono).chunk("LIST", Bytes().tag("INFO").u8('x')).chunk("data", Bytes{d40})),
         nullptr, SF::Pcm16, 2, 1, 20, 1003, 300},
        {"embedded: data cut to the RIFF extent",
         riff(Bytes().chunk("fmt ", fmt16Mono).tag("data").u32(1000).raw(d40)), nullptr, SF::Pcm16, 2, 1, 20, 1000, 500},
        {"embedded: RIFF and data sizes beyond the stream",
         riff(Bytes().chunk("fmt ", fmt16Mono).tag("data").u32(1000).raw(d40), 200), nullptr, SF::Pcm16, 2, 1, 20, 1000},

        {"empty stream", {}, "WaveFile: empty file."},
        {"second RIFF", riff(Bytes().tag("RIFF").u32(4)), "WaveFile: incorrect riff block."},
        {"WAVE before RIFF", Bytes().tag("WAVE").zeros(40).v, "WaveFile: incorrect wave block."},
        {"fmt before WAVE", Bytes().tag("RIFF").u32(100).chunk("fmt ", fmt16Mono).tag("WAVE").zeros(20).v,
         "WaveFile: incorrect fmt block."},
        {"fact before WAVE", Bytes().tag("RIFF").u32(100).chunk("fact", Bytes().u32(0)).zeros(20).v,
         "WaveFile: incorrect fact block."},
        {"PEAK before fmt", riff(Bytes().chunk("PEAK", Bytes().zeros(16)).zeros(8)), "WaveFile: incorrect peak block."},
        {"PEAK of the wrong size", riff(Bytes().chunk("fmt ", fmt16Stereo).chunk("PEAK", Bytes().zeros(16)).zeros(8)),
         "WaveFile: Peak block is incorrect for the number of channels."},
        {"data before fmt", riff(Bytes().chunk("data", Bytes{d40})), "WaveFile: incorrect data block."},
        {"second fmt before data",
         riff(Bytes().chunk("fmt ", fmt16Mono).chunk("fmt ", fmt16Mono).chunk("data", Bytes{d40})),
         "WaveFile: insufficient data markers."},
        {"no data chunk", riff(Bytes().chunk("fmt ", fmt16Mono).chunk("LIST", Bytes().zeros(20))),
         "WaveFile: insufficient data markers."},
        {"fmt shorter than 16", riff(Bytes().chunk("fmt ", Bytes().zeros(14)).zeros(8)), "WaveFile: Error reading fmt block."},
        {"extensible shorter than 40 fails without a message",
         riff(Bytes().chunk("fmt ", fmtBody(0xFFFE, 1, 8000, 16).zeros(8)).chunk("data", Bytes{d40})), ""},
        {"extensible with a foreign GUID",
         riff(Bytes().chunk("fmt ", fmtExtensibleBody(1, 1, 8000, 16, true)).chunk("data", Bytes{d40})),
         "WaveFile: Unsupported sub-format."},
        {"tag 2", simpleWav(2, 1, 8000, 4, d40), "WaveFile: Unsupported subformat."},
        // A width the tag cannot have would decode against the wrong size.
        {"float of 16 bits", simpleWav(3, 1, 8000, 16, d40), "WaveFile: Unsupported subformat."},
        {"float of 24 bits", simpleWav(3, 1, 8000, 24, d40), "WaveFile: Unsupported subformat."},
        {"a-law of 16 bits", simpleWav(6, 1, 8000, 16, d40), "WaveFile: Unsupported subformat."},
        {"extensible mu-law of 16 bits",
         riff(Bytes().chunk("fmt ", fmtExtensibleBody(7, 1, 8000, 16)).chunk("data", Bytes{d40})),
         "WaveFile: Unsupported subformat."},
        {"PCM of 4 bits", simpleWav(1, 1, 8000, 4, d40), "WaveFile: Unsupported subformat."},
        {"PCM of 40 bits", simpleWav(1, 1, 8000, 40, d40), "WaveFile: Unsupported subformat."},
        // No channels or no rate would make callers divide by zero.
        {"no channels", simpleWav(1, 0, 8000, 16, d40), "WaveFile: Invalid number of channels."},
        {"rate 0", simpleWav(1, 1, 0, 16, d40), "WaveFile: Invalid sample rate."},
        {"rate beyond int32", simpleWav(1, 1, 0x80000000u, 16, d40), "WaveFile: Invalid sample rate."},
        // Sizes are unsigned and every skip moves forward.
        {"chunk size 0xFFFFFFF8",
         riff(Bytes().chunk("fmt ", fmt16Mono).chunk("junk", Bytes(), true, 0xFFFFFFF8).chunk("data", Bytes{d40})),
         "WaveFile: insufficient data markers."},
        {"smpl size 0xFFFFFFFF",
         riff(Bytes().chunk("fmt ", fmt16Mono).chunk("smpl", Bytes(), true, 0xFFFFFFFF).chunk("data", Bytes{d40})),
         "WaveFile: insufficient data markers."},
    };
}

// Each case is opened from its byte image. A failing case must give a null reader and exactly its
// message; an empty string means null with no message. An open reader must report the expected
// format, width, channels and frames, and the format name "WAVE".
TEST(WavReader, WalksGoodOddAndBrokenHeaders) {
    for (auto const& c : headerCases()) {
        SCOPED_TRACE(c.name);
        // base and tail default to 0 for the cases that do not set them.
        Opened const o = openWav(c.image, c.base, c.tail);
        if (c.error) {
            EXPECT_EQ(o.reader, nullptr);
            EXPECT_EQ(o.error, c.error);
            continue;
        }
        // ASSERT rather than EXPECT, because every line after it goes through the reader; the
        // message explains a refusal.
        ASSERT_NE(o.reader, nullptr) << o.error;
        EXPECT_EQ(o.error, "");
        EXPECT_EQ(o.reader->GetSampleFormat(), c.code);
        EXPECT_EQ(o.reader->GetByteWidth(), c.width);
        EXPECT_EQ(o.reader->GetNumChannels(), c.channels);
        EXPECT_EQ(o.reader->GetTotalNumFrames(), c.frames);
        EXPECT_EQ(o.reader->GetFormatName(), "WAVE");
    }
}

// Runs the same checks on committed files from the test data directory. Opened files are judged by
// frame count and by how many cue points were kept, so a declared count larger than the chunk can
// hold must only yield the points actually present.
TEST(WavReader, CommittedBrokenHeaders) {
    struct Case {
        char const* file;
        char const* error;
        int64_t frames;
        int cuePoints;
    };
    std::vector<Case> const cases = {
        {"endless_skip.wav", "WaveFile: insufficient data markers.", 0, 0},
        {"cue_bomb.wav", nullptr, 4, 1},  // 178 million points declared, one present
        // Two points declared, one present, the data chunk right after: its header must not
        // be read as the second point.
        {"cue_count_past_chunk.wav", nullptr, 20, 1},
        {"unfinished.wav", nullptr, 250, 0},
        {"odd_list_unpadded.wav", nullptr, 20, 0},
        {"float16.wav", "WaveFile: Unsupported subformat.", 0, 0},
        {"zero_channels.wav", "WaveFile: Invalid number of channels.", 0, 0},
        {"peak_bomb.wav", "WaveFile: insufficient data markers.", 0, 0},
        {"truncated_fmt.wav", "WaveFile: insufficient data markers.", 0, 0},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.file);
        // The path is relative to the test data directory under "wav/".
        Opened const o = openWav(readFile(dataPath(std::string("wav/") + c.file)));
        if (c.error) {
            EXPECT_EQ(o.reader, nullptr);
            EXPECT_EQ(o.error, c.error);
            continue;
        }
        ASSERT_NE(o.reader, nullptr) << o.error;
        EXPECT_EQ(o.reader->GetTotalNumFrames(), c.frames);
        EXPECT_EQ(o.reader->GetCuePointCount(), c.cuePoints);
    }
}

// Opens every prefix of one image, from 0 bytes up to the whole file. Each prefix must either fail
// with one of two messages or open and read exactly the frames it reports.
TEST(WavReader, EveryTruncationFailsCleanlyOrReadsWhatIsThere) {
    // The image has 64 sample bytes of 16-bit stereo, 64 / 4 = 16 frames. The fact, unpadded odd
    // LIST, cue and smpl chunks come before the data, so cuts land inside every kind of chunk, and
    // a LIST follows the data.
    std::vector<uint8_t> const full = riff(Bytes()
                                               .chunk("fmt ", fmt16Stereo)
                                               .chunk("fact", Bytes().u32(16))
                                               .chunk("LIST", Bytes().tag("INFO").u8('x'), false)
                                               .chunk("cue ", Bytes().u32(2).zeros(48, 9))
                                               .chunk("smpl", Bytes().zeros(60))
                                               .chunk("data", Bytes{ramp(64)})
                                               .chunk("LIST", Bytes().zeros(10)));
    // A cut of 0 bytes gives the empty-file message. Any cut before the data chunk header is
    // complete must end in the missing-markers message; no other message is accepted.
    std::set<std::string> const allowed = {"WaveFile: empty file.", "WaveFile: insufficient data markers."};
    // 128 floats hold 64 stereo frames, four times the largest possible count, so the request in
    // the loop cannot run past the buffer.
    std::vector<float> frames(64 * 2);
    for (size_t cut = 0; cut <= full.size(); ++cut) {
        SCOPED_TRACE(cut);
        Opened const o = openWav(std::vector<uint8_t>(full.begin(), full.begin() + long(cut)));
        if (!o.reader) {
            EXPECT_TRUE(allowed.count(o.error)) << o.error;
            continue;
        }
        // No cut may report more than the 16 frames the full data chunk holds.
        EXPECT_LE(o.reader->GetTotalNumFrames(), 16);
        // A cut inside the data must report only the whole frames present and then deliver every
        // one of them.
        EXPECT_EQ(o.reader->ReadFrames(frames.data(), 64), o.reader->GetTotalNumFrames());
    }
}

// Writes three cue points of six 32-bit fields each: id, position, the "data" chunk tag, two zero
// fields and the sample offset. Point k has id k + 1, position 10k and sample offset 100k, so a
// reader that sorts or drops points gives the wrong values at some index.
TEST(WavReader, KeepsCuePointsInFileOrder) {
    Bytes cue;
    cue.u32(3);
    for (uint32_t k = 0; k < 3; ++k) cue.u32(k + 1).u32(10 * k).tag("data").u32(0).u32(0).u32(100 * k);
    Opened const o = openWav(riff(Bytes().chunk("fmt ", fmt16Mono).chunk("cue ", cue).chunk("data", Bytes{ramp(40)})));
    ASSERT_NE(o.reader, nullptr) << o.error;
    ASSERT_EQ(o.reader->GetCuePointCount(), 3);
    // Checks each of the three points in the order it appears in the file.
    for (int k = 0; k < 3; ++k) {
        vok::WaveFileCuePoint const* p = o.reader->GetCuePoint(k);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->identifier, uint32_t(k + 1));
        EXPECT_EQ(p->position, uint32_t(10 * k));
        // The chunk tag written as "data" must come back as the reader's data chunk id.
        EXPECT_EQ(p->chunkId, vok::WaveChunk::kData);
        EXPECT_EQ(p->sampleOffset, uint32_t(100 * k));
    }
    // Indexes 3 and -1, one past each end, must give null rather than a point.
    EXPECT_EQ(o.reader->GetCuePoint(3), nullptr);
    EXPECT_EQ(o.reader->GetCuePoint(-1), nullptr);
}

// --- Frames ---------------------------------------------------------------------------------

// A memory stream that logs the bytes of every read transfer.
class TransferLog : public vok::MemoryStream {
public:
    // Reads the caller's byte vector through the MemoryStream base, opened for reading only.
    explicit TransferLog(std::vector<uint8_t> const& bytes)
        : vok::MemoryStream(bytes.data(), (long long)bytes.size(), kRead) {}
    // Logs count * size, the bytes asked for, before passing the call on, so the log shows each
    // transfer's requested size even when fewer bytes arrive.
    long long Read(void* buffer, long long count, long long size) override {
        reads.push_back(count * size);
        return vok::MemoryStream::Read(buffer, count, size);
    }
    std::vector<long long> reads;
};

// The header walk fetches a small block, not a large one; a piece larger than the read-ahead
// buffer comes from the stream in one transfer straight into the caller's memory; what is
// read is the same in small and large pieces.
TEST(WavReader, FetchesLittleForTheHeaderAndLargePiecesInOneTransfer) {
    // 40000 floats make 20000 stereo frames of 8 bytes each. The values repeat every 1000 samples
    // between -0.5 and 0.499, so two readings that differ anywhere can be told apart.
    Bytes data;
    for (int i = 0; i < 2 * 20000; ++i) data.f32(float(i % 1000) / 1000.0f - 0.5f);
    // The image header is 12 RIFF bytes, 24 fmt bytes and 8 data header bytes, 44 in all, which
    // the check on the first piece relies on.
    std::vector<uint8_t> const image = riff(Bytes().chunk("fmt ", fmtBody(3, 2, 44100, 32)).chunk("data", data));
    // Opens a fresh logged stream on each call, so the transfer log starts empty. It reads the
    // whole data in pieces of `piece` frames and returns the samples, copying the log out when
    // asked.
    auto readAll = [&](int piece, std::vector<long long>* reads) {
        vok::RefPtr<TransferLog> stream = new TransferLog(image);
        vok::WaveFileFormat format;
        ReaderPtr reader(format.CreateReader(stream.Get()));
        EXPECT_NE(reader, nullptr);
        std::vector<float> all, buf(2 * size_t(piece));
        if (!reader) return all;
        // Opening the reader must cost exactly one transfer, the first fill that the header walk
        // is served from.
        EXPECT_EQ(stream->reads.size(), 1u);
        int64_t n = 0;
        while ((n = reader->ReadFrames(buf.data(), piece)) > 0) all.insert(all.end(), buf.begin(), buf.begin() + 2 * n);
        if (reads) *reads = stream->reads;
        return all;
    };
    std::vector<long long> reads;
    // 16384 frames at 8 bytes each is 131072 bytes, larger than the read-ahead buffer, so this
    // piece takes the direct path.
    std::vector<float> const large = readAll(16384, &reads);
    ASSERT_EQ(large.size(), 40000u);
    // 2040-frame pieces go through the read-ahead buffer and must produce the same 40000 samples.
    EXPECT_EQ(large, readAll(2040, nullptr));
    ASSERT_GE(reads.size(), 2u);
    EXPECT_LE(reads[0], vok::ReadAheadStream::kFirstBufferBytes);
    // The first piece: what the header fill holds, then the rest in one transfer.
    EXPECT_EQ(reads[1], 16384 * 8 - (reads[0] - 44));
    long long total = 0;
    for (long long r : reads) total += r;
    // Everything fetched, added up, may exceed the file by at most one buffer's worth, so no
    // stretch of the file is fetched twice beyond that.
    EXPECT_LE(total, (long long)image.size() + vok::ReadAheadStream::kBufferBytes);
}

// 100 frames of 16-bit stereo whose left sample is the frame number and right its negative,
// followed by a chunk that must never be read as samples.
std::vector<uint8_t> hundredFrames() {
    // Each frame writes f as the left sample and uint16_t(-f), the two's-complement negative, as
    // the right, giving 400 data bytes. The LIST after it is 400 bytes of 0x55, which would decode
    // as non-zero samples if read past the data.
    Bytes data;
    for (int f = 0; f < 100; ++f) data.u16(uint16_t(f)).u16(uint16_t(-f));
    return riff(Bytes().chunk("fmt ", fmt16Stereo).chunk("data", data).chunk("LIST", Bytes().zeros(400, 0x55)));
}

// 16-bit samples map to floats as value / 32768, so frame 69's left sample is 69 / 32768 and its
// right sample is exactly the negative.
float left(int frame) { return float(frame) / 32768.0f; }

TEST(WavReader, ReadsFramesAndZeroFillsPastTheEnd) {
    Opened const o = openWav(hundredFrames());
    ASSERT_NE(o.reader, nullptr) << o.error;
    auto& r = *o.reader;
    ASSERT_EQ(r.GetTotalNumFrames(), 100);
    std::vector<float> buf(200, 9.0f);

    // A request for 0 frames returns 0 and must not touch the buffer: the 9.0 marker survives.
    EXPECT_EQ(r.ReadFrames(buf.data(), 0), 0);
    EXPECT_EQ(buf[0], 9.0f);

    // Frame 69 is the last of the first 70 frames and sits at floats 138 and 139.
    EXPECT_EQ(r.ReadFrames(buf.data(), 70), 70);
    EXPECT_EQ(buf[2 * 69], left(69));
    EXPECT_EQ(buf[2 * 69 + 1], -left(69));

    std::fill(buf.begin(), buf.end(), 9.0f);
    // Only frames 70 to 99 remain, so 30 come back in floats 0 to 59. Floats 60 to 199 must be
    // zero, not the LIST bytes and not the 9.0 marker.
    EXPECT_EQ(r.ReadFrames(buf.data(), 100), 30);
    EXPECT_EQ(buf[0], left(70));
    EXPECT_EQ(buf[2 * 29], left(99));
    for (size_t i = 60; i < 200; ++i) ASSERT_EQ(buf[i], 0.0f) << i;

    std::fill(buf.begin(), buf.end(), 9.0f);
    // At the end, the call returns 0 yet still clears the whole requested 200 floats.
    EXPECT_EQ(r.ReadFrames(buf.data(), 100), 0);
    for (float v : buf) ASSERT_EQ(v, 0.0f);
}

TEST(WavReader, SeeksByFrames) {
    Opened const o = openWav(hundredFrames());
    ASSERT_NE(o.reader, nullptr) << o.error;
    auto& r = *o.reader;
    // One stereo frame.
    float frame[2];
    struct Step {
        int64_t frames;
        int mode;
        // The modes are passed as plain numbers. The steps show 0 counting from the beginning, 1
        // from the current position and 2 from the end, at frame 100, while 3 is refused. Valid
        // targets run from 0 to 100 inclusive.
        int64_t answer;  // -1: refused, the position stays
    };
    // Traced through the steps: after reaching 100, these are refused and leave the position at
    // 100: 101 from the beginning, -1 from the beginning, mode 3, 1 past the end, 101 before the
    // end, and INT64_MAX from the current position, which would overflow. Then -100 from the
    // current position lands on 0.
    std::vector<Step> const steps = {
        {40, 0, 40}, {0, 1, 40}, {5, 1, 45}, {-10, 2, 90}, {100, 0, 100}, {101, 0, -1},
        {-1, 0, -1}, {0, 3, -1}, {1, 2, -1}, {-101, 2, -1}, {INT64_MAX, 1, -1}, {-100, 1, 0},
    };
    // Holds the position the reader must be at; a refused step leaves it unchanged.
    int64_t position = 0;
    for (auto const& s : steps) {
        SCOPED_TRACE(testing::Message() << s.frames << " mode " << s.mode);
        EXPECT_EQ(r.SeekFrames(s.frames, vok::Stream::PosMode(s.mode)), s.answer);
        if (s.answer >= 0) position = s.answer;
        // A zero move from the current position reports where the reader is.
        EXPECT_EQ(r.SeekFrames(0, vok::Stream::kFromCurrent), position);
    }
    EXPECT_EQ(r.SeekFrames(100, vok::Stream::kFromBeginning), 100);
    // Frame 100 is one past the last frame, so nothing is read.
    EXPECT_EQ(r.ReadFrames(frame, 1), 0);
    EXPECT_EQ(r.SeekFrames(63, vok::Stream::kFromBeginning), 63);
    EXPECT_EQ(r.ReadFrames(frame, 1), 1);
    // After the seek, the read starts at frame 63 itself, not at some other frame.
    EXPECT_EQ(frame[0], left(63));
}

// A stream that stops delivering bytes at `limit` while still reporting its full length,
// as a file cut short after it was opened would.
class CutStream : public vok::MemoryStream {
public:
    // limit_ is the byte position past which no byte is delivered. The base stream still holds all
    // the bytes, so the reported length stays the full file.
    CutStream(std::vector<uint8_t> const& bytes, long long limit)
        : vok::MemoryStream(bytes.data(), (long long)bytes.size(), kRead), limit_(limit) {}
    // Delivers only whole items that end at or before limit_. Examples: with limit 206, position
    // 44 and 4-byte items, room is (206 - 44) / 4 = 40. A partial item at the limit is never
    // delivered.
    long long Read(void* buffer, long long count, long long size) override {
        long long const position = GetPosition();
        if (position >= limit_) return 0;
        long long const room = (limit_ - position) / size;
        long long const got = vok::MemoryStream::Read(buffer, std::min(count, room), size);
        return got;
    }

private:
    long long limit_;
};

TEST(WavReader, AStreamEndingInsideTheDataReadsAsSilenceAfterIt) {
    std::vector<uint8_t> const image = hundredFrames();
    // 44-byte header, then 40 whole frames.
    vok::RefPtr<vok::Stream> stream = new CutStream(image, 44 + 40 * 4 + 2);
    vok::WaveFileFormat format;
    ReaderPtr reader(format.CreateReader(stream.Get()));
    ASSERT_NE(reader, nullptr);
    // The frame count comes from the header and the full length, not from the bytes that can be
    // delivered.
    ASSERT_EQ(reader->GetTotalNumFrames(), 100);
    std::vector<float> buf(200, 9.0f);
    // The half frame at the cut is not returned: 40 frames, and floats 80 to 199 are zero.
    EXPECT_EQ(reader->ReadFrames(buf.data(), 100), 40);
    EXPECT_EQ(buf[2 * 39], left(39));
    for (size_t i = 80; i < 200; ++i) ASSERT_EQ(buf[i], 0.0f) << i;
    std::fill(buf.begin(), buf.end(), 9.0f);
    // Once the stream stops delivering, reads return 0 and still zero the requested floats, here
    // all 20.
    EXPECT_EQ(reader->ReadFrames(buf.data(), 10), 0);
    EXPECT_EQ(buf[0], 0.0f);
    EXPECT_EQ(buf[19], 0.0f);
    // Back on the frame grid after the short read.
    EXPECT_EQ(reader->SeekFrames(38, vok::Stream::kFromBeginning), 38);
    EXPECT_EQ(reader->ReadFrames(buf.data(), 1), 1);
    EXPECT_EQ(buf[0], left(38));
}

// --- Files other tools write ----------------------------------------------------------------

uint16_t formatTagOf(std::string const& path) {
    // Reads the 16-bit little-endian format tag at bytes 20 and 21. That is where it sits when fmt
    // is the first chunk: 12 RIFF bytes, then the "fmt " tag and size. A file of 21 bytes or fewer
    // gives 0.
    std::vector<uint8_t> const b = readFile(path);
    return b.size() > 21 ? uint16_t(b[20] | b[21] << 8) : 0;
}

void expectReads(std::string const& path, int32_t code, int channels, double tolerance) {
    // Binds the WAV format type, so each tool test below names only the file, the expected sample
    // format, the channel count and the tolerance.
    expectOursRead<vok::WaveFileFormat>(path, code, channels, tolerance);
}

struct ToolFormat {
    // name goes into the written file's name and the trace; code is the sample format the reader
    // must report for it.
    char const* name;
    int32_t code;
    double tolerance;  // of the stored form against the signal
};

// For 1, 2 and 6 channels, has sox write the same signal in every encoding, through both the "wav"
// and "wavpcm" output types. Each file must read back as the expected format within tolerance, and
// the format tags sox chose are collected.
TEST(WavReaderJudged, ReadsEveryWavThatSoxWrites) {
    VOKT_REQUIRE_TOOL("sox");
    struct SoxFormat : ToolFormat {
        std::vector<std::string> args;
    };
    // The integer tolerances are just over one quantisation step: 1.01 / 128 for 8 bits, 1.01 /
    // 8388608 for 24 bits. The A-law and mu-law bounds of 0.032 cover their coarser steps.
    std::vector<SoxFormat> const formats = {
        {{"u8", SF::PcmU8, 1.01 / 128}, {"-e", "unsigned-integer", "-b", "8"}},
        {{"16", SF::Pcm16, 1.01 / 32768}, {"-e", "signed-integer", "-b", "16"}},
        {{"24", SF::Pcm24, 1.01 / 8388608}, {"-e", "signed-integer", "-b", "24"}},
        {{"32", SF::Pcm32, 1e-7}, {"-e", "signed-integer", "-b", "32"}},
        // sox carries samples as 32-bit integers: floats come back within float precision.
        {{"float", SF::Float, 1e-7}, {"-e", "floating-point", "-b", "32"}},
        {{"double", SF::Double, 1e-7}, {"-e", "floating-point", "-b", "64"}},
        {{"a-law", SF::ALaw, 0.032}, {"-e", "a-law"}},
        {{"mu-law", SF::ULaw, 0.032}, {"-e", "u-law"}},
    };
    vokt::TempDir dir;
    std::set<uint16_t> tags;
    for (int channels : {1, 2, 6}) {
        std::vector<float> const signal = judgeSignal(channels, kJudgeFrames);
        for (char const* type : {"wav", "wavpcm"})
            for (auto const& f : formats) {
                SCOPED_TRACE(testing::Message() << type << " " << f.name << " " << channels << " channels");
                // The name depends only on encoding and type, so each channel count overwrites the
                // files of the one before.
                std::string const out = dir.file(std::string(f.name) + "-" + type + ".wav");
                std::vector<std::string> options = {"-t", type};
                options.insert(options.end(), f.args.begin(), f.args.end());
                // The signal is written out as signal.raw in the same directory, and sox converts
                // that file into out.
                ASSERT_TRUE(soxWrite(signal, channels, kJudgeRate, dir.file("signal.raw"), options, out));
                // The tag is read from the fmt chunk's fixed place, for the set checked at the
                // end.
                tags.insert(formatTagOf(out));
                expectReads(out, f.code, channels, f.tolerance);
            }
    }
    // Plain PCM, float, A-law, mu-law and extensible format blocks were all met.
    EXPECT_EQ(tags, (std::set<uint16_t>{1, 3, 6, 7, 0xFFFE}));
}

// sox writing into a pipe cannot come back to fill in the sizes: it leaves the largest it allows
// (other writers leave all ones). Every frame there is read, to the end of the file.
TEST(WavReaderJudged, ReadsAWavThatSoxWritesIntoAPipeToItsEnd) {
    VOKT_REQUIRE_TOOL("sox");
    vokt::TempDir dir;
    for (int channels : {1, 2}) {
        std::vector<float> const signal = judgeSignal(channels, kJudgeFrames);
        // From a pipe to a pipe: sox knows no length before the end.
        std::string raw(signal.size() * 4, '\0');
        std::memcpy(raw.data(), signal.data(), raw.size());
        // "-" makes sox read from standard input and write to standard output, so it cannot seek
        // back to fill in the sizes. -D turns off dithering and -V1 limits messages to errors.
        CommandResult const streamed = run({"sox", "-V1", "-D", "-t", "raw", "-r", std::to_string(kJudgeRate), "-e",
                                            "floating-point", "-b", "32", "-L", "-c", std::to_string(channels), "-",
                                            "-t", "wav", "-b", "16", "-"},
                                           raw);
        ASSERT_EQ(streamed.status, 0);
        std::vector<uint8_t> bytes(streamed.out.begin(), streamed.out.end());
        size_t const data = streamed.out.find("data");
        ASSERT_NE(data, std::string::npos);
        // The output must end right after the samples: the data header's 8 bytes plus 2 bytes per
        // sample per channel.
        ASSERT_EQ(bytes.size(), data + 8 + size_t(kJudgeFrames) * 2 * size_t(channels));
        // The data size field, the 4 bytes after the "data" tag, must hold exactly the value sox
        // leaves when it cannot seek.
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + long(data) + 4, bytes.begin() + long(data) + 8),
                  (std::vector<uint8_t>{0x00, 0xF0, 0xFF, 0x7F}));
        // The first pass reads the bytes as sox wrote them. The second then overwrites the RIFF
        // size at offset 4 and the data size with 0xFF bytes, so the order of the two passes
        // matters.
        for (bool allOnes : {false, true}) {
            SCOPED_TRACE(testing::Message() << channels << " channels, " << (allOnes ? "sizes all ones" : "as sox writes it"));
            if (allOnes)
                for (size_t at : {size_t(4), data + 4}) std::fill(bytes.begin() + long(at), bytes.begin() + long(at) + 4, 0xFF);
            // Both passes write to the same path, each replacing the file before it is read.
            std::string const path = dir.file("streamed.wav");
            writeFile(path, bytes);
            expectReads(path, SF::Pcm16, channels, 1.01 / 32768);
        }
    }
}

// Has libsndfile write the signal in every subtype, both as plain WAV and as WAVEX, for 1, 2 and 6
// channels. Each file must read back as the expected format within tolerance. Float and double
// must match exactly, with tolerance 0.
TEST(WavReaderJudged, ReadsEveryWavThatLibsndfileWrites) {
    struct SndFormat : ToolFormat {
        int subtype;
    };
    std::vector<SndFormat> const formats = {
        {{"u8", SF::PcmU8, 1.01 / 64}, SF_FORMAT_PCM_U8},
        {{"16", SF::Pcm16, 1.51 / 32768}, SF_FORMAT_PCM_16},
        {{"24", SF::Pcm24, 1.51 / 8388608}, SF_FORMAT_PCM_24},
        {{"32", SF::Pcm32, 1e-7}, SF_FORMAT_PCM_32},
        {{"float", SF::Float, 0}, SF_FORMAT_FLOAT},
        {{"double", SF::Double, 0}, SF_FORMAT_DOUBLE},
        {{"a-law", SF::ALaw, 0.032}, SF_FORMAT_ALAW},
        {{"mu-law", SF::ULaw, 0.032}, SF_FORMAT_ULAW},
    };
    vokt::TempDir dir;
    int extensible = 0;
    for (int container : {SF_FORMAT_WAV, SF_FORMAT_WAVEX})
        for (int channels : {1, 2, 6})
            for (auto const& f : formats) {
                SF_INFO info{};
                info.samplerate = kJudgeRate;
                info.channels = channels;
                info.format = container | f.subtype;
                // Combinations libsndfile reports as invalid are skipped, not failed.
                if (!sf_format_check(&info)) continue;
                SCOPED_TRACE(testing::Message() << (container == SF_FORMAT_WAV ? "wav " : "wavex ") << f.name << " "
                                                << channels << " channels");
                std::string const out = dir.file(std::string(f.name) + ".wav");
                // Calling sf_strerror with a null handle gives libsndfile's last error message,
                // shown when the write fails.
                ASSERT_TRUE(sndfileWrite(out, info.format, channels, kJudgeRate, judgeSignal(channels, kJudgeFrames)))
                    << sf_strerror(nullptr);
                // Counts the files whose fmt chunk carries the extensible tag 0xFFFE.
                if (formatTagOf(out) == 0xFFFE) ++extensible;
                expectReads(out, f.code, channels, f.tolerance);
            }
    // At most 24 WAVEX files can be written, 8 subtypes times 3 channel counts, and at least 18 of
    // them must carry the extensible tag, so that block is read in most of its forms.
    EXPECT_GE(extensible, 18);
}

// Codecs the reader does not decode must be refused with the subformat message. RF64 and
// big-endian RIFX files, whose headers are not RIFF in little-endian, must end in the
// missing-markers message.
TEST(WavReaderJudged, RefusesTheFormatsItCannotDecode) {
    VOKT_REQUIRE_TOOL("sox");
    vokt::TempDir dir;
    struct Case {
        char const* name;
        std::string path;
        char const* error;
    };
    std::vector<Case> cases;
    for (auto const& [name, encoding] : std::vector<std::pair<char const*, char const*>>{
             {"ima", "ima-adpcm"}, {"ms", "ms-adpcm"}, {"gsm", "gsm-full-rate"}}) {
        std::string const out = dir.file(std::string(name) + ".wav");
        // With -n there is no input file: sox makes 0.1 seconds of a 440 Hz sine at 8000 Hz in
        // mono and encodes it in the given codec.
        ASSERT_EQ(run({"sox", "-n", "-r", "8000", "-c", "1", "-e", encoding, out, "synth", "0.1", "sine", "440"}).status, 0);
        cases.push_back({name, out, "WaveFile: Unsupported subformat."});
    }
    for (auto const& [name, format] :
         std::vector<std::pair<char const*, int>>{{"rf64", SF_FORMAT_RF64 | SF_FORMAT_PCM_16},
                                                  {"rifx", SF_FORMAT_WAV | SF_FORMAT_PCM_16 | SF_ENDIAN_BIG}}) {
        std::string const out = dir.file(std::string(name) + ".wav");
        // Writes 16-bit stereo in RF64 and big-endian containers through libsndfile.
        ASSERT_TRUE(sndfileWrite(out, format, 2, kJudgeRate, judgeSignal(2, kJudgeFrames))) << sf_strerror(nullptr);
        cases.push_back({name, out, "WaveFile: insufficient data markers."});
    }
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        // Each file must fail to open with exactly its expected message.
        Opened const o = openWav(readFile(c.path));
        EXPECT_EQ(o.reader, nullptr);
        EXPECT_EQ(o.error, c.error);
    }
}

}  // namespace
