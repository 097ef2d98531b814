// The switch control: its size and position rectangles in rows and columns, the two styles, the
// drag from position to position, and the pins that count as their minimum or maximum.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "modules/graphics/switch_control.h"
#include "support/hosts.h"

namespace {

using namespace GmpiDrawing;
using enum SemSwitchCtrlXP::Pin;
using vok::host::DrawOp;
using vok::host::GfxHost;
using vok::host::Recording;

constexpr wchar_t kId[] = L"VokSwitchCtrl1";

// A visible, enabled, square switch of n positions of side s with padding p, arranged at its size.
void Place(GfxHost& host, int n, int s, int p, bool vertical = false, bool reversed = false) {
    // Style 1 is the square style that Indicator reads; the host measures with room to spare and
    // arranges at exactly the measured size.
    host.set(kVisible, true);
    host.set(kEnabled, true);
    host.set(kSwitchStyle, 1);
    host.set(kVertical, vertical);
    host.set(kReversed, reversed);
    host.set(kPositionCount, n);
    host.set(kPositionSize, s);
    host.set(kPadding, p);
    Size const size = host.measure(1000, 1000);
    host.arrange(size.width, size.height);
}

// The indicator's rectangle as the square style fills it.
Rect Indicator(GfxHost& host) {
    // The indicator is the render's last rectangle fill; an empty Rect stands for none drawn.
    auto const fills = host.render().of(DrawOp::FillRectangle);
    return fills.empty() ? Rect() : fills.back().rect;
}

// Four positions of 10 with padding 3: the first starts at 5 and each further one 14 along, the
// last ending at 57, and the row measures 62 x 20.
TEST(SwitchControl, SizeAndPositionsOfARow) {
    auto host = vokt::Gfx(kId);
    Place(host, 4, 10, 3);
    EXPECT_EQ(host.measure(0, 0), Size(62, 20));
    for (int v = 0; v < 4; ++v) {
        SCOPED_TRACE(v);
        host.set(kChoice, v);
        float const x = 5.0f + 14.0f * float(v);
        EXPECT_EQ(Indicator(host), Rect(x, 5, x + 10, 15));
        EXPECT_EQ(host.module<SemSwitchCtrlXP>()->GetIndexAtPoint(Point(x, 100)), v);  // across is not tested
        EXPECT_EQ(host.module<SemSwitchCtrlXP>()->GetIndexAtPoint(Point(x - 2, 10)), -1);  // the gap
    }
}

// A column puts value 0 at the bottom and reversing swaps either order; a column also swaps the
// measured width and height.
TEST(SwitchControl, OrderOfThePositions) {
    struct Case {
        char const* name;
        bool vertical;
        bool reversed;
        Rect value0;
        Size size;
    };
    Case const cases[] = {
        {"row", false, false, {5, 5, 15, 15}, {62, 20}},
        {"reversed row", false, true, {47, 5, 57, 15}, {62, 20}},
        {"column: value 0 at the bottom", true, false, {5, 47, 15, 57}, {20, 62}},
        {"reversed column: value 0 on top", true, true, {5, 5, 15, 15}, {20, 62}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        auto host = vokt::Gfx(kId);
        Place(host, 4, 10, 3, c.vertical, c.reversed);
        EXPECT_EQ(host.measure(0, 0), c.size);
        EXPECT_EQ(Indicator(host), c.value0);
    }
}

// The floors come from the first case: fewer than 2 positions count as 2, a size below 2 as 2 and
// padding below 1 as 1, so two steps of 6 plus 2 give 14 x 8.
TEST(SwitchControl, PinsBelowTheirMinimumAndAboveTheCap) {
    int32_t const big = std::numeric_limits<int32_t>::max();
    struct Case {
        char const* name;
        int n, s, p;
        Size size;
    };
    // The huge cases compute their sizes in double so the expectations themselves do not overflow
    // int32.
    Case const cases[] = {
        {"count 1, size 0, padding 0", 1, 0, 0, {14, 8}},  // N 2, S 2, step 6, p 1
        {"count 0, negative padding", 0, 2, -5, {14, 8}},
        {"huge count", big, 2, 1, {4096.0f * 6 + 2, 8}},
        {"huge size", 2, big, 1, {float(2.0 * (double(big) + 4) + 2), float(double(big) + 4 + 2)}},
        {"huge padding", 2, 2, big, {float(12.0 + 2.0 * big), float(6.0 + 2.0 * big)}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        auto host = vokt::Gfx(kId);
        Place(host, c.n, c.s, c.p);
        EXPECT_EQ(host.measure(0, 0), c.size);
        host.arrange(100, 20);
        // Choices at both int limits must render without fault while the count stays within the
        // cap.
        host.set(kChoice, big);
        Recording const r = host.render();
        EXPECT_LE(host.module<SemSwitchCtrlXP>()->positionCount(), vok::gfx::kMaxSwitchPositions);
        host.set(kChoice, std::numeric_limits<int32_t>::min());
        host.render();
    }
    // The indicator of a huge count stands on the last position there is.
    auto host = vokt::Gfx(kId);
    Place(host, big, 2, 1);
    host.arrange(100, 10);
    host.set(kChoice, big);
    // The count is capped at 4096 positions of step 6, so the last, index 4095, starts at 4095 x 6
    // + 3.
    EXPECT_EQ(Indicator(host), Rect(4095 * 6 + 3, 3, 4095 * 6 + 5, 5));
}

// Disabled, each style records four calls: track, frame, indicator and, last, the disabled colour
// over the track.
TEST(SwitchControl, TheTwoStyles) {
    auto host = vokt::Gfx(kId);
    Place(host, 4, 10, 3);
    host.set(kTrackColor, L"RGB(10,10,10)");
    host.set(kFrameColor, L"RGB(20,20,20)");
    host.set(kIndicatorColor, L"RGB(30,30,30)");
    host.set(kDisabledColor, L"ARGB(100,40,40,40)");
    host.set(kEnabled, false);
    host.set(kChoice, 1);
    Rect const track(3, 3, 59, 17);
    // The frame's stroke of 3 is centred 1.5 outside the track's edge at 3.
    Rect const frame(1.5f, 1.5f, 60.5f, 18.5f);
    Recording r = host.render();
    ASSERT_EQ(r.calls.size(), 4u) << r.describe();
    EXPECT_EQ(r.calls[0].op, DrawOp::FillRectangle);
    EXPECT_EQ(r.calls[0].rect, track);
    EXPECT_EQ(r.calls[1].op, DrawOp::DrawRectangle);
    EXPECT_EQ(r.calls[1].rect, frame);
    EXPECT_EQ(r.calls[1].strokeWidth, 3.0f);
    // Choice 1 sits at 5 + 14 = 19.
    EXPECT_EQ(r.calls[2].rect, Rect(19, 5, 29, 15));
    EXPECT_EQ(r.calls[2].brush.color, Color::FromArgb(0xFF1E1E1Eu));
    EXPECT_EQ(r.calls[3].rect, track);
    // The overlay keeps the disabled colour's alpha of 100 out of 255.
    EXPECT_EQ(r.calls[3].brush.color.a, 100.0f * (1.0f / 255.0f));

    // Style 0 rounds the track by half its height of 14 and the frame by half its 17, and draws
    // the indicator as a circle of radius 5 centred in its square.
    host.set(kSwitchStyle, 0);
    r = host.render();
    ASSERT_EQ(r.calls.size(), 4u) << r.describe();
    EXPECT_EQ(r.calls[0].op, DrawOp::FillRoundedRectangle);
    EXPECT_EQ(r.calls[0].rounded, RoundedRect(track, 7, 7));
    EXPECT_EQ(r.calls[1].op, DrawOp::DrawRoundedRectangle);
    EXPECT_EQ(r.calls[1].rounded, RoundedRect(frame, 8.5f, 8.5f));
    EXPECT_EQ(r.calls[2].op, DrawOp::FillEllipse);
    EXPECT_EQ(r.calls[2].ellipse, Ellipse(Point(24, 10), 5, 5));
    EXPECT_EQ(r.calls[3].rounded, RoundedRect(track, 7, 7));

    // Only the indicator is always painted (here with colour 0).
    host.set(kTrackColor, L"none");
    host.set(kFrameColor, L"none");
    host.set(kEnabled, true);
    r = host.render();
    ASSERT_EQ(r.calls.size(), 1u);
    EXPECT_EQ(r.calls[0].op, DrawOp::FillEllipse);
    // Hidden, nothing is drawn.
    host.set(kVisible, false);
    EXPECT_TRUE(host.render().drewNothing());
}

// A drag starts only on the indicator and sends each new position the pointer crosses along the
// row, whatever its height; gaps, repeats and points beyond the track send nothing.
TEST(SwitchControl, DragMovesTheIndicatorFromPositionToPosition) {
    auto host = vokt::Gfx(kId);
    Place(host, 4, 10, 3);
    host.set(kIndicatorColor, L"RGB(30,30,30)");
    host.set(kDragColor, L"RGB(200,0,0)");
    host.render();
    EXPECT_EQ(host.move(20, 10), gmpi::MP_UNHANDLED);  // no drag
    ASSERT_EQ(host.press(8, 10), gmpi::MP_OK);          // on the indicator at value 0
    // While dragging, the indicator takes the drag colour.
    EXPECT_EQ(host.render().of(DrawOp::FillRectangle).back().brush.color, Color::FromArgb(0xFFC80000u));
    EXPECT_EQ(host.move(20, 10), gmpi::MP_OK);   // value 1
    EXPECT_EQ(host.move(31, 10), gmpi::MP_OK);   // the gap between 1 and 2: nothing
    EXPECT_EQ(host.move(40, 300), gmpi::MP_OK);  // far below, over value 2
    EXPECT_EQ(host.move(41, 10), gmpi::MP_OK);   // value 2 again: nothing
    EXPECT_EQ(host.move(500, 10), gmpi::MP_OK);  // beyond the track
    EXPECT_EQ(host.move(6, 10), gmpi::MP_OK);    // value 0
    EXPECT_EQ(host.transmitted<int32_t>(kChoice), (std::vector<int32_t>{1, 2, 0}));
    EXPECT_EQ(host.release(6, 10), gmpi::MP_OK);
    // The mouse-down pin goes true at the press and false at the release, and the indicator
    // returns to its own colour.
    EXPECT_EQ(host.transmitted<bool>(kMouseDown), (std::vector<bool>{true, false}));
    EXPECT_EQ(host.render().of(DrawOp::FillRectangle).back().brush.color, Color::FromArgb(0xFF1E1E1Eu));
    EXPECT_EQ(host.move(20, 10), gmpi::MP_UNHANDLED);
    EXPECT_EQ(host.release(6, 10), gmpi::MP_UNHANDLED);
}

// Choice 7 of 4 is drawn at the last position, 47 .. 57, and counts as 3 when the drag compares
// positions, so only reaching value 2 at 36 sends.
TEST(SwitchControl, ChoiceBeyondTheCountIsDrawnAtTheLastPosition) {
    auto host = vokt::Gfx(kId);
    Place(host, 4, 10, 3);
    host.set(kChoice, 7);
    EXPECT_EQ(Indicator(host), Rect(47, 5, 57, 15));
    host.press(50, 10);
    host.move(52, 10);  // value 3's position: pin 0 already counts as 3
    EXPECT_TRUE(host.transmits(kChoice).empty());
    host.move(36, 10);
    EXPECT_EQ(host.transmitted<int32_t>(kChoice), std::vector<int32_t>{2});
}

// Each press here is handled, captures the pointer and sends mouse down, yet starts no drag: moves
// are not handled and no choice is sent.
TEST(SwitchControl, PressesThatStartNoDrag) {
    struct Case {
        char const* name;
        bool enabled;
        bool renderFirst;
        Point at;
    };
    Case const cases[] = {
        {"beside the indicator", true, true, {20, 10}},
        {"disabled", false, true, {8, 10}},
        {"before the first render", true, false, {8, 10}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        auto host = vokt::Gfx(kId);
        Place(host, 4, 10, 3);
        host.set(kEnabled, c.enabled);
        // Before the first render no position rectangles exist to press on.
        if (c.renderFirst) host.render();
        EXPECT_EQ(host.press(c.at.x, c.at.y), gmpi::MP_OK);
        EXPECT_TRUE(host.captured());
        EXPECT_EQ(host.transmitted<bool>(kMouseDown), std::vector<bool>{true});
        EXPECT_EQ(host.move(40, 10), gmpi::MP_UNHANDLED);
        EXPECT_EQ(host.release(40, 10), gmpi::MP_OK);
        EXPECT_TRUE(host.transmits(kChoice).empty());
    }
    auto host = vokt::Gfx(kId);
    Place(host, 4, 10, 3);
    host.render();
    // A press with that flag is not handled, nor is any press on a hidden switch, and neither
    // sends mouse down.
    EXPECT_EQ(host.press(8, 10, 0x20), gmpi::MP_UNHANDLED);
    host.set(kVisible, false);
    EXPECT_EQ(host.press(8, 10), gmpi::MP_UNHANDLED);
    EXPECT_TRUE(host.transmits(kMouseDown).empty());
}

// Layout pins only request a measure or a redraw; the positions are rebuilt at the next render, so
// a drag before it still uses the old four.
TEST(SwitchControl, PositionsAreRebuiltByTheRenderAfterALayoutPin) {
    auto host = vokt::Gfx(kId);
    Place(host, 4, 10, 3);
    host.render();
    int64_t const measures = host.measureRequests();
    host.set(kPositionCount, 2);  // a new measure pass; the old rectangles stay until drawn
    EXPECT_EQ(host.measureRequests(), measures + 1);
    int64_t const redraws = host.redraws();
    host.set(kReversed, true);
    EXPECT_EQ(host.redraws(), redraws + 1);
    host.set(kReversed, false);
    EXPECT_EQ(host.module<SemSwitchCtrlXP>()->positionCount(), 4);
    host.press(8, 10);
    host.move(50, 10);  // value 3 of the old layout: written as it stands
    EXPECT_EQ(host.transmitted<int32_t>(kChoice), std::vector<int32_t>{3});
    host.release(50, 10);
    host.render();
    // Only the render after the count change brings the two positions in.
    EXPECT_EQ(host.module<SemSwitchCtrlXP>()->positionCount(), 2);
}

// Choosing item 0 sends only -1, since the choice pin already holds 0.
TEST(SwitchControl, MenuAndToolTip) {
    auto host = vokt::Gfx(kId);
    Place(host, 3, 10, 2);
    host.set(kMenuItems, L"Reset");
    host.set(kToolTip, L"Mode");
    EXPECT_EQ(host.menu(1, 1).items.size(), 1u);
    host.choose(0);
    EXPECT_EQ(host.transmitted<int32_t>(kMenuChoice), (std::vector<int32_t>{-1}));  // 0 is held: then -1
    EXPECT_EQ(host.toolTip(1, 1).text, "Mode");
    host.set(kEnabled, false);  // tooltip and menu stay
    EXPECT_EQ(host.toolTip(1, 1).code, gmpi::MP_OK);
    EXPECT_EQ(host.menu(1, 1).code, gmpi::MP_OK);
}

}  // namespace
