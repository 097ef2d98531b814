// The pitch effects: the detuner's two heads and the unison's voices land at the frequencies
// their ratios give, a read head never leaves the ring, a constant input at mix 0 keeps its
// dry output through the sleep checks, both sleep after their window shrinks in silence (and
// only once the heads have passed what the old window left); the vocoder's bands sound where the half-rate bank puts
// them, its control mapping, its guard against a blow-up or a NaN, and no burst when its bandwidth
// or band count moves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

#include "foundation/curves.h"
#include "modules/sound/detune.h"
#include "modules/sound/unison.h"
#include "modules/sound/vocoder.h"
#include "sound/soundkit.h"
#include "support/hosts.h"

namespace {

using vok::host::DspHost;
constexpr double kRate = 44100.0;

bool AllFinite(std::vector<float> const& v, size_t from = 0) {
    for (size_t i = from; i < v.size(); ++i)
        if (!std::isfinite(v[i])) return false;
    return true;
}

std::vector<float> Tail(std::vector<float> const& v, size_t n) { return {v.end() - std::ptrdiff_t(n), v.end()}; }

// A sine centred on a bin of an n-point transform, near the frequency asked for.
double BinCentred(double near, size_t n) { return std::round(near * double(n) / kRate) * kRate / double(n); }

// ---------------------------------------------------------------------------------------
// Read heads

TEST(PitchHeads, AStepBelowZeroLandsInsideTheWindow) {
    // -1e-6 + 4096 rounds to 4096 in float: the head must wrap to 0, not read ring[4096].
    for (int32_t n : {256, 1024, 4096}) {
        SCOPED_TRACE(n);
        for (float p : {0.0f, 1e-6f, 0.5f}) {
            for (float step : {1e-6f + p, 2e-6f + p, 1.0f, 1.1888f}) {
                float const q = vok::StepHead(p, step, n);
                EXPECT_GE(q, 0.0f);
                EXPECT_LT(q, float(n)) << p << " " << step;
            }
        }
    }
    // Seeded: any position inside, any step of the heads.
    std::mt19937 random(22);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int k = 0; k < 200000; ++k) {
        int32_t const n = 256 << (k % 5);
        float const p = unit(random) * float(n) * 1e-3f * float(k % 3);
        float const step = unit(random) * 1.2f;
        float const q = vok::StepHead(p, step, n);
        ASSERT_GE(q, 0.0f);
        ASSERT_LT(q, float(n)) << p << " " << step;
    }
}

TEST(PitchHeads, AHeadAtTheRingsEndReadsInsideIt) {
    // The ring exactly as large as the module's: the sanitizer build sees any read past it.
    std::vector<float> ring(vok::kPitchRing, 1.0f), window(vok::kPitchRing, 0.5f);
    uint32_t const mask = vok::kPitchRing - 1;
    for (float p : {4095.0f, 4095.5f, std::nextafter(4096.0f, 0.0f), 0.0f}) {
        float const v = vok::TwoTapHead(ring.data(), window.data(), p, 17, mask, mask / 2 + 1);
        EXPECT_FLOAT_EQ(v, 1.0f) << p;
    }
}

TEST(PitchHeads, ControlMapping) {
    EXPECT_EQ(vok::DetuneRatio(0.0f), 1.0f);
    EXPECT_NEAR(vok::DetuneRatio(0.5f), 1.02190f, 1e-5f);  // entry 64
    EXPECT_NEAR(vok::DetuneRatio(1.0f), 1.18880f, 1e-5f);  // entry 511
    EXPECT_EQ(vok::DetuneRatio(std::numeric_limits<float>::quiet_NaN()), 1.0f);
    EXPECT_EQ(vok::DetuneRatio(7.0f), vok::DetuneRatio(1.0f));
    struct {
        float v;
        int32_t size;
    } const windows[] = {{0.0f, 256}, {0.3f, 512}, {0.5f, 1024}, {0.7f, 2048}, {1.0f, 4096}, {-1.0f, 256}, {1e30f, 4096}};
    for (auto const& w : windows) EXPECT_EQ(vok::PitchWindowSize(w.v), w.size) << w.v;
    EXPECT_EQ(vok::PitchWindowSize(std::numeric_limits<float>::quiet_NaN()), 256);
    vok::VuravidarCurve::BuildTableDbAdj();
    vok::WetDry const half = vok::PitchGains(0.5f, 0.5f);
    EXPECT_FLOAT_EQ(half.wet, 0.75f);
    EXPECT_FLOAT_EQ(half.dry, 0.75f);
    struct {
        int32_t setting, voices;
    } const voices[] = {{0, 4}, {1, 8}, {2, 16}, {3, 32}, {4, 4}, {-1, 4}, {INT32_MIN, 4}};
    for (auto const& v : voices) EXPECT_EQ(vok::UnisonVoices(v.setting), v.voices) << v.setting;
    EXPECT_NEAR(vok::UnisonRateTable(1.0f, 32)[31], 1.0f - 31.0f * 1.05f * 0.05f / 32.0f, 1e-6f);
    EXPECT_NEAR(vok::UnisonRateTable(0.0f, 4)[3], 1.0f - 3.0f * 0.0025f / 4.0f, 1e-7f);
}

