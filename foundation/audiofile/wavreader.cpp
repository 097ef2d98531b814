// The WAV format object and the WAV reader: a chunk walk over the RIFF header that checks
// every read against what the file holds, then frames through the sample codecs.
#include "foundation/audiofile/chunkwalk.h"
#include "foundation/audiofile/wavfile.h"
#include "foundation/byteorder.h"

#include <algorithm>
#include <cstring>

namespace vok {

namespace {

using Step = ChunkWalk::Step;

// Bytes of one cue point and points read per transfer.
constexpr int64_t kCuePointBytes = 24;
constexpr int kCueBatch = 256;

void Fail(char const* text) { WaveFileError.Set(text); }

using byteorder::LoadLittle16;
using byteorder::LoadLittle32;

// The sample format of a "fmt " chunk's kind (a plain tag, or the first word of an
// extensible sub-format) and bits, with its byte width; 0 when the two disagree or the
// width cannot be read.
struct Layout {
    int32_t code = SampleFormat::None;
    int32_t byteWidth = 0;
};

Layout LayoutOf(uint16_t kind, uint16_t bits) {
    switch (kind) {
        case WaveChunk::kTagPcm: {
            if (bits < 8 || bits > 32) return {};
            int32_t const width = (bits + 7) / 8;
            // 8-bit WAV data are unsigned.
            constexpr int32_t codes[5] = {0, SampleFormat::PcmU8, SampleFormat::Pcm16, SampleFormat::Pcm24,
                                          SampleFormat::Pcm32};
            return {codes[width], width};
        }
        case WaveChunk::kTagFloat:
            if (bits == 32) return {SampleFormat::Float, 4};
            if (bits == 64) return {SampleFormat::Double, 8};
            return {};
        case WaveChunk::kTagALaw: return bits == 8 ? Layout{SampleFormat::ALaw, 1} : Layout{};
        case WaveChunk::kTagULaw: return bits == 8 ? Layout{SampleFormat::ULaw, 1} : Layout{};
        default: return {};
    }
}

// ---------------------------------------------------------------------------------------
class WaveFileReaderInternal final : public FormatFileReader<WaveFileReader> {
public:
    explicit WaveFileReaderInternal(Stream* stream) : FormatFileReader(stream, false, WaveFileError, "WAVE") {}

    // Walks the chunks and leaves the stream at the first sample; false on failure (the
    // error text is set, or left empty for an extensible "fmt " chunk that is too short).
    bool ReadHeader();

    int32_t GetSampleRate() const override { return m_fmt.sampleRate; }
    int32_t GetNumChannels() const override { return m_fmt.channels; }
    int32_t GetCuePointCount() const override { return m_cuePoints.Count(); }
    WaveFileCuePoint const* GetCuePoint(int index) const override {
        return index >= 0 && index < m_cuePoints.Count() ? m_cuePoints.Items() + index : nullptr;
    }

private:
    ~WaveFileReaderInternal() override = default;

    Step ReadFmt();
    Step ReadFact();
    Step ReadPeak();
    Step ReadCue();

