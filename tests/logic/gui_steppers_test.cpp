// The increment steppers: stepping, wrap, the position kept in step with the value both ways
// (against a literal search over every position), bounded work for huge counts, and the list
// stepper over item ids.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "gui_both_ways.h"
#include "modules/logic/gui_steppers.h"

namespace {

using vok::host::GuiHost;
using F = SemIncrementGuiType<float>;
using I = SemIncrementGuiType<int>;
using L = SemIncrementGuiList;

// Infinity and NaN are among the edge values fed to the position search, and kInf also gives
// nextafter its upward direction.
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

template <typename T>
GuiHost stepperHost(bool echo = false) {
    // Picks the float stepper for float and the int stepper for any other T, so a decltype of an
    // int32_t bound below selects the int module.
    return vokt::Gui(std::is_same_v<T, float> ? L"VokIncrementGuiFloat" : L"VokIncrementGuiInt", {.echo = echo});
}

// The bounds are passed as T while Count is always an int, and the pin constants come from F for
// either stepper type.
template <typename T>
void setRange(GuiHost& host, T lo, T hi, int count) {
    host.set(F::kMinimum, lo);
    host.set(F::kMaximum, hi);
    host.set(F::kCount, count);
}

// Range 0..1 in 5 positions gives a step of 0.25, so position 3 reads 0.75 and position 4 reads
// the maximum 1.0. Increment is set false before each further press, and a press at the last
// position sends nothing until Wrap is on.
TEST(GuiStepper, FloatStepsAndWraps) {
    // Each round runs both with the host echoing writes back and without, and the expected results
    // are the same both ways.
    for (bool echo : {false, true}) {
        auto host = stepperHost<float>(echo);
        setRange(host, 0.0f, 1.0f, 5);
        host.set(F::kPosition, 3);
        EXPECT_EQ(host.value<float>(F::kValue), 0.75f);
        host.set(F::kIncrement, true);
        EXPECT_EQ(host.value<int>(F::kPosition), 4);
        EXPECT_EQ(host.value<float>(F::kValue), 1.0f);
        host.set(F::kIncrement, false);
        host.clearTransmits();
        host.set(F::kIncrement, true);  // at the end, no wrap
        EXPECT_TRUE(host.transmits().empty());
        host.set(F::kWrap, true);
        host.set(F::kIncrement, false);
        host.set(F::kIncrement, true);
        EXPECT_EQ(host.value<int>(F::kPosition), 0);
        EXPECT_EQ(host.value<float>(F::kValue), 0.0f);
        EXPECT_TRUE(host.errors().empty());
    }
}

// Range 0..10 in 4 positions gives an integer step of 10 / 3 = 3, so the values are 0, 3, 6 and 9
// and the last falls short of the maximum. Yet the wrapped decrement from position 0 lands on
// position 3 with Value 10, the maximum itself.
TEST(GuiStepper, IntStepsTruncateAndWrapDownToMaximum) {
    auto host = stepperHost<int>(false);
    setRange(host, 0, 10, 4);
    std::vector<int> values;
    for (int p = 0; p < 4; ++p) {
        host.set(I::kPosition, p);
        values.push_back(host.value<int>(I::kValue));
    }
    EXPECT_EQ(values, (std::vector<int>{0, 3, 6, 9}));
    host.set(I::kPosition, 0);
    host.set(I::kWrap, true);
    host.set(I::kDecrement, true);
    EXPECT_EQ(host.value<int>(I::kPosition), 3);
    EXPECT_EQ(host.value<int>(I::kValue), 10);
}

// Positions of the int range read 0, 3, 6 and 9. Value 10 is reached by none of them, so Position
// keeps 1, and Value 4 is first reached by 6 at position 2. For the float range 0..1 in 5, 0.3 is
// first reached by 0.5 at position 2, and -5 is clamped to 0, which position 0 reaches.
TEST(GuiStepper, ValueFromOutsideMovesThePosition) {
    auto ints = stepperHost<int>(false);
    setRange(ints, 0, 10, 4);
    ints.set(I::kPosition, 1);
    ints.set(I::kValue, 10);  // no position reaches 10
    EXPECT_EQ(ints.value<int>(I::kPosition), 1);
    ints.clearTransmits();
    ints.set(I::kValue, 4);
    EXPECT_EQ(ints.value<int>(I::kPosition), 2);
    EXPECT_TRUE(ints.transmits(I::kValue).empty());  // the value itself is not rewritten

    auto floats = stepperHost<float>(false);
    setRange(floats, 0.0f, 1.0f, 5);
    floats.clearTransmits();
    floats.set(F::kValue, 0.3f);
    EXPECT_EQ(floats.value<int>(F::kPosition), 2);
    floats.set(F::kValue, -5.0f);
    EXPECT_EQ(floats.value<int>(F::kPosition), 0);
    EXPECT_TRUE(floats.transmits(F::kValue).empty());
}

// Count 0 acts as 2, so 2..6 has a step of 4 and position 1 reads 6.
TEST(GuiStepper, CountBelowTwoCountsAsTwo) {
    auto host = stepperHost<float>(false);
    setRange(host, 2.0f, 6.0f, 0);
    host.set(F::kPosition, 1);
    EXPECT_EQ(host.value<float>(F::kValue), 6.0f);
    host.set(F::kPosition, 5);  // clamped to the last position
    EXPECT_EQ(host.value<float>(F::kValue), 6.0f);
    host.set(F::kDecrement, true);  // steps from 5, unclamped
    EXPECT_EQ(host.value<int>(F::kPosition), 4);
}

// The position beyond the end moves down one per decrement and never up; at INT_MAX the up
// test must not overflow into a step.
TEST(GuiStepper, PositionAtTheIntLimits) {
    auto host = stepperHost<int>(false);
    setRange(host, 0, 100, 11);
    // Range 0..100 in 11 positions makes 10 the last position.
    host.set(I::kPosition, INT_MAX);
    host.clearTransmits();
    host.set(I::kIncrement, true);
    EXPECT_TRUE(host.transmits(I::kPosition).empty());
    host.set(I::kIncrement, false);
    host.set(I::kDecrement, true);
    EXPECT_EQ(host.value<int>(I::kPosition), INT_MAX - 1);
    host.set(I::kDecrement, false);
    host.set(I::kPosition, INT_MIN);
    host.set(I::kWrap, true);
    host.set(I::kDecrement, true);
    // From INT_MIN with Wrap on, a decrement goes to the last position 10, and Value becomes the
    // maximum 100.
    EXPECT_EQ(host.value<int>(I::kPosition), 10);
    EXPECT_EQ(host.value<int>(I::kValue), 100);
}

// Count is changed while Value is echoed back: its last write lies outside the busy flag, so the
// echo runs onValue once more; nothing loops.
TEST(GuiStepper, CountChangeWithEcho) {
    // Range 0..100 in 11 gives a step of 10, so position 4 holds Value 40 before Count changes.
    auto host = stepperHost<int>(true);
    setRange(host, 0, 100, 11);
    host.set(I::kPosition, 4);
    host.set(I::kCount, 3);  // step 50: 40 moves Position to 1, then Value follows it
    EXPECT_EQ(host.value<int>(I::kValue), 50);
    EXPECT_EQ(host.value<int>(I::kPosition), 1);
    EXPECT_TRUE(host.errors().empty());
}

// --- the position search against a literal one --------------------------------------------------

// Every position from the first, as written: the first whose value reaches the clamped value;
// `keep` when none does.
int32_t literalFloat(float lo, float hi, int32_t count, float value, int32_t keep) {
    // Counts below two become two. The loop then tries each position in turn and returns the first
    // whose term reaches v.
    int32_t const n = count > 1 ? count : 2;
    float v = value;
    // The clamp runs lower bound first, so a falling range ends at hi: with lo 1, hi 0 and value
    // 0.5, v becomes 1 and then 0, and position 0 (term 1) is returned. A NaN value passes both
    // tests unchanged, no term compares >= NaN, and keep comes back.
    if (v < lo) v = lo;
    if (v > hi) v = hi;
    float const s = (hi - lo) / float(n - 1);
    for (int32_t i = 0; i < n; ++i)
        if (lo + float(i) * s >= v) return i;
    return keep;
}

int32_t literalInt(int32_t lo, int32_t hi, int32_t count, int32_t value, int32_t keep) {
    int32_t const n = count > 1 ? count : 2;
    int32_t v = value;
    if (v < lo) v = lo;
    if (v > hi) v = hi;
    // The difference and the terms are taken in uint32_t so they wrap modulo 2^32 instead of
    // overflowing signed int. For 0..10 in 4 the step is 3 and the terms are 0, 3, 6 and 9.
    int32_t const s = int32_t(uint32_t(hi) - uint32_t(lo)) / (n - 1);
    for (int32_t i = 0; i < n; ++i)
        if (int32_t(uint32_t(lo) + uint32_t(i) * uint32_t(s)) >= v) return i;
    return keep;
}

TEST(GuiStepper, PositionSearchMatchesTheLiteralSearch) {
    // A fixed seed makes every run draw the same 600 rounds, so a failing case reproduces.
    std::mt19937 random(2029);
    auto pick = [&](std::vector<float> const& from) { return from[random() % from.size()]; };
    std::vector<float> const floats = {0.0f, -0.0f, 1.0f, -1.0f, 0.25f, 100.0f, -100.0f, 3e38f, -3e38f, kInf, -kInf, kNaN,
                                       1e-40f, std::numeric_limits<float>::max(), -std::numeric_limits<float>::max()};
    std::vector<int32_t> const ints = {0, 1, -1, 7, -7, 1000, -1000, INT_MAX, INT_MIN, INT_MAX - 1, INT_MIN + 1, 1 << 30};
    // Half the draws give up to 10000 positions, a quarter give 0..19, and a quarter give -2..2 to
    // hit counts below two.
    auto count = [&]() -> int32_t {
        switch (random() % 4) {
            case 0: return int32_t(random() % 5) - 2;
            case 1: return int32_t(random() % 20);
            default: return int32_t(random() % 10001);
        }
    };
    // Half the values come from the edge list, and half are a multiple of 1/37 between about -270
    // and 270.
    auto randomFloat = [&]() { return random() % 2 ? pick(floats) : float(int32_t(random() % 20001) - 10000) / 37.0f; };
    // The other half is a raw 32-bit draw, so any int32_t can appear, negatives included.
    auto randomInt = [&]() -> int32_t { return random() % 2 ? ints[random() % ints.size()] : int32_t(random()); };
    for (int round = 0; round < 600; ++round) {
        {
            float lo = randomFloat(), hi = randomFloat();
            if (round % 3 == 0 && lo > hi) std::swap(lo, hi);  // rising more often than falling
            if (round % 17 == 0) hi = lo;                      // flat
            int32_t const n = count();
            float const s = (hi - lo) / float((n > 1 ? n : 2) - 1);
            // Values at the bounds, on and beside a step, and anywhere.
            float const k = float(random() % uint32_t(n > 1 ? n : 2));
            float value = randomFloat();
            if (round % 4 == 1) value = lo + k * s;
            if (round % 4 == 2) value = std::nextafter(lo + k * s, kInf);
            SCOPED_TRACE(testing::Message() << "float " << lo << " .. " << hi << " in " << n << ", value " << value);
            auto host = stepperHost<decltype(lo)>();
            setRange(host, lo, hi, n);
            // Position starts at -7, which no search returns, so a value that no position reaches
            // shows up as -7 kept. The literal search is given the same keep.
            host.set(F::kPosition, -7);
            host.set(F::kValue, value);
            EXPECT_EQ(host.value<int>(F::kPosition), literalFloat(lo, hi, n, value, -7));
        }
        {
            int32_t lo = randomInt(), hi = randomInt();
            if (round % 3 == 0 && lo > hi) std::swap(lo, hi);
            if (round % 17 == 0) hi = lo;
            int32_t const n = count();
            int32_t value = randomInt();
            int32_t const s = int32_t(uint32_t(hi) - uint32_t(lo)) / ((n > 1 ? n : 2) - 1);
            // The on-step value is built with the same wrapping arithmetic as literalInt's terms.
            // The beside-step value below adds one with wrap, so INT_MAX turns into INT_MIN.
            if (round % 4 == 1) value = int32_t(uint32_t(lo) + uint32_t(random() % uint32_t(n > 1 ? n : 2)) * uint32_t(s));
            if (round % 4 == 2) value = int32_t(uint32_t(value) + 1u);
            SCOPED_TRACE(testing::Message() << "int " << lo << " .. " << hi << " in " << n << ", value " << value);
            auto host = stepperHost<decltype(lo)>();
            setRange(host, lo, hi, n);
            host.set(I::kPosition, -7);
            host.set(I::kValue, value);
            EXPECT_EQ(host.value<int>(I::kPosition), literalInt(lo, hi, n, value, -7));
        }
    }
}

// With the largest count the search still evaluates only a few dozen positions.
TEST(GuiStepper, PositionSearchIsBoundedForHugeCounts) {
    // A literal search would evaluate up to INT32_MAX terms here. The lambda counts each
    // evaluation so the test can bound the work.
    int32_t const n = INT32_MAX;
    struct FloatCase {
        float lo, hi, value;
    };
    for (FloatCase c : {FloatCase{0, 1, 0.5f}, FloatCase{0, 1, 1}, FloatCase{1, 0, 0.5f}, FloatCase{-3e38f, 3e38f, 1},
                        FloatCase{-kInf, kInf, 0}, FloatCase{0, 1, kNaN}, FloatCase{0, 0, 0}, FloatCase{0, 1e-30f, 1e-31f}}) {
        SCOPED_TRACE(testing::Message() << c.lo << " .. " << c.hi << ", " << c.value);
        int evaluations = 0;
        float const s = vok::StepMath<float>::step(c.lo, c.hi, n);
        auto term = [&](int32_t i) {
            ++evaluations;
            return vok::StepMath<float>::term(c.lo, i, s);
        };
        int32_t const found = vok::FirstReaching<float>(n, c.lo, s, c.value, term);
        EXPECT_LE(evaluations, 64);
        // A positive result must be the first reaching position: its term reaches the value and
        // the term before it does not. The negated >= lets a NaN term count as not reaching.
        // Results of 0 or below are not checked.
        if (found > 0) {
            EXPECT_GE(vok::StepMath<float>::term(c.lo, found, s), c.value);
            EXPECT_FALSE(vok::StepMath<float>::term(c.lo, found - 1, s) >= c.value);
        }
    }
    struct IntCase {
        int32_t lo, hi, value;
    };
    for (IntCase c : {IntCase{0, INT_MAX, 12345}, IntCase{INT_MIN, INT_MAX, 0}, IntCase{-5, INT_MAX, INT_MAX},
                      IntCase{INT_MAX, INT_MIN, 0}, IntCase{-2000000000, 2000000000, 5}, IntCase{0, 0, 1}}) {
        // Each int range runs at the largest counts and at 3, and only the evaluation count is
        // checked.
        for (int32_t count : {n, n - 1, 1 << 30, (1 << 30) + 2, 3}) {
            SCOPED_TRACE(testing::Message() << c.lo << " .. " << c.hi << " in " << count << ", " << c.value);
            int evaluations = 0;
            int32_t const s = vok::StepMath<int>::step(c.lo, c.hi, count);
            auto term = [&](int32_t i) {
                ++evaluations;
                return vok::StepMath<int>::term(c.lo, i, s);
            };
            vok::FirstReaching<int>(count, c.lo, s, c.value, term);
            EXPECT_LE(evaluations, 64);
        }
    }
}

// --- list stepper ------------------------------------------------------------------------------

TEST(GuiListStepper, StepsThroughItemIds) {
    // Item lists come in three forms. Plain names are numbered 0, 1, 2. Name=id pairs are stepped
    // in list order, so from 4 a step up goes to 7 and a step down to 10. The third form is a
    // range of ids.
    struct Case {
        wchar_t const* items;
        int choice;
        bool up, wrap;
        int result;
    };
    // A choice that is no id moves up to the first id and down to the last: 7 up gives 0, 7 down
    // gives 2, and -3 down in the range gives 2000000000. Without Wrap the ends hold, and with
    // Wrap they swap. A one-id range, a reversed range and an empty list leave the choice as it
    // was.
    for (Case c : {Case{L"a,b,c", 2, true, false, 2}, Case{L"a,b,c", 2, true, true, 0}, Case{L"a,b,c", 7, true, false, 0},
                   Case{L"a,b,c", 7, false, false, 2}, Case{L"a,b,c", 0, false, false, 0}, Case{L"a,b,c", 0, false, true, 2},
                   Case{L"a,b,c", 1, true, false, 2}, Case{L"a,b,c", 1, false, false, 0},
                   Case{L"x=10, y=4, z=7", 4, true, false, 7}, Case{L"x=10, y=4, z=7", 4, false, false, 10},
                   Case{L"x=10, y=4, z=7", 7, true, true, 10}, Case{L"x=10, y=4, z=7", 5, false, false, 7},
                   Case{L"range 0,2000000000", 1999999999, true, false, 2000000000},
                   Case{L"range 0,2000000000", 2000000000, true, false, 2000000000},
                   Case{L"range 0,2000000000", 2000000000, true, true, 0},
                   Case{L"range 0,2000000000", -3, false, false, 2000000000},
                   Case{L"range 0,2000000000", 0, false, true, 2000000000},
                   Case{L"range -5,5", 3, false, false, 2}, Case{L"range -5,5", 99, true, false, -5},
                   Case{L"range 3,3", 3, true, true, 3}, Case{L"range 5,1", 3, true, true, 3}, Case{L"", 3, true, true, 3},
                   Case{L"only", 0, true, true, 0}, Case{L"only", 4, false, false, 0}}) {
        SCOPED_TRACE(testing::Message() << testing::PrintToString(std::wstring(c.items)) << " from " << c.choice
                                        << (c.up ? " up" : " down") << (c.wrap ? " wrap" : ""));
        // The host echoes every write back, and the run must still end with no errors.
        auto host = vokt::Gui(L"VokIncrementGuiList", {.echo = true});
        host.set(L::kItemList, c.items);
        host.set(L::kChoice, c.choice);
        host.set(L::kWrap, c.wrap);
        // One press in the case's direction decides the result.
        host.set(c.up ? L::kIncrement : L::kDecrement, true);
        EXPECT_EQ(host.value<int>(L::kChoice), c.result);
        EXPECT_TRUE(host.errors().empty());
    }
}

}  // namespace
