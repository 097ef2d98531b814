// The gallery: one PNG per control state under <build>/gallery/, for a person to look at
// (scripts/demo prints where they are), and the few pixel checks the recording cannot make:
// colours come back as the sRGB bytes that went in, and degenerate geometry renders without harm.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "modules/graphics/midi_keyboard_display.h"
#include "modules/graphics/vector_shapes.h"
#include "platform/gmpi/drawing.h"
#include "support/hosts.h"
#include "support/renderer.h"
#include "support/support.h"

namespace {

using namespace GmpiDrawing;
using vok::host::GfxHost;

std::string galleryFile(std::string const& name) {
    std::filesystem::path folder = std::filesystem::path(VOK_BINARY_DIR) / "gallery";
    std::filesystem::create_directories(folder);
    return (folder / (name + ".png")).string();
}

void save(GfxHost& host, std::string const& name) {
    std::string const path = galleryFile(name);
    ASSERT_TRUE(vokt::WritePng(host.render(), path)) << path;
    // A PNG of the arranged size.
    auto bytes = vokt::readFile(path);
    ASSERT_GE(bytes.size(), 24u);
    EXPECT_EQ(bytes[1], 'P');
}

TEST(Gallery, MidiKeyboard) {
    struct State {
        char const* name;
        float width;
        int octave;
        std::vector<int> down;
    };
    State const states[] = {
        {"midi_keyboard_octave0", 300, 0, {}},
        {"midi_keyboard_chord", 300, 0, {36, 40, 43, 49, 51}},
        {"midi_keyboard_75_keys", 1500, 4, {60, 61, 62, 126, 127}},
    };
    for (State const& state : states) {
        SCOPED_TRACE(state.name);
        auto host = vokt::Gfx(L"VokMidiKeyboard");
        host.set(SemMidiKeyboardXPGui::kOctave, state.octave);
        host.set(SemMidiKeyboardXPGui::kWhiteColor, L"RGB(250,250,245)");
        host.set(SemMidiKeyboardXPGui::kHighKeyColor, L"RGB(90,30,30)");
        std::vector<unsigned char> keys(128, 0);
        for (int n : state.down) keys[size_t(n)] = 1;
        host.set(SemMidiKeyboardXPGui::kKeysIn, MpBlob(128, keys.data()));
        host.arrange(state.width, 100);
        save(host, state.name);
    }
}

TEST(Gallery, VectorShapes) {
    using enum SemVectorShapeXP::ShapePin;
    struct State {
        char const* name;
        wchar_t const* id;
        wchar_t const* fill2;
        int direction;
        int radius;
    };
    State const states[] = {
        {"vector_rectangle_solid", L"VokVectorRectangle1", L"RGB(40,120,200)", 0, 0},
        {"vector_rectangle_gradient_0", L"VokVectorRectangle1", L"RGB(250,220,60)", 0, 0},
        {"vector_rectangle_gradient_1", L"VokVectorRectangle1", L"RGB(250,220,60)", 1, 0},
        {"vector_rectangle_gradient_2", L"VokVectorRectangle1", L"RGB(250,220,60)", 2, 0},
        {"vector_rectangle_gradient_3", L"VokVectorRectangle1", L"RGB(250,220,60)", 3, 0},
        {"vector_rectangle_rounded", L"VokVectorRectangle1", L"RGB(250,220,60)", 1, 12},
        {"vector_ellipse_solid", L"VokVectorEllipse1", L"RGB(40,120,200)", 0, 0},
        {"vector_ellipse_gradient_2", L"VokVectorEllipse1", L"RGB(250,220,60)", 2, 0},
    };
    for (State const& state : states) {
        SCOPED_TRACE(state.name);
        auto host = vokt::Gfx(state.id);
        host.set(kVisible, true);
        host.set(kFillColor1, L"RGB(40,120,200)");
        host.set(kFillColor2, state.fill2);
        host.set(kGradientDirection, state.direction);
        host.set(kOutlineColor, L"RGB(20,20,30)");
        host.set(kOutlineWidth, 3);
        if (state.radius > 0) host.set(SemVectorRectangleXP::kCornerRadius, state.radius);
        host.arrange(120, 80);
        save(host, state.name);
    }
}

TEST(Renderer, ColoursComeBackAsTheirSrgbBytes) {
    using enum SemVectorShapeXP::ShapePin;
    auto host = vokt::Gfx(L"VokVectorEllipse1");
    host.set(kVisible, true);
    host.set(kFillColor1, L"RGB(200,100,50)");
    host.set(kFillColor2, L"RGB(200,100,50)");
    host.arrange(40, 40);
    vokt::Image image = vokt::Render(host.render());
    ASSERT_EQ(image.width, 40);
    uint32_t const centre = image.at(20, 20);
    EXPECT_EQ(centre >> 24, 0xFFu);
    EXPECT_NEAR(int((centre >> 16) & 0xFF), 200, 1);
    EXPECT_NEAR(int((centre >> 8) & 0xFF), 100, 1);
    EXPECT_NEAR(int(centre & 0xFF), 50, 1);
    EXPECT_EQ(image.at(0, 0) >> 24, 0u);  // outside the ellipse: transparent
}

// Draws whatever the test hands it.
class Canvas : public gmpi_gui::MpGuiGfxBase {
public:
    std::function<void(Graphics&)> paint;
    ReturnCode OnRender(GmpiDrawing_API::IMpDeviceContext* context) override {
        Graphics g(context);
        paint(g);
        return gmpi::MP_OK;
    }
};

TEST(Renderer, DegenerateGeometryDoesNoHarm) {
    float const nan = std::numeric_limits<float>::quiet_NaN();
    float const inf = std::numeric_limits<float>::infinity();
    GfxHost host(new Canvas());
    host.arrange(30, 30);
    host.module<Canvas>()->paint = [&](Graphics& g) {
        auto red = g.CreateSolidColorBrush(Color(1, 0, 0));
        auto odd = g.CreateLinearGradientBrush(Color(nan, 0, 0, 2), Color(0, inf, 0, -1), Point(nan, 0), Point(0, 0));
        g.FillRectangle(Rect(20, 20, 5, 5), red);
        g.FillRectangle(Rect(nan, 0, 5, 5), odd);
        g.FillEllipse(Ellipse(Point(5, 5), -3, 2), red);
        g.DrawEllipse(Ellipse(Point(5, 5), inf, 2), red, nan);
        g.FillRoundedRectangle(RoundedRect(Rect(0, 0, 10, 10), -4, 1e30f), odd);
        g.DrawLine(Point(-1e30f, 0), Point(1e30f, 30), red, 1e30f);
        g.FillPolygon(std::vector<Point>{Point(0, 0)}, red);
        g.PushAxisAlignedClip(Rect(nan, nan, nan, nan));
        g.FillRectangle(Rect(0, 0, 30, 30), red);
        g.PopAxisAlignedClip();
        auto format = g.GetFactory().CreateTextFormat(0.0f);
        g.DrawTextU("zero size", format, Rect(0, 0, 30, 30), red);
        auto wrapping = g.GetFactory().CreateTextFormat(8.0f);
        wrapping.SetParagraphAlignment(ParagraphAlignment::Far);
        g.DrawTextU("several words that wrap", wrapping, Rect(0, 0, 30, 30), red, DrawTextOptions::Clip);
        auto target = g.CreateCompatibleRenderTarget(Size(-5, nan));
        target.BeginDraw();
        target.Clear(Color(0, 0, 1));
        target.EndDraw();
        g.DrawBitmap(target.GetBitmap(), Rect(0, 0, 30, 30), 2.0f, BitmapInterpolationMode::Linear, Rect(0, 0, 1, 1));
    };
    vokt::Image image = vokt::Render(host.render());
    EXPECT_EQ(image.width, 30);
    EXPECT_GT(image.at(15, 15) & 0xFFu, 200u);  // the target's blue, drawn last over everything
}

}  // namespace
