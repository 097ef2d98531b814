// The shared value rules: rounding, thresholds, the decimals rule and text formatting (judged by
// python3's own '%1.*f'), text parsing; and the int and rate helpers of foundation/numeric.h that
// the conversion and math modules build on.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/numeric.h"
#include "foundation/pyjudge.h"
#include "modules/conversion/value_rules.h"

namespace {

// Quiet NaN and infinity are constexpr so the brace-initialised case tables below can hold them
// directly; NaN cases are checked per function because NaN never compares equal to itself.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Copies each wide character into one char. It serves the trace messages and the comparison with
// the judge's output, whose texts in these tests are plain ASCII.
std::string narrow(std::wstring const& text) { return std::string(text.begin(), text.end()); }

TEST(ValueRules, FloatToIntRounding) {
    struct Case {
        float x;
        int32_t rounding;
        int32_t expected;
    };
    // The expectations spell out the modes. Rounding 0 rounds half to even: 2.5→2, 3.5→4, −2.5→−2,
    // −0.5→0. Rounding 1 takes the floor: −2.5→−3, −2.2→−3. Rounding 2 takes the ceiling: 2.1→3,
    // −2.2→−2. Rounding 7 acts like 0, so 2.5→2. NaN gives 0 in every mode. Values past the int32
    // range, infinities included, saturate to INT_MAX or INT_MIN.
    std::vector<Case> const cases = {
        {2.5f, 0, 2},  {3.5f, 0, 4},   {-2.5f, 0, -2}, {2.6f, 0, 3},          {-2.5f, 1, -3},
        {2.1f, 2, 3},  {2.5f, 7, 2},   {-0.5f, 0, 0},  {kNaN, 0, 0},           {kNaN, 1, 0},
        {3e9f, 0, INT_MAX}, {-3e9f, 2, INT_MIN}, {kInf, 1, INT_MAX}, {-kInf, 0, INT_MIN}, {-2.2f, 1, -3},
        {-2.2f, 2, -2}, {3e38f, 2, INT_MAX}, {kNaN, 2, 0},
    };
    for (Case const& c : cases) {
        // The trace names the value and mode, since every failure in this loop reports the same
        // source line.
        SCOPED_TRACE(std::to_string(c.x) + " rounding " + std::to_string(c.rounding));
        EXPECT_EQ(vok::FloatToInt(c.x, c.rounding), c.expected);
    }
}

TEST(ValueRules, NumberToBoolAndBack) {
    struct Case {
        float x;
        bool equalMode, invert, expected;
    };
    // With threshold 0.5, the default mode is true at or above it: 0.5 is true and 0.49 is false.
    // Equal mode is true only at exactly 0.5, so 0.6 is false. Invert flips the answer. NaN is
    // false in both modes before inversion, so an inverted NaN is true.
    std::vector<Case> const cases = {
        {0.5f, false, false, true}, {0.49f, false, false, false}, {0.5f, true, false, true},
        {0.6f, true, false, false}, {0.5f, false, true, false},   {0.49f, false, true, true},
        {0.6f, true, true, true},   {kNaN, false, false, false},  {kNaN, true, false, false},
        {kNaN, false, true, true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + (c.equalMode ? " equal" : "") + (c.invert ? " inverted" : ""));
        EXPECT_EQ(vok::NumberToBool(c.x, 0.5f, c.equalMode, c.invert), c.expected);
    }
    // The int overload compares signed values. −3 and 0 meet threshold −3, and −4 does not.
    // INT_MAX against INT_MIN is decided without overflowing.
    for (int32_t x : {-3, 0}) EXPECT_TRUE(vok::NumberToBool(x, -3, false, false));
    EXPECT_FALSE(vok::NumberToBool(-4, -3, false, false));
    EXPECT_FALSE(vok::NumberToBool(-1, 0, false, false));  // signed comparison
    EXPECT_TRUE(vok::NumberToBool(INT_MAX, INT_MIN, false, false));
    // A true result gives the third argument and a false one gives zero, with invert applied to
    // the bool first. So (true, inverted) gives 0 and (false, inverted) gives −7.
    EXPECT_EQ(vok::BoolToNumber(true, false, 2.5f), 2.5f);
    EXPECT_EQ(vok::BoolToNumber(true, true, 2.5f), 0.0f);
    EXPECT_EQ(vok::BoolToNumber(false, true, -7), -7);
}

TEST(ValueRules, FloatToText) {
    struct Case {
        float x;
        int32_t decimals;
        std::wstring text;
    };
    // Decimals −1 picks the count from the magnitude: 0.05 gets 4 places, 5 and 10 get 2, 50 and
    // 100 get 1, and 500 gets 0. A power of ten therefore takes the count of the smaller numbers.
    // Explicit counts round the exact float half to even: 2.5 with 0 gives "2". Counts above 16
    // print like 16, as the two 0.1f cases show.
    std::vector<Case> const cases = {
        {0.0f, -1, L"0.0"},      {0.05f, -1, L"0.0500"}, {5.0f, -1, L"5.00"},    {50.0f, -1, L"50.0"},
        {500.0f, -1, L"500"},    {-0.05f, -1, L"-0.0500"}, {10.0f, -1, L"10.00"}, {100.0f, -1, L"100.0"},
        {1.23456f, 3, L"1.235"}, {1.5f, 0, L"2"},          {2.5f, 0, L"2"},        {0.1f, 40, L"0.1000000014901161"},
        {0.1f, 16, L"0.1000000014901161"}, {7.5f, -1, L"7.50"}, {42.42f, -1, L"42.4"}, {234.7f, -1, L"235"},
        {kInf, 2, L"inf"},       {-kInf, -1, L"-inf"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + " decimals " + std::to_string(c.decimals));
        EXPECT_EQ(vok::FloatToText(c.x, c.decimals), c.text);
    }
    std::wstring nan = vok::FloatToText(kNaN, -1);
    EXPECT_NE(nan.find(L"nan"), std::wstring::npos);
    std::wstring huge = vok::FloatToText(3e38f, 16);
    // Printed in full with 16 decimals, 3e38f would be 39 digits plus a point and 16 places, so
    // the length shows the cut.
    EXPECT_EQ(huge.size(), 49u);  // cut by the 50-character buffer
    EXPECT_EQ(huge.substr(0, 12), L"300000000549");  // 3e38f is 300000000549775575777803994281145270272
    // TextDecimals resolves the count actually used. NaN with −5 gets 2, and 0.1 gets 2 while
    // 0.0999 gets 4. INT_MAX is held at 16, and INT_MIN gives 1.0 two places.
    EXPECT_EQ(vok::TextDecimals(kNaN, -5), 2);
    EXPECT_EQ(vok::TextDecimals(0.1f, -1), 2);
    EXPECT_EQ(vok::TextDecimals(0.0999f, -1), 4);
    EXPECT_EQ(vok::TextDecimals(1.0f, INT_MIN), 2);
    EXPECT_EQ(vok::TextDecimals(1.0f, INT_MAX), 16);
}

// Every value and decimals count against python3's '%1.*f' of the same double, cut to 49
// characters. Python writes every NaN as "nan"; the C library adds the sign the NaN carries.
TEST(ValueRules, FloatToTextMatchesPython) {
    // −kNaN drives the sign fix-up below. Each value runs with decimals −1 through 20, 22 cases
    // each, and every case pushes two arguments.
    std::vector<float> const values = {0.0f, 0.05f, -0.05f, 1.23456f, 7.5f, 234.7f, 3e38f, kNaN, -kNaN};
    std::vector<std::string> args;
    std::vector<std::pair<float, int32_t>> cases;
    for (float v : values) {
        for (int32_t d = -1; d <= 20; ++d) {
            cases.push_back({v, d});
            // The judge receives the count TextDecimals chose rather than d, so −1 and counts
            // above 16 reach Python already resolved. ExactText writes the double in a form
            // float.fromhex reads, so no rounding happens on the way.
            args.push_back(std::to_string(vok::TextDecimals(v, d)));
            args.push_back(vokt::ExactText(double(v)));
        }
    }
    // The script prints one line per argument pair in push order, so the loop below reads the
    // lines in the same order as cases.
    vokt::CommandResult const judged = vokt::RunPython(
        "import sys\n"
        "a = sys.argv[1:]\n"
        "for i in range(0, len(a), 2):\n"
        "    print(('%1.*f' % (int(a[i]), float.fromhex(a[i + 1])))[:49])\n",
        args);
    // ASSERT ends the test when Python could not run, instead of comparing every case against
    // missing lines.
    ASSERT_EQ(judged.status, 0) << "the judge " << vokt::kPython << " did not run";
    std::istringstream lines(judged.out);
    for (auto [v, d] : cases) {
        SCOPED_TRACE(testing::Message() << v << " decimals " << d);
        std::string expected;
        // Fails if Python printed fewer lines than there are cases.
        ASSERT_TRUE(std::getline(lines, expected));
        if (std::isnan(v) && std::signbit(v)) expected = "-" + expected;
        EXPECT_EQ(narrow(vok::FloatToText(v, d)), expected);
    }
}

TEST(ValueRules, IntAndText) {
    EXPECT_EQ(vok::IntToText(-42), L"-42");
    EXPECT_EQ(vok::IntToText(INT_MIN), L"-2147483648");
    EXPECT_EQ(vok::IntToText(INT_MAX), L"2147483647");
    struct Case {
        std::wstring text;
        int32_t value;
    };
    // TextToInt skips leading spaces, reads a sign and digits, and stops at the first other
    // character: "12.7"→12, " -8 apples"→−8, "12abc"→12. "0x10" gives 0, so there is no hex
    // prefix. Empty or non-numeric text gives 0.
    for (Case const& c : std::vector<Case>{{L"12.7", 12}, {L"0x10", 0}, {L" -8 apples", -8}, {L"", 0}, {L"z", 0},
                                           {L"12abc", 12}}) {
        SCOPED_TRACE(narrow(c.text));
        EXPECT_EQ(vok::TextToInt(c.text), c.value);
    }
    struct FloatCase {
        std::wstring text;
        float value;
    };
    // TextToFloat likewise reads a leading number and ignores the rest: " 3.5V"→3.5. It accepts
    // exponents and "inf", and gives 0 when no number is found.
    for (FloatCase const& c : std::vector<FloatCase>{{L" 3.5V", 3.5f}, {L"volts", 0.0f}, {L"", 0.0f},
                                                     {L"-1e3", -1000.0f}, {L"inf", kInf}}) {
        SCOPED_TRACE(narrow(c.text));
        EXPECT_EQ(vok::TextToFloat(c.text), c.value);
    }
    EXPECT_TRUE(std::isnan(vok::TextToFloat(L"nan")));
}

TEST(ValueRules, BoolAndText) {
    struct Case {
        std::wstring text;
        bool value;
    };
    // Only "true" in any letter case, or exactly "1", is true. Surrounding spaces, "10", "yes" and
    // "False" are all false.
    std::vector<Case> const texts = {{L"true", true}, {L"TRUE", true}, {L"TrUe", true}, {L"1", true},
                                     {L"0", false},   {L"", false},    {L"yes", false}, {L" true", false},
                                     {L"true ", false}, {L"False", false}, {L" 1", false}, {L"10", false}};
    for (Case const& c : texts) {
        SCOPED_TRACE(narrow(c.text));
        EXPECT_EQ(vok::TextToBool(c.text), c.value);
    }
    // The second argument flips the value before formatting: a true value with it set gives
    // "False" or "0". The third argument picks "1"/"0" over "True"/"False".
    EXPECT_EQ(vok::BoolToText(true, false, false), L"True");
    EXPECT_EQ(vok::BoolToText(true, false, true), L"1");
    EXPECT_EQ(vok::BoolToText(true, true, false), L"False");
    EXPECT_EQ(vok::BoolToText(true, true, true), L"0");
    EXPECT_EQ(vok::BoolToText(false, true, false), L"True");
}

// ---------------------------------------------------------------------------------------
// Int arithmetic and the rate helpers.

TEST(IntArithmetic, WrapsAndNeverTraps) {
    struct Case {
        int32_t a, b;
        int32_t sum, difference, product, quotient, remainder;
    };
    // Sums, differences and products wrap modulo 2^32: INT_MAX+1→INT_MIN, 65536·65536→0,
    // INT_MAX·INT_MAX→1. Division truncates toward zero, and the remainder takes the dividend's
    // sign: −7/2 is −3 remainder −1, and 7/−2 is −3 remainder 1. INT_MIN/−1 gives INT_MIN
    // remainder 0, and division by zero gives 0 remainder 0.
    std::vector<Case> const cases = {
        {7, 2, 9, 5, 14, 3, 1},
        {-7, 2, -5, -9, -14, -3, -1},
        {7, -2, 5, 9, -14, -3, 1},
        {-7, -2, -9, -5, 14, 3, -1},
        {INT_MAX, 1, INT_MIN, INT_MAX - 1, INT_MAX, INT_MAX, 0},
        {INT_MIN, -1, INT_MAX, INT_MIN + 1, INT_MIN, INT_MIN, 0},
        {INT_MIN, 1, INT_MIN + 1, INT_MAX, INT_MIN, INT_MIN, 0},
        {INT_MAX, INT_MAX, -2, 0, 1, 1, 0},
        {INT_MIN, INT_MIN, 0, 0, 0, 1, 0},
        {65536, 65536, 131072, 0, 0, 1, 0},
        {5, 0, 5, 5, 0, 0, 0},
        {INT_MIN, 0, INT_MIN, INT_MIN, 0, 0, 0},
        {-1, INT_MIN, INT_MAX, INT_MAX, INT_MIN, 0, -1},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << ", " << c.b);
        EXPECT_EQ(vok::WrapAdd(c.a, c.b), c.sum);
        EXPECT_EQ(vok::WrapSubtract(c.a, c.b), c.difference);
        EXPECT_EQ(vok::WrapMultiply(c.a, c.b), c.product);
        EXPECT_EQ(vok::TruncDivide(c.a, c.b), c.quotient);
        EXPECT_EQ(vok::TruncRemainder(c.a, c.b), c.remainder);
    }
    // Negating INT_MIN wraps back to INT_MIN.
    EXPECT_EQ(vok::WrapNegate(INT_MIN), INT_MIN);
    EXPECT_EQ(vok::WrapNegate(INT_MAX), -INT_MAX);
    EXPECT_EQ(vok::WrapNegate(0), 0);
    // Constant evaluation rejects signed overflow, so this static_assert proves the helpers are
    // constexpr and produce their wrapped results without it.
    static_assert(vok::WrapAdd(INT_MAX, 1) == INT_MIN && vok::TruncDivide(INT_MIN, -1) == INT_MIN);
}

