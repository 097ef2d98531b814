// The shaping effects: the distortion's odd curve (its exact values within +-2, its mirror
// symmetry, no even harmonics, finite and bounded for any input) and the degrader's staircase
// (hold period, quantised levels, clip and shape), its eight stages as defined under steady
// controls, no burst when the smoothing moves, and the control mapping.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <vector>

#include "modules/sound/degrade.h"
#include "modules/sound/distortion.h"
#include "sound/soundkit.h"
#include "support/hosts.h"

namespace {

using vok::host::DspHost;
// The sample rate of every host and spectrum here, except the hold test, which runs at 8 kHz.
constexpr double kRate = 44100.0;

// ---------------------------------------------------------------------------------------
// Distortion

// The curve as written: s(y) + (y - s(y))^3 four times, halved (amount 1), in float.
float Curve(float x) {
    // Each pass pulls y towards the nearer of +-1 by cubing its distance from it: 0.5 gives 0.875,
    // then 0.998046875, then a value float rounds to 1, so Curve(0.5) is 0.5.
    float y = x;
    for (int k = 0; k < 4; ++k) {
        // Zero and minus zero both take s = 1, and 1 + (-1)^3 = 0 keeps them at 0 through every
        // pass.
        float const s = y < 0.0f ? -1.0f : 1.0f;
        y = s + (y - s) * (y - s) * (y - s);
    }
    return y * 0.5f;
}

// Each call builds a fresh host, so no filter or control state carries over from an earlier run;
// block sets the size of the chunks the host processes.
std::vector<float> Distort(std::vector<float> const& input, float amount, int32_t block = 64) {
    DspHost host = vokt::Dsp(L"VokFxDistort", {.sampleRate = float(kRate), .blockSize = block});
    host.set(SemDistort::kOn, true, 0);
    host.setAudio(SemDistort::kAmount, amount, 0);
    host.streamAudio(SemDistort::kInput, input, 0);
    host.run(int64_t(input.size()));
    return host.output(SemDistort::kOutput);
}

TEST(Distortion, WithinPlusMinusTwoTheOutputIsTheCurveExactly) {
    std::vector<float> input;
    // 40001 points from -2 to 2 in steps of 1e-4, so the extra values appended next start at index
    // 40001.
    for (int i = -20000; i <= 20000; ++i) input.push_back(float(i) / 10000.0f);
    // The largest float below 2 and the smallest above 1 probe the edges of the curve's range and
    // of its fixed point.
    for (float x : {1.0f, 0.0f, -0.0f, 0.5f, std::nextafter(2.0f, 0.0f), std::nextafter(1.0f, 2.0f)}) input.push_back(x);
    for (int32_t block : {64, 7}) {  // the four-lane loop and its remainder
        std::vector<float> const out = Distort(input, 1.0f, block);
        for (size_t i = 0; i < input.size(); ++i) {
            // The comparison is bit-exact, so the module must run the same float operations in the
            // same order as Curve.
            float const expected = Curve(input[i]);
            // Values the + 1e-18 - 1e-18 step flushes: only those below about 1e-11.
            ASSERT_EQ(out[i], std::fabs(expected) < 1e-10f ? out[i] : expected) << input[i];
        }
        // Index 40001 holds the first appended value, 1.0, and index 40002 holds 0.
        EXPECT_EQ(out[size_t(40001)], 0.5f);  // 1.0 gives 0.5
        EXPECT_EQ(out[size_t(40002)], 0.0f);  // 0 gives 0
    }
    // This checks the reference itself: s = 1 and 1 + 1^3 = 2 at every pass, halved to 1.
    EXPECT_EQ(Curve(2.0f), 1.0f);  // g(2) = 2 is a fixed point
}

TEST(Distortion, NegativeInputsMirrorPositiveOnesExactly) {
    std::vector<float> input;
    vokt::Signal const noise = vokt::WhiteNoise(4, 3.0f);
    for (int64_t t = 0; t < 4000; ++t) input.push_back(noise(t));
    for (float a : {1.0f, 0.3f, 1.7f}) {
        std::vector<float> negative;
        for (float x : input) negative.push_back(-x);
        // Both runs start from fresh hosts with the same history, so ASSERT_EQ demands that the
        // processing is sign-symmetric bit for bit, not just close.
        std::vector<float> const up = Distort(input, a), down = Distort(negative, a);
        for (size_t i = 0; i < input.size(); ++i) ASSERT_EQ(down[i], -up[i]) << input[i] << " amount " << a;
    }
}

TEST(Distortion, ASineGainsNoEvenHarmonics) {
    constexpr size_t kPoints = 16384;
    // 371 x 44100 / 16384 is about 998.6 Hz, exactly on bin 371, so no leakage spreads into the
    // narrow windows around the harmonics.
    double const f = 371.0 * kRate / double(kPoints);  // on a bin
    vokt::Signal const sine = vokt::Sine(f, kRate, 0.9f);
    std::vector<float> input;
    for (int64_t t = 0; t < int64_t(kPoints); ++t) input.push_back(sine(t));
    vokt::Spectrum const spectrum(Distort(input, 1.0f), kRate);
    double const fundamental = spectrum.PeakDb(f - 1.0, f + 1.0);
    // Even multiples up to Nyquist: 22050 / 998.6 is about 22.08, so h runs over 2, 4, ..., 22.
    for (int h = 2; h * f < kRate / 2.0; h += 2) {
        SCOPED_TRACE(h);
        // Each window spans +-1 Hz around the harmonic and must peak at least 100 dB below the
        // fundamental.
        EXPECT_LT(spectrum.PeakDb(h * f - 1.0, h * f + 1.0) - fundamental, -100.0);
    }
    // Without this check, an output that merely copied the sine would also pass the even-harmonic
    // test.
    EXPECT_GT(spectrum.PeakDb(3 * f - 1.0, 3 * f + 1.0) - fundamental, -60.0);  // odd ones are there
}

TEST(Distortion, AnyInputAndAmountGiveAFiniteBoundedOutput) {
    // Two full-scale signals summed already leave the curve's range; NaN amounts count as 0.
    std::vector<float> const inputs = {2.1f, 3.0f, 4.0f, -4.0f, 1e10f, -1e10f, 1e30f, -1e30f, 0.25f};
    for (float a : {0.0f, 0.5f, 1.0f, 2.0f, -1.0f, 1e6f, std::numeric_limits<float>::quiet_NaN(), 1e30f}) {
        std::vector<float> const out = Distort(inputs, a);
        // For the bound, amounts above 1e6 count as 1e6, NaN counts as 0, and negative amounts
        // such as -1 stay as they are.
        float const used = std::isnan(a) ? 0.0f : std::min(a, 1e6f);
        for (size_t i = 0; i < inputs.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "x " << inputs[i] << " amount " << a);
            ASSERT_TRUE(std::isfinite(out[i]));
            // The bound is |a| + |x| |1 - a|; for example x = 4 at a = 0.5 gives 0.5 + 2 = 2.5,
            // and a = 0 gives |x|.
            double const bound = std::fabs(double(used)) + std::fabs(double(inputs[i])) * std::fabs(1.0 - double(used));
            // The relative slack of 1e-6 only absorbs float rounding in the module.
            EXPECT_LE(std::fabs(double(out[i])), bound * (1.0 + 1e-6));
        }
        if (a == 0.0f) {
            EXPECT_EQ(out, inputs);  // amount 0: the input as it is
        }
        if (a == 1.0f) {
            // out[0] is the input 2.1; halving the held value 2 gives exactly 1.
            EXPECT_EQ(out[0], 1.0f);  // beyond 2 the shaped path holds 2
        }
    }
}

