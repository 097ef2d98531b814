// The exponential envelope model (segment times, step counts, safe settings) and the integer
// line stepper (points of a table of lines, and the Bresenham properties on many lines).
#include "foundation/envelope.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <random>
#include <utility>
#include <vector>

namespace {

using vok::ADSR;
using vok::DeltaGen;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Steps until the envelope leaves `state`, up to a limit.
int StepsIn(ADSR& env, int32_t state, int limit = 10000000) {
    int steps = 0;
    // The limit ends the loop if the state never changes; a result equal to limit means exactly
    // that.
    while (env.state == state && steps < limit) {
        env.Process();
        ++steps;
    }
    return steps;
}

TEST(Adsr, SegmentTimesFollowTheExponentialCurve) {
    struct Case {
        float v, rate, samples;
    };
    // The knob value goes through the Exp curve to seconds as 0.002 + entry x 9.998. At 0 that is
    // 0.002 s, or 88.2 samples. A value of 1 clamps to entry 511: 0.99385 x 9.998 + 0.002 = 9.938
    // s, or 438289 samples. Values of 2, -1 and NaN clamp like the lookups.
    Case const cases[] = {{0.0f, 44100.0f, 88.2f},
                          {1.0f, 44100.0f, 438289.0f},
                          {2.0f, 44100.0f, 438289.0f},
                          {-1.0f, 44100.0f, 88.2f},
                          {kNaN, 44100.0f, 88.2f}};
    for (auto const& c : cases) {
        SCOPED_TRACE(c.v);
        ADSR env;
        env.SetAttack(c.v, c.rate);
        EXPECT_NEAR(env.attackSamples, c.samples, c.samples * 2e-6f);
    }
    ADSR env;
    env.SetAttack(0.5f, 128.0f);  // entry 256 of the curve: about 0.1824 of 10 s
    EXPECT_NEAR(env.attackSamples, (0.1824f * 9.998f + 0.002f) * 128.0f, 0.05f);
    ADSR a, b;
    a.SetDecay(1.0f, 44100.0f);
    b.SetRelease(1.0f, 44100.0f);
    // Decay and release share one mapping, so equal settings give equal lengths.
    EXPECT_EQ(a.decaySamples, b.releaseSamples);
}

TEST(Adsr, FreshEnvelopeJumpsToTheTopAndDecays) {
    ADSR env;
    EXPECT_EQ(env.state, ADSR::kIdle);
    // 1.3 means the attack aims 0.3 above the top, so it crosses 1.0 in finite time.
    EXPECT_EQ(env.attackBase, 1.3f);
    env.state = ADSR::kAttack;
    // With the default settings, the first attack step reaches 1.0 at once and moves on to decay.
    EXPECT_EQ(env.Process(), 1.0f);
    EXPECT_EQ(env.state, ADSR::kDecay);
    // Sustain 1.0 (the default): the decay ends on its first step.
    env.Process();
    EXPECT_EQ(env.state, ADSR::kSustain);
    EXPECT_EQ(env.output, 1.0f);
}

TEST(Adsr, SegmentsEndAfterTheirLength) {
    // Attack of 1000 samples aiming 0.3 beyond 1.0 crosses 1.0 after 1000 steps.
    ADSR env;
    env.SetAttack(0.0f, 500000.0f);  // 0.002 s x 500000 = 1000 samples
    env.state = ADSR::kAttack;
    // The slack of one step allows for rounding in the coefficient over 1000 multiplications.
    EXPECT_NEAR(StepsIn(env, ADSR::kAttack), 1000, 1);
    EXPECT_EQ(env.output, 1.0f);

    // Decay of 100 samples to 0.5, aiming 0.0001 below it: it gets there when
    // 0.5001 c^k <= 0.0001, k = 100 ln(5001) / ln(10001), about 93 steps, and then stays.
    env.SetSustainLevel(0.5f);
    env.SetDecay(0.0f, 50000.0f);
    EXPECT_NEAR(StepsIn(env, ADSR::kDecay), std::ceil(100.0 * std::log(5001.0) / std::log(10001.0)), 1);
    EXPECT_EQ(env.state, ADSR::kSustain);
    // Sustain must hold the level exactly, with no drift from repeated steps.
    for (int i = 0; i < 50; ++i) ASSERT_EQ(env.Process(), 0.5f);

    // Release of 10 samples from 1.0 ends at exactly 0 in the idle state.
    ADSR rel;
    rel.SetRelease(0.0f, 5000.0f);
    rel.output = 1.0f;
    rel.state = ADSR::kRelease;
    int const steps = StepsIn(rel, ADSR::kRelease);
    EXPECT_NEAR(steps, 10, 1);
    // Release must land exactly on 0 in the idle state, so later calls keep returning 0.
    EXPECT_EQ(rel.output, 0.0f);
    EXPECT_EQ(rel.state, ADSR::kIdle);
    EXPECT_EQ(rel.Process(), 0.0f);
}

TEST(Adsr, CurvesBendTheRightWay) {
    // Attack concave (rises fastest first), release convex (falls fastest first).
    ADSR env;
    env.SetAttack(0.2f, 1000.0f);
    env.SetRelease(0.2f, 1000.0f);
    env.state = ADSR::kAttack;
    std::vector<float> rise;
    while (env.state == ADSR::kAttack) rise.push_back(env.Process());
    ASSERT_GT(rise.size(), 10u);
    // Concave rise: the first step is larger than a late one.
    EXPECT_GT(rise[1] - rise[0], rise[rise.size() - 2] - rise[rise.size() - 3]);
    env.state = ADSR::kRelease;
    std::vector<float> fall;
    while (env.state == ADSR::kRelease) fall.push_back(env.Process());
    ASSERT_GT(fall.size(), 10u);
    // The first drop from 1.0 must exceed a late drop, so the release falls fastest at its start.
    EXPECT_GT(1.0f - fall[0], fall[fall.size() - 3] - fall[fall.size() - 2]);
}

TEST(Adsr, OddSettingsNeverProduceNaN) {
    ADSR env;
    env.SetSustainLevel(kNaN);
    // Sustain clamps to 0..1, and NaN becomes 0. Ratios that are NaN or negative become 1e-9, so a
    // ratio is never zero or negative.
    EXPECT_EQ(env.sustainLevel, 0.0f);
    env.SetSustainLevel(3.0f);
    EXPECT_EQ(env.sustainLevel, 1.0f);
    env.SetSustainLevel(-3.0f);
    EXPECT_EQ(env.sustainLevel, 0.0f);
    env.SetTargetRatioA(kNaN);
    EXPECT_EQ(env.targetRatioA, 1e-9f);
    env.SetTargetRatioDR(-5.0f);
    EXPECT_EQ(env.targetRatioDR, 1e-9f);

    struct Case {
        float rate, ratio;
    };
    // Each case pairs one broken rate or ratio with otherwise normal settings. The loop switches
    // to release at step 100, so both the rising and the falling segments run with it.
    Case const cases[] = {{kNaN, 0.3f}, {-44100.0f, 0.3f}, {0.0f, 0.3f}, {44100.0f, kInf}, {44100.0f, 1e30f}, {kInf, 0.3f}};
    for (auto const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " " << c.ratio);
        ADSR e;
        e.SetTargetRatioA(c.ratio);
        e.SetTargetRatioDR(c.ratio);
        e.SetAttack(0.3f, c.rate);
        e.SetDecay(0.3f, c.rate);
        e.SetRelease(0.3f, c.rate);
        e.SetSustainLevel(0.4f);
        e.state = ADSR::kAttack;
        for (int i = 0; i < 200; ++i) {
            float const out = e.Process();
            ASSERT_TRUE(std::isfinite(out)) << i;
            ASSERT_GE(out, 0.0f);
            ASSERT_LE(out, 1.0f);
            if (i == 100) e.state = ADSR::kRelease;
        }
    }
}

