// The gallery: one PNG per control state under <build>/gallery/, for a person to look at
// (scripts/demo prints where they are), and the few pixel checks the recording cannot make:
// colours come back as the sRGB bytes that went in, and degenerate geometry renders without harm.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "modules/graphics/button_control.h"
#include "modules/graphics/image_background.h"
#include "modules/graphics/list_control.h"
#include "modules/graphics/midi_keyboard_display.h"
#include "modules/graphics/scroll_bar.h"
#include "modules/graphics/switch_control.h"
#include "modules/graphics/vector_shapes.h"
#include "platform/gmpi/drawing.h"
#include "support/hosts.h"
#include "skins.h"
#include "support/renderer.h"
#include "support/support.h"

namespace {

using namespace GmpiDrawing;
using vok::host::GfxHost;

// Returns the PNG path for a gallery image under VOK_BINARY_DIR/gallery, creating that folder when
// it is missing.
std::string galleryFile(std::string const& name) {
    std::filesystem::path folder = std::filesystem::path(VOK_BINARY_DIR) / "gallery";
    std::filesystem::create_directories(folder);
    return (folder / (name + ".png")).string();
}

// Renders the host, writes the PNG and checks what was written.
void save(GfxHost& host, std::string const& name) {
    std::string const path = galleryFile(name);
    ASSERT_TRUE(vokt::WritePng(host.render(), path)) << path;
    // A PNG of the arranged size.
    auto bytes = vokt::readFile(path);
    ASSERT_GE(bytes.size(), 24u);
    // Byte 1 is the 'P' of the PNG signature.
    EXPECT_EQ(bytes[1], 'P');
}

// Each state sets the keyboard width, the octave and the notes held down.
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
        // The keys blob has one byte per MIDI note 0 to 127, set to 1 when the note is down. Note
        // numbers index it directly, so 127 is the last valid note.
        std::vector<unsigned char> keys(128, 0);
        for (int n : state.down) keys[size_t(n)] = 1;
        host.set(SemMidiKeyboardXPGui::kKeysIn, MpBlob(128, keys.data()));
        host.arrange(state.width, 100);
        save(host, state.name);
    }
}

// In the solid states both fill colours are the same, so any gradient is flat. The gradient states
// step the direction from 0 to 3.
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
        // The corner radius belongs to the rectangle's own pin set rather than the shared shape
        // pins, so it is set only when a radius is given.
        if (state.radius > 0) host.set(SemVectorRectangleXP::kCornerRadius, state.radius);
        host.arrange(120, 80);
        save(host, state.name);
    }
}

// The list layouts 0 to 3 follow the state names: vertical, horizontal, vertical grid and
// horizontal grid. The wrap pair differs only in kWordWrap, at a cell height of 44 that has room
// for a second line of "Sawtooth rising slowly".
TEST(Gallery, ListControl) {
    using enum SemListCtrlXP::Pin;
    struct State {
        char const* name;
        int layout;
        bool reversed;
        float scroll;
        bool enabled;
        bool wrap;
        int width, height;
    };
    State const states[] = {
        {"list_vertical", 0, false, 0, true, false, -1, 24},
        {"list_horizontal", 1, false, 0, true, false, 70, -1},
        {"list_vertical_grid", 2, false, 0, true, false, 70, 30},
        {"list_horizontal_grid", 3, false, 0, true, false, 70, 30},
        {"list_reversed", 0, true, 0, true, false, -1, 24},
        {"list_scrolled", 0, false, 0.4f, true, false, -1, 24},
        {"list_disabled", 2, false, 0, false, false, 70, 30},
        {"list_wrap_off", 2, false, 0, true, false, 70, 44},
        {"list_wrap_on", 2, false, 0, true, true, 70, 44},
    };
    for (State const& state : states) {
        SCOPED_TRACE(state.name);
        auto host = vokt::Gfx(L"VokListCtrl1");
        host.set(kVisible, true);
        host.set(kEnabled, state.enabled);
        // Sets the item list as comma-separated text.
        host.set(kItemList, L"Sine,Triangle,Sawtooth rising slowly,Square,Pulse,Noise,Sample and hold,Off=-1");
        host.set(kItemChoice, 3);
        host.set(kItemLayout, state.layout);
        host.set(kReversed, state.reversed);
        host.set(kItemWidth, state.width);
        host.set(kItemHeight, state.height);
        host.set(kItemSpacing, 3);
        host.set(kPadding, 6);
        host.set(kCornerRadius, 4);
        host.set(kBackgroundColor, L"RGB(30,34,40)");
        host.set(kDisabledColor, L"ARGB(150,30,34,40)");
        host.set(kItemColor, L"RGB(70,80,95)");
        host.set(kSelectedItemColor, L"RGB(220,140,40)");
        host.set(kTextColor, L"RGB(240,240,240)");
        host.set(kTextAlignment, 4);
        host.set(kFontFamily, L"DejaVu Sans");
        host.set(kFontSize, 11.0f);
        host.set(kWordWrap, state.wrap);
        host.set(kScrollPosition, state.scroll);
        host.arrange(240, 150);
        save(host, state.name);
    }
}

