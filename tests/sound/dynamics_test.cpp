// The dynamics effects: the compressor's static curve, look-ahead and detector, the limiter's
// envelope that never inverts, the de-esser's band split, the transient shaper's followers; and
// their control mapping.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <thread>
#include <vector>

#include "modules/sound/compressor.h"
#include "modules/sound/deess.h"
#include "modules/sound/limiter.h"
#include "modules/sound/transient.h"
#include "sound/soundkit.h"
#include "support/hosts.h"

namespace {

using vok::host::DspHost;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// RMS over [from, to); from must be less than to, since equal bounds would divide by zero.
double Rms(std::vector<float> const& v, size_t from, size_t to) {
    double sum = 0.0;
    for (size_t i = from; i < to; ++i) sum += double(v[i]) * v[i];
    return std::sqrt(sum / double(to - from));
}

// ---------------------------------------------------------------------------------------
// Compressor

DspHost CompressorHost(int32_t blockSize = 64) {
    return vokt::Dsp(L"VokFxCompressor", {.sampleRate = 44100.0f, .blockSize = blockSize});
}

// Look-ahead is given in samples; gain pin 0.5 is unity, as the comment on that line says.
void SetCompressor(DspHost& host, int32_t detector, int32_t lookAhead, float ratio, float threshold, float attack,
                   float release) {
    using enum SemCompressor::Pin;
    host.set(kOn, true, 0);
    host.set(kDetector, detector, 0);
    host.set(kLookAhead, lookAhead, 0);
    host.setAudio(kRatio, ratio, 0);
    host.setAudio(kThreshold, threshold, 0);
    host.setAudio(kAttack, attack, 0);
    host.setAudio(kRelease, release, 0);
    host.setAudio(kGain, 0.5f, 0);  // gain 1
}

// Ratio pins 1 and 3 mean ratios 2 and 4, and threshold pin 1/3 means 0.1, which is −20 dB. Above
// it the RMS level follows −20 + (in + 20)/R: a 0 dB sine has an RMS of −3.01 dB, which at R 2
// should come out near −11.5 dB.
TEST(Compressor, SteadySinesFollowTheStaticCurve) {
    // 441 Hz at 44.1 kHz: one period fills the 100-sample window, so the RMS level is steady.
    for (float ratioPin : {1.0f, 3.0f}) {
        double const ratio = ratioPin + 1.0;
        for (double db = -40.0; db <= 0.0; db += 2.5) {
            SCOPED_TRACE(testing::Message() << "R " << ratio << ", " << db << " dB");
            DspHost host = CompressorHost();
            SetCompressor(host, SemCompressor::kRms, 0, ratioPin, 1.0f / 3.0f, 0.01f, 0.1f);
            float const amplitude = float(std::pow(10.0, db / 20.0));
            host.streamAudio(SemCompressor::kInput, vokt::Sine(441.0, 44100.0, amplitude), 0);
            host.run(20000);
            double const in = amplitude / std::numbers::sqrt2;
            // The RMS is measured over samples 10000 to 20000, after the detector and envelope
            // have settled.
            double const out = Rms(host.output(SemCompressor::kOutput), 10000, 20000);
            double const inDb = 20.0 * std::log10(in), outDb = 20.0 * std::log10(out);
            double const expected = inDb <= -20.0 ? inDb : -20.0 + (inDb + 20.0) / ratio;
            EXPECT_NEAR(outDb, expected, 0.2);
            float const reduction = host.output(SemCompressor::kGainReduction).back();
            // Gain reduction is reported as 1 − out/in in linear terms; half a decibel below the
            // knee it must be exactly 0.
            EXPECT_NEAR(reduction, 1.0 - out / in, 2e-3);
            if (inDb < -20.5) {
                EXPECT_EQ(reduction, 0.0f);
            }
        }
    }
}

// Blocks are 512 samples and the input steps from 0.01 to 1 at 612. Reduction must be 0 from 512
// until lookAhead samples before the step and above 0.5 from there to 700, so the gain falls early
// by exactly the look-ahead.
TEST(Compressor, LookAheadBringsTheGainDownBeforeTheStep) {
    for (int32_t lookAhead : {0, 8}) {
        SCOPED_TRACE(lookAhead);
        DspHost host = CompressorHost(512);
        SetCompressor(host, SemCompressor::kLargestSquare, lookAhead, 1.0f, 1.0f / 3.0f, 0.0f, 0.01f);
        host.streamAudio(SemCompressor::kInput, [](int64_t t) { return t < 612 ? 0.01f : 1.0f; }, 0);
        host.run(1024);
        std::vector<float> const& reduction = host.output(SemCompressor::kGainReduction);
        for (int64_t t = 512; t < 612 - lookAhead; ++t) ASSERT_EQ(reduction[size_t(t)], 0.0f) << t;
        for (int64_t t = 612 - lookAhead; t < 700; ++t) ASSERT_GT(reduction[size_t(t)], 0.5f) << t;
        // The last samples of a span take its last envelope value.
        EXPECT_EQ(reduction[1023], reduction[1023 - lookAhead]);
    }
}

// 200 random settings: amplitudes 10 to 10000, blocks of 1 to 128 samples, both detectors,
// look-ahead 0 to 8, and random ratio, threshold, attack and release. Noise until 3000 and silence
// after must give finite output, reduction within [0, 1], and a last output of exactly 0.
TEST(Compressor, NoiseThenSilenceStaysFinite) {
    std::mt19937 random(42);
    for (uint32_t seed = 0; seed < 200; ++seed) {
        SCOPED_TRACE(seed);
        std::uniform_real_distribution<float> uniform(0.0f, 1.0f);
        float const amplitude = std::pow(10.0f, 1.0f + 3.0f * uniform(random));  // 10 .. 10000
        int32_t const block = 1 + int32_t(random() % 128);
        DspHost host = CompressorHost(block);
        SetCompressor(host, int32_t(seed % 2), int32_t(seed % 9), 9.0f * uniform(random), uniform(random),
                      0.01f * uniform(random), 0.05f * uniform(random));
        host.streamAudio(SemCompressor::kInput, vokt::WhiteNoise(seed, amplitude), 0);
        host.streamAudio(SemCompressor::kInput, [](int64_t) { return 0.0f; }, 3000);
        host.run(9000);
        for (int32_t pin : {SemCompressor::kOutput, SemCompressor::kGainReduction})
            for (float v : host.output(pin)) ASSERT_TRUE(std::isfinite(v));
        for (float r : host.output(SemCompressor::kGainReduction)) ASSERT_TRUE(r >= 0.0f && r <= 1.0f);
        EXPECT_EQ(host.output(SemCompressor::kOutput).back(), 0.0f);
    }
}

TEST(Compressor, TheSlidingMaximumAnswersAsAScanOfTheWindow) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> uniform(-2.0f, 2.0f);
    vok::EnvelopeWindow window;
    window.clear();
    vok::SlidingMaximum largest;
    largest.Rebuild(window);
    for (int i = 0; i < 20000; ++i) {
        float x = uniform(random);
        if (i % 300 < 150) x *= 0.01f;                   // quiet stretches: old maxima must leave
        if (i % 977 == 0) x = kNaN;                      // counts as silence in the window
        window.push(x);
        // (position + 99) % 100 is position − 1 modulo 100, kept non-negative; that slot is fed to
        // the sliding maximum.
        largest.Push(window.squares[size_t((window.position + 99) % 100)]);
        // A rebuild partway through must leave the structure agreeing with the window.
        if (i == 5000) largest.Rebuild(window);
        float scan = 0.0f;
        for (float s : window.squares) scan = std::max(scan, s);
        // Exact equality: the sliding maximum must return the same float as a linear scan of all
        // 100 squares.
        ASSERT_EQ(largest.Max(), scan) << i;
    }
}

