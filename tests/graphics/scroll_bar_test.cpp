// The scroll bar: its commands and their steps, the thumb's length and place, the buttons, track
// presses and thumb drags, the timed repeat on a manual run-loop clock, the context menu, and the
// pin values that must not turn into NaN or overflow.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "modules/graphics/scroll_bar.h"
#include "platform/system/runloop.h"
#include "support/hosts.h"

namespace {

using namespace GmpiDrawing;
using enum SemScrollCtrlXP::Pin;
using vok::host::DrawOp;
using vok::host::GfxHost;
using vok::host::MenuEntry;
using vok::host::Recording;

constexpr wchar_t kId[] = L"VokScrollCtrl1";
float const kNaN = std::numeric_limits<float>::quiet_NaN();

// Ticks come from a manual clock that only RunFor moves.
class ScrollBar : public testing::Test {
protected:
    // Every test runs its timers on clock_, so a repeat fires only when Pump advances it; TearDown
    // clears the clock again so no later run loop keeps a pointer to this fixture's destroyed
    // member.
    void SetUp() override { vok::sys::SetRunLoopClock(&clock_); }
    void TearDown() override { vok::sys::SetRunLoopClock(nullptr); }
    // Advances the manual clock by ms and returns what RunFor reports; the deletion check expects
    // 0 once no timer is left.
    static int Pump(double ms) { return vok::sys::RunLoop::Current()->RunFor(ms); }