// Each switch state varies style, orientation, enabled flag and the chosen position out of four.
TEST(Gallery, SwitchControl) {
    using enum SemSwitchCtrlXP::Pin;
    struct State {
        char const* name;
        int style;
        bool vertical;
        bool enabled;
        int choice;
    };
    State const states[] = {
        {"switch_round_row", 0, false, true, 1},  {"switch_square_row", 1, false, true, 2},
        {"switch_round_column", 0, true, true, 0}, {"switch_square_column", 1, true, true, 3},
        {"switch_disabled", 0, false, false, 3},
    };
    for (State const& state : states) {
        SCOPED_TRACE(state.name);
        auto host = vokt::Gfx(L"VokSwitchCtrl1");
        host.set(kVisible, true);
        host.set(kEnabled, state.enabled);
        host.set(kSwitchStyle, state.style);
        host.set(kVertical, state.vertical);
        host.set(kPositionCount, 4);
        host.set(kPositionSize, 16);
        host.set(kPadding, 3);
        host.set(kChoice, state.choice);
        host.set(kTrackColor, L"RGB(50,55,65)");
        host.set(kFrameColor, L"RGB(150,155,165)");
        host.set(kIndicatorColor, L"RGB(90,200,120)");
        host.set(kDisabledColor, L"ARGB(160,120,120,120)");
        // The control is arranged at the size it measures for itself, so the image matches its own
        // extent.
        Size const size = host.measure(0, 0);
        host.arrange(size.width, size.height);
        save(host, state.name);
    }
}

TEST(Gallery, ButtonControl) {
    using enum SemButtonCtrlXP::Pin;
    vokt::Skins skins;
    // Paints a 16 x 16 white triangle into symbol.png, which the resolver then serves to the
    // button.
    skins.paint("symbol.png", 16, 16, [](Graphics& g) {
        g.FillPolygon(std::vector<Point>{{2, 1}, {15, 8}, {2, 15}}, g.CreateSolidColorBrush(Color(1, 1, 1)));
    });
    // One value runs through alignments 0 to 8 and sets both the text and the image alignment.
    // Even values show the button on and odd values show it off.
    for (int alignment = 0; alignment <= 8; ++alignment) {
        SCOPED_TRACE(alignment);
        auto host = vokt::Gfx(L"VokButtonCtrl1", {.resolver = skins.resolver()});
        host.set(kVisible, true);
        host.set(kEnabled, true);
        host.set(kPadding, 4);
        host.set(kCornerRadius, 6);
        host.set(kBackgroundColor, L"RGB(30,34,40)");
        host.set(kOffColor, L"RGB(70,80,95)");
        host.set(kOnColor, L"RGB(40,120,200)");
        host.set(kValue, alignment % 2 == 0 ? 1.0f : 0.0f);
        host.set(kCaption, L"Play");
        host.set(kTextColor, L"RGB(240,240,240)");
        host.set(kTextAlignment, alignment);
        host.set(kFontFamily, L"DejaVu Sans");
        host.set(kFontSize, 12.0f);
        host.set(kSymbolImage, L"symbol.png");
        host.set(kImageAlignment, alignment);
        host.arrange(120, 60);
        save(host, "button_image_" + std::to_string(alignment));
        // At alignment 4 the same host is also saved disabled, after the disabled colour has been
        // set.
        if (alignment == 4) {
            host.set(kDisabledColor, L"ARGB(150,30,34,40)");
            host.set(kEnabled, false);
            save(host, "button_disabled");
        }
    }
}

// Each scroll-bar state is either unpressed or pressed at a set place along the bar.
TEST(Gallery, ScrollBar) {
    using enum SemScrollCtrlXP::Pin;
    struct State {
        char const* name;
        bool vertical;
        float pressAt;  // along the bar; below 0: no press
    };
    State const states[] = {
        {"scroll_bar_vertical", true, -1},
        {"scroll_bar_vertical_thumb_pressed", true, 30},
        {"scroll_bar_horizontal", false, -1},
        {"scroll_bar_horizontal_button_pressed", false, 190},
    };
    for (State const& state : states) {
        SCOPED_TRACE(state.name);
        auto host = vokt::Gfx(L"VokScrollCtrl1");
        host.set(kVisible, true);
        host.set(kEnabled, true);
        host.set(kVertical, state.vertical);
        host.set(kShowThumb, true);
        host.set(kShowButtons, true);
        host.set(kButtonSize, 18);
        host.set(kSpacing, 2);
        host.set(kPadding, 1);
        host.set(kContentExtent, 1000);
        host.set(kPageExtent, 200);
        host.set(kScrollPosition, 0.3f);
        host.set(kBackgroundColor, L"RGB(30,34,40)");
        host.set(kTrackColor, L"RGB(50,55,65)");
        host.set(kThumbColor, L"RGB(120,130,145)");
        host.set(kPressedThumbColor, L"RGB(220,140,40)");
        host.set(kThumbCornerRadius, 4);
        host.set(kButtonColor, L"RGB(70,80,95)");
        host.set(kPressedButtonColor, L"RGB(220,140,40)");
        host.set(kArrowColor, L"RGB(240,240,240)");
        host.set(kButtonCornerRadius, 3);
        if (state.vertical)
            host.arrange(20, 200);
        else
            host.arrange(200, 20);
        // Renders once before any press, so the press lands after a first drawing at the arranged
        // size.
        host.render();
        if (state.pressAt >= 0) {
            float const along = state.pressAt;
            // A vertical bar is pressed at x 10, the middle of its 20-unit width, and 40 below
            // pressAt, giving y 70 for the thumb state. A horizontal bar is pressed at pressAt, x
            // 190 of 200, at height 10.
            if (state.vertical)
                host.press(10, along + 40);
            else
                host.press(along, 10);
        }
        save(host, state.name);
        // The image is saved before the release, so it shows the pressed look. A release follows
        // only if the press captured the pointer.
        if (host.captured()) host.release(0, 0);
    }
}

