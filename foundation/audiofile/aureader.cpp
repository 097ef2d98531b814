// The AU format object and the AU reader: one fixed header, checked against the stream,
// then frames through the sample codecs in the byte order of the magic.
#include "foundation/audiofile/aufile.h"

#include <algorithm>

namespace vok {

namespace {

void Fail(char const* text) { AuFileError.Set(text); }

uint32_t Word(unsigned char const* p, bool bigEndian) {
    return bigEndian ? uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]
                     : uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

// ---------------------------------------------------------------------------------------
class AuFileReaderInternal final : public AuFileReader {
public:
    // Header and samples are read through a read-ahead view of the stream, which holds the
    // reader's reference to it.
    explicit AuFileReaderInternal(Stream* stream)
        : m_stream(new ReadAheadStream(stream)), m_frames(m_stream.Get(), true) {}

    // Reads the header and leaves the stream at the first sample; false (the error text
    // set) on failure.
    bool ReadHeader();

    void Release() override { delete this; }
    String GetError() const override { return AuFileError.Get(); }
    String GetFormatName() const override { return "AU"; }
    int32_t GetByteWidth() const override { return m_byteWidth; }
    int32_t GetSampleRate() const override { return m_sampleRate; }
    int32_t GetNumChannels() const override { return m_channels; }
    int64_t GetTotalNumFrames() const override { return m_frames.GetTotalNumFrames(); }
    int64_t ReadFrames(float* frames, int64_t count) override { return m_frames.ReadFrames(frames, count); }
    int64_t SeekFrames(int64_t frames, Stream::PosMode mode) override { return m_frames.SeekFrames(frames, mode); }
    int32_t GetSampleFormat() const override { return m_sampleFormat; }

private:
    ~AuFileReaderInternal() override = default;

    RefPtr<Stream> m_stream;
    SampleFrameReader m_frames;
    int64_t m_dataStart = 0;
    int64_t m_dataSize = 0;
    int32_t m_byteWidth = 0;
    int32_t m_sampleFormat = SampleFormat::None;
    int32_t m_sampleRate = 0;
    int32_t m_channels = 0;
};

bool AuFileReaderInternal::ReadHeader() {
    Stream* stream = m_stream.Get();
    int64_t const base = stream->GetPosition();
    int64_t length = base < 0 ? 0 : stream->GetLength() - base;
    if (length < 1) {
        Fail("AuFile: Empty file.");
        return false;
    }
    unsigned char header[AuHeader::kSize];
    if (length < AuHeader::kSize || stream->Read(header, AuHeader::kSize, 1) != AuHeader::kSize) {
        Fail("AuFile: Not a valid au file.");
        return false;
    }
    bool bigEndian = false;
    if (std::equal(header, header + 4, ".snd")) {
        bigEndian = true;
    } else if (!std::equal(header, header + 4, "dns.")) {
        Fail("AuFile: Not a valid au file.");
        return false;
    }
    int64_t const offset = Word(header + 4, bigEndian);
    uint32_t const size = Word(header + 8, bigEndian);
    uint32_t const encoding = Word(header + 12, bigEndian);
    int32_t const rate = int32_t(Word(header + 16, bigEndian));
    int32_t const channels = int32_t(Word(header + 20, bigEndian));

    // More channels would overflow the frame size.
    if (channels < 1 || uint32_t(channels) > AuHeader::kMaxChannels) {
        Fail("AuFile: Invalid channel count.");
        return false;
    }
    // The data start after the header and within the stream.
    if (offset < AuHeader::kSize || offset > length) {
        Fail("AuFile: Not a valid au file.");
        return false;
    }
    bool const embedded = base > 0;
    if (embedded && size == AuHeader::kUnknownSize) {
        Fail("AuFile: Bad embedded file length.");
        return false;
    }
    int64_t end = offset + int64_t(size);
    if (embedded) {
        // Only the file's own extent, and no more than the stream holds.
        length = std::min(length, end);
    } else if (size == AuHeader::kUnknownSize || length <= end) {
        end = length;  // the data run to the end of the file
    } else {
        length = end;  // bytes after the data are ignored
    }

    int32_t const code = AuHeader::FormatOfEncoding(encoding);
    if (code == SampleFormat::None) {
        Fail("AuFile: Unsupported sub-format.");
        return false;
    }
    // No rate would report success and make callers divide by zero.
    if (rate < 1) {
        Fail("AuFile: Invalid sample rate.");
        return false;
    }

    m_dataStart = offset;
    m_dataSize = end - offset;
    m_sampleFormat = code;
    m_byteWidth = SampleFormat::ByteWidth(code);
    m_sampleRate = rate;
    m_channels = channels;
    int64_t const frameBytes = int64_t(m_byteWidth) * channels;
    m_frames.GetSampleReader().SetBigEndian(bigEndian);
    m_frames.Setup(base, m_dataStart, code, m_byteWidth, channels,
                   std::max<int64_t>(length - m_dataStart, 0) / frameBytes);
    if (m_frames.SeekFrames(0, Stream::kFromBeginning) != 0) {
        Fail("AuFile: Not a valid au file.");
        return false;
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// AuFileFormat

String AuFileFormat::GetFormatName() const { return "AU"; }

String AuFileFormat::GetCompanyName() const { return "Sun"; }

bool AuFileFormat::HasExtension(String const& ext) const { return ext.EqualsIgnoreCase(".au"); }

String AuFileFormat::GetError() const { return AuFileError.Get(); }

AuFileReader* AuFileFormat::CreateReader(Stream* stream) {
    if (!AcceptReaderStream(AuFileError, "AuFile", stream)) return nullptr;
    auto* reader = new AuFileReaderInternal(stream);
    if (!reader->ReadHeader()) {
        reader->Release();
        return nullptr;
    }
    return reader;
}

AuFileWriter* AuFileFormat::CreateWriter(Stream* stream) {
    if (!AcceptWriterStream(AuFileError, "AuFile", stream)) return nullptr;
    return AuFileWriter::CreateInternal(stream);
}

}  // namespace vok