    ChunkWalk m_walk;
    int64_t m_dataStart = 0;
    int64_t m_dataSize = 0;
    WaveFmtBlock m_fmt;
    uint32_t m_peakVersion = 0;
    uint32_t m_peakTime = 0;
    ValArray<WavePeakBlock::PeakPos> m_peaks;
    ValArray<WaveFileCuePoint> m_cuePoints;
};

bool WaveFileReaderInternal::ReadHeader() {
    // Offsets and the length are relative to where the file starts in the stream.
    m_walk = ChunkWalk(m_stream.Get(), false);
    if (m_walk.GetLength() < 1) {
        Fail("WaveFile: empty file.");
        return false;
    }

    bool riffSeen = false;
    bool waveSeen = false;
    bool fmtSeen = false;
    bool dataSeen = false;
    int64_t riffSize = 0;

    do {
        uint32_t id = 0;
        if (!m_walk.NextId(id)) break;
        Step step = Step::kNext;
        uint32_t size = 0;
        switch (id) {
            case WaveChunk::kRiff:
                if (riffSeen) {
                    Fail("WaveFile: incorrect riff block.");
                    return false;
                }
                if (!m_walk.Read32(size)) {
                    step = Step::kEnd;
                    break;
                }
                riffSize = size;
                if (m_walk.GetBase() > 0 && m_walk.GetLength() > riffSize + 8)
                    m_walk.SetLength(riffSize + 8);  // embedded: only the RIFF extent belongs to us
                else if (m_walk.GetLength() < riffSize + 8)
                    riffSize = 4;
                riffSeen = true;
                break;
            case WaveChunk::kWave:
                if (!riffSeen) {
                    Fail("WaveFile: incorrect wave block.");
                    return false;
                }
                waveSeen = true;
                break;
            case WaveChunk::kFmt:
                if (!riffSeen || !waveSeen) {
                    Fail("WaveFile: incorrect fmt block.");
                    return false;
                }
                if (fmtSeen) {
                    step = Step::kEnd;
                    break;
                }
                step = ReadFmt();
                if (step == Step::kNext) fmtSeen = true;
                break;
            case WaveChunk::kFact:
                if (!riffSeen || !waveSeen) {
                    Fail("WaveFile: incorrect fact block.");
                    return false;
                }
                step = ReadFact();
                break;
            case WaveChunk::kPeak:
                if (!riffSeen || !waveSeen || !fmtSeen) {
                    Fail("WaveFile: incorrect peak block.");
                    return false;
                }
                step = ReadPeak();
                break;
            case WaveChunk::kData:
                if (!riffSeen || !waveSeen || !fmtSeen) {
                    Fail("WaveFile: incorrect data block.");
                    return false;
                }
                if (!m_walk.Read32(size)) {
                    step = Step::kEnd;
                    break;
                }
                m_dataSize = size;
                m_dataStart = m_walk.Position();
                // A writer that never finished its header leaves RIFF size 8 and data size
                // 0: the samples then run to the end of the file.
                if ((riffSize == 8 && m_dataSize == 0 && m_walk.GetLength() > 44) || m_dataSize > m_walk.GetLength())
                    m_dataSize = m_walk.GetLength();
                dataSeen = true;
                if (!m_walk.Skip(m_dataSize)) step = Step::kEnd;
                break;
            case WaveChunk::kCue: step = ReadCue(); break;
            case WaveChunk::kSmpl:
                // Nothing of it is kept: pass over its size rounded up to even in one move.
                if (!m_walk.Read32(size) || !m_walk.Skip(int64_t(size) + (size & 1))) step = Step::kEnd;
                break;
            // Other chunks are passed over by their size alone.
            default: step = m_walk.PassUnknown(id); break;
        }
        if (step == Step::kFail) return false;
        if (step == Step::kEnd) break;
    } while (m_walk.HasMore());

    if (!dataSeen || !riffSeen || !waveSeen || !fmtSeen) {
        Fail("WaveFile: insufficient data markers.");
        return false;
    }
    if (m_dataStart < 1) {
        Fail("WaveFile: insufficient wave data.");
        return false;
    }
    if (!SetupFrames(m_walk.GetBase(), m_walk.GetLength(), m_dataStart, m_dataSize, m_fmt.channels)) {
        Fail("WaveFile: insufficient wave data.");
        return false;
    }
    // The header bytes are no longer needed.
    m_walk.Finish();
    return true;
}

Step WaveFileReaderInternal::ReadFmt() {
    uint32_t size = 0;
    if (!m_walk.Read32(size)) return Step::kEnd;
    if (size < WaveChunk::kFmtSize) {
        Fail("WaveFile: Error reading fmt block.");
        return Step::kFail;
    }
    unsigned char common[WaveChunk::kFmtSize];
    if (!m_walk.ReadBytes(common, sizeof common)) return Step::kEnd;
    WaveFmtBlock& fmt = m_fmt;
    fmt = WaveFmtBlock{};
    fmt.formatTag = LoadLittle16(common);
    fmt.channels = LoadLittle16(common + 2);
    fmt.sampleRate = int32_t(LoadLittle32(common + 4));
    fmt.bytesPerSecond = int32_t(LoadLittle32(common + 8));
    fmt.blockAlign = LoadLittle16(common + 12);
    fmt.bitsPerSample = LoadLittle16(common + 14);
    int64_t consumed = WaveChunk::kFmtSize;

    uint16_t kind = fmt.formatTag;
    bool knownGuid = true;
    if (fmt.formatTag == WaveChunk::kTagExtensible) {
        // An extensible chunk too short for its extension fails without a message.
        if (size < WaveChunk::kFmtExtensibleSize) return Step::kFail;
        unsigned char extension[WaveChunk::kFmtExtensibleSize - WaveChunk::kFmtSize];
        if (!m_walk.ReadBytes(extension, sizeof extension)) return Step::kEnd;
        consumed = WaveChunk::kFmtExtensibleSize;
        fmt.extensionSize = LoadLittle16(extension);
        fmt.validBits = LoadLittle16(extension + 2);
        fmt.channelMask = LoadLittle32(extension + 4);
        fmt.subFormat.data1 = LoadLittle32(extension + 8);
        fmt.subFormat.data2 = LoadLittle16(extension + 12);
        fmt.subFormat.data3 = LoadLittle16(extension + 14);
        std::memcpy(fmt.subFormat.data4, extension + 16, 8);
        knownGuid = false;
        for (uint16_t tag : {WaveChunk::kTagPcm, WaveChunk::kTagFloat, WaveChunk::kTagALaw, WaveChunk::kTagULaw})
            if (fmt.subFormat == WaveGuid::ForTag(tag)) {
                kind = tag;
                knownGuid = true;
            }
    } else if (fmt.formatTag == WaveChunk::kTagPcm && fmt.bitsPerSample == 24 &&
               fmt.blockAlign == 4 * fmt.channels) {
        // 24-bit PCM in 4-byte blocks is taken as 32-bit float.
        fmt.formatTag = kind = WaveChunk::kTagFloat;
        fmt.bitsPerSample = 32;
    }
    if (!m_walk.Skip(int64_t(size) - consumed)) return Step::kEnd;

    if (!knownGuid) {
        Fail("WaveFile: Unsupported sub-format.");
        return Step::kFail;
    }
    if (kind != WaveChunk::kTagPcm && kind != WaveChunk::kTagFloat && kind != WaveChunk::kTagALaw &&
        kind != WaveChunk::kTagULaw) {
        Fail("WaveFile: Unsupported subformat.");
        return Step::kFail;
    }
    // A sample size that the tag cannot have would decode against the wrong width.
    Layout const layout = LayoutOf(kind, fmt.bitsPerSample);
    if (layout.code == SampleFormat::None) {
        Fail("WaveFile: Unsupported subformat.");
        return Step::kFail;
    }
    // No channels or no rate would report success and make callers divide by zero.
    if (fmt.channels == 0) {
        Fail("WaveFile: Invalid number of channels.");
        return Step::kFail;
    }
    if (fmt.sampleRate < 1) {
        Fail("WaveFile: Invalid sample rate.");
        return Step::kFail;
    }
    m_sampleFormat = layout.code;
    m_byteWidth = layout.byteWidth;
    return Step::kNext;
}

Step WaveFileReaderInternal::ReadFact() {
    uint32_t size = 0;
    if (!m_walk.Read32(size)) return Step::kEnd;
    // The frame count is not used; a chunk too short to hold it is passed over by its size
    // rather than read into the next chunk.
    uint32_t frames = 0;
    if (size >= 4 && !m_walk.Read32(frames)) return Step::kEnd;
    return m_walk.Skip(size >= 4 ? int64_t(size) - 4 : size) ? Step::kNext : Step::kEnd;
}

Step WaveFileReaderInternal::ReadPeak() {
    uint32_t size = 0;
    if (!m_walk.Read32(size)) return Step::kEnd;
    if (size != 8 * uint32_t(m_fmt.channels) + 8) {
        Fail("WaveFile: Peak block is incorrect for the number of channels.");
        return Step::kFail;
    }
    if (!m_walk.Read32(m_peakVersion) || !m_walk.Read32(m_peakTime)) return Step::kEnd;
    m_peaks.Clear();
    // One record per channel, added as it is read: a chunk cut short allocates no more than
    // the file holds.
    for (int c = 0; c < m_fmt.channels; ++c) {
        WavePeakBlock::PeakPos peak;
        if (!m_walk.ReadFloat(peak.value) || !m_walk.Read32(peak.frame)) return Step::kEnd;
        if (!m_peaks.Add(peak)) return Step::kEnd;
    }
    return Step::kNext;
}

Step WaveFileReaderInternal::ReadCue() {
    uint32_t size = 0;
    if (!m_walk.Read32(size)) return Step::kEnd;
    if (size < 4) return m_walk.Skip(size) ? Step::kNext : Step::kEnd;
    uint32_t count = 0;
    if (!m_walk.Read32(count)) return Step::kEnd;
    // The count is bounded by the chunk, by what the file still holds and by what the list
    // can index: a short file cannot declare millions of points.
    int64_t points = std::min<int64_t>(count, (int64_t(size) - 4) / kCuePointBytes);
    points = std::min(points, m_walk.Left() / kCuePointBytes);
    points = std::min<int64_t>(points, INT32_MAX - m_cuePoints.Count());
    // Read in batches: the walk empties its buffer between them.
    unsigned char bytes[kCueBatch * kCuePointBytes];
    for (int64_t done = 0; done < points;) {
        int const n = int(std::min<int64_t>(points - done, kCueBatch));
        if (!m_walk.ReadBytes(bytes, n * int(kCuePointBytes))) return Step::kEnd;
        for (int k = 0; k < n; ++k) {
            unsigned char const* p = bytes + k * kCuePointBytes;
            WaveFileCuePoint const point{LoadLittle32(p), LoadLittle32(p + 4), LoadLittle32(p + 8), LoadLittle32(p + 12), LoadLittle32(p + 16), LoadLittle32(p + 20)};
            if (!m_cuePoints.Add(point)) return Step::kEnd;
        }
        done += n;
    }
    int64_t const rest = int64_t(size) - 4 - points * kCuePointBytes;
    return m_walk.Skip(std::max<int64_t>(rest, 0)) ? Step::kNext : Step::kEnd;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// WaveFileFormat

String WaveFileFormat::GetFormatName() const { return "WAVE"; }

String WaveFileFormat::GetCompanyName() const { return "Microsoft"; }

bool WaveFileFormat::HasExtension(String const& ext) const {
    return ext.EqualsIgnoreCase(".wav") || ext.EqualsIgnoreCase(".wave");
}

String WaveFileFormat::GetError() const { return WaveFileError.Get(); }

WaveFileReader* WaveFileFormat::CreateReader(Stream* stream) {
    return CreateFormatReader<WaveFileReaderInternal>(WaveFileError, "WaveFile", stream);
}

WaveFileWriter* WaveFileFormat::CreateWriter(Stream* stream) {
    if (!AcceptWriterStream(WaveFileError, "WaveFile", stream)) return nullptr;
    return WaveFileWriter::CreateInternal(stream);
}

}  // namespace vok
