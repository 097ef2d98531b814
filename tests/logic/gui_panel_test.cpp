// List and index triggers, spring and notch, and the polyphony control.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "gui_both_ways.h"
#include "modules/logic/gui_index_triggers.h"
#include "modules/logic/gui_polyphony.h"
#include "modules/logic/gui_visibility.h"
#include "platform/gmpi/enum_list.h"

namespace {

using vok::host::Bytes;
using vok::host::GuiHost;
using vok::host::Transmit;

// The outputs' transmissions in order, as (pin, value) pairs.
std::vector<std::pair<int32_t, int>> outputsSent(GuiHost const& host, int32_t first) {
    // Pins below first are skipped. Each output transmission must be one byte, and an empty one is
    // recorded as -1 after the failed expectation.
    std::vector<std::pair<int32_t, int>> sent;
    for (Transmit const& t : host.transmits()) {
        if (t.pin < first) continue;
        EXPECT_EQ(t.bytes.size(), 1u);
        sent.emplace_back(t.pin, t.bytes.empty() ? -1 : int(t.bytes[0]));
    }
    return sent;
}

using Sent = std::vector<std::pair<int32_t, int>>;

// --- list and index triggers -------------------------------------------------------------------

TEST(GuiListTrigger, SelectsOneOutputAndNamesTheItem) {
    using S = SemListTrigger;
    // Seven pins leave four outputs, on pins 3 to 6, as outputCount confirms.
    auto host = vokt::Gui(L"VokListTrigger", {.pinCount = 7});
    host.set(S::kItemList, L"Saw, Square ,Triangle,Noise");
    host.set(S::kChoice, 2);  // no outputs yet: nothing moves
    EXPECT_TRUE(outputsSent(host, S::kFirstOutput).empty());
    // Only initialize sends the outputs. All four are sent, with position 2 (pin 5) true, and the
    // spaces around "Square" do not shift the positions.
    ASSERT_EQ(host.initialize(), gmpi::MP_OK);
    EXPECT_EQ(outputsSent(host, S::kFirstOutput), (Sent{{3, 0}, {4, 0}, {5, 1}, {6, 0}}));
    EXPECT_EQ(host.value<std::wstring>(S::kItemName), L"Triangle");

    host.clearTransmits();
    // Choice 9 is clamped to the last output. The old output is cleared before the new one is set.
    host.set(S::kChoice, 9);  // beyond: the last output, false before true
    EXPECT_EQ(outputsSent(host, S::kFirstOutput), (Sent{{5, 0}, {6, 1}}));
    EXPECT_EQ(host.value<std::wstring>(S::kItemName), L"Noise");
    host.clearTransmits();
    // Choice 12 clamps to the same output, so nothing is sent. Choice -5 then clamps to the first
    // output, pin 3.
    host.set(S::kChoice, 12);
    EXPECT_TRUE(host.transmits().empty());
    host.set(S::kChoice, -5);
    EXPECT_EQ(outputsSent(host, S::kFirstOutput), (Sent{{6, 0}, {3, 1}}));
    EXPECT_EQ(host.value<std::wstring>(S::kItemName), L"Saw");
    EXPECT_EQ(host.module<S>()->outputCount(), 4);

    // Fewer items than the position: no name, the output still moves.
    host.set(S::kItemList, L"One,Two");
    host.clearTransmits();
    host.set(S::kChoice, 3);
    // Position 3 still selects pin 6, but a two-item list has no name for it.
    EXPECT_EQ(outputsSent(host, S::kFirstOutput), (Sent{{3, 0}, {6, 1}}));
    EXPECT_EQ(host.value<std::wstring>(S::kItemName), L"");
    // By position, not by id.
    host.set(S::kItemList, L"Off=5,On=9");
    host.set(S::kChoice, 1);
    EXPECT_EQ(host.value<std::wstring>(S::kItemName), L"On");
    // The range form gives one item per integer from 10, so position 1 is named "11".
    host.set(S::kItemList, L"range 10,20");
    EXPECT_EQ(host.value<std::wstring>(S::kItemName), L"11");
    host.set(S::kItemList, L"");
    EXPECT_EQ(host.value<std::wstring>(S::kItemName), L"");
}

TEST(GuiListTrigger, ValuesArrivingOnOutputs) {
    using S = SemListTrigger;
    auto host = vokt::Gui(L"VokListTrigger", {.pinCount = 7});
    host.initialize();
    struct Case {
        Bytes bytes;
        int choice;  // Choice afterwards
    };
    // Sizes 0, 1 and 4 (and others by their first byte); false values change nothing.
    for (Case const& c : {Case{{}, 0}, Case{{0}, 0}, Case{{1}, 2}, Case{{0, 0, 0, 0}, 0}, Case{{0, 1, 0, 0}, 2},
                          Case{{0, 0, 0, 1}, 2}, Case{{0, 1}, 0}, Case{{7, 0}, 2}}) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        host.set(S::kChoice, 0);
        host.clearTransmits();
        host.setRaw(S::kFirstOutput + 2, c.bytes);
        EXPECT_EQ(host.value<int>(S::kChoice), c.choice);
        // Only Choice is written; the outputs follow the host's next report of it.
        EXPECT_TRUE(outputsSent(host, S::kFirstOutput).empty());
        // activePin keeps pointing at the first output until Choice is reported by the host.
        EXPECT_EQ(host.module<S>()->activePin(), S::kFirstOutput);
    }
}