// ---------------------------------------------------------------------------------------
// Detune

void SetDetune(DspHost& h, float detune, float window, float mix, float level = 0.5f) {
    using enum SemDetune::Pin;
    h.set(kOn, true, 0);
    h.setAudio(kDetune, detune, 0);
    h.setAudio(kWindow, window, 0);
    h.setAudio(kMix, mix, 0);
    h.setAudio(kLevel, level, 0);
}

// The two taps of a head read the input W/2 samples apart and jump by W when they wrap. For a
// sine of k sr / W Hz, k even, both are whole periods: the taps agree and the head plays one
// clean tone. Elsewhere the crossfade also modulates the phase, which spreads the tone into
// lines a crossfade cycle apart (reported below for a 1 kHz sine).
TEST(Detune, TheLeftHeadPlaysAtFOverRatioAndTheRightAtFTimesRatio) {
    constexpr size_t kPoints = size_t(1) << 16;
    struct {
        float detune;
        double ratio;
    } const cases[] = {{1.0f, 1.18880}, {0.5f, 1.02190}};
    auto render = [&](float detune, double f) {
        DspHost host = vokt::Dsp(L"VokFxDetune", {.sampleRate = float(kRate), .blockSize = 64});
        SetDetune(host, detune, 1.0f, 1.0f);  // W 4096, wet only
        host.streamAudio(SemDetune::kLeft, vokt::Sine(f, kRate, 0.5f), 0);
        host.streamAudio(SemDetune::kRight, vokt::Sine(f, kRate, 0.5f), 0);
        host.run(int64_t(8192 + kPoints));
        return std::pair{vokt::Spectrum(Tail(host.output(SemDetune::kOutLeft), kPoints), kRate),
                         vokt::Spectrum(Tail(host.output(SemDetune::kOutRight), kPoints), kRate)};
    };
    double const coherent = 94.0 * kRate / 4096.0;  // 1011.97 Hz, on a bin of 2^16 points
    for (auto const& c : cases) {
        SCOPED_TRACE(c.detune);
        auto const [left, right] = render(c.detune, coherent);
        EXPECT_NEAR(left.PeakFrequency(), coherent / c.ratio, coherent / c.ratio * 1e-3);
        EXPECT_NEAR(right.PeakFrequency(), coherent * c.ratio, coherent * c.ratio * 1e-3);

        double const f = BinCentred(1000.0, kPoints);
        auto const [left1k, right1k] = render(c.detune, f);
        double const down = left1k.PeakFrequency(), up = right1k.PeakFrequency();
        vokt::Spur const downSpur = left1k.WorstSpur(down, 20000.0, 8), upSpur = right1k.WorstSpur(up, 20000.0, 8);
        std::printf("detune %.1f, %.2f Hz in: left %.2f Hz (f / ratio %.2f; strongest sideband %.1f dBc at %.1f Hz), "
                    "right %.2f Hz (f x ratio %.2f; %.1f dBc at %.1f Hz)\n",
                    double(c.detune), f, down, f / c.ratio, downSpur.dbc, downSpur.frequency, up, f * c.ratio, upSpur.dbc,
                    upSpur.frequency);
        EXPECT_NEAR(down, f / c.ratio, f / c.ratio * 3e-3);  // within a line spacing
        EXPECT_NEAR(up, f * c.ratio, f * c.ratio * 3e-3);
    }
}

