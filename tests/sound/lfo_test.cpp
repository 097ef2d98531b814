// The LFO: its rate from tempo, bar division and time signature; reset, run enables, tempo 0
// and negative tempi; blobs and garbage on its pins.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "modules/types/curveblobs.h"
#include "modules/sound/lfo.h"
#include "sound/soundkit.h"
#include "support/hosts.h"

namespace {

using enum SemLFO::Pin;
using vok::host::DspHost;

// Non-finite values fed to LfoIncrement and to the pins in the garbage test.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Running, amplitude 1, a waveform, a tempo and a cycle from the start.
void Start(DspHost& host, float tempo, int32_t division = 4, int32_t denominator = 4, int32_t numerator = 4,
         int32_t waveform = SemLFO::kTriangle) {
    // Every setting lands at sample 0, so any two hosts started this way have the same phase from
    // their first sample.
    host.set(kTempo, tempo, 0);
    host.set(kRun, true, 0);
    host.set(kRun2, true, 0);
    host.set(kDenominator, denominator, 0);
    host.set(kNumerator, numerator, 0);
    host.set(kDivision, division, 0);
    host.set(kWaveform, waveform, 0);
    // Amplitude is an audio pin and goes through setAudio, while the other pins take plain values
    // through set.
    host.setAudio(kAmplitude, 1.0f, 0);
}

// Counts steps from below zero to zero or above. That is one per cycle of a wave that swings
// around zero, so 120 crossings in 60 s means 2 Hz.
int64_t UpwardCrossings(std::vector<float> const& v) {
    int64_t count = 0;
    for (size_t i = 1; i < v.size(); ++i)
        if (v[i - 1] < 0.0f && v[i] >= 0.0f) ++count;
    return count;
}

// False as soon as one sample is NaN or infinite. An empty vector counts as finite.
bool AllFinite(std::vector<float> const& v) {
    for (float s : v)
        if (!std::isfinite(s)) return false;
    return true;
}

TEST(Lfo, CycleLengthFromDivisionAndTimeSignature) {
    struct Case {
        int32_t division, denominator, numerator;
        double beats;
    };
    // Division 2 is one bar of numerator x 4 / denominator beats, so 4/4 gives 4, 3/4 gives 3 and
    // 4/3 gives 16/3. Division 4 is one beat, even with a signature of 0 over -5. Divisions 6 and
    // 10 are a third and a thirty-second of a beat, and 0 is 16 beats. Divisions 11, -1 and int32
    // max fall back to one beat. In the last case, division 3 halves a bar: numerator int32 min
    // counts as 1, so 1 x 4 / 2147483647 / 2.
    for (Case c : {Case{4, 4, 4, 1.0}, Case{2, 4, 4, 4.0}, Case{2, 4, 3, 3.0}, Case{2, 3, 4, 16.0 / 3.0},
                   Case{0, 4, 4, 16.0}, Case{10, 4, 4, 0.03125}, Case{6, 4, 4, 0.333333333},
                   Case{4, 0, -5, 1.0},  // below 1 counts as 1
                   Case{11, 3, 4, 1.0}, Case{-1, 7, 2, 1.0}, Case{std::numeric_limits<int32_t>::max(), 1, 9, 1.0},
                   Case{3, std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min(), 2.0 / 2147483647.0}}) {
        SCOPED_TRACE(testing::Message() << c.division << " " << c.denominator << " " << c.numerator);
        EXPECT_NEAR(SemLFO::calcBarDivide(c.division, c.denominator, c.numerator), c.beats, 1e-15);
    }
    // The increment is cycles per sample. At 120 beats per minute, 48 kHz and a one-beat cycle it
    // is 120 / (48000 x 60), about 4.17e-5, and it is compared exactly.
    EXPECT_EQ(vok::LfoIncrement(120.0, 48000.0, 1.0), 120.0 / (48000.0 * 60.0));
    // A NaN or infinite tempo, and on the next line a zero sample rate, must give an increment of
    // exactly zero, not a non-finite step.
    for (double tempo : {double(kNaN), double(kInf), -double(kInf)}) EXPECT_EQ(vok::LfoIncrement(tempo, 48000.0, 1.0), 0.0);
    EXPECT_EQ(vok::LfoIncrement(120.0, 0.0, 1.0), 0.0);
}

TEST(Lfo, CountsItsCyclesOverAMinute) {
    // At 4000 samples per second, a minute is the 240000 samples run below.
    float const rate = 4000.0f;
    struct Case {
        int32_t division, denominator, numerator;
        double cycles;  // in 60 s at 120 beats per minute
    };
    // The expected cycles are 120 divided by the cycle length in beats. One beat gives 120, a 4/4
    // bar 30, a 3/4 bar 40, a 4/3 bar of 16/3 beats 22.5 and a third of a beat 360. Division 11
    // falls back to one beat, so it gives 120 in both signatures.
    for (Case c : {Case{4, 4, 4, 120.0}, Case{2, 4, 4, 30.0}, Case{2, 4, 3, 40.0}, Case{2, 3, 4, 22.5},
                   Case{11, 4, 4, 120.0}, Case{11, 7, 2, 120.0}, Case{6, 4, 4, 360.0}}) {
        SCOPED_TRACE(testing::Message() << c.division << " " << c.denominator << " " << c.numerator);
        DspHost host = vokt::Dsp(L"VokLFO", {.sampleRate = rate, .blockSize = 256});
        Start(host, 120.0f, c.division, c.denominator, c.numerator);
        host.run(int64_t(60 * rate));
        // The tolerance of one crossing allows for a partial cycle at either end of the minute.
        EXPECT_NEAR(double(UpwardCrossings(host.output(kOutput))), c.cycles, 1.0);
        EXPECT_TRUE(host.isStreaming(kOutput));
    }
}

TEST(Lfo, AResetHeldHighRestartsTheCycleOnce) {
    DspHost reset = vokt::Dsp(L"VokLFO", {.sampleRate = 4000.0f});
    DspHost fresh = vokt::Dsp(L"VokLFO", {.sampleRate = 4000.0f});
    Start(reset, 120.0f);
    Start(fresh, 120.0f);
    // Reset goes high at 1234 and stays high. Only that one step may restart the cycle; if the
    // held level kept restarting it, the output would stay at the start phase.
    reset.streamAudio(kReset, [](int64_t t) { return t >= 1234 ? 1.0f : 0.0f; }, 0);
    reset.run(1234 + 6000);
    fresh.run(6000);
    std::vector<float> const& out = reset.output(kOutput);
    // From sample 1234 on, the output must equal a fresh instance's first 6000 samples exactly, so
    // the restart lands on the very sample of the step.
    EXPECT_EQ(std::vector<float>(out.begin() + 1234, out.end()), fresh.output(kOutput));
}

TEST(Lfo, EitherEnableOffGivesZerosAndKeepsThePhase) {
    for (int32_t pin : {kRun, kRun2}) {
        SCOPED_TRACE(pin);
        DspHost paused = vokt::Dsp(L"VokLFO", {.sampleRate = 4000.0f});
        DspHost steady = vokt::Dsp(L"VokLFO", {.sampleRate = 4000.0f});
        Start(paused, 120.0f);
        Start(steady, 120.0f);
        // Off from 1000 to 3000, the output is zero. Afterwards it resumes from the phase it had
        // at 1000, so its samples from 3000 match a steady instance's from 1000.
        paused.set(pin, false, 1000);
        paused.set(pin, true, 3000);
        paused.run(6000);
        steady.run(4000);
        std::vector<float> const& out = paused.output(kOutput);
        for (size_t i = 1000; i < 3000; ++i) ASSERT_EQ(out[i], 0.0f) << i;
        auto const changes = paused.streaming(kOutput);
        // Three streaming changes: the first at the start, then off at 1000 and back on at 3000.
        ASSERT_EQ(changes.size(), 3u);
        EXPECT_EQ(changes[1].time, 1000);
        EXPECT_FALSE(changes[1].streaming);
        EXPECT_EQ(changes[2].time, 3000);
        std::vector<float> const& ref = steady.output(kOutput);
        EXPECT_EQ(std::vector<float>(out.begin() + 3000, out.end()), std::vector<float>(ref.begin() + 1000, ref.end()));
    }
}

TEST(Lfo, TempoZeroHoldsAndANegativeTempoRunsBackwards) {
    float const rate = 1000.0f;
    DspHost held = vokt::Dsp(L"VokLFO", {.sampleRate = rate});
    Start(held, 120.0f, 4, 4, 4, SemLFO::kSaw);
    // A saw at tempo 0 from sample 300 has a zero increment, so every later sample must equal
    // sample 300.
    held.set(kTempo, 0.0f, 300);
    held.run(1000);
    std::vector<float> const& out = held.output(kOutput);
    for (size_t i = 300; i < out.size(); ++i) ASSERT_EQ(out[i], out[300]) << i;

    DspHost forward = vokt::Dsp(L"VokLFO", {.sampleRate = rate});
    DspHost backward = vokt::Dsp(L"VokLFO", {.sampleRate = rate});
    Start(forward, 120.0f);
    Start(backward, -120.0f);
    // At 1 kHz and 120 beats per minute, one cycle is 500 samples. The mirror check therefore
    // pairs backward sample i with forward sample 500 - i, and 16384 samples give the spectrum
    // about 32 cycles.
    forward.run(16384);
    backward.run(16384);
    // The triangle backwards: the same wave mirrored in time, at the same 2 Hz.
    EXPECT_NEAR(vokt::Spectrum(backward.output(kOutput), rate).PeakFrequency(), 2.0, 0.01);
    // (within one step of the 128-point table: the two phases round apart now and then)
    for (size_t i = 1; i < 500; ++i) ASSERT_NEAR(backward.output(kOutput)[i], forward.output(kOutput)[500 - i], 0.04) << i;
}

TEST(Lfo, GarbageOnItsPinsLeavesNothingBehind) {
    float const rate = 1000.0f;
    struct Case {
        char const* name;
        std::function<void(DspHost&)> spoil;  // from 100 to 2000
        bool amplitude;                      // the output may be non-finite meanwhile
    };
    int32_t const kMin = std::numeric_limits<int32_t>::min(), kMax = std::numeric_limits<int32_t>::max();
    std::vector<Case> cases;
    // Each bad tempo lasts from 100 to 2000. After 120 returns, the tail must again peak at 2 Hz,
    // so no NaN or huge phase may survive the bad stretch.
    for (float tempo : {kNaN, kInf, -kInf, 1e30f, -1e30f, -120.0f, 1e7f})
        cases.push_back({"tempo", [tempo](DspHost& h) { h.set(kTempo, tempo, 100); h.set(kTempo, 120.0f, 2000); }, false});
    for (float value : {kNaN, kInf, -kInf, 1e30f, -1e30f}) {
        cases.push_back({"offset", [value](DspHost& h) { h.setAudio(kPhaseOffset, value, 100); h.setAudio(kPhaseOffset, 0.0f, 2000); }, false});
        cases.push_back({"reset", [value](DspHost& h) { h.setAudio(kReset, value, 100); h.setAudio(kReset, 0.0f, 2000); }, false});
        cases.push_back({"amplitude", [value](DspHost& h) { h.setAudio(kAmplitude, value, 100); h.setAudio(kAmplitude, 1.0f, 2000); }, true});
    }
    // Int pins get both extremes, -1 and 0. The waveform is never set back, so these values must
    // still leave a table that plays at 2 Hz.
    for (int32_t value : {kMin, kMax, -1, 0}) {
        cases.push_back({"signature", [=](DspHost& h) {
                             h.set(kDenominator, value, 100);
                             h.set(kNumerator, value, 150);
                             h.set(kDenominator, 4, 2000);
                             h.set(kNumerator, 4, 2000);
                         }, false});
        cases.push_back({"division", [=](DspHost& h) { h.set(kDivision, value, 100); h.set(kDivision, 4, 2000); }, false});
        cases.push_back({"waveform", [=](DspHost& h) { h.set(kWaveform, value, 100); }, false});
    }
    // Six values cycle every sample, five of them non-finite or huge, on offset and reset at once.
    cases.push_back({"streaming mess", [](DspHost& h) {
                         float const mess[] = {kNaN, kInf, -kInf, 1e30f, -1e30f, 0.5f};
                         auto signal = [mess](int64_t t) { return mess[t % 6]; };
                         h.streamAudio(kPhaseOffset, signal, 100);
                         h.streamAudio(kReset, signal, 100);
                         h.setAudio(kPhaseOffset, 0.0f, 2000);
                         h.setAudio(kReset, 0.0f, 2000);
                     }, false});
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        DspHost host = vokt::Dsp(L"VokLFO", {.sampleRate = rate, .blockSize = 128});
        Start(host, 120.0f);
        c.spoil(host);
        host.run(2000 + 16384);
        std::vector<float> const& out = host.output(kOutput);
        // The tail is everything after the spoiling ends at 2000.
        std::vector<float> const tail(out.begin() + 2000, out.end());
        // The whole output must stay finite except in the amplitude cases. Every case must have a
        // finite tail back at 2 Hz.
        if (!c.amplitude) {
            EXPECT_TRUE(AllFinite(out));
        }
        EXPECT_TRUE(AllFinite(tail));
        EXPECT_NEAR(vokt::Spectrum(tail, rate).PeakFrequency(), 2.0, 0.01);
    }
}