TEST(RateHelpers, IndicesIntervalsAndTheFloorOfOneSample) {
    // Indices 0 to 7 give 5, 10, … 40 Hz, and every other index falls back to 10 Hz.
    for (int32_t index = 0; index <= 7; ++index) EXPECT_EQ(vok::RateIndexToHz(index), 5 * (index + 1));
    for (int32_t index : {8, 100, -1, INT_MIN, INT_MAX}) EXPECT_EQ(vok::RateIndexToHz(index), 10) << index;
    struct Case {
        float sampleRate;
        int32_t index;
        int32_t interval;
    };
    // The interval is the sample rate divided by the index's rate, truncated: 8000/15 = 533.3→533,
    // 8000/35 = 228.6→228, and index −1 gives 44100/10 = 4410. Anything below one sample becomes
    // 1, including 20/40 = 0.5, a zero or negative rate and NaN. Infinite or huge rates saturate
    // at INT_MAX.
    std::vector<Case> const cases = {
        {48000.0f, 7, 1200}, {8000.0f, 0, 1600}, {8000.0f, 2, 533}, {8000.0f, 5, 266}, {8000.0f, 6, 228},
        {8000.0f, 3, 400},   {44100.0f, -1, 4410}, {96000.0f, 7, 2400}, {20.0f, 7, 1}, {0.0f, 1, 1},
        {-44100.0f, 1, 1},   {kNaN, 1, 1},         {kInf, 0, INT_MAX},  {3e38f, 0, INT_MAX},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sampleRate << " Hz, index " << c.index);
        EXPECT_EQ(vok::RateInterval(c.sampleRate, c.index), c.interval);
    }
}

}  // namespace
