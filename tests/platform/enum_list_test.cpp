// The list-text walker: items, ids, positions, the range form.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "platform/gmpi/enum_list.h"

namespace {

// A walked item reduced to its text and id; the defaulted == lets whole vectors of items be
// compared in one EXPECT_EQ.
struct Item {
    std::wstring text;
    int32_t id;
    bool operator==(Item const&) const = default;
};

// Walks from First until IsDone, checking that each index equals its position, that the finished
// walk reports index -1 and that size() agrees with the number of items walked.
std::vector<Item> walk(std::wstring const& text) {
    std::vector<Item> items;
    it_enum_list list(text);
    int32_t position = 0;
    for (list.First(); !list.IsDone(); list.Next()) {
        EXPECT_EQ(list.CurrentItem()->index, position++);
        items.push_back({list.CurrentItem()->text, list.CurrentItem()->value});
    }
    EXPECT_EQ(list.CurrentItem()->index, -1);
    EXPECT_EQ(list.size(), int32_t(items.size()));
    return items;
}

TEST(EnumList, ItemsIdsAndPositions) {
    struct Case {
        std::wstring text;
        std::vector<Item> items;
    };
    // Ids count up from the previous id, starting at 0, unless an item ends in "=number": in
    // "All=-1,1,2" the item "1" gets -1 + 1 = 0, "On" after "Off = 5" gets 6, and the item after
    // INT_MAX stays at INT_MAX instead of wrapping. "range x,y" has no numeric bounds, so its
    // parts are read as ordinary items.
    std::vector<Case> const cases = {
        {L"All=-1,1,2", {{L"All", -1}, {L"1", 0}, {L"2", 1}}},
        {L"Poly,Poly (Hard),Poly (Overlap), Mono=4, Mono (Retrigger)",
         {{L"Poly", 0}, {L"Poly (Hard)", 1}, {L"Poly (Overlap)", 2}, {L"Mono", 4}, {L"Mono (Retrigger)", 5}}},
        {L"", {}},
        {L"   ", {}},
        {L" Off = 5 ,\tOn ", {{L"Off", 5}, {L"On", 6}}},
        {L"A,,B", {{L"A", 0}, {L"", 1}, {L"B", 2}}},
        {L"a=b", {{L"a=b", 0}}},                     // no number after "=": all text
        {L"x=1=2", {{L"x=1", 2}}},                   // the last "=" counts
        {L"Top=2147483647,Next", {{L"Top", INT_MAX}, {L"Next", INT_MAX}}},
        {L"Low=-99999999999", {{L"Low", INT_MIN}}},  // saturated
        {L"range 5,1", {}},
        {L"range 3,5", {{L"3", 3}, {L"4", 4}, {L"5", 5}}},
        {L" range -1 , 1 ", {{L"-1", -1}, {L"0", 0}, {L"1", 1}}},
        {L"range x,y", {{L"range x", 0}, {L"y", 1}}},  // not the range form
        {L"ranged,one", {{L"ranged", 0}, {L"one", 1}}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        EXPECT_EQ(walk(c.text), c.items);
    }
}

// Items 1 to 128 come out one by one: index 127 holds value 128, and Next beyond the end leaves
// the walk done.
TEST(EnumList, ARangeIsWalkedWithoutBuildingIt) {
    it_enum_list list(L"range 1,128");
    EXPECT_EQ(list.size(), 128);
    list.First();
    EXPECT_EQ(list.CurrentItem()->text, L"1");
    for (int k = 0; k < 127; ++k) list.Next();
    EXPECT_EQ(list.CurrentItem()->value, 128);
    EXPECT_EQ(list.CurrentItem()->index, 127);
    list.Next();
    EXPECT_TRUE(list.IsDone());
    list.Next();  // stays done
    EXPECT_TRUE(list.IsDone());

    it_enum_list huge(L"range -2147483648,2147483647");
    // The range spans 2^32 values, more than an int32_t can count, and size() reports INT_MAX.
    EXPECT_EQ(huge.size(), INT_MAX);
    huge.First();
    EXPECT_EQ(huge.CurrentItem()->value, INT_MIN);
}

}  // namespace
