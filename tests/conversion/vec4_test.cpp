// The four-lane approximations: their stated edge values, their accuracy against python3's double
// precision, floor, ceiling and nearest against the C library on a sweep of float bit patterns,
// NaN lanes, and the portable form giving the SSE2 form's results bit for bit.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "modules/common/vec4.h"
#include "support/support.h"
#include "vec4_lanes.h"

namespace {

using vokt::Lanes;

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Runs a single value through the build's lane function; Apply accepts counts that are not
// multiples of four.
float one(Lanes f, float x) { return vokt::ApplySse2(f, {x})[0]; }

// python3's math.<name> of every value, in double.
std::vector<double> judge(std::string const& name, std::vector<float> const& xs) {
    // Values go to Python as hexadecimal floats and come back from .hex(). strtod parses hex
    // exactly, so no decimal rounding enters in either direction.
    std::string input;
    for (float x : xs) {
        char text[48];
        std::snprintf(text, sizeof text, "%a\n", double(x));
        input += text;
    }
    vokt::CommandResult const judged = vokt::run(
        {vokt::kPython, "-c",
         "import math, sys\n"
         "f = getattr(math, sys.argv[1])\n"
         "print('\\n'.join(f(float.fromhex(w)).hex() for w in sys.stdin.read().split()))\n",
         name},
        input);
    // EXPECT is used here because gtest's ASSERT cannot be used in a function that returns a
    // value.
    EXPECT_EQ(judged.status, 0) << "the judge " << vokt::kPython << " did not run";
    std::vector<double> values;
    std::istringstream lines(judged.out);
    std::string line;
    while (std::getline(lines, line)) values.push_back(std::strtod(line.c_str(), nullptr));
    EXPECT_EQ(values.size(), xs.size());
    // Missing answers are padded with NaN, so callers index safely and measure records the NaN as
    // a failing error.
    values.resize(xs.size(), kNaN);
    return values;
}

// Spaces n points evenly in the logarithm, each at the middle of its sub-interval, so neither end
// is hit exactly. For example, n = 2 over 1..100 gives about 3.16 and 31.6.
std::vector<float> logUniform(double lo, double hi, int n) {
    std::vector<float> xs;
    for (int i = 0; i < n; ++i) xs.push_back(float(lo * std::pow(hi / lo, (i + 0.5) / n)));
    return xs;
}
std::vector<float> uniform(double lo, double hi, int n) {
    std::vector<float> xs;
    for (int i = 0; i < n; ++i) xs.push_back(float(lo + (hi - lo) * i / (n - 1)));
    return xs;
}

// The largest error of the function over the values against the judge's function.
struct Error {
    double worst = 0.0;
    float at = 0.0f;
};
// Relative errors divide by |want|. The !(d <= worst) test lets a NaN error become the worst, so
// the limit check fails on it instead of passing it over.
Error measure(Lanes f, std::string const& reference, std::vector<float> const& xs, bool relative) {
    std::vector<float> got = vokt::ApplySse2(f, xs);
    std::vector<double> want = judge(reference, xs);
    Error e;
    for (size_t i = 0; i < xs.size(); ++i) {
        double d = std::fabs(double(got[i]) - want[i]);
        if (relative) d /= std::fabs(want[i]);
        if (!(d <= e.worst)) e = {d, xs[i]};
    }
    return e;
}

TEST(Vec4, AccuracyAgainstDoublePrecision) {
    struct Case {
        char const* name;
        Lanes f;
        char const* reference;
        std::vector<float> xs;
        bool relative;
        double limit;
    };
    // The 2e-7 limits sit near float's epsilon of about 1.19e-7. Sin and cos use absolute error
    // because their zeros would inflate a relative one. log2fast is held to a looser 6e-5. The ln
    // sweep starts at the smallest normal float.
    std::vector<Case> const cases = {
        {"ln4 over the normal floats up to 1e38", Lanes::kLn, "log", logUniform(1.17549435e-38, 1e38, 40000), true, 2e-7},
        {"ln4 near 1", Lanes::kLn, "log", uniform(0.5, 2.0, 20001), true, 2e-7},
        {"exp4 over -87 .. 88", Lanes::kExp, "exp", uniform(-87.0, 88.0, 40001), true, 2e-7},
        {"sin4 over -100 .. 100", Lanes::kSin, "sin", uniform(-100.0, 100.0, 40001), false, 2e-7},
        {"cos4 over -100 .. 100", Lanes::kCos, "cos", uniform(-100.0, 100.0, 40001), false, 2e-7},
        {"log2fast4 over [1, 2)", Lanes::kLog2Fast, "log2", uniform(1.0, 1.99999988, 20001), false, 6e-5},
        {"log2fast4 over the pitch range", Lanes::kLog2Fast, "log2", logUniform(8.176 / 440, 12543.855 / 440, 20000),
         false, 6e-5},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Error e = measure(c.f, c.reference, c.xs, c.relative);
        EXPECT_LE(e.worst, c.limit) << "at " << e.at;
    }
}

TEST(Vec4, EdgeValues) {
    EXPECT_EQ(one(Lanes::kLn, 1.0f), 0.0f);
    EXPECT_TRUE(std::isnan(one(Lanes::kLn, 0.0f)));
    EXPECT_TRUE(std::isnan(one(Lanes::kLn, -1.0f)));
    EXPECT_TRUE(std::isnan(one(Lanes::kLn, -kInf)));
    EXPECT_EQ(one(Lanes::kLn, kInf), kInf);
    EXPECT_EQ(one(Lanes::kLn, 1e-40f), one(Lanes::kLn, 1.17549435e-38f));  // a denormal: the smallest normal
    // −87.336544 is the natural log of the smallest normal float, which the denormal is raised to.
    EXPECT_NEAR(one(Lanes::kLn, 1e-40f), -87.336544f, 1e-5);

    EXPECT_EQ(one(Lanes::kExp, 0.0f), 1.0f);
    // Inputs at and beyond this bound give one finite top value.
    float const top = one(Lanes::kExp, 88.3762626647949f);
    EXPECT_TRUE(std::isfinite(top));
    EXPECT_NEAR(top, 2.41e38f, 0.01e38f);
    for (float x : {100.0f, 1e30f, kInf}) EXPECT_EQ(one(Lanes::kExp, x), top) << x;  // held, never infinity
    // The negative side yields a tiny non-negative value, never a negative value or NaN, even at
    // −infinity.
    for (float x : {-88.3762626647949f, -100.0f, -kInf}) {
        float low = one(Lanes::kExp, x);
        EXPECT_TRUE(low >= 0.0f && low < 1e-37f) << x << " gives " << low;
    }

    EXPECT_NEAR(one(Lanes::kSin, std::numbers::pi_v<float> / 2), 1.0f, 1e-7);
    EXPECT_EQ(one(Lanes::kCos, 0.0f), 1.0f);
    EXPECT_NEAR(one(Lanes::kSin, -std::numbers::pi_v<float> / 6), -0.5f, 1e-7);
    EXPECT_NEAR(one(Lanes::kCos, std::numbers::pi_v<float>), -1.0f, 1e-7);
    // Infinite angles have no reduction, so sin and cos give NaN.
    for (float x : {kInf, -kInf}) {
        EXPECT_TRUE(std::isnan(one(Lanes::kSin, x)));
        EXPECT_TRUE(std::isnan(one(Lanes::kCos, x)));
    }

    EXPECT_NEAR(one(Lanes::kLog2Fast, 440.0f), 8.78136f, 6e-5);
    EXPECT_NEAR(one(Lanes::kLog2Fast, 1.0f), 0.0f, 6e-5);

    // Floor and ceiling are exact on halves. Nearest rounds halves to even.
    EXPECT_EQ(one(Lanes::kFloor, -2.5f), -3.0f);
    EXPECT_EQ(one(Lanes::kFloor, 2.5f), 2.0f);
    EXPECT_EQ(one(Lanes::kCeil, -2.5f), -2.0f);
    EXPECT_EQ(one(Lanes::kFloor, 3e9f), 3e9f);   // beyond the int range: as it is
    EXPECT_EQ(one(Lanes::kCeil, -3e9f), -3e9f);
    EXPECT_EQ(one(Lanes::kNearest, 2.5f), 2.0f);
    EXPECT_EQ(one(Lanes::kNearest, 3.5f), 4.0f);
    EXPECT_EQ(one(Lanes::kNearest, -2.5f), -2.0f);
    // The short form agrees within +-2^22.
    std::vector<float> small;
    // Quarter steps plus an i%7 offset put values on and just beside halves up to ±5000. The
    // extras probe the range's edge and 0.49999997, which must round to 0.
    for (int i = -20000; i <= 20000; ++i) small.push_back(float(i) * 0.25f + float(i % 7) * 1e-3f);
    for (float x : {4194303.5f, -4194303.5f, 4194302.5f, 0.49999997f, -0.5f, 1.5f}) small.push_back(x);
    std::vector<float> shortForm = vokt::ApplySse2(Lanes::kNearestSmall, small);
    // ASSERT stops at the first mismatch, so roughly 40,000 values cannot flood the log.
    for (size_t i = 0; i < small.size(); ++i) ASSERT_EQ(shortForm[i], std::nearbyint(small[i])) << small[i];
}

// Every function gives NaN for a NaN lane, whatever its neighbours.
TEST(Vec4, NaNLanesStayNaN) {
    // Casting each index below kCount covers every function in the enum. With seven inputs, the
    // last group of four is partial, so the NaN at position 6 checks a tail lane. NaNs sit beside
    // finite, huge and infinite neighbours, and lanes 0 and 2 must stay non-NaN.
    for (int f = 0; f < int(Lanes::kCount); ++f) {
        SCOPED_TRACE(f);
        for (float nan : {kNaN, -kNaN}) {
            std::vector<float> out = vokt::ApplySse2(Lanes(f), {0.5f, nan, 2.0f, nan, 1e30f, -kInf, nan});
            EXPECT_TRUE(std::isnan(out[1]) && std::isnan(out[3]) && std::isnan(out[6]));
            EXPECT_FALSE(std::isnan(out[0]));
            EXPECT_FALSE(std::isnan(out[2]));
        }
    }
}

// A strided sweep of all float bit patterns and the special values.
std::vector<float> bitSweep() {
    std::vector<float> xs;
    // A stride of 40009 visits about 107,000 patterns across all signs and exponents. The loop
    // counts in uint64_t so it can step past 0xFFFFFFFF and stop instead of wrapping. The listed
    // extras cover halves, 2^23 and 2^31 edges, denormals and the largest floats.
    for (uint64_t bits = 0; bits <= 0xFFFFFFFFull; bits += 40009) xs.push_back(std::bit_cast<float>(uint32_t(bits)));
    for (float x : {0.0f, -0.0f, 0.5f, -0.5f, 1.5f, -1.5f, 2.5f, -2.5f, 0.49999997f, -0.49999997f, 8388607.5f,
                    -8388607.5f, 8388608.0f, -8388608.0f, 8388609.0f, 16777216.0f, 2147483648.0f, -2147483648.0f,
                    2147483520.0f, -2147483520.0f, 4294967296.0f, 3e9f, -3e9f, 1e-45f, -1e-45f, 1e-40f, -1e-40f,
                    1.17549435e-38f, kInf, -kInf, kNaN, -kNaN, 3.4028235e38f, -3.4028235e38f})
        xs.push_back(x);
    return xs;
}

bool sameBits(float a, float b) {
    // NaNs match on NaN-ness alone, since their sign and payload may differ. All other values
    // compare bit for bit, so −0.0 and +0.0 are told apart.
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}

TEST(Vec4, FloorCeilAndNearestEqualTheCLibrary) {
    std::vector<float> const xs = bitSweep();
    struct Case {
        Lanes f;
        float (*reference)(float);
    };
    // nearbyint follows the current rounding mode, which defaults to half to even. The wrong
    // counter caps the reported failures at ten per function.
    for (Case c : {Case{Lanes::kFloor, [](float x) { return std::floor(x); }},
                   Case{Lanes::kCeil, [](float x) { return std::ceil(x); }},
                   Case{Lanes::kNearest, [](float x) { return std::nearbyint(x); }}}) {
        std::vector<float> got = vokt::ApplySse2(c.f, xs);
        int wrong = 0;
        for (size_t i = 0; i < xs.size() && wrong < 10; ++i) {
            if (!sameBits(got[i], c.reference(xs[i]))) {
                ADD_FAILURE() << "function " << int(c.f) << " of " << xs[i] << " gives " << got[i];
                ++wrong;
            }
        }
    }
}

TEST(Vec4, ThePortableFormGivesTheSameBits) {
    std::vector<float> xs = bitSweep();
    // The accuracy sweeps are added so the approximation paths are compared on ordinary values,
    // not only on sampled bit patterns.
    for (float x : uniform(-100.0, 100.0, 4001)) xs.push_back(x);
    for (float x : logUniform(1e-38, 1e38, 4000)) xs.push_back(x);
    for (int f = 0; f < int(Lanes::kCount); ++f) {
        SCOPED_TRACE(f);
        std::vector<float> sse2 = vokt::ApplySse2(Lanes(f), xs);
        std::vector<float> portable = vokt::ApplyPortable(Lanes(f), xs);
        int wrong = 0;
        for (size_t i = 0; i < xs.size() && wrong < 10; ++i) {
            if (!sameBits(sse2[i], portable[i])) {
                ADD_FAILURE() << "at " << xs[i] << ": " << sse2[i] << " and " << portable[i];
                ++wrong;
            }
        }
    }
}

TEST(Vec4, ClampPassesNaNAndMinMaxKeepTheSecondOperand) {
    // Clamping to [−1, 1] sends the infinities to the bounds and lets NaN pass through.
    std::vector<float> out = vokt::ApplySse2(Lanes::kClamp, {-5.0f, 0.25f, 5.0f, kNaN, -kInf, kInf});
    EXPECT_EQ(out[0], -1.0f);
    EXPECT_EQ(out[1], 0.25f);
    EXPECT_EQ(out[2], 1.0f);
    EXPECT_TRUE(std::isnan(out[3]));
    EXPECT_EQ(out[4], -1.0f);
    EXPECT_EQ(out[5], 1.0f);
    float lanes[4];
    // min4 with NaN in the first operand returns the second, 2.0, because the comparison fails.
    vok::store4(lanes, vok::min4(vok::splat4(kNaN), vok::splat4(2.0f)));
    EXPECT_EQ(lanes[0], 2.0f);
    // select4 takes the second argument where the mask is set: 1 and 2 are below 2.5 and give −1,
    // while 3 and 4 give 7.
    vok::store4(lanes, vok::select4(vok::less4(vok::set4(1, 2, 3, 4), vok::splat4(2.5f)), vok::splat4(-1), vok::splat4(7)));
    EXPECT_EQ(std::vector<float>(lanes, lanes + 4), (std::vector<float>{-1, -1, 7, 7}));
    // From memory the compiler cannot see into: constant operands may be folded by other rules.
    static float volatile opaque[4] = {-1.9f, 1.9f, kNaN, 3e9f};
    float source[4] = {opaque[0], opaque[1], opaque[2], opaque[3]};
    // Truncation goes toward zero: −1.9→−1, 1.9→1. NaN and 3e9 cannot be represented, and both
    // become INT_MIN, the value SSE2's truncating conversion returns for such lanes.
    vok::store4(lanes, vok::toFloat4(vok::truncToInt4(vok::load4(source))));
    EXPECT_EQ(std::vector<float>(lanes, lanes + 4), (std::vector<float>{-1, 1, -2147483648.0f, -2147483648.0f}));
}

}  // namespace
