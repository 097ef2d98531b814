// The bar graph control: lit segments and the bar in its four orientations, the centre bar, the
// drag (with Ctrl, with snap), presses in the frame margin, the veil, and the hostile values that
// must not reach the value pin as NaN nor make the segment drawing overflow.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "modules/graphics/bar_graph.h"
#include "support/hosts.h"

namespace {

using namespace GmpiDrawing;
using enum SemBarGraphCtrlXP::Pin;
using vok::host::DrawCall;
using vok::host::DrawOp;
using vok::host::GfxHost;
using vok::host::Recording;

constexpr wchar_t kId[] = L"VokBarGraphCtrl1";
Color const kBar = Color::FromArgb(0xFFFF0000u);
Color const kTrack = Color::FromArgb(0xFF202020u);
float const kNaN = std::numeric_limits<float>::quiet_NaN();

// A visible, enabled bar graph of the size with a red bar and no track colour.
void Place(GfxHost& host, float width, float height) {
    host.set(kVisible, true);
    host.set(kEnabled, true);
    host.set(kBarColor, L"RGB(255,0,0)");
    host.arrange(width, height);
}

// The rectangles filled in the colour, in order.
std::vector<Rect> Fills(Recording const& recording, Color const& color) {
    std::vector<Rect> rects;
    for (DrawCall const& call : recording.calls) {
        if (call.brush.color != color) continue;
        if (call.op == DrawOp::FillRectangle) rects.push_back(call.rect);
        if (call.op == DrawOp::FillRoundedRectangle) rects.push_back(call.rounded.rect);
    }
    return rects;
}

TEST(BarGraph, LitSegments) {
    struct Case {
        int segments;
        bool centre;
        float value;
        vok::gfx::LitSegments lit;
    };
    Case const cases[] = {
        {4, false, 0.5f, {0, 1}},     {4, false, 0.625f, {0, 1}},  // 2.5 rounds to the even 2
        {4, false, 0.875f, {0, 3}},   {4, false, 1.5f, {0, 3}},   {4, false, -0.5f, {0, -1}},
        {10, true, 0.5f, {5, 5}},     {10, true, 0.0f, {0, 5}},   {10, true, 1.0f, {5, 9}},
        {1, true, 0.0f, {0, 0}},      {1, true, 1.0f, {0, 0}},    {4, false, kNaN, {0, -1}},
        {4, false, 1e30f, {0, 3}},
    };
    auto host = vokt::Gfx(kId);
    Place(host, 100, 20);
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.segments << " segments, centre " << c.centre << ", value " << c.value);
        EXPECT_EQ(vok::gfx::LitRange(c.value, c.segments, c.centre), c.lit);
        host.set(kSegmentCount, c.segments);
        host.set(kCentre, c.centre);
        host.set(kValue, c.value);
        vok::gfx::BarLayout const layout{Rect(0, 0, 100, 20), false, false};
        std::vector<Rect> expected;
        for (int i = c.lit.first; i <= c.lit.last; ++i) expected.push_back(layout.segment(i, c.segments, 0));
        EXPECT_EQ(Fills(host.render(), kBar), expected);
    }
}

TEST(BarGraph, SegmentRectanglesInTheFourOrientations) {
    struct Case {
        bool vertical;
        bool reversed;
        Rect first;
        Rect second;
    };
    // Four segments with gaps of 2 on a 100-unit track: seg 23.5, step 25.5.
    Case const cases[] = {
        {false, false, Rect(0, 0, 23.5f, 40), Rect(25.5f, 0, 49, 40)},
        {false, true, Rect(76.5f, 0, 100, 40), Rect(51, 0, 74.5f, 40)},
        {true, false, Rect(0, 76.5f, 40, 100), Rect(0, 51, 40, 74.5f)},
        {true, true, Rect(0, 0, 40, 23.5f), Rect(0, 25.5f, 40, 49)},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << "vertical " << c.vertical << ", reversed " << c.reversed);
        auto host = vokt::Gfx(kId);
        Place(host, c.vertical ? 40.0f : 100.0f, c.vertical ? 100.0f : 40.0f);
        host.set(kVertical, c.vertical);
        host.set(kReversed, c.reversed);
        host.set(kSegmentCount, 4);
        host.set(kSegmentGap, 2);
        host.set(kTrackColor, L"RGB(32,32,32)");
        host.set(kValue, 0.5f);
        Recording const recording = host.render();
        std::vector<Rect> const track = Fills(recording, kTrack);
        ASSERT_EQ(track.size(), 4u);
        EXPECT_EQ(track[0], c.first);
        EXPECT_EQ(track[1], c.second);
        EXPECT_EQ(Fills(recording, kBar), (std::vector<Rect>{c.first, c.second}));
    }
}