// The envelope object and the free step function run on the same RMS levels across 300 calls of 1
// to 512 samples, with loudness from 0.01 to 100 and quiet tails; eOurs and eTheirs carry each
// envelope between calls.
TEST(Compressor, ItsEnvelopeIsTheFollowersWithinRounding) {
    std::mt19937 random(3);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    for (float attackSeconds : {0.0f, 0.002f, 0.05f, 0.5f}) {
        SCOPED_TRACE(attackSeconds);
        float const attack = vok::CompressorAttack(attackSeconds, 48000.0f);
        float const release = vok::CompressorRelease(0.05f, 48000.0f);
        vok::CompressorEnvelope ours;
        ours.SetAttack(attack);
        vok::EnvelopeWindow window;
        window.clear();
        float eOurs = 0.0f, eTheirs = 0.0f;
        std::vector<float> a(512), b(512);
        for (int call = 0; call < 300; ++call) {
            int32_t const n = 1 + int32_t(random() % 512);
            float const loudness = std::pow(10.0f, 2.0f * uniform(random));
            for (int32_t i = 0; i < n; ++i) {
                window.push(loudness * uniform(random) * (i % 97 < 60 ? 1.0f : 0.05f));
                float const level = window.rms();
                ours.Step(level, eOurs, release, a.data(), i);
                vok::EnvelopeStep(level, eTheirs, attack, release, b.data(), i);
            }
            // The two envelopes may differ only by rounding, 1e-4 relative, at every sample.
            for (int32_t i = 0; i < n; ++i) ASSERT_NEAR(a[size_t(i)] / b[size_t(i)], 1.0f, 1e-4f) << call << " " << i;
        }
    }
}