TEST(Detune, AtMixZeroAConstantInputKeepsItsDryOutputThroughTheSleepChecks) {
    vok::VuravidarCurve::BuildTableDbAdj();
    float const g = vok::LevelGain(0.7f);
    // A constant on both inputs, and inputs whose sum is 0 (the ring then holds zeros at any mix).
    struct {
        float mix, left, right;
    } const cases[] = {{0.0f, 0.3f, 0.3f}, {0.5f, 0.3f, -0.3f}};
    for (auto const& c : cases) {
        SCOPED_TRACE(c.mix);
        DspHost host = vokt::Dsp(L"VokFxDetune", {.sampleRate = float(kRate), .blockSize = 64});
        SetDetune(host, 0.5f, 0.5f, c.mix, 0.7f);
        host.setAudio(SemDetune::kLeft, c.left, 0);
        host.setAudio(SemDetune::kRight, c.right, 0);
        host.run(int64_t(4 * kRate));
        float const dry = vok::PitchGains(c.mix, 0.7f).dry;
        EXPECT_FLOAT_EQ(host.output(SemDetune::kOutLeft).back(), c.left * dry);
        EXPECT_FLOAT_EQ(host.output(SemDetune::kOutRight).back(), c.right * dry);
        if (c.mix == 0.0f) {
            EXPECT_FLOAT_EQ(dry, g);
        }
        EXPECT_TRUE(host.isStreaming(SemDetune::kOutLeft));
        EXPECT_FALSE(host.asleep());
    }
}

TEST(Detune, AShrunkWindowAndANonFiniteInputLeaveTheOutputFiniteAfterwards) {
    DspHost host = vokt::Dsp(L"VokFxDetune", {.sampleRate = float(kRate), .blockSize = 64});
    SetDetune(host, 1.0f, 1.0f, 0.5f);
    host.streamAudio(SemDetune::kLeft, vokt::WhiteNoise(3, 0.5f), 0);
    host.streamAudio(SemDetune::kRight, [](int64_t t) { return t == 3000 ? std::numeric_limits<float>::quiet_NaN() : 0.1f; }, 0);
    host.setAudio(SemDetune::kWindow, 0.0f, 5000);  // positions stay beyond the new window
    host.run(int64_t(3 * kRate));
    EXPECT_TRUE(AllFinite(host.output(SemDetune::kOutLeft), size_t(2 * kRate)));
    EXPECT_TRUE(AllFinite(host.output(SemDetune::kOutRight), size_t(2 * kRate)));
}

// ---------------------------------------------------------------------------------------
// Unison

void SetUnison(DspHost& h, int32_t voices, float detune, float window, float mix, float level = 0.5f) {
    using enum SemUnison::Pin;
    h.set(kOn, true, 0);
    h.set(kVoices, voices, 0);
    h.setAudio(kDetune, detune, 0);
    h.setAudio(kWindow, window, 0);
    h.setAudio(kMix, mix, 0);
    h.setAudio(kLevel, level, 0);
}

TEST(Unison, EachVoicePlaysAtItsRate) {
    constexpr size_t kPoints = size_t(1) << 18;
    double const f = BinCentred(1000.0, kPoints);
    DspHost host = vokt::Dsp(L"VokFxUnison", {.sampleRate = float(kRate), .blockSize = 64});
    SetUnison(host, 0, 1.0f, 1.0f, 1.0f);  // 4 voices, N 4096, wet only
    host.streamAudio(SemUnison::kInput, vokt::Sine(f, kRate, 0.25f), 0);
    host.run(int64_t(8192 + kPoints));
    vokt::Spectrum const spectrum(Tail(host.output(SemUnison::kOutput), kPoints), kRate);
    for (int i = 0; i < 4; ++i) {
        double const expected = f * (1.0 - i * 1.05 * 0.05 / 4.0);
        SCOPED_TRACE(i);
        EXPECT_NEAR(spectrum.PeakFrequency(expected * 0.995, expected * 1.005), expected, expected * 1e-3);
    }
}