TEST(BarGraph, ContinuousBarAndCentreStrip) {
    struct Case {
        bool vertical;
        bool reversed;
        bool centre;
        float value;
        Rect bar;
    };
    Case const cases[] = {
        {false, false, false, 0.25f, Rect(0, 0, 25, 20)},
        {false, true, false, 0.25f, Rect(75, 0, 100, 20)},
        {false, false, true, 0.5f, Rect(49, 0, 51, 20)},
        {false, false, true, 0.8f, Rect(49, 0, 80, 20)},
        {false, false, true, 0.2f, Rect(20, 0, 51, 20)},
        {false, true, true, 0.8f, Rect(20, 0, 51, 20)},
        {false, false, false, 2.0f, Rect(0, 0, 100, 20)},
        {false, false, false, -1.0f, Rect(0, 0, 0, 20)},
        {false, false, false, kNaN, Rect(0, 0, 0, 20)},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << "reversed " << c.reversed << ", centre " << c.centre << ", value " << c.value);
        auto host = vokt::Gfx(kId);
        Place(host, 100, 20);
        host.set(kReversed, c.reversed);
        host.set(kCentre, c.centre);
        host.set(kValue, c.value);
        EXPECT_EQ(Fills(host.render(), kBar), std::vector<Rect>{c.bar});
    }
    // Vertical: the bar grows up from the bottom edge; a frame insets the track.
    auto host = vokt::Gfx(kId);
    Place(host, 20, 110);
    host.set(kVertical, true);
    host.set(kFrameWidth, 5);
    host.set(kCornerRadius, 3);
    host.set(kValue, 0.3f);
    Recording const recording = host.render();
    ASSERT_EQ(recording.of(DrawOp::FillRoundedRectangle).size(), 1u);
    EXPECT_EQ(recording.of(DrawOp::FillRoundedRectangle)[0].rounded, RoundedRect(Rect(5, 75, 15, 105), 3, 3));
}

TEST(BarGraph, DragFollowsTheGrowthDirection) {
    auto host = vokt::Gfx(kId, {.echo = true});
    Place(host, 20, 100);
    host.set(kVertical, true);
    host.set(kValue, 0.5f);
    host.render();
    EXPECT_EQ(host.press(10, 50), gmpi::MP_OK);
    EXPECT_EQ(host.value<bool>(kMouseDown), true);
    EXPECT_EQ(host.move(10, 40), gmpi::MP_OK);  // up 10 units of 100
    EXPECT_FLOAT_EQ(host.value<float>(kValue), 0.6f);
    host.setCtrl(true);
    EXPECT_EQ(host.move(10, 40), gmpi::MP_OK);  // each move is measured from the press
    EXPECT_FLOAT_EQ(host.value<float>(kValue), 0.525f);
    host.setCtrl(false);
    EXPECT_EQ(host.move(10, 500), gmpi::MP_OK);  // past the end: clamped
    EXPECT_EQ(host.value<float>(kValue), 0.0f);
    EXPECT_EQ(host.release(10, 500), gmpi::MP_OK);
    EXPECT_EQ(host.value<bool>(kMouseDown), false);
    // The next drag starts from where the last one ended.
    host.press(10, 50);
    host.move(10, 30);
    EXPECT_FLOAT_EQ(host.value<float>(kValue), 0.2f);
    host.release(10, 30);

    // A reversed horizontal bar grows to the left.
    host.set(kVertical, false);
    host.set(kReversed, true);
    host.arrange(100, 20);
    host.set(kValue, 0.5f);
    host.render();
    host.press(50, 10);
    host.move(30, 10);
    EXPECT_FLOAT_EQ(host.value<float>(kValue), 0.7f);
    host.release(30, 10);
}

TEST(BarGraph, ValueTwoIsDrawnFullUntilAMoveWritesOne) {
    auto host = vokt::Gfx(kId);
    Place(host, 100, 20);
    host.set(kValue, 2.0f);
    EXPECT_EQ(Fills(host.render(), kBar), std::vector<Rect>{Rect(0, 0, 100, 20)});
    EXPECT_EQ(host.module<SemBarGraphCtrlXP>()->barLength(), 200.0f);
    host.clearTransmits();
    host.press(50, 10);
    host.move(49, 10);
    EXPECT_EQ(host.transmitted<float>(kValue), std::vector<float>{1.0f});
    host.release(49, 10);
}

TEST(BarGraph, ResizeDoesNotRecomputeTheBar) {
    auto host = vokt::Gfx(kId);
    Place(host, 100, 20);
    host.set(kValue, 0.5f);
    host.render();
    host.arrange(200, 20);
    host.render();
    EXPECT_EQ(host.module<SemBarGraphCtrlXP>()->barLength(), 50.0f);
    host.set(kValue, 0.25f);
    host.render();
    EXPECT_EQ(host.module<SemBarGraphCtrlXP>()->barLength(), 50.0f);  // a quarter of 200
}

