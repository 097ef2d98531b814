// AIFF and AIFC files: the format object, the reader and writer interfaces, the records the
// reader keeps, and the 80-bit sample rate that both sides share.
//
// Layout (all integers big-endian): "FORM", uint32 size of the rest of the file, then "AIFF"
// or "AIFC" standing as an id of its own; then chunks of a 4-character id, a uint32 size that
// counts the bytes after the size field, the content, and one pad byte when the size is odd:
//
//   "COMM"  uint16 channels, uint32 sample frames, uint16 bits per sample, 80-bit IEEE
//           extended sample rate; AIFC adds a 4-character compression id and a counted name
//           (count byte, characters, padded to even)
//   "SSND"  uint32 offset, uint32 block size, then the interleaved samples (from offset on)
//   "PEAK"  uint32 version, uint32 time stamp, per channel float32 peak and uint32 frame
//   "INST"  20 bytes of instrument data
//   "basc"  69 bytes of loop data
//   "APPL", "NAME", "AUTH", "ANNO", "(c) "  texts: software, title, artist, comment, copyright
//
// Compression ids read: "NONE" (PCM, 8-bit data signed), "fl32"/"FL32", "fl64"/"FL64",
// "alaw"/"ALAW", "ulaw"/"ULAW". The writer writes PCM as AIFF, the others as AIFC.
//
// Errors go to vok::AiffFileError (audiofile.h), every text beginning "AiffFile: ".
#pragma once

#include "foundation/audiofile/audiofile.h"
#include "foundation/streamvalues.h"

#include <cstdint>