// ---------------------------------------------------------------------------------------
// Degrade

void SetDegrade(DspHost& h, float levels, float hold, float clip, float smoothing, float shape, float gain) {
    using enum SemDegrade::Pin;
    // Every control is set at frame 0, before any audio, so the whole run sees steady values.
    h.set(kOn, true, 0);
    h.setAudio(kLevels, levels, 0);
    h.setAudio(kHold, hold, 0);
    h.setAudio(kClip, clip, 0);
    h.setAudio(kSmoothing, smoothing, 0);
    h.setAudio(kShape, shape, 0);
    h.setAudio(kGain, gain, 0);
}

TEST(Degrade, TheHoldPeriodIsTheStepSpacingOfARamp) {
    struct {
        float hold;
        int32_t period;
    } const cases[] = {{0.0f, 37}, {0.5f, 6}, {1.0f, 1}};
    for (auto const& c : cases) {
        SCOPED_TRACE(c.hold);
        // At 8 kHz the least smoothing leaves c below 1e-3: the output is the staircase itself.
        DspHost host = vokt::Dsp(L"VokFxDegrade", {.sampleRate = 8000.0f, .blockSize = 64});
        SetDegrade(host, 1.0f, c.hold, 1.0f, 0.0f, 0.5f, 0.5f);  // 128 levels, unit gain
        // A ramp over all 257 levels, one level a sample: every take lands on another level.
        host.streamAudio(SemDegrade::kInput, vokt::Ramp(-1.0f, 1.0f, 0, 256), 0);
        host.run(300);
        std::vector<float> const& out = host.output(SemDegrade::kOutput);
        // The ramp moves one output level of 1/256 a sample, so a hold of p samples makes each
        // jump about p/256, and half of that separates jumps from the smoothing's small changes;
        // for p = 6 the threshold is about 0.0117.
        float const threshold = 0.5f * float(c.period) / 256.0f;
        std::vector<int64_t> steps;
        for (size_t t = 1; t < 256; ++t)
            if (std::fabs(out[t] - out[t - 1]) > threshold) steps.push_back(int64_t(t));
        // Frames 1 to 255 must hold at least 255/p - 1 jumps: for example 5 for p = 37 and 41 for
        // p = 6.
        ASSERT_GE(steps.size(), size_t(255 / c.period - 1));
        // Equal gaps must hold across the 64-sample block boundaries too, so the hold counter has
        // to survive between blocks.
        for (size_t k = 1; k < steps.size(); ++k) ASSERT_EQ(steps[k] - steps[k - 1], c.period) << steps[k];
    }
}

