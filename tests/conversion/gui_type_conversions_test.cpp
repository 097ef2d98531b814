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
#include "platform/gmpi/factory.h"
#include "platform/host/gui_host.h"

namespace {

using vok::host::GuiHost;
using vok::host::GuiHostOptions;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

GuiHost make(wchar_t const* id, bool echo = false) {
    GuiHostOptions options;
    options.echo = echo;
    return GuiHost(MP_GetFactory, id, options);
}

TEST(GuiTypeConversions, DirectionDecidesWhichSidesAreWritten) {
    // FloatToInt: In 0, Rounding 1, Direction 2, Out 3.
    struct Case {
        int32_t direction;
        bool forward;
        bool backward;
    };
    for (Case c : {Case{0, true, true}, Case{1, true, false}, Case{2, false, true}, Case{3, false, false},
                   Case{-1, false, false}}) {
        SCOPED_TRACE(c.direction);
        GuiHost host(MP_GetFactory, L"VokConvertGuiFloatToGuiInt");
        ASSERT_TRUE(host.ok());
        host.set(2, c.direction);
        host.set(0, 2.6f);
        EXPECT_EQ(host.transmitted<int32_t>(3), c.forward ? std::vector<int32_t>{3} : std::vector<int32_t>{});
        host.set(3, 7);
        EXPECT_EQ(host.transmitted<float>(0), c.backward ? std::vector<float>{7.0f} : std::vector<float>{});
        EXPECT_TRUE(host.errors().empty());
    }
}

TEST(GuiTypeConversions, ChangingDirectionAloneConvertsNothing) {
    GuiHost host(MP_GetFactory, L"VokConvertGuiFloatToGuiInt");
    host.set(2, 1);
    host.set(0, 1.4f);  // Out := 1
    host.set(3, 5);     // backward not allowed
    host.set(2, 0);
    EXPECT_EQ(host.transmits().size(), 1u);
    host.set(1, 2);  // a parameter re-runs the forward conversion: ceil(1.4)
    EXPECT_EQ(host.transmitted<int32_t>(3), (std::vector<int32_t>{1, 2}));
}

TEST(GuiTypeConversions, FloatToIntRounding) {
    struct Case {
        float x;
        int32_t rounding;
        int32_t expected;
    };
    std::vector<Case> const cases = {
        {2.5f, 0, 2},  {3.5f, 0, 4},   {-2.5f, 0, -2}, {2.6f, 0, 3},          {-2.5f, 1, -3},
        {2.1f, 2, 3},  {2.5f, 7, 2},   {-0.5f, 0, 0},  {kNaN, 0, 0},           {kNaN, 1, 0},
        {3e9f, 0, INT_MAX}, {-3e9f, 2, INT_MIN}, {std::numeric_limits<float>::infinity(), 1, INT_MAX},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + " rounding " + std::to_string(c.rounding));
        EXPECT_EQ(vok::GuiFloatToInt(c.x, c.rounding), c.expected);
    }
    // The module's wiring: Rounding reaches the forward conversion of FloatToInt ...
    GuiHost forward(MP_GetFactory, L"VokConvertGuiFloatToGuiInt");
    forward.set(1, 1);
    forward.set(0, -2.5f);
    EXPECT_EQ(forward.value<int32_t>(3), -3);
    // ... and the backward one of IntToFloat.
    for (auto [rounding, expected] : {std::pair{0, 3}, std::pair{1, 2}}) {
        GuiHost backward(MP_GetFactory, L"VokConvertGuiIntToGuiFloat");
        backward.set(1, rounding);
        backward.set(3, 2.7f);
        EXPECT_EQ(backward.value<int32_t>(0), expected);
        backward.set(0, 5);
        EXPECT_EQ(backward.value<float>(3), 5.0f);
    }
}

