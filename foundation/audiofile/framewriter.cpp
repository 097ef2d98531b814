/*
 * Implements the frame writer shared by the format writers, with the stage field gating every
 * call. Setters only validate and store while in setup. Start runs PrepareStart, which checks and
 * resets, then WriteHeader and CommitHeader, which write at m_base, then BeginWriting, which sizes
 * the dither buffers. WriteFrames trims each call to the data limit, encodes either straight from
 * the caller's frames or through a dithered copy, and records peaks from the undithered input. At
 * the end, MeasureData, a second CommitHeader and Finish turn the stream length into sizes and
 * leave the stream at its end.
 */
#include "foundation/audiofile/framewriter.h"

#include <algorithm>
#include <cmath>
#include <ctime>

namespace vok {

namespace {

// Samples of one dithered copy (the caller's frames are never changed).
constexpr int64_t kDitherBlockSamples = 4096;

// A uniform draw in -1 ... 1.
float UniformDraw(Random& random) { return float(double(random.Next()) * (2.0 / 4294967296.0) - 1.0); }

}  // namespace

// m_base is where the stream stood at construction, with a negative position taken as 0; the
// header and every measured size are relative to it.
SampleFrameWriter::SampleFrameWriter(Stream* stream, bool bigEndian, WriterMessages const& messages)
    : m_stream(stream),
      m_base(stream ? std::max<long long>(stream->GetPosition(), 0) : 0),
      m_bigEndian(bigEndian),
      m_samples(stream, bigEndian),
      m_messages(messages),
      m_random(0x2545F4914F6CDD1DULL) {}

// With no error text object the message is dropped, but the answer is still false.
bool SampleFrameWriter::Fail(char const* message) const {
    if (m_messages.error) m_messages.error->Set(message);
    return false;
}

// --- Settings --------------------------------------------------------------------------

bool SampleFrameWriter::SetSampleRate(int rate) {
    if (m_stage != Stage::kSetup) return false;
    if (rate < 1) return Fail(m_messages.invalidSampleRate);
    m_sampleRate = rate;
    return true;
}

bool SampleFrameWriter::SetNumChannels(int channels) {
    if (m_stage != Stage::kSetup) return false;
    if (channels < 1 || channels > kMaxChannels) return Fail(m_messages.invalidChannels);
    m_channels = channels;
    return true;
}

bool SampleFrameWriter::SetSampleFormat(int code) {
    if (m_stage != Stage::kSetup) return false;
    // ByteWidth answers 0 for any code outside 1 ... 9, so the width check doubles as the code
    // check.
    if (SampleFormat::ByteWidth(code) == 0) {
        m_sampleFormat = SampleFormat::None;
        m_byteWidth = 0;
        return Fail(m_messages.invalidFormat);
    }
    m_sampleFormat = code;
    m_byteWidth = SampleFormat::ByteWidth(code);
    return true;
}

bool SampleFrameWriter::SetDither(bool dither) {
    if (m_stage != Stage::kSetup) return false;
    m_dither = dither;
    return true;
}

// One unit of the encoder's scale for these formats; Pcm32, float, double and G.711 answer 0,
// which turns dither off in BeginWriting.
double SampleFrameWriter::DitherStep(int32_t code) {
    switch (code) {
        case SampleFormat::PcmU8:
        case SampleFormat::PcmS8: return 1.0 / 127.0;
        case SampleFormat::Pcm16: return 1.0 / 32767.0;
        case SampleFormat::Pcm24: return 1.0 / 8388607.0;
        default: return 0.0;
    }
}

// --- Life cycle ------------------------------------------------------------------------

bool SampleFrameWriter::PrepareStart(bool trackPeaks) {
    if (m_stage != Stage::kSetup) return false;
    // Checked again here because the fields keep their defaults of 0 when a setter was never
    // called or refused a value.
    if (m_sampleFormat == SampleFormat::None) return Fail(m_messages.invalidFormat);
    if (m_sampleRate < 1) return Fail(m_messages.startWithoutSampleRate);
    if (m_channels < 1 || m_channels > kMaxChannels) return Fail(m_messages.invalidChannels);
    m_fileLength = m_headerSize = m_dataSize = m_totalFrames = m_currentFrame = 0;
    m_dataLimit = INT64_MAX;
    m_streamFull = false;
    m_trackPeaks = trackPeaks;
    m_peaks.assign(trackPeaks ? size_t(m_channels) : 0, ChannelPeak{});
    return true;
}

void SampleFrameWriter::BeginWriting() {
    // An empty m_ditherState is what WriteFrames tests to pick the plain path. The block holds at
    // least one frame; with 3 channels it holds 4096 samples, which is 1365 frames.
    bool const dither = m_dither && DitherStep(m_sampleFormat) > 0.0;
    m_ditherState.assign(dither ? size_t(m_channels) : 0, 0.0f);
    m_ditherBlock.assign(dither ? size_t(std::max<int64_t>(kDitherBlockSamples, m_channels)) : 0, 0.0f);
    m_stage = Stage::kWriting;
}

bool SampleFrameWriter::CommitHeader(StreamValues& values, long long noted) {
    Stream* stream = m_stream.Get();
    long long const size = values.GetCurrantSize();
    if (!stream || size < 1) return false;
    // The header always goes at m_base, both on Start and on the final rewrite.
    if (stream->SetPosition(m_base, Stream::kFromBeginning) < 0) return false;
    if (values.WriteToStream() != size) return false;
    m_headerSize = size;
    // On Start the stream stands at m_base, below m_base + size, so it moves to the first sample;
    // on the rewrite it stands at the file end and goes back there. A noted position of -1 also
    // takes the first sample.
    if (noted < m_base + size)
        stream->SetPosition(m_base + size, Stream::kFromBeginning);
    else
        stream->SetPosition(noted, Stream::kFromBeginning);
    return true;
}

// A negative limit becomes 0, so no frame is taken.
void SampleFrameWriter::SetDataLimit(int64_t bytes) { m_dataLimit = std::max<int64_t>(bytes, 0); }

void SampleFrameWriter::MeasureFile() {
    Stream* stream = m_stream.Get();
    m_fileLength = stream ? std::max<int64_t>(stream->GetLength() - m_base, 0) : 0;
}

void SampleFrameWriter::MeasureData() {
    MeasureFile();
    // Integer division drops a trailing partial frame: 10 data bytes at 4 bytes per frame give 2
    // frames.
    m_dataSize = std::max<int64_t>(m_fileLength - m_headerSize, 0);
    int32_t const frameBytes = GetFrameBytes();
    if (frameBytes > 0) m_totalFrames = m_dataSize / frameBytes;
}

void SampleFrameWriter::Finish() {
    if (m_stream) m_stream->SetPosition(0, Stream::kFromEnd);
    m_stage = Stage::kEnded;
}

unsigned int SampleFrameWriter::Size32(int64_t size) { return (unsigned int)std::clamp<int64_t>(size, 0, kMax32); }

bool SampleFrameWriter::AppendPeakChunk(StreamValues& values) const {
    if (int64_t(m_peaks.size()) != m_channels) return false;
    values.WriteMarker4(StreamValues::Marker("PEAK"));
    // The size counts the version and time fields (8 bytes) plus a value and a frame for each
    // channel: 2 channels give 24.
    values.Write4ByteValue((unsigned int)(8 * m_channels + 8));
    values.Write4ByteValue(1u);
    values.Write4ByteValue((unsigned int)(uint64_t(std::time(nullptr)) & 0xFFFFFFFFu));
    for (ChannelPeak const& peak : m_peaks) {
        values.Write4ByteValue(peak.value);
        values.Write4ByteValue((unsigned int)peak.frame);
    }
    return true;
}

// --- Frames ----------------------------------------------------------------------------

int64_t SampleFrameWriter::WriteFrames(float const* frames, int64_t count) {
    // m_streamFull is sticky, so after one short write every later call answers 0.
    if (m_stage != Stage::kWriting || !frames || count < 1 || m_streamFull) return 0;
    int64_t const frameBytes = GetFrameBytes();
    if (frameBytes < 1) return 0;
    // The frames left before the limit: a limit of 1000, 4-byte frames and frame 200 give (1000 -
    // 800) / 4 = 50.
    int64_t const room = (m_dataLimit - m_currentFrame * frameBytes) / frameBytes;
    int64_t const wanted = std::min(count, std::max<int64_t>(room, 0));
    if (wanted < 1) return 0;

    // Encode counts samples; the division keeps whole frames only, so 7 samples over 2 channels
    // give 3 frames.
    int64_t written = m_ditherState.empty() ? Encode(frames, wanted * m_channels) / m_channels
                                            : EncodeDithered(frames, wanted);
    if (written < wanted) m_streamFull = true;
    // Peaks come from the caller's undithered frames, and only from those written; this runs
    // before m_currentFrame advances, so the frame numbers are absolute.
    if (m_trackPeaks) TrackPeaks(frames, written);
    m_currentFrame += written;
    m_totalFrames = std::max(m_totalFrames, m_currentFrame);
    return written;
}

int64_t SampleFrameWriter::Encode(float const* samples, int64_t count) {
    return m_samples.WriteAll(m_sampleFormat, samples, count);
}

int64_t SampleFrameWriter::EncodeDithered(float const* frames, int64_t count) {
    int64_t const channels = m_channels;
    int64_t const perBlock = std::max<int64_t>(int64_t(m_ditherBlock.size()) / channels, 1);
    // (r - previous) lies in -2 ... 2, so half a step scales the noise to about ±1 step.
    float const half = float(DitherStep(m_sampleFormat) * 0.5);
    int64_t done = 0;
    while (done < count) {
        int64_t const n = std::min(perBlock, count - done);
        float const* in = frames + done * channels;
        float* out = m_ditherBlock.data();
        for (int64_t i = 0; i < n; ++i) {
            for (int64_t c = 0; c < channels; ++c) {
                float const r = UniformDraw(m_random);
                float& previous = m_ditherState[size_t(c)];
                float const sample = in[i * channels + c];
                float const dithered = sample + (r - previous) * half;
                // The noise never carries a sample within full scale beyond it, where the
                // encoders would wrap it to the other sign; a sample already beyond is left as
                // given.
                out[i * channels + c] = sample >= -1.0f && sample <= 1.0f ? std::clamp(dithered, -1.0f, 1.0f) : dithered;
                // The draw carries over to the next frame, the next block and the next call, which
                // keeps the noise high-passed across them.
                previous = r;
            }
        }
        int64_t const samples = Encode(out, n * channels);
        done += samples / channels;
        // A block the stream took only in part ends the loop, and the frames counted so far are
        // answered.
        if (samples < n * channels) break;
    }
    return done;
}

namespace {

// The larger of a magnitude and a running largest; NaN never wins (the comparison is false).
inline float Larger(float magnitude, float largest) { return magnitude > largest ? magnitude : largest; }

}  // namespace

void SampleFrameWriter::TrackPeaks(float const* frames, int64_t count) {
    // First the largest magnitude of each channel in the block; only a channel whose peak grows
    // is searched again for the frame where that magnitude first occurs (which is what a single
    // scan replacing the peak on every strictly larger magnitude finds).
    int64_t const channels = m_channels;
    // The stack array is sized for kMaxChannels, which SetNumChannels and PrepareStart enforce.
    float largest[kMaxChannels];
    for (int64_t c = 0; c < channels; ++c) largest[c] = m_peaks[size_t(c)].value;
    // This holds for 1, 2, 4, 8 and 16 channels. Every group of 16 samples then starts on channel
    // 0, so lane k always meets channel k mod channels: with 4 channels, lane 5 is channel 1.
    if (16 % channels == 0) {
        // Sixteen running maxima over the interleaved samples: lane k holds channel k mod channels.
        float lanes[16];
        for (int k = 0; k < 16; ++k) lanes[k] = largest[k % channels];
        int64_t const samples = count * channels;
        int64_t i = 0;
        for (; i + 16 <= samples; i += 16)
            for (int k = 0; k < 16; ++k) lanes[k] = Larger(std::fabs(frames[i + k]), lanes[k]);
        // i is still a multiple of 16 here, so i % 16 keeps the same lane-to-channel mapping for
        // the tail.
        for (; i < samples; ++i) lanes[i % 16] = Larger(std::fabs(frames[i]), lanes[i % 16]);
        for (int k = 0; k < 16; ++k) largest[k % channels] = Larger(lanes[k], largest[k % channels]);
    } else {
        for (int64_t f = 0; f < count; ++f)
            for (int64_t c = 0; c < channels; ++c) largest[c] = Larger(std::fabs(frames[f * channels + c]), largest[c]);
    }
    for (int64_t c = 0; c < channels; ++c) {
        ChannelPeak& peak = m_peaks[size_t(c)];
        // Written negated so that a NaN peak never passes.
        if (!(largest[c] > peak.value)) continue;
        for (int64_t f = 0; f < count; ++f) {
            if (std::fabs(frames[f * channels + c]) == largest[c]) {
                // The frame is stored in 32 bits, keeping only the low bits of larger frame
                // numbers.
                peak = ChannelPeak{largest[c], uint32_t(uint64_t(m_currentFrame + f))};
                break;
            }
        }
    }
}

}  // namespace vok