TEST(Degrade, ConstantInputsSettleOnTheQuantisedLevels) {
    struct {
        float levels;
        double l;
        size_t distinct;
    } const cases[] = {{0.0f, 4.0, 9}, {0.5f, std::exp2(4.5), 45}, {1.0f, 128.0, 257}};
    // Each value is held for 200 samples, long enough for the smoothing to settle, and the test
    // reads the last sample of each hold.
    constexpr int64_t kStep = 200;
    constexpr int kValues = 2001;
    for (auto const& c : cases) {
        SCOPED_TRACE(c.levels);
        DspHost host = vokt::Dsp(L"VokFxDegrade", {.sampleRate = float(kRate), .blockSize = 64});
        SetDegrade(host, c.levels, 1.0f, 1.0f, 0.0f, 0.5f, 0.5f);
        // 2001 values from -1 to 1 in steps of 0.001.
        auto value = [](int64_t k) { return float(-1.0 + 2.0 * double(k) / double(kValues - 1)); };
        host.streamAudio(SemDegrade::kInput, [&](int64_t t) { return value(std::min<int64_t>(t / kStep, kValues - 1)); }, 0);
        host.run(kStep * kValues);
        std::vector<float> const& out = host.output(SemDegrade::kOutput);
        std::set<long> levels;
        for (int k = 0; k < kValues; ++k) {
            float const x = value(k);
            // For example x = 0.3 with L = 4: trunc(1.2) = 1, divided by 8, gives 0.125.
            double const expected = std::trunc(double(x) * c.l) / (2.0 * c.l);
            float const settled = out[size_t((k + 1) * kStep - 1)];
            ASSERT_NEAR(settled, expected, 1e-5) << x;
            // Rounding to units of 1e-5 merges float noise, so the set counts levels and not
            // rounding differences.
            levels.insert(std::lround(double(settled) * 1e5));
        }
        EXPECT_EQ(levels.size(), c.distinct);
    }
}

TEST(Degrade, QuantiseShapeAndClip) {
    struct {
        float x, levels, exponent, clip, expected;
    } const cases[] = {
        {0.3f, 4.0f, 1.0f, 1.0f, 0.125f},     // trunc(1.2) = 1, / 8
        {-0.3f, 4.0f, 1.0f, 1.0f, -0.125f},
        {0.2f, 4.0f, 1.0f, 1.0f, 0.0f},       // inside +-1/L
        {-0.24f, 4.0f, 1.0f, 1.0f, 0.0f},
        {1.0f, 4.0f, 1.0f, 0.1f, 0.1f},       // above the clip level: the clip level, with its sign
        {-1.0f, 4.0f, 1.0f, 0.1f, -0.1f},
        {0.5f, 4.0f, 2.0f, 1.0f, 0.0625f},    // (0.25)^2
        {-0.5f, 4.0f, 0.5f, 1.0f, -0.5f},     // -(0.25)^0.5
        {std::numeric_limits<float>::infinity(), 4.0f, 1.0f, 0.3f, 0.3f},
        {-std::numeric_limits<float>::infinity(), 4.0f, 1.0f, 0.3f, -0.3f},
        {std::numeric_limits<float>::quiet_NaN(), 4.0f, 1.0f, 0.3f, 0.0f},
        {1e30f, 128.0f, 1.0f, 1.0f, 1.0f},
    };
    for (auto const& c : cases) {
        // The half-step is passed as 1/(2L), the same value the reference computes.
        EXPECT_FLOAT_EQ(vok::DegradeQuantise(c.x, c.levels, 1.0f / (2.0f * c.levels), c.exponent, c.clip), c.expected)
            << c.x << " exponent " << c.exponent << " clip " << c.clip;
    }
}

