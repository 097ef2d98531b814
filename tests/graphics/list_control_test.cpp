// The list control: items and the item choice, extents and the scroll position, placement in the
// four layouts with the presses that pick, the render pass (background, clip, cells, veil, text
// formats), and the hostile pin values that must neither overflow nor send NaN.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "modules/graphics/list_control.h"
#include "platform/gmpi/enum_list.h"
#include "support/hosts.h"
#include "support/renderer.h"

namespace {

using namespace GmpiDrawing;
using enum SemListCtrlXP::Pin;
using vok::host::DrawOp;
using vok::host::GfxHost;
using vok::host::Recording;

constexpr wchar_t kId[] = L"VokListCtrl1";
constexpr wchar_t kTenItems[] = L"A,B,C,D,E,F,G,H,I,J";
float const kNaN = std::numeric_limits<float>::quiet_NaN();

SemListCtrlXP& list(GfxHost& host) { return *host.module<SemListCtrlXP>(); }

// A visible, enabled list of the items with cells of w x h and spacing s, in a rectangle of
// width x height, nothing picked.
void Place(GfxHost& host, wchar_t const* items, int layout, int w, int h, int s, float width, float height,
           int padding = 0) {
    host.set(kVisible, true);
    host.set(kEnabled, true);
    host.set(kItemChoice, 100);
    host.set(kItemList, items);
    host.set(kItemLayout, layout);
    host.set(kItemWidth, w);
    host.set(kItemHeight, h);
    host.set(kItemSpacing, s);
    host.set(kPadding, padding);
    host.arrange(width, height);
}

TEST(ListControl, ItemsTakeTheirValuesAndTheChoicePicksTheFirstMatch) {
    auto host = vokt::Gfx(kId);
    host.set(kItemList, L" Red , Green = 5, Blue");
    SemListCtrlXP& l = list(host);
    ASSERT_EQ(l.itemCount(), 3);
    EXPECT_EQ(l.item(0)->text, L"Red");
    EXPECT_EQ(l.item(1)->id, 5);
    EXPECT_EQ(l.item(2)->id, 6);
    EXPECT_EQ(l.item(2)->rect, vok::RectF());
    EXPECT_EQ(l.selectedIndex(), 0);  // pin 0 holds 0: Red
    host.set(kItemChoice, 5);
    EXPECT_EQ(l.selectedIndex(), 1);
    host.set(kItemChoice, 3);
    EXPECT_EQ(l.selectedIndex(), -1);

    // Two items of one value: the lookup marks the first, a click on the second marks it and
    // sends nothing, as pin 0 already holds its value.
    Place(host, L"A=1,B=1,C", 0, 30, 20, 0, 100, 100);
    host.set(kItemChoice, 1);
    EXPECT_EQ(l.selectedIndex(), 0);
    host.render();
    host.clearTransmits();
    EXPECT_EQ(host.press(10, 25), gmpi::MP_OK);
    EXPECT_EQ(l.selectedIndex(), 1);
    EXPECT_TRUE(host.transmits(kItemChoice).empty());

    // No items: nothing picked, and a list's content extent is 0.
    host.set(kItemList, L"");
    EXPECT_EQ(l.itemCount(), 0);
    EXPECT_EQ(l.selectedIndex(), -1);
    host.render();
    EXPECT_EQ(host.value<int32_t>(kContentExtent), 0);
}

TEST(ListControl, AHugeRangeStopsAtTheEnumListCap) {
    auto host = vokt::Gfx(kId);
    Place(host, L"range 0,2000000000", 0, 30, 20, 1, 100, 100);
    SemListCtrlXP& l = list(host);
    ASSERT_EQ(l.itemCount(), kMaxEnumListWalk);
    EXPECT_EQ(l.item(kMaxEnumListWalk - 1)->id, kMaxEnumListWalk - 1);
    Recording const r = host.render();
    EXPECT_EQ(host.value<int32_t>(kContentExtent), 21 * kMaxEnumListWalk);
    EXPECT_EQ(r.of(DrawOp::DrawText).size(), 5u);  // only the cells that touch the item area
    EXPECT_EQ(l.item(kMaxEnumListWalk - 1)->rect.top, 21.0f * float(kMaxEnumListWalk - 1));
}

TEST(ListControl, PinsAreStoredWithinTheirRanges) {
    struct Case {
        char const* name;
        int layout;
        int width;
        int extent;  // content extent of 3 items in a 100 x 100 rectangle, height 20, spacing 1
    };
    Case const cases[] = {
        {"layout 7 is 3", 7, 30, 29},    // one column of a horizontal grid: its right edge 30, less 1
        {"layout -2 is 0", -2, 30, 63},  // (20 + 1) x 3
        {"width -5 is -1", 1, -5, 303},  // horizontal list of area-wide cells: (100 + 1) x 3
        {"width 0", 1, 0, 3},            // zero-wide cells: (0 + 1) x 3
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        auto host = vokt::Gfx(kId);
        Place(host, L"A,B,C", c.layout, c.width, 20, 1, 100, 100);
        host.render();
        EXPECT_EQ(host.value<int32_t>(kContentExtent), c.extent);
    }
}

TEST(ListControl, ExtentsAndScrollFraction) {
    auto host = vokt::Gfx(kId, {.echo = true});
    Place(host, kTenItems, 0, -1, 20, 1, 100, 110, 5);
    host.set(kScrollPosition, 0.5f);  // before the first render: kept on the pin for it
    SemListCtrlXP& l = list(host);
    EXPECT_EQ(l.scrollOffset(), 0);
    host.render();
    EXPECT_EQ(host.transmitted<int32_t>(kContentExtent), std::vector<int32_t>{210});
    EXPECT_EQ(host.transmitted<int32_t>(kPageExtent), std::vector<int32_t>{100});
    EXPECT_EQ(l.scrollOffset(), 55);  // range 110
    EXPECT_TRUE(host.transmits(kScrollPosition).empty());  // 55 / 110 is the pin's 0.5

    host.set(kScrollPosition, 0.25f);
    EXPECT_EQ(l.scrollOffset(), 28);  // 27.5, halves to even
    host.set(kScrollPosition, 1.7f);
    EXPECT_EQ(l.scrollOffset(), 110);
    host.set(kScrollPosition, kNaN);
    EXPECT_EQ(l.scrollOffset(), 0);  // NaN counts as 0
    EXPECT_TRUE(host.transmits(kScrollPosition).empty());  // the handler never writes back

    // A resize alone keeps the extents; a new item height brings them up to date, and the
    // offset, kept within the new range, goes out as a fraction of it.
    host.set(kScrollPosition, 1.0f);
    host.arrange(100, 60);
    host.render();
    EXPECT_EQ(host.transmits(kPageExtent).size(), 1u);
    host.set(kItemHeight, 10);
    host.render();
    EXPECT_EQ(host.value<int32_t>(kContentExtent), 110);
    EXPECT_EQ(host.value<int32_t>(kPageExtent), 50);
    EXPECT_EQ(l.scrollOffset(), 60);  // 110, cut to the range: still the end, nothing to send
    EXPECT_TRUE(host.transmits(kScrollPosition).empty());
    host.set(kItemHeight, 30);
    host.render();
    EXPECT_EQ(l.scrollOffset(), 60);
    float const kept = float(60.0 / 260.0);
    EXPECT_EQ(host.transmitted<float>(kScrollPosition), std::vector<float>{kept});

    // Items that fit: the range is 0, offset 0, and 0 goes out.
    host.set(kItemList, L"A");
    host.render();
    EXPECT_EQ(l.scrollOffset(), 0);
    EXPECT_EQ(host.transmitted<float>(kScrollPosition), (std::vector<float>{kept, 0.0f}));
}

TEST(ListControl, ANaNScrollPositionCountsAsZeroAndIsNeverSent) {
    auto host = vokt::Gfx(kId);
    Place(host, kTenItems, 0, -1, 20, 1, 100, 100);
    host.set(kScrollPosition, kNaN);
    host.render();
    EXPECT_EQ(list(host).scrollOffset(), 0);
    EXPECT_EQ(host.transmitted<float>(kScrollPosition), std::vector<float>{0.0f});
}

TEST(ListControl, HugeSizesSaturateTheExtents) {
    int32_t const big = std::numeric_limits<int32_t>::max();
    int32_t const low = std::numeric_limits<int32_t>::min();
    struct Case {
        char const* name;
        int layout;
        int w, h, s, padding;
        int32_t content, page;
    };
    Case const cases[] = {
        {"list of huge cells", 0, 30, big, big, 0, big, 100},
        {"list of negative spacing", 1, 30, 20, low, 0, low, 100},
        {"grid of huge cells", 2, big, big, big, 0, big, 100},
        {"grid of huge columns", 3, big, big, 5, 0, big, 100},
        {"huge negative padding", 0, 30, 20, 1, low, 63, big},
        {"huge padding", 0, 30, 20, 1, big, 63, low},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        auto host = vokt::Gfx(kId);
        Place(host, L"A,B,C", c.layout, c.w, c.h, c.s, 100, 100, c.padding);
        host.set(kScrollPosition, 0.5f);
        host.render();
        EXPECT_EQ(host.value<int32_t>(kContentExtent), c.content);
        EXPECT_EQ(host.value<int32_t>(kPageExtent), c.page);
        for (float f : host.transmitted<float>(kScrollPosition)) EXPECT_FALSE(std::isnan(f));
        host.press(50, 50);
        host.release(50, 50);
    }
}

TEST(ListControl, GridExtentsCountTheFullLastRowOnceMore) {
    struct Case {
        int layout;
        int items;
        int32_t extent;
    };
    // 100 x 100, cells 30 x 20, spacing 2: rows of three (vertical grid), columns of four
    // (horizontal grid).
    Case const cases[] = {
        {2, 0, 18}, {2, 1, 18}, {2, 5, 40}, {2, 6, 62}, {2, 7, 62},
        {3, 0, 28}, {3, 3, 28}, {3, 4, 60}, {3, 5, 60},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << "layout " << c.layout << ", " << c.items << " items");
        std::wstring items;
        for (int i = 0; i < c.items; ++i) items += (i ? L",x" : L"x");
        auto host = vokt::Gfx(kId);
        Place(host, items.c_str(), c.layout, 30, 20, 2, 100, 100);
        host.render();
        EXPECT_EQ(host.value<int32_t>(kContentExtent), c.extent);
    }
    // With padding the grid's coordinates include the item area's edge.
    auto host = vokt::Gfx(kId);
    Place(host, L"a,b,c,d,e", 2, 30, 20, 2, 110, 110, 5);
    host.render();
    EXPECT_EQ(host.value<int32_t>(kContentExtent), 45);
}