// ---------------------------------------------------------------------------------------

struct Recorder : DeltaGen::OnDeltaGenListener {
    std::vector<std::pair<int, int>> points;
    void OnDeltaGen(int x, int y) override { points.emplace_back(x, y); }
};

using Points = std::vector<std::pair<int, int>>;

TEST(DeltaGen, PointsOfATableOfLines) {
    struct Case {
        int x0, y0, x1, y1;
        Points points;
    };
    // In these cases the start is always reported, and a lone point is not reported at all.
    std::vector<Case> const cases = {
        {0, 0, 3, 1, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},               // shallow
        {0, 0, 0, -3, {{0, 0}, {0, -1}, {0, -2}, {0, -3}}},           // vertical, upwards
        {0, 0, 1, 3, {{0, 0}, {0, 1}, {1, 2}, {1, 3}}},               // steep
        {3, 1, 0, 0, {{3, 1}, {2, 1}, {1, 0}, {0, 0}}},               // reversed
        {0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},               // diagonal
        {5, -2, 1, -2, {{5, -2}, {4, -2}, {3, -2}, {2, -2}, {1, -2}}}, // flat, leftwards
        {7, 7, 8, 7, {{7, 7}, {8, 7}}},                               // one step
        {2, 2, 2, 2, {}},                                             // a single point: nothing
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.x0 << "," << c.y0 << ") to (" << c.x1 << "," << c.y1 << ")");
        Recorder rec;
        DeltaGen gen;
        // PreformGen returns true exactly when it reported points.
        EXPECT_EQ(gen.PreformGen(c.x0, c.y0, c.x1, c.y1, &rec), !c.points.empty());
        EXPECT_EQ(rec.points, c.points);
    }
}

