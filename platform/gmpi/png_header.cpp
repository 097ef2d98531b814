/*
 * Reads a PNG image's width and height from its first 24 bytes, in memory or at the start of a
 * file. The file form passes what it read, possibly fewer bytes, to the memory form, which checks
 * every field before giving a size.
 */
#include "platform/gmpi/png_header.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

namespace gmpi {

namespace {

// Most significant byte first: 00 00 01 00 gives 256.
uint32_t bigEndian32(unsigned char const* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr uint32_t kMaxSide = 0x7FFFFFFF;

}  // namespace

std::optional<GmpiDrawing::SizeU> PngSizeFromHeader(unsigned char const* bytes, size_t size) {
    if (bytes == nullptr || size < kPngHeaderBytes) return std::nullopt;
    if (std::memcmp(bytes, kSignature, sizeof kSignature) != 0) return std::nullopt;
    // The first chunk must declare 13 bytes of data and the IHDR type.
    if (bigEndian32(bytes + 8) != 13 || std::memcmp(bytes + 12, "IHDR", 4) != 0) return std::nullopt;
    uint32_t width = bigEndian32(bytes + 16);
    uint32_t height = bigEndian32(bytes + 20);
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide) return std::nullopt;
    return GmpiDrawing::SizeU{width, height};
}

std::optional<GmpiDrawing::SizeU> PngSizeOfFile(std::string const& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;  // no directory or pipe
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return std::nullopt;
    unsigned char header[kPngHeaderBytes];
    // A file shorter than the header leaves got below 24, which the size check refuses.
    size_t got = std::fread(header, 1, sizeof header, file);
    std::fclose(file);
    return PngSizeFromHeader(header, got);
}

}  // namespace gmpi