TEST(ListControl, PressesPickTheCellUnderThePoint) {
    struct Case {
        char const* name;
        int layout;
        bool reversed;
        int padding;
        float height;
        float scroll;
        Point at;
        std::optional<int32_t> picked;  // what pin 0 receives
        bool mouseDown;
    };
    // Ten items (ids 0..9) in cells of 30 x 20 with spacing 2, 100 wide.
    Case const cases[] = {
        {"vertical list", 0, false, 0, 100, 0, {10, 50}, 2, true},
        {"beside the cells", 0, false, 0, 100, 0, {40, 50}, std::nullopt, true},
        {"in the spacing", 0, false, 0, 100, 0, {10, 21}, std::nullopt, true},
        {"reversed", 0, true, 0, 100, 0, {10, 5}, 9, true},
        {"padding", 0, false, 10, 100, 0, {5, 5}, std::nullopt, false},
        {"inside the padding's edge", 0, false, 10, 100, 0, {10, 10}, 0, true},
        {"scrolled vertical list", 0, false, 0, 100, 0.5f, {10, 10}, 3, true},  // offset 60
        {"horizontal list", 1, false, 0, 100, 0, {40, 10}, 1, true},
        {"below a horizontal list", 1, false, 0, 100, 0, {40, 30}, std::nullopt, true},
        {"scrolled horizontal list", 1, false, 0, 100, 0.25f, {10, 10}, 2, true},  // offset 55
        {"vertical grid", 2, false, 0, 100, 0, {70, 30}, 5, true},
        {"scrolled vertical grid", 2, false, 0, 50, 0.5f, {70, 10}, 5, true},  // offset 17
        {"reversed vertical grid", 2, true, 0, 100, 0, {70, 30}, 4, true},
        {"horizontal grid", 3, false, 0, 100, 0, {40, 30}, 5, true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        auto host = vokt::Gfx(kId);
        Place(host, kTenItems, c.layout, 30, 20, 2, 100, c.height, c.padding);
        host.set(kReversed, c.reversed);
        host.set(kScrollPosition, c.scroll);
        host.render();
        EXPECT_EQ(host.press(c.at.x, c.at.y), gmpi::MP_OK);
        EXPECT_TRUE(host.captured());
        std::vector<int32_t> const sent = host.transmitted<int32_t>(kItemChoice);
        EXPECT_EQ(sent, c.picked ? std::vector<int32_t>{*c.picked} : std::vector<int32_t>{});
        EXPECT_EQ(host.transmitted<bool>(kMouseDown), c.mouseDown ? std::vector<bool>{true} : std::vector<bool>{});
        EXPECT_EQ(host.move(c.at.x + 200, c.at.y), gmpi::MP_OK);  // captured: answered, nothing moves
        EXPECT_EQ(host.release(c.at.x, c.at.y), gmpi::MP_OK);
        EXPECT_EQ(host.transmitted<bool>(kMouseDown), c.mouseDown ? (std::vector<bool>{true, false}) : std::vector<bool>{});
        EXPECT_EQ(host.release(c.at.x, c.at.y), gmpi::MP_UNHANDLED);
        EXPECT_EQ(host.move(c.at.x, c.at.y), gmpi::MP_UNHANDLED);
    }
}

TEST(ListControl, PressesThatDoNothing) {
    auto host = vokt::Gfx(kId);
    Place(host, kTenItems, 0, 30, 20, 2, 100, 100);
    host.render();
    host.set(kItemList, L"A,B");  // rebuilt: no rects until drawn
    EXPECT_EQ(host.press(10, 5), gmpi::MP_OK);
    host.release(10, 5);
    EXPECT_TRUE(host.transmits(kItemChoice).empty());
    EXPECT_EQ(host.transmitted<bool>(kMouseDown), (std::vector<bool>{true, false}));
    host.clearTransmits();
    host.render();
    EXPECT_EQ(host.press(10, 5, 0x20), gmpi::MP_UNHANDLED);  // second button
    host.set(kEnabled, false);
    EXPECT_EQ(host.press(10, 5), gmpi::MP_OK);  // refused, but answered
    EXPECT_FALSE(host.captured());
    host.set(kEnabled, true);
    host.set(kVisible, false);
    EXPECT_EQ(host.press(10, 5), gmpi::MP_OK);
    EXPECT_FALSE(host.captured());
    EXPECT_TRUE(host.transmits(kItemChoice).empty());
    EXPECT_TRUE(host.transmits(kMouseDown).empty());
}

TEST(ListControl, RenderPaintsBackgroundClipCellsAndVeil) {
    auto host = vokt::Gfx(kId);
    Place(host, kTenItems, 0, -1, 20, 2, 100, 60, 5);
    host.set(kBackgroundColor, L"RGB(10,20,30)");
    host.set(kDisabledColor, L"ARGB(128,200,200,200)");
    host.set(kItemColor, L"RGB(0,0,255)");
    host.set(kSelectedItemColor, L"RGB(255,0,0)");
    host.set(kTextColor, L"RGB(255,255,255)");
    host.set(kCornerRadius, 4);
    host.set(kItemChoice, 1);
    host.set(kEnabled, false);
    Recording r = host.render();
    Rect const area(5, 5, 95, 55);
    std::vector<DrawOp> ops;
    for (auto const& call : r.calls) ops.push_back(call.op);
    // Cells at 5, 27 and 49 touch the item area (5 .. 55); 71 does not.
    std::vector<DrawOp> const expected = {
        DrawOp::FillRectangle, DrawOp::PushClip,
        DrawOp::FillRoundedRectangle, DrawOp::DrawText, DrawOp::FillRoundedRectangle, DrawOp::DrawText,
        DrawOp::FillRoundedRectangle, DrawOp::DrawText,
        DrawOp::PopClip, DrawOp::FillRectangle,
    };
    ASSERT_EQ(ops, expected) << r.describe();
    EXPECT_EQ(r.calls[0].rect, Rect(0, 0, 100, 60));
    EXPECT_EQ(r.calls[1].rect, area);
    EXPECT_EQ(r.calls[2].rounded, RoundedRect(Rect(5, 5, 95, 25), 4, 4));
    EXPECT_EQ(r.calls[2].brush.color, Color::FromArgb(0xFF0000FFu));
    EXPECT_EQ(r.calls[4].brush.color, Color::FromArgb(0xFFFF0000u));  // the selected item
    EXPECT_EQ(r.calls[5].text, "B");
    EXPECT_EQ(r.calls[5].rect, Rect(5, 27, 95, 47));
    EXPECT_EQ(r.calls[5].options, int32_t(DrawTextOptions::Clip));
    EXPECT_EQ(r.calls[9].rect, area);
    EXPECT_EQ(r.calls[9].brush.color.a, 128.0f * (1.0f / 255.0f));
    EXPECT_EQ(r.textFormatsMade, 1);

    // Every item's rect is stored, painted or not: a scrolled-in item is picked after a render.
    SemListCtrlXP& l = list(host);
    EXPECT_EQ(l.item(9)->rect, vok::RectF(5, 203, 95, 223));
    host.set(kEnabled, true);
    host.set(kScrollPosition, 1.0f);  // offset 170: items 7 (from -11) to 9 show
    host.render();
    host.clearTransmits();
    host.press(50, 30);
    EXPECT_EQ(host.transmitted<int32_t>(kItemChoice), std::vector<int32_t>{8});

    // Square cells without a radius; an invalid background or veil paints nothing.
    host.set(kCornerRadius, -1);
    host.set(kBackgroundColor, L"nonsense");
    r = host.render();
    EXPECT_EQ(r.calls[0].op, DrawOp::PushClip);
    EXPECT_EQ(r.calls[1].op, DrawOp::FillRectangle);
    EXPECT_EQ(r.calls.back().op, DrawOp::PopClip);
}

TEST(ListControl, NothingIsDrawnWhileHiddenOrTooSmall) {
    auto host = vokt::Gfx(kId);
    Place(host, kTenItems, 0, -1, 20, 2, 100, 0.5f);
    host.set(kBackgroundColor, L"RGB(10,20,30)");
    EXPECT_TRUE(host.render().drewNothing());
    EXPECT_TRUE(host.transmits(kContentExtent).empty());  // the extents wait for a real pass
    host.arrange(100, 50);
    host.set(kVisible, false);
    EXPECT_TRUE(host.render().drewNothing());
    EXPECT_EQ(host.menu(1, 1).code, gmpi::MP_UNHANDLED);
    EXPECT_EQ(host.toolTip(1, 1).code, gmpi::MP_NO_TOOLTIP);
}

TEST(ListControl, TextFormatFromTheAlignmentAndWrapPins) {
    struct Case {
        int alignment;
        int32_t text;
        int32_t paragraph;
    };
    Case const cases[] = {{0, 0, 0}, {1, 2, 0}, {2, 1, 0}, {3, 0, 2}, {4, 2, 2},
                          {5, 1, 2}, {6, 0, 1}, {7, 2, 1}, {8, 1, 1}, {9, 0, 0}, {-1, 0, 0}};
    for (bool wrap : {false, true}) {
        for (Case const& c : cases) {
            SCOPED_TRACE(testing::Message() << "alignment " << c.alignment << ", wrap " << wrap);
            auto host = vokt::Gfx(kId);
            Place(host, L"One", 0, -1, 20, 0, 100, 40);
            host.set(kTextAlignment, c.alignment);
            host.set(kWordWrap, wrap);
            host.set(kFontFamily, L"Caf\u00e9 Sans");
            host.set(kFontSize, 13.0f);
            auto const texts = host.render().of(DrawOp::DrawText);
            ASSERT_EQ(texts.size(), 1u);
            auto const& f = texts[0].format;
            EXPECT_EQ(f.family, "Caf\xC3\xA9 Sans");
            EXPECT_EQ(f.size, 13.0f);
            EXPECT_EQ(f.weight, 700);
            EXPECT_EQ(f.style, 0);
            EXPECT_EQ(f.stretch, 5);
            EXPECT_EQ(f.textAlignment, c.text);
            EXPECT_EQ(f.paragraphAlignment, c.paragraph);
            EXPECT_EQ(f.wordWrapping, wrap ? 0 : 1);
        }
    }
    // No text format: the cells are painted without text.
    auto host = vokt::Gfx(kId, {.failTextFormats = true});
    Place(host, L"One,Two", 0, -1, 20, 0, 100, 40);
    Recording const r = host.render();
    EXPECT_TRUE(r.of(DrawOp::DrawText).empty());
    EXPECT_EQ(r.of(DrawOp::FillRectangle).size(), 2u);
}

TEST(ListControl, MenuAndToolTip) {
    auto host = vokt::Gfx(kId);
    Place(host, L"A", 0, -1, 20, 0, 100, 40);
    host.set(kMenuItems, L"Sort=3,Clear");
    host.set(kToolTip, L"Pick one");
    auto const menu = host.menu(1, 1);
    EXPECT_EQ(menu.code, gmpi::MP_OK);
    EXPECT_EQ(menu.items, (std::vector<vok::host::MenuEntry>{{"Sort", 3, 0}, {"Clear", 4, 0}}));
    host.choose(4);
    EXPECT_EQ(host.transmitted<int32_t>(kMenuChoice), (std::vector<int32_t>{4, -1}));
    EXPECT_EQ(host.toolTip(1, 1).text, "Pick one");
}

// Pixels: a cell half scrolled out of the item area is cut at the area's edge, and a
// half-transparent veil lies over the cells.
TEST(ListControl, PixelsOfTheClipAndTheVeil) {
    auto host = vokt::Gfx(kId);
    Place(host, kTenItems, 0, -1, 20, 0, 60, 60, 10);
    host.set(kItemColor, L"RGB(0,0,255)");
    host.set(kScrollPosition, 0.05f);  // range 160: offset 8, the first cell spans 2 .. 22
    vokt::Image image = vokt::Render(host.render());
    EXPECT_EQ(image.at(30, 5), 0u);               // padding: the cell is clipped away
    EXPECT_EQ(image.at(30, 15), 0xFF0000FFu);     // inside the area: the cell
    host.set(kDisabledColor, L"ARGB(128,255,255,255)");
    host.set(kEnabled, false);
    image = vokt::Render(host.render());
    uint32_t const veiled = image.at(30, 15);
    EXPECT_NEAR(int((veiled >> 16) & 0xFF), 128, 2);  // white at half over blue
    EXPECT_EQ(veiled & 0xFF, 0xFFu);
    EXPECT_EQ(image.at(30, 5), 0u);  // the veil covers the item area only
}

}  // namespace