TEST(GuiTypeConversions, NumberToBoolAndBack) {
    struct Case {
        float x;
        bool equalMode, invert, expected;
    };
    std::vector<Case> const cases = {
        {0.5f, false, false, true}, {0.49f, false, false, false}, {0.5f, true, false, true},
        {0.6f, true, false, false}, {0.5f, false, true, false},   {0.49f, false, true, true},
        {0.6f, true, true, true},   {kNaN, false, false, false},  {kNaN, true, false, false},
        {kNaN, false, true, true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + (c.equalMode ? " equal" : "") + (c.invert ? " inverted" : ""));
        EXPECT_EQ(vok::GuiNumberToBool(c.x, 0.5f, c.equalMode, c.invert), c.expected);
    }
    for (int32_t x : {-3, 0}) EXPECT_TRUE(vok::GuiNumberToBool(x, -3, false, false));
    EXPECT_FALSE(vok::GuiNumberToBool(-4, -3, false, false));

    // FloatToBool: In 0, Threshold 1, Invert 2, Direction 3, Out 4, EqualMode 5.
    GuiHost host(MP_GetFactory, L"VokConvertGuiFloatToGuiBool");
    host.set(1, 0.5f);
    host.set(0, 0.7f);
    EXPECT_TRUE(host.value<bool>(4));
    host.set(5, true);  // EqualMode re-runs the forward conversion
    EXPECT_FALSE(host.value<bool>(4));
    host.set(4, true);
    EXPECT_EQ(host.value<float>(0), 0.5f);
    host.set(4, false);
    EXPECT_EQ(host.value<float>(0), 0.0f);
    host.set(2, true);  // Invert
    host.set(4, true);
    EXPECT_EQ(host.value<float>(0), 0.0f);
    host.set(4, false);
    EXPECT_EQ(host.value<float>(0), 0.5f);

    // IntToBool with Threshold -3.
    GuiHost ints(MP_GetFactory, L"VokConvertGuiIntToGuiBool");
    ints.set(1, -3);
    ints.set(0, -4);
    EXPECT_FALSE(ints.value<bool>(4));
    ints.set(0, 0);
    EXPECT_TRUE(ints.value<bool>(4));
}

TEST(GuiTypeConversions, BoolToNumberAndBack) {
    // BoolToFloat / BoolToInt: In 0, Value 1, Invert 2, Direction 3, Out 4, EqualMode 5.
    GuiHost floats(MP_GetFactory, L"VokConvertGuiBoolToGuiFloat");
    floats.set(1, 2.5f);
    floats.set(0, true);
    EXPECT_EQ(floats.value<float>(4), 2.5f);
    floats.set(2, true);
    EXPECT_EQ(floats.value<float>(4), 0.0f);
    floats.set(4, 2.5f);  // back: (2.5 >= 2.5) inverted
    EXPECT_FALSE(floats.value<bool>(0));

    GuiHost ints(MP_GetFactory, L"VokConvertGuiBoolToGuiInt");
    ints.set(1, 7);
    ints.set(5, true);
    ints.set(0, true);
    EXPECT_EQ(ints.value<int32_t>(4), 7);
    ints.set(4, 8);  // back, equal mode: 8 == 7 fails
    EXPECT_FALSE(ints.value<bool>(0));
    ints.set(4, 7);
    EXPECT_TRUE(ints.value<bool>(0));
}

TEST(GuiTypeConversions, FloatToText) {
    struct Case {
        float x;
        int32_t decimals;
        std::wstring text;
    };
    std::vector<Case> const cases = {
        {0.0f, -1, L"0.0"},      {0.05f, -1, L"0.0500"}, {5.0f, -1, L"5.00"},    {50.0f, -1, L"50.0"},
        {500.0f, -1, L"500"},    {-0.05f, -1, L"-0.0500"}, {10.0f, -1, L"10.00"}, {100.0f, -1, L"100.0"},
        {1.23456f, 3, L"1.235"}, {1.5f, 0, L"2"},          {2.5f, 0, L"2"},        {0.1f, 40, L"0.1000000014901161"},
        {0.1f, 16, L"0.1000000014901161"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + " decimals " + std::to_string(c.decimals));
        EXPECT_EQ(vok::GuiFloatToText(c.x, c.decimals), c.text);
    }
    std::wstring nan = vok::GuiFloatToText(kNaN, -1);
    EXPECT_NE(nan.find(L"nan"), std::wstring::npos);
    std::wstring huge = vok::GuiFloatToText(3e38f, 16);
    EXPECT_EQ(huge.size(), 49u);  // cut by the 50-character buffer
    EXPECT_EQ(huge.substr(0, 12), L"300000000549");  // 3e38f is 300000000549775575777803994281145270272

    // FloatToString: In 0, Decimals 1, Direction 2, Out 3.
    GuiHost host(MP_GetFactory, L"VokConvertGuiFloatToGuiString");
    host.set(1, -1);
    host.set(0, 0.05f);
    EXPECT_EQ(host.value<std::wstring>(3), L"0.0500");
    host.set(3, L"  1.5e3 and a word");
    EXPECT_EQ(host.value<float>(0), 1500.0f);
    host.set(3, L"word");
    EXPECT_EQ(host.value<float>(0), 0.0f);
}

