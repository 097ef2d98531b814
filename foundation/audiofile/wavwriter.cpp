/*
 * Builds the WAV header for the writer. TagOf maps a sample format code to a "fmt " tag, and
 * AssembleHeader writes RIFF, WAVE, "fmt ", an optional "fact" and "PEAK", and the "data" chunk
 * header from the frame writer's state. SetExtensible changes the layout only while the frame
 * writer is still in setup, so the header assembled later matches what was chosen.
 */
#include "foundation/audiofile/wavwriter.h"

namespace vok {

namespace {

// The texts the shared writer reports through WaveFileError; AssembleHeader uses
// unsupportedFormat.
WriterMessages const kWaveMessages{
    &WaveFileError,
    "WaveFile: Invalid sample rate.",
    "WaveFile: Invalid number of channels.",
    "WaveFile: Invalid sub-format.",
    "WaveFile: Invalid sampleRate.",
    "WaveFile: Unsupported sub-format",
};

// The "fmt " tag of a sample format code; 0 for a code that has no WAV form.
uint16_t TagOf(int32_t code) {
    switch (code) {
        case SampleFormat::PcmU8:
        case SampleFormat::Pcm16:
        case SampleFormat::Pcm24:
        case SampleFormat::Pcm32: return WaveChunk::kTagPcm;
        case SampleFormat::Float:
        case SampleFormat::Double: return WaveChunk::kTagFloat;
        case SampleFormat::ALaw: return WaveChunk::kTagALaw;
        case SampleFormat::ULaw: return WaveChunk::kTagULaw;
        default: return 0;
    }
}

}  // namespace

WaveFileWriter* WaveFileWriter::CreateInternal(Stream* stream) { return new WaveFileWriterInternal(stream); }

WaveFileWriterInternal::WaveFileWriterInternal(Stream* stream)
    : FormatFileWriter(stream, "WAVE", false, true, kWaveMessages) {}

bool WaveFileWriterInternal::SetExtensible(bool extensible) {
    // Once writing has left setup the header layout is fixed, so the change is refused with false.
    if (m_frames.GetStage() != SampleFrameWriter::Stage::kSetup) return false;
    m_extensible = extensible;
    return true;
}

bool WaveFileWriterInternal::AssembleHeader(StreamValues& values) const {
    SampleFrameWriter const& f = m_frames;
    int32_t const code = f.GetSampleFormat();
    uint16_t const tag = TagOf(code);
    if (tag == 0) return f.Fail(kWaveMessages.unsupportedFormat);
    int32_t const channels = f.GetNumChannels();
    int32_t const width = f.GetByteWidth();

    int64_t const fileLength = f.GetFileLength();
    values.WriteMarker4(WaveChunk::kRiff);
    // The RIFF size counts the bytes after its own field: a 1000-byte file gives 992. A length
    // under 8 writes 8, which the reader takes as an unfinished header.
    values.Write4ByteValue(fileLength < 8 ? 8u : f.Size32(fileLength - 8));
    values.WriteMarker4(WaveChunk::kWave);

    values.WriteMarker4(WaveChunk::kFmt);
    values.Write4ByteValue(m_extensible ? WaveChunk::kFmtExtensibleSize : WaveChunk::kFmtSize);
    values.Write2ByteValue(m_extensible ? WaveChunk::kTagExtensible : tag);
    values.Write2ByteValue((unsigned int)channels);
    values.Write4ByteValue((unsigned int)f.GetSampleRate());
    // Channels, width and rate are bounded, but their product may pass 32 bits at absurd rates.
    values.Write4ByteValue(f.Size32(int64_t(width) * f.GetSampleRate() * channels));
    // Block align is bytes per frame: 2 channels of 3-byte samples give 6.
    values.Write2ByteValue((unsigned int)(channels * width));
    values.Write2ByteValue((unsigned int)(width * 8));
    if (m_extensible) {
        WaveGuid const guid = WaveGuid::ForTag(tag);
        values.Write2ByteValue(WaveChunk::kExtensionSize);
        values.Write2ByteValue((unsigned int)(width * 8));
        // Channel mask 3 (front left and right) for stereo, 0 for any other count.
        values.Write4ByteValue(channels == 2 ? 3u : 0u);
        values.Write4ByteValue(guid.data1);
        values.Write2ByteValue(guid.data2);
        values.Write2ByteValue(guid.data3);
        values.WriteRawValue(guid.data4, 8);
    }

    // Codes at or above Float get a "fact" chunk holding the total frame count.
    if (code >= SampleFormat::Float) {
        values.WriteMarker4(WaveChunk::kFact);
        values.Write4ByteValue(4u);
        values.Write4ByteValue(f.Size32(f.GetTotalFrames()));
    }

    // A failed PEAK chunk aborts the whole header.
    if (f.TracksPeaks() && !f.AppendPeakChunk(values)) return false;

    values.WriteMarker4(WaveChunk::kData);
    values.Write4ByteValue(f.Size32(f.GetDataSize()));
    return true;
}

}  // namespace vok