TEST(Unison, ThirtyTwoVoicesAtTheLongestWindowReachDownToAbout0949F) {
    // Also the read-head fixture: 32 heads at N 4096 and detune 1 pass the ring's end within
    // seconds; the sanitizer build sees any read past it.
    constexpr size_t kPoints = size_t(1) << 17;
    double const f = BinCentred(1000.0, kPoints);
    DspHost host = vokt::Dsp(L"VokFxUnison", {.sampleRate = float(kRate), .blockSize = 64});
    SetUnison(host, 3, 1.0f, 1.0f, 1.0f);
    host.streamAudio(SemUnison::kInput, vokt::Sine(f, kRate, 0.05f), 0);
    host.run(int64_t(3 * kRate));
    std::vector<float> const& out = host.output(SemUnison::kOutput);
    EXPECT_TRUE(AllFinite(out));
    vokt::Spectrum const spectrum(Tail(out, kPoints), kRate);
    double const lowest = f * (1.0 - 31.0 * 1.05 * 0.05 / 32.0);  // about 0.949 f
    EXPECT_NEAR(spectrum.PeakFrequency(f * 0.94, f * 0.9500), lowest, lowest * 1e-3);
    EXPECT_NEAR(lowest / f, 0.949, 1e-3);
}

TEST(Unison, AtMixZeroAConstantInputKeepsGTimesTheInputThroughTheSleepChecks) {
    vok::VuravidarCurve::BuildTableDbAdj();
    DspHost host = vokt::Dsp(L"VokFxUnison", {.sampleRate = float(kRate), .blockSize = 64});
    SetUnison(host, 2, 0.5f, 0.5f, 0.0f, 0.6f);
    host.setAudio(SemUnison::kInput, 0.3f, 0);
    host.run(int64_t(4 * kRate));
    EXPECT_FLOAT_EQ(host.output(SemUnison::kOutput).back(), 0.3f * vok::LevelGain(0.6f));
    EXPECT_TRUE(host.isStreaming(SemUnison::kOutput));
    EXPECT_FALSE(host.asleep());
}

// ---------------------------------------------------------------------------------------
// Sleep of the detuner and the unison after a window change

// The two share the ring, its window and the sleep check; both are set up with detune 0 (heads
// at rate 1, voice 0 of the unison too), mix 1 and level 0.5, the window given.
struct PitchPart {
    wchar_t const* id;
    std::vector<int32_t> inputs, outputs;
    int32_t window;
    std::function<void(DspHost&, float window)> setup;
};

std::vector<PitchPart> PitchParts() {
    return {
        {L"VokFxDetune", {SemDetune::kLeft, SemDetune::kRight}, {SemDetune::kOutLeft, SemDetune::kOutRight},
         SemDetune::kWindow, [](DspHost& h, float window) { SetDetune(h, 0.0f, window, 1.0f); }},
        {L"VokFxUnison", {SemUnison::kInput}, {SemUnison::kOutput}, SemUnison::kWindow,
         [](DspHost& h, float window) { SetUnison(h, 0, 0.0f, window, 1.0f); }},
    };
}

TEST(PitchSleep, AsleepSoonAfterTheWindowShrinksInSilenceAndAwakeOnNewInput) {
    constexpr int64_t kChange = 688 * 64;  // about a second, on a block's edge
    for (PitchPart const& part : PitchParts()) {
        SCOPED_TRACE(std::wstring(part.id));
        DspHost host = vokt::Dsp(part.id, {.sampleRate = float(kRate), .blockSize = 64});
        part.setup(host, 1.0f);  // 4096 samples
        for (int32_t in : part.inputs) {
            host.streamAudio(in, vokt::Sine(440.0, kRate, 0.5f), 0);
            host.setAudio(in, 0.0f, kChange);
        }
        host.setAudio(part.window, 0.0f, kChange);  // 256 samples: the rest of the ring keeps the sine
        host.run(kChange + int64_t(4 * kRate));
        // Settled: the heads leave the old window within 4096 / 0.949 samples, and a check
        // comes about once a second.
        ASSERT_TRUE(host.asleep());
        for (int32_t out : part.outputs) {
            std::vector<vok::host::StreamingChange> const changes = host.streaming(out);
            ASSERT_FALSE(changes.back().streaming);
            EXPECT_GT(changes.back().time, kChange);
            EXPECT_LE(double(changes.back().time - kChange) / kRate, 1.5);
        }

        // A larger window again wakes the part; what the check skipped does not come back.
        int64_t const grow = host.now() + 10;
        host.setAudio(part.window, 1.0f, grow);
        host.run(int64_t(kRate / 2));
        for (int32_t out : part.outputs) {
            std::vector<float> const& samples = host.output(out);
            for (size_t t = size_t(grow); t < samples.size(); ++t) ASSERT_EQ(samples[t], 0.0f) << t;
        }

        // New input: streaming and sounding again.
        int64_t const wake = host.now() + 10;
        for (int32_t in : part.inputs) host.streamAudio(in, vokt::WhiteNoise(5, 0.5f), wake);
        host.run(8192);
        EXPECT_FALSE(host.asleep());
        for (int32_t out : part.outputs) {
            EXPECT_TRUE(host.isStreaming(out));
            double energy = 0.0;
            std::vector<float> const& samples = host.output(out);
            for (size_t t = samples.size() - 4096; t < samples.size(); ++t) energy += double(samples[t]) * samples[t];
            EXPECT_GT(energy, 1.0);
        }
    }
}