TEST(GuiTypeConversions, TextToFloatWithDecimalsOnTheWayBack) {
    GuiHost host(MP_GetFactory, L"VokConvertGuiStringToGuiFloat");
    host.set(0, L"2.25xyz");
    EXPECT_EQ(host.value<float>(3), 2.25f);
    host.set(1, 3);  // Decimals re-runs only the forward conversion: In is not rewritten
    EXPECT_TRUE(host.transmits(0).empty());
    host.set(3, 1.5f);
    EXPECT_EQ(host.value<std::wstring>(0), L"1.500");
}

TEST(GuiTypeConversions, IntAndText) {
    EXPECT_EQ(vok::GuiIntToText(-42), L"-42");
    EXPECT_EQ(vok::GuiIntToText(INT_MIN), L"-2147483648");
    struct Case {
        std::wstring text;
        int32_t value;
    };
    for (Case const& c : std::vector<Case>{{L"12.7", 12}, {L"0x10", 0}, {L" -8 apples", -8}, {L"", 0}, {L"z", 0}}) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        EXPECT_EQ(vok::GuiTextToInt(c.text), c.value);
    }
    // IntToString: In 0, Direction 1, Out 2.
    GuiHost host(MP_GetFactory, L"VokConvertGuiIntToGuiString");
    host.set(0, 15);
    EXPECT_EQ(host.value<std::wstring>(2), L"15");
    host.set(2, L"99 bottles");
    EXPECT_EQ(host.value<int32_t>(0), 99);
    GuiHost back(MP_GetFactory, L"VokConvertGuiStringToGuiInt");
    back.set(0, L"-3");
    EXPECT_EQ(back.value<int32_t>(2), -3);
    back.set(2, 4);
    EXPECT_EQ(back.value<std::wstring>(0), L"4");
}

TEST(GuiTypeConversions, BoolAndText) {
    struct Case {
        std::wstring text;
        bool value;
    };
    std::vector<Case> const texts = {{L"true", true}, {L"TRUE", true}, {L"TrUe", true}, {L"1", true},
                                     {L"0", false},   {L"", false},    {L"yes", false}, {L" true", false},
                                     {L"true ", false}, {L"False", false}};
    for (Case const& c : texts) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        EXPECT_EQ(vok::GuiTextToBool(c.text), c.value);
    }
    EXPECT_EQ(vok::GuiBoolToText(true, false, false), L"True");
    EXPECT_EQ(vok::GuiBoolToText(true, false, true), L"1");
    EXPECT_EQ(vok::GuiBoolToText(true, true, false), L"False");
    EXPECT_EQ(vok::GuiBoolToText(true, true, true), L"0");
    EXPECT_EQ(vok::GuiBoolToText(false, true, false), L"True");

    // BoolToString: In 0, NumericText 1, Invert 2, Direction 3, Out 4.
    GuiHost host(MP_GetFactory, L"VokConvertGuiBoolToGuiString");
    host.set(2, true);
    host.set(0, true);
    EXPECT_EQ(host.value<std::wstring>(4), L"False");
    host.set(4, L"False");  // back: Invert plays no part
    EXPECT_FALSE(host.value<bool>(0));

    // StringToBool: NumericText and Invert re-run only the forward conversion, which ignores them.
    GuiHost back(MP_GetFactory, L"VokConvertGuiStringToGuiBool");
    back.set(0, L"TRUE");
    EXPECT_EQ(back.transmitted<bool>(4), std::vector<bool>{true});
    back.set(1, true);
    back.set(2, true);
    EXPECT_EQ(back.transmits().size(), 1u);
    back.set(4, true);
    EXPECT_EQ(back.value<std::wstring>(0), L"0");  // back: numeric and inverted
}

