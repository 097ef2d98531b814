// The reverb: its decay time against the comb theory and STK's FreeVerb (Schroeder integration),
// damping 1 ending a tail, a tail still on its way to the outputs at a sleep check, and the
// control mapping.
#include <gtest/gtest.h>

#include <FreeVerb.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

#include "modules/sound/reverb.h"
#include "sound/soundkit.h"
#include "support/hosts.h"

namespace {

using enum SemReverb::Pin;
using vok::host::DspHost;

// The decay time in samples (60 dB) of an impulse response: its Schroeder-integrated energy
// fitted by a straight line between -5 and -35 dB.
double DecaySamples(std::vector<double> const& h) {
    std::vector<double> energy(h.size() + 1, 0.0);
    for (size_t i = h.size(); i-- > 0;) energy[i] = energy[i + 1] + h[i] * h[i];
    double sx = 0, sy = 0, sxx = 0, sxy = 0, n = 0;
    for (size_t i = 0; i < h.size(); ++i) {
        double const db = 10.0 * std::log10(energy[i] / energy[0]);
        if (db > -5.0 || db < -35.0) continue;
        double const x = double(i);
        sx += x, sy += db, sxx += x * x, sxy += x * db, n += 1;
    }
    double const slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);  // dB per sample
    return -60.0 / slope;
}

// The left output of the reverb, wet only (mix 1, width 1, level gain 1), for an impulse into
// the left input.
std::vector<double> ReverbImpulse(float rate, int32_t preset, float room, double seconds) {
    DspHost host = vokt::Dsp(L"VokFxReverb", {.sampleRate = rate, .blockSize = 256});
    host.set(kOn, true, 0);
    host.set(kSize, preset, 0);
    host.setAudio(kRoom, room, 0);
    host.setAudio(kDamping, 0.0f, 0);
    host.setAudio(kWidth, 1.0f, 0);
    host.setAudio(kMix, 1.0f, 0);
    host.setAudio(kLevel, 0.5f, 0);
    host.setAudio(kPreDelay, 0.0f, 0);
    host.streamAudio(kLeft, vokt::Impulse(0), 0);  // then zeros, streaming: no sleep
    host.setAudio(kRight, 0.0f, 0);
    auto const samples = int64_t(seconds * double(rate));
    host.run(samples);
    std::vector<float> const& out = host.output(kOutLeft);
    return {out.begin(), out.end()};
}

double MeanCombSeconds(int32_t preset, float rate) {
    float const factor = vok::ReverbSizeFactor(preset, rate);
    double sum = 0.0;
    for (int32_t base : vok::kReverbCombLengths) sum += vok::ReverbLength(base, factor);
    return sum / double(vok::kReverbCombs) / double(rate);
}

TEST(Reverb, DecayTimeAtPresetThreeIsAboutOnePointFourSeconds) {
    double const seconds = DecaySamples(ReverbImpulse(44100.0f, 3, 0.5f, 5.0)) / 44100.0;
    EXPECT_NEAR(seconds, 1.38, 1.38 * 0.05);
}

TEST(Reverb, DecayTimeFollowsTheCombTheory) {
    for (float room : {0.2f, 0.5f, 0.9f}) {
        SCOPED_TRACE(room);
        double const g = vok::ReverbFeedback(room);
        double const theory = 3.0 * MeanCombSeconds(3, 44100.0f) / -std::log10(g);
        double const measured = DecaySamples(ReverbImpulse(44100.0f, 3, room, 2.5 * theory + 0.5)) / 44100.0;
        EXPECT_NEAR(measured / theory, 1.0, 0.08) << measured << " s against " << theory << " s";
    }
}

