// A list wired to a scroll bar, as a user builds it on a panel: the list's scroll position and
// extents joined to the bar's position and extents, both hosts echoing every value back.
#include <gtest/gtest.h>

#include <string>

#include "modules/graphics/list_control.h"
#include "modules/graphics/scroll_bar.h"
#include "support/hosts.h"

namespace {

using List = SemListCtrlXP;
using Bar = SemScrollCtrlXP;

TEST(ListWithScrollBar, TheBarScrollsTheListAndTheListSizesTheThumb) {
    auto list = vokt::Gfx(L"VokListCtrl1", {.echo = true});
    auto bar = vokt::Gfx(L"VokScrollCtrl1", {.echo = true});
    vok::host::Join(list, List::kScrollPosition, bar, Bar::kScrollPosition);
    vok::host::Join(list, List::kContentExtent, bar, Bar::kContentExtent);
    vok::host::Join(list, List::kPageExtent, bar, Bar::kPageExtent);

    std::wstring items;
    for (int i = 0; i < 50; ++i) items += (i ? L",Item " : L"Item ") + std::to_wstring(i);
    list.set(List::kVisible, true);
    list.set(List::kEnabled, true);
    list.set(List::kItemList, items.c_str());
    list.set(List::kItemWidth, -1);
    list.set(List::kItemHeight, 20);
    list.set(List::kItemSpacing, 0);
    list.arrange(100, 200);
    bar.set(Bar::kVisible, true);
    bar.set(Bar::kEnabled, true);
    bar.set(Bar::kVertical, true);
    bar.set(Bar::kShowThumb, true);
    bar.set(Bar::kShowButtons, true);
    bar.set(Bar::kButtonSize, 20);
    bar.arrange(20, 240);  // a track of 200

    list.render();  // content 1000, page 200: 800 to scroll
    bar.render();
    SemListCtrlXP& l = *list.module<SemListCtrlXP>();
    SemScrollCtrlXP& b = *bar.module<SemScrollCtrlXP>();
    EXPECT_EQ(b.thumbLength(), 139.0f);  // 200 - 800 / 13
    EXPECT_EQ(b.thumb(), GmpiDrawing::Rect(0, 20, 20, 159));

    // Dragging the thumb half its room scrolls the list half way.
    bar.press(10, 50);
    bar.move(10, 80.5f);
    bar.release(10, 80.5f);
    EXPECT_EQ(l.scrollOffset(), 400);

    // The step buttons move it by 10 units each.
    bar.render();
    bar.press(10, 230);
    bar.release(10, 230);
    EXPECT_EQ(l.scrollOffset(), 410);
    bar.press(10, 10);
    bar.release(10, 10);
    bar.press(10, 10);
    bar.release(10, 10);
    EXPECT_EQ(l.scrollOffset(), 390);

    // Shorter items: the list's new extents resize the thumb, and its offset, cut to the new
    // range, moves the bar to the end.
    list.set(List::kItemHeight, 10);
    list.render();
    bar.render();
    EXPECT_EQ(l.scrollOffset(), 300);
    EXPECT_EQ(b.position(), 1.0f);
    EXPECT_EQ(b.thumbLength(), 177.0f);  // 200 - 300 / 13
    EXPECT_EQ(b.thumb(), GmpiDrawing::Rect(0, 43, 20, 220));

    // Clicking an item after scrolling picks what is shown there.
    list.clearTransmits();
    list.press(50, 5);
    EXPECT_EQ(list.transmitted<int32_t>(List::kItemChoice), std::vector<int32_t>{30});
}

}  // namespace
