// The GUI value type conversions: direction rules, each pair's conversions, parameter pins, and
// the echoing host that reports every value straight back.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "modules/conversion/gui_type_conversions.h"
#include "support/hosts.h"

namespace {

using vok::host::GuiHost;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The pin layouts.
using Rounding = SemGuiFloatToGuiInt;        // In, Rounding, Direction, Out
using NumberToBool = SemGuiFloatToGuiBool;   // In, Threshold, Invert, Direction, Out, EqualMode
using BoolToNumber = SemGuiBoolToGuiFloat;   // In, Value, Invert, Direction, Out, EqualMode
using Decimals = SemGuiFloatToGuiString;     // In, Decimals, Direction, Out
using IntText = SemGuiIntToGuiString;        // In, Direction, Out
using BoolText = SemGuiBoolToGuiString;      // In, NumericText, Invert, Direction, Out

TEST(GuiTypeConversions, DirectionDecidesWhichSidesAreWritten) {
    struct Case {
        int32_t direction;
        bool forward;
        bool backward;
    };
    for (Case c : {Case{0, true, true}, Case{1, true, false}, Case{2, false, true}, Case{3, false, false},
                   Case{-1, false, false}}) {
        SCOPED_TRACE(c.direction);
        auto host = vokt::Gui(L"VokConvertGuiFloatToGuiInt");
        ASSERT_TRUE(host.ok());
        host.set(Rounding::kDirection, c.direction);
        host.set(Rounding::kIn, 2.6f);
        EXPECT_EQ(host.transmitted<int32_t>(Rounding::kOut), c.forward ? std::vector<int32_t>{3} : std::vector<int32_t>{});
        host.set(Rounding::kOut, 7);
        EXPECT_EQ(host.transmitted<float>(Rounding::kIn), c.backward ? std::vector<float>{7.0f} : std::vector<float>{});
        EXPECT_TRUE(host.errors().empty());
    }
}

TEST(GuiTypeConversions, ChangingDirectionAloneConvertsNothing) {
    auto host = vokt::Gui(L"VokConvertGuiFloatToGuiInt");
    host.set(Rounding::kDirection, 1);
    host.set(Rounding::kIn, 1.4f);  // Out := 1
    host.set(Rounding::kOut, 5);     // backward not allowed
    host.set(Rounding::kDirection, 0);
    EXPECT_EQ(host.transmits().size(), 1u);
    host.set(Rounding::kRounding, 2);  // a parameter re-runs the forward conversion: ceil(1.4)
    EXPECT_EQ(host.transmitted<int32_t>(Rounding::kOut), (std::vector<int32_t>{1, 2}));
}

TEST(GuiTypeConversions, FloatToIntRounding) {
    // The module's wiring: Rounding reaches the forward conversion of FloatToInt ...
    auto forward = vokt::Gui(L"VokConvertGuiFloatToGuiInt");
    forward.set(Rounding::kRounding, 1);
    forward.set(Rounding::kIn, -2.5f);
    EXPECT_EQ(forward.value<int32_t>(Rounding::kOut), -3);
    // ... and the backward one of IntToFloat.
    for (auto [rounding, expected] : {std::pair{0, 3}, std::pair{1, 2}}) {
        auto backward = vokt::Gui(L"VokConvertGuiIntToGuiFloat");
        backward.set(Rounding::kRounding, rounding);
        backward.set(Rounding::kOut, 2.7f);
        EXPECT_EQ(backward.value<int32_t>(Rounding::kIn), expected);
        backward.set(Rounding::kIn, 5);
        EXPECT_EQ(backward.value<float>(Rounding::kOut), 5.0f);
    }
}

TEST(GuiTypeConversions, NumberToBoolAndBack) {
    auto host = vokt::Gui(L"VokConvertGuiFloatToGuiBool");
    host.set(NumberToBool::kThreshold, 0.5f);
    host.set(NumberToBool::kIn, 0.7f);
    EXPECT_TRUE(host.value<bool>(NumberToBool::kOut));
    host.set(NumberToBool::kEqualMode, true);  // EqualMode re-runs the forward conversion
    EXPECT_FALSE(host.value<bool>(NumberToBool::kOut));
    host.set(NumberToBool::kOut, true);
    EXPECT_EQ(host.value<float>(NumberToBool::kIn), 0.5f);
    host.set(NumberToBool::kOut, false);
    EXPECT_EQ(host.value<float>(NumberToBool::kIn), 0.0f);
    host.set(NumberToBool::kInvert, true);  // Invert
    host.set(NumberToBool::kOut, true);
    EXPECT_EQ(host.value<float>(NumberToBool::kIn), 0.0f);
    host.set(NumberToBool::kOut, false);
    EXPECT_EQ(host.value<float>(NumberToBool::kIn), 0.5f);

    // IntToBool with Threshold -3.
    auto ints = vokt::Gui(L"VokConvertGuiIntToGuiBool");
    ints.set(NumberToBool::kThreshold, -3);
    ints.set(NumberToBool::kIn, -4);
    EXPECT_FALSE(ints.value<bool>(NumberToBool::kOut));
    ints.set(NumberToBool::kIn, 0);
    EXPECT_TRUE(ints.value<bool>(NumberToBool::kOut));
}

TEST(GuiTypeConversions, BoolToNumberAndBack) {
    auto floats = vokt::Gui(L"VokConvertGuiBoolToGuiFloat");
    floats.set(BoolToNumber::kValue, 2.5f);
    floats.set(BoolToNumber::kIn, true);
    EXPECT_EQ(floats.value<float>(BoolToNumber::kOut), 2.5f);
    floats.set(BoolToNumber::kInvert, true);
    EXPECT_EQ(floats.value<float>(BoolToNumber::kOut), 0.0f);
    floats.set(BoolToNumber::kOut, 2.5f);  // back: (2.5 >= 2.5) inverted
    EXPECT_FALSE(floats.value<bool>(BoolToNumber::kIn));

    auto ints = vokt::Gui(L"VokConvertGuiBoolToGuiInt");
    ints.set(BoolToNumber::kValue, 7);
    ints.set(BoolToNumber::kEqualMode, true);
    ints.set(BoolToNumber::kIn, true);
    EXPECT_EQ(ints.value<int32_t>(BoolToNumber::kOut), 7);
    ints.set(BoolToNumber::kOut, 8);  // back, equal mode: 8 == 7 fails
    EXPECT_FALSE(ints.value<bool>(BoolToNumber::kIn));
    ints.set(BoolToNumber::kOut, 7);
    EXPECT_TRUE(ints.value<bool>(BoolToNumber::kIn));
}

TEST(GuiTypeConversions, FloatToText) {
    auto host = vokt::Gui(L"VokConvertGuiFloatToGuiString");
    host.set(Decimals::kDecimals, -1);
    host.set(Decimals::kIn, 0.05f);
    EXPECT_EQ(host.value<std::wstring>(Decimals::kOut), L"0.0500");
    host.set(Decimals::kOut, L"  1.5e3 and a word");
    EXPECT_EQ(host.value<float>(Decimals::kIn), 1500.0f);
    host.set(Decimals::kOut, L"word");
    EXPECT_EQ(host.value<float>(Decimals::kIn), 0.0f);
}

TEST(GuiTypeConversions, TextToFloatWithDecimalsOnTheWayBack) {
    auto host = vokt::Gui(L"VokConvertGuiStringToGuiFloat");
    host.set(Decimals::kIn, L"2.25xyz");
    EXPECT_EQ(host.value<float>(Decimals::kOut), 2.25f);
    host.set(Decimals::kDecimals, 3);  // Decimals re-runs only the forward conversion: In is not rewritten
    EXPECT_TRUE(host.transmits(Decimals::kIn).empty());
    host.set(Decimals::kOut, 1.5f);
    EXPECT_EQ(host.value<std::wstring>(Decimals::kIn), L"1.500");
}

TEST(GuiTypeConversions, IntAndText) {
    auto host = vokt::Gui(L"VokConvertGuiIntToGuiString");
    host.set(IntText::kIn, 15);
    EXPECT_EQ(host.value<std::wstring>(IntText::kOut), L"15");
    host.set(IntText::kOut, L"99 bottles");
    EXPECT_EQ(host.value<int32_t>(IntText::kIn), 99);
    auto back = vokt::Gui(L"VokConvertGuiStringToGuiInt");
    back.set(IntText::kIn, L"-3");
    EXPECT_EQ(back.value<int32_t>(IntText::kOut), -3);
    back.set(IntText::kOut, 4);
    EXPECT_EQ(back.value<std::wstring>(IntText::kIn), L"4");
}

TEST(GuiTypeConversions, BoolAndText) {
    auto host = vokt::Gui(L"VokConvertGuiBoolToGuiString");
    host.set(BoolText::kInvert, true);
    host.set(BoolText::kIn, true);
    EXPECT_EQ(host.value<std::wstring>(BoolText::kOut), L"False");
    host.set(BoolText::kOut, L"False");  // back: Invert plays no part
    EXPECT_FALSE(host.value<bool>(BoolText::kIn));

    // StringToBool: NumericText and Invert re-run only the forward conversion, which ignores them.
    auto back = vokt::Gui(L"VokConvertGuiStringToGuiBool");
    back.set(BoolText::kIn, L"TRUE");
    EXPECT_EQ(back.transmitted<bool>(BoolText::kOut), std::vector<bool>{true});
    back.set(BoolText::kNumericText, true);
    back.set(BoolText::kInvert, true);
    EXPECT_EQ(back.transmits().size(), 1u);
    back.set(BoolText::kOut, true);
    EXPECT_EQ(back.value<std::wstring>(BoolText::kIn), L"0");  // back: numeric and inverted
}

TEST(GuiTypeConversions, AnUnchangedResultSendsNothing) {
    auto host = vokt::Gui(L"VokConvertGuiFloatToGuiInt");
    host.set(Rounding::kIn, 2.4f);
    host.set(Rounding::kIn, 2.3f);  // still 2
    host.set(Rounding::kIn, 2.4f);
    EXPECT_EQ(host.transmitted<int32_t>(Rounding::kOut), std::vector<int32_t>{2});
}

// Every module once, with a host that reports each value back at once: the chain ends, one value
// goes out, nothing goes wrong.
TEST(GuiTypeConversions, AllTwelveSurviveAnEchoingHost) {
    struct Case {
        wchar_t const* id;
        int32_t outPin;
        std::function<void(GuiHost&)> setIn;
        std::function<void(GuiHost&)> check;
    };
    std::vector<Case> const cases = {
        {L"VokConvertGuiFloatToGuiInt", Rounding::kOut, [](GuiHost& h) { h.set(Rounding::kIn, 4.6f); },
         [](GuiHost& h) { EXPECT_EQ(h.value<int32_t>(Rounding::kOut), 5); }},
        {L"VokConvertGuiFloatToGuiBool", NumberToBool::kOut, [](GuiHost& h) { h.set(NumberToBool::kIn, 1.0f); },
         [](GuiHost& h) { EXPECT_TRUE(h.value<bool>(NumberToBool::kOut)); }},
        {L"VokConvertGuiFloatToGuiString", Decimals::kOut, [](GuiHost& h) { h.set(Decimals::kIn, 5.0f); },
         [](GuiHost& h) { EXPECT_EQ(h.value<std::wstring>(Decimals::kOut), L"5"); }},
        {L"VokConvertGuiIntToGuiFloat", Rounding::kOut, [](GuiHost& h) { h.set(Rounding::kIn, 9); },
         [](GuiHost& h) { EXPECT_EQ(h.value<float>(Rounding::kOut), 9.0f); }},
        {L"VokConvertGuiIntToGuiBool", NumberToBool::kOut, [](GuiHost& h) { h.set(NumberToBool::kIn, 1); },
         [](GuiHost& h) { EXPECT_TRUE(h.value<bool>(NumberToBool::kOut)); }},
        {L"VokConvertGuiIntToGuiString", IntText::kOut, [](GuiHost& h) { h.set(IntText::kIn, -7); },
         [](GuiHost& h) { EXPECT_EQ(h.value<std::wstring>(IntText::kOut), L"-7"); }},
        {L"VokConvertGuiBoolToGuiFloat", BoolToNumber::kOut, [](GuiHost& h) { h.set(BoolToNumber::kValue, 3.0f); h.set(BoolToNumber::kIn, true); },
         [](GuiHost& h) { EXPECT_EQ(h.value<float>(BoolToNumber::kOut), 3.0f); }},
        {L"VokConvertGuiBoolToGuiInt", BoolToNumber::kOut, [](GuiHost& h) { h.set(BoolToNumber::kValue, 3); h.set(BoolToNumber::kIn, true); },
         [](GuiHost& h) { EXPECT_EQ(h.value<int32_t>(BoolToNumber::kOut), 3); }},
        {L"VokConvertGuiBoolToGuiString", BoolText::kOut, [](GuiHost& h) { h.set(BoolText::kIn, true); },
         [](GuiHost& h) { EXPECT_EQ(h.value<std::wstring>(BoolText::kOut), L"True"); }},
        {L"VokConvertGuiStringToGuiFloat", Decimals::kOut, [](GuiHost& h) { h.set(Decimals::kDecimals, 2); h.set(Decimals::kIn, L"0.25"); },
         [](GuiHost& h) { EXPECT_EQ(h.value<float>(Decimals::kOut), 0.25f); }},
        {L"VokConvertGuiStringToGuiInt", IntText::kOut, [](GuiHost& h) { h.set(IntText::kIn, L"12"); },
         [](GuiHost& h) { EXPECT_EQ(h.value<int32_t>(IntText::kOut), 12); }},
        {L"VokConvertGuiStringToGuiBool", BoolText::kOut, [](GuiHost& h) { h.set(BoolText::kIn, L"1"); },
         [](GuiHost& h) { EXPECT_TRUE(h.value<bool>(BoolText::kOut)); }},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.id, c.id + std::wcslen(c.id)));
        auto host = vokt::Gui(c.id, {.echo = true});
        ASSERT_TRUE(host.ok());
        c.setIn(host);
        c.check(host);
        EXPECT_EQ(host.transmits(c.outPin).size(), 1u);
        EXPECT_TRUE(host.errors().empty());
    }
}

