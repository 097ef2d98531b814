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
class AuFileWriterInternal final : public AuFileWriter {
public:
    explicit AuFileWriterInternal(Stream* stream) : m_frames(stream, true, kAuMessages) {}

    void Release() override { delete this; }
    String GetError() const override { return AuFileError.Get(); }
    String GetFormatName() const override { return "AU"; }
    bool SetSampleRate(int rate) override { return m_frames.SetSampleRate(rate); }
    bool SetNumChannels(int channels) override { return m_frames.SetNumChannels(channels); }
    bool WriteStart() override;
    int64_t WriteFrames(float const* frames, int64_t count) override { return m_frames.WriteFrames(frames, count); }
    bool WriteEnd() override;
    bool SetSampleFormat(int code) override { return m_frames.SetSampleFormat(code); }
    bool SetDither(bool dither) override { return m_frames.SetDither(dither); }

private:
    ~AuFileWriterInternal() override = default;

    // The header from the current size; false (nothing assembled) for a code that has no
    // AU form.
    bool AssembleHeader(StreamValues& values) const;

    SampleFrameWriter m_frames;
};

bool AuFileWriterInternal::WriteStart() {
    if (!m_frames.Start(false, [this](StreamValues& values) { return AssembleHeader(values); })) return false;
    m_frames.SetDataLimit(SampleFrameWriter::kMax32);
    return true;
}

bool AuFileWriterInternal::WriteEnd() {
    switch (m_frames.GetStage()) {
        case SampleFrameWriter::Stage::kSetup: return false;
        case SampleFrameWriter::Stage::kEnded: return true;
        case SampleFrameWriter::Stage::kWriting: break;
    }
    m_frames.MeasureData();
    if (!m_frames.WriteHeader([this](StreamValues& values) { return AssembleHeader(values); })) return false;
    m_frames.Finish();
    return true;
}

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