    // Owned by the fixture; the run loop points at it only between SetUp and TearDown.
    vok::sys::ManualRunLoopClock clock_;
};

// Reaches the module the host built, so tests read its position and rectangles directly rather
// than through the pins.
SemScrollCtrlXP& bar(GfxHost& host) { return *host.module<SemScrollCtrlXP>(); }

// A vertical bar 20 x 340 with buttons of 20: track (0, 20, 20, 320), 300 long.
void Place(GfxHost& host, int content, int page, bool vertical = true) {
    // Sets every pin the geometry depends on, then arranges and renders; the tests render again
    // after each layout change before reading rectangles or pressing.
    host.set(kVisible, true);
    host.set(kEnabled, true);
    host.set(kVertical, vertical);
    host.set(kShowThumb, true);
    host.set(kShowButtons, true);
    host.set(kButtonSize, 20);
    host.set(kContentExtent, content);
    host.set(kPageExtent, page);
    if (vertical)
        host.arrange(20, 340);
    else
        host.arrange(340, 20);
    host.render();
}

// Each case starts at a fraction of the span S = content - page; one step is 10 units, so with
// content 100 and page 20 (S 80) a step forward from 0.5 goes from 40 to 50, that is 0.625, and a
// page of 30 from 60 / 70 reaches 90 and clamps to 1.
TEST_F(ScrollBar, CommandsMoveByTheirSteps) {
    struct Case {
        char const* name;
        int content, page;
        float from;
        int32_t menuId;
        std::vector<float> sent;
    };
    // An empty list means nothing is sent: already at the end, or a span of 0 or below, with
    // negative extents counted as 0; page forward with no span is listed as sending 1.
    Case const cases[] = {
        {"step forward", 100, 20, 0.5f, SemScrollCtrlXP::kMenuStepForward, {0.625f}},
        {"step back to the start", 100, 20, 5.0f / 80, SemScrollCtrlXP::kMenuStepBack, {0.0f}},
        {"page forward clamps", 100, 30, 60.0f / 70, SemScrollCtrlXP::kMenuPageForward, {1.0f}},
        {"page back", 100, 30, 60.0f / 70, SemScrollCtrlXP::kMenuPageBack, {30.0f / 70}},
        {"to end", 100, 30, 0.1f, SemScrollCtrlXP::kMenuToEnd, {1.0f}},
        {"to start", 100, 30, 0.1f, SemScrollCtrlXP::kMenuToStart, {0.0f}},
        {"at the end already", 100, 30, 1.0f, SemScrollCtrlXP::kMenuStepForward, {}},
        {"nothing to scroll: step forward", 10, 20, 0, SemScrollCtrlXP::kMenuStepForward, {}},
        {"nothing to scroll: to start", 10, 20, 0, SemScrollCtrlXP::kMenuToStart, {}},
        {"nothing to scroll: to end", 10, 20, 0, SemScrollCtrlXP::kMenuToEnd, {}},
        {"nothing to scroll: page forward", 10, 20, 0, SemScrollCtrlXP::kMenuPageForward, {1.0f}},
        {"negative extents count as 0", -50, -9, 0, SemScrollCtrlXP::kMenuToEnd, {}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        auto host = vokt::Gfx(kId, {.echo = true});
        Place(host, c.content, c.page);
        host.set(kScrollPosition, c.from);
        // Drops whatever Place and the position setting sent, so only the command's own
        // transmissions are compared.
        host.clearTransmits();
        EXPECT_EQ(host.choose(c.menuId), gmpi::MP_OK);
        EXPECT_EQ(host.transmitted<float>(kScrollPosition), c.sent);
        // A built-in command never goes out on the menu-choice pin.
        EXPECT_TRUE(host.transmits(kMenuChoice).empty());
    }
}

// Positions from the host are clamped to 0 .. 1, NaN read as 0, and none is written back on the
// pin.
TEST_F(ScrollBar, HostPositionsAreClampedAndNeverWrittenBack) {
    auto host = vokt::Gfx(kId);
    Place(host, 100, 20);
    host.set(kScrollPosition, 1.7f);
    EXPECT_EQ(bar(host).position(), 1.0f);
    host.set(kScrollPosition, kNaN);
    EXPECT_EQ(bar(host).position(), 0.0f);
    host.set(kScrollPosition, -3.0f);
    EXPECT_EQ(bar(host).position(), 0.0f);
    EXPECT_TRUE(host.transmits(kScrollPosition).empty());
    // From a NaN the commands step from 0.
    host.set(kScrollPosition, kNaN);
    // From the NaN, read as 0, one step of 10 over S 80 sends 0.125.
    host.choose(SemScrollCtrlXP::kMenuStepForward);
    EXPECT_EQ(host.transmitted<float>(kScrollPosition), std::vector<float>{0.125f});
}

// The case names give the track length Lt, the span S and the divisor d; each expected length is
// Lt - S / d, never below 10, so 300 - 100 / 20 = 295, while 300 - 6000 / 20 = 0 becomes 10.
TEST_F(ScrollBar, ThumbLength) {
    struct Case {
        char const* name;
        float height;  // with the two 20-unit buttons
        int content;
        float length;
    };
    Case const cases[] = {
        {"Lt 300, S 100: d 20", 340, 100, 295},
        {"Lt 300, S 6000: the minimum", 340, 6000, 10},
        {"Lt 300, S 0: the track", 340, 0, 300},
        {"Lt 29, S 19: d 1", 69, 19, 10},
        {"Lt 29, S 18", 69, 18, 11},
        {"Lt 5: still the minimum", 45, 0, 10},
        {"S at the int limit", 340, std::numeric_limits<int32_t>::max(), 10},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        auto host = vokt::Gfx(kId);
        // Page 0 makes the span equal to the content; the case's height then replaces Place's 340,
        // and the render lays the thumb out again.
        Place(host, c.content, 0);
        host.arrange(20, c.height);
        host.render();
        EXPECT_EQ(bar(host).thumbLength(), c.length);
    }
}

TEST_F(ScrollBar, GeometryOfButtonsTrackAndThumb) {
    auto host = vokt::Gfx(kId);
    Place(host, 4100, 100);  // S 4000: thumb 300 - 200 = 100
    EXPECT_EQ(bar(host).firstButton(), Rect(0, 0, 20, 20));
    EXPECT_EQ(bar(host).secondButton(), Rect(0, 320, 20, 340));
    EXPECT_EQ(bar(host).track(), Rect(0, 20, 20, 320));
    EXPECT_EQ(bar(host).thumb(), Rect(0, 20, 20, 120));
    // At 0.5 the thumb moves half of its free 200 units, from 20 to 120.
    host.set(kScrollPosition, 0.5f);
    host.render();
    EXPECT_EQ(bar(host).thumb(), Rect(0, 120, 20, 220));

    host.set(kButtonSize, 4);  // buttons of 10
    host.set(kSpacing, -5);    // the track reaches under the buttons
    host.set(kPadding, 2);
    host.render();
    // Padding 2 insets everything on both axes; spacing -5 stretches the track 5 under each
    // button: 12 - 5 = 7 and 328 + 5 = 333.
    EXPECT_EQ(bar(host).firstButton(), Rect(2, 2, 18, 12));
    EXPECT_EQ(bar(host).track(), Rect(2, 7, 18, 333));
    host.set(kShowButtons, false);
    host.render();
    // Without buttons the track takes the whole padded length.
    EXPECT_EQ(bar(host).track(), Rect(2, 2, 18, 338));

    // A horizontal bar uses the same lengths along x instead of y.
    auto across = vokt::Gfx(kId);
    Place(across, 4100, 100, false);
    EXPECT_EQ(bar(across).firstButton(), Rect(0, 0, 20, 20));
    EXPECT_EQ(bar(across).secondButton(), Rect(320, 0, 340, 20));
    EXPECT_EQ(bar(across).thumb(), Rect(20, 0, 120, 20));
}

// Each orientation is drawn disabled: two rectangle fills, the rounded thumb, two fills for the
// buttons, the two arrow triangles and, last, a rectangle the size of the whole bar.
TEST_F(ScrollBar, RenderAndArrows) {
    for (bool vertical : {true, false}) {
        SCOPED_TRACE(vertical);
        auto host = vokt::Gfx(kId);
        Place(host, 4100, 100, vertical);
        host.set(kBackgroundColor, L"RGB(1,1,1)");
        host.set(kTrackColor, L"RGB(2,2,2)");
        host.set(kThumbColor, L"RGB(3,3,3)");
        host.set(kButtonColor, L"RGB(4,4,4)");
        host.set(kArrowColor, L"RGB(5,5,5)");
        host.set(kDisabledColor, L"ARGB(99,6,6,6)");
        host.set(kThumbCornerRadius, 3);
        host.set(kEnabled, false);
        Recording const r = host.render();
        std::vector<DrawOp> ops;
        for (auto const& call : r.calls) ops.push_back(call.op);
        std::vector<DrawOp> const expected = {DrawOp::FillRectangle, DrawOp::FillRectangle,
                                              DrawOp::FillRoundedRectangle, DrawOp::FillRectangle,
                                              DrawOp::FillRectangle, DrawOp::FillPolygon,
                                              DrawOp::FillPolygon, DrawOp::FillRectangle};
        ASSERT_EQ(ops, expected) << r.describe();
        EXPECT_EQ(r.calls[2].rounded.radiusX, 3.0f);
        // Arrows are triangles inset 6 from their 20-unit button; the first points toward the
        // start (up or left), the second toward the end.
        std::vector<Point> const first = vertical ? std::vector<Point>{{6, 14}, {10, 6}, {14, 14}}
                                                  : std::vector<Point>{{6, 10}, {14, 6}, {14, 14}};
        std::vector<Point> const second = vertical ? std::vector<Point>{{6, 326}, {14, 326}, {10, 334}}
                                                   : std::vector<Point>{{326, 6}, {334, 10}, {326, 14}};
        EXPECT_EQ(r.calls[5].points, first);
        EXPECT_EQ(r.calls[6].points, second);
        EXPECT_EQ(r.calls[7].rect, Rect(0, 0, vertical ? 20.0f : 340.0f, vertical ? 340.0f : 20.0f));
    }
    // Pressed states: the pressed colours while held.
    auto host = vokt::Gfx(kId);
    Place(host, 4100, 100);
    host.set(kThumbColor, L"RGB(3,3,3)");
    host.set(kPressedThumbColor, L"RGB(200,0,0)");
    host.set(kButtonColor, L"RGB(4,4,4)");
    host.set(kPressedButtonColor, L"RGB(0,200,0)");
    // At y 70 the press holds the thumb (20 .. 120), and the first recorded call then carries the
    // pressed thumb colour.
    host.press(10, 70);
    EXPECT_EQ(host.render().calls[0].brush.color, Color::FromArgb(0xFFC80000u));
    host.release(10, 70);
    // At y 330 the second button is held: it alone takes the pressed colour, while the first keeps
    // its normal one.
    host.press(10, 330);
    Recording const r = host.render();
    EXPECT_EQ(r.calls[1].brush.color, Color::FromArgb(0xFF040404u));
    EXPECT_EQ(r.calls[2].brush.color, Color::FromArgb(0xFF00C800u));
    host.release(10, 330);
    // A hidden bar records no drawing at all.
    host.set(kVisible, false);
    EXPECT_TRUE(host.render().drewNothing());
}

// A button press steps once at once, repeats first after 550 ms and then every 50 ms; from 0, four
// steps of 10 units reach 40 / 4000.
TEST_F(ScrollBar, HeldButtonRepeatsAfterTheDelay) {
    auto host = vokt::Gfx(kId);
    Place(host, 4100, 100);
    EXPECT_EQ(host.press(10, 330), gmpi::MP_OK);  // the second button: one step now
    EXPECT_EQ(host.transmitted<float>(kScrollPosition).size(), 1u);
    Pump(549);
    EXPECT_EQ(host.transmitted<float>(kScrollPosition).size(), 1u);
    Pump(1);  // 550 ms
    EXPECT_EQ(host.transmitted<float>(kScrollPosition).size(), 2u);
    Pump(50);
    Pump(50);
    std::vector<float> const steps = host.transmitted<float>(kScrollPosition);
    ASSERT_EQ(steps.size(), 4u);
    EXPECT_FLOAT_EQ(steps[3], 40.0f / 4000);
    host.release(10, 330);
    // After the release no tick fires and the run loop holds no timer.
    Pump(1000);
    EXPECT_EQ(host.transmitted<float>(kScrollPosition).size(), 4u);
    EXPECT_EQ(vok::sys::RunLoop::Current()->TimerCount(), 0);

    // Deleting the bar while a button is held leaves no tick behind.
    host.press(10, 10);
    // Holding the first button arms exactly one repeat timer, which destroying the module must
    // remove.
    EXPECT_EQ(vok::sys::RunLoop::Current()->TimerCount(), 1);
    host.destroy();
    EXPECT_EQ(vok::sys::RunLoop::Current()->TimerCount(), 0);
    EXPECT_EQ(Pump(1000), 0);
}

TEST_F(ScrollBar, TrackPressMovesTowardThePointerOneThumbAtATime) {
    auto host = vokt::Gfx(kId);
    Place(host, 4100, 100);  // thumb 100, room 200: one thumb length is 0.5
    // A press at 300 lies past the thumb (20 .. 120), so the thumb moves one length forward, to
    // 0.5, and then spans 120 .. 220.
    EXPECT_EQ(host.press(10, 300), gmpi::MP_OK);
    EXPECT_EQ(host.transmitted<float>(kScrollPosition), std::vector<float>{0.5f});
    // The repeat moves one more length, clamped to 1; the thumb (220 .. 320) then covers the
    // pointer, so 200 ms more sends nothing.
    Pump(550);
    EXPECT_EQ(host.transmitted<float>(kScrollPosition), (std::vector<float>{0.5f, 1.0f}));  // centred on 300 as near as it goes
    Pump(200);
    EXPECT_EQ(host.transmits(kScrollPosition).size(), 2u);
    host.release(10, 300);
    host.render();
    EXPECT_EQ(host.press(10, 30), gmpi::MP_OK);  // before the thumb
    // From 1, a press before the thumb moves it one length back, to 0.5.
    EXPECT_EQ(host.transmitted<float>(kScrollPosition).back(), 0.5f);
    host.release(10, 30);

    // With the thumb hidden a track press does nothing; a button still steps and repeats.
    host.set(kShowThumb, false);
    host.clearTransmits();
    host.press(10, 200);
    host.release(10, 200);
    EXPECT_TRUE(host.transmits(kScrollPosition).empty());
    // The first button sends once now, then at 550 and 600 ms: three positions in all.
    host.press(10, 10);
    Pump(600);
    EXPECT_EQ(host.transmits(kScrollPosition).size(), 3u);
    host.release(10, 10);
}

// The grab point stays under the pointer: pressed at 70 on a thumb starting at 20, a move to 170
// puts its top at 120, (120 - 20) / 200 = 0.5; 1000 clamps to 1.
TEST_F(ScrollBar, ThumbDrag) {
    auto host = vokt::Gfx(kId, {.echo = true});
    Place(host, 4100, 100);
    ASSERT_EQ(host.press(10, 70), gmpi::MP_OK);  // on the thumb (20 .. 120)
    EXPECT_EQ(vok::sys::RunLoop::Current()->TimerCount(), 0);  // a drag does not repeat
    host.move(10, 170);
    host.move(10, 1000);  // past the end
    host.move(10, 900);   // still the end: nothing
    EXPECT_EQ(host.transmitted<float>(kScrollPosition), (std::vector<float>{0.5f, 1.0f}));
    host.set(kScrollPosition, 0.2f);  // the host moves it meanwhile
    host.move(10, 300);  // back to the position last written: nothing goes out
    EXPECT_EQ(host.transmits(kScrollPosition).size(), 2u);
    // The pointer at 300 asks for 1 again, the value last written, so nothing goes out although
    // the host set 0.2.
    EXPECT_EQ(bar(host).position(), 1.0f);
    host.release(10, 300);
    // After the release a move is not handled; the mouse-down pin went true at the press and false
    // at the release.
    EXPECT_EQ(host.move(10, 10), gmpi::MP_UNHANDLED);
    EXPECT_EQ(host.transmitted<bool>(kMouseDown), (std::vector<bool>{true, false}));
}

// Scroll Here centres the thumb (100 long, 200 of room) on the menu point: at 95 its top would be
// 45, so 25 / 200 = 0.125; at 30 and 330 it clamps to 0 and 1.
TEST_F(ScrollBar, ScrollHereCentresTheThumb) {
    struct Case {
        float y;
        float position;
    };
    Case const cases[] = {{170, 0.5f}, {30, 0.0f}, {330, 1.0f}, {95, 0.125f}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.y);
        auto host = vokt::Gfx(kId);
        Place(host, 4100, 100);
        host.set(kScrollPosition, 0.3f);
        host.menu(10, c.y);
        host.choose(SemScrollCtrlXP::kScrollHere);
        EXPECT_EQ(bar(host).position(), c.position);
        host.render();
        if (c.position == 0.5f) {
            EXPECT_EQ(bar(host).thumb(), Rect(0, 120, 20, 220));
        }
    }
}

// In each case the thumb has no room to move, so the menu command, a track press with its repeats
// and a drag must all send nothing and leave the position at 0.4.
TEST_F(ScrollBar, AThumbThatCannotMoveMovesNothing) {
    struct Case {
        char const* name;
        float height;
        int content;
    };
    Case const cases[] = {
        {"nothing to scroll", 340, 0},
        {"S below d", 340, 5},       // 300 - 5 / 20: the whole track
        {"track shorter than the thumb", 45, 50},  // Lt 5, thumb 10
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        auto host = vokt::Gfx(kId);
        Place(host, c.content, 0);
        host.arrange(20, c.height);
        host.render();
        host.set(kScrollPosition, 0.4f);
        // The menu opens at the bar's middle, half the height.
        host.menu(10, (20 + c.height - 20) / 2);
        host.choose(SemScrollCtrlXP::kScrollHere);
        host.press(10, 21);  // the track, before or on the thumb
        Pump(1000);
        host.move(10, c.height);
        host.release(10, c.height);
        EXPECT_TRUE(host.transmits(kScrollPosition).empty());
        EXPECT_EQ(bar(host).position(), 0.4f);
    }
}

// Content at the int limit, with page 0 or equal to it: every command from each position must send
// only values within 0 .. 1.
TEST_F(ScrollBar, StepsAtTheIntLimitDoNotOverflow) {
    auto host = vokt::Gfx(kId);
    Place(host, std::numeric_limits<int32_t>::max(), 0);
    for (float at : {1.0f, 0.5f, 0.0f}) {
        host.set(kScrollPosition, at);
        // Runs every id from kMenuToStart to kMenuStepForward in turn.
        for (int32_t id = SemScrollCtrlXP::kMenuToStart; id <= SemScrollCtrlXP::kMenuStepForward; ++id) host.choose(id);
        // A page as large as the content leaves a span of 0 for this one page forward.
        host.set(kPageExtent, std::numeric_limits<int32_t>::max());
        host.choose(SemScrollCtrlXP::kMenuPageForward);
        host.set(kPageExtent, 0);
    }
    for (float f : host.transmitted<float>(kScrollPosition)) {
        EXPECT_GE(f, 0.0f);
        EXPECT_LE(f, 1.0f);
    }
}

// The three built-in entries carry ids 302 to 304 and name the ends after the orientation; items
// from the pin follow a separator entry.
TEST_F(ScrollBar, ContextMenu) {
    auto host = vokt::Gfx(kId);
    Place(host, 100, 20);
    auto menu = host.menu(5, 100);
    EXPECT_EQ(menu.code, gmpi::MP_OK);
    EXPECT_EQ(menu.items, (std::vector<MenuEntry>{{"Scroll Here", 302, 0}, {"Scroll To Top", 303, 0},
                                                  {"Scroll To Bottom", 304, 0}}));
    // An item's id may repeat a built-in one: Back shares 303.
    host.set(kMenuItems, L"Zoom=10,Back=303");
    host.set(kVertical, false);
    menu = host.menu(5, 100);
    EXPECT_EQ(menu.items, (std::vector<MenuEntry>{{"Scroll Here", 302, 0}, {"Scroll To Left", 303, 0},
                                                  {"Scroll To Right", 304, 0}, {"", 0, 8}, {"Zoom", 10, 0},
                                                  {"Back", 303, 0}}));
    host.set(kScrollPosition, 0.5f);
    host.choose(303);  // the menu items' "Back" runs to start
    EXPECT_EQ(host.transmitted<float>(kScrollPosition), std::vector<float>{0.0f});
    host.choose(10);
    // Other ids go out on the choice pin, each followed by -1.
    EXPECT_EQ(host.transmitted<int32_t>(kMenuChoice), (std::vector<int32_t>{10, -1}));
    // Without a menu sink the request is not handled.
    EXPECT_EQ(host.menuWithoutSink(1, 1).code, gmpi::MP_UNHANDLED);
    host.set(kToolTip, L"Scroll");
    EXPECT_EQ(host.toolTip(1, 1).text, "Scroll");
    // Hidden, the bar handles no menu, command or press; merely disabled, it refuses presses but
    // still offers the menu.
    host.set(kVisible, false);
    EXPECT_EQ(host.menu(5, 100).code, gmpi::MP_UNHANDLED);
    EXPECT_EQ(host.choose(303), gmpi::MP_UNHANDLED);
    EXPECT_EQ(host.press(10, 10), gmpi::MP_UNHANDLED);
    host.set(kVisible, true);
    host.set(kEnabled, false);
    EXPECT_EQ(host.press(10, 10), gmpi::MP_UNHANDLED);
    EXPECT_EQ(host.menu(5, 100).code, gmpi::MP_OK);
}

}  // namespace
