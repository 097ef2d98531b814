// Building WAV file images for the reader tests, and opening them through the format on a
// memory stream.
#pragma once

#include "audiofile/audiotest.h"
#include "foundation/audiofile/wavfile.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace vokt {

// A plain "fmt " body; block align defaults to channels x bytes per sample.
inline Bytes fmtBody(unsigned tag, unsigned channels, uint32_t rate, unsigned bits, int blockAlign = -1) {
    unsigned const align = blockAlign >= 0 ? unsigned(blockAlign) : channels * ((bits + 7) / 8);
    return Bytes().u16(tag).u16(channels).u32(rate).u32(rate * align).u16(align).u16(bits);
}

// An extensible "fmt " body whose sub-format is the GUID of `subTag` (or the given first word
// with a foreign tail when foreign is set).
inline Bytes fmtExtensibleBody(unsigned subTag, unsigned channels, uint32_t rate, unsigned bits,
                               bool foreign = false) {
    Bytes b = fmtBody(0xFFFE, channels, rate, bits);
    b.u16(22).u16(bits).u32(channels == 2 ? 3 : 0).u32(subTag).u16(0).u16(0x10);
    uint8_t const tail[8] = {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, foreign ? uint8_t(0x72) : uint8_t(0x71)};
    for (uint8_t t : tail) b.u8(t);
    return b;
}

// "RIFF", the size of what follows (or `riffSize` when given), "WAVE", the chunks.
inline std::vector<uint8_t> riff(Bytes const& chunks, int64_t riffSize = -1) {
    Bytes b;
    b.tag("RIFF").u32(riffSize >= 0 ? uint32_t(riffSize) : uint32_t(chunks.v.size() + 4)).tag("WAVE").raw(chunks.v);
    return b.v;
}

// A canonical file: "fmt " then "data" with the given sample bytes.
inline std::vector<uint8_t> simpleWav(unsigned tag, unsigned channels, uint32_t rate, unsigned bits,
                                      std::vector<uint8_t> const& samples) {
    return riff(Bytes().chunk("fmt ", fmtBody(tag, channels, rate, bits)).chunk("data", Bytes{samples}));
}

using ReaderPtr = std::unique_ptr<vok::WaveFileReader, ReleaseReader>;

// The image (after `base` bytes of other data, and followed by `tail` more) in a read-only
// memory stream, positioned at the image, and the WAV reader made on it.
using Opened = OpenedImage<vok::WaveFileFormat>;

inline Opened openWav(std::vector<uint8_t> const& image, size_t base = 0, size_t tail = 0) {
    return openImage<vok::WaveFileFormat>(image, base, tail);
}

}  // namespace vokt
