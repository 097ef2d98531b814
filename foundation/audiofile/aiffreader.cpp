// The AIFF format object and the AIFF/AIFC reader: a chunk walk over the FORM header that
// checks every read against what the file holds, then frames through the big-endian sample
// codecs.
#include "foundation/audiofile/aifffile.h"
#include "foundation/audiofile/chunkwalk.h"

#include <algorithm>

namespace vok {

namespace {

using Step = ChunkWalk::Step;

void Fail(char const* text) { AiffFileError.Set(text); }

// Texts longer than this keep their first kMaxText bytes (the writer stores 95).
constexpr int64_t kMaxText = 65535;

// The sample format of a compression id and the stored bits; None when the id is not read
// or the bits do not fit it.
int32_t FormatOf(uint32_t compression, uint16_t bits) {
    switch (compression) {
        case AiffChunk::kNone: {
            if (bits < 8 || bits > 32) return SampleFormat::None;
            // 8-bit AIFF data are signed.
            constexpr int32_t codes[5] = {0, SampleFormat::PcmS8, SampleFormat::Pcm16, SampleFormat::Pcm24,
                                          SampleFormat::Pcm32};
            return codes[(bits + 7) / 8];
        }
        case AiffChunk::kFl32:
        case AiffChunk::kFL32: return SampleFormat::Float;
        case AiffChunk::kFl64:
        case AiffChunk::kFL64: return SampleFormat::Double;
        // One byte per sample whatever size is stored (files in the wild say 16).
        case AiffChunk::kAlaw:
        case AiffChunk::kALAW: return SampleFormat::ALaw;
        case AiffChunk::kUlaw:
        case AiffChunk::kULAW: return SampleFormat::ULaw;
        default: return SampleFormat::None;
    }
}

// ---------------------------------------------------------------------------------------
class AiffFileReaderInternal final : public FormatFileReader<AiffFileReader> {
public:
    explicit AiffFileReaderInternal(Stream* stream) : FormatFileReader(stream, true, AiffFileError, "AIFF") {}

    // Walks the chunks and leaves the stream at the first sample; false (the error text set)
    // on failure.
    bool ReadHeader();

    int32_t GetSampleRate() const override { return int32_t(m_comm.sampleRate); }
    int32_t GetNumChannels() const override { return m_comm.channels; }
    String GetSoftwareUsed() const override { return m_texts[kSoftware]; }
    String GetTitleName() const override { return m_texts[kTitle]; }
    String GetArtistName() const override { return m_texts[kArtist]; }
    String GetComment() const override { return m_texts[kComment]; }
    String GetCopyright() const override { return m_texts[kCopyrightText]; }

private:
    enum Text { kSoftware, kTitle, kArtist, kComment, kCopyrightText, kTextCount };

    ~AiffFileReaderInternal() override = default;

    Step ReadComm();
    Step ReadSsnd();
    Step ReadPeak();
    Step ReadInst();
    Step ReadBasc();
    Step ReadText(Text which);
    // Passes a chunk whose size is not the one its kind has, with the message for it; the
    // walk goes on after it (a valid file may still hold its samples further on).
    Step PassMisfit(uint32_t size, char const* message);

