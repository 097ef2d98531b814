// The ADSR envelope: segment lengths against the time curve, the stale-coefficient case kept from
// graph start, edges at audio rate, sustain 0, the streaming-control routine against the
// per-sample setters, sleep and waking on a streaming gate, and hostile controls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <limits>
#include <vector>

#include "foundation/curves.h"
#include "modules/sound/adsr.h"
#include "sound/soundkit.h"
#include "support/hosts.h"
#include "platform/gmpi/factory.h"

namespace {

using enum SemADSR::Pin;
using Env = vok::AdsrEnvelope;

// The time curve from its definition, in double: (Exp[nearest(v x 511)] x 9.998 + 0.002) x rate.
double ExpectedSteps(double v, double sampleRate) {
    double const i = std::nearbyint(std::clamp(v, 0.0, 1.0) * 511.0);
    double const exp = 1.0 - (1.0 - std::exp(-3.0 * (1.0 - i / 512.0))) * 1.0523957;
    return (exp * 9.998 + 0.002) * sampleRate;
}

// First index at or after `from` where out equals the value; out.size() when none.
size_t FirstAt(std::vector<float> const& out, size_t from, float value) {
    for (size_t i = from; i < out.size(); ++i)
        if (out[i] == value) return i;
    return out.size();
}

// Constant controls, the curve pin, level 1, gate low.
std::unique_ptr<vok::host::DspHost> MakeAdsr(float sampleRate, int32_t curve, float attack, float decay, float sustain, float release,
                            int32_t blockSize = 512) {
    auto owner = std::make_unique<vok::host::DspHost>(MP_GetFactory, L"VokADSR", vok::host::DspHostOptions{.sampleRate = sampleRate, .blockSize = blockSize});
    auto& host = *owner;
    host.set(kCurve, curve, 0);
    host.setAudio(kGate, 0.0f, 0);
    host.setAudio(kTrigger, 0.0f, 0);
    host.setAudio(kAttack, attack, 0);
    host.setAudio(kDecay, decay, 0);
    host.setAudio(kSustain, sustain, 0);
    host.setAudio(kRelease, release, 0);
    host.setAudio(kLevel, 1.0f, 0);
    return owner;
}

// The rates applied again after the curve pin, so that they hold under its ratio.
void ResendRates(vok::host::DspHost& host, float attack, float decay, float release, int64_t at) {
    host.setAudio(kAttack, attack, at);
    host.setAudio(kDecay, decay, at);
    host.setAudio(kRelease, release, at);
}

double Tolerance(double expected, double control, double sampleRate) {
    if (expected < 0.1 * sampleRate) return 2.0;
    return expected * (control <= 0.5 ? 0.015 : 0.04);
}

TEST(Adsr, SegmentsLastTheirTimeCurveAtEveryRate) {
    for (float rate : {44100.0f, 48000.0f, 96000.0f}) {
        for (float control : {0.0f, 0.05f, 0.1f, 0.2f, 0.35f, 0.5f, 0.75f, 1.0f}) {
            SCOPED_TRACE(testing::Message() << rate << " Hz, control " << control);
            double const expected = ExpectedSteps(control, rate);
            auto const room = int64_t(expected * 1.05) + 16;
            // Attack 0 -> 1, then release 1 -> 0 (sustain 1: the decay ends at once).
            auto hostOwner = MakeAdsr(rate, SemADSR::kCurved, control, control, 1.0f, control);
            auto& host = *hostOwner;
            ResendRates(host, control, control, control, 1);
            host.setAudio(kGate, 1.0f, 2);
            host.setAudio(kGate, 0.0f, 2 + room);
            host.run(2 + 2 * room);
            std::vector<float> const& out = host.output(kOutput);
            size_t const top = FirstAt(out, 2, 1.0f);
            size_t const bottom = FirstAt(out, size_t(2 + room), 0.0f);
            ASSERT_LT(bottom, out.size());
            double const attack = double(top - 2 + 1), release = double(bottom - size_t(2 + room) + 1);
            EXPECT_NEAR(attack, expected, Tolerance(expected, control, rate));
            EXPECT_NEAR(release, expected, Tolerance(expected, control, rate));
            if (rate == 44100.0f && control == 0.0f) {
                EXPECT_EQ(attack, 89.0);
            }
            for (float sample : out) ASSERT_TRUE(sample >= 0.0f && sample <= 1.0f);
        }
    }
}

TEST(Adsr, TheLongestSegmentsEndAtTheHighestRates) {
    // Ten seconds at 192 kHz: near its end the attack moves the value by less than half a
    // single-precision step per sample, where a single-precision envelope stops short of 1.
    vok::VuravidarCurve::BuildTableExp();
    for (double ratio : {Env::kCurvedRatio, Env::kStraightRatio}) {
        SCOPED_TRACE(ratio);
        Env env;
        env.Reset(192000.0f);
        env.SetCurveRatio(ratio);
        env.SetAttackRate(1.0f, 192000.0f);
        env.SetReleaseRate(1.0f, 192000.0f);
        double const expected = ExpectedSteps(1.0, 192000.0);
        env.Edges(true, false);
        int64_t steps = 0;
        while (env.state == Env::kAttack && steps < 3 * int64_t(expected)) {
            env.Step();
            ++steps;
        }
        EXPECT_NEAR(double(steps), expected, 2.0);
        env.Edges(false, false);
        steps = 0;
        while (env.state != Env::kIdle && steps < 3 * int64_t(expected)) {
            env.Step();
            ++steps;
        }
        EXPECT_NEAR(double(steps), expected, 2.0);
    }
}

TEST(Adsr, DecayToSustainZeroLastsItsTime) {
    for (float control : {0.0f, 0.1f, 0.3f, 0.5f, 0.8f}) {
        SCOPED_TRACE(control);
        double const expected = ExpectedSteps(control, 48000.0);
        auto hostOwner = MakeAdsr(48000.0f, SemADSR::kCurved, 0.0f, control, 0.0f, 0.0f);
        auto& host = *hostOwner;
        ResendRates(host, 0.0f, control, 0.0f, 1);
        host.setAudio(kGate, 1.0f, 2);
        host.run(2 + 200 + int64_t(expected * 1.05));
        std::vector<float> const& out = host.output(kOutput);
        size_t const top = FirstAt(out, 2, 1.0f);
        size_t const bottom = FirstAt(out, top, 0.0f);
        ASSERT_LT(bottom, out.size());
        EXPECT_NEAR(double(bottom - top), expected, Tolerance(expected, control, 48000.0));
        // Sustain 0 is sustain, not idle: the fall releases from 0 at once.
        EXPECT_EQ(host.module<SemADSR>()->envelope().state, Env::kSustain);
    }
}

TEST(Adsr, RatesAppliedBeforeTheCurvePinAtGraphStartKeepTheirOldCoefficients) {
    // At graph start the rates go in under the ratios of open (0.2 and 0.01), then the curve pin
    // (not 1: ratio 2.0) changes only the bases: the attack ends after ln 1.5 / ln 6 of its count
    // and the release after ln 1.5 / ln 101.
    float const control = 0.5f;
    double const count = ExpectedSteps(control, 44100.0);
    auto hostOwner = MakeAdsr(44100.0f, 0, control, control, 1.0f, control);
    auto& host = *hostOwner;
    host.setAudio(kGate, 1.0f, 1);
    int64_t const fall = 1 + int64_t(count * 0.3);
    host.setAudio(kGate, 0.0f, fall);
    host.run(fall + int64_t(count * 0.12));
    std::vector<float> const& out = host.output(kOutput);
    double const attack = double(FirstAt(out, 1, 1.0f) - 1 + 1);
    double const release = double(FirstAt(out, size_t(fall), 0.0f) - size_t(fall) + 1);
    double const attackShare = std::log(1.5) / std::log(6.0), releaseShare = std::log(1.5) / std::log(101.0);
    EXPECT_NEAR(attackShare, 0.2263, 1e-4);
    EXPECT_NEAR(releaseShare, 0.0879, 1e-4);
    EXPECT_NEAR(attack, attackShare * count, std::max(1.0, 0.01 * attackShare * count));
    EXPECT_NEAR(release, releaseShare * count, std::max(1.0, 0.01 * releaseShare * count));
}

TEST(Adsr, GateAndTriggerEdgesActAtTheirSamples) {
    struct Case {
        char const* name;
        std::vector<std::pair<int64_t, float>> gate, trigger;  // (time, level) steps, streamed
        int64_t attackAt, releaseAt;                           // -1: none expected
    };
    std::vector<Case> const cases = {
        {"gate up and down in one block", {{10, 1.0f}, {40, 0.0f}}, {}, 10, 40},
        {"trigger as a second gate", {}, {{5, 1.0f}, {50, 0.0f}}, 5, 50},
        {"a trigger fall releases with the gate high", {{3, 1.0f}}, {{20, 1.0f}, {30, 0.0f}}, 3, 30},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        auto hostOwner = MakeAdsr(44100.0f, SemADSR::kCurved, 0.5f, 0.5f, 0.5f, 0.5f, 64);
        auto& host = *hostOwner;
        auto steps = [](std::vector<std::pair<int64_t, float>> s) {
            return [s](int64_t t) {
                float level = 0.0f;
                for (auto [time, value] : s)
                    if (t >= time) level = value;
                return level;
            };
        };
        host.streamAudio(kGate, steps(c.gate), 0);
        host.streamAudio(kTrigger, steps(c.trigger), 0);
        host.run(64);
        std::vector<float> const& out = host.output(kOutput);
        for (int64_t i = 0; i < c.attackAt; ++i) ASSERT_EQ(out[size_t(i)], 0.0f) << i;
        EXPECT_GT(out[size_t(c.attackAt)], 0.0f);
        for (int64_t i = c.attackAt + 1; i < c.releaseAt; ++i) ASSERT_GE(out[size_t(i)], out[size_t(i - 1)]) << i;
        EXPECT_LT(out[size_t(c.releaseAt)], out[size_t(c.releaseAt - 1)]);
        for (int64_t i = c.releaseAt + 1; i < 64; ++i) ASSERT_LE(out[size_t(i)], out[size_t(i - 1)]) << i;
    }
}

TEST(Adsr, ATriggerRiseRestartsTheAttackFromTheCurrentValue) {
    auto hostOwner = MakeAdsr(44100.0f, SemADSR::kCurved, 0.0f, 0.3f, 0.5f, 0.3f, 64);
    auto& host = *hostOwner;
    ResendRates(host, 0.0f, 0.3f, 0.3f, 1);
    host.setAudio(kGate, 1.0f, 2);        // attack 89 samples, then a long decay towards 0.5
    host.setAudio(kTrigger, 1.0f, 2000);  // rises with the gate high
    host.run(2100);
    std::vector<float> const& out = host.output(kOutput);
    EXPECT_LT(out[1999], 1.0f);
    EXPECT_GT(out[1999], 0.5f);
    EXPECT_GT(out[2000], out[1999]);  // back up from where the decay was, not from 0
    EXPECT_EQ(FirstAt(out, 2000, 1.0f) < 2000 + 89, true);
}

TEST(Adsr, StreamingControlsGiveWhatThePerSampleSettersGive) {
    // Controls moving and holding in turns, the curve pin changing halfway, a gate pattern; the
    // routine skips setters whose control holds, which must not show.
    constexpr float kRate = 48000.0f;
    constexpr int64_t kLength = 24000;
    auto attack = [](int64_t t) { return (t / 500) % 2 ? 0.1f : float(t % 3000) / 30000.0f; };
    auto decay = [](int64_t t) { return 0.05f + 0.2f * float((t / 700) % 3); };
    auto sustain = [](int64_t t) { return (t / 300) % 4 ? 0.6f : 0.3f + float(t % 300) / 1000.0f; };
    auto release = [](int64_t t) { return t < 12000 ? 0.02f : float(t % 1000) / 10000.0f; };
    auto gate = [](int64_t t) { return (t % 5000) < 3000 ? 1.0f : 0.0f; };
    auto level = [](int64_t t) { return 0.5f + 0.5f * float(t % 100) / 100.0f; };

    auto host = vokt::Dsp(L"VokADSR", {.sampleRate = kRate, .blockSize = 97});
    host.set(kCurve, SemADSR::kCurved, 0);
    host.set(kCurve, 0, kLength / 2);
    host.streamAudio(kAttack, attack, 0);
    host.streamAudio(kDecay, decay, 0);
    host.streamAudio(kSustain, sustain, 0);
    host.streamAudio(kRelease, release, 0);
    host.streamAudio(kGate, gate, 0);
    host.setAudio(kTrigger, 0.0f, 0);
    host.streamAudio(kLevel, level, 0);
    host.run(kLength);

    vok::VuravidarCurve::BuildTableExp();
    Env reference;
    reference.Reset(kRate);
    for (int64_t t = 0; t < kLength; ++t) {
        if (t == 0) reference.SetCurveRatio(Env::kCurvedRatio);
        if (t == kLength / 2) reference.SetCurveRatio(Env::kStraightRatio);
        reference.Edges(gate(t) > 0.0f, false);
        reference.SetSustain(sustain(t));
        reference.SetDecayRate(decay(t), kRate);
        reference.SetAttackRate(attack(t), kRate);
        reference.SetReleaseRate(release(t), kRate);
        float const expected = level(t) * float(reference.Step());
        ASSERT_EQ(host.output(kOutput)[size_t(t)], expected) << t;
    }
}

TEST(Adsr, AnIdleOutputStopsStreamingAndAStreamingGateWakesIt) {
    auto hostOwner = MakeAdsr(44100.0f, SemADSR::kCurved, 0.0f, 0.0f, 1.0f, 0.0f, 64);
    auto& host = *hostOwner;
    // Held low for two seconds, then one short note on the streaming gate: no onSetPins comes.
    host.streamAudio(kGate, [](int64_t t) { return t >= 88200 && t < 88300 ? 1.0f : 0.0f; }, 0);
    host.run(88200 + 44100);
    std::vector<vok::host::StreamingChange> const changes = host.streaming(kOutput);
    ASSERT_GE(changes.size(), 3u);
    EXPECT_TRUE(changes[0].streaming);
    EXPECT_FALSE(changes[1].streaming);
    EXPECT_LT(changes[1].time, 88200);
    EXPECT_TRUE(changes[2].streaming);
    EXPECT_EQ(changes[2].time, 88200);
    EXPECT_GT(host.output(kOutput)[88210], 0.0f);
    // Idle again: stopped again, once.
    EXPECT_FALSE(changes.back().streaming);
    EXPECT_EQ(changes.size(), 4u);
}

TEST(Adsr, ConstantControlsLetTheHostSleepAndAGateWakesIt) {
    auto hostOwner = MakeAdsr(44100.0f, SemADSR::kCurved, 0.0f, 0.0f, 1.0f, 0.0f, 64);
    auto& host = *hostOwner;
    host.run(44100 * 2);
    EXPECT_TRUE(host.asleep());
    EXPECT_FALSE(host.isStreaming(kOutput));
    host.setAudio(kGate, 1.0f, -1);  // the attack of open's ratio under 0.01: about 2.6 x 88 samples
    host.run(400);
    EXPECT_TRUE(host.isStreaming(kOutput));
    EXPECT_EQ(host.output(kOutput).back(), 1.0f);
}

TEST(Adsr, HostileControlsLeaveAFiniteEnvelopeInRange) {
    float const nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    for (int32_t pin : {kAttack, kDecay, kSustain, kRelease}) {
        for (float bad : {nan, inf, -inf, 1e30f, -1e30f}) {
            SCOPED_TRACE(testing::Message() << "pin " << pin << " value " << bad);
            auto hostOwner = MakeAdsr(44100.0f, SemADSR::kCurved, 0.1f, 0.1f, 0.5f, 0.1f, 64);
            auto& host = *hostOwner;
            host.setAudio(pin, bad, 0);
            host.setAudio(kGate, 1.0f, 10);
            host.setAudio(kGate, 0.0f, 3000);
            host.setAudio(kGate, 1.0f, 5000);
            host.streamAudio(pin, [bad](int64_t t) { return t % 2 ? bad : 0.2f; }, 6000);
            host.setAudio(pin, 0.2f, 8000);
            host.run(12000);
            for (float sample : host.output(kOutput)) ASSERT_TRUE(sample >= 0.0f && sample <= 1.0f) << sample;
            Env const& env = host.module<SemADSR>()->envelope();
            EXPECT_TRUE(std::isfinite(env.sustain) && std::isfinite(env.decayBase) && std::isfinite(env.attackBase));
        }
    }
    // NaN sustain reads 0: the decay ends instead of staying NaN.
    auto hostOwner = MakeAdsr(44100.0f, SemADSR::kCurved, 0.0f, 0.0f, nan, 0.0f, 64);
    auto& host = *hostOwner;
    host.setAudio(kGate, 1.0f, 1);
    host.run(1000);
    EXPECT_EQ(host.output(kOutput).back(), 0.0f);
    EXPECT_EQ(host.module<SemADSR>()->envelope().state, Env::kSustain);
}

}  // namespace
