// The image background: the image at its own size from the origin with its opacity, the
// placeholder while there is none, the size it asks for, and presses on the drawn area.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "modules/graphics/image_background.h"
#include "skins.h"
#include "support/hosts.h"

namespace {

using namespace GmpiDrawing;
using enum SemImageBackgroundXP::Pin;
using vok::host::DrawCall;
using vok::host::DrawOp;
using vok::host::GfxHost;
using vok::host::Recording;

// The id that vokt::Gfx creates the image background part from.
constexpr wchar_t kId[] = L"VokImageBackground1";

TEST(ImageBackground, DrawsTheWholeImageAtTheOriginWithItsOpacity) {
    vokt::Skins skins;
    // Registers panel.png as an image of 120 x 40.
    skins.header("panel.png", 120, 40);
    auto host = vokt::Gfx(kId, {.resolver = skins.resolver()});
    host.set(kVisible, true);
    int64_t const redraws = host.redraws();
    host.set(kImageFile, L"panel.png");
    EXPECT_EQ(host.measureRequests(), 1);
    // The new image asks the host for a new measure (one request) but does not ask for a redraw
    // itself.
    EXPECT_EQ(host.redraws(), redraws);  // the host's arrange redraws when the size changes
    EXPECT_EQ(host.measure(500, 500), Size(120, 40));
    // The rectangle is larger than the image, yet the image is drawn at its own size from the
    // origin.
    host.arrange(300, 200);  // the layout does not matter
    struct Case {
        float pin;
        float opacity;
    };
    float const nan = std::numeric_limits<float>::quiet_NaN();
    // Opacity is the pin divided by 10, limited to 0 .. 1: 5 gives 0.5 and 7.5 gives 0.75, 15
    // stops at 1, and 0, negative values and NaN all give 0.
    Case const cases[] = {{5, 0.5f}, {10, 1}, {15, 1}, {0, 0}, {-3, 0}, {nan, 0}, {7.5f, 0.75f}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pin);
        host.set(kImageOpacity, c.pin);
        Recording const r = host.render();
        ASSERT_EQ(r.calls.size(), 1u);
        DrawCall const& d = r.calls[0];
        EXPECT_EQ(d.op, DrawOp::DrawBitmap);
        EXPECT_EQ(d.rect, Rect(0, 0, 120, 40));
        EXPECT_EQ(d.source, Rect(0, 0, 120, 40));
        EXPECT_FLOAT_EQ(d.opacity, c.opacity);
        EXPECT_EQ(d.interpolation, int32_t(BitmapInterpolationMode::Linear));
        EXPECT_EQ(d.bitmap.size, (SizeU{120, 40}));
    }
}

TEST(ImageBackground, PlaceholderWithoutAnImage) {
    vokt::Skins skins;
    skins.header("panel.png", 120, 40);
    auto host = vokt::Gfx(kId, {.resolver = skins.resolver()});
    host.set(kVisible, true);
    // With no image the part asks for 30 x 30.
    EXPECT_EQ(host.measure(500, 500), Size(30, 30));
    host.set(kImageFile, L"panel.png");
    // A file that does not resolve clears the image loaded before it.
    host.set(kImageFile, L"missing.png");  // the previous image goes
    EXPECT_FALSE(host.module<SemImageBackgroundXP>()->hasImage());
    EXPECT_EQ(host.measure(500, 500), Size(30, 30));
    host.arrange(40, 20);
    Recording r = host.render();
    ASSERT_EQ(r.calls.size(), 3u) << r.describe();
    // The placeholder is a white fill of the whole rectangle with a red cross of 2-wide lines
    // inset by 3.
    EXPECT_EQ(r.calls[0].op, DrawOp::FillRectangle);
    EXPECT_EQ(r.calls[0].rect, Rect(0, 0, 40, 20));
    EXPECT_EQ(r.calls[0].brush.color, Color(1, 1, 1, 1));
    EXPECT_EQ(r.calls[1].op, DrawOp::DrawLine);
    // For 40 x 20 the first line runs from (3, 3) to (40 - 3, 20 - 3) = (37, 17).
    EXPECT_EQ(r.calls[1].points, (std::vector<Point>{{3, 3}, {37, 17}}));
    EXPECT_EQ(r.calls[1].brush.color, Color(1, 0, 0, 1));
    EXPECT_EQ(r.calls[1].strokeWidth, 2.0f);
    EXPECT_EQ(r.calls[2].points, (std::vector<Point>{{37, 3}, {3, 17}}));

    // At 6 x 6 an inset of 3 puts both ends of each line at (3, 3).
    host.arrange(6, 6);  // the cross shrinks to a point at the centre
    r = host.render();
    EXPECT_EQ(r.calls[1].points, (std::vector<Point>{{3, 3}, {3, 3}}));
    // At a width of 0.5 nothing is drawn at all.
    host.arrange(0.5f, 6);
    EXPECT_TRUE(host.render().drewNothing());
    host.arrange(6, 6);
    host.set(kVisible, false);
    EXPECT_TRUE(host.render().drewNothing());
}

