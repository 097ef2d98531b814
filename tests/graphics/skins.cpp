/*
 * Writes skin files into a temporary folder for the graphics tests and records each name, so the
 * resolver answers only for those names. A header file holds just the 24 bytes PngHeader builds; a
 * painted file comes from a one-off host whose module runs the given function in OnRender, and
 * that render's recording is written out as a PNG.
 */
#include "skins.h"

#include <algorithm>
#include <optional>

#include <gtest/gtest.h>

#include "platform/gmpi/gfx_base.h"
#include "platform/host/gfx_host.h"
#include "support/renderer.h"

namespace vokt {

namespace {

// Draws whatever it is handed.
class Painter final : public gmpi_gui::MpGuiGfxBase {
public:
    std::function<void(GmpiDrawing::Graphics&)> paint;
    ReturnCode OnRender(GmpiDrawing_API::IMpDeviceContext* context) override {
        GmpiDrawing::Graphics g(context);
        if (paint) paint(g);
        return gmpi::MP_OK;
    }
};

}  // namespace

std::vector<unsigned char> PngHeader(uint32_t width, uint32_t height) {
    // Eight signature bytes, the IHDR chunk's length of 13 as four big-endian bytes, then the
    // chunk type.
    std::vector<unsigned char> bytes = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    for (uint32_t v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back((unsigned char)(v >> shift));
    return bytes;
}

void Skins::header(std::string const& name, uint32_t width, uint32_t height) {
    writeFile(dir_.file(name), PngHeader(width, height));
    names_.push_back(name);
}

void Skins::paint(std::string const& name, float width, float height,
                  std::function<void(GmpiDrawing::Graphics&)> painter) {
    auto* part = new Painter();
    part->paint = std::move(painter);
    vok::host::GfxHost host(part);
    host.arrange(width, height);
    ASSERT_TRUE(WritePng(host.render(), dir_.file(name), 0)) << name;
    names_.push_back(name);
}

vok::host::Resolver Skins::resolver() const {
    return [this](std::wstring const& name) -> std::optional<std::wstring> {
        // Narrows by casting each wide character, which keeps plain ASCII names unchanged; the
        // lambda holds this, so the Skins must outlive the resolver.
        std::string const narrow(name.begin(), name.end());
        if (std::find(names_.begin(), names_.end(), narrow) == names_.end()) return std::nullopt;
        std::string const path = dir_.file(narrow);
        return std::wstring(path.begin(), path.end());
    };
}

}  // namespace vokt
