// DSP value type conversions: each module's wiring of its rule and parameter pins, recomputing on
// a parameter change, and sending only changed values.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "modules/conversion/dsp_type_conversions.h"
#include "support/hosts.h"

namespace {

using vok::host::DspHost;

// A quiet NaN, fed to float-to-bool with Invert on, where the case expects true; every comparison
// with a NaN is false, which is why it is a case of its own.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

using FloatToInt = SemDspFloatToDspInt;
using FloatToBool = SemDspTypeToDspBool<float>;
using IntToBool = SemDspTypeToDspBool<int>;
using FloatToText = SemDspFloatToDspString;
using BoolToFloat = SemDspBoolToDspFloat;
using BoolToInt = SemDspBoolToDspInt;
using BoolToText = SemDspBoolToDspString;
using Plain = SemDspIntToDspFloat;  // In, Out

// Every module once: pins set at time 0, the value held by Out after the first batch.
TEST(DspTypeConversions, EachModulesRule) {
    // name labels failures through SCOPED_TRACE, id selects the module the host builds, set writes
    // the case's pins at sample time 0, and check runs after one batch of 64 samples.
    struct Case {
        char const* name;
        wchar_t const* id;
        std::function<void(DspHost&)> set;
        std::function<void(DspHost&)> check;
    };
    // Each helper returns the last value the host recorded on a pin, which is the value Out holds
    // once the batch has run.
    auto lastInt = [](DspHost& h, int32_t pin) { return h.values<int>(pin).back(); };
    auto lastBool = [](DspHost& h, int32_t pin) { return bool(h.values<bool>(pin).back()); };
    auto lastText = [](DspHost& h, int32_t pin) { return h.values<std::wstring>(pin).back(); };
    // Cases for modules with no alias here use Plain's kIn and kOut, so they hold only while those
    // modules number In and Out as the int-to-float module does. Worked numbers: 2.5 rounds to 2
    // by halves to even; -2.2 gives -3 by floor and -2 by ceiling; -3e38 lies below the int range
    // and expects INT_MIN; 16777217 is 2^24 + 1, which a float's 24-bit significand cannot hold,
    // so it arrives as 16777216; with Decimals 17 the expected text carries 16 digits after the
    // point.
    std::vector<Case> const cases = {
        {"float to int, halves to even", L"VokConvertDspFloatToDspInt",
         [](DspHost& h) { h.set(FloatToInt::kIn, 2.5f, 0); },
         [&](DspHost& h) { EXPECT_EQ(lastInt(h, FloatToInt::kOut), 2); }},
        {"float to int, floor", L"VokConvertDspFloatToDspInt",
         [](DspHost& h) { h.set(FloatToInt::kIn, -2.2f, 0); h.set(FloatToInt::kRounding, 1, 0); },
         [&](DspHost& h) { EXPECT_EQ(lastInt(h, FloatToInt::kOut), -3); }},
        {"float to int, ceiling", L"VokConvertDspFloatToDspInt",
         [](DspHost& h) { h.set(FloatToInt::kIn, -2.2f, 0); h.set(FloatToInt::kRounding, 2, 0); },
         [&](DspHost& h) { EXPECT_EQ(lastInt(h, FloatToInt::kOut), -2); }},
        {"float to int, beyond the range", L"VokConvertDspFloatToDspInt",
         [](DspHost& h) { h.set(FloatToInt::kIn, -3e38f, 0); },
         [&](DspHost& h) { EXPECT_EQ(lastInt(h, FloatToInt::kOut), INT_MIN); }},
        {"float to bool, equal counts", L"VokConvertDspFloatToDspBool",
         [](DspHost& h) { h.set(FloatToBool::kIn, 0.1f, 0); h.set(FloatToBool::kThreshold, 0.1f, 0); h.set(FloatToBool::kEqualMode, true, 0); },
         [&](DspHost& h) { EXPECT_TRUE(lastBool(h, FloatToBool::kOut)); }},
        {"float to bool, NaN inverted", L"VokConvertDspFloatToDspBool",
         [](DspHost& h) { h.set(FloatToBool::kIn, kNaN, 0); h.set(FloatToBool::kInvert, true, 0); },
         [&](DspHost& h) { EXPECT_TRUE(lastBool(h, FloatToBool::kOut)); }},
        {"float to text, automatic decimals", L"VokConvertDspFloatToDspString",
         [](DspHost& h) { h.set(FloatToText::kIn, 42.42f, 0); h.set(FloatToText::kDecimals, -1, 0); },
         [&](DspHost& h) { EXPECT_EQ(lastText(h, FloatToText::kOut), L"42.4"); }},
        {"float to text, 17 decimals as 16", L"VokConvertDspFloatToDspString",
         [](DspHost& h) { h.set(FloatToText::kIn, 0.1f, 0); h.set(FloatToText::kDecimals, 17, 0); },
         [&](DspHost& h) { EXPECT_EQ(lastText(h, FloatToText::kOut), L"0.1000000014901161"); }},
        {"int to float", L"VokConvertDspIntToDspFloat",
         [](DspHost& h) { h.set(Plain::kIn, 16777217, 0); },
         [](DspHost& h) { EXPECT_EQ(h.values<float>(Plain::kOut).back(), 16777216.0f); }},
        {"int to bool, signed", L"VokConvertDspIntToDspBool",
         [](DspHost& h) { h.set(IntToBool::kIn, -1, 0); h.set(IntToBool::kThreshold, 0, 0); h.set(IntToBool::kInvert, true, 0); },
         [&](DspHost& h) { EXPECT_TRUE(lastBool(h, IntToBool::kOut)); }},
        {"int to text", L"VokConvertDspIntToDspString",
         [](DspHost& h) { h.set(Plain::kIn, -42, 0); },
         [&](DspHost& h) { EXPECT_EQ(lastText(h, Plain::kOut), L"-42"); }},
        {"int to list", L"VokConvertDspIntToDspList",
         [](DspHost& h) { h.set(SemDspIntToDspList::kIn, INT_MIN, 0); },
         [&](DspHost& h) { EXPECT_EQ(lastInt(h, SemDspIntToDspList::kOut), INT_MIN); }},
        {"bool to float, inverted", L"VokConvertDspBoolToDspFloat",
         [](DspHost& h) { h.set(BoolToFloat::kIn, false, 0); h.set(BoolToFloat::kValue, 2.5f, 0); h.set(BoolToFloat::kInvert, true, 0); },
         [](DspHost& h) { EXPECT_EQ(h.values<float>(BoolToFloat::kOut).back(), 2.5f); }},
        {"bool to int", L"VokConvertDspBoolToDspInt",
         [](DspHost& h) { h.set(BoolToInt::kIn, true, 0); h.set(BoolToInt::kValue, -7, 0); },
         [&](DspHost& h) { EXPECT_EQ(lastInt(h, BoolToInt::kOut), -7); }},
        {"bool to text, numeric and inverted", L"VokConvertDspBoolToDspString",
         [](DspHost& h) { h.set(BoolToText::kIn, true, 0); h.set(BoolToText::kNumericText, true, 0); h.set(BoolToText::kInvert, true, 0); },
         [&](DspHost& h) { EXPECT_EQ(lastText(h, BoolToText::kOut), L"0"); }},
        {"bool to text", L"VokConvertDspBoolToDspString",
         [](DspHost& h) { h.set(BoolToText::kIn, true, 0); },
         [&](DspHost& h) { EXPECT_EQ(lastText(h, BoolToText::kOut), L"True"); }},
        {"text to float", L"VokConvertDspStringToDspFloat",
         [](DspHost& h) { h.set(Plain::kIn, L"  -1.5e2 Hz", 0); },
         [](DspHost& h) { EXPECT_EQ(h.values<float>(Plain::kOut).back(), -150.0f); }},
        {"text to int, digits then letters", L"VokConvertDspStringToDspInt",
         [](DspHost& h) { h.set(Plain::kIn, L"12abc", 0); },
         [&](DspHost& h) { EXPECT_EQ(lastInt(h, Plain::kOut), 12); }},
        {"text to int, letters alone", L"VokConvertDspStringToDspInt",
         [](DspHost& h) { h.set(Plain::kIn, L"abc", 0); },
         [&](DspHost& h) { EXPECT_EQ(h.values<int>(Plain::kOut), std::vector<int>{0}); }},
        {"text to bool, capitals", L"VokConvertDspStringToDspBool",
         [](DspHost& h) { h.set(Plain::kIn, L"TRUE", 0); },
         [&](DspHost& h) { EXPECT_TRUE(lastBool(h, Plain::kOut)); }},
        {"text to bool, a 1 after a blank", L"VokConvertDspStringToDspBool",
         [](DspHost& h) { h.set(Plain::kIn, L" 1", 0); },
         [&](DspHost& h) { EXPECT_FALSE(lastBool(h, Plain::kOut)); }},
    };
    // A fresh host per case, so no pin set by one case carries into the next.
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        auto host = vokt::Dsp(c.id);
        // ASSERT_TRUE returns from the whole test, so a module that fails to load also skips every
        // later case.
        ASSERT_TRUE(host.ok());
        c.set(host);
        // 64 samples make one batch, after which check reads the last value sent.
        host.run(64);
        c.check(host);
    }
}

