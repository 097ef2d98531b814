// The envelope follower: its level, attack with look-back, release, floor, and a running sum
// that stays finite after loud input.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

#include "modules/sound/envelope_follower.h"
#include "support/hosts.h"

namespace {

using enum SemEnvelopeFollower::Pin;
// kRms and kPeak are the values written to kMode; the looped tests run each case once per mode.
constexpr int32_t kRms = SemEnvelopeFollower::kRms, kPeak = SemEnvelopeFollower::kPeak;
// The lowest level the follower gives: silence yields exactly this, and the later tests require
// every sample to be at least this.
constexpr float kFloor = 0.001f;

// Builds a 44100 Hz host for one follower, with mode, attack and release held from sample 0; an
// attack and release of 0 respond at once, as the Factors cases show.
struct Follower {
    explicit Follower(int32_t mode, float attack = 0.0f, float release = 0.0f, int32_t blockSize = 64)
        : host(vokt::Dsp(L"VokEnvelopeFollower", {.sampleRate = 44100.0f, .blockSize = blockSize})) {
        host.set(kMode, mode, 0);
        host.setAudio(kAttack, attack, 0);
        host.setAudio(kRelease, release, 0);
    }
    std::vector<float> const& out() const { return host.output(kEnvelope); }
    vok::host::DspHost host;
};

TEST(EnvelopeFollower, SilenceGivesTheFloorFromTheFirstSample) {
    for (int32_t mode : {kRms, kPeak}) {
        SCOPED_TRACE(mode);
        Follower f(mode);
        ASSERT_TRUE(f.host.ok());
        f.host.run(5000);
        for (float sample : f.out()) ASSERT_EQ(sample, kFloor);
        EXPECT_TRUE(f.host.isStreaming(kEnvelope));  // the floor keeps it from ever settling
        EXPECT_FALSE(f.host.asleep());
        EXPECT_TRUE(f.host.errors().empty());
    }
}

TEST(EnvelopeFollower, ASineSettlesAtItsRmsOrPeak) {
    struct Case {
        int32_t mode;
        float level;
    };
    // A sine of amplitude 0.5 has an RMS of 0.5 / sqrt(2), about 0.3536, and a peak of 0.5.
    for (Case c : {Case{kRms, 0.5f / std::numbers::sqrt2_v<float>}, Case{kPeak, 0.5f}}) {
        SCOPED_TRACE(c.mode);
        Follower f(c.mode);
        // 441 Hz: the 100-sample window holds exactly one period.
        f.host.streamAudio(kSignal, [](int64_t t) { return 0.5f * std::sin(2.0f * std::numbers::pi_v<float> * float(t % 100) / 100.0f); }, 0);
        f.host.run(4000);
        // Samples from 1000 on are judged, skipping the rise through the first window.
        for (size_t i = 1000; i < f.out().size(); ++i) ASSERT_NEAR(f.out()[i], c.level, 1e-4) << i;
    }
}

TEST(EnvelopeFollower, AttackZeroMeetsAStepAtOnceAndRmsGrowsOverTheWindow) {
    Follower peak(kPeak);
    Follower rms(kRms);
    for (Follower* f : {&peak, &rms}) f->host.setAudio(kSignal, 1.0f, 100);
    peak.host.run(400);
    rms.host.run(400);
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(peak.out()[size_t(i)], kFloor);  // nothing before the step was rewritten
        ASSERT_EQ(rms.out()[size_t(i)], kFloor);
    }
    EXPECT_EQ(peak.out()[100], 1.0f);
    // With a 100-sample window, k samples of 1.0 after the step give an RMS of sqrt(k / 100): for
    // example, k = 25 gives 0.5 and k = 100 gives 1.
    for (int k = 1; k <= 100; ++k) EXPECT_NEAR(rms.out()[size_t(99 + k)], std::sqrt(k / 100.0f), 1e-5) << k;
}

