// The WAV format object and the WAV reader: a chunk walk over the RIFF header that checks
// every read against what the file holds, then frames through the sample codecs.
#include "foundation/audiofile/wavfile.h"

#include <algorithm>
#include <cstring>

namespace vok {

namespace {

// Bytes of one cue point and points read per transfer.
constexpr int64_t kCuePointBytes = 24;
constexpr int kCueBatch = 256;

void Fail(char const* text) { WaveFileError.Set(text); }

bool IsPrintableId(uint32_t id) {
    for (int i = 0; i < 4; ++i) {
        unsigned const c = (id >> (8 * i)) & 0xFF;
        if (c < 0x20 || c > 0x7E) return false;
    }
    return true;
}

uint16_t Le16(unsigned char const* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t Le32(unsigned char const* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// What a chunk handler tells the walk.
enum class Step { kNext, kEnd, kFail };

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
class WaveFileReaderInternal final : public WaveFileReader {
public:
    // Header and samples are read through a read-ahead view of the stream, which holds the
    // reader's reference to it.
    explicit WaveFileReaderInternal(Stream* stream)
        : m_stream(new ReadAheadStream(stream)), m_frames(m_stream.Get(), false) {}

    // Walks the chunks and leaves the stream at the first sample; false on failure (the
    // error text is set, or left empty for an extensible "fmt " chunk that is too short).
    bool ReadHeader();

    void Release() override { delete this; }
    String GetError() const override { return WaveFileError.Get(); }
    String GetFormatName() const override { return "WAVE"; }
    int32_t GetByteWidth() const override { return m_byteWidth; }
    int32_t GetSampleRate() const override { return m_fmt.sampleRate; }
    int32_t GetNumChannels() const override { return m_fmt.channels; }
    int64_t GetTotalNumFrames() const override { return m_frames.GetTotalNumFrames(); }
    int64_t ReadFrames(float* frames, int64_t count) override { return m_frames.ReadFrames(frames, count); }
    int64_t SeekFrames(int64_t frames, Stream::PosMode mode) override { return m_frames.SeekFrames(frames, mode); }
    int32_t GetSampleFormat() const override { return m_sampleFormat; }
    int32_t GetCuePointCount() const override { return m_cuePoints.Count(); }
    WaveFileCuePoint const* GetCuePoint(int index) const override {
        return index >= 0 && index < m_cuePoints.Count() ? m_cuePoints.Items() + index : nullptr;
    }

private:
    ~WaveFileReaderInternal() override = default;

    // Header reading: every read answers false when the file cannot deliver the bytes.
    int64_t Position() const { return m_stream->GetPosition() - m_base; }
    int64_t Left() const { return std::max<int64_t>(m_length - Position(), 0); }
    bool Read32(uint32_t& value) { return m_header.Read4ByteValue(&value) == 4; }
    bool ReadBytes(unsigned char* bytes, int n) { return m_header.ReadRawValue(bytes, n) == n; }
    // Moves forward (or, for the re-synchronisation, back) from the current position.
    bool Skip(int64_t bytes) { return bytes == 0 || m_header.Seek(bytes, Stream::kFromCurrent); }

    Step ReadFmt();
    Step ReadFact();
    Step ReadPeak();
    Step ReadCue();

    RefPtr<Stream> m_stream;
    SampleFrameReader m_frames;
    StreamValues m_header;
    int64_t m_base = 0;
    int64_t m_length = 0;
    int64_t m_dataStart = 0;
    int64_t m_dataSize = 0;
    int32_t m_byteWidth = 0;
    int32_t m_sampleFormat = SampleFormat::None;
    WaveFmtBlock m_fmt;
    uint32_t m_peakVersion = 0;
    uint32_t m_peakTime = 0;
    ValArray<WavePeakBlock::PeakPos> m_peaks;
    ValArray<WaveFileCuePoint> m_cuePoints;
};

bool WaveFileReaderInternal::ReadHeader() {
    Stream* stream = m_stream.Get();
    m_base = stream->GetPosition();
    // Offsets and the length are relative to where the file starts in the stream.
    m_length = m_base < 0 ? 0 : stream->GetLength() - m_base;
    if (m_length < 1) {
        Fail("WaveFile: empty file.");
        return false;
    }
    m_header = StreamValues(stream, 0, false);

    bool riffSeen = false;
    bool waveSeen = false;
    bool fmtSeen = false;
    bool dataSeen = false;
    int64_t riffSize = 0;

    for (;;) {
        // Nothing read from one chunk is needed for the next: the header buffer stays as
        // small as one chunk's fields, however many chunks the file holds.
        m_header.AllocateStorage(0);
        uint32_t id = 0;
        if (m_header.ReadMarker4(&id) != 4) break;
        Step step = Step::kNext;
        uint32_t size = 0;
        switch (id) {
            case WaveChunk::kRiff:
                if (riffSeen) {
                    Fail("WaveFile: incorrect riff block.");
                    return false;
                }
                if (!Read32(size)) {
                    step = Step::kEnd;
                    break;
                }
                riffSize = size;
                if (m_base > 0 && m_length > riffSize + 8)
                    m_length = riffSize + 8;  // embedded: only the RIFF extent belongs to us
                else if (m_length < riffSize + 8)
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
                if (!Read32(size)) {
                    step = Step::kEnd;
                    break;
                }
                m_dataSize = size;
                m_dataStart = Position();
                // A writer that never finished its header leaves RIFF size 8 and data size
                // 0: the samples then run to the end of the file.
                if ((riffSize == 8 && m_dataSize == 0 && m_length > 44) || m_dataSize > m_length)
                    m_dataSize = m_length;
                dataSeen = true;
                if (!Skip(m_dataSize)) step = Step::kEnd;
                break;
            case WaveChunk::kCue: step = ReadCue(); break;
            case WaveChunk::kSmpl:
                // Nothing of it is kept: pass over its size rounded up to even in one move.
                if (!Read32(size) || !Skip(int64_t(size) + (size & 1))) step = Step::kEnd;
                break;
            default:
                // Other chunks are passed over by their size alone. Bytes that are no chunk
                // id end the header at a 4-byte boundary; elsewhere the walk steps over one
                // byte (the pad byte after an odd-sized chunk) and reads an id again.
                if (IsPrintableId(id)) {
                    if (!Read32(size) || !Skip(size)) step = Step::kEnd;
                } else if (Position() % 4 == 0 || !Skip(-3)) {
                    step = Step::kEnd;
                }
                break;
        }
        if (step == Step::kFail) return false;
        if (step == Step::kEnd) break;
        // Continue while more than 4 bytes remain.
        int64_t const position = Position();
        if (position < 0 || position >= m_length - 4) break;
    }

    if (!dataSeen || !riffSeen || !waveSeen || !fmtSeen) {
        Fail("WaveFile: insufficient data markers.");
        return false;
    }
    if (m_dataStart < 1) {
        Fail("WaveFile: insufficient wave data.");
        return false;
    }
    int64_t const frameBytes = int64_t(m_byteWidth) * m_fmt.channels;
    int64_t const bytes = std::max<int64_t>(std::min(m_length - m_dataStart, m_dataSize), 0);
    m_frames.Setup(m_base, m_dataStart, m_sampleFormat, m_byteWidth, m_fmt.channels,
                   frameBytes > 0 ? bytes / frameBytes : 0);
    if (m_frames.SeekFrames(0, Stream::kFromBeginning) != 0) {
        Fail("WaveFile: insufficient wave data.");
        return false;
    }
    // The header bytes are no longer needed.
    m_header = StreamValues();
    return true;
}

Step WaveFileReaderInternal::ReadFmt() {
    uint32_t size = 0;
    if (!Read32(size)) return Step::kEnd;
    if (size < WaveChunk::kFmtSize) {
        Fail("WaveFile: Error reading fmt block.");
        return Step::kFail;
    }
    unsigned char common[WaveChunk::kFmtSize];
    if (!ReadBytes(common, sizeof common)) return Step::kEnd;
    WaveFmtBlock& fmt = m_fmt;
    fmt = WaveFmtBlock{};
    fmt.formatTag = Le16(common);
    fmt.channels = Le16(common + 2);
    fmt.sampleRate = int32_t(Le32(common + 4));
    fmt.bytesPerSecond = int32_t(Le32(common + 8));
    fmt.blockAlign = Le16(common + 12);
    fmt.bitsPerSample = Le16(common + 14);
    int64_t consumed = WaveChunk::kFmtSize;

    uint16_t kind = fmt.formatTag;
    bool knownGuid = true;
    if (fmt.formatTag == WaveChunk::kTagExtensible) {
        // An extensible chunk too short for its extension fails without a message.
        if (size < WaveChunk::kFmtExtensibleSize) return Step::kFail;
        unsigned char extension[WaveChunk::kFmtExtensibleSize - WaveChunk::kFmtSize];
        if (!ReadBytes(extension, sizeof extension)) return Step::kEnd;
        consumed = WaveChunk::kFmtExtensibleSize;
        fmt.extensionSize = Le16(extension);
        fmt.validBits = Le16(extension + 2);
        fmt.channelMask = Le32(extension + 4);
        fmt.subFormat.data1 = Le32(extension + 8);
        fmt.subFormat.data2 = Le16(extension + 12);
        fmt.subFormat.data3 = Le16(extension + 14);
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
    if (!Skip(int64_t(size) - consumed)) return Step::kEnd;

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
    if (!Read32(size)) return Step::kEnd;
    // The frame count is not used; a chunk too short to hold it is passed over by its size
    // rather than read into the next chunk.
    uint32_t frames = 0;
    if (size >= 4 && !Read32(frames)) return Step::kEnd;
    return Skip(size >= 4 ? int64_t(size) - 4 : size) ? Step::kNext : Step::kEnd;
}

Step WaveFileReaderInternal::ReadPeak() {
    uint32_t size = 0;
    if (!Read32(size)) return Step::kEnd;
    if (size != 8 * uint32_t(m_fmt.channels) + 8) {
        Fail("WaveFile: Peak block is incorrect for the number of channels.");
        return Step::kFail;
    }
    if (!Read32(m_peakVersion) || !Read32(m_peakTime)) return Step::kEnd;
    m_peaks.Clear();
    // One record per channel, added as it is read: a chunk cut short allocates no more than
    // the file holds.
    for (int c = 0; c < m_fmt.channels; ++c) {
        WavePeakBlock::PeakPos peak;
        if (m_header.Read4ByteValue(&peak.value) != 4 || !Read32(peak.frame)) return Step::kEnd;
        if (!m_peaks.Add(peak)) return Step::kEnd;
    }
    return Step::kNext;
}

Step WaveFileReaderInternal::ReadCue() {
    uint32_t size = 0;
    if (!Read32(size)) return Step::kEnd;
    if (size < 4) return Skip(size) ? Step::kNext : Step::kEnd;
    uint32_t count = 0;
    if (!Read32(count)) return Step::kEnd;
    // The count is bounded by the chunk, by what the file still holds and by what the list
    // can index: a short file cannot declare millions of points.
    int64_t points = std::min<int64_t>(count, (int64_t(size) - 4) / kCuePointBytes);
    points = std::min(points, Left() / kCuePointBytes);
    points = std::min<int64_t>(points, INT32_MAX - m_cuePoints.Count());
    unsigned char bytes[kCueBatch * kCuePointBytes];
    for (int64_t done = 0; done < points;) {
        int const n = int(std::min<int64_t>(points - done, kCueBatch));
        m_header.AllocateStorage(0);
        if (!ReadBytes(bytes, n * int(kCuePointBytes))) return Step::kEnd;
        for (int k = 0; k < n; ++k) {
            unsigned char const* p = bytes + k * kCuePointBytes;
            WaveFileCuePoint const point{Le32(p), Le32(p + 4), Le32(p + 8), Le32(p + 12), Le32(p + 16), Le32(p + 20)};
            if (!m_cuePoints.Add(point)) return Step::kEnd;
        }
        done += n;
    }
    int64_t const rest = int64_t(size) - 4 - points * kCuePointBytes;
    return Skip(std::max<int64_t>(rest, 0)) ? Step::kNext : Step::kEnd;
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
    if (!AcceptReaderStream(WaveFileError, "WaveFile", stream)) return nullptr;
    auto* reader = new WaveFileReaderInternal(stream);
    if (!reader->ReadHeader()) {
        reader->Release();
        return nullptr;
    }
    return reader;
}

WaveFileWriter* WaveFileFormat::CreateWriter(Stream* stream) {
    if (!AcceptWriterStream(WaveFileError, "WaveFile", stream)) return nullptr;
    return WaveFileWriter::CreateInternal(stream);
}

}  // namespace vok