// After a shrink the heads still read down through the old window's entries until they wrap,
// so those count for the check as well. The fixture puts a check where every head and the first
// 256 entries are silent but the heads have a burst still ahead of them: the part must sound as
// one whose input keeps streaming (it never sleeps).
TEST(PitchSleep, HeadsLeftBeyondAShrunkWindowKeepThePartAwake) {
    // Checks at spans 1, 692, 1383, ... of 64 samples (one per trunc(44100) / 64 spans).
    constexpr int64_t kCheck = 1383 * 64;
    constexpr int64_t kShrink = 21 * 4096 + 64;          // the heads near the top of the ring
    constexpr int64_t kBurst = 1324 * 64, kQuiet = 1336 * 64;  // what they read 2.5 k samples on
    static_assert(kShrink + 256 < kCheck && kQuiet < kShrink);
    for (PitchPart const& part : PitchParts()) {
        SCOPED_TRACE(std::wstring(part.id));
        auto render = [&](bool inputStops) {
            DspHost host = vokt::Dsp(part.id, {.sampleRate = float(kRate), .blockSize = 64});
            part.setup(host, 1.0f);
            for (int32_t in : part.inputs) {
                host.streamAudio(in, [](int64_t t) { return t >= kBurst && t < kQuiet ? 0.5f * std::sin(0.05f * float(t)) : 0.0f; }, 0);
                if (inputStops) host.setAudio(in, 0.0f, kQuiet);
            }
            host.setAudio(part.window, 0.0f, kShrink);
            host.run(kCheck + 8192);
            std::vector<std::vector<float>> outs;
            for (int32_t out : part.outputs) outs.push_back(host.output(out));
            return outs;
        };
        std::vector<std::vector<float>> const sleepy = render(true), awake = render(false);
        for (size_t k = 0; k < sleepy.size(); ++k) {
            float worst = 0.0f, loudest = 0.0f;
            for (size_t t = size_t(kCheck); t < awake[k].size(); ++t) {
                worst = std::max(worst, std::fabs(sleepy[k][t] - awake[k][t]));
                loudest = std::max(loudest, std::fabs(awake[k][t]));
            }
            EXPECT_GT(loudest, 1e-5f);  // the burst is still to come at the check
            EXPECT_LE(worst, vok::kEffectSettled);
        }
    }
}

// ---------------------------------------------------------------------------------------
// Vocoder

void SetVocoder(DspHost& h, int32_t bands, float bandwidth, float shift, float speed = 0.5f, float level = 0.5f) {
    using enum SemVocoder::Pin;
    h.set(kBands, bands, 0);
    h.setAudio(kBandwidth, bandwidth, 0);
    h.setAudio(kShift, shift, 0);
    h.setAudio(kModulatorLevel, 0.0f, 0);
    h.setAudio(kCarrierLevel, 0.0f, 0);
    h.set(kFreeze, false, 0);
    h.setAudio(kSpeed, speed, 0);
    h.setAudio(kLevel, level, 0);
}

// Welch's average of Hann-windowed power spectra, segments of n with half overlap.
std::vector<double> Welch(std::vector<float> const& x, size_t n) {
    std::vector<double> power(n / 2 + 1, 0.0);
    size_t segments = 0;
    for (size_t at = 0; at + n <= x.size(); at += n / 2, ++segments) {
        std::vector<float> segment(n);
        for (size_t i = 0; i < n; ++i)
            segment[i] = float(x[at + i] * (0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * double(i) / double(n))));
        std::vector<double> const m = vokt::MagnitudeResponse(segment, n);
        for (size_t k = 0; k < power.size(); ++k) power[k] += m[k] * m[k];
    }
    for (double& p : power) p /= double(segments);
    return power;
}

