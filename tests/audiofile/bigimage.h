// Building big-endian file images (AIFF, AIFC, AU) for the reader tests; the rest of what
// the format tests share is in audiotest.h.
#pragma once

#include "audiofile/audiotest.h"
#include "foundation/audiofile/aifffile.h"
#include "foundation/audiofile/aufile.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vokt {

// The extended form of an integer rate of 1 or more.
inline BeBytes rate80(uint32_t rate) {
    int const log2 = 31 - __builtin_clz(rate);
    return BeBytes().extended(uint16_t(16383 + log2), uint64_t(rate) << (63 - log2));
}

// A "COMM" body: plain (no compression) or AIFC with a compression id and a counted name.
inline BeBytes commBody(unsigned channels, uint32_t frames, unsigned bits, uint32_t rate,
                        char const* compression = nullptr, std::string const& name = "") {
    BeBytes b;
    b.u16(channels).u32(frames).u16(bits).raw(rate80(rate).v);
    if (compression) {
        b.tag(compression).u8(unsigned(name.size())).text(name);
        if (!(name.size() & 1)) b.u8(0);  // count byte and characters padded to even
    }
    return b;
}

// An "SSND" body: offset, block size, the samples.
inline BeBytes ssndBody(std::vector<uint8_t> const& samples, uint32_t offset = 0) {
    return BeBytes().u32(offset).u32(0).raw(samples);
}

// "FORM", the size of what follows (or `size` when given), the form type, the chunks.
inline std::vector<uint8_t> form(BeBytes const& chunks, char const* type = "AIFF", int64_t size = -1) {
    BeBytes b;
    b.tag("FORM").u32(size >= 0 ? uint32_t(size) : uint32_t(chunks.v.size() + 4)).tag(type).raw(chunks.v);
    return b.v;
}

// A 24-byte AU header in either byte order, then the data bytes as given.
inline std::vector<uint8_t> auImage(bool bigEndian, uint32_t offset, uint32_t size, uint32_t encoding, uint32_t rate,
                                    uint32_t channels, std::vector<uint8_t> const& rest = {}) {
    if (bigEndian) {
        BeBytes b;
        b.tag(".snd").u32(offset).u32(size).u32(encoding).u32(rate).u32(channels).raw(rest);
        return b.v;
    }
    Bytes b;
    b.tag("dns.").u32(offset).u32(size).u32(encoding).u32(rate).u32(channels).raw(rest);
    return b.v;
}

}  // namespace vokt