TEST(Compressor, ControlMapping) {
    // The threshold cases fit 10^(−3·p) with p clamped to [0, 1]: 1/3 gives 0.1, 3 gives 0.001,
    // and −1 and NaN give 1.
    EXPECT_NEAR(vok::CompressorThreshold(1.0f / 3.0f), 0.1f, 1e-6f);
    EXPECT_NEAR(vok::CompressorThreshold(3.0f), 0.001f, 1e-8f);
    EXPECT_EQ(vok::CompressorThreshold(-1.0f), 1.0f);
    EXPECT_EQ(vok::CompressorThreshold(kNaN), 1.0f);
    // The ratio is pin + 1 clamped to [1, 10], and NaN gives 1.
    EXPECT_EQ(vok::CompressorRatio(1.0f), 2.0f);
    EXPECT_EQ(vok::CompressorRatio(-4.0f), 1.0f);
    EXPECT_EQ(vok::CompressorRatio(40.0f), 10.0f);
    EXPECT_EQ(vok::CompressorRatio(kNaN), 1.0f);
    // Above the threshold the gain is (level/threshold)^(1/R − 1): (0.5/0.1)^(−0.5) = 0.4472. At
    // or below the threshold it is 1.
    EXPECT_NEAR(vok::CompressorGain(0.5f, 0.1f, 2.0f), 0.4472136f, 1e-6f);
    EXPECT_EQ(vok::CompressorGain(0.05f, 0.1f, 2.0f), 1.0f);
    // The attack factor is above 1 and the release factor below 1 at 10 ms. A NaN attack acts as
    // 0, and a 5 s release is held to the 1 s value.
    EXPECT_NEAR(vok::CompressorAttack(0.01f, 44100.0f), 1.01577f, 1e-5f);
    EXPECT_NEAR(vok::CompressorRelease(0.01f, 44100.0f), 0.98448f, 1e-5f);
    EXPECT_EQ(vok::CompressorAttack(kNaN, 44100.0f), vok::CompressorAttack(0.0f, 44100.0f));
    EXPECT_EQ(vok::CompressorRelease(5.0f, 44100.0f), vok::CompressorRelease(1.0f, 44100.0f));
}

// A 0.05 sine has an RMS near −29 dB, under the −20 dB threshold, so even with look-ahead 3 each
// output sample must equal the input at the same sample times LevelGain(0.75), with no reduction.
TEST(Compressor, BelowTheThresholdOnlyTheOutputGainActs) {
    using enum SemCompressor::Pin;
    DspHost host = CompressorHost();
    SetCompressor(host, SemCompressor::kRms, 3, 2.0f, 1.0f / 3.0f, 0.01f, 0.1f);
    host.setAudio(kGain, 0.75f, 0);
    host.streamAudio(kInput, vokt::Sine(441.0, 44100.0, 0.05f), 0);
    host.run(5000);
    for (int64_t t = 0; t < 5000; ++t) {
        ASSERT_EQ(host.output(kOutput)[size_t(t)], vokt::Sine(441.0, 44100.0, 0.05f)(t) * vok::LevelGain(0.75f)) << t;
        ASSERT_EQ(host.output(kGainReduction)[size_t(t)], 0.0f) << t;
    }
}