// The eight stages as they are defined, in double: two groups of four, each entered through
// (1 - c)^4, on the held value times the gain.
std::vector<double> DegradeReference(std::vector<float> const& input, float levels, float hold, float clip,
                                     float smoothing, float shape, float gain, float rate) {
    float const l = vok::DegradeLevels(levels);
    float const half = 1.0f / (2.0f * l);
    float const exponent = vok::DegradeExponent(shape), top = vok::DegradeClip(clip);
    int32_t const period = vok::DegradePeriod(hold);
    double const c = vok::DegradeCoefficient(vok::DegradeCorner(smoothing), rate);
    // A one-pole stage s = s c + in has a DC gain of 1/(1 - c), so four such stages gain (1 -
    // c)^-4; g cancels that at the entry of each group, and a steady held value settles at k h.
    double const g = std::pow(1.0 - c, 4), k = vok::DegradeGain(gain);
    double s[8] = {};
    double h = 0.0;
    // The counter starts at 1, so with period p the first take lands on sample p - 1, and the
    // output is zero before that; with p = 6, samples 0 to 4 stay at h = 0 and sample 5 takes the
    // first value.
    int32_t counter = 1;
    std::vector<double> out;
    for (float x : input) {
        if (counter >= period) {
            h = vok::DegradeQuantise(x, l, half, exponent, top);
            counter = 0;
        }
        ++counter;
        s[0] = s[0] * c + k * h * g;
        // Stage 4 opens the second group, so it alone takes the second factor g.
        for (int i = 1; i < 8; ++i) s[i] = s[i] * c + (i == 4 ? g : 1.0) * s[i - 1];
        out.push_back(s[7]);
    }
    return out;
}

TEST(Degrade, SteadyControlsGiveTheCascadeAsDefined) {
    struct {
        float levels, hold, clip, smoothing, shape, gain;
    } const cases[] = {{0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f},
                       {1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f},
                       {0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f},
                       {0.7f, 0.9f, 0.8f, 0.3f, 0.6f, 0.7f}};
    std::vector<float> input(8000);
    vokt::Signal const noise = vokt::WhiteNoise(41, 0.9f);
    for (size_t t = 0; t < input.size(); ++t) input[t] = noise(int64_t(t));
    for (auto const& c : cases) {
        SCOPED_TRACE(testing::Message() << "smoothing " << c.smoothing << " gain " << c.gain);
        std::vector<double> const expected =
            DegradeReference(input, c.levels, c.hold, c.clip, c.smoothing, c.shape, c.gain, float(kRate));
        // The tolerance scales with the reference's peak, with a floor of 1e-3 so that near-silent
        // cases are not held to an absolute 1e-10.
        double peak = 0.0;
        for (double v : expected) peak = std::max(peak, std::fabs(v));
        for (bool streamed : {false, true}) {
            DspHost host = vokt::Dsp(L"VokFxDegrade", {.sampleRate = float(kRate), .blockSize = 64});
            SetDegrade(host, c.levels, c.hold, c.clip, c.smoothing, c.shape, c.gain);
            // In streamed runs the smoothing arrives as a per-sample stream of the same value, and
            // the result must still match the held case and the reference.
            if (streamed) host.streamAudio(SemDegrade::kSmoothing, [v = c.smoothing](int64_t) { return v; }, 0);
            host.streamAudio(SemDegrade::kInput, input, 0);
            host.run(int64_t(input.size()));
            std::vector<float> const& out = host.output(SemDegrade::kOutput);
            double worst = 0.0;
            for (size_t t = 0; t < input.size(); ++t) worst = std::max(worst, std::fabs(out[t] - expected[t]));
            EXPECT_LE(worst, 1e-5 * std::max(peak, 1e-3)) << (streamed ? "streamed" : "held");
        }
    }
}