TEST(Vocoder, EachBandPeaksAtItsShiftedCentreOfTheHalfRateBank) {
    DspHost host = vokt::Dsp(L"VokFxVocoder", {.sampleRate = float(kRate), .blockSize = 64});
    SetVocoder(host, 0, 1.0f, 0.5f);  // 4 bands, narrowest, shift x4
    host.streamAudio(SemVocoder::kModulator, vokt::WhiteNoise(1, 0.5f), 0);
    host.streamAudio(SemVocoder::kCarrier, vokt::WhiteNoise(2, 0.5f), 0);
    host.run(int64_t(12 * kRate));
    constexpr size_t kSegment = 16384;
    std::vector<double> const power = Welch(Tail(host.output(SemVocoder::kOutput), size_t(11 * kRate)), kSegment);
    double const bin = kRate / double(kSegment);
    for (double centre : {2500.0, 750.0, 230.0}) {
        SCOPED_TRACE(centre);
        double const top = 4.0 * centre / 2.0;  // f' / 2, the half-rate bank's resonance
        size_t best = 0;
        for (size_t k = size_t(top * 0.85 / bin); k <= size_t(top * 1.15 / bin); ++k)
            if (best == 0 || power[k] > power[best]) best = k;
        double const peak = double(best) * bin;
        EXPECT_GE(peak, 0.96 * top * 0.99);
        EXPECT_LE(peak, top * 1.01);
    }
}

TEST(Vocoder, ControlMapping) {
    // Eight bands at envelope speed 0: R0 = 10^-1.7.
    vok::VocoderRates const rates = vok::VocoderEnvelopeRates(8, 0.0f, false);
    EXPECT_NEAR(rates.channel[1], 0.0199526f, 1e-6f);  // 0.02225 capped at R0
    EXPECT_NEAR(rates.channel[7], 0.00575f, 1e-6f);
    EXPECT_NEAR(rates.broadband, 0.0099763f, 1e-6f);
    vok::VocoderRates const frozen = vok::VocoderEnvelopeRates(8, 0.0f, true);
    for (int k = 0; k < 8; ++k) EXPECT_EQ(frozen.channel[k], 0.0f);
    EXPECT_EQ(frozen.broadband, 0.0f);

    EXPECT_FLOAT_EQ(vok::VocoderShift(0.0f), std::sqrt(2.0f));
    EXPECT_FLOAT_EQ(vok::VocoderShift(-0.5f), 0.5f);
    EXPECT_FLOAT_EQ(vok::VocoderShift(0.5f), 4.0f);
    EXPECT_FLOAT_EQ(vok::VocoderShift(9.0f), 4.0f);
    EXPECT_FLOAT_EQ(vok::VocoderShift(-9.0f), 0.5f);
    EXPECT_FLOAT_EQ(vok::VocoderShift(std::numeric_limits<float>::quiet_NaN()), 0.5f);

    // The band gain 10^(-3 bandwidth + L - 2), L = 2 x level, carried as feed^2 x sum.
    for (float bandwidth : {0.0f, 0.3f, 1.0f}) {
        for (float level : {0.0f, 0.5f, 1.0f}) {
            vok::VocoderGains const g = vok::VocoderGainsFor(bandwidth, level, 0.5f, 1.0f);
            double const expected = std::pow(10.0, -3.0 * bandwidth + 2.0 * level - 2.0);
            EXPECT_NEAR(double(g.feed) * g.feed * g.sum, expected, 1e-6 * expected) << bandwidth << " " << level;
            EXPECT_NEAR(g.carrier, std::pow(10.0, 0.5 + 2.0 * level), 1e-5 * g.carrier);
            EXPECT_NEAR(g.modulator, 0.125 * std::pow(10.0, 0.5 + 2.0 * level), 1e-5 * g.modulator);
        }
    }

    // Bandwidth 0 and 1: r = 0.9 and 1 - 10^-2.2.
    EXPECT_FLOAT_EQ(vok::VocoderResonators(1000.0f, 0.0f, 44100.0f).a2, -0.81f);
    EXPECT_NEAR(vok::VocoderResonators(1000.0f, 1.0f, 44100.0f).a2, -(0.993690 * 0.993690), 1e-6);

    struct {
        int32_t setting, bands, running;
    } const counts[] = {{0, 4, 3}, {1, 8, 7}, {2, 16, 15}, {3, 32, 30}, {-5, 32, 30}, {99, 32, 30}};
    for (auto const& c : counts) {
        EXPECT_EQ(vok::VocoderBandCount(c.setting), c.bands);
        EXPECT_EQ(vok::VocoderRunningChannels(c.bands), c.running);
    }
    EXPECT_EQ(vok::VocoderCentre(8, 1), 3000.0f);
    EXPECT_EQ(vok::VocoderCentre(8, 7), 190.0f);
    EXPECT_EQ(vok::VocoderCentre(32, 30), 80.0f);
    EXPECT_EQ(vok::VocoderCentre(32, 31), 0.0f);  // no centre: the channel stays silent
}

