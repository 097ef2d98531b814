// WAV files (RIFF "WAVE"): the format object, the reader and writer interfaces, and the
// chunk layout that the reader (wavreader.cpp) and the writer (wavwriter.cpp) share.
//
// Layout (all integers little-endian): "RIFF", uint32 size of the rest of the file, then
// "WAVE" standing as an id of its own; then chunks of a 4-character id, a uint32 size that
// counts the bytes after the size field, and the content:
//
//   "fmt "  uint16 tag, uint16 channels, uint32 rate, uint32 bytes per second, uint16 block
//           align, uint16 bits per sample; extensible (tag 0xFFFE, 40 bytes) adds uint16
//           extension size (22), uint16 valid bits, uint32 channel mask, 16-byte sub-format
//           GUID (uint32, uint16, uint16, 8 bytes)
//   "fact"  uint32 frames
//   "PEAK"  uint32 version, uint32 time stamp, per channel float32 peak and uint32 frame
//   "cue "  uint32 point count, then six uint32 per point
//   "smpl"  sampler data (passed over)
//   "data"  the interleaved samples
//
// Errors go to vok::WaveFileError (audiofile.h), every text beginning "WaveFile: ".
#pragma once

#include "foundation/audiofile/audiofile.h"
#include "foundation/streamvalues.h"

#include <cstdint>

namespace vok {

namespace WaveChunk {

inline constexpr unsigned int kRiff = StreamValues::Marker("RIFF");
inline constexpr unsigned int kWave = StreamValues::Marker("WAVE");
inline constexpr unsigned int kFmt = StreamValues::Marker("fmt ");
inline constexpr unsigned int kFact = StreamValues::Marker("fact");
inline constexpr unsigned int kPeak = StreamValues::Marker("PEAK");
inline constexpr unsigned int kCue = StreamValues::Marker("cue ");
inline constexpr unsigned int kSmpl = StreamValues::Marker("smpl");
inline constexpr unsigned int kData = StreamValues::Marker("data");

// Format tags of the "fmt " chunk.
inline constexpr uint16_t kTagPcm = 1;
inline constexpr uint16_t kTagFloat = 3;
inline constexpr uint16_t kTagALaw = 6;
inline constexpr uint16_t kTagULaw = 7;
inline constexpr uint16_t kTagExtensible = 0xFFFE;

// Size of the plain and of the extensible "fmt " chunk content.
inline constexpr uint32_t kFmtSize = 16;
inline constexpr uint32_t kFmtExtensibleSize = 40;
inline constexpr uint16_t kExtensionSize = 22;

}  // namespace WaveChunk

// The 16-byte sub-format GUID of an extensible "fmt " chunk.
struct WaveGuid {
    uint32_t data1 = 0;
    uint16_t data2 = 0;
    uint16_t data3 = 0;
    uint8_t data4[8] = {};

    friend bool operator==(WaveGuid const&, WaveGuid const&) = default;

    // The GUID of a plain format tag (PCM 1, float 3, A-law 6, mu-law 7): the tag, then
    // 0000-0010-8000-00AA00389B71. In file order: 01 00 00 00 00 00 10 00 80 00 00 AA 00 38 9B 71.
    static constexpr WaveGuid ForTag(uint16_t tag) {
        return WaveGuid{tag, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
    }
};

// The "fmt " chunk as read.
struct WaveFmtBlock {
    uint16_t formatTag = 0;
    uint16_t channels = 0;
    int32_t sampleRate = 0;
    int32_t bytesPerSecond = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 0;
    uint16_t extensionSize = 0;
    uint16_t validBits = 0;
    uint32_t channelMask = 0;
    WaveGuid subFormat;
};

// The peak of one channel from a "PEAK" chunk.
struct WavePeakBlock {
    struct PeakPos {
        float value = 0.0f;
        uint32_t frame = 0;
    };
};

// One point of a "cue " chunk, six uint32 in file order.
struct WaveFileCuePoint {
    uint32_t identifier = 0;
    uint32_t position = 0;     // play-order position
    uint32_t chunkId = 0;      // id of the chunk holding the point
    uint32_t chunkStart = 0;
    uint32_t blockStart = 0;
    uint32_t sampleOffset = 0;
};

// ---------------------------------------------------------------------------------------
class WaveFileReader : public AudioFileReader {
public:
    virtual int32_t GetCuePointCount() const = 0;
    // Point 0 ... count - 1 in file order; null for any other index.
    virtual WaveFileCuePoint const* GetCuePoint(int index) const = 0;
};

class WaveFileWriter : public AudioFileWriter {
public:
    // Plain (16-byte) or extensible (40-byte) "fmt " chunk. Always true before WriteStart.
    virtual bool SetExtensible(bool extensible) = 0;
    // Dither for the integer formats. True before WriteStart.
    virtual bool SetDither(bool dither) = 0;

    // Makes the writer on a stream that WaveFileFormat::CreateWriter has checked (not null,
    // writable); the writer takes its own reference. Defined with the writer (wavwriter.cpp).
    static WaveFileWriter* CreateInternal(Stream* stream);
};

// ---------------------------------------------------------------------------------------
// "WAVE" by "Microsoft", extensions ".wav" and ".wave" (any letter case).
class WaveFileFormat : public AudioFileFormat {
public:
    String GetFormatName() const override;
    String GetCompanyName() const override;
    bool HasExtension(String const& ext) const override;
    String GetError() const override;
    // Covariant: the WAV reader and writer with their own operations.
    WaveFileReader* CreateReader(Stream* stream) override;
    WaveFileWriter* CreateWriter(Stream* stream) override;
};

}  // namespace vok
