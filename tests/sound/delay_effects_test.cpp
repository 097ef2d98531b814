// The delay-based effects: the echo's repeats and its band-passed feedback (against the RBJ
// band-pass), a runaway echo staying finite; the flanger's comb notches; the phaser's notches
// against the all-pass phase; and their control mapping.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <vector>

#include "modules/sound/echo.h"
#include "modules/sound/flanger.h"
#include "modules/sound/phaser.h"
#include "sound/soundkit.h"
#include "support/hosts.h"

namespace {

using vok::host::DspHost;
constexpr double kPi = std::numbers::pi;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Stops at the first NaN or infinity; an empty vector counts as finite.
bool AllFinite(std::vector<float> const& v) {
    for (float x : v)
        if (!std::isfinite(x)) return false;
    return true;
}

// ---------------------------------------------------------------------------------------
// Echo

// At 44.1 kHz: a ring of maxTime seconds, mode 1, mix 1 (wet only), level gain 1.
void SetEcho(DspHost& host, float maxTime, float time, float feedback, bool filter, float amount = 0.0f,
             float frequency = 0.5f) {
    using enum SemEcho::Pin;
    host.set(kOn, true, 0);
    host.set(kMaxTime, maxTime, 0);
    // In mode 1 the read offset is the ring size times (1 − time), clamped to at least 1, so time
    // 0.5 on a 4410-sample ring gives D = 2205 (see the mapping cases below).
    host.set(kTimeMode, SemEcho::kFromZero, 0);
    host.setAudio(kTime, time, 0);
    host.setAudio(kFeedback, feedback, 0);
    host.set(kFilterOn, filter, 0);
    host.setAudio(kFilterAmount, amount, 0);
    host.setAudio(kFilterFrequency, frequency, 0);
    host.setAudio(kMix, 1.0f, 0);
    // Level 0.5 is unity gain, as the comment above the function says.
    host.setAudio(kLevel, 0.5f, 0);
}

DspHost EchoHost(float rate) { return vokt::Dsp(L"VokFxEcho", {.sampleRate = rate, .blockSize = 64}); }

// The impulse reappears every 4410 − 2205 + 1 = 2206 samples: at 2205, 4411, 6617 and 8823, i.e.
// k·2205 + k − 1.
TEST(Echo, RepeatsComeEverySizeMinusDPlusOneSamplesEachTimesTheFeedback) {
    DspHost host = EchoHost(44100.0f);
    SetEcho(host, 0.1f, 0.5f, 0.6f, false);  // size 4410, D 2205
    host.streamAudio(SemEcho::kInput, vokt::Impulse(0), 0);
    host.run(20000);
    std::vector<float> const& out = host.output(SemEcho::kOutput);
    // The first repeat carries only the wet gain at mix 1; each later one is the previous one
    // times the 0.6 feedback.
    float const wet = vok::SineMixGains(1.0f).wet;
    float previous = 0.0f;
    for (int k = 1; k <= 4; ++k) {
        size_t const at = size_t(k * 2205 + k - 1);
        SCOPED_TRACE(at);
        float const expected = k == 1 ? wet : previous * 0.6f;
        EXPECT_NEAR(out[at], expected, 1e-6f);
        previous = out[at];
        // The 2204 samples before each repeat must be exactly silent; for the first repeat the
        // check starts at sample 2.
        for (size_t t = at - 2204 + (k == 1 ? 1 : 0); t < at; ++t) ASSERT_EQ(out[t], 0.0f) << t;
    }
}

// Taking the ratio of the second repeat's spectrum to the first's cancels the shared path and
// leaves one trip through the feedback: 0.8 times the filter.
TEST(Echo, TheFilteredRepeatIsTheRbjBandPass) {
    constexpr double kRate = 44100.0;
    DspHost host = EchoHost(float(kRate));
    SetEcho(host, 0.2f, 0.5f, 0.8f, true, 1.0f, 0.5f);  // size 8820, D 4410
    host.streamAudio(SemEcho::kInput, vokt::Impulse(0), 0);
    host.run(20000);
    std::vector<float> const& out = host.output(SemEcho::kOutput);
    constexpr size_t kN = 4096;
    // With size 8820 and D 4410 the repeats start at 4410 and 8821; 4096-sample windows end at
    // 8506 and 12917, before the next repeat begins.
    std::vector<float> const first(out.begin() + 4410, out.begin() + 4410 + kN);
    std::vector<float> const second(out.begin() + 8821, out.begin() + 8821 + kN);
    std::vector<double> const one = vokt::MagnitudeResponse(first, kN);
    std::vector<double> const two = vokt::MagnitudeResponse(second, kN);
    // The RBJ band-pass (constant peak gain) at 880 Hz, Q 0.3.
    double const w0 = 2.0 * kPi * 880.0 / kRate, alpha = std::sin(w0) / (2.0 * 0.3);
    std::vector<double> const b = {alpha, 0.0, -alpha};
    std::vector<double> const a = {1.0 + alpha, -2.0 * std::cos(w0), 1.0 - alpha};
    // Every seventh bin up to Nyquist, at k·rate/kN Hz; bins where the expected gain is below 1e-3
    // (−60 dB) are skipped because the ratio of two tiny magnitudes is too noisy to judge.
    for (size_t k = 1; k < kN / 2; k += 7) {
        double const w = 2.0 * kPi * double(k) / double(kN);
        double const expected = 0.8 * std::abs(vokt::RationalResponse(b, a, w));
        if (expected < 1e-3) continue;
        EXPECT_NEAR(vokt::ToDb(two[k] / one[k]), vokt::ToDb(expected), 0.1) << double(k) * kRate / kN << " Hz";
    }
    // Filter control 0.5 maps to 880 Hz, the centre used for the reference above.
    EXPECT_NEAR(vok::EchoFilterFrequency(0.5f, 44100.0f), 880.0f, 0.01f);
}

// At 22.05 and 32 kHz the top filter setting must fall below Nyquist, and five seconds of noise
// with feedback 0.9 through the filter must stay finite.
TEST(Echo, TheTopFilterSettingStaysStableAtLowRates) {
    for (float rate : {22050.0f, 32000.0f}) {
        SCOPED_TRACE(rate);
        EXPECT_LT(vok::EchoFilterFrequency(1.0f, rate), 0.5f * rate);
        DspHost host = EchoHost(rate);
        SetEcho(host, 0.05f, 0.5f, 0.9f, true, 1.0f, 1.0f);
        host.streamAudio(SemEcho::kInput, vokt::WhiteNoise(5, 0.5f), 0);
        host.run(int64_t(5 * rate));
        EXPECT_TRUE(AllFinite(host.output(SemEcho::kOutput)));
    }
}

// Feedback 1.5 makes the echo run away; the ring clamps its values, so the peak in the last 1000
// samples must stay within kEchoRingLimit and still be above 10.
TEST(Echo, FeedbackAboveOneStaysFiniteAndRecovers) {
    constexpr float kRate = 22050.0f;
    for (bool filter : {false, true}) {
        SCOPED_TRACE(filter);
        DspHost host = EchoHost(kRate);
        SetEcho(host, 0.3f, 0.5f, 1.5f, filter, 0.3f, 0.7f);
        host.streamAudio(SemEcho::kInput, vokt::WhiteNoise(9, 0.5f), 0);
        host.run(int64_t(60 * kRate));
        std::vector<float> const& out = host.output(SemEcho::kOutput);
        EXPECT_TRUE(AllFinite(out));
        float peak = 0.0f;
        for (size_t t = out.size() - 1000; t < out.size(); ++t) peak = std::max(peak, std::fabs(out[t]));
        EXPECT_LE(peak, vok::kEchoRingLimit * 1.001f);
        EXPECT_GT(peak, 10.0f);  // it did run away
        // Feedback back at 0: the ring empties within one pass and the input is heard again.
        host.setAudio(SemEcho::kFeedback, 0.0f);
        host.run(int64_t(2 * kRate));
        float after = 0.0f;
        for (size_t t = out.size() - 1000; t < out.size(); ++t) after = std::max(after, std::fabs(out[t]));
        EXPECT_LT(after, 1.0f);
    }
}

// For each time, feedback 0.7 held as a fixed value and the same 0.7 as a stream must give
// bit-identical output.
TEST(Echo, HeldAndStreamedControlsGiveTheSameSamples) {
    // Delays of 1, 3, 4 and 220 samples, and none: the fixed routine takes groups of four where it
    // can, the full one goes sample by sample.
    for (float time : {0.0f, 1.0f / 441.0f, 3.0f / 441.0f, 4.0f / 441.0f, 0.5f, 1.0f}) {
        SCOPED_TRACE(time);
        std::vector<float> outs[2];
        for (int streamed = 0; streamed < 2; ++streamed) {
            DspHost host = EchoHost(44100.0f);
            SetEcho(host, 0.01f, time, 0.7f, false);
            if (streamed) host.streamAudio(SemEcho::kFeedback, [](int64_t) { return 0.7f; }, 0);
            host.streamAudio(SemEcho::kInput, vokt::WhiteNoise(12, 0.5f), 0);
            // Sample 1001 is 15·64 + 41, so setting kOn again there splits a 64-sample block into
            // two spans.
            host.set(SemEcho::kOn, true, 1001);  // a span boundary inside a block
            host.run(3000);
            outs[streamed] = host.output(SemEcho::kOutput);
        }
        EXPECT_EQ(outs[0], outs[1]);
    }
}

// The mode becomes centred at 1500, the ring shrinks to 0.005 s at 2500 and the mode returns to
// from-zero at 3500; the streamed time, mix and level must track each change exactly as the held
// ones do.
TEST(Echo, AStreamedTimeFollowsAChangeOfModeOrMaximumTime) {
    // The time, mix and level stream one held value while the mode and the ring size change: the
    // delay read for the held time must change with them, as it does with held controls.
    std::vector<float> outs[2];
    for (int streamed = 0; streamed < 2; ++streamed) {
        using enum SemEcho::Pin;
        DspHost host = EchoHost(44100.0f);
        SetEcho(host, 0.01f, 0.25f, 0.5f, false);
        host.setAudio(kMix, 0.5f, 0);
        if (streamed) {
            host.streamAudio(kTime, [](int64_t) { return 0.25f; }, 0);
            host.streamAudio(kMix, [](int64_t) { return 0.5f; }, 0);
            host.streamAudio(kLevel, [](int64_t) { return 0.5f; }, 0);
        }
        host.streamAudio(kInput, vokt::WhiteNoise(21, 0.5f), 0);
        host.set(kTimeMode, SemEcho::kCentred, 1500);
        host.set(kMaxTime, 0.005f, 2500);
        host.set(kTimeMode, SemEcho::kFromZero, 3500);
        host.run(5000);
        outs[streamed] = host.output(kOutput);
    }
    EXPECT_EQ(outs[0], outs[1]);
}

// The ring size is seconds times rate, at least 1 and at most 10 seconds: 20 s at 48 kHz gives
// 480000, and 1e30 at 44.1 kHz gives 441000; zero, negative and NaN all give 1.
TEST(Echo, ControlMapping) {
    EXPECT_EQ(vok::EchoRingSize(20.0f, 48000.0f), 480000);
    EXPECT_EQ(vok::EchoRingSize(1.0f, 44100.0f), 44100);
    EXPECT_EQ(vok::EchoRingSize(0.0f, 44100.0f), 1);
    EXPECT_EQ(vok::EchoRingSize(-3.0f, 44100.0f), 1);
    EXPECT_EQ(vok::EchoRingSize(kNaN, 44100.0f), 1);
    EXPECT_EQ(vok::EchoRingSize(1e30f, 44100.0f), 441000);
    struct Offset {
        float time;
        int32_t mode, expected;
    };
    // In mode 1 the offset is size·(1 − time), clamped to [1, size]: 0.5 → 22050, 1 and above → 1,
    // NaN → 1, and −1e30 → 44100. In mode 0 the cases fit size·(0.5 − time): 0 → 22050 and −0.5 →
    // 44100.
    for (Offset o : {Offset{0.5f, 1, 22050}, Offset{0.0f, 1, 44100}, Offset{1.0f, 1, 1}, Offset{7.0f, 1, 1},
                     Offset{0.0f, 0, 22050}, Offset{-0.5f, 0, 44100}, Offset{kNaN, 1, 1}, Offset{-1e30f, 1, 44100}})
        EXPECT_EQ(vok::EchoReadOffset(o.time, o.mode, 44100), o.expected) << o.time << " mode " << o.mode;
    // These fit the same pitch mapping as the biquad reference: 0 gives 27.5·2^0.001 Hz, NaN acts
    // as 0, and the top gives 440·2^5.33 Hz.
    EXPECT_NEAR(vok::EchoFilterFrequency(0.0f, 44100.0f), 27.5f * std::exp2(0.001f), 0.01f);
    EXPECT_NEAR(vok::EchoFilterFrequency(kNaN, 44100.0f), vok::EchoFilterFrequency(0.0f, 44100.0f), 1e-4f);
    EXPECT_NEAR(vok::EchoFilterFrequency(1.0f, 48000.0f), 440.0f * std::exp2(5.33f), 1.0f);
    // Ring values are clamped to ±100, and NaN is stored as 0.
    EXPECT_EQ(vok::EchoRingValue(kNaN), 0.0f);
    EXPECT_EQ(vok::EchoRingValue(1e30f), 100.0f);
    EXPECT_EQ(vok::EchoRingValue(-std::numeric_limits<float>::infinity()), -100.0f);
}

// At time 0, D equals the ring size, so each output sample must be exactly the input sample times
// the wet gain, with no delay.
TEST(Echo, TimeZeroReadsWhatWasJustWritten) {
    DspHost host = EchoHost(44100.0f);
    SetEcho(host, 0.01f, 0.0f, 0.0f, false);  // D = size: no delay
    host.streamAudio(SemEcho::kInput, vokt::WhiteNoise(4, 0.5f), 0);
    host.run(2000);
    float const wet = vok::SineMixGains(1.0f).wet;
    for (int64_t t = 0; t < 2000; ++t) ASSERT_EQ(host.output(SemEcho::kOutput)[size_t(t)], vokt::WhiteNoise(4, 0.5f)(t) * wet);
}

// ---------------------------------------------------------------------------------------
// Flanger

void SetFlanger(DspHost& host, float delay, float depth, float sweep, float mix) {
    using enum SemFlanger::Pin;
    // Feedback is 0 and the input is one impulse at sample 0, so the output shows where the head
    // reads and nothing else.
    host.set(kOn, true, 0);
    host.setAudio(kDelay, delay, 0);
    host.setAudio(kDepth, depth, 0);
    host.setAudio(kSweep, sweep, 0);
    host.setAudio(kFeedback, 0.0f, 0);
    host.setAudio(kMix, mix, 0);
    host.setAudio(kLevel, 0.5f, 0);
    host.streamAudio(kInput, vokt::Impulse(0), 0);
}

DspHost FlangerHost() { return vokt::Dsp(L"VokFxFlanger", {.sampleRate = 48000.0f, .blockSize = 64}); }

// Delay 0.5 with depth 0 puts the head at 500 samples; mix 0.5 adds the dry and delayed paths,
// giving notches at odd multiples of 48000/(2·500) = 48 Hz. With 64000 bins of 0.75 Hz each, 48 Hz
// is bin 64.
TEST(Flanger, AFixedDelayOfFiveHundredSamplesNotchesEveryOddMultipleOfRateOverAThousand) {
    DspHost host = FlangerHost();
    SetFlanger(host, 0.5f, 0.0f, 0.8f, 0.5f);
    constexpr size_t kN = 64000;
    host.run(kN);
    std::vector<double> const h = vokt::MagnitudeResponse(host.output(SemFlanger::kOutput), kN);
    double peak = 0.0;
    for (double m : h) peak = std::max(peak, m);
    for (size_t k = 0; 64 * (2 * k + 1) < kN / 2; ++k) {
        size_t const bin = 64 * (2 * k + 1);  // (2k + 1) x 48 Hz
        // Each notch must be at least 60 dB below the largest bin of the response.
        ASSERT_LE(vokt::ToDb(h[bin] / peak), -60.0) << bin;
    }
}

// The impulse must come out as exactly the wet gain at sample 'at' and exactly 0 everywhere else
// in 2100 samples.
TEST(Flanger, TheSweepPlacesTheHeadBetweenTheMinimumAndTheMaximum) {
    struct Case {
        float delay, depth, sweep;
        size_t at;
    };
    // The head sits at minimum + range·sweep: delay 0.5 with depth 0.5 gives 250 + 250·0.5 = 375;
    // delay 1 with depth 1 spans 0 to 2000; depth 0 pins it to 500; a NaN sweep acts as 0 and
    // gives 250.
    for (Case c : {Case{0.5f, 0.5f, 0.5f, 375}, Case{1.0f, 1.0f, 0.0f, 0}, Case{1.0f, 1.0f, 1.0f, 2000},
                   Case{0.5f, 0.0f, 0.1f, 500}, Case{0.5f, 0.5f, kNaN, 250}}) {
        SCOPED_TRACE(c.at);
        DspHost host = FlangerHost();
        SetFlanger(host, c.delay, c.depth, c.sweep, 1.0f);
        host.run(2100);
        std::vector<float> const& out = host.output(SemFlanger::kOutput);
        float const wet = vok::SineMixGains(1.0f).wet;
        for (size_t t = 0; t < out.size(); ++t) ASSERT_EQ(out[t], t == c.at ? wet : 0.0f) << t;
    }
    vok::FlangerRange const r = vok::FlangerDelayRange(0.5f, 0.5f);
    EXPECT_EQ(r.minimum, 250.0f);
    EXPECT_EQ(r.range, 250.0f);
    struct Feedback {
        float in, gain;
    };
    // Feedback is clamped to ±0.95, and ±0.5 already reaches that bound; NaN gives 0.
    for (Feedback f : {Feedback{0.0f, 0.0f}, Feedback{-0.5f, -0.95f}, Feedback{-3.0f, -0.95f}, Feedback{0.5f, 0.95f},
                       Feedback{4.0f, 0.95f}, Feedback{kNaN, 0.0f}})
        EXPECT_NEAR(vok::FlangerFeedback(f.in), f.gain, 1e-6f) << f.in;
}

// ---------------------------------------------------------------------------------------
// Phaser

TEST(Phaser, NotchesSitWhereTheChainTurnsByAnOddMultipleOfPi) {
    // The coefficient for these controls is 1/3, the a used in the phase model below.
    constexpr double kRate = 44100.0;
    constexpr size_t kN = 1 << 16;
    double const a = 1.0 / 3.0;
    EXPECT_NEAR(vok::PhaserCoefficient(0.5f, 0.4f, 0.3f), float(a), 1e-7f);
    // Mix 0.5 adds the dry signal to the all-pass chain, so a notch appears wherever the n stages
    // together turn the phase by an odd multiple of π.
    for (int32_t stages : {1, 4, 16}) {
        SCOPED_TRACE(stages);
        using enum SemPhaser::Pin;
        DspHost host = vokt::Dsp(L"VokFxPhaser", {.sampleRate = float(kRate), .blockSize = 64});
        host.set(kOn, true, 0);
        host.setAudio(kSweep, 0.5f, 0);
        host.setAudio(kDepth, 0.4f, 0);
        host.setAudio(kCentre, 0.3f, 0);
        host.setAudio(kFeedback, 0.0f, 0);
        host.set(kStages, stages, 0);
        host.setAudio(kMix, 0.5f, 0);
        host.setAudio(kLevel, 0.5f, 0);
        host.streamAudio(kInput, vokt::Impulse(0), 0);
        host.run(kN);
        std::vector<double> const h = vokt::MagnitudeResponse(host.output(kOutput), kN);
        // n phi(w) = -(2k + 1) pi, phi(w) = -w - 2 atan(a sin w / (1 - a cos w)), solved by bisection.
        auto phase = [&](double w) { return -w - 2.0 * std::atan(a * std::sin(w) / (1.0 - a * std::cos(w))); };
        int found = 0;
        // The phase of one stage falls from 0 to −π over [0, π], so only targets with 2k + 1 ≤ n
        // exist: one notch for 1 stage, two for 4 and eight for 16.
        for (int k = 0; 2 * k + 1 <= stages; ++k) {
            double const target = -double(2 * k + 1) * kPi / stages;
            double lo = 0.0, hi = kPi;
            // Bisection: while the phase is still above the target the notch lies higher, so lo
            // moves up. 200 halvings are far more than double precision needs.
            for (int it = 0; it < 200; ++it) {
                double const mid = (lo + hi) / 2.0;
                (phase(mid) > target ? lo : hi) = mid;
            }
            // The notch angle is converted to a bin as w/(2π)·kN, and the deepest bin is searched
            // within ±1%, kept between bin 1 and bin kN/2.
            double const notch = (lo + hi) / 2.0 / (2.0 * kPi) * double(kN);  // in bins
            size_t const from = size_t(std::max(1.0, notch * 0.99)), to = std::min(kN / 2, size_t(notch * 1.01) + 2);
            size_t best = from;
            for (size_t bin = from; bin <= to; ++bin)
                if (h[bin] < h[best]) best = bin;
            // The deepest bin must lie within 0.5% of the predicted bin and be below −40 dB.
            EXPECT_NEAR(double(best) / notch, 1.0, 0.005) << "notch " << k;
            EXPECT_LT(vokt::ToDb(h[best]), -40.0);
            ++found;
        }
        EXPECT_EQ(found, (stages + 1) / 2);
    }
}

TEST(Phaser, ControlMapping) {
    // The coefficient at the bottom of all three controls is 0.98/1.02, about 0.961, and a NaN
    // sweep gives that same value; all three at the top give 0.
    EXPECT_NEAR(vok::PhaserCoefficient(0.0f, 0.0f, 0.0f), 0.98f / 1.02f, 1e-7f);
    EXPECT_NEAR(vok::PhaserCoefficient(kNaN, 1.0f, 0.5f), 0.98f / 1.02f, 1e-7f);
    EXPECT_EQ(vok::PhaserCoefficient(1.0f, 1.0f, 1.0f), 0.0f);
    // The stage count is clamped to [1, 16].
    EXPECT_EQ(vok::PhaserStageCount(0), 1);
    EXPECT_EQ(vok::PhaserStageCount(-5), 1);
    EXPECT_EQ(vok::PhaserStageCount(20), 16);
    // Feedback 1 maps to 0.8, and negative values and NaN give 0.
    EXPECT_NEAR(vok::PhaserFeedback(1.0f), 0.8f, 1e-7f);
    EXPECT_EQ(vok::PhaserFeedback(-0.4f), 0.0f);
    EXPECT_EQ(vok::PhaserFeedback(kNaN), 0.0f);
    // The sine table must be built before it is read; at mix 0 the wet gain is 0 and the dry gain
    // is the table's last entry.
    vok::VuravidarCurve::BuildTableSin();
    vok::SineMix const dry = vok::SineMixGains(0.0f);
    EXPECT_EQ(dry.wet, 0.0f);
    EXPECT_EQ(dry.dry, vok::VuravidarCurve::LookupTableSin.Items()[511]);
}

// The hand model leaves stages 2 to 4 untouched while only one stage runs, so the module passes
// only if it resumes those stages with their old state rather than clearing it.
TEST(Phaser, StagesBeyondTheCountKeepTheirStateUntilTheyAreUsedAgain) {
    // Four stages, one from sample 640, four again from 1280; mix 1 and feedback 0.
    using enum SemPhaser::Pin;
    DspHost host = vokt::Dsp(L"VokFxPhaser", {.sampleRate = 44100.0f, .blockSize = 64});
    host.set(kOn, true, 0);
    host.setAudio(kSweep, 0.5f, 0);
    host.setAudio(kDepth, 0.4f, 0);
    host.setAudio(kCentre, 0.3f, 0);
    host.setAudio(kFeedback, 0.0f, 0);
    host.set(kStages, 4, 0);
    host.setAudio(kMix, 1.0f, 0);
    host.setAudio(kLevel, 0.5f, 0);
    host.streamAudio(kInput, vokt::WhiteNoise(8, 0.5f), 0);
    host.set(kStages, 1, 640);
    host.set(kStages, 4, 1280);
    host.run(2000);
    // The chain by hand.
    float const a = vok::PhaserCoefficient(0.5f, 0.4f, 0.3f);
    float const wet = vok::SineMixGains(1.0f).wet;
    float s[4] = {};
    for (int64_t t = 0; t < 2000; ++t) {
        int const n = t >= 640 && t < 1280 ? 1 : 4;
        float u = vokt::WhiteNoise(8, 0.5f)(t);
        for (int k = 0; k < n; ++k) {
            // One all-pass stage: v = s − a·u, with the state updated to a·v + u; v is the input
            // to the next stage.
            float const v = s[k] - a * u;
            s[k] = a * v + u;
            u = v;
        }
        ASSERT_NEAR(host.output(kOutput)[size_t(t)], u * wet, 1e-6f) << t;
    }
}

}  // namespace
