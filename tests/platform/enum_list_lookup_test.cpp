// The list walker's positional lookup: the item the walk yields at each position, found without
// walking a range.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "platform/gmpi/enum_list.h"

namespace {

// Compares index always, but value and text only for a non-negative index, since -1 marks a
// position past the end where the other fields carry nothing to compare.
void ExpectSame(it_enum_list::enum_entry const& a, it_enum_list::enum_entry const& b) {
    EXPECT_EQ(a.index, b.index);
    if (a.index >= 0) {
        EXPECT_EQ(a.value, b.value);
        EXPECT_EQ(a.text, b.text);
    }
}

// For each text, checks ItemAt at every position against the walked item, then positions outside
// the list, then that a lookup leaves the walk where it was.
TEST(EnumListLookup, EqualsTheWalkAtEveryPosition) {
    std::vector<std::wstring> const lists = {
        L"A,B,C",
        L"Off=0,Low=5,High=10",
        L"All=-1,1,2,3",
        L" spaced = 3 , next ,, last ",
        L"x=1=2,y",
        L"Top=2147483647,Next",
        L"",
        L"   ",
        L"single",
        L"range 3,7",
        L" range -2 , 2 ",
        L"range 5,1",
        L"range x,y",
        L"\U0001F600=4,\U0010FFFF",
    };
    for (std::wstring const& text : lists) {
        SCOPED_TRACE(std::string(text.begin(), text.end()));
        it_enum_list list(text);
        int32_t position = 0;
        // position advances with Next, so after the loop it equals the item count, for example 3
        // for "A,B,C".
        for (list.First(); !list.IsDone(); list.Next(), ++position) ExpectSame(list.ItemAt(position), *list.CurrentItem());
        EXPECT_EQ(list.ItemAt(position).index, -1);  // one past the last
        EXPECT_EQ(list.ItemAt(position + 5).index, -1);
        EXPECT_EQ(list.ItemAt(-1).index, -1);
        EXPECT_EQ(list.ItemAt(INT_MIN).index, -1);
        // The lookup leaves the walk where it was.
        list.First();
        // Position 2 is past the end for lists of fewer than three items; in every case the walk
        // must still sit on its first item, or report -1 for an empty list.
        list.ItemAt(2);
        EXPECT_EQ(list.CurrentItem()->index, list.IsDone() ? -1 : 0);
    }
}

TEST(EnumListLookup, AHugeRangeAnswersAtOnce) {
    it_enum_list list(L"range 0,2000000000");
    it_enum_list::enum_entry item = list.ItemAt(1999999999);
    EXPECT_EQ(item.index, 1999999999);
    EXPECT_EQ(item.value, 1999999999);
    EXPECT_EQ(item.text, L"1999999999");
    // "range 0,2000000000" holds 2000000001 items, so 2000000000 is the last valid position and
    // 2000000001 the first past the end.
    EXPECT_EQ(list.ItemAt(2000000000).text, L"2000000000");
    EXPECT_EQ(list.ItemAt(2000000001).index, -1);

    it_enum_list widest(L"range -2147483648,2147483647");
    // -2147483648 + 2147483647 gives -1, and the text is built from that value.
    EXPECT_EQ(widest.ItemAt(INT_MAX).value, -1);  // lo + position in 64 bits
    EXPECT_EQ(widest.ItemAt(INT_MAX).text, L"-1");
    EXPECT_EQ(widest.ItemAt(0).text, L"-2147483648");
}

}  // namespace
