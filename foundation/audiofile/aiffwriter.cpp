// The AIFF writer: AiffFileFormat::CreateWriter answers one of these.
//
// File, big-endian, in this order: "FORM" with the size of the rest of the file; "AIFF" for
// integer PCM (codes 2 to 5, 8-bit data signed) or "AIFC" for float, double, A-law and mu-law
// (codes 6 to 9); "COMM" (18 bytes, or 24 in AIFC with the compression id "FL32", "FL64",
// "alaw" or "ulaw" and an empty name); "PEAK" with each channel's largest magnitude and its
// frame for codes 6 and 7; "SSND" with offset and block size 0, the samples and a pad byte
// after an odd count; then, appended by WriteEnd, a 96-byte chunk for each non-empty text:
// "APPL" (software), "NAME" (title), "AUTH" (artist), "ANNO" (comment), "(c) " (copyright).
// Unsigned 8-bit (code 1) has no AIFF form: WriteStart refuses it.
//
// WriteStart writes the header with a FORM size of 0xFFFFFFF8 and an SSND size of 8 (a file
// left without WriteEnd reads as empty); WriteEnd rewrites it in place with the sizes
// measured from the stream. The data stop growing before the FORM size would pass 32 bits.
#include "foundation/audiofile/aifffile.h"
#include "foundation/audiofile/framewriter.h"

#include <algorithm>

namespace vok {

namespace {

WriterMessages const kAiffMessages{
    &AiffFileError,
    "AiffFile: Invalid sample rate.",
    "AiffFile: Invalid number of channels.",
    "AiffFile: Invalid sub-format.",
    "AiffFile: Invalid sample rate.",
    "AiffFile: Unsupported sub-format",
};

// The AIFC compression id of a code; 0 for the codes written as plain AIFF, and for those
// without an AIFF form.
unsigned int CompressionOf(int32_t code) {
    switch (code) {
        case SampleFormat::Float: return AiffChunk::kFL32;
        case SampleFormat::Double: return AiffChunk::kFL64;
        case SampleFormat::ALaw: return AiffChunk::kAlaw;
        case SampleFormat::ULaw: return AiffChunk::kUlaw;
        default: return 0;
    }
}

bool HasAiffForm(int32_t code) { return code >= SampleFormat::PcmS8 && code <= SampleFormat::ULaw; }

// The chunks appended after the samples: a pad byte and five text chunks at most.
constexpr int64_t kTextChunkBytes = 8 + AiffChunk::kTextSize;
constexpr int kTextCount = 5;
constexpr int64_t kMostTrailer = 1 + kTextCount * kTextChunkBytes;

// ---------------------------------------------------------------------------------------
class AiffFileWriterInternal final : public FormatFileWriter<AiffFileWriter> {
public:
    explicit AiffFileWriterInternal(Stream* stream) : FormatFileWriter(stream, "AIFF", true, true, kAiffMessages) {}

    void SetSoftwareUsed(String const& text) override { m_texts[0] = text; }
    void SetTitleName(String const& text) override { m_texts[1] = text; }
    void SetArtistName(String const& text) override { m_texts[2] = text; }
    void SetComment(String const& text) override { m_texts[3] = text; }
    void SetCopyright(String const& text) override { m_texts[4] = text; }

private:
    ~AiffFileWriterInternal() override = default;

    // The header from the current sizes and peaks; false (nothing assembled) for a code
    // that has no AIFF form.
    bool AssembleHeader(StreamValues& values) const override;
    // The texts may still change after WriteStart, so room is kept for all of them.
    int64_t DataLimit() const override { return m_frames.Limit32(kMostTrailer); }
    // Appends the pad byte of odd data and the text chunks at the end of the stream; false
    // when the stream does not take them whole.
    std::optional<bool> AppendTrailer() override;

    String m_texts[kTextCount];
};

std::optional<bool> AiffFileWriterInternal::AppendTrailer() {
    Stream* stream = m_frames.GetStream();
    StreamValues values(stream, 0, true);
    if (m_frames.GetDataSize() & 1) values.Write1ByteValue(0);
    unsigned int const ids[kTextCount] = {AiffChunk::kAppl, AiffChunk::kName, AiffChunk::kAuth, AiffChunk::kAnno,
                                          AiffChunk::kCopyright};
    for (int i = 0; i < kTextCount; ++i) {
        String const& text = m_texts[i];
        if (text.IsEmpty()) continue;
        unsigned char body[AiffChunk::kTextSize] = {};
        int const n = std::min<int>(text.GetLength(), AiffChunk::kTextSize - 1);
        std::copy_n(static_cast<char const*>(text), n, body);
        values.WriteMarker4(ids[i]);
        values.Write4ByteValue(AiffChunk::kTextSize);
        values.WriteRawValue(body, sizeof body);
    }
    long long const size = values.GetCurrantSize();
    if (size == 0) return true;
    if (!stream || stream->SetPosition(0, Stream::kFromEnd) < 0) return false;
    return values.WriteToStream() == size;
}

bool AiffFileWriterInternal::AssembleHeader(StreamValues& values) const {
    SampleFrameWriter const& f = m_frames;
    int32_t const code = f.GetSampleFormat();
    if (!HasAiffForm(code)) return f.Fail(kAiffMessages.unsupportedFormat);
    int32_t const channels = f.GetNumChannels();
    unsigned int const compression = CompressionOf(code);

    // Before the final sizes are known the FORM size is that of a length of 0.
    int64_t const fileLength = f.GetFileLength();
    values.WriteMarker4(AiffChunk::kForm);
    values.Write4ByteValue(fileLength < 8 ? 0xFFFFFFF8u : f.Size32(fileLength - 8));
    values.WriteMarker4(compression ? AiffChunk::kAifc : AiffChunk::kAiff);

    unsigned char rate[10];
    AiffRate::Encode(f.GetSampleRate(), rate);
    values.WriteMarker4(AiffChunk::kComm);
    values.Write4ByteValue(compression ? AiffChunk::kCommNamedSize : AiffChunk::kCommSize);
    values.Write2ByteValue((unsigned int)channels);
    values.Write4ByteValue(f.Size32(f.GetTotalFrames()));
    values.Write2ByteValue((unsigned int)(f.GetByteWidth() * 8));
    values.WriteRawValue(rate, sizeof rate);
    if (compression) {
        values.WriteMarker4(compression);
        values.Write1ByteValue(0);  // an empty counted name
        values.Write1ByteValue(0);  // and its pad byte
    }

    if (f.TracksPeaks() && !f.AppendPeakChunk(values)) return false;

    values.WriteMarker4(AiffChunk::kSsnd);
    values.Write4ByteValue(f.Size32(f.GetDataSize() + 8));
    values.Write4ByteValue(0u);  // offset
    values.Write4ByteValue(0u);  // block size
    return true;
}

}  // namespace

AiffFileWriter* AiffFileWriter::CreateInternal(Stream* stream) { return new AiffFileWriterInternal(stream); }

}  // namespace vok