TEST(GuiIndexTrigger, TrueOnAnOutputWritesOnlyTheIndex) {
    using S = SemIndexTrigger;
    for (bool echo : {false, true}) {
        auto host = vokt::Gui(L"VokIndexTrigger", {.pinCount = 4, .echo = echo});
        host.set(S::kIndex, 1);
        host.initialize();
        // With seven pins the outputs start at pin 3, but with four pins they start at pin 1, so
        // Index 1 sets pin 2.
        EXPECT_EQ(outputsSent(host, S::kFirstOutput), (Sent{{1, 0}, {2, 1}, {3, 0}}));
        host.clearTransmits();
        host.setRaw(3, {1});
        EXPECT_EQ(host.transmitted<int>(S::kIndex), std::vector<int>{2});
        if (!echo) {
            // Without echo, the Index write is the only transmission; the outputs are not redrawn.
            EXPECT_EQ(host.transmits().size(), 1u);
        }
        host.clearTransmits();
        // False on an output is ignored: nothing is sent and nothing is logged.
        host.setRaw(2, {0});
        EXPECT_TRUE(host.transmits().empty());
        EXPECT_TRUE(host.errors().empty());
    }
    // No outputs: nothing is ever sent.
    auto none = vokt::Gui(L"VokIndexTrigger", {.pinCount = 1});
    none.initialize();
    none.set(S::kIndex, 5);
    EXPECT_TRUE(none.transmits().empty());
}

// --- spring and notch --------------------------------------------------------------------------

TEST(GuiSpring, SpringsBackOnRelease) {
    using S = SemSpring;
    auto host = vokt::Gui(L"VokGuiSpring", {.echo = true});
    host.set(S::kValue, 0.7f);
    host.set(S::kRestValue, 0.5f);
    // A release without an earlier press leaves the value where it is.
    host.set(S::kMouseDown, false);  // no press before: stays
    EXPECT_TRUE(host.transmits().empty());
    host.set(S::kMouseDown, true);
    host.set(S::kMouseDown, false);
    EXPECT_EQ(host.transmitted<float>(S::kValue), std::vector<float>{0.5f});
    host.set(S::kValue, 0.9f);
    host.set(S::kMouseDown, false);  // once per release
    // The transmits were never cleared, so a size of 1 means the second release after 0.9 sent
    // nothing.
    EXPECT_EQ(host.transmitted<float>(S::kValue).size(), 1u);
}