namespace vok {

namespace AiffChunk {

inline constexpr unsigned int kForm = StreamValues::Marker("FORM");
inline constexpr unsigned int kAiff = StreamValues::Marker("AIFF");
inline constexpr unsigned int kAifc = StreamValues::Marker("AIFC");
inline constexpr unsigned int kComm = StreamValues::Marker("COMM");
inline constexpr unsigned int kSsnd = StreamValues::Marker("SSND");
inline constexpr unsigned int kPeak = StreamValues::Marker("PEAK");
inline constexpr unsigned int kInst = StreamValues::Marker("INST");
inline constexpr unsigned int kBasc = StreamValues::Marker("basc");
inline constexpr unsigned int kAppl = StreamValues::Marker("APPL");
inline constexpr unsigned int kName = StreamValues::Marker("NAME");
inline constexpr unsigned int kAuth = StreamValues::Marker("AUTH");
inline constexpr unsigned int kAnno = StreamValues::Marker("ANNO");
inline constexpr unsigned int kCopyright = StreamValues::Marker("(c) ");

// Compression ids of an AIFC "COMM" chunk.
inline constexpr unsigned int kNone = StreamValues::Marker("NONE");
inline constexpr unsigned int kFl32 = StreamValues::Marker("fl32");
inline constexpr unsigned int kFL32 = StreamValues::Marker("FL32");
inline constexpr unsigned int kFl64 = StreamValues::Marker("fl64");
inline constexpr unsigned int kFL64 = StreamValues::Marker("FL64");
inline constexpr unsigned int kAlaw = StreamValues::Marker("alaw");
inline constexpr unsigned int kALAW = StreamValues::Marker("ALAW");
inline constexpr unsigned int kUlaw = StreamValues::Marker("ulaw");
inline constexpr unsigned int kULAW = StreamValues::Marker("ULAW");

// Content sizes: a plain "COMM", one with a compression id only, one with an (empty) name.
inline constexpr uint32_t kCommSize = 18;
inline constexpr uint32_t kCommIdSize = 22;
inline constexpr uint32_t kCommNamedSize = 24;
inline constexpr uint32_t kInstSize = 20;
inline constexpr uint32_t kBascSize = 69;
// Bytes of a "basc" chunk that are kept.
inline constexpr uint32_t kBascRead = 18;
// Size of each text chunk the writer appends; the text takes at most one byte less.
inline constexpr uint32_t kTextSize = 96;

}  // namespace AiffChunk

// The "COMM" chunk as read.
struct AiffCommBlock {
    uint16_t channels = 0;
    uint32_t sampleFrames = 0;  // as stored; frames are counted from the sample data
    uint16_t bitsPerSample = 0;
    uint32_t sampleRate = 0;    // integer Hz
    uint32_t compression = 0;   // 4 characters in file order (a StreamValues marker)
};

// A "PEAK" chunk.
struct AiffPeakBlock {
    struct PeakPos {
        float value = 0.0f;
        uint32_t frame = 0;
    };
    uint32_t version = 0;
    uint32_t timeStamp = 0;
    ValArray<PeakPos> peaks;  // one per channel
};

// An "INST" chunk.
struct AiffInstBlock {
    struct Loop {
        uint16_t playMode = 0;
        uint16_t beginMarker = 0;
        uint16_t endMarker = 0;
    };
    uint8_t baseNote = 0;
    uint8_t detune = 0;
    uint8_t lowNote = 0;
    uint8_t highNote = 0;
    uint8_t lowVelocity = 0;
    uint8_t highVelocity = 0;
    int16_t gain = 0;
    Loop sustainLoop;
    Loop releaseLoop;
};

// The first 18 bytes of a "basc" chunk.
struct AiffBascBlock {
    uint32_t words[2] = {};
    uint16_t shorts[5] = {};
};

// The 80-bit IEEE 754 extended sample rate of a "COMM" chunk.
namespace AiffRate {

// Rates at or above 2^30 read as this.
inline constexpr int32_t kCap = 800000000;

// The integer part of the stored value: false for a negative, non-finite or zero value and
// for one below 1; values of 2^30 and more read as kCap.
bool Decode(unsigned char const bytes[10], int32_t* rate);

// A rate of 1 or more as the extended value (44100 gives 40 0E AC 44 00 00 00 00 00 00);
// rates below 1 are written as 1.0.
void Encode(int32_t rate, unsigned char bytes[10]);

}  // namespace AiffRate

// ---------------------------------------------------------------------------------------
class AiffFileReader : public AudioFileReader {
public:
    // The texts of the "APPL", "NAME", "AUTH", "ANNO" and "(c) " chunks; empty when absent.
    virtual String GetSoftwareUsed() const = 0;
    virtual String GetTitleName() const = 0;
    virtual String GetArtistName() const = 0;
    virtual String GetComment() const = 0;
    virtual String GetCopyright() const = 0;
};

class AiffFileWriter : public AudioFileWriter {
public:
    // Dither for the integer formats. True before WriteStart.
    virtual bool SetDither(bool dither) = 0;
    // Texts written as chunks after the samples by WriteEnd (the first 95 bytes of each
    // non-empty one); they may be set until then.
    virtual void SetSoftwareUsed(String const& text) = 0;
    virtual void SetTitleName(String const& text) = 0;
    virtual void SetArtistName(String const& text) = 0;
    virtual void SetComment(String const& text) = 0;
    virtual void SetCopyright(String const& text) = 0;

    // Makes the writer on a stream that AiffFileFormat::CreateWriter has checked (not null,
    // writable); the writer takes its own reference. Defined with the writer (aiffwriter.cpp).
    static AiffFileWriter* CreateInternal(Stream* stream);
};

// ---------------------------------------------------------------------------------------
// "AIFF" by "Apple/SGI", extensions ".aif" and ".aiff" (any letter case).
class AiffFileFormat : public AudioFileFormat {
public:
    String GetFormatName() const override;
    String GetCompanyName() const override;
    bool HasExtension(String const& ext) const override;
    String GetError() const override;
    // Covariant: the AIFF reader and writer with their own operations.
    AiffFileReader* CreateReader(Stream* stream) override;
    AiffFileWriter* CreateWriter(Stream* stream) override;
};

}  // namespace vok