TEST(GuiTypeConversions, AnUnchangedResultSendsNothing) {
    GuiHost host(MP_GetFactory, L"VokConvertGuiFloatToGuiInt");
    host.set(0, 2.4f);
    host.set(0, 2.3f);  // still 2
    host.set(0, 2.4f);
    EXPECT_EQ(host.transmitted<int32_t>(3), std::vector<int32_t>{2});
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
        {L"VokConvertGuiFloatToGuiInt", 3, [](GuiHost& h) { h.set(0, 4.6f); },
         [](GuiHost& h) { EXPECT_EQ(h.value<int32_t>(3), 5); }},
        {L"VokConvertGuiFloatToGuiBool", 4, [](GuiHost& h) { h.set(0, 1.0f); },
         [](GuiHost& h) { EXPECT_TRUE(h.value<bool>(4)); }},
        {L"VokConvertGuiFloatToGuiString", 3, [](GuiHost& h) { h.set(0, 5.0f); },
         [](GuiHost& h) { EXPECT_EQ(h.value<std::wstring>(3), L"5"); }},
        {L"VokConvertGuiIntToGuiFloat", 3, [](GuiHost& h) { h.set(0, 9); },
         [](GuiHost& h) { EXPECT_EQ(h.value<float>(3), 9.0f); }},
        {L"VokConvertGuiIntToGuiBool", 4, [](GuiHost& h) { h.set(0, 1); },
         [](GuiHost& h) { EXPECT_TRUE(h.value<bool>(4)); }},
        {L"VokConvertGuiIntToGuiString", 2, [](GuiHost& h) { h.set(0, -7); },
         [](GuiHost& h) { EXPECT_EQ(h.value<std::wstring>(2), L"-7"); }},
        {L"VokConvertGuiBoolToGuiFloat", 4, [](GuiHost& h) { h.set(1, 3.0f); h.set(0, true); },
         [](GuiHost& h) { EXPECT_EQ(h.value<float>(4), 3.0f); }},
        {L"VokConvertGuiBoolToGuiInt", 4, [](GuiHost& h) { h.set(1, 3); h.set(0, true); },
         [](GuiHost& h) { EXPECT_EQ(h.value<int32_t>(4), 3); }},
        {L"VokConvertGuiBoolToGuiString", 4, [](GuiHost& h) { h.set(0, true); },
         [](GuiHost& h) { EXPECT_EQ(h.value<std::wstring>(4), L"True"); }},
        {L"VokConvertGuiStringToGuiFloat", 3, [](GuiHost& h) { h.set(1, 2); h.set(0, L"0.25"); },
         [](GuiHost& h) { EXPECT_EQ(h.value<float>(3), 0.25f); }},
        {L"VokConvertGuiStringToGuiInt", 2, [](GuiHost& h) { h.set(0, L"12"); },
         [](GuiHost& h) { EXPECT_EQ(h.value<int32_t>(2), 12); }},
        {L"VokConvertGuiStringToGuiBool", 4, [](GuiHost& h) { h.set(0, L"1"); },
         [](GuiHost& h) { EXPECT_TRUE(h.value<bool>(4)); }},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.id, c.id + std::wcslen(c.id)));
        GuiHost host = make(c.id, true);
        ASSERT_TRUE(host.ok());
        c.setIn(host);
        c.check(host);
        EXPECT_EQ(host.transmits(c.outPin).size(), 1u);
        EXPECT_TRUE(host.errors().empty());
    }
}

// Without a busy flag, a both-ways module under an echoing host runs its backward conversion on
// the echo of Out: In settles to the round trip of its value, in one step, and nothing loops.
TEST(GuiTypeConversions, AnEchoSettlesInToTheRoundTrip) {
    GuiHost host = make(L"VokConvertGuiFloatToGuiInt", true);
    host.set(0, 2.6f);
    EXPECT_EQ(host.transmitted<int32_t>(3), std::vector<int32_t>{3});
    EXPECT_EQ(host.transmitted<float>(0), std::vector<float>{3.0f});
    EXPECT_TRUE(host.errors().empty());
    GuiHost oneWay = make(L"VokConvertGuiFloatToGuiInt", true);
    oneWay.set(2, 1);
    oneWay.set(0, 2.6f);
    EXPECT_TRUE(oneWay.transmits(0).empty());  // forward only: In keeps 2.6
}

}  // namespace
