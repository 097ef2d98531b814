// The button control: toggle and momentary presses, the face, the symbol image on the nine
// places with the caption rectangle it leaves, the caption's format, and the disabled veil.
#include <gtest/gtest.h>

#include <vector>

#include "modules/graphics/button_control.h"
#include "skins.h"
#include "support/hosts.h"
#include "support/renderer.h"

namespace {

using namespace GmpiDrawing;
using enum SemButtonCtrlXP::Pin;
using vok::host::DrawCall;
using vok::host::DrawOp;
using vok::host::GfxHost;
using vok::host::Recording;

constexpr wchar_t kId[] = L"VokButtonCtrl1";
// Place sets these two colours as RGB text, and the tests compare brush colours against them, so
// they must match the strings in Place.
Color const kOn = Color::FromArgb(0xFF00FF00u);
Color const kOff = Color::FromArgb(0xFF808080u);

// Shows and enables the control and sets the face colours; the padding insets the button from the
// arranged rectangle. Tests render after this before relying on a button rectangle for presses.
void Place(GfxHost& host, float width = 100, float height = 40, int padding = 0) {
    host.set(kVisible, true);
    host.set(kEnabled, true);
    host.set(kPadding, padding);
    host.set(kOnColor, L"RGB(0,255,0)");
    host.set(kOffColor, L"RGB(128,128,128)");
    host.arrange(width, height);
}

// Presses and releases at the point; what the value pin received.
std::vector<float> Click(GfxHost& host, float x, float y) {
    // Clearing first makes the returned list hold only what this one press and release sent.
    host.clearTransmits();
    host.press(x, y);
    host.release(x, y);
    return host.transmitted<float>(kValue);
}

TEST(ButtonControl, ToggleAndMomentary) {
    auto host = vokt::Gfx(kId);
    Place(host);
    host.render();
    // A toggle button flips the value on each press, 0 to 1 and then back to 0, with one transmit
    // per click.
    EXPECT_EQ(Click(host, 50, 20), std::vector<float>{1.0f});
    EXPECT_EQ(Click(host, 50, 20), std::vector<float>{0.0f});
    host.clearTransmits();
    EXPECT_EQ(host.press(50, 20), gmpi::MP_OK);
    EXPECT_EQ(host.transmitted<bool>(kMouseDown), std::vector<bool>{true});
    EXPECT_EQ(host.release(500, 500), gmpi::MP_OK);  // outside: ends the press all the same
    EXPECT_EQ(host.transmitted<bool>(kMouseDown), (std::vector<bool>{true, false}));

    // In momentary mode the press sends 1 and the release sends 0, so one click yields two
    // transmits.
    host.set(kMomentary, true);
    host.set(kValue, 0.0f);
    EXPECT_EQ(Click(host, 50, 20), (std::vector<float>{1.0f, 0.0f}));
    host.clearTransmits();
    host.press(50, 20);
    host.set(kValue, 0.0f);  // the host sets 0 while held: the release writes nothing
    host.release(50, 20);
    EXPECT_EQ(host.transmitted<float>(kValue), std::vector<float>{1.0f});

    // 0.7 is off: drawn in the off colour, and a toggle press writes 1.
    host.set(kMomentary, false);
    host.set(kValue, 0.7f);
    // With no background colour set, the first call is the face fill.
    EXPECT_EQ(host.render().calls[0].brush.color, kOff);
    EXPECT_EQ(Click(host, 50, 20), std::vector<float>{1.0f});
    EXPECT_EQ(host.render().calls[0].brush.color, kOn);
    host.set(kValue, 3.0f);  // on: a toggle press writes 0
    EXPECT_EQ(Click(host, 50, 20), std::vector<float>{0.0f});
}

TEST(ButtonControl, PressesOutsideTheButtonOrRefused) {
    auto host = vokt::Gfx(kId);
    Place(host, 100, 40, 5);
    EXPECT_EQ(host.press(50, 20), gmpi::MP_OK);  // before the first render: no button yet
    EXPECT_TRUE(host.captured());
    EXPECT_EQ(host.release(50, 20), gmpi::MP_OK);
    // After the render, the button is the rectangle inset by the padding of 5, so (2, 2) is
    // outside it. The press is still answered and captured, but it starts nothing.
    host.render();
    EXPECT_EQ(host.press(2, 2), gmpi::MP_OK);  // the padding
    EXPECT_TRUE(host.captured());
    // Moves during a press that missed the button are not handled.
    EXPECT_EQ(host.move(50, 20), gmpi::MP_UNHANDLED);
    EXPECT_EQ(host.release(50, 20), gmpi::MP_OK);
    EXPECT_TRUE(host.transmits(kValue).empty());
    EXPECT_TRUE(host.transmits(kMouseDown).empty());
    // Capture already ended with the first release, so a second release is unhandled.
    EXPECT_EQ(host.release(50, 20), gmpi::MP_UNHANDLED);
    EXPECT_EQ(host.press(50, 20, 0x20), gmpi::MP_UNHANDLED);
    // A disabled control refuses the press but still answers the tooltip and the context menu.
    host.set(kEnabled, false);
    EXPECT_EQ(host.press(50, 20), gmpi::MP_UNHANDLED);
    EXPECT_FALSE(host.captured());
    host.set(kToolTip, L"Run");
    host.set(kMenuItems, L"Learn");
    EXPECT_EQ(host.toolTip(1, 1).text, "Run");
    EXPECT_EQ(host.menu(1, 1).items.size(), 1u);
    host.set(kEnabled, true);
    // A hidden control refuses presses, gives no tooltip and draws nothing, even when enabled.
    host.set(kVisible, false);
    EXPECT_EQ(host.press(50, 20), gmpi::MP_UNHANDLED);
    EXPECT_EQ(host.toolTip(1, 1).code, gmpi::MP_NO_TOOLTIP);
    EXPECT_TRUE(host.render().drewNothing());
}

TEST(ButtonControl, FaceBackgroundAndVeil) {
    auto host = vokt::Gfx(kId);
    Place(host, 100, 40, 4);
    host.set(kBackgroundColor, L"RGB(1,2,3)");
    host.set(kDisabledColor, L"ARGB(128,0,0,0)");
    host.set(kCornerRadius, 6);
    host.set(kEnabled, false);
    // Padding 4 on a 100 by 40 control leaves the button at (4, 4, 96, 36).
    Rect const button(4, 4, 96, 36);
    Recording r = host.render();
    // Disabled drawing makes three calls. The background covers the whole control, the face is a
    // rounded rectangle in the off colour because the value is 0, and the veil covers the same
    // rounded rectangle.
    ASSERT_EQ(r.calls.size(), 3u) << r.describe();
    EXPECT_EQ(r.calls[0].rect, Rect(0, 0, 100, 40));
    EXPECT_EQ(r.calls[1].op, DrawOp::FillRoundedRectangle);
    EXPECT_EQ(r.calls[1].rounded, RoundedRect(button, 6, 6));
    EXPECT_EQ(r.calls[1].brush.color, kOff);
    EXPECT_EQ(r.calls[2].rounded, RoundedRect(button, 6, 6));
    // The veil's alpha is the ARGB 128 scaled by 1/255, compared exactly.
    EXPECT_EQ(r.calls[2].brush.color.a, 128.0f * (1.0f / 255.0f));

    // Off colour that is no colour: no face while off. On colour that is no colour: the last
    // valid one, or transparent when none came.
    host.set(kEnabled, true);
    host.set(kCornerRadius, 0);
    // An empty background and an unreadable off colour, with the value at 0, leave nothing to
    // draw.
    host.set(kBackgroundColor, L"");
    host.set(kOffColor, L"nonsense");
    EXPECT_TRUE(host.render().drewNothing());
    host.set(kValue, 1.0f);
    // The earlier valid on colour survives the unreadable text. With radius 0 the face is a plain
    // rectangle.
    host.set(kOnColor, L"nonsense");
    r = host.render();
    ASSERT_EQ(r.calls.size(), 1u);
    EXPECT_EQ(r.calls[0].op, DrawOp::FillRectangle);
    EXPECT_EQ(r.calls[0].brush.color, kOn);
    // A fresh control that never got an on colour fills its face with transparent black.
    auto fresh = vokt::Gfx(kId);
    fresh.set(kVisible, true);
    fresh.set(kValue, 1.0f);
    fresh.arrange(10, 10);
    EXPECT_EQ(fresh.render().calls[0].brush.color, Color(0, 0, 0, 0));
}

// PlaceSymbol is checked directly. Alignments 0 to 8 form a grid with row a / 3 and column a % 3,
// and two out-of-range alignments land at (0, 0). Each is paired with every caption alignment from
// -1 to 9.
TEST(ButtonControl, SymbolPlacesAndTheCaptionRectangle) {
    Rect const button(10, 10, 110, 60);
    SizeU const image{20, 10};
    struct Case {
        int alignment;
        Point at;
    };
    // cx = 10 + 50 - 10, cy = 10 + 25 - 5.
    Case const cases[] = {{0, {10, 10}}, {1, {50, 10}}, {2, {90, 10}}, {3, {10, 30}}, {4, {50, 30}},
                          {5, {90, 30}}, {6, {10, 50}}, {7, {50, 50}}, {8, {90, 50}}, {9, {0, 0}},
                          {-1, {0, 0}}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.alignment);
        for (int text = -1; text <= 9; ++text) {
            SCOPED_TRACE(text);
            auto const place = vok::gfx::PlaceSymbol(button, image, c.alignment, text);
            EXPECT_EQ(place.topLeft, c.at);
            Rect expected = button;
            // The caption shrinks only when its alignment lies in the symbol's row. A left-column
            // symbol pushes the caption's left edge past the 20-wide image to 30, and a
            // right-column symbol pulls the right edge to 90. For example, alignment 3 with text 5
            // gives left 30, while alignment 4 or a different row keeps the whole button.
            bool const sameRow = c.alignment >= 0 && c.alignment <= 8 && text >= 0 && text <= 8 &&
                                 text / 3 == c.alignment / 3;
            if (sameRow && c.alignment % 3 == 0) expected.left = 30;
            if (sameRow && c.alignment % 3 == 2) expected.right = 90;
            EXPECT_EQ(place.caption, expected);
        }
    }
    // Odd widths halve in whole pixels: 7 wide in 0 .. 20 starts at 10 - 3.
    EXPECT_EQ(vok::gfx::PlaceSymbol(Rect(0, 0, 20, 20), SizeU{7, 7}, 4, 4).topLeft, Point(7, 7));
}

