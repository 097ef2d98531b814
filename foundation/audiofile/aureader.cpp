// The AU format object and the AU reader: one fixed header, checked against the stream,
// then frames through the sample codecs in the byte order of the magic.
#include "foundation/audiofile/aufile.h"
#include "foundation/byteorder.h"

#include <algorithm>

namespace vok {

namespace {

void Fail(char const* text) { AuFileError.Set(text); }

uint32_t Word(unsigned char const* p, bool bigEndian) {
    return bigEndian ? byteorder::LoadBig32(p) : byteorder::LoadLittle32(p);
}

// ---------------------------------------------------------------------------------------
class AuFileReaderInternal final : public FormatFileReader<AuFileReader> {
public:
    explicit AuFileReaderInternal(Stream* stream) : FormatFileReader(stream, true, AuFileError, "AU") {}

    // Reads the header and leaves the stream at the first sample; false (the error text
    // set) on failure.
    bool ReadHeader();

    int32_t GetSampleRate() const override { return m_sampleRate; }
    int32_t GetNumChannels() const override { return m_channels; }

private:
    ~AuFileReaderInternal() override = default;

    int64_t m_dataStart = 0;
    int64_t m_dataSize = 0;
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
    m_frames.GetSampleReader().SetBigEndian(bigEndian);
    // The data size reaches at least to the file's end: the frames run to it.
    if (!SetupFrames(base, length, m_dataStart, m_dataSize, channels)) {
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
    return CreateFormatReader<AuFileReaderInternal>(AuFileError, "AuFile", stream);
}

AuFileWriter* AuFileFormat::CreateWriter(Stream* stream) {
    if (!AcceptWriterStream(AuFileError, "AuFile", stream)) return nullptr;
    return AuFileWriter::CreateInternal(stream);
}

}  // namespace vok