// Bool and text with Invert: the backward conversion ignores Invert, so the round trip never
// settles; the pair guards its own writes and the echo ends at once.
TEST(GuiTypeConversions, InvertedBoolAndTextEndAnEchoAtOnce) {
    auto toText = vokt::Gui(L"VokConvertGuiBoolToGuiString", {.echo = true});
    toText.set(BoolText::kInvert, true);  // runs the forward conversion of In (false)
    toText.set(BoolText::kIn, true);
    EXPECT_EQ(toText.transmitted<std::wstring>(BoolText::kOut), (std::vector<std::wstring>{L"True", L"False"}));
    EXPECT_TRUE(toText.transmits(BoolText::kIn).empty());  // the report of Out did not rewrite In
    toText.set(BoolText::kOut, L"0");                       // from outside, the backward conversion runs
    EXPECT_FALSE(toText.value<bool>(BoolText::kIn));

    auto fromText = vokt::Gui(L"VokConvertGuiStringToGuiBool", {.echo = true});
    fromText.set(BoolText::kInvert, true);
    fromText.set(BoolText::kIn, L"1");
    EXPECT_EQ(fromText.transmitted<bool>(BoolText::kOut), std::vector<bool>{true});
    EXPECT_TRUE(fromText.transmits(BoolText::kIn).empty());
}

// Without a busy flag, a both-ways module under an echoing host runs its backward conversion on
// the echo of Out: In settles to the round trip of its value, in one step, and nothing loops.
TEST(GuiTypeConversions, AnEchoSettlesInToTheRoundTrip) {
    auto host = vokt::Gui(L"VokConvertGuiFloatToGuiInt", {.echo = true});
    host.set(Rounding::kIn, 2.6f);
    EXPECT_EQ(host.transmitted<int32_t>(Rounding::kOut), std::vector<int32_t>{3});
    EXPECT_EQ(host.transmitted<float>(Rounding::kIn), std::vector<float>{3.0f});
    EXPECT_TRUE(host.errors().empty());
    auto oneWay = vokt::Gui(L"VokConvertGuiFloatToGuiInt", {.echo = true});
    oneWay.set(Rounding::kDirection, 1);
    oneWay.set(Rounding::kIn, 2.6f);
    EXPECT_TRUE(oneWay.transmits(Rounding::kIn).empty());  // forward only: In keeps 2.6
}

}  // namespace