TEST(DeltaGen, GenCountsItsSteps) {
    DeltaGen gen;
    // After Start, Gen returns true for each of the max(dx, dy) = 5 steps and false once the end
    // is reached, leaving x and y on the end point.
    ASSERT_TRUE(gen.Start(0, 0, 5, 2));
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(gen.Gen()) << i;
    EXPECT_FALSE(gen.Gen());
    EXPECT_EQ(gen.x, 5);
    EXPECT_EQ(gen.y, 2);
}

TEST(DeltaGen, ManyLinesAreUnbrokenAndNearTheIdealLine) {
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> coord(-40, 40);
    for (int trial = 0; trial < 2000; ++trial) {
        int const x0 = coord(rng), y0 = coord(rng), x1 = coord(rng), y1 = coord(rng);
        SCOPED_TRACE(testing::Message() << "(" << x0 << "," << y0 << ") to (" << x1 << "," << y1 << ")");
        Recorder rec;
        DeltaGen gen;
        if (!gen.PreformGen(x0, y0, x1, y1, &rec)) {
            ASSERT_TRUE(x0 == x1 && y0 == y1);
            continue;
        }
        int const dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
        // Expect one point per step along the major axis, plus the start.
        ASSERT_EQ(int(rec.points.size()), std::max(dx, dy) + 1);
        ASSERT_EQ(rec.points.front(), std::make_pair(x0, y0));
        ASSERT_EQ(rec.points.back(), std::make_pair(x1, y1));
        for (size_t i = 0; i < rec.points.size(); ++i) {
            auto const [x, y] = rec.points[i];
            if (i > 0) {
                ASSERT_LE(std::abs(x - rec.points[i - 1].first), 1);
                ASSERT_LE(std::abs(y - rec.points[i - 1].second), 1);
            }
            // Distance from the ideal line, measured along the minor axis: at most half a step.
            double const along = dx >= dy ? double(x - x0) / (x1 - x0) : double(y - y0) / (y1 - y0);
            double const ideal = dx >= dy ? y0 + along * (y1 - y0) : x0 + along * (x1 - x0);
            ASSERT_LE(std::fabs((dx >= dy ? y : x) - ideal), 0.5 + 1e-9) << "point " << i;
        }
    }
}

TEST(DeltaGen, RefusesWhatItCannotStep) {
    DeltaGen gen;
    ASSERT_TRUE(gen.Start(1, 2, 3, 4));
    // Kept as a copy so that refused calls can be shown to change nothing.
    DeltaGen const before = gen;
    // Spans whose doubled length would overflow: refused, nothing changed.
    EXPECT_FALSE(gen.Start(INT_MIN, 0, INT_MAX, 0));
    // A span of 2 x kMaxDelta is refused while a span of kMaxDelta is accepted below.
    EXPECT_FALSE(gen.Start(0, -DeltaGen::kMaxDelta, 0, DeltaGen::kMaxDelta));
    // A zero-length line is refused too, and also leaves the state as it was.
    EXPECT_FALSE(gen.Start(5, 5, 5, 5));
    EXPECT_EQ(gen.x, before.x);
    EXPECT_EQ(gen.endY, before.endY);
    EXPECT_EQ(gen.error, before.error);
    EXPECT_TRUE(gen.Start(0, 0, DeltaGen::kMaxDelta, 1));
    // With a null listener, PreformGen returns false.
    EXPECT_FALSE(gen.PreformGen(0, 0, 3, 1, nullptr));
}

}  // namespace