TEST(Reverb, DecayMatchesStkFreeVerbWithTheSameLengths) {
    // At 62.5 kHz preset 2 has the factor 1: the lengths STK's FreeVerb uses at 44.1 kHz.
    EXPECT_EQ(vok::ReverbLength(1116, vok::ReverbSizeFactor(2, 62500.0f)), 1116);
    EXPECT_EQ(vok::ReverbLength(1617 + 23, vok::ReverbSizeFactor(2, 62500.0f)), 1640);
    stk::Stk::setSampleRate(44100.0);
    for (float room : {0.5f, 0.9f}) {
        SCOPED_TRACE(room);
        stk::FreeVerb peer;
        peer.setEffectMix(1.0);
        peer.setWidth(1.0);
        peer.setDamping(0.0);
        peer.setRoomSize(room);
        std::vector<double> theirs(room > 0.8f ? 400000 : 150000);
        for (size_t i = 0; i < theirs.size(); ++i) theirs[i] = peer.tick(i == 0 ? 1.0 : 0.0, 0.0, 0);
        double const ours = DecaySamples(ReverbImpulse(62500.0f, 2, room, double(theirs.size()) / 62500.0));
        EXPECT_NEAR(ours / DecaySamples(theirs), 1.0, 0.05);
    }
}

TEST(Reverb, DampingOneDuringATailEndsItInExactZeros) {
    DspHost host = vokt::Dsp(L"VokFxReverb", {.sampleRate = 44100.0f, .blockSize = 64});
    host.set(kOn, true, 0);
    host.set(kSize, 3, 0);
    host.setAudio(kRoom, 0.9f, 0);
    host.setAudio(kDamping, 0.3f, 0);
    host.setAudio(kMix, 1.0f, 0);
    host.setAudio(kLevel, 0.5f, 0);
    host.streamAudio(kLeft, vokt::WhiteNoise(3, 0.5f), 0);
    host.streamAudio(kRight, [](int64_t) { return 0.0f; }, 0);
    host.streamAudio(kLeft, [](int64_t) { return 0.0f; }, 4410);  // streaming silence: no sleep
    host.setAudio(kDamping, 1.0f, 13230);
    host.run(44100 * 5);
    for (int32_t pin : {kOutLeft, kOutRight}) {
        std::vector<float> const& out = host.output(pin);
        EXPECT_NE(out[13000], 0.0f);
        for (size_t t = out.size() - 44100; t < out.size(); ++t) ASSERT_EQ(out[t], 0.0f) << t;
        EXPECT_TRUE(host.isStreaming(pin));
    }
}