TEST(EnvelopeFollower, ARiseTooSteepForTheAttackRampsUpTheSamplesBeforeIt) {
    // Calls of 41 samples: silence in the first; 0.1 from sample 40 of the second.
    Follower f(kPeak, 0.01f, 0.0f, 41);
    f.host.streamAudio(kSignal, [](int64_t t) { return t >= 41 + 40 ? 0.1f : 0.0f; }, 41);
    f.host.run(82);
    float const attack = vok::EnvelopeAttackFactor(0.01f, 44100.0f);
    // Matches exp(6.9077554 / (0.01 x 44100 + 0.5)) = exp(6.9077554 / 441.5), the formula in the
    // Factors cases.
    EXPECT_NEAR(attack, 1.015769f, 1e-6);
    std::vector<float> const& out = f.out();
    for (int i = 0; i < 41 + 2; ++i) ASSERT_EQ(out[size_t(i)], kFloor) << i;  // the first call untouched
    // Sample 42 + k holds the floor times attack^k, so the rewritten ramp reaches the step at
    // sample 81 (k = 39) at only 0.001 x 1.015769^39, about 0.00184, far below the 0.1 input.
    for (int k = 1; k <= 39; ++k)
        EXPECT_NEAR(out[size_t(41 + 1 + k)], kFloor * std::pow(attack, float(k)), 1e-7) << k;
    EXPECT_NEAR(out[41 + 40], 0.00184f, 1e-5);
}

TEST(EnvelopeFollower, TheLookBackStaysInsideTheCurrentCall) {
    // A mode event at sample 20 starts a new call there; the rise at 30 may reach back to 21 only.
    Follower f(kPeak, 0.01f, 0.0f, 64);
    f.host.streamAudio(kSignal, [](int64_t t) { return t >= 64 + 30 ? 0.5f : 0.0f; }, 64);
    f.host.set(kMode, kPeak, 64 + 20);
    f.host.run(128);
    std::vector<float> const& out = f.out();
    // The new call starts at 84; as with the call at 41 above, its first two samples keep the
    // floor, so the rise shows from 86 on.
    for (int i = 0; i <= 64 + 21; ++i) ASSERT_EQ(out[size_t(i)], kFloor) << i;
    EXPECT_GT(out[64 + 22], kFloor);
    // A step at the first sample of a call is met at once.
    Follower g(kPeak, 0.01f, 0.0f, 64);
    // The step lands on sample 64, the first sample of the second call, so there is nothing before
    // it in that call to ramp.
    g.host.setAudio(kSignal, 0.5f, 64);
    g.host.run(128);
    EXPECT_EQ(g.out()[63], kFloor);
    EXPECT_EQ(g.out()[64], 0.5f);
}

TEST(EnvelopeFollower, ReleaseOfOneTenthFallsAThousandfoldInAboutASecond) {
    Follower f(kPeak, 0.0f, 0.1f);
    f.host.setAudio(kSignal, 1.0f, 0);
    f.host.setAudio(kSignal, 0.0f, 10000);
    f.host.run(10000 + 60000);
    std::vector<float> const& out = f.out();
    EXPECT_EQ(out[9999], 1.0f);
    // Scans from the release start to the first sample within 0.1% of the floor; one second is
    // 44100 samples, allowed 5% either way.
    size_t reached = 10000;
    while (reached < out.size() && out[reached] > 1.001f * kFloor) ++reached;
    double seconds = double(reached - 10000) / 44100.0;
    EXPECT_NEAR(seconds, 1.0, 0.05);
    EXPECT_EQ(out.back(), kFloor);
}