TEST(Vocoder, ThirtyTwoBandsRunForSecondsWithFiniteOutput) {
    // The fixture for the 32-band table's missing centre: the sanitizer build sees any read past it.
    for (float rate : {44100.0f, 192000.0f}) {
        SCOPED_TRACE(rate);
        DspHost host = vokt::Dsp(L"VokFxVocoder", {.sampleRate = rate, .blockSize = 64});
        SetVocoder(host, 3, 0.5f, 0.0f);
        host.setAudio(SemVocoder::kModulatorLevel, 0.4f, 0);
        host.setAudio(SemVocoder::kCarrierLevel, 0.4f, 0);
        host.streamAudio(SemVocoder::kModulator, vokt::WhiteNoise(5, 0.5f), 0);
        host.streamAudio(SemVocoder::kCarrier, vokt::Sine(220.0, rate, 0.5f), 0);
        host.run(int64_t(3 * rate));
        std::vector<float> const& out = host.output(SemVocoder::kOutput);
        EXPECT_TRUE(AllFinite(out));
        double energy = 0.0;
        for (size_t t = out.size() - 4096; t < out.size(); ++t) energy += double(out[t]) * out[t];
        EXPECT_GT(energy, 1e-6);
    }
}

TEST(Vocoder, ANaNInputOrABlowUpResetsTheBankAtTheSpansEnd) {
    DspHost host = vokt::Dsp(L"VokFxVocoder", {.sampleRate = float(kRate), .blockSize = 64});
    SetVocoder(host, 1, 0.5f, 0.0f);
    host.streamAudio(SemVocoder::kModulator, vokt::WhiteNoise(7, 0.5f), 0);
    host.streamAudio(SemVocoder::kCarrier, [](int64_t t) {
        if (t == 1000) return std::numeric_limits<float>::quiet_NaN();
        return t >= 3000 && t < 3200 ? 1e6f : 0.3f * float(std::sin(0.05 * double(t)));
    }, 0);
    host.run(20000);
    std::vector<float> const& out = host.output(SemVocoder::kOutput);
    // The NaN reaches the end of its span and no further.
    EXPECT_TRUE(AllFinite(out, 1024));
    EXPECT_TRUE(AllFinite(out, 0) == false);
    // After the huge stretch the bank starts again from zero and sounds at its usual level.
    float peak = 0.0f;
    for (size_t t = 10000; t < out.size(); ++t) peak = std::max(peak, std::fabs(out[t]));
    EXPECT_LT(peak, 10.0f);
    EXPECT_GT(peak, 1e-4f);
}

// A vocoder from its settings with a sine on the modulator and a noisy tone on the carrier, the
// moves made at their times; the output.
struct VocoderSetting {
    int32_t bands;
    float bandwidth, shift, level;
};
struct VocoderMove {
    int64_t at;
    int32_t pin;  // kBands takes the value as an int
    float value;
};

std::vector<float> RunVocoder(VocoderSetting const& s, std::vector<VocoderMove> const& moves, int64_t samples) {
    using enum SemVocoder::Pin;
    DspHost host = vokt::Dsp(L"VokFxVocoder", {.sampleRate = float(kRate), .blockSize = 64});
    SetVocoder(host, s.bands, s.bandwidth, s.shift, 0.5f, s.level);
    host.setAudio(kModulatorLevel, 0.5f, 0);
    host.setAudio(kCarrierLevel, 0.5f, 0);
    host.streamAudio(kModulator, vokt::Sine(220.0, kRate, 0.5f), 0);
    vokt::Signal const noise = vokt::WhiteNoise(3, 0.1f), tone = vokt::Sine(330.0, kRate, 0.4f);
    host.streamAudio(kCarrier, [=](int64_t t) { return noise(t) + tone(t); }, 0);
    for (VocoderMove const& m : moves) {
        if (m.pin == kBands)
            host.set(kBands, int32_t(m.value), m.at);
        else
            host.setAudio(m.pin, m.value, m.at);
    }
    host.run(samples);
    return host.output(kOutput);
}

