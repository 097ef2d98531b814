/*
 * Pins the double-to-integer conversions of foundation/numeric.h. Rounding sends halves to the
 * even neighbour, truncation goes toward zero, and both saturate at the target's limits. NaN goes
 * to 0, or to the given low bound. Each table case runs under SCOPED_TRACE, so a failure names its
 * input.
 */
#include "foundation/numeric.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(Numeric, RoundHalvesToEvenAndSaturates) {
    struct Case { double in; int32_t out; };
    // 2147483647.4 reaches INT32_MAX by rounding and 2147483647.6 reaches it by saturation, so
    // inputs less than one past the limit are clamped too.
    Case const cases[] = {
        {0.5, 0}, {1.5, 2}, {2.5, 2}, {-0.5, 0}, {-1.5, -2}, {-2.5, -2}, {2.4999, 2}, {2.5001, 3},
        {kNaN, 0}, {kInf, INT32_MAX}, {-kInf, INT32_MIN}, {1e300, INT32_MAX}, {-1e300, INT32_MIN},
        {2147483647.4, INT32_MAX}, {2147483647.6, INT32_MAX}, {-2147483648.6, INT32_MIN},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(vok::RoundToInt32(c.in), c.out);
    }
}

TEST(Numeric, TruncateTowardZeroAndSaturates) {
    struct Case { double in; int32_t out; };
    Case const cases[] = {
        {1.9, 1}, {-1.9, -1}, {kNaN, 0}, {kInf, INT32_MAX}, {-kInf, INT32_MIN}, {3e9, INT32_MAX}, {-3e9, INT32_MIN},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(vok::TruncateToInt32(c.in), c.out);
    }
    EXPECT_EQ(vok::TruncateTo<uint8_t>(300.0), 255);
    EXPECT_EQ(vok::TruncateTo<uint8_t>(-3.0), 0);
    EXPECT_EQ(vok::RoundTo<int>(200.0, 0, 127), 127);
    EXPECT_EQ(vok::RoundTo<int>(kNaN, 1, 127), 1);
}

TEST(Numeric, UnitToIndexClampsAndMapsNaNToZero) {
    EXPECT_EQ(vok::UnitToIndex(0.0, 512), 0);
    // 1.0 maps to n - 1, which keeps the index inside a 512-entry table.
    EXPECT_EQ(vok::UnitToIndex(1.0, 512), 511);
    EXPECT_EQ(vok::UnitToIndex(0.5, 512), 256);  // 255.5 rounds to even
    EXPECT_EQ(vok::UnitToIndex(-3.0, 512), 0);
    EXPECT_EQ(vok::UnitToIndex(7.0, 512), 511);
    EXPECT_EQ(vok::UnitToIndex(kNaN, 512), 0);
    EXPECT_EQ(vok::UnitToIndex(kInf, 512), 511);
}

}  // namespace
