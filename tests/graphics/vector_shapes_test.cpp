// Vector rectangle and ellipse, through the recording: geometry from the outline width, the
// fill rule, the four gradient directions of both shapes, and the shared pins.
#include <gtest/gtest.h>

#include "modules/graphics/vector_shapes.h"
#include "support/hosts.h"

namespace {

using namespace GmpiDrawing;
using enum SemVectorShapeXP::ShapePin;
using vok::host::DrawOp;
using vok::host::Recording;

// Drives the vector rectangle and ellipse through a graphics test host. Each test sets pins as
// text or numbers, gives the shape a size, renders, and checks the recorded draw calls. Geometry
// is checked against insets derived from the outline width, brushes against which fill and outline
// colours are valid, and gradients against the four directions. The shared pins (menu, mouse down,
// visibility) are checked on both shapes.
constexpr wchar_t kRectangle[] = L"VokVectorRectangle1";
constexpr wchar_t kEllipse[] = L"VokVectorEllipse1";

// These are the expected colours compared with recorded brushes: red matches both "0xFFFF0000" and
// "RGB(255,0,0)", blue matches "RGB(0,0,255)" and green matches "RGB(0,255,0)".
Color const kRed = Color::FromArgb(0xFFFF0000u);
Color const kBlue = Color::FromArgb(0xFF0000FFu);
Color const kGreen = Color::FromArgb(0xFF00FF00u);

// Makes a shape visible and gives it a size; every test calls it before setting colours and
// rendering.
void Show(vok::host::GfxHost& host, float width, float height) {
    host.set(kVisible, true);
    host.arrange(width, height);
}

TEST(VectorShapes, RectangleFillsInsideItsOutline) {
    auto host = vokt::Gfx(kRectangle);
    Show(host, 100, 50);
    host.set(kFillColor1, L"0xFFFF0000");
    host.set(kFillColor2, L"0xFFFF0000");
    host.set(kOutlineColor, L"RGB(0,0,255)");
    host.set(kOutlineWidth, 4);
    Recording r = host.render();
    ASSERT_EQ(r.calls.size(), 2u) << r.describe();
    EXPECT_EQ(r.calls[0].op, DrawOp::FillRectangle);
    // The fill sits inside the outline: each edge moves in by the full width 4, so 100 x 50
    // becomes 4..96 by 4..46.
    EXPECT_EQ(r.calls[0].rect, Rect(4, 4, 96, 46));
    EXPECT_FALSE(r.calls[0].brush.gradient);  // the same text twice: solid
    EXPECT_EQ(r.calls[0].brush.color, kRed);
    EXPECT_EQ(r.calls[1].op, DrawOp::DrawRectangle);
    // The stroke is centred on a line half the width in, 2 from each edge, so a 4-wide stroke
    // spans 0..4 and its outer edge meets the control's bounds.
    EXPECT_EQ(r.calls[1].rect, Rect(2, 2, 98, 48));
    EXPECT_EQ(r.calls[1].strokeWidth, 4.0f);
    EXPECT_EQ(r.calls[1].brush.color, kBlue);

    for (int radius : {5, 100}) {  // a radius beyond half the rectangle passes on unchanged
        host.set(SemVectorRectangleXP::kCornerRadius, radius);
        r = host.render();
        ASSERT_EQ(r.calls.size(), 2u);
        float const f = float(radius);
        // Both calls carry the radius as both corner radii, unclamped even at 100 on a 92 x 42
        // fill.
        EXPECT_EQ(r.calls[0].rounded, RoundedRect(Rect(4, 4, 96, 46), f, f));
        EXPECT_EQ(r.calls[1].rounded, RoundedRect(Rect(2, 2, 98, 48), f, f));
        EXPECT_EQ(r.calls[1].op, DrawOp::DrawRoundedRectangle);
    }
    // A radius of zero or below falls back to the plain rectangle calls.
    for (int radius : {0, -2}) {
        host.set(SemVectorRectangleXP::kCornerRadius, radius);
        EXPECT_EQ(host.render().calls[0].op, DrawOp::FillRectangle);
    }
}

TEST(VectorShapes, EllipseFillsAndStrokesOneShapeInsideItsRectangle) {
    auto host = vokt::Gfx(kEllipse);
    Show(host, 100, 50);
    host.set(kFillColor1, L"RGB(255,0,0)");
    host.set(kFillColor2, L"RGB(255,0,0)");
    host.set(kOutlineColor, L"RGB(0,0,255)");
    host.set(kOutlineWidth, 4);
    Recording const r = host.render();
    ASSERT_EQ(r.calls.size(), 2u);
    // Fill and outline share this one ellipse: its centre is half the size, and its radii are 50
    // and 25 each reduced by 3.
    Ellipse const shape(Point(50, 25), 47, 22);  // k = 4 / 2 + 1
    EXPECT_EQ(r.calls[0].op, DrawOp::FillEllipse);
    EXPECT_EQ(r.calls[0].ellipse, shape);
    EXPECT_EQ(r.calls[1].op, DrawOp::DrawEllipse);
    EXPECT_EQ(r.calls[1].ellipse, shape);
    EXPECT_EQ(r.calls[1].strokeWidth, 4.0f);
}

TEST(VectorShapes, GradientDirectionsOfBothShapesFromTheOrigin) {
    struct Case {
        wchar_t const* id;
        int direction;
        Point start;
        Point end;
    };
    // 100 x 50, outline width 4: the rectangle's fill is 92 x 42, the ellipse's 94 x 44.
    Case const cases[] = {
        {kRectangle, 0, {1, 0}, {92, 0}},  {kRectangle, 1, {1, 0}, {1, 42}}, {kRectangle, 2, {1, 0}, {92, 42}},
        {kRectangle, 3, {92, 0}, {1, 42}}, {kRectangle, 4, {0, 0}, {0, 0}},  {kRectangle, -1, {0, 0}, {0, 0}},
        {kEllipse, 0, {1, 0}, {94, 0}},    {kEllipse, 1, {1, 0}, {1, 44}},   {kEllipse, 2, {1, 0}, {94, 44}},
        {kEllipse, 3, {94, 0}, {1, 44}},   {kEllipse, 9, {0, 0}, {0, 0}},
    };
    // Each case gets a fresh host, so no pin value carries over from the previous shape or
    // direction.
    for (Case const& c : cases) {
        SCOPED_TRACE(c.direction);
        auto host = vokt::Gfx(c.id);
        Show(host, 100, 50);
        host.set(kFillColor1, L"RGB(255,0,0)");
        host.set(kFillColor2, L"RGB(0,255,0)");
        host.set(kOutlineWidth, 4);
        host.set(kGradientDirection, c.direction);
        Recording const r = host.render();
        ASSERT_EQ(r.calls.size(), 1u);  // no outline colour
        auto const& brush = r.calls[0].brush;
        ASSERT_TRUE(brush.gradient);
        // Points are in the fill's own frame: direction 0 runs along the top, 1 down the left, 2
        // to the far corner and 3 across from the top right. Any other value, such as 4, -1 or 9,
        // leaves both points at the origin.
        EXPECT_EQ(brush.start, c.start);
        EXPECT_EQ(brush.end, c.end);
        EXPECT_EQ(brush.stops, (std::vector<GradientStop>{{0.0f, kRed}, {1.0f, kGreen}}));
    }
}

TEST(VectorShapes, WhichColoursPaintWhat) {
    auto host = vokt::Gfx(kRectangle);
    Show(host, 40, 30);
    EXPECT_TRUE(host.render().drewNothing());  // nothing valid
    host.set(kOutlineColor, L"RGB(0,0,255)");
    Recording r = host.render();
    ASSERT_EQ(r.calls.size(), 1u);  // both fills invalid: the outline alone
    EXPECT_EQ(r.calls[0].op, DrawOp::DrawRectangle);

    // One fill colour valid, the other never set: from it to transparent black.
    host.set(kFillColor1, L"RGB(255,0,0)");
    r = host.render();
    ASSERT_EQ(r.calls.size(), 2u);
    EXPECT_EQ(r.calls[0].brush.stops, (std::vector<GradientStop>{{0.0f, kRed}, {1.0f, Color(0, 0, 0, 0)}}));

    // Equal colours written in different forms: a gradient of one colour.
    host.set(kFillColor2, L"0xFFFF0000");
    r = host.render();
    // With the identical texts of the first test the brush is solid, but here two texts naming the
    // same colour still make a gradient.
    EXPECT_TRUE(r.calls[0].brush.gradient);
    EXPECT_EQ(r.calls[0].brush.stops[1].color, kRed);

    // A text that is no colour keeps the last valid colour for the gradient.
    host.set(kFillColor2, L"nonsense");
    EXPECT_EQ(host.render().calls[0].brush.stops[1].color, kRed);
}

TEST(VectorShapes, OutlineWidthBelowOneCountsAsOne) {
    // The values 0 and -3 must give the same geometry as 1 itself.
    for (int width : {0, -3, 1}) {
        SCOPED_TRACE(width);
        auto host = vokt::Gfx(kRectangle);
        Show(host, 20, 10);
        host.set(kFillColor1, L"RGB(1,2,3)");
        host.set(kFillColor2, L"RGB(1,2,3)");
        host.set(kOutlineColor, L"RGB(1,2,3)");
        host.set(kOutlineWidth, width);
        Recording const r = host.render();
        // On a 20 x 10 control the fill is inset by 1 and the stroke line by 0.5.
        EXPECT_EQ(r.calls[0].rect, Rect(1, 1, 19, 9));
        EXPECT_EQ(r.calls[1].rect, Rect(0.5f, 0.5f, 19.5f, 9.5f));
        EXPECT_EQ(r.calls[1].strokeWidth, 1.0f);
    }
}

TEST(VectorShapes, SmallRectanglesPassInvertedGeometryOn) {
    auto rectangle = vokt::Gfx(kRectangle);
    Show(rectangle, 1, 10);
    rectangle.set(kFillColor1, L"RGB(1,2,3)");
    rectangle.set(kFillColor2, L"RGB(1,2,3)");
    // An inset of 1 on a width of 1 gives left 1 and right 0: the rectangle is passed on inverted,
    // not dropped.
    EXPECT_EQ(rectangle.render().calls[0].rect, Rect(1, 1, 0, 9));
    auto ellipse = vokt::Gfx(kEllipse);
    Show(ellipse, 3, 3);
    ellipse.set(kFillColor1, L"RGB(1,2,3)");
    ellipse.set(kFillColor2, L"RGB(1,2,3)");
    ellipse.set(kOutlineWidth, 6);
    // An outline width of 6 insets by 6 / 2 + 1 = 4, so each radius is 1.5 - 4 = -2.5 around the
    // centre (1.5, 1.5).
    EXPECT_EQ(ellipse.render().calls[0].ellipse, Ellipse(Point(1.5f, 1.5f), -2.5f, -2.5f));
    auto hidden = vokt::Gfx(kEllipse);
    Show(hidden, 0.5f, 10);
    hidden.set(kFillColor1, L"RGB(1,2,3)");
    // At a width of 0.5 nothing is recorded, although one valid fill colour is set.
    EXPECT_TRUE(hidden.render().drewNothing());
}

TEST(VectorShapes, PressMenuAndVisibility) {
    for (wchar_t const* id : {kRectangle, kEllipse}) {
        auto host = vokt::Gfx(id);
        Show(host, 30, 30);
        host.set(kMenuItems, L"One,Two");
        EXPECT_EQ(host.menu(3, 3).items.size(), 2u);
        EXPECT_EQ(host.choose(1), gmpi::MP_OK);
        // Choosing sends the chosen index, then -1.
        EXPECT_EQ(host.transmitted<int32_t>(kMenuChoice), (std::vector<int32_t>{1, -1}));
        EXPECT_EQ(host.press(3, 3), gmpi::MP_OK);
        EXPECT_EQ(host.release(3, 3), gmpi::MP_OK);
        // Press and release each send the mouse-down pin once: true, then false.
        EXPECT_EQ(host.transmitted<bool>(kMouseDown), (std::vector<bool>{true, false}));
        EXPECT_EQ(host.toolTip(3, 3).code, gmpi::MP_UNHANDLED);  // no tooltip pin: the base's answer
        int64_t const redraws = host.redraws();
        host.set(kVisible, false);
        // Hiding the shape asks for exactly one redraw.
        EXPECT_EQ(host.redraws(), redraws + 1);
        EXPECT_EQ(host.press(3, 3), gmpi::MP_UNHANDLED);
        EXPECT_EQ(host.menu(3, 3).code, gmpi::MP_UNHANDLED);
        // Once the shape is hidden, the press sends nothing, so only the two values from before
        // remain.
        EXPECT_EQ(host.transmits(kMouseDown).size(), 2u);
    }
}

}  // namespace
