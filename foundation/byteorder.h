// Fixed-order loads and stores of 16- and 32-bit words from byte images (file headers, blobs,
// buffers), independent of the machine's own byte order and of alignment.
#pragma once

#include <cstdint>

namespace vok::byteorder {

constexpr uint16_t LoadLittle16(unsigned char const* p) { return uint16_t(p[0] | p[1] << 8); }

constexpr uint32_t LoadLittle32(unsigned char const* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

constexpr uint32_t LoadBig32(unsigned char const* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

constexpr void StoreLittle32(unsigned char* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

}  // namespace vok::byteorder