TEST(GuiNotch, SnapsToTheNearestNotchWithinRange) {
    using S = SemNotch;
    float const nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        wchar_t const* notches;
        float range, value, result;
    };
    // A value snaps only when its distance to a notch is below Range. At 0.1 or 0.11 away it
    // stays, as in the 0.6 and 0.39 rows. Entries that are not numbers read as 0, so "abc" snaps
    // 0.3 to 0. With a NaN Range, nothing snaps. A NaN value stays NaN.
    for (Case c : {Case{L"0.5", 0.1f, 0.45f, 0.5f}, Case{L"0.5", 0.1f, 0.6f, 0.6f}, Case{L"0.5", 0.1f, 0.39f, 0.39f},
                   Case{L"0.5", 0.25f, 0.25f, 0.25f},   // exactly Range away: stays
                   Case{L"", 10.0f, 0.3f, 0.3f},         // no notches
                   Case{L"abc", 1.0f, 0.3f, 0.0f},       // no number reads as 0
                   Case{L"   ", 1.0f, 0.3f, 0.0f},       // one entry as it stands
                   Case{L"0.2, 0.5 ,0.9", 0.2f, 0.42f, 0.5f}, Case{L"0.2,0.5", 0.2f, 0.35f, 0.2f},  // a tie: the earlier
                   Case{L"0.9,,  ,0.2", 0.3f, 0.3f, 0.2f}, Case{L"1e30,-0.5", 0.1f, -0.45f, -0.5f},
                   Case{L"0.5", nan, 0.5f, 0.5f}, Case{L"0.5", 0.1f, nan, nan}}) {
        SCOPED_TRACE(testing::Message() << testing::PrintToString(std::wstring(c.notches)) << " range " << c.range
                                        << " value " << c.value);
        auto host = vokt::Gui(L"VokGuiNotch", {.echo = true});
        host.set(S::kNotches, c.notches);
        host.set(S::kRange, c.range);
        host.set(S::kValue, c.value);
        // The snap happens on release, after a press.
        host.set(S::kMouseDown, true);
        host.set(S::kMouseDown, false);
        float const result = host.value<float>(S::kValue);
        if (std::isnan(c.result))
            EXPECT_TRUE(std::isnan(result));
        else
            EXPECT_EQ(result, c.result);
    }
}

// --- polyphony ---------------------------------------------------------------------------------

TEST(GuiPolyControl, SplitsAndJoinsTheAllocationValue) {
    using S = SemPolyControl;
    auto host = vokt::Gui(L"VokPolyControl", {.echo = true});
    // The low byte is the mode and the rest, shifted right by 8, is the priority: 0x0204 gives
    // mode 4 and priority 2.
    host.set(S::kHostVoiceAllocation, 0x0204);
    EXPECT_EQ(host.value<int>(S::kVoiceAllocationMode), 4);
    EXPECT_EQ(host.value<int>(S::kNotePriority), 2);
    host.set(S::kNotePriority, 3);
    EXPECT_EQ(host.value<int>(S::kHostVoiceAllocation), 0x0304);
    host.set(S::kVoiceAllocationMode, 1);
    EXPECT_EQ(host.value<int>(S::kHostVoiceAllocation), 0x0301);

    // The priority keeps every bit above the mode: 0x10305 >> 8 = 0x103. For -2, the low byte is
    // 0xFE and the arithmetic shift gives -1.
    host.set(S::kHostVoiceAllocation, 0x10305);  // priority not cut to 8 bits
    EXPECT_EQ(host.value<int>(S::kVoiceAllocationMode), 5);
    EXPECT_EQ(host.value<int>(S::kNotePriority), 0x103);
    host.set(S::kHostVoiceAllocation, -2);  // arithmetic shift
    EXPECT_EQ(host.value<int>(S::kVoiceAllocationMode), 0xFE);
    EXPECT_EQ(host.value<int>(S::kNotePriority), -1);
    EXPECT_TRUE(host.errors().empty());

    // Nothing is masked: a mode above 255 reaches bit 8 and up; a priority is OR-ed over the rest.
    auto plain = vokt::Gui(L"VokPolyControl");
    plain.set(S::kHostVoiceAllocation, 0x70000);
    plain.set(S::kVoiceAllocationMode, 0x1FF);
    // A mode replaces only the low byte and is OR-ed in unmasked: (0x70000 & ~0xFF) | 0x1FF =
    // 0x701FF.
    EXPECT_EQ(plain.value<int>(S::kHostVoiceAllocation), 0x701FF);
    plain.set(S::kNotePriority, 0x1800);
    // A priority clears bits 8 to 15 and ORs its value shifted left by 8 over the rest: (0x701FF &
    // ~0xFF00) | 0x180000 = 0x1F00FF. A priority of -1 sets every bit.
    EXPECT_EQ(plain.value<int>(S::kHostVoiceAllocation), 0x1F00FF);
    plain.set(S::kNotePriority, -1);
    EXPECT_EQ(plain.value<int>(S::kHostVoiceAllocation), -1);
}