TEST(ImageBackground, PressesSetMouseDownOnTheDrawnArea) {
    vokt::Skins skins;
    skins.header("panel.png", 120, 40);
    auto host = vokt::Gfx(kId, {.resolver = skins.resolver()});
    host.set(kVisible, true);
    host.set(kImageFile, L"panel.png");
    host.arrange(200, 100);
    // The press is answered, but until a render has happened there is no drawn area, so no
    // MouseDown goes out.
    EXPECT_EQ(host.press(10, 10), gmpi::MP_OK);  // before the first render: nothing is drawn yet
    EXPECT_EQ(host.release(10, 10), gmpi::MP_OK);
    EXPECT_TRUE(host.transmits(kMouseDown).empty());
    host.render();
    // x = 150 is past the image's 120, so the press takes the capture but sends nothing.
    EXPECT_EQ(host.press(150, 50), gmpi::MP_OK);  // beside the image
    EXPECT_TRUE(host.captured());
    EXPECT_EQ(host.release(150, 50), gmpi::MP_OK);
    EXPECT_TRUE(host.transmits(kMouseDown).empty());
    // (119, 39) lies just inside the 120 x 40 image; the release that follows may land anywhere
    // and still sends false.
    EXPECT_EQ(host.press(119, 39), gmpi::MP_OK);
    EXPECT_EQ(host.move(150, 50), gmpi::MP_UNHANDLED);  // moves are never handled
    EXPECT_EQ(host.release(500, 500), gmpi::MP_OK);
    EXPECT_EQ(host.transmitted<bool>(kMouseDown), (std::vector<bool>{true, false}));
    // Flag 0x20 is another button: the press is refused, and the release that follows is refused
    // too.
    EXPECT_EQ(host.press(10, 10, 0x20), gmpi::MP_UNHANDLED);
    EXPECT_EQ(host.release(10, 10), gmpi::MP_UNHANDLED);

    // Without an image the placeholder's rectangle takes presses.
    host.set(kImageFile, L"");
    host.render();
    host.clearTransmits();
    host.press(150, 50);
    host.release(150, 50);
    EXPECT_EQ(host.transmitted<bool>(kMouseDown), (std::vector<bool>{true, false}));
    host.set(kVisible, false);
    EXPECT_EQ(host.press(10, 10), gmpi::MP_UNHANDLED);
}

TEST(ImageBackground, MenuWithoutToolTip) {
    auto host = vokt::Gfx(kId);
    host.set(kVisible, true);
    // Edit=7 gives one menu entry with id 7; choosing it sends 7 and then -1, and with no tooltip
    // the request is unhandled.
    host.set(kMenuItems, L"Edit=7");
    EXPECT_EQ(host.menu(1, 1).items, (std::vector<vok::host::MenuEntry>{{"Edit", 7, 0}}));
    host.choose(7);
    EXPECT_EQ(host.transmitted<int32_t>(kMenuChoice), (std::vector<int32_t>{7, -1}));
    EXPECT_EQ(host.toolTip(1, 1).code, gmpi::MP_UNHANDLED);
}

}  // namespace
