// The colour modifiers (worked colours both ways, every text form, odd amounts, the echo of a
// format change) and the list builders (auto, number and note lists, their limits).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "gui_both_ways.h"
#include "modules/logic/gui_colour_shade.h"
#include "modules/logic/gui_lists.h"

namespace {

using vok::host::GuiHost;
using vokt::BytesOn;
using vokt::RunBothWays;
using Colour = vok::ColorModBase;

// Returns the wide-text values transmitted on the pin, as the host recorded them.
std::vector<std::wstring> textsOn(GuiHost const& host, int32_t pin) { return host.transmitted<std::wstring>(pin); }

// --- colour ------------------------------------------------------------------------------------

TEST(GuiColourShade, WorkedColoursInEveryForm) {
    // One case holds the module id, the input text, the output Format number and the text expected
    // on ColorOut.
    struct Case {
        wchar_t const* id;
        wchar_t const* in;
        int format;
        wchar_t const* out;
    };
    // Amount 1 moves each channel halfway. Brightening 0, 100, 255 gives 127, 177, 255, and
    // darkening 255, 100 gives 127, 50. Form 0 is decimal ARGB (0xff7fb1ff is 4286558719), 1 is
    // hex, 2 is RGB with alpha dropped and 3 is ARGB. Format 7 acts as 3 and -2 as 0.
    for (Case c : {Case{L"VokColorBrighten", L"RGB(0,100,255)", 2, L"RGB(127,177,255)"},
                   Case{L"VokColorBrighten", L"RGB(0,100,255)", 3, L"ARGB(255,127,177,255)"},
                   Case{L"VokColorBrighten", L"RGB(0,100,255)", 1, L"0xff7fb1ff"},
                   Case{L"VokColorBrighten", L"RGB(0,100,255)", 0, L"4286558719"},
                   Case{L"VokColorDarken", L"ARGB(255,255,100,0)", 3, L"ARGB(255,127,50,0)"},
                   Case{L"VokColorDarken", L"ARGB(7,255,100,0)", 2, L"RGB(127,50,0)"},
                   Case{L"VokColorDarken", L"0x80ff6400", 3, L"ARGB(128,127,50,0)"},
                   Case{L"VokColorBrighten", L"RGB(0,100,255)", 7, L"ARGB(255,127,177,255)"},
                   Case{L"VokColorBrighten", L"RGB(0,100,255)", -2, L"4286558719"}}) {
        SCOPED_TRACE(testing::Message() << c.in << " form " << c.format);
        // The scenario runs on a plain host and on an echoing one, which must transmit the same
        // bytes on the same pins in the same order.
        auto transmits = RunBothWays(c.id, [&](GuiHost& host) {
            host.set(Colour::kFormat, c.format);
            host.set(Colour::kAmount, 1.0f);
            host.set(Colour::kColorIn, c.in);
        });
        auto const out = BytesOn(transmits, Colour::kColorOut);
        ASSERT_FALSE(out.empty());
        // Only the last ColorOut transmit is checked, because the earlier sets of Format and
        // Amount may already send one.
        EXPECT_EQ(out.back(), vok::host::EncodeValue(std::wstring(c.out)));
        // The module must not write ColorIn back while working forward from it.
        EXPECT_TRUE(BytesOn(transmits, Colour::kColorIn).empty());
    }
}

TEST(GuiColourShade, ColourSetOnTheOutputGoesBackAsADecimal) {
    for (bool echo : {false, true}) {
        auto host = vokt::Gui(L"VokColorBrighten", {.echo = echo});
        host.set(Colour::kAmount, 1.0f);
        // Cleared so the expectations below see only the reaction to writing ColorOut.
        host.clearTransmits();
        // Writing ColorOut runs the modifier in reverse and sends the result to ColorIn, not back
        // to ColorOut.
        host.set(Colour::kColorOut, L"RGB(127,177,255)");
        // Darkened: 63, 88, 127, opaque, in form 0.
        EXPECT_EQ(textsOn(host, Colour::kColorIn), std::vector<std::wstring>{std::to_wstring(0xFF3F587Fu)});
        EXPECT_TRUE(host.transmits(Colour::kColorOut).empty());
        EXPECT_TRUE(host.errors().empty());
    }
    // The reverse of darkening is brightening halfway: 127, 50, 0 become 191, 152, 127, that is
    // 0xBF, 0x98 and 0x7F, opaque.
    auto darken = vokt::Gui(L"VokColorDarken");
    darken.set(Colour::kAmount, 1.0f);
    darken.set(Colour::kColorOut, L"RGB(127,50,0)");
    EXPECT_EQ(textsOn(darken, Colour::kColorIn), std::vector<std::wstring>{std::to_wstring(0xFFBF987Fu)});
}

// A change of Format sends ColorOut; a host reporting it back must not turn it into a write of
// ColorIn (which would be the lossy inverse).
TEST(GuiColourShade, FormatChangeWithEchoLeavesColorIn) {
    auto host = vokt::Gui(L"VokColorBrighten", {.echo = true});
    host.set(Colour::kAmount, 1.0f);
    host.set(Colour::kColorIn, L"RGB(0,100,255)");
    // Format 2 resends the same colour as RGB text, and ColorIn must keep its exact original text.
    host.set(Colour::kFormat, 2);
    EXPECT_TRUE(host.transmits(Colour::kColorIn).empty());
    EXPECT_EQ(host.value<std::wstring>(Colour::kColorIn), L"RGB(0,100,255)");
    EXPECT_EQ(textsOn(host, Colour::kColorOut).back(), L"RGB(127,177,255)");
    EXPECT_TRUE(host.errors().empty());
}

TEST(GuiColourShade, OddAmounts) {
    float const nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Case {
        wchar_t const* id;
        float amount;
        wchar_t const* out;
    };
    // Amounts 0, -3 and NaN leave the colour as it was. Infinity brightens to white or darkens to
    // black, and 1e30 also reaches white.
    for (Case c : {Case{L"VokColorBrighten", 0.0f, L"RGB(10,100,250)"}, Case{L"VokColorBrighten", -3.0f, L"RGB(10,100,250)"},
                   Case{L"VokColorDarken", nan, L"RGB(10,100,250)"}, Case{L"VokColorBrighten", inf, L"RGB(255,255,255)"},
                   Case{L"VokColorDarken", inf, L"RGB(0,0,0)"}, Case{L"VokColorBrighten", 1e30f, L"RGB(255,255,255)"}}) {
        SCOPED_TRACE(c.amount);
        auto host = vokt::Gui(c.id, {.echo = true});
        host.set(Colour::kFormat, 2);
        host.set(Colour::kColorIn, L"RGB(10,100,250)");
        host.set(Colour::kAmount, c.amount);
        EXPECT_EQ(textsOn(host, Colour::kColorOut).back(), c.out);
        host.clearTransmits();
        // Even at an infinite amount, where the forward result has lost the colour, the reverse
        // must still send exactly one ColorIn value.
        host.set(Colour::kColorOut, L"RGB(10,100,250)");  // back the other way, by the same amount
        EXPECT_EQ(textsOn(host, Colour::kColorIn).size(), 1u);
    }
}

TEST(GuiColourShade, UnparsableTextWorksFromThePreviousColour) {
    auto host = vokt::Gui(L"VokColorDarken");
    host.set(Colour::kFormat, 2);
    host.set(Colour::kAmount, 1.0f);
    host.set(Colour::kColorIn, L"RGB(200,100,50)");
    host.set(Colour::kColorIn, L"blue");
    // One ColorOut is sent per set. The sets of Format and Amount give black, then 200, 100, 50
    // halves to 100, 50, 25. The unparsable blue repeats that result from the previous colour.
    EXPECT_EQ(textsOn(host, Colour::kColorOut),
              (std::vector<std::wstring>{L"RGB(0,0,0)", L"RGB(0,0,0)", L"RGB(100,50,25)", L"RGB(100,50,25)"}));
}

// --- auto list ---------------------------------------------------------------------------------

TEST(GuiAutoList, JoinsItems) {
    struct Case {
        std::vector<std::pair<int, wchar_t const*>> items;  // item number (from 1), text
        wchar_t const* list;
    };
    // Missing item numbers become empty entries, so item 4 after item 2 gives x,y,,z. A comma
    // inside an item is not escaped, so item 2 holding a,b reads as two entries.
    for (Case const& c : {Case{{{1, L"x"}, {2, L"y"}}, L"x,y"}, Case{{{1, L"x"}, {2, L"y"}, {4, L"z"}}, L"x,y,,z"},
                          Case{{{1, L"x"}, {2, L""}}, L"x,,"}, Case{{{1, L""}}, L","},
                          Case{{{1, L"a"}, {3, L"c"}}, L"a,,c"}, Case{{{2, L"a,b"}}, L",a,b"}}) {
        SCOPED_TRACE(testing::PrintToString(c.list));
        auto host = vokt::Gui(L"VokGuiAutoList", {.echo = true});
        // Item k goes to pin kFirstItem + k - 1, because item numbers start at 1.
        for (auto [k, text] : c.items) host.set(SemAutoList::kFirstItem + k - 1, text);
        EXPECT_EQ(host.value<std::wstring>(SemAutoList::kList), c.list);
    }
}

// --- number list -------------------------------------------------------------------------------

TEST(GuiNumberList, ListsAndNames) {
    using S = SemGuiNumberList;
    // Each entry is the prefix, a space and the 1-based number, and the entries are joined by
    // commas.
    auto host = vokt::Gui(L"VokGuiNumberList", {.echo = true});
    host.set(S::kPrefix, L"Step");
    host.set(S::kCount, 3);
    EXPECT_EQ(host.value<std::wstring>(S::kList), L"Step 1,Step 2,Step 3");
    // An empty prefix still leaves the space before each number.
    host.set(S::kPrefix, L"");
    EXPECT_EQ(host.value<std::wstring>(S::kList), L" 1, 2, 3");
    host.set(S::kCount, 1);
    host.set(S::kPrefix, L"Mode");
    EXPECT_EQ(host.value<std::wstring>(S::kList), L"Mode 1");
    // Choice is zero-based, so 0 names the first entry.
    host.set(S::kChoice, 0);
    EXPECT_EQ(host.value<std::wstring>(S::kItemName), L"Mode 1");
    host.clearTransmits();
    // With Count 1, choices 1 and -1 both fall outside the list, so neither transmits an ItemName.
    host.set(S::kChoice, 1);
    host.set(S::kChoice, -1);
    EXPECT_TRUE(host.transmits(S::kItemName).empty());
    host.set(S::kCount, 2);
    host.set(S::kChoice, 1);
    // A new prefix rebuilds both List and ItemName. Choice 1 with Count 2 is the second entry.
    host.set(S::kPrefix, L"Bank");  // list and name again
    EXPECT_EQ(host.value<std::wstring>(S::kItemName), L"Bank 2");
    // A negative count gives an empty list.
    host.set(S::kCount, -4);
    EXPECT_EQ(host.value<std::wstring>(S::kList), L"");
    // The prefix is 8-bit text: Latin-1 stays, it ends before a character above U+00FF.
    host.set(S::kCount, 2);
    host.set(S::kPrefix, L"\u00e9t\u20ac!");
    EXPECT_EQ(host.value<std::wstring>(S::kList), L"\u00e9t 1,\u00e9t 2");
    EXPECT_TRUE(host.errors().empty());
}

TEST(GuiNumberList, HugeCountIsCapped) {
    using S = SemGuiNumberList;
    auto host = vokt::Gui(L"VokGuiNumberList");
    host.set(S::kPrefix, L"Step");
    // Two billion items are capped at kMaxListItems, and the last entry shows that this cap is
    // 65536.
    host.set(S::kCount, 2000000000);
    std::wstring const list = host.value<std::wstring>(S::kList);
    EXPECT_EQ(std::count(list.begin(), list.end(), L','), vok::kMaxListItems - 1);
    EXPECT_TRUE(list.ends_with(L",Step 65536"));
    // 65535 is the last zero-based index, while 65536 lies past the cap and transmits no name.
    host.set(S::kChoice, 65535);
    EXPECT_EQ(host.value<std::wstring>(S::kItemName), L"Step 65536");
    host.clearTransmits();
    host.set(S::kChoice, 65536);
    EXPECT_TRUE(host.transmits(S::kItemName).empty());
    // A long prefix: the list stops before the item that would pass the length limit.
    host.set(S::kPrefix, std::wstring(16384, L'p'));
    std::wstring const longList = host.value<std::wstring>(S::kList);
    size_t const items = size_t(std::count(longList.begin(), longList.end(), L',')) + 1;
    // This is the entry that would come next. The checks below show that the list fits the length
    // limit, and that a comma plus this entry would pass it.
    std::wstring const next = std::wstring(16384, L'p') + L' ' + std::to_wstring(items + 1);
    EXPECT_LE(longList.size(), vok::kMaxListLength);
    EXPECT_GT(longList.size() + 1 + next.size(), vok::kMaxListLength);
    // The list must end on a whole entry, not on a cut-off prefix.
    EXPECT_TRUE(longList.ends_with(L"p " + std::to_wstring(items)));
}

// --- note list ---------------------------------------------------------------------------------

// The list python3 makes from the 12 sharp names and the octave n / 12 - 1.
std::wstring pythonNoteList(char const* itemFormat) {
    // The command prints 128 comma-joined items for n from 0 to 127. itemFormat is a Python
    // expression in n and names.
    std::string command = std::string("python3 -c \"names=['C','C#','D','D#','E','F','F#','G','G#','A','A#','B'];"
                                      "import sys; sys.stdout.write(','.join(") +
                          itemFormat + " for n in range(128)))\"";
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    // A failed popen leaves out empty, which the callers' check for an empty result catches.
    if (pipe != nullptr) {
        char buffer[4096];
        size_t got = 0;
        while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
        // A nonzero exit status means python3 could not run the command.
        EXPECT_EQ(pclose(pipe), 0) << "python3 is needed";
    }
    // Each byte widens to one wchar_t, which is exact for the plain ASCII the scripts print.
    return std::wstring(out.begin(), out.end());
}

TEST(GuiNoteList, MatchesAReferenceBuiltByPython) {
    using S = SemGuiNoteList;
    auto host = vokt::Gui(L"VokGuiNoteList", {.echo = true});
    // The list is ready after initialize, with Count at 128, one entry per note number from 0 to
    // 127.
    ASSERT_EQ(host.initialize(), gmpi::MP_OK);
    EXPECT_EQ(host.value<int>(S::kCount), 128);
    std::wstring const plain = pythonNoteList("names[n%12]+str(n//12-1)");
    ASSERT_FALSE(plain.empty());
    EXPECT_EQ(host.value<std::wstring>(S::kList), plain);
    // n = 0 is C-1 and n = 127 is G9, because 127 % 12 = 7 names G and 127 / 12 - 1 = 9.
    EXPECT_TRUE(plain.starts_with(L"C-1,C#-1,D-1,") && plain.ends_with(L",F#9,G9"));

    host.set(S::kPrefix, L"Key");
    host.set(S::kShowNumbers, true);
    // With numbers shown, each entry is the prefix, a space, the number, two spaces and the note
    // name in brackets.
    std::wstring const numbered = pythonNoteList("'Key '+str(n)+'  ('+names[n%12]+str(n//12-1)+')'");
    std::wstring const list = host.value<std::wstring>(S::kList);
    EXPECT_EQ(list, numbered);
    EXPECT_EQ(std::count(list.begin(), list.end(), L','), 127);
    // For note 60, 60 % 12 = 0 gives C and 60 / 12 - 1 = 4, so the name is C4.
    EXPECT_NE(list.find(L",Key 60  (C4),"), std::wstring::npos);
    EXPECT_TRUE(host.errors().empty());
}

TEST(GuiNoteList, NamesTheChosenNote) {
    using S = SemGuiNoteList;
    auto host = vokt::Gui(L"VokGuiNoteList");
    host.set(S::kChoice, 60);
    EXPECT_EQ(host.value<std::wstring>(S::kItemName), L"C4");
    // With ShowNumbers and no prefix, the name starts with the number and has no leading space.
    host.set(S::kShowNumbers, true);
    EXPECT_EQ(host.value<std::wstring>(S::kItemName), L"60  (C4)");
    host.set(S::kPrefix, L"Key");
    EXPECT_EQ(host.value<std::wstring>(S::kItemName), L"Key 60  (C4)");
    host.clearTransmits();
    // 128 is past the last note and -1 is before the first, so neither transmits a name.
    host.set(S::kChoice, 128);
    host.set(S::kChoice, -1);
    EXPECT_TRUE(host.transmits(S::kItemName).empty());
}

}  // namespace