float PeakOf(std::vector<float> const& v, int64_t from, int64_t to) {
    float peak = 0.0f;
    for (int64_t t = from; t < to; ++t) peak = std::max(peak, std::fabs(v[size_t(t)]));
    return peak;
}

TEST(Vocoder, AControlMoveMeetsStatesAtTheirScale) {
    // The band gain follows the bandwidth by up to a thousand times and a band count moves the
    // centres: the resonators and envelopes must not carry a scale or a place that no longer
    // holds. After the last move, 0.1 s peaks within 4 times the larger peak of new parts at the
    // first and the last setting.
    using enum SemVocoder::Pin;
    constexpr int64_t kBefore = 44100, kAfter = 4410;
    struct Case {
        char const* what;
        VocoderSetting from;
        std::vector<VocoderMove> moves;
    };
    std::vector<Case> const cases = {
        {"bandwidth 1 to 0", {3, 1.0f, 0.5f, 0.5f}, {{kBefore, kBandwidth, 0.0f}}},
        {"bandwidth 1 to 0.1", {3, 1.0f, 0.5f, 0.5f}, {{kBefore, kBandwidth, 0.1f}}},
        {"bandwidth 0.5 to 0", {3, 0.5f, 0.5f, 0.5f}, {{kBefore, kBandwidth, 0.0f}}},
        {"bandwidth 0 to 1, 16 bands", {2, 0.0f, 0.5f, 0.5f}, {{kBefore, kBandwidth, 1.0f}}},
        {"bandwidth 0 to 1, 4 bands", {0, 0.0f, 0.5f, 0.5f}, {{kBefore, kBandwidth, 1.0f}}},
        {"4 to 32 bands, level 0", {0, 1.0f, -0.5f, 0.0f}, {{kBefore, kBands, 3}}},
        {"4 to 8 bands, level 0", {0, 1.0f, -0.5f, 0.0f}, {{kBefore, kBands, 1}}},
        {"32 to 4 bands and back", {3, 1.0f, -0.5f, 0.0f}, {{kBefore - 2205, kBands, 0}, {kBefore, kBands, 3}}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        VocoderSetting to = c.from;
        for (VocoderMove const& m : c.moves) {
            if (m.pin == kBands) to.bands = int32_t(m.value);
            if (m.pin == kBandwidth) to.bandwidth = m.value;
        }
        std::vector<float> const moved = RunVocoder(c.from, c.moves, kBefore + kAfter);
        float const steady = std::max(PeakOf(RunVocoder(c.from, {}, kBefore), 0, kBefore),
                                      PeakOf(RunVocoder(to, {}, kBefore), 0, kBefore));
        EXPECT_LE(PeakOf(moved, kBefore, kBefore + kAfter), 4.0f * steady);
    }
}

TEST(Vocoder, FreezeHoldsTheEnvelopesWhileTheCarrierGoesOn) {
    DspHost host = vokt::Dsp(L"VokFxVocoder", {.sampleRate = float(kRate), .blockSize = 64});
    SetVocoder(host, 1, 0.5f, 0.0f);
    host.streamAudio(SemVocoder::kModulator, vokt::WhiteNoise(9, 0.5f), 0);
    host.streamAudio(SemVocoder::kCarrier, vokt::WhiteNoise(10, 0.5f), 0);
    host.set(SemVocoder::kFreeze, true, 22050);
    host.setAudio(SemVocoder::kModulator, 0.0f, 22050);  // the modulator stops: frozen bands keep sounding
    host.run(int64_t(2 * kRate));
    std::vector<float> const& out = host.output(SemVocoder::kOutput);
    double early = 0.0, late = 0.0;
    for (size_t t = 20000; t < 22000; ++t) early += double(out[t]) * out[t];
    for (size_t t = out.size() - 2000; t < out.size(); ++t) late += double(out[t]) * out[t];
    EXPECT_GT(late, early * 0.2);
    EXPECT_LT(late, early * 5.0);
}

}  // namespace