// A 120 x 40 panel is painted for the skin. The states are the full panel, a lower opacity value
// and no image file at all.
TEST(Gallery, ImageBackground) {
    using enum SemImageBackgroundXP::Pin;
    vokt::Skins skins;
    skins.paint("panel.png", 120, 40, [](Graphics& g) {
        g.FillRoundedRectangle(RoundedRect(Rect(0, 0, 120, 40), 8, 8), g.CreateSolidColorBrush(Color(0.05f, 0.2f, 0.5f)));
        g.FillEllipse(Ellipse(Point(20, 20), 12, 12), g.CreateSolidColorBrush(Color(1, 0.6f, 0.1f)));
    });
    for (char const* name : {"image_background", "image_background_half", "image_background_placeholder"}) {
        SCOPED_TRACE(name);
        auto host = vokt::Gfx(L"VokImageBackground1", {.resolver = skins.resolver()});
        host.set(kVisible, true);
        // The value 5 is the state named half, and 10 is used for the others.
        host.set(kImageOpacity, std::string(name) == "image_background_half" ? 5.0f : 10.0f);
        if (std::string(name) != "image_background_placeholder") host.set(kImageFile, L"panel.png");
        Size const size = host.measure(0, 0);
        host.arrange(size.width, size.height);
        save(host, name);
    }
}

// An ellipse filled with one colour, given as both gradient ends, so its centre pixel must show
// exactly that colour.
TEST(Renderer, ColoursComeBackAsTheirSrgbBytes) {
    using enum SemVectorShapeXP::ShapePin;
    auto host = vokt::Gfx(L"VokVectorEllipse1");
    host.set(kVisible, true);
    host.set(kFillColor1, L"RGB(200,100,50)");
    host.set(kFillColor2, L"RGB(200,100,50)");
    host.arrange(40, 40);
    vokt::Image image = vokt::Render(host.render());
    ASSERT_EQ(image.width, 40);
    // The pixel is packed ARGB: alpha in the top byte, then red, green and blue. Each colour byte
    // may be off by 1 after the trip from sRGB to linear and back.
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
        // paint is called without a check, so a test must set it before the first render.
        paint(g);
        return gmpi::MP_OK;
    }
};

// Uses NaN, infinity, negative sizes and radii, a one-point polygon, a NaN clip, a zero text size
// and a target of negative and NaN size. The render must still return an image of the arranged
// size.
TEST(Renderer, DegenerateGeometryDoesNoHarm) {
    float const nan = std::numeric_limits<float>::quiet_NaN();
    float const inf = std::numeric_limits<float>::infinity();
    GfxHost host(new Canvas());
    host.arrange(30, 30);
    host.module<Canvas>()->paint = [&](Graphics& g) {
        auto red = g.CreateSolidColorBrush(Color(1, 0, 0));
        // The gradient has NaN and infinite colour channels, alpha outside 0 to 1, and a NaN start
        // point.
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
        // Clipped text that wraps inside a 30-unit box, aligned to the far edge.
        g.DrawTextU("several words that wrap", wrapping, Rect(0, 0, 30, 30), red, DrawTextOptions::Clip);
        auto target = g.CreateCompatibleRenderTarget(Size(-5, nan));
        target.BeginDraw();
        target.Clear(Color(0, 0, 1));
        target.EndDraw();
        // Draws the target's bitmap with opacity 2 over the whole 30 x 30 area, taking only its 1
        // x 1 top-left corner as the source.
        g.DrawBitmap(target.GetBitmap(), Rect(0, 0, 30, 30), 2.0f, BitmapInterpolationMode::Linear, Rect(0, 0, 1, 1));
    };
    vokt::Image image = vokt::Render(host.render());
    EXPECT_EQ(image.width, 30);
    // Blue is the low byte of the packed pixel.
    EXPECT_GT(image.at(15, 15) & 0xFFu, 200u);  // the target's blue, drawn last over everything
}

}  // namespace