// ---------------------------------------------------------------------------------------
// Limiter

DspHost LimiterHost() { return vokt::Dsp(L"VokFxLimiter", {.sampleRate = 44100.0f, .blockSize = 64}); }

void SetLimiter(DspHost& host, int32_t mode, float gain, float limit, float attack, float release) {
    using enum SemLimiter::Pin;
    host.set(kOn, true, 0);
    host.set(kMode, mode, 0);
    host.setAudio(kGain, gain, 0);
    host.setAudio(kThreshold, limit, 0);
    host.setAudio(kAttack, attack, 0);
    host.setAudio(kRelease, release, 0);
}

// 40 trials alternate the two modes with random settings, on input that switches every 500 samples
// between ±0.5 noise and ±100 bursts. Output must never have the opposite sign to the input, and
// never exceed the input times the output gain (1e-6 relative slack).
TEST(Limiter, BurstsNeverFlipTheSignOrPassTheGain) {
    std::mt19937 random(11);
    std::uniform_real_distribution<float> uniform(0.0f, 1.0f);
    for (int trial = 0; trial < 40; ++trial) {
        int32_t const mode = trial % 2 == 0 ? SemLimiter::kThresholdMode : SemLimiter::kRatioMode;
        SCOPED_TRACE(testing::Message() << "trial " << trial << " mode " << mode);
        float const gainPin = uniform(random);
        DspHost host = LimiterHost();
        SetLimiter(host, mode, gainPin, uniform(random), uniform(random) * 0.3f, uniform(random));
        std::vector<float> input(8000);
        for (size_t t = 0; t < input.size(); ++t) {
            bool const burst = (t / 500) % 2 == 1;
            input[t] = (burst ? 100.0f : 0.5f) * (2.0f * uniform(random) - 1.0f);
        }
        host.streamAudio(SemLimiter::kInput, input, 0);
        host.run(int64_t(input.size()));
        float const gain = vok::LimiterGain(gainPin);
        std::vector<float> const& out = host.output(SemLimiter::kOutput);
        for (size_t t = 0; t < input.size(); ++t) {
            ASSERT_GE(out[t] * input[t], 0.0f) << t;
            ASSERT_LE(std::fabs(out[t]), std::fabs(input[t]) * gain * 1.000001f) << t;
        }
    }
}

// Gain pin 0.5 is unity, threshold pin 1 is 0.01, and attack pin 0 is the fastest attack.
TEST(Limiter, AnOvershootDrivesTheEnvelopeToZeroNotBelow) {
    // Input 10, threshold 0.01, attack 1: an unclamped envelope would reach about -4.
    DspHost host = LimiterHost();
    SetLimiter(host, SemLimiter::kThresholdMode, 0.5f, 1.0f, 0.0f, 0.5f);
    host.setAudio(SemLimiter::kInput, 10.0f, 0);
    host.run(1000);
    for (float v : host.output(SemLimiter::kOutput)) ASSERT_GE(v, 0.0f);
    EXPECT_LT(host.output(SemLimiter::kOutput).back(), 0.1f);
    EXPECT_NEAR(host.output(SemLimiter::kGainReduction).back(), 1.0f, 0.01f);
}

