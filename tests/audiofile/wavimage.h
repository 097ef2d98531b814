// Building WAV file images byte by byte for the reader tests, and opening them through the
// format on a memory stream.
#pragma once

#include "foundation/audiofile/wavfile.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace vokt {

// Little-endian bytes appended in order.
struct Bytes {
    std::vector<uint8_t> v;

    Bytes& tag(char const* four) {
        v.insert(v.end(), four, four + 4);
        return *this;
    }
    Bytes& u8(unsigned x) {
        v.push_back(uint8_t(x));
        return *this;
    }
    Bytes& u16(unsigned x) { return u8(x).u8(x >> 8); }
    Bytes& u32(uint32_t x) { return u16(x & 0xFFFF).u16(x >> 16); }
    Bytes& f32(float x) {
        uint32_t bits;
        std::memcpy(&bits, &x, 4);
        return u32(bits);
    }
    Bytes& zeros(size_t n, uint8_t value = 0) {
        v.insert(v.end(), n, value);
        return *this;
    }
    Bytes& raw(std::vector<uint8_t> const& bytes) {
        v.insert(v.end(), bytes.begin(), bytes.end());
        return *this;
    }
    // id, size of the body (or `size` when given), the body, and a pad byte after an odd body.
    Bytes& chunk(char const* id, Bytes const& body, bool pad = true, int64_t size = -1) {
        tag(id).u32(size >= 0 ? uint32_t(size) : uint32_t(body.v.size())).raw(body.v);
        if (pad && (body.v.size() & 1)) u8(0);
        return *this;
    }
};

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

struct ReleaseReader {
    void operator()(vok::AudioFileReader* r) const {
        if (r) r->Release();
    }
};
using ReaderPtr = std::unique_ptr<vok::WaveFileReader, ReleaseReader>;

// The image (after `base` bytes of other data, and followed by `tail` more) in a read-only
// memory stream, positioned at the image, and the WAV reader made on it.
struct Opened {
    vok::RefPtr<vok::Stream> stream;
    ReaderPtr reader;
    std::string error;  // the format's error text after CreateReader
};

inline Opened openWav(std::vector<uint8_t> const& image, size_t base = 0, size_t tail = 0) {
    std::vector<uint8_t> all(base, 0xEE);
    all.insert(all.end(), image.begin(), image.end());
    all.insert(all.end(), tail, 0xDD);
    Opened o;
    o.stream = new vok::MemoryStream(all.data(), (long long)all.size(), vok::Stream::kRead);
    o.stream->SetPosition((long long)base, vok::Stream::kFromBeginning);
    vok::WaveFileFormat format;
    o.reader.reset(format.CreateReader(o.stream.Get()));
    o.error = (char const*)format.GetError();
    return o;
}

}  // namespace vokt
