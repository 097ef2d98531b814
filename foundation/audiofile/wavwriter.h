// The WAV writer: WaveFileFormat::CreateWriter answers one of these.
//
// Header, little-endian, in this order: "RIFF" with the size of the rest of the file,
// "WAVE"; the plain 16-byte "fmt " chunk (tag 1 PCM for codes 1, 3, 4, 5; 3 float for 6, 7;
// 6 A-law; 7 mu-law) or the 40-byte extensible one (tag 0xFFFE, channel mask 3 for two
// channels, else 0, and the sub-format GUID of the tag); "fact" with the frame count for
// codes 6 to 9; "PEAK" with each channel's largest magnitude and its frame for codes 6 and 7;
// then "data" and the samples (no pad byte after an odd size). Signed 8-bit (code 2) has no
// WAV form: WriteStart refuses it.
//
// WriteStart writes the header with sizes of 0 (RIFF size 8); WriteEnd rewrites it in place
// with the sizes measured from the stream. A file left without WriteEnd still opens: readers
// take its samples from the file length. The data stop growing before the RIFF size would
// pass 32 bits.
#pragma once

#include "foundation/audiofile/framewriter.h"
#include "foundation/audiofile/wavfile.h"

namespace vok {

class WaveFileWriterInternal final : public FormatFileWriter<WaveFileWriter> {
public:
    explicit WaveFileWriterInternal(Stream* stream);

    bool SetExtensible(bool extensible) override;

private:
    ~WaveFileWriterInternal() override = default;
    // The header from the current sizes and peaks; false (nothing assembled) for a code
    // that has no WAV form.
    bool AssembleHeader(StreamValues& values) const override;
    int64_t DataLimit() const override { return m_frames.Limit32(0); }

    bool m_extensible = false;
};

}  // namespace vok