TEST(GuiPolyControl, MirrorsVoicesBothWays) {
    using S = SemPolyControl;
    auto host = vokt::Gui(L"VokPolyControl");
    host.set(S::kHostPolyphony, 16);
    EXPECT_EQ(host.transmitted<int>(S::kPolyphony), std::vector<int>{16});
    host.set(S::kPolyphony, 8);
    EXPECT_EQ(host.transmitted<int>(S::kHostPolyphony), std::vector<int>{8});
    host.set(S::kPolyphony, 8);
    // Setting the same 8 again sends nothing.
    EXPECT_EQ(host.transmitted<int>(S::kHostPolyphony).size(), 1u);
    host.set(S::kHostReserveVoices, 3);
    // 300 is passed on as is, not held to the 0 to 128 list.
    host.set(S::kReserveVoices, 300);
    EXPECT_EQ(host.transmitted<int>(S::kReserveVoices), std::vector<int>{3});
    EXPECT_EQ(host.transmitted<int>(S::kHostReserveVoices), std::vector<int>{300});
}

TEST(GuiPolyControl, ListTextsGiveTheIds) {
    using S = SemPolyControl;
    auto host = vokt::Gui(L"VokPolyControl");
    host.initialize();
    auto items = [&](int32_t pin) {
        std::vector<std::pair<std::wstring, int32_t>> found;
        it_enum_list list(host.value<std::wstring>(pin));
        // The 200 cap keeps a list that never ends from hanging the test.
        for (list.First(); !list.IsDone() && found.size() < 200; list.Next())
            found.emplace_back(list.CurrentItem()->text, list.CurrentItem()->value);
        return found;
    };
    using Items = std::vector<std::pair<std::wstring, int32_t>>;
    EXPECT_EQ(items(S::kVoiceAllocationModeList), (Items{{L"Poly", 0}, {L"Poly (Hard)", 1}, {L"Poly (Overlap)", 2},
                                                          {L"Mono", 4}, {L"Mono (Retrigger)", 5}}));
    EXPECT_EQ(items(S::kNotePriorityList), (Items{{L"Off", 0}, {L"Low", 1}, {L"High", 2}, {L"Last", 3}}));
    auto const voices = items(S::kPolyphonyList);
    // The polyphony list runs from 1 to 128, and the reserve list starts at 0 with one extra item.
    ASSERT_EQ(voices.size(), 128u);
    EXPECT_EQ(voices.front().second, 1);
    EXPECT_EQ(voices.back().second, 128);
    auto const reserve = items(S::kReserveVoicesList);
    ASSERT_EQ(reserve.size(), 129u);
    EXPECT_EQ(reserve.front().second, 0);
}

}  // namespace
