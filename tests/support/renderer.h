// The test renderer: turns a Recording of the graphics test host into pixels with cairo, so that
// a person can look at a control (the gallery) and a test can read a pixel where the recording
// alone cannot show a fault. Colours go back from linear light to sRGB; gradients, clips, text
// (the format's family through fontconfig, bold weight, alignment, word wrap, clip option), skin
// PNGs and off-screen targets are drawn; geometry that cannot be drawn (NaN, infinite, negative
// radii) is skipped, never a crash. Tests only: neither the bundle nor vokhost uses it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/host/recording_graphics.h"

namespace vokt {

// Pixels of a rendered recording: width x height, each 0xAARRGGBB (sRGB, not premultiplied).
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// Renders over a background colour (0xAARRGGBB; transparent by default). Sides are the
// recording's size, rounded, at least 1 and at most 4096.
Image Render(vok::host::Recording const& recording, uint32_t background = 0);
// Renders and writes a PNG; false when the file cannot be written.
bool WritePng(vok::host::Recording const& recording, std::string const& path, uint32_t background = 0xFFFFFFFFu);

}  // namespace vokt