TEST(Lfo, BlobsPlayOrKeepTheTable) {
    std::vector<float> sine(256);
    // One sine period over 256 points, so the blob's peak is 1.
    for (int i = 0; i < 256; ++i) sine[size_t(i)] = float(std::sin(2.0 * std::numbers::pi * i / 256));
    MpBlob const good = BlobWaveform::Create(sine.data(), 256);
    std::vector<float> const odd(255, 0.5f);
    std::vector<float> const huge(1 << 17, 0.5f);
    // The bad blobs are empty, zero points, 255 points, 131072 points, and a hand-built 12-byte
    // one.
    MpBlob const bad[] = {MpBlob(), BlobWaveform::Create(nullptr, 0), BlobWaveform::Create(odd.data(), 255),
                          BlobWaveform::Create(huge.data(), 1 << 17), MpBlob(12, "WAVE\x08\0\0\0\xff\xff\xff\x7f")};
    for (MpBlob const& blob : bad) {
        DspHost host = vokt::Dsp(L"VokLFO", {.sampleRate = 1000.0f});
        DspHost reference = vokt::Dsp(L"VokLFO", {.sampleRate = 1000.0f});
        for (DspHost* h : {&host, &reference}) {
            Start(*h, 120.0f);
            h->set(kUseBlob, true, 0);
            h->set(kWaveBlob, good, 0);
        }
        // Each bad blob sent at 500 must be refused and the good table kept, so the output equals
        // a host that never saw it.
        host.set(kWaveBlob, blob, 500);
        host.run(2000);
        reference.run(2000);
        EXPECT_EQ(host.output(kOutput), reference.output(kOutput));
        float peak = 0.0f;
        for (float s : host.output(kOutput)) peak = std::max(peak, std::fabs(s));
        EXPECT_NEAR(peak, 0.999f, 1e-3f);  // the sine blob
    }
    // No table at all (no waveform 0 to 4 yet, no blob): zeros, still streaming.
    DspHost empty = vokt::Dsp(L"VokLFO");
    Start(empty, 120.0f, 4, 4, 4, 9);
    empty.run(300);
    for (float s : empty.output(kOutput)) ASSERT_EQ(s, 0.0f);
    EXPECT_TRUE(empty.isStreaming(kOutput));
}

