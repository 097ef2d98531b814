// The list memory: its relays, the chosen item's text by position, and the DSP part's choice.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modules/arrays/patch_memory_list.h"
#include "platform/gmpi/enum_list.h"
#include "patch_support.h"
#include "support/hosts.h"

namespace {

using L = SemPatchMemoryListGui;
using patcht::PinValue;

TEST(PatchMemoryList, EveryPinRelaysToItsPartner) {
    std::vector<patcht::Relay> const relays = {
        {L::kPatchListChoice, L::kListChoice, gmpi::MP_INT32}, {L::kPatchListItems, L::kListItems, gmpi::MP_STRING},
        {L::kPatchName, L::kName, gmpi::MP_STRING},           {L::kPatchMenuItems, L::kMenuItems, gmpi::MP_STRING},
        {L::kPatchMenuSelection, L::kMenuSelection, gmpi::MP_INT32}, {L::kPatchMouseDown, L::kMouseDown, gmpi::MP_BOOL},
    };
    // Items "text 1" with choice 0 also send the item's text.
    for (patcht::Relay const& relay : relays) patcht::ExpectRelay(L"VokMemoryList", relay, L::kItemText);
    auto host = vokt::Gui(L"VokMemoryList");
    EXPECT_EQ(patcht::GuiDatatype(host, L::kItemText), gmpi::MP_STRING);
}

// The item text of a list text and a choice, from the walk: the reference for the module.
std::wstring WalkedItem(std::wstring const& items, int32_t choice) {
    it_enum_list list(items);
    for (list.First(); !list.IsDone(); list.Next())
        if (list.CurrentItem()->index == choice) return list.CurrentItem()->text;
    return {};
}

TEST(PatchMemoryList, TheChosenItemIsFoundByPosition) {
    struct Case {
        std::wstring items;
        int32_t choice;
        std::wstring text;
    };
    std::vector<Case> const cases = {
        {L"A,B,C", 1, L"B"},
        {L"A,B,C", 0, L"A"},
        {L"A,B,C", 3, L""},
        {L"A,B,C", -1, L""},
        {L"Off=0,Low=5,High=10", 5, L""},  // no position 5: the "=" values play no part
        {L"Off=0,Low=5,High=10", 1, L"Low"},
        {L"", 0, L""},
        {L" spaced = 3 , next ", 1, L"next"},
        {L"range 3,7", 2, L"5"},
        {L"range 3,7", 5, L""},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.items.begin(), c.items.end()) + " / " + std::to_string(c.choice));
        EXPECT_EQ(vok::PatchListItemText(c.items, c.choice), c.text);
        EXPECT_EQ(WalkedItem(c.items, c.choice), c.text);

        // The same through the module, from either side.
        for (bool fromHost : {true, false}) {
            auto host = vokt::Gui(L"VokMemoryList");
            host.set(fromHost ? L::kPatchListItems : L::kListItems, c.items);
            host.set(fromHost ? L::kPatchListChoice : L::kListChoice, c.choice);
            EXPECT_EQ(PinValue<std::wstring>(host, L::kItemText), c.text);
        }
    }
}

TEST(PatchMemoryList, TheItemTextFollowsTheItemsAndIsSentOnlyWhenItChanges) {
    auto host = vokt::Gui(L"VokMemoryList");
    host.set(L::kPatchListItems, L"A,B,C");
    host.set(L::kPatchListChoice, 2);
    EXPECT_EQ(host.transmitted<std::wstring>(L::kItemText), (std::vector<std::wstring>{L"A", L"C"}));
    host.set(L::kListItems, L"X,Y,Z");  // the same position in the new list
    EXPECT_EQ(PinValue<std::wstring>(host, L::kItemText), L"Z");
    host.set(L::kListItems, L"P,Q,Z");  // another list, the same text: not sent again
    EXPECT_EQ(host.transmitted<std::wstring>(L::kItemText).size(), 3u);
    host.set(L::kListItems, L"");
    EXPECT_EQ(PinValue<std::wstring>(host, L::kItemText), L"");
    // A choice from the host reaches the module side and is not sent back to the host.
    host.clearTransmits();
    host.set(L::kPatchListChoice, 0);
    EXPECT_TRUE(host.transmits(L::kPatchListChoice).empty());
    EXPECT_EQ(host.transmitted<int32_t>(L::kListChoice), std::vector<int32_t>{0});
}

TEST(PatchMemoryList, AHugeRangeAnswersAtOnce) {
    auto host = vokt::Gui(L"VokMemoryList");
    host.set(L::kPatchListItems, L"range 0,2000000000");
    host.set(L::kPatchListChoice, 1999999999);
    EXPECT_EQ(PinValue<std::wstring>(host, L::kItemText), L"1999999999");
    host.set(L::kPatchListChoice, 2000000001);
    EXPECT_EQ(PinValue<std::wstring>(host, L::kItemText), L"");
}

TEST(PatchMemoryListDsp, PassesOnANewChoiceOnly) {
    using D = SemPatchMemoryListDsp;
    auto host = vokt::Dsp(L"VokMemoryList", {.blockSize = 16});
    host.set(D::kPatchListChoice, 0, 0);
    host.run(16);
    EXPECT_EQ(host.values<int32_t>(D::kListChoice), std::vector<int32_t>{0});  // the start, nothing more
    host.set(D::kPatchListChoice, 0, 20);
    host.set(D::kPatchListChoice, 4, 24);
    host.set(D::kPatchListChoice, 4, 28);
    host.run(16);
    std::vector<vok::host::PinSend> sends = host.sends(D::kListChoice);
    ASSERT_EQ(sends.size(), 2u);
    EXPECT_EQ(sends[1].time, 24);
    EXPECT_EQ(host.values<int32_t>(D::kListChoice), (std::vector<int32_t>{0, 4}));
}

}  // namespace