TEST(Degrade, ASmoothingMoveMakesNoBurst) {
    // Smoothing 0.1 to 1 moves the corner from about 13 kHz to 200 Hz: the stages must carry on
    // from where they are, not from states scaled for the old coefficient.
    constexpr int64_t kBefore = 22050, kAfter = 4410;
    struct {
        float from, to;
    } const moves[] = {{0.1f, 1.0f}, {0.0f, 1.0f}, {1.0f, 0.0f}, {0.5f, 1.0f}};
    for (auto const& m : moves) {
        for (bool streamed : {false, true}) {
            SCOPED_TRACE(testing::Message() << m.from << " to " << m.to << (streamed ? ", streamed" : ", held"));
            // Returns the peak output over the half second before the move and over the 0.1 s
            // after it.
            auto run = [&](float smoothing, float then) {
                DspHost host = vokt::Dsp(L"VokFxDegrade", {.sampleRate = float(kRate), .blockSize = 64});
                SetDegrade(host, 0.5f, 0.5f, 0.5f, smoothing, 0.5f, 0.5f);
                auto set = [&](float v, int64_t at) {
                    if (streamed)
                        host.streamAudio(SemDegrade::kSmoothing, [v](int64_t) { return v; }, at);
                    else
                        host.setAudio(SemDegrade::kSmoothing, v, at);
                };
                set(smoothing, 0);
                set(then, kBefore);
                host.streamAudio(SemDegrade::kInput, vokt::Sine(220.0, kRate, 0.5f), 0);
                host.run(kBefore + kAfter);
                std::vector<float> const& out = host.output(SemDegrade::kOutput);
                float before = 0.0f, after = 0.0f;
                for (int64_t t = 0; t < kBefore; ++t) before = std::max(before, std::fabs(out[size_t(t)]));
                for (int64_t t = kBefore; t < kBefore + kAfter; ++t) after = std::max(after, std::fabs(out[size_t(t)]));
                return std::pair{before, after};
            };
            // The moved run is compared against steady runs at both the old and the new setting,
            // so a quiet new setting cannot hide a burst.
            auto const [steadyFrom, moved] = run(m.from, m.to);
            float const steadyTo = run(m.to, m.to).first;
            // Within 1.5 times the larger steady peak; a stage state kept from the old coefficient
            // would exceed this.
            EXPECT_LE(moved, 1.5f * std::max(steadyFrom, steadyTo)) << steadyFrom << " " << steadyTo;
        }
    }
}

TEST(Degrade, ControlMapping) {
    float const nan = std::numeric_limits<float>::quiet_NaN();
    struct {
        float v;
        int32_t period;
    } const periods[] = {{0.0f, 37}, {0.5f, 6}, {1.0f, 1}, {2.0f, 1}, {-1.0f, 37}, {nan, 37}, {1e30f, 1}, {-1e30f, 37}};
    for (auto const& p : periods) EXPECT_EQ(vok::DegradePeriod(p.v), p.period) << p.v;
    // 22.627 is 2^4.5, the middle level count used in ConstantInputsSettleOnTheQuantisedLevels.
    EXPECT_NEAR(vok::DegradeLevels(0.5f), 22.627f, 1e-3f);
    EXPECT_EQ(vok::DegradeLevels(-1.0f), 4.0f);
    EXPECT_EQ(vok::DegradeLevels(nan), 4.0f);
    EXPECT_NEAR(vok::DegradeClip(0.5f), 0.17783f, 1e-5f);
    EXPECT_NEAR(vok::DegradeClip(-1.0f), 0.031623f, 1e-6f);
    EXPECT_NEAR(vok::DegradeExponent(0.5f), 1.0f, 1e-7f);
    EXPECT_NEAR(vok::DegradeExponent(0.0f), 1.41254f, 1e-5f);
    EXPECT_NEAR(vok::DegradeGain(0.5f), 1.0f, 1e-7f);
    EXPECT_NEAR(vok::DegradeGain(1.0f), 10.0f, 1e-5f);
    // Smoothing 0.5 maps to a 2 kHz corner; out-of-range values clamp to the 20 kHz and 200 Hz
    // ends.
    EXPECT_NEAR(vok::DegradeCorner(0.5f), 2000.0f, 0.1f);
    EXPECT_NEAR(vok::DegradeCorner(-1.0f), 20000.0f, 1.0f);
    EXPECT_NEAR(vok::DegradeCorner(2.0f), 200.0f, 0.01f);
    // A low corner gives a coefficient near 1, which is heavy smoothing, and a high corner gives
    // one near 0, which is barely any smoothing.
    EXPECT_NEAR(vok::DegradeCoefficient(200.0f, 44100.0f), 0.9366f, 1e-4f);
    EXPECT_NEAR(vok::DegradeCoefficient(20000.0f, 44100.0f), 0.0224f, 1e-4f);
    for (float rate : {8000.0f, 22050.0f, 192000.0f, 768000.0f}) {
        for (float corner : {200.0f, 20000.0f}) {
            float const c = vok::DegradeCoefficient(corner, rate);
            // Keeping c in [0, 1) at every rate keeps each stage decaying and (1 - c)^4 positive.
            EXPECT_TRUE(c >= 0.0f && c < 1.0f) << rate << " " << corner << " " << c;
        }
    }
}

}  // namespace
