// Skin images for the controls' tests: a folder of image files with a resolver for the graphics
// test host that finds them by name (other names do not resolve). The image cache reads only a
// PNG's header, so the recording tests write headers; the gallery paints real PNGs with the test
// renderer.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/gmpi/drawing.h"
#include "platform/host/host_services.h"
#include "support/support.h"

namespace vokt {

// The first 24 bytes of a PNG of that size: signature and IHDR length, type, width and height.
std::vector<unsigned char> PngHeader(uint32_t width, uint32_t height);

class Skins {
public:
    // A file of a PNG header of that size under the name.
    void header(std::string const& name, uint32_t width, uint32_t height);
    // A real PNG of that size, painted by the function (transparent at first).
    void paint(std::string const& name, float width, float height, std::function<void(GmpiDrawing::Graphics&)> painter);
    // Resolves the names of files written here; every other name fails.
    vok::host::Resolver resolver() const;

private:
    TempDir dir_;
    std::vector<std::string> names_;
};

}  // namespace vokt