// A parameter pin alone recomputes; an unchanged result sends nothing; a NaN is always sent.
TEST(DspTypeConversions, ParametersRecomputeAndOnlyChangesAreSent) {
    // With 16-sample blocks the writes at 0, 16, 32 and 48 each fall in a block of their own, so
    // each can send one result.
    auto host = vokt::Dsp(L"VokConvertDspFloatToDspInt", {.blockSize = 16});
    host.set(FloatToInt::kIn, 2.2f, 0);
    host.set(FloatToInt::kRounding, 2, 16);  // 3
    host.set(FloatToInt::kRounding, 7, 32);  // 2
    host.set(FloatToInt::kIn, 1.9f, 48);     // still 2
    host.run(64);
    // Traced: 0 is the first value recorded; 2.2 at the default rounding gives 2; ceiling gives 3;
    // Rounding 7 gives 2; In 1.9 at time 48 gives 2 again, equal to what Out holds, so nothing is
    // added.
    EXPECT_EQ(host.values<int>(FloatToInt::kOut), (std::vector<int>{0, 2, 3, 2}));

    // The recorded texts start with an empty text; 1.23456 at the default Decimals gives 1, and
    // Decimals 3 alone at time 16 recomputes it to 1.235, rounded from 1.23456.
    auto text = vokt::Dsp(L"VokConvertDspFloatToDspString", {.blockSize = 16});
    text.set(FloatToText::kIn, 1.23456f, 0);
    text.set(FloatToText::kDecimals, 3, 16);
    text.run(32);
    EXPECT_EQ(text.values<std::wstring>(FloatToText::kOut), (std::vector<std::wstring>{L"", L"1", L"1.235"}));

    // The same NaN text in two blocks: NaN never equals NaN, so the second result is sent as a
    // change and three values are recorded, the first being the initial one.
    auto numbers = vokt::Dsp(L"VokConvertDspStringToDspFloat", {.blockSize = 16});
    numbers.set(Plain::kIn, L"nan", 0);
    numbers.set(Plain::kIn, L"nan", 16);
    numbers.run(32);
    std::vector<float> sent = numbers.values<float>(Plain::kOut);
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_TRUE(std::isnan(sent[1]) && std::isnan(sent[2]));

    // 3 written twice gives one 3, since the second result equals what Out holds; 4 is a change
    // and is sent.
    auto list = vokt::Dsp(L"VokConvertDspIntToDspList", {.blockSize = 16});
    list.set(SemDspIntToDspList::kIn, 3, 0);
    list.set(SemDspIntToDspList::kIn, 3, 16);
    list.set(SemDspIntToDspList::kIn, 4, 32);
    list.run(48);
    EXPECT_EQ(list.values<int>(SemDspIntToDspList::kOut), (std::vector<int>{0, 3, 4}));
}

}  // namespace