TEST(Lfo, EveryBlockSizeGivesTheSameOutput) {
    auto const outputs = vokt::RenderAtBlockSizes(L"VokLFO", {.sampleRate = 2000.0f},
                                                  [](DspHost& h) {
                                                      // Division 5 at 150 beats per minute, with offset
                                                      // and reset streamed. Tempo changes at 1501, the
                                                      // waveform at 2003, and run pauses from 2500 to
                                                      // 2800. The odd sample times fall inside a block at
                                                      // any even block size.
                                                      Start(h, 150.0f, 5);
                                                      h.streamAudio(kPhaseOffset, vokt::Sine(0.3, 2000.0, 0.5f), 0);
                                                      h.streamAudio(kReset, vokt::Sine(0.9, 2000.0), 0);
                                                      h.set(kTempo, 97.0f, 1501);
                                                      h.set(kWaveform, SemLFO::kSquare, 2003);
                                                      h.set(kRun, false, 2500);
                                                      h.set(kRun, true, 2800);
                                                  },
                                                  5000, kOutput);
    // Each block size must match the first exactly, not within a tolerance.
    for (size_t i = 1; i < outputs.size(); ++i) EXPECT_EQ(outputs[i], outputs[0]) << vokt::kBlockSizes[i];
}

}  // namespace