    ChunkWalk m_walk;
    int64_t m_dataStart = 0;
    int64_t m_dataSize = 0;
    AiffCommBlock m_comm;
    AiffPeakBlock m_peak;
    AiffInstBlock m_inst;
    AiffBascBlock m_basc;
    String m_texts[kTextCount];
};

bool AiffFileReaderInternal::ReadHeader() {
    m_walk = ChunkWalk(m_stream.Get(), true);
    if (m_walk.GetLength() < 1) {
        Fail("AiffFile: empty file.");
        return false;
    }

    bool formSeen = false;
    bool aiffSeen = false;
    bool commSeen = false;

    do {
        uint32_t id = 0;
        if (!m_walk.NextId(id)) break;
        Step step = Step::kNext;
        switch (id) {
            case AiffChunk::kForm: {
                uint32_t size = 0;
                if (!m_walk.Read32(size)) {
                    step = Step::kEnd;
                    break;
                }
                // Embedded in a longer stream: only the FORM extent belongs to the file.
                if (m_walk.GetBase() > 0 && m_walk.GetLength() > int64_t(size) + 8)
                    m_walk.SetLength(int64_t(size) + 8);
                formSeen = true;
                break;
            }
            case AiffChunk::kAiff:
            case AiffChunk::kAifc:
                if (!formSeen) {
                    Fail("AiffFile: incorrect aiff block.");
                    return false;
                }
                aiffSeen = true;
                break;
            case AiffChunk::kComm:
                step = ReadComm();
                if (step == Step::kNext) commSeen = true;
                break;
            case AiffChunk::kSsnd: step = ReadSsnd(); break;
            case AiffChunk::kPeak:
                if (!formSeen || !aiffSeen || !commSeen) {
                    Fail("AiffFile: peak block called before comm block.");
                    return false;
                }
                step = ReadPeak();
                break;
            case AiffChunk::kInst: step = ReadInst(); break;
            case AiffChunk::kBasc: step = ReadBasc(); break;
            case AiffChunk::kAppl: step = ReadText(kSoftware); break;
            case AiffChunk::kName: step = ReadText(kTitle); break;
            case AiffChunk::kAuth: step = ReadText(kArtist); break;
            case AiffChunk::kAnno: step = ReadText(kComment); break;
            case AiffChunk::kCopyright: step = ReadText(kCopyrightText); break;
            default: step = m_walk.PassUnknown(id); break;
        }
        if (step == Step::kFail) return false;
        if (step == Step::kEnd) break;
    } while (m_walk.HasMore());

    if (!formSeen || !aiffSeen || !commSeen) {
        Fail("AiffFile: insufficient data markers.");
        return false;
    }
    if (m_dataStart < 1) {
        Fail("AiffFile: insufficient wave data.");
        return false;
    }
    if (!SetupFrames(m_walk.GetBase(), m_walk.GetLength(), m_dataStart, m_dataSize, m_comm.channels)) {
        Fail("AiffFile: insufficient wave data.");
        return false;
    }
    m_walk.Finish();
    return true;
}

Step AiffFileReaderInternal::ReadComm() {
    uint32_t stored = 0;
    if (!m_walk.Read32(stored)) return Step::kEnd;
    int64_t const size = int64_t(stored) + (stored & 1);
    if (size != AiffChunk::kCommSize && size != AiffChunk::kCommIdSize && size < AiffChunk::kCommNamedSize) {
        Fail("AiffFile: Unsupported subformat.");
        return Step::kFail;
    }
    AiffCommBlock comm;
    unsigned char rate[10];
    if (!m_walk.Read16(comm.channels) || !m_walk.Read32(comm.sampleFrames) || !m_walk.Read16(comm.bitsPerSample) ||
        !m_walk.ReadBytes(rate, sizeof rate))
        return Step::kEnd;
    comm.compression = AiffChunk::kNone;
    if (size >= AiffChunk::kCommIdSize) {
        if (!m_walk.ReadMarker(comm.compression)) return Step::kEnd;
        // The counted name is not kept: pass over it and its pad byte.
        if (!m_walk.Skip(size - AiffChunk::kCommIdSize)) return Step::kEnd;
    }

    int32_t sampleRate = 0;
    int32_t const code = FormatOf(comm.compression, comm.bitsPerSample);
    if (code == SampleFormat::None || !AiffRate::Decode(rate, &sampleRate)) {
        Fail("AiffFile: Unsupported subformat.");
        return Step::kFail;
    }
    // No channels would report success and make callers divide by zero.
    if (comm.channels == 0) {
        Fail("AiffFile: Invalid number of channels.");
        return Step::kFail;
    }
    if (code == SampleFormat::Float) comm.bitsPerSample = 32;
    if (code == SampleFormat::Double) comm.bitsPerSample = 64;
    comm.sampleRate = uint32_t(sampleRate);
    m_comm = comm;
    m_sampleFormat = code;
    m_byteWidth = SampleFormat::ByteWidth(code);
    return Step::kNext;
}

Step AiffFileReaderInternal::ReadSsnd() {
    uint32_t size = 0;
    uint32_t offset = 0;
    uint32_t blockSize = 0;
    if (!m_walk.Read32(size) || !m_walk.Read32(offset) || !m_walk.Read32(blockSize)) return Step::kEnd;
    int64_t const start = m_walk.Position();
    int64_t const room = std::max<int64_t>(m_walk.GetLength() - start, 0);
    // A size too small for the two words, or beyond the file: the samples run to its end.
    int64_t body = int64_t(size) - 8;
    if (body < 0 || body > room) body = room;
    // Block-aligned files start their samples `offset` bytes in, within the chunk.
    int64_t const skipped = std::min<int64_t>(offset, body);
    m_dataStart = start + skipped;
    m_dataSize = body - skipped;
    return m_walk.Skip(body + (size & 1)) ? Step::kNext : Step::kEnd;
}

Step AiffFileReaderInternal::PassMisfit(uint32_t size, char const* message) {
    Fail(message);
    return m_walk.Skip(int64_t(size) + (size & 1)) ? Step::kNext : Step::kEnd;
}

Step AiffFileReaderInternal::ReadPeak() {
    uint32_t size = 0;
    if (!m_walk.Read32(size)) return Step::kEnd;
    if (int64_t(size) != 8 * int64_t(m_comm.channels) + 8)
        return PassMisfit(size, "AiffFile: Error reading peak block.");
    AiffPeakBlock& peak = m_peak;
    if (!m_walk.Read32(peak.version) || !m_walk.Read32(peak.timeStamp)) return Step::kEnd;
    peak.peaks.Clear();
    // One record per channel, added as it is read: a chunk cut short allocates no more than
    // the file holds.
    for (int c = 0; c < m_comm.channels; ++c) {
        AiffPeakBlock::PeakPos pos;
        if (!m_walk.ReadFloat(pos.value) || !m_walk.Read32(pos.frame)) return Step::kEnd;
        if (!peak.peaks.Add(pos)) return Step::kEnd;
    }
    return Step::kNext;
}

Step AiffFileReaderInternal::ReadInst() {
    uint32_t size = 0;
    if (!m_walk.Read32(size)) return Step::kEnd;
    if (size != AiffChunk::kInstSize) return PassMisfit(size, "AiffFile: Error reading inst block.");
    AiffInstBlock& inst = m_inst;
    uint16_t gain = 0;
    bool const read = m_walk.Read8(inst.baseNote) && m_walk.Read8(inst.detune) && m_walk.Read8(inst.lowNote) &&
                      m_walk.Read8(inst.highNote) && m_walk.Read8(inst.lowVelocity) &&
                      m_walk.Read8(inst.highVelocity) && m_walk.Read16(gain) &&
                      m_walk.Read16(inst.sustainLoop.playMode) && m_walk.Read16(inst.sustainLoop.beginMarker) &&
                      m_walk.Read16(inst.sustainLoop.endMarker) && m_walk.Read16(inst.releaseLoop.playMode) &&
                      m_walk.Read16(inst.releaseLoop.beginMarker) && m_walk.Read16(inst.releaseLoop.endMarker);
    inst.gain = int16_t(gain);
    return read ? Step::kNext : Step::kEnd;
}

Step AiffFileReaderInternal::ReadBasc() {
    uint32_t size = 0;
    if (!m_walk.Read32(size)) return Step::kEnd;
    if (size != AiffChunk::kBascSize) return PassMisfit(size, "AiffFile: Error reading basc block.");
    AiffBascBlock& basc = m_basc;
    for (uint32_t& word : basc.words)
        if (!m_walk.Read32(word)) return Step::kEnd;
    for (uint16_t& value : basc.shorts)
        if (!m_walk.Read16(value)) return Step::kEnd;
    // The rest of the chunk and its pad byte.
    return m_walk.Skip(AiffChunk::kBascSize + 1 - AiffChunk::kBascRead) ? Step::kNext : Step::kEnd;
}

Step AiffFileReaderInternal::ReadText(Text which) {
    uint32_t size = 0;
    if (!m_walk.Read32(size)) return Step::kEnd;
    // An empty chunk leaves the text as it was.
    if (size == 0) return Step::kNext;
    // The printable start of the chunk's bytes (the pad byte is none of them), read in
    // pieces: no more is read than the file holds or the text keeps, and a chunk that runs
    // past the end of the file keeps what is there.
    String text;
    int64_t const wanted = std::min<int64_t>({int64_t(size), kMaxText, m_walk.Left()});
    int64_t consumed = 0;
    unsigned char piece[256];
    while (consumed < wanted) {
        int const n = int(std::min<int64_t>(wanted - consumed, sizeof piece));
        if (!m_walk.ReadBytes(piece, n)) return Step::kEnd;
        consumed += n;
        int printable = 0;
        while (printable < n && IsPrintableAscii(piece[printable])) ++printable;
        text.AppendStorage(reinterpret_cast<char const*>(piece), printable);
        if (printable < n) break;
    }
    m_texts[which] = text;
    return m_walk.Skip(int64_t(size) + (size & 1) - consumed) ? Step::kNext : Step::kEnd;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The 80-bit extended rate

bool AiffRate::Decode(unsigned char const bytes[10], int32_t* rate) {
    bool const negative = (bytes[0] & 0x80) != 0;
    int const exponent = (bytes[0] & 0x7F) << 8 | bytes[1];
    uint64_t mantissa = 0;
    for (int i = 2; i < 10; ++i) mantissa = mantissa << 8 | bytes[i];
    // Infinities and NaNs have the largest exponent; a value below 1 has one below the bias
    // (a non-normalised mantissa only makes it smaller).
    if (negative || exponent == 0x7FFF || exponent < 16383) return false;
    if (mantissa == 0) return false;
    // The value is mantissa x 2^(exponent - 16383 - 63); its integer part, capped.
    int const shift = exponent - 16383;
    constexpr uint64_t kCapFrom = uint64_t(1) << 30;
    uint64_t value = 0;
    if (shift <= 63) {
        value = mantissa >> (63 - shift);
    } else {
        int const up = shift - 63;
        value = up >= 30 || mantissa >= (kCapFrom >> up) ? kCapFrom : mantissa << up;
    }
    if (value < 1) return false;
    if (value >= kCapFrom) value = kCap;
    *rate = int32_t(value);
    return true;
}

void AiffRate::Encode(int32_t rate, unsigned char bytes[10]) {
    uint32_t const r = uint32_t(std::max(rate, 1));
    int const log2 = 31 - __builtin_clz(r);
    int const exponent = 16383 + log2;
    uint64_t const mantissa = uint64_t(r) << (63 - log2);
    bytes[0] = uint8_t(exponent >> 8);
    bytes[1] = uint8_t(exponent);
    for (int i = 0; i < 8; ++i) bytes[2 + i] = uint8_t(mantissa >> (56 - 8 * i));
}

// ---------------------------------------------------------------------------------------
// AiffFileFormat

String AiffFileFormat::GetFormatName() const { return "AIFF"; }

String AiffFileFormat::GetCompanyName() const { return "Apple/SGI"; }

bool AiffFileFormat::HasExtension(String const& ext) const {
    return ext.EqualsIgnoreCase(".aif") || ext.EqualsIgnoreCase(".aiff");
}

String AiffFileFormat::GetError() const { return AiffFileError.Get(); }

AiffFileReader* AiffFileFormat::CreateReader(Stream* stream) {
    return CreateFormatReader<AiffFileReaderInternal>(AiffFileError, "AiffFile", stream);
}

AiffFileWriter* AiffFileFormat::CreateWriter(Stream* stream) {
    if (!AcceptWriterStream(AiffFileError, "AiffFile", stream)) return nullptr;
    return AiffFileWriter::CreateInternal(stream);
}

}  // namespace vok