// Threshold pin 0 lets an input of 1 through untouched. A step to 4 with attack 1 is fully cut at
// the first sample. In ratio mode drive 10 leaves 1/(1 + 10) of the input, so the reduction is
// 10/11.
TEST(Limiter, Envelopes) {
    struct Case {
        char const* name;
        int32_t mode;
        float limit;
        float input;
        size_t at;        // the sample looked at
        float out;        // output there, gain 1
        float reduction;  // gain reduction there
    };
    for (Case c : {Case{"below the threshold", SemLimiter::kThresholdMode, 0.0f, 1.0f, 1999, 1.0f, 0.0f},
                   Case{"a step to 4 with attack 1", SemLimiter::kThresholdMode, 0.0f, 4.0f, 0, 0.0f, 1.0f},
                   Case{"ratio, drive 10", SemLimiter::kRatioMode, 1.0f, 1.0f, 1999, 1.0f / 11.0f, 10.0f / 11.0f}}) {
        SCOPED_TRACE(c.name);
        DspHost host = LimiterHost();
        SetLimiter(host, c.mode, 0.5f, c.limit, 0.0f, 0.5f);
        host.setAudio(SemLimiter::kInput, c.input, 0);
        host.run(2000);
        EXPECT_NEAR(host.output(SemLimiter::kOutput)[c.at], c.out, 1e-4f);
        EXPECT_NEAR(host.output(SemLimiter::kGainReduction)[c.at], c.reduction, 1e-4f);
    }
    // The output gain cases fit 10^(1 − 2p) with p clamped above at 1: 0 gives 10, 0.5 gives 1 and
    // 1 gives 0.1; NaN gives 10.
    EXPECT_NEAR(vok::LimiterGain(0.0f), 10.0f, 1e-5f);
    EXPECT_NEAR(vok::LimiterGain(0.5f), 1.0f, 1e-6f);
    EXPECT_NEAR(vok::LimiterGain(1.0f), 0.1f, 1e-7f);
    EXPECT_NEAR(vok::LimiterGain(7.0f), 0.1f, 1e-7f);
    EXPECT_NEAR(vok::LimiterGain(kNaN), 10.0f, 1e-5f);
    EXPECT_NEAR(vok::LimiterThreshold(1.0f), 0.01f, 1e-8f);
    EXPECT_NEAR(vok::LimiterDrive(0.0f), 0.1f, 1e-7f);
    EXPECT_NEAR(vok::LimiterDrive(1.0f), 10.0f, 1e-5f);
    EXPECT_EQ(vok::LimiterAttack(-3.0f), 1.0f);
    EXPECT_NEAR(vok::LimiterRelease(1.0f), 1e-5f, 1e-10f);
    // With NaN as the second argument the threshold step returns 1 and the ratio step 0.
    EXPECT_EQ(vok::LimiterThresholdStep(1.0f, kNaN, 0.5f, 1.0f, 0.01f), 1.0f);
    EXPECT_EQ(vok::LimiterRatioStep(0.5f, kNaN, 1.0f, 1.0f, 0.01f), 0.0f);  // recovers from 0
}

// ±50 bursts for 4096 samples pull the envelope down; three seconds of silence follow, until the
// module is asleep.
TEST(Limiter, AWakeKeepsTheEnvelopeItSleptWith) {
    using enum SemLimiter::Pin;
    // A loud burst pulls the envelope down; the release (1e-5 per sample) is slow.
    DspHost host = LimiterHost();
    SetLimiter(host, SemLimiter::kThresholdMode, 0.5f, 0.0f, 0.0f, 1.0f);
    host.streamAudio(kInput, [](int64_t t) { return t % 2 ? 50.0f : -50.0f; }, 0);
    host.setAudio(kInput, 0.0f, 4096);
    host.run(4096 + 3 * 44100);
    ASSERT_TRUE(host.asleep());
    // On waking, an input of 0.5 must come out between 0 and 0.4, so the envelope from before
    // sleep is still applied.
    host.setAudio(kInput, 0.5f);
    host.run(64);
    float const out = host.output(kOutput).back();
    EXPECT_GT(out, 0.0f);
    EXPECT_LT(out, 0.4f);  // a fresh envelope would give 0.5
}

// ---------------------------------------------------------------------------------------
// De-esser

DspHost DeessHost() { return vokt::Dsp(L"VokFxDeess", {.sampleRate = 44100.0f, .blockSize = 64}); }

void SetDeess(DspHost& host, float threshold, float split, float sensitivity) {
    using enum SemDeess::Pin;
    host.set(kOn, true, 0);
    host.setAudio(kThreshold, threshold, 0);
    host.setAudio(kSplit, split, 0);
    host.setAudio(kSensitivity, sensitivity, 0);
    host.setAudio(kLevel, 0.5f, 0);
}