TEST(BarGraph, PressInTheFrameMarginStartsNoDrag) {
    auto host = vokt::Gfx(kId);
    Place(host, 100, 20);
    host.set(kFrameWidth, 4);
    host.render();
    host.clearTransmits();
    EXPECT_EQ(host.press(2, 10), gmpi::MP_OK);
    EXPECT_TRUE(host.captured());
    EXPECT_EQ(host.move(80, 10), gmpi::MP_OK);
    EXPECT_EQ(host.release(80, 10), gmpi::MP_OK);
    EXPECT_FALSE(host.captured());
    EXPECT_TRUE(host.transmits().empty());
    EXPECT_EQ(host.release(80, 10), gmpi::MP_UNHANDLED);
    EXPECT_EQ(host.move(80, 10), gmpi::MP_UNHANDLED);
    EXPECT_EQ(host.press(50, 10, gmpi_gui::kPointerSecondButton), gmpi::MP_UNHANDLED);
}

TEST(BarGraph, DisabledVeilAndRefusedPress) {
    auto host = vokt::Gfx(kId);
    Place(host, 100, 20);
    host.set(kFrameWidth, 2);
    host.set(kBackgroundColor, L"RGB(1,2,3)");
    host.set(kDisabledColor, L"ARGB(128,9,9,9)");
    host.set(kEnabled, false);
    host.set(kValue, 0.5f);
    Recording const recording = host.render();
    ASSERT_EQ(recording.calls.size(), 3u);  // background, bar, veil
    EXPECT_EQ(recording.calls[0].rect, Rect(0, 0, 100, 20));
    EXPECT_EQ(recording.calls[1].rect, Rect(2, 2, 50, 18));
    EXPECT_EQ(recording.calls[2].rect, Rect(2, 2, 98, 18));
    EXPECT_EQ(recording.calls[2].brush.color, Color::FromArgb(0x80090909u));
    EXPECT_EQ(host.press(50, 10), gmpi::MP_UNHANDLED);
    EXPECT_FALSE(host.captured());
    host.set(kEnabled, true);
    host.set(kVisible, false);
    EXPECT_TRUE(host.render().drewNothing());
    EXPECT_EQ(host.press(50, 10), gmpi::MP_UNHANDLED);
}

TEST(BarGraph, SnapMovesInWholeSegments) {
    struct Case {
        float to;  // pointer x on a 100-unit track, dragged from 0
        float value;
    };
    // Four segments with gaps that do not count: k / 4, k the nearest integer (ties to even).
    Case const cases[] = {{30, 0.25f}, {40, 0.5f}, {37.5f, 0.5f}, {62.5f, 0.5f}, {12.4f, 0.0f}, {90, 1.0f}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.to);
        auto host = vokt::Gfx(kId);
        Place(host, 100, 20);
        host.set(kSegmentCount, 4);
        host.set(kSegmentGap, 6);
        host.set(kSnap, true);
        host.render();
        host.press(0, 10);
        host.move(c.to, 10);
        EXPECT_EQ(host.value<float>(kValue), c.value);
        host.release(c.to, 10);
        EXPECT_EQ(int(Fills(host.render(), kBar).size()), int(c.value * 4));
    }
}

TEST(BarGraph, HostileValuesStayNumbers) {
    auto host = vokt::Gfx(kId, {.echo = true});
    Place(host, 100, 20);
    // A NaN value counts as 0: the bar is empty and the next drag writes a number again.
    host.set(kValue, kNaN);
    host.render();
    EXPECT_EQ(host.module<SemBarGraphCtrlXP>()->barLength(), 0.0f);
    host.press(10, 10);
    host.move(40, 10);
    EXPECT_FLOAT_EQ(host.value<float>(kValue), 0.3f);
    host.move(kNaN, 10);  // a pointer position that is no number moves nothing
    EXPECT_FLOAT_EQ(host.value<float>(kValue), 0.3f);
    host.move(std::numeric_limits<float>::infinity(), 10);
    EXPECT_EQ(host.value<float>(kValue), 1.0f);
    host.release(0, 0);

    // The segment count is capped; (n - 1) x gap does not overflow.
    host.set(kSegmentCount, std::numeric_limits<int32_t>::max());
    host.set(kSegmentGap, std::numeric_limits<int32_t>::max());
    host.set(kTrackColor, L"RGB(32,32,32)");
    host.set(kValue, 1.0f);
    Recording const recording = host.render();
    EXPECT_EQ(Fills(recording, kTrack).size(), size_t(vok::gfx::kMaxBarSegments));
    EXPECT_EQ(Fills(recording, kBar).size(), size_t(vok::gfx::kMaxBarSegments));

    // A huge gap inverts the segments, which go to the drawing layer as they are.
    host.set(kSegmentCount, 4);
    host.set(kSegmentGap, 100);
    EXPECT_EQ(Fills(host.render(), kBar).front(), Rect(0, 0, -50, 20));

    // Frame wider than the control: an empty track; a drag in it writes 0, never 0 / 0.
    host.set(kFrameWidth, 60);
    host.set(kSegmentCount, 0);
    host.render();
    host.clearTransmits();
    host.press(50, 10);
    host.move(90, 10);
    host.release(90, 10);
    for (float v : host.transmitted<float>(kValue)) EXPECT_FALSE(std::isnan(v));
}

}  // namespace