TEST(Reverb, ABurstJustBeforeASleepCheckKeepsItsTail) {
    // The input stops streaming as a check span begins (checks at spans 1, 692, ... of 64
    // samples) while the burst's sound is still inside the reverb: the tail must play as it does
    // for an input that keeps streaming.
    constexpr int64_t kStop = 692 * 64;
    struct Case {
        char const* name;
        int32_t size;
        float damping, preDelay;
        int64_t burstEnd;
        bool onlyPreDelayHolds;  // the outputs and every other line are silent at the check
    };
    Case const cases[] = {
        {"in the combs, no pre-delay", 2, 0.3f, 0.0f, kStop, false},
        {"in the combs and a 250 ms pre-delay", 2, 0.3f, 1.0f, kStop, false},
        // Damping 1 makes the combs plain delays and the short preset's all-passes have died
        // away: 4000 samples after the burst it is all inside the 11025-sample pre-delay.
        {"in the pre-delay alone", 0, 1.0f, 1.0f, kStop - 4000, true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        auto render = [&](bool inputStops) {
            DspHost host = vokt::Dsp(L"VokFxReverb", {.sampleRate = 44100.0f, .blockSize = 64});
            host.set(kOn, true, 0);
            host.set(kSize, c.size, 0);
            host.setAudio(kRoom, 0.8f, 0);
            host.setAudio(kDamping, c.damping, 0);
            host.setAudio(kPreDelay, c.preDelay, 0);
            host.setAudio(kMix, 0.5f, 0);
            host.setAudio(kLevel, 0.5f, 0);
            int64_t const burstEnd = c.burstEnd;
            for (int32_t in : {kLeft, kRight}) {
                host.streamAudio(in, [burstEnd](int64_t t) { return t >= burstEnd - 256 && t < burstEnd ? vokt::WhiteNoise(4, 0.5f)(t) : 0.0f; }, 0);
                if (inputStops) host.setAudio(in, 0.0f, kStop);
            }
            host.run(kStop + 22050);
            return std::pair{host.output(kOutLeft), host.output(kOutRight)};
        };
        auto const [left, right] = render(true);
        auto const [leftStreaming, rightStreaming] = render(false);
        if (c.onlyPreDelayHolds) {
            for (size_t t = size_t(kStop); t < size_t(kStop + 64); ++t)
                ASSERT_TRUE(leftStreaming[t] == 0.0f && rightStreaming[t] == 0.0f) << t;
        }
        float worst = 0.0f, loudest = 0.0f;
        for (size_t t = size_t(kStop); t < left.size(); ++t) {
            worst = std::max({worst, std::fabs(left[t] - leftStreaming[t]), std::fabs(right[t] - rightStreaming[t])});
            loudest = std::max(loudest, std::fabs(leftStreaming[t]));
        }
        EXPECT_GT(loudest, 0.01f);
        EXPECT_EQ(worst, 0.0f);
    }
}

TEST(Reverb, ControlMapping) {
    // Preset 0 at 44.1 kHz: factor 0.1764, left combs truncated.
    float const factor = vok::ReverbSizeFactor(0, 44100.0f);
    EXPECT_NEAR(factor, 0.1764f, 1e-6f);
    std::vector<int32_t> const expected = {196, 209, 225, 239, 250, 263, 274, 285};
    for (size_t k = 0; k < expected.size(); ++k) EXPECT_EQ(vok::ReverbLength(vok::kReverbCombLengths[k], factor), expected[k]);
    EXPECT_EQ(vok::ReverbSizeFactor(9, 44100.0f), vok::ReverbSizeFactor(4, 44100.0f));
    EXPECT_EQ(vok::ReverbSizeFactor(-3, 44100.0f), vok::ReverbSizeFactor(0, 44100.0f));
    EXPECT_EQ(vok::ReverbLength(1116, std::numeric_limits<float>::quiet_NaN()), 0);

    struct Room {
        float room, feedback;
    };
    for (Room r : {Room{-1.0f, 0.7f}, Room{2.0f, 0.98f}, Room{0.5f, 0.84f}, Room{std::numeric_limits<float>::quiet_NaN(), 0.7f}})
        EXPECT_NEAR(vok::ReverbFeedback(r.room), r.feedback, 1e-6f) << r.room;

    vok::ReverbMix const full = vok::ReverbMixGains(1.0f, 1.0f);
    EXPECT_EQ(full.wet1, 3.0f);
    EXPECT_EQ(full.wet2, 0.0f);
    EXPECT_EQ(full.dry, 0.0f);
    vok::ReverbMix const none = vok::ReverbMixGains(0.3f, 0.0f);
    EXPECT_EQ(none.wet1 + none.wet2, 0.0f);
    EXPECT_EQ(none.dry, 1.0f);
}

TEST(Reverb, MixZeroGivesTheDryInputTimesTheLevel) {
    DspHost host = vokt::Dsp(L"VokFxReverb", {.sampleRate = 48000.0f, .blockSize = 64});
    host.set(kOn, true, 0);
    host.set(kSize, 2, 0);
    host.setAudio(kRoom, 0.8f, 0);
    host.setAudio(kMix, 0.0f, 0);
    host.setAudio(kLevel, 0.75f, 0);
    host.streamAudio(kLeft, vokt::WhiteNoise(1, 0.5f), 0);
    host.streamAudio(kRight, vokt::WhiteNoise(2, 0.5f), 0);
    host.run(5000);
    float const gain = vok::LevelGain(0.75f);
    EXPECT_NEAR(gain, std::pow(10.0f, 2.0f * 383.0f / 512.0f - 1.0f), 1e-5f);  // entry 383 (383.25)
    for (int64_t t = 0; t < 5000; ++t) {
        ASSERT_EQ(host.output(kOutLeft)[size_t(t)], vokt::WhiteNoise(1, 0.5f)(t) * gain) << t;
        ASSERT_EQ(host.output(kOutRight)[size_t(t)], vokt::WhiteNoise(2, 0.5f)(t) * gain) << t;
    }
}

}  // namespace