// Threshold pin 1 turns nothing down; level 0.5 here halves the signal, so each sample must be
// within 1e-6 of half the input.
TEST(Deess, WithNothingTurnedDownTheOutputIsHalfTheInput) {
    DspHost host = DeessHost();
    SetDeess(host, 1.0f, 0.5f, 0.5f);
    host.streamAudio(SemDeess::kInput, vokt::WhiteNoise(2, 0.5f), 0);
    host.run(10000);
    for (int64_t t = 0; t < 10000; ++t)
        ASSERT_NEAR(host.output(SemDeess::kOutput)[size_t(t)], 0.5f * vokt::WhiteNoise(2, 0.5f)(t), 1e-6f) << t;
}

// Threshold 0 with a 0.8 sine: at 9 kHz the output must be cut by between 6 and 40 dB relative to
// half the input's RMS (0.4/√2), and at 150 Hz it must stay within ±1 dB.
TEST(Deess, HighTonesAreTurnedDownAndLowOnesPass) {
    struct Case {
        double frequency;
        double minDb, maxDb;  // output against half the input
    };
    for (Case c : {Case{9000.0, -40.0, -6.0}, Case{150.0, -1.0, 1.0}}) {
        SCOPED_TRACE(c.frequency);
        DspHost host = DeessHost();
        SetDeess(host, 0.0f, 0.5f, 0.5f);
        host.streamAudio(SemDeess::kInput, vokt::Sine(c.frequency, 44100.0, 0.8f), 0);
        host.run(20000);
        double const db = 20.0 * std::log10(Rms(host.output(SemDeess::kOutput), 10000, 20000) / (0.4 / std::numbers::sqrt2));
        EXPECT_GT(db, c.minDb);
        EXPECT_LT(db, c.maxDb);
    }
}

TEST(Deess, ControlMapping) {
    // The 512-entry table fits 10^(−3 + 3k/512): entry 0 is 0.001, entry 256 is 10^−1.5 = 0.0316,
    // and entry 511 is 10^−0.006 = 0.9866.
    float const* table = vok::DeessThresholdTable();
    EXPECT_NEAR(table[0], 0.001f, 1e-9f);
    EXPECT_NEAR(table[256], 0.0316228f, 1e-6f);
    EXPECT_NEAR(table[511], 0.9866f, 1e-4f);
    // The control picks an entry: 0.5 picks 256, NaN picks 0, and huge values pick the last entry.
    EXPECT_EQ(vok::DeessThreshold(0.5f), table[256]);
    EXPECT_EQ(vok::DeessThreshold(kNaN), table[0]);
    EXPECT_EQ(vok::DeessThreshold(1e30f), table[511]);
    // The split cases fit 0.05 + 0.94·v²: 0.5 gives 0.05 + 0.235 = 0.285.
    EXPECT_NEAR(vok::DeessSplit(0.0f), 0.05f, 1e-7f);
    EXPECT_NEAR(vok::DeessSplit(1.0f), 0.99f, 1e-7f);
    EXPECT_NEAR(vok::DeessSplit(0.5f), 0.285f, 1e-7f);
    // The table is built once, whichever thread asks first.
    std::vector<std::thread> threads;
    std::vector<float const*> seen(8);
    // Eight threads ask for the table at once, and all must get the same pointer as the first
    // call.
    for (size_t k = 0; k < seen.size(); ++k) threads.emplace_back([&seen, k] { seen[k] = vok::DeessThresholdTable(); });
    for (std::thread& t : threads) t.join();
    for (float const* p : seen) EXPECT_EQ(p, table);
}

// ---------------------------------------------------------------------------------------
// Transient shaper

DspHost TransientHost() { return vokt::Dsp(L"VokFxTransient", {.sampleRate = 44100.0f, .blockSize = 64}); }

void SetTransient(DspHost& host, float attack, float sustain, float tone) {
    using enum SemTransient::Pin;
    host.set(kOn, true, 0);
    host.setAudio(kAttack, attack, 0);
    host.setAudio(kSustain, sustain, 0);
    // Both follower controls are fixed at 0.5, so the cases below vary only attack, sustain and
    // tone.
    host.setAudio(kAttackRelease, 0.5f, 0);
    host.setAudio(kSustainAttack, 0.5f, 0);
    host.setAudio(kTone, tone, 0);
    host.setAudio(kLevel, 0.5f, 0);
}

