// The pixel size of a PNG image from its first bytes: the 8-byte signature, then the IHDR chunk
// (length 13, "IHDR", width and height as big-endian 32-bit numbers). Nothing past those 24 bytes
// is read. A short, foreign or broken header, a zero side or a side above 2^31 - 1 (the format's
// limit) gives no size.
// Ownership: plain values. Threading: pure functions; the file form opens and closes its file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/gmpi/drawing_types.h"

namespace gmpi {

inline constexpr size_t kPngHeaderBytes = 24;

std::optional<GmpiDrawing::SizeU> PngSizeFromHeader(unsigned char const* bytes, size_t size);
// Reads at most kPngHeaderBytes of the file at the UTF-8 path.
std::optional<GmpiDrawing::SizeU> PngSizeOfFile(std::string const& path);

}  // namespace gmpi