// Attack and release streamed at constant values must give output equal, sample for sample, to the
// same values held.
TEST(EnvelopeFollower, StreamingAttackAndReleaseGiveWhatFixedOnesGive) {
    Follower fixed(kRms, 0.003f, 0.02f);
    Follower streamed(kRms);
    streamed.host.streamAudio(kAttack, [](int64_t) { return 0.003f; }, 0);
    streamed.host.streamAudio(kRelease, [](int64_t) { return 0.02f; }, 0);
    // Bursts of a 0.8-amplitude sine for 700 samples alternate with 700 samples of silence.
    auto burst = [](int64_t t) { return (t / 700) % 2 ? 0.0f : 0.8f * std::sin(float(t) * 0.05f); };
    fixed.host.streamAudio(kSignal, burst, 0);
    streamed.host.streamAudio(kSignal, burst, 0);
    fixed.host.run(5000);
    streamed.host.run(5000);
    EXPECT_EQ(fixed.out(), streamed.out());
}

TEST(EnvelopeFollower, LoudInputThenSilenceStaysFiniteAndAtTheFloor) {
    for (uint32_t seed = 1; seed <= 24; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
        // (uniform + 1) / 2 lies in 0..1, so the exponent runs from 1 to 4.
        float amplitude = std::pow(10.0f, 1.0f + 3.0f * (uniform(random) + 1.0f) / 2.0f);  // 10 .. 10000
        std::vector<float> loud(20000);
        for (float& x : loud) x = amplitude * uniform(random);
        // A random block size from 1 to 128 moves the call boundaries from seed to seed.
        Follower f(kRms, 0.0f, 0.01f, 1 + int32_t(random() % 128));
        f.host.streamAudio(kSignal, std::move(loud), 0);
        f.host.run(20000 + 30000);  // then streamed zeros
        std::vector<float> const& out = f.out();
        for (size_t i = 0; i < out.size(); ++i) ASSERT_TRUE(std::isfinite(out[i]) && out[i] >= kFloor) << i;
        EXPECT_EQ(out.back(), kFloor);
    }
}

TEST(EnvelopeFollower, NonFiniteOrHugeSamplesCountAsBoundedInput) {
    float const inf = std::numeric_limits<float>::infinity();
    std::vector<float> input = {0.5f, std::numeric_limits<float>::quiet_NaN(), inf, -inf, 1e30f, -3e38f, 0.5f};
    // Pads the seven special samples with zeros up to 50000.
    input.resize(50000, 0.0f);
    Follower f(kRms, 0.0f, 0.01f);
    f.host.streamAudio(kSignal, input, 0);
    f.host.run(50000);
    for (float sample : f.out()) ASSERT_TRUE(std::isfinite(sample) && sample >= kFloor);
    EXPECT_EQ(f.out().back(), kFloor);
}

TEST(EnvelopeFollower, Factors) {
    struct Case {
        char const* name;
        float value;
        float attack;   // expected attack factor for the value
        float release;  // expected release factor for the value
    };
    // Zero, negative and NaN times all give the factor of a 0.5-sample time, whereas 0.01 s gives
    // 0.01 x 44100 + 0.5 = 441.5 samples.
    float const instantAttack = std::exp(6.9077554f / 0.5f);
    float const instantRelease = std::exp(-6.9077554f / 0.5f);
    // The release factor for a value of 0.01 uses 0.1 x 44100 samples, ten times the span the
    // attack uses for the same value.
    std::vector<Case> const cases = {
        {"0.01", 0.01f, 1.015769f, std::exp(-6.9077554f / (0.1f * 44100.0f + 0.5f))},
        {"zero", 0.0f, instantAttack, instantRelease},
        {"negative", -1.0f, instantAttack, instantRelease},
        {"NaN", std::numeric_limits<float>::quiet_NaN(), instantAttack, instantRelease},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // The expected values are compared as ratios, because the instant attack factor, exp(13.8)
        // or about 1e6, is too large for an absolute tolerance.
        EXPECT_NEAR(vok::EnvelopeAttackFactor(c.value, 44100.0f) / c.attack, 1.0f, 1e-5f);
        EXPECT_NEAR(vok::EnvelopeReleaseFactor(c.value, 44100.0f) / c.release, 1.0f, 1e-5f);
    }
}

}  // namespace