TEST(ButtonControl, SymbolAndCaptionDrawn) {
    vokt::Skins skins;
    skins.header("play.png", 16, 12);
    // The skins give the resolver a play.png whose size, 16 by 12, reappears below as the bitmap's
    // source rectangle.
    auto host = vokt::Gfx(kId, {.resolver = skins.resolver()});
    Place(host, 100, 40, 2);
    host.set(kOffColor, L"");
    host.set(kSymbolImage, L"play.png");
    EXPECT_TRUE(host.module<SemButtonCtrlXP>()->hasSymbol());
    host.set(kImageAlignment, 0);
    host.set(kCaption, L"Play");
    host.set(kTextColor, L"RGB(255,255,255)");
    host.set(kFontFamily, L"Sans");
    host.set(kFontSize, 12.0f);
    host.set(kWordWrap, true);
    host.set(kDisabledColor, L"ARGB(100,0,0,0)");
    host.set(kEnabled, false);
    // Padding 2 on 100 by 40 gives the button (2, 2, 98, 38). Alignment 0 puts the 16 by 12 symbol
    // at its top-left, (2, 2, 18, 14).
    Rect const button(2, 2, 98, 38);
    struct Case {
        int text;
        Rect caption;
        int32_t textAlignment, paragraph;
    };
    // Text alignments 1 and 0 share the symbol's top row, so the caption starts at 18, past the
    // image. Alignments 4 and 8 are in other rows and keep the whole button. Each case also fixes
    // the expected text and paragraph alignment values of the format.
    Case const cases[] = {{1, Rect(18, 2, 98, 38), 2, 0}, {4, button, 2, 2}, {0, Rect(18, 2, 98, 38), 0, 0},
                          {8, button, 1, 1}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.text);
        host.set(kTextAlignment, c.text);
        Recording const r = host.render();
        // With the off colour empty there is no face, so the three calls are the symbol, the
        // caption and the veil.
        ASSERT_EQ(r.calls.size(), 3u) << r.describe();
        EXPECT_EQ(r.calls[0].op, DrawOp::DrawBitmap);
        EXPECT_EQ(r.calls[0].rect, Rect(2, 2, 18, 14));
        EXPECT_EQ(r.calls[0].source, Rect(0, 0, 16, 12));
        EXPECT_EQ(r.calls[0].opacity, 1.0f);
        DrawCall const& text = r.calls[1];
        EXPECT_EQ(text.op, DrawOp::DrawText);
        EXPECT_EQ(text.text, "Play");
        EXPECT_EQ(text.rect, c.caption);
        EXPECT_EQ(text.options, int32_t(DrawTextOptions::Clip));
        EXPECT_EQ(text.format.family, "Sans");
        EXPECT_EQ(text.format.weight, 700);
        EXPECT_EQ(text.format.size, 12.0f);
        EXPECT_EQ(text.format.wordWrapping, 0);
        EXPECT_EQ(text.format.textAlignment, c.textAlignment);
        EXPECT_EQ(text.format.paragraphAlignment, c.paragraph);
        EXPECT_EQ(r.calls[2].rect, c.caption);  // the veil covers the caption rectangle only
    }
    // Alignment 9 is out of range, so the symbol goes to (0, 0), the control's origin, not inside
    // the button.
    host.set(kImageAlignment, 9);
    EXPECT_EQ(host.render().calls[0].rect, Rect(0, 0, 16, 12));

    // A name that does not resolve: no symbol, the rest as usual. No caption: no format made.
    host.set(kSymbolImage, L"missing.png");
    EXPECT_FALSE(host.module<SemButtonCtrlXP>()->hasSymbol());
    host.set(kCaption, L"");
    Recording const r = host.render();
    EXPECT_TRUE(r.of(DrawOp::DrawBitmap).empty());
    EXPECT_EQ(r.textFormatsMade, 0);
    // A format that cannot be made leaves the caption out, and nothing else.
    host.set(kCaption, L"Play");
    // From here the host fails every text format request, and the recording counts each failure.
    host.setFailTextFormats(true);
    Recording const failed = host.render();
    EXPECT_TRUE(failed.of(DrawOp::DrawText).empty());
    EXPECT_EQ(failed.textFormatsFailed, 1);
    EXPECT_EQ(failed.calls.size(), 1u);  // the veil
}

