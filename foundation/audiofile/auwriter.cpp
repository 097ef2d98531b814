// The AU writer: AuFileFormat::CreateWriter answers one of these.
//
// A 24-byte big-endian header (".snd", offset 24, data size, encoding, rate, channels), then
// the samples. WriteStart writes the header with a data size of 0 (a file left without
// WriteEnd reads as empty); WriteEnd rewrites it with the size measured from the stream, or
// 0xFFFFFFFF ("unknown": the data run to the end of the file) once the data pass 2 GiB. The
// data stop growing at 0xFFFFFFFF bytes. Unsigned 8-bit (code 1) has no AU form: WriteStart
// refuses it.
#include "foundation/audiofile/aufile.h"
#include "foundation/audiofile/framewriter.h"

namespace vok {

namespace {

WriterMessages const kAuMessages{
    &AuFileError,
    "AuFile: Invalid sample rate.",
    "AuFile: Invalid number of channels.",
    "AuFile: Invalid sub-format.",
    "AuFile: Invalid sampleRate.",
    "AuFile: Unsupported sub-format.",
};

// Data sizes from this one on are written as unknown.
constexpr int64_t kUnknownFrom = 0x80000000LL;

// ---------------------------------------------------------------------------------------
class AuFileWriterInternal final : public FormatFileWriter<AuFileWriter> {
public:
    explicit AuFileWriterInternal(Stream* stream) : FormatFileWriter(stream, "AU", true, false, kAuMessages) {}

private:
    ~AuFileWriterInternal() override = default;

    // The header from the current size; false (nothing assembled) for a code that has no
    // AU form.
    bool AssembleHeader(StreamValues& values) const override;
    // The data size field itself holds 32 bits.
    int64_t DataLimit() const override { return SampleFrameWriter::kMax32; }
};

bool AuFileWriterInternal::AssembleHeader(StreamValues& values) const {
    SampleFrameWriter const& f = m_frames;
    uint32_t const encoding = AuHeader::EncodingOfFormat(f.GetSampleFormat());
    if (encoding == 0) return f.Fail(kAuMessages.unsupportedFormat);
    int64_t const dataSize = f.GetDataSize();
    values.WriteRawValue(".snd", 4);
    values.Write4ByteValue((unsigned int)AuHeader::kSize);
    values.Write4ByteValue(dataSize < kUnknownFrom ? (unsigned int)dataSize : AuHeader::kUnknownSize);
    values.Write4ByteValue(encoding);
    values.Write4ByteValue((unsigned int)f.GetSampleRate());
    values.Write4ByteValue((unsigned int)f.GetNumChannels());
    return true;
}

}  // namespace

AuFileWriter* AuFileWriter::CreateInternal(Stream* stream) { return new AuFileWriterInternal(stream); }

}  // namespace vok
