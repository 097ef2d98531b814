// AU files: the format object and the reader and writer interfaces.
//
// Layout: a 24-byte header of six 32-bit words, then the interleaved samples:
//
//   0   magic ".snd" (big-endian words and samples) or "dns." (the same, little-endian)
//   4   data offset (24 when written here; bytes between the header and it are passed over)
//   8   data size in bytes, 0xFFFFFFFF = unknown (the data run to the end of the file)
//   12  encoding: 1 mu-law, 2 8-bit, 3 16-bit, 4 24-bit, 5 32-bit PCM, 6 float, 7 double,
//       27 A-law (39 is read as A-law too)
//   16  sample rate
//   20  channels
//
// The writer always writes big-endian. Errors go to vok::AuFileError (audiofile.h), every text
// beginning "AuFile: ".
#pragma once

#include "foundation/audiofile/audiofile.h"

#include <cstdint>

namespace vok {

namespace AuHeader {

inline constexpr int64_t kSize = 24;
// The largest channel count read (more would overflow the frame size).
inline constexpr uint32_t kMaxChannels = 65535;
// A size word of this value means the data run to the end of the file.
inline constexpr uint32_t kUnknownSize = 0xFFFFFFFF;

// The sample format of an encoding; None for one that is not read.
constexpr int32_t FormatOfEncoding(uint32_t encoding) {
    switch (encoding) {
        case 1: return SampleFormat::ULaw;
        case 2: return SampleFormat::PcmS8;
        case 3: return SampleFormat::Pcm16;
        case 4: return SampleFormat::Pcm24;
        case 5: return SampleFormat::Pcm32;
        case 6: return SampleFormat::Float;
        case 7: return SampleFormat::Double;
        case 27:
        case 39: return SampleFormat::ALaw;
        default: return SampleFormat::None;
    }
}

// The encoding written for a sample format; 0 for unsigned 8-bit and codes outside 1 ... 9.
constexpr uint32_t EncodingOfFormat(int32_t code) {
    switch (code) {
        case SampleFormat::PcmS8: return 2;
        case SampleFormat::Pcm16: return 3;
        case SampleFormat::Pcm24: return 4;
        case SampleFormat::Pcm32: return 5;
        case SampleFormat::Float: return 6;
        case SampleFormat::Double: return 7;
        case SampleFormat::ALaw: return 27;
        case SampleFormat::ULaw: return 1;
        default: return 0;
    }
}

}  // namespace AuHeader

// ---------------------------------------------------------------------------------------
class AuFileReader : public AudioFileReader {};

class AuFileWriter : public AudioFileWriter {
public:
    // Dither for the integer formats. True before WriteStart.
    virtual bool SetDither(bool dither) = 0;

    // Makes the writer on a stream that AuFileFormat::CreateWriter has checked (not null,
    // writable); the writer takes its own reference. Defined with the writer (auwriter.cpp).
    static AuFileWriter* CreateInternal(Stream* stream);
};

// ---------------------------------------------------------------------------------------
// "AU" by "Sun", extension ".au" (any letter case).
class AuFileFormat : public AudioFileFormat {
public:
    String GetFormatName() const override;
    String GetCompanyName() const override;
    bool HasExtension(String const& ext) const override;
    String GetError() const override;
    // Covariant: the AU reader and writer.
    AuFileReader* CreateReader(Stream* stream) override;
    AuFileWriter* CreateWriter(Stream* stream) override;
};

}  // namespace vok