// Noise bursts of 4410 samples with as long a silence between them (streaming).
float Bursts(int64_t t) { return (t / 4410) % 2 == 0 ? vokt::WhiteNoise(6, 0.5f)(t) : 0.0f; }

// Attack 0 and sustain 0 are neutral: output must equal the input exactly and the modulation must
// stay 0.
TEST(Transient, NeutralSettingsPassTheInput) {
    DspHost host = TransientHost();
    SetTransient(host, 0.0f, 0.0f, 0.5f);
    host.streamAudio(SemTransient::kInput, Bursts, 0);
    host.run(20000);
    for (int64_t t = 0; t < 20000; ++t) {
        ASSERT_EQ(host.output(SemTransient::kOutput)[size_t(t)], Bursts(t)) << t;
        ASSERT_EQ(host.output(SemTransient::kModulation)[size_t(t)], 0.0f) << t;
    }
}

TEST(Transient, AttackBoostsOnsetsAndNegativeSustainCutsTails) {
    DspHost attack = TransientHost();
    SetTransient(attack, 0.5f, 0.0f, 0.5f);
    DspHost sustain = TransientHost();
    SetTransient(sustain, 0.0f, -0.5f, 0.5f);
    for (DspHost* h : {&attack, &sustain}) {
        h->streamAudio(SemTransient::kInput, Bursts, 0);
        h->run(4 * 4410);
    }
    std::vector<float> const& rise = attack.output(SemTransient::kModulation);
    // The second burst starts at 2·4410 = 8820; attack 0.5 must push the modulation above 0.05
    // within its first 200 samples.
    EXPECT_GT(*std::max_element(rise.begin() + 2 * 4410, rise.begin() + 2 * 4410 + 200), 0.05f);
    std::vector<float> input(4 * 4410);
    for (size_t t = 0; t < input.size(); ++t) input[t] = Bursts(int64_t(t));
    // Over the first 300 samples of that burst, the output RMS must exceed 1.2 times the input
    // RMS.
    EXPECT_GT(Rms(attack.output(SemTransient::kOutput), 2 * 4410, 2 * 4410 + 300), 1.2 * Rms(input, 2 * 4410, 2 * 4410 + 300));
    std::vector<float> const& tail = sustain.output(SemTransient::kModulation);
    // 3·4410 + 500 = 13730, 500 samples after the second burst stops at 13230, where negative
    // sustain must give negative modulation.
    EXPECT_LT(tail[3 * 4410 + 500], 0.0f);  // after the second burst ended
}

TEST(Transient, ControlMapping) {
    // Tone 1 gives coefficients −0.8, 0.2 and 1, while tone 0.5 gives 1, 0 and 0.
    vok::TransientTone const high = vok::TransientToneCoefficients(1.0f);
    EXPECT_NEAR(high.k1, -0.8f, 1e-6f);
    EXPECT_NEAR(high.k2, 0.2f, 1e-6f);
    EXPECT_EQ(high.k3, 1.0f);
    vok::TransientTone const flat = vok::TransientToneCoefficients(0.5f);
    EXPECT_NEAR(flat.k1, 1.0f, 1e-6f);
    EXPECT_NEAR(flat.k2, 0.0f, 1e-6f);
    EXPECT_EQ(flat.k3, 0.0f);
    // Sustain-attack values of −1 and NaN both give 1, and attack-release −1 gives 0.99.
    EXPECT_EQ(vok::TransientSustainAttack(-1.0f), 1.0f);
    EXPECT_EQ(vok::TransientSustainAttack(kNaN), 1.0f);
    EXPECT_NEAR(vok::TransientAttackRelease(-1.0f), 0.99f, 1e-7f);
    EXPECT_NEAR(vok::TransientAttack(0.5f).second, 1e-4f, 1e-9f);
    // Sustain −0.5 gives a first coefficient of 1 − 10^−3.15. At attack 0 both members of the pair
    // are equal.
    EXPECT_NEAR(vok::TransientSustain(-0.5f).first, 1.0f - std::pow(10.0f, -3.15f), 1e-7f);
    vok::TransientPair const neutral = vok::TransientAttack(0.0f);
    EXPECT_EQ(neutral.first, neutral.second);
}

}  // namespace
