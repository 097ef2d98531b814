// The stereo effects: the imager's bands (unity at width 1, mono sums, the one-pole split against
// its closed form, split mapping, silent modes) and the rotary speaker (its rotors' modulation
// rates, their run-up time, the crossover with a still Doppler line, the line's size at high
// rates).
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <vector>

#include "foundation/curves.h"
#include "modules/sound/rotary.h"
#include "modules/sound/stereo_imager.h"
#include "sound/soundkit.h"
#include "support/hosts.h"

namespace {

using vok::host::DspHost;
// The sample rate for every host here except the Doppler test, which runs at 192000;
// ModulationFrequency turns its seconds into samples with it.
constexpr double kRate = 44100.0;

// Returns false at the first NaN or infinity; an empty vector gives true.
bool AllFinite(std::vector<float> const& v) {
    for (float x : v)
        if (!std::isfinite(x)) return false;
    return true;
}

// ---------------------------------------------------------------------------------------
// Imager

void SetImager(DspHost& h, int32_t mode, float split, float low, float high, float level = 0.5f) {
    using enum SemImager::Pin;
    // Every pin is set at time 0, before any audio is streamed, so the whole run uses these
    // values; the default level 0.5 is the one at which the first test expects output equal to
    // input.
    h.set(kOn, true, 0);
    h.set(kMode, mode, 0);
    h.setAudio(kSplit, split, 0);
    h.setAudio(kLowWidth, low, 0);
    h.setAudio(kHighWidth, high, 0);
    h.setAudio(kLevel, level, 0);
}

// Both widths 1 at level 0.5 must leave each output equal to its own input within 1e-6 at every
// sample, with the split at either end or in the middle.
TEST(Imager, WidthsOneAtUnitLevelPassTheInputs) {
    for (float split : {0.0f, 0.5f, 1.0f}) {
        SCOPED_TRACE(split);
        DspHost host = vokt::Dsp(L"VokFxImager", {.sampleRate = float(kRate), .blockSize = 64});
        SetImager(host, SemImager::kBothBands, split, 1.0f, 1.0f);
        host.streamAudio(SemImager::kLeft, vokt::WhiteNoise(1, 0.5f), 0);
        host.streamAudio(SemImager::kRight, vokt::WhiteNoise(2, 0.5f), 0);
        host.run(5000);
        for (auto [in, out] : {std::pair{SemImager::kLeft, SemImager::kOutLeft}, std::pair{SemImager::kRight, SemImager::kOutRight}}) {
            // The seed used on that input (1 left, 2 right) is drawn again to give the reference
            // signal.
            vokt::Signal const noise = vokt::WhiteNoise(in == SemImager::kLeft ? 1 : 2, 0.5f);
            std::vector<float> const& o = host.output(out);
            for (size_t t = 0; t < o.size(); ++t) ASSERT_NEAR(o[t], noise(int64_t(t)), 1e-6f) << t;
        }
    }
}

// Widths 0 fold each band to mono; with right the exact negation of left, the mono sum is exactly
// zero, so exact equality is asserted rather than a tolerance.
TEST(Imager, WidthsZeroSumEachBandToMonoSoOppositeInputsCancel) {
    DspHost host = vokt::Dsp(L"VokFxImager", {.sampleRate = float(kRate), .blockSize = 64});
    SetImager(host, SemImager::kBothBands, 0.5f, 0.0f, 0.0f);
    vokt::Signal const noise = vokt::WhiteNoise(3, 0.5f);
    host.streamAudio(SemImager::kLeft, noise, 0);
    // The lambda captures the noise by value and negates it sample by sample.
    host.streamAudio(SemImager::kRight, [noise](int64_t t) { return -noise(t); }, 0);
    host.run(5000);
    for (float v : host.output(SemImager::kOutLeft)) ASSERT_EQ(v, 0.0f);
    for (float v : host.output(SemImager::kOutRight)) ASSERT_EQ(v, 0.0f);
}

// An impulse through the low band alone: the left output's magnitude must match (1 - c) / (1 - c
// z^-1) within 0.05 dB, with c taken from ImagerCoefficient for that split.
TEST(Imager, TheLowBandIsTheOnePole) {
    constexpr size_t kPoints = 8192;
    for (float split : {0.3f, 0.5f, 0.8f}) {
        SCOPED_TRACE(split);
        DspHost host = vokt::Dsp(L"VokFxImager", {.sampleRate = float(kRate), .blockSize = 64});
        SetImager(host, SemImager::kLowBand, split, 1.0f, 1.0f);
        host.streamAudio(SemImager::kLeft, vokt::Impulse(0), 0);
        host.setAudio(SemImager::kRight, 0.0f, 0);
        host.run(int64_t(kPoints));
        std::vector<double> const response = vokt::MagnitudeResponse(host.output(SemImager::kOutLeft), kPoints);
        double const c = double(vok::ImagerCoefficient(split, float(kRate)));
        // Numerator and denominator of the one-pole y[n] = (1 - c) x[n] + c y[n-1]; at w = 0 the
        // gain is (1 - c) / (1 - c) = 1.
        std::vector<double> const b = {1.0 - c}, a = {1.0, -c};
        // Every 13th bin from 1 up to just below Nyquist, skipping DC; bin 1 of 8192 points is
        // 44100 / 8192, about 5.38 Hz.
        for (size_t k = 1; k < kPoints / 2; k += 13) {
            double const w = 2.0 * std::numbers::pi * double(k) / double(kPoints);
            double const expected = std::abs(vokt::RationalResponse(b, a, w));
            ASSERT_NEAR(vokt::ToDb(response[k]), vokt::ToDb(expected), 0.05) << double(k) * kRate / kPoints << " Hz";
        }
    }
}

TEST(Imager, SplitMapping) {
    EXPECT_NEAR(vok::ImagerSplitFrequency(0.5f, 44100.0f), 880.0f, 1e-3f);
    EXPECT_NEAR(vok::ImagerSplitFrequency(1.0f, 44100.0f), 21829.5f, 1e-2f);
    EXPECT_NEAR(vok::ImagerSplitFrequency(1.0f, 96000.0f), 28160.0f, 1e-2f);
    EXPECT_NEAR(vok::ImagerSplitFrequency(-1.0f, 44100.0f), 27.5f, 1e-4f);
    EXPECT_NEAR(vok::ImagerSplitFrequency(std::numeric_limits<float>::quiet_NaN(), 44100.0f), 27.5f, 1e-4f);
    // NaN is taken as 1, and 1e30 gives 1 - 1e6 rather than 1 - 1e30, so very large inputs are
    // limited before the subtraction.
    EXPECT_FLOAT_EQ(vok::ImagerCross(2.0f), -1.0f);
    EXPECT_FLOAT_EQ(vok::ImagerCross(std::numeric_limits<float>::quiet_NaN()), 1.0f);
    EXPECT_FLOAT_EQ(vok::ImagerCross(1e30f), 1.0f - 1e6f);
}

// Only the left input is driven; both outputs must hold exact zeros for modes 3, -1 and 1000.
TEST(Imager, ModesOutsideZeroToTwoAreSilent) {
    for (int32_t mode : {3, -1, 1000}) {
        SCOPED_TRACE(mode);
        DspHost host = vokt::Dsp(L"VokFxImager", {.sampleRate = float(kRate), .blockSize = 64});
        SetImager(host, mode, 0.5f, 0.5f, 0.5f);
        host.streamAudio(SemImager::kLeft, vokt::WhiteNoise(4, 0.5f), 0);
        host.run(2000);
        for (float v : host.output(SemImager::kOutLeft)) ASSERT_EQ(v, 0.0f);
        for (float v : host.output(SemImager::kOutRight)) ASSERT_EQ(v, 0.0f);
    }
}

// ---------------------------------------------------------------------------------------
// Rotary speaker

struct LeslieSettings {
    // The defaults are fast speed, scale 0.5, every depth, width, Doppler and crossover at 0, and
    // level 0.5; each test changes only the fields it needs.
    int32_t speed = SemLeslie::kFast;
    float scale = 0.5f;
    float drumWidth = 0.0f, drumDepth = 0.0f, hornWidth = 0.0f, doppler = 0.0f, hornDepth = 0.0f;
    float crossover = 0.0f, level = 0.5f;
};

void SetLeslie(DspHost& h, LeslieSettings const& s) {
    using enum SemLeslie::Pin;
    h.set(kOn, true, 0);
    h.set(kSpeed, s.speed, 0);
    h.setAudio(kScale, s.scale, 0);
    h.setAudio(kDrumWidth, s.drumWidth, 0);
    h.setAudio(kDrumDepth, s.drumDepth, 0);
    h.setAudio(kHornWidth, s.hornWidth, 0);
    h.setAudio(kDoppler, s.doppler, 0);
    h.setAudio(kHornDepth, s.hornDepth, 0);
    h.setAudio(kCrossover, s.crossover, 0);
    h.setAudio(kLevel, s.level, 0);
}

// The strongest modulation frequency below 30 Hz of the output's power, over `seconds` after
// `settle` seconds: the power averaged over 64 samples, then its spectrum.
double ModulationFrequency(LeslieSettings const& s, double tone, double settle, double seconds) {
    DspHost host = vokt::Dsp(L"VokFxLeslie", {.sampleRate = float(kRate), .blockSize = 64});
    SetLeslie(host, s);
    host.streamAudio(SemLeslie::kInput, vokt::Sine(tone, kRate, 0.5f), 0);
    host.run(int64_t((settle + seconds) * kRate));
    std::vector<float> const& out = host.output(SemLeslie::kOutLeft);
    // The first sample after settling; for example, 15 s gives 661500.
    size_t const from = size_t(settle * kRate);
    std::vector<float> power;
    // Only whole 64-sample windows are kept, so a trailing partial window is dropped. The power is
    // then sampled at 44100 / 64 = 689.0625 Hz, well above twice the 30 Hz search limit.
    for (size_t t = from; t + 64 <= out.size(); t += 64) {
        double sum = 0.0;
        for (size_t i = t; i < t + 64; ++i) sum += double(out[i]) * out[i];
        power.push_back(float(sum / 64.0));
    }
    // Subtracting the mean leaves only the power's variation, which is the modulation itself.
    double mean = 0.0;
    for (float p : power) mean += p;
    mean /= double(power.size());
    for (float& p : power) p = float(p - mean);
    vokt::Spectrum const spectrum(power, kRate / 64.0);
    return spectrum.PeakFrequency(1.0, 30.0);
}

// A 5 kHz tone with horn depth 1, measured for 10 s after 15 s, which gives a spectrum resolution
// of about 0.1 Hz; the tolerance is 0.5 %, 0.032 Hz.
TEST(Leslie, TheHornModulatesAtItsFastSpeed) {
    LeslieSettings s;
    s.hornDepth = 1.0f;
    double const f = ModulationFrequency(s, 5000.0, 15.0, 10.0);
    EXPECT_NEAR(f, 6.4, 6.4 * 0.005);  // cos^3 adds 19.2 Hz beside it
}

// A 200 Hz tone with crossover 1 and drum depth 1; the drum's peak is expected at 5.31 Hz.
TEST(Leslie, TheDrumModulatesAtItsFastSpeed) {
    LeslieSettings s;
    s.drumDepth = 1.0f;
    s.crossover = 1.0f;
    double const f = ModulationFrequency(s, 200.0, 15.0, 10.0);
    EXPECT_NEAR(f, 5.31, 5.31 * 0.005);
}

TEST(Leslie, FromStopTheHornReachesNinetyPercentOfFastIn32Tau) {
    DspHost host = vokt::Dsp(L"VokFxLeslie", {.sampleRate = float(kRate), .blockSize = 64});
    LeslieSettings s;
    s.hornDepth = 1.0f;
    SetLeslie(host, s);
    host.streamAudio(SemLeslie::kInput, vokt::WhiteNoise(6, 0.5f), 0);
    // 6.4 Hz in radians per sample is about 9.12e-4, the unit hornSpeed reports.
    double const target = 6.4 * 2.0 * std::numbers::pi / kRate;  // radians per sample
    double reached = -1.0;
    // The search stops at 5 s (3445 blocks) or at the first block that reaches 90 %, so the time
    // is known to 64 samples, about 1.45 ms. If 90 % is never reached, the time stays -1 and the
    // check below fails.
    for (int64_t block = 0; block < int64_t(5.0 * kRate / 64) && reached < 0.0; ++block) {
        host.run(64);
        if (host.module<SemLeslie>()->hornSpeed() >= 0.9 * target) reached = double(host.now()) / kRate;
    }
    // 32 x 0.09 s is 2.88 s, allowed to differ by 0.25 s.
    EXPECT_NEAR(reached, 32.0 * 0.09, 0.25);
    // The drum, slower (tau 0.14), is still below its 90 %.
    EXPECT_LT(host.module<SemLeslie>()->drumSpeed(), 0.9 * 5.31 * 2.0 * std::numbers::pi / kRate);
}

TEST(Leslie, WithoutDopplerTheHornIsTwiceItsBandThroughTheCrossover) {
    // Depths and widths 0: left = L (bass + 2 treble) = L (2x - s2), s2 the two one-poles'
    // impulse response (1 - k)^2 (n + 1) k^n.
    DspHost host = vokt::Dsp(L"VokFxLeslie", {.sampleRate = float(kRate), .blockSize = 64});
    LeslieSettings s;
    s.crossover = 1.0f;
    SetLeslie(host, s);
    host.streamAudio(SemLeslie::kInput, vokt::Impulse(0), 0);
    host.run(64);
    // At crossover 1, k is 0.35435 and pin level 0.5 maps to 0.4. At n = 0, s2 = 0.64565^2, about
    // 0.41686, so the expected first sample is 0.4 x (2 - 0.41686), about 0.63326.
    double const k = double(vok::LeslieCrossover(1.0f)), level = double(vok::LeslieLevel(0.5f));
    EXPECT_NEAR(k, 0.35435, 1e-5);
    EXPECT_NEAR(level, 0.4, 1e-6);
    for (int n = 0; n < 30; ++n) {
        double const s2 = (1.0 - k) * (1.0 - k) * double(n + 1) * std::pow(k, n);
        double const expected = level * ((n == 0 ? 2.0 : 0.0) - s2);
        EXPECT_NEAR(host.output(SemLeslie::kOutLeft)[size_t(n)], expected, 1e-6) << n;
        // With all widths 0 the right output must equal the left exactly.
        EXPECT_EQ(host.output(SemLeslie::kOutRight)[size_t(n)], host.output(SemLeslie::kOutLeft)[size_t(n)]);
    }
}

// Both 44.1 and 76 kHz give 201 positions, so the count has a floor; above it the count grows with
// the rate, 254 at 96 kHz and 507 at 192 kHz.
TEST(Leslie, TheDopplerLineHoldsItsReachAtEveryRate) {
    struct {
        float rate;
        int32_t positions;
    } const cases[] = {{44100.0f, 201}, {76000.0f, 201}, {96000.0f, 254}, {192000.0f, 507}};
    for (auto const& c : cases) EXPECT_EQ(vok::DopplerPositions(c.rate), c.positions) << c.rate;
    // The fixture: Doppler 1 at 192 kHz for seconds, fast, every depth and width up; the
    // sanitizer build sees any read past the line.
    DspHost host = vokt::Dsp(L"VokFxLeslie", {.sampleRate = 192000.0f, .blockSize = 64});
    LeslieSettings s;
    s.doppler = 1.0f;
    s.hornDepth = s.drumDepth = s.hornWidth = s.drumWidth = 1.0f;
    s.crossover = 0.5f;
    s.scale = 1.0f;
    SetLeslie(host, s);
    host.streamAudio(SemLeslie::kInput, vokt::WhiteNoise(8, 0.5f), 0);
    // 3 s at 192 kHz is 576000 samples, 9000 blocks of 64.
    host.run(int64_t(3 * 192000));
    EXPECT_TRUE(AllFinite(host.output(SemLeslie::kOutLeft)));
    EXPECT_TRUE(AllFinite(host.output(SemLeslie::kOutRight)));
}

// Stop speed with both widths at 1 and a constant 0.5 input for 20000 samples: both sides must
// settle at 0.5 x 0.4 = 0.2, and the horn's speed must be exactly 0.
TEST(Leslie, AtStopTheRotorsStayAtTheirFirstPhases) {
    DspHost host = vokt::Dsp(L"VokFxLeslie", {.sampleRate = float(kRate), .blockSize = 64});
    LeslieSettings s;
    s.speed = SemLeslie::kStop;
    s.hornWidth = s.drumWidth = 1.0f;
    SetLeslie(host, s);
    host.setAudio(SemLeslie::kInput, 0.5f, 0);
    host.run(20000);
    // A constant: the bass band is all of it; the drum pans it by sin 0 = 0.
    EXPECT_NEAR(host.output(SemLeslie::kOutLeft).back(), 0.5f * 0.4f, 1e-5f);
    EXPECT_NEAR(host.output(SemLeslie::kOutRight).back(), 0.5f * 0.4f, 1e-5f);
    EXPECT_EQ(host.module<SemLeslie>()->hornSpeed(), 0.0f);
}

}  // namespace