// Pixels: a caption longer than its rectangle is cut at the rectangle's edge.
TEST(ButtonControl, CaptionIsClippedToItsRectangle) {
    auto host = vokt::Gfx(kId);
    Place(host, 60, 30, 10);  // the button and caption rectangle: (10, 10, 50, 20)
    host.set(kOffColor, L"");
    host.set(kCaption, L"WWWWWWWWWWWW");
    host.set(kTextColor, L"RGB(255,255,255)");
    host.set(kFontFamily, L"DejaVu Sans");
    host.set(kFontSize, 14.0f);
    host.set(kTextAlignment, 3);
    // Rasterises the recording. Pixels whose top byte is 0 count as unpainted.
    vokt::Image const image = vokt::Render(host.render());
    int inside = 0;
    int outside = 0;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            if ((image.at(x, y) >> 24) == 0) continue;
            bool const inCaption = x >= 10 && x < 50 && y >= 10 && y < 20;
            (inCaption ? inside : outside) += 1;
        }
    }
    // More than 20 painted pixels inside shows that text was drawn. None outside shows that the
    // clip held, since twelve Ws at size 14 are far wider than the 40 units allowed.
    EXPECT_GT(inside, 20);
    EXPECT_EQ(outside, 0);
}

TEST(ButtonControl, AsksForTheAvailableSize) {
    auto host = vokt::Gfx(kId);
    // The control asks for exactly the size offered, fractions included.
    EXPECT_EQ(host.measure(37, 0.5f), Size(37, 0.5f));
}

}  // namespace
