// The parametric equaliser: its transfer function, the gain at the centre and the width of the
// peaking band, the shelves' gains, unity at gain 0, the gain pin's extremes, the off switch and
// channels that settle on their own.
#include "modules/sound/parametric_eq.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <tuple>
#include <vector>

#include "sound/filter_kit.h"
#include "support/hosts.h"

namespace {

using enum SemParametricEQ::Pin;
using vok::host::DspHost;
using Eq = SemParametricEQ;

using Reference = vokt::EqReference;

// Each test builds a fresh host, so no filter state carries from one case into the next. Blocks
// are 64 samples unless a caller asks for another size.
DspHost Host(float rate, int32_t blockSize = 64) {
    return vokt::Dsp(L"VokParametricEQ", {.sampleRate = rate, .blockSize = blockSize});
}

// The frequency value is read under the given scale. Under Linear10kHz, 0.3 means 3000 Hz (f0 /
// 10000 in the centre-gain test); under Linear10Hz, 50 means 500 Hz. Type and scale go through
// set, while frequency, gain and bandwidth go through setAudio.
void Configure(DspHost& host, int32_t type, int32_t scale, float frequency, float gain, float bandwidth) {
    host.set(kOn, true, 0);
    host.set(kType, type, 0);
    host.set(kScale, scale, 0);
    host.setAudio(kFrequency, frequency, 0);
    host.setAudio(kGain, gain, 0);
    host.setAudio(kBandwidth, bandwidth, 0);
}

// The impulse response of both channels (they must agree); answers the left one.
std::vector<float> ImpulseResponse(DspHost& host) {
    // The right input gets the same unit sample at time 0 that ImpulseResponseOf feeds the left.
    // The exact equality check then catches any difference between the channels.
    host.streamAudio(kRightInput, std::vector<float>{1.0f}, 0);
    std::vector<float> left = vokt::ImpulseResponseOf(host, kLeftInput, kLeftOutput);
    EXPECT_EQ(left, host.output(kRightOutput));
    return left;
}

// |H| in dB at a frequency, read between the bins of a measured magnitude response.
double MeasuredDb(std::vector<double> const& magnitude, double hz, double rate) {
    // The bin index is a real number, and the result is interpolated in dB between bins k and k +
    // 1. For example, 3000 Hz at 48000 Hz gives bin 4096 exactly, so t is 0 and only bin k counts.
    double const bin = hz / rate * double(vokt::kResponsePoints);
    auto const k = size_t(bin);
    double const t = bin - double(k);
    return vokt::ToDb(magnitude[k]) * (1.0 - t) + vokt::ToDb(magnitude[k + 1]) * t;
}

class EqResponse : public testing::TestWithParam<vokt::ResponseCase> {};

TEST_P(EqResponse, MatchesItsTransferFunction) {
    double const rate = GetParam().rate;
    int32_t const type = GetParam().type;
    struct Scale {
        int32_t scale;
        std::vector<double> hz;
    };
    // Each scale has its own probe frequencies, so all three control mappings are exercised at
    // low, middle and high frequencies.
    Scale const scales[] = {{vokt::kScalePitch, {100, 1000, 6000, 15000}},
                            {vokt::kScale10kHz, {250, 4000, 9000}},
                            {vokt::kScale10Hz, {130, 2500, 18000}}};
    // The count is keyed by gain, and cases the judge skips are never counted.
    std::map<float, int> judged;
    for (float gain : {-1.0f, -0.5f, 0.5f, 1.0f})
        for (float bandwidth : {0.1f, 0.4f, 1.0f})
            for (Scale const& s : scales)
                for (double hz : s.hz) {
                    float const v = vokt::ControlFor(hz, s.scale);
                    // On the pitch scale the control is capped at 0.933, about 17.7 kHz, before
                    // mapping. v = 0.5 gives 440 · 2^1 = 880 Hz. The reference must be built at
                    // this real frequency, not at the requested hz.
                    double const actualHz = s.scale == vokt::kScalePitch
                                                ? 440.0 * std::exp2(10.0 * std::min(double(v), 0.933) - 4.0)
                                                : vokt::LinearHz(v, s.scale);
                    Reference const ref(type, actualHz, gain, bandwidth, rate);
                    // Designs whose pole radius the judge cannot resolve are skipped rather than
                    // failed.
                    if (!vokt::FitsTheJudge(ref.radius())) continue;
                    SCOPED_TRACE(testing::Message() << rate << " Hz, type " << type << ", gain " << gain << ", bw "
                                                    << bandwidth << ", scale " << s.scale << ", " << hz);
                    DspHost host = Host(float(rate));
                    Configure(host, type, s.scale, v, gain, bandwidth);
                    auto const error = vokt::CompareResponse(ImpulseResponse(host), rate, 1, [&](double omega) {
                        return vokt::RationalResponse(ref.b, ref.a, omega);
                    });
                    // At least 101 bins must be judged, and the worst of them must be within 0.05
                    // dB of the rational reference b/a.
                    EXPECT_GT(error.judgedBins, 100u);
                    EXPECT_LT(error.worstDb, 0.05) << "at " << error.atHz << " Hz";
                    ++judged[gain];
                }
    // All four gains must have at least one judged case, so skipping can never silently drop a
    // whole gain.
    EXPECT_EQ(judged.size(), 4u);  // every gain somewhere
}

INSTANTIATE_TEST_SUITE_P(ParametricEq, EqResponse,
                         testing::ValuesIn(vokt::ResponseCases({Eq::kPeaking, Eq::kLowShelf, Eq::kHighShelf})),
                         vokt::ResponseCaseName);

TEST(ParametricEq, GainAtTheCentreFrequency) {
    constexpr double kRate = 48000.0;
    double const f0 = 3000.0;  // 4096 bins of 48000 / 65536 Hz: on a bin
    struct Case {
        int32_t type;
        float gain;
        float bandwidth;
        double db;
    };
    // Gain 0.5 should give an amplitude of 9 at the peak's centre. Both shelves are expected at
    // half that dB at f0, which is amplitude 3, with the sign following the gain.
    double const a2 = 20.0 * std::log10(9.0);  // 19.085 dB: A^2 at gain 0.5
    Case const cases[] = {
        {Eq::kPeaking, 0.5f, 0.5f, a2},         {Eq::kPeaking, -0.5f, 0.5f, -a2},
        {Eq::kPeaking, 0.5f, 1.0f, a2},         {Eq::kLowShelf, 0.5f, 1.0f, a2 / 2},
        {Eq::kLowShelf, -0.5f, 0.5f, -a2 / 2},  {Eq::kHighShelf, 0.5f, 1.0f, a2 / 2},
        {Eq::kHighShelf, -0.5f, 0.7f, -a2 / 2},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << ", gain " << c.gain << ", bw " << c.bandwidth);
        DspHost host = Host(float(kRate));
        Configure(host, c.type, Eq::kLinear10kHz, float(f0 / 10000.0), c.gain, c.bandwidth);
        std::vector<double> const magnitude = vokt::MagnitudeResponse(ImpulseResponse(host), vokt::kResponsePoints);
        // The 0.02 dB tolerance relies on f0 falling on a bin, so no interpolation error enters.
        EXPECT_NEAR(MeasuredDb(magnitude, f0, kRate), c.db, 0.02);
    }
}

TEST(ParametricEq, ThePeakingBandIsBandwidthOctavesWideAtHalfItsGain) {
    constexpr double kRate = 44100.0;
    for (double f0 : {500.0, 2000.0})
        for (float gain : {0.5f, -0.5f})
            for (float bandwidth : {0.1f, 0.25f, 0.5f, 1.0f}) {
                SCOPED_TRACE(testing::Message() << f0 << " Hz, gain " << gain << ", bw " << bandwidth);
                DspHost host = Host(float(kRate));
                // f0 / 10 on the Linear10Hz scale puts the centre exactly at 500 or 2000 Hz.
                Configure(host, Eq::kPeaking, Eq::kLinear10Hz, float(f0 / 10.0), gain, bandwidth);
                std::vector<double> const magnitude =
                    vokt::MagnitudeResponse(ImpulseResponse(host), vokt::kResponsePoints);
                // Half the measured centre dB, about ±9.54 dB at gain ±0.5, is the target level
                // for the band edges.
                double const half = MeasuredDb(magnitude, f0, kRate) / 2.0;
                // Walk out from the centre to where the gain crosses half its dB value.
                auto crossing = [&](double step) {
                    double hz = f0;
                    while ((MeasuredDb(magnitude, hz + step, kRate) - half) * (half > 0 ? 1 : -1) > 0) hz += step;
                    double const before = MeasuredDb(magnitude, hz, kRate) - half;
                    double const after = MeasuredDb(magnitude, hz + step, kRate) - half;
                    // This interpolates linearly between the last step beyond half and the first
                    // step inside it. A negative step finds the lower edge.
                    return hz + step * before / (before - after);
                };
                double const low = crossing(-0.05), high = crossing(0.05);
                // The width in octaves must match bandwidth within 2 %. For example, 0.5 octave
                // means high / low ≈ 1.414.
                EXPECT_NEAR(std::log2(high / low), bandwidth, 0.02 * bandwidth);
            }
}

// Gain 0 must be transparent for every type, even at the narrowest bandwidth 0.002.
TEST(ParametricEq, GainZeroPassesTheSignalUnchangedForEveryType) {
    for (int32_t type : {Eq::kPeaking, Eq::kLowShelf, Eq::kHighShelf})
        for (float bandwidth : {0.002f, 0.3f, 1.0f}) {
            SCOPED_TRACE(testing::Message() << "type " << type << ", bw " << bandwidth);
            DspHost host = Host(44100.0f);
            Configure(host, type, Eq::kPitch, 0.4f, 0.0f, bandwidth);
            host.streamAudio(kLeftInput, vokt::WhiteNoise(1), 0);
            host.streamAudio(kRightInput, vokt::WhiteNoise(2), 0);
            host.run(10000);
            for (int64_t t = 0; t < 10000; t += 1) {
                // Each sample must match the generator within 1e-6, which allows only float
                // rounding.
                ASSERT_NEAR(host.output(kLeftOutput)[size_t(t)], vokt::WhiteNoise(1)(t), 1e-6) << t;
                ASSERT_NEAR(host.output(kRightOutput)[size_t(t)], vokt::WhiteNoise(2)(t), 1e-6) << t;
            }
        }
}

// Noise through the equaliser with a set-up; answers the left output.
std::vector<float> Render(std::function<void(DspHost&)> const& setup) {
    // Setup runs after Configure, so its time-0 settings replace the defaults. Both inputs carry
    // the same noise seed, so the two outputs must match exactly.
    DspHost host = Host(44100.0f);
    Configure(host, Eq::kPeaking, Eq::kPitch, 0.5f, 0.5f, 0.3f);
    setup(host);
    host.streamAudio(kLeftInput, vokt::WhiteNoise(17), 0);
    host.streamAudio(kRightInput, vokt::WhiteNoise(17), 0);
    host.run(5000);
    EXPECT_EQ(host.output(kLeftOutput), host.output(kRightOutput));
    return host.output(kLeftOutput);
}

TEST(ParametricEq, ControlsBeyondTheirRangesActAsTheirEnds) {
    struct Case {
        char const* what;
        std::function<void(DspHost&)> beyond, end;
    };
    auto type = [](int32_t t) { return [t](DspHost& host) { host.set(kType, t, 0); }; };
    auto bandwidth = [](float b) { return [b](DspHost& host) { host.setAudio(kBandwidth, b, 0); }; };
    auto gain = [](float g) { return [g](DspHost& host) { host.setAudio(kGain, g, 0); }; };
    // Each case pairs an out-of-range value with the in-range value it should act as. The whole
    // outputs are compared bit for bit.
    Case const cases[] = {
        {"type 7 is the peaking band", type(7), type(Eq::kPeaking)},
        {"bandwidth 0 is 0.002", bandwidth(0.0f), bandwidth(0.002f)},
        {"bandwidth NaN is 0.002", bandwidth(vokt::kNaN), bandwidth(0.002f)},
        {"bandwidth 3 is 1", bandwidth(3.0f), bandwidth(1.0f)},
        {"gain NaN is 0", gain(vokt::kNaN), gain(0.0f)},
        {"an endless gain before any finite one is unity", gain(vokt::kInf), gain(0.0f)},
        {"a gain of 1e30 before any finite one is unity", gain(1e30f), gain(0.0f)},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Render(c.beyond), Render(c.end));
    }
    // After a finite gain, an absurd one keeps the coefficients that gain gave.
    std::vector<float> const finite = Render([](DspHost& host) { host.setAudio(kGain, 0.7f, 0); });
    for (float absurd : {vokt::kInf, -vokt::kInf, 1e30f, -1e30f}) {
        SCOPED_TRACE(absurd);
        EXPECT_EQ(Render([&](DspHost& host) {
                      host.setAudio(kGain, 0.7f, 0);
                      // Setting the absurd gain at sample 100, after 0.7 at sample 0, must leave
                      // all 5000 samples identical to the render with 0.7 alone.
                      host.setAudio(kGain, absurd, 100);
                  }),
                  finite);
    }
}

TEST(ParametricEq, OffPassesBothInputsAndNeverSleeps) {
    DspHost host = Host(44100.0f);
    Configure(host, Eq::kLowShelf, Eq::kPitch, 0.5f, 1.0f, 0.5f);
    host.set(kOn, false, 0);
    // With the module off, the left constant and the right noise must both come through bit-exact.
    // Neither output may stop streaming over three seconds.
    host.setAudio(kLeftInput, 0.25f, 0);
    host.streamAudio(kRightInput, vokt::WhiteNoise(4), 0);
    host.run(3 * 44100);
    for (size_t t = 0; t < host.output(kLeftOutput).size(); ++t) {
        ASSERT_EQ(host.output(kLeftOutput)[t], 0.25f) << t;
        ASSERT_EQ(host.output(kRightOutput)[t], vokt::WhiteNoise(4)(int64_t(t))) << t;
    }
    EXPECT_TRUE(host.isStreaming(kLeftOutput));
    EXPECT_TRUE(host.isStreaming(kRightOutput));
    EXPECT_FALSE(host.asleep());
}

TEST(ParametricEq, AConstantChannelSettlesAloneAndKeepsWritingItsValue) {
    for (int32_t type : {Eq::kPeaking, Eq::kLowShelf, Eq::kHighShelf}) {
        SCOPED_TRACE(type);
        DspHost host = Host(44100.0f);
        Configure(host, type, Eq::kPitch, 0.45f, 0.5f, 0.5f);
        host.setAudio(kLeftInput, 0.5f, 0);
        host.streamAudio(kRightInput, vokt::WhiteNoise(8), 0);
        host.run(2 * 44100);
        // The constant left channel stops streaming on its own. The right channel, still fed
        // noise, keeps streaming, so the module stays awake.
        EXPECT_FALSE(host.isStreaming(kLeftOutput));
        EXPECT_TRUE(host.isStreaming(kRightOutput));
        EXPECT_FALSE(host.asleep());
        // The left output stopped streaming within the run and has been written with its settled
        // value ever since, while the right one ran on.
        std::vector<vok::host::StreamingChange> const changes = host.streaming(kLeftOutput);
        ASSERT_FALSE(changes.empty());
        // The last streaming change on the left is its stop, and it must come within the first
        // second.
        auto const stopped = size_t(changes.back().time);
        EXPECT_LT(stopped, size_t(44100));
        // The low shelf at gain 0.5 multiplies DC by 9, so 0.5 settles at 4.5. The peaking and
        // high-shelf types leave DC at 0.5.
        double const held = type == Eq::kLowShelf ? 0.5 * 9.0 : 0.5;
        EXPECT_LT(vokt::LargestDistance(host.output(kLeftOutput), stopped, held), 1e-5);
        // Then the right input stops too: the module goes static, still holding the left value.
        host.setAudio(kRightInput, 0.0f);
        host.run(44100);
        EXPECT_FALSE(host.isStreaming(kRightOutput));
        EXPECT_TRUE(host.asleep());
        EXPECT_NEAR(host.output(kLeftOutput).back(), held, 1e-5);
    }
}

TEST(ParametricEq, DesignRefusesNonFiniteCoefficients) {
    vok::BiquadCoefficients c;
    ASSERT_TRUE(vok::EqDesign(Eq::kPeaking, 0.3, 0.25f, 0.5f, c));
    // This first valid design is the reference that every refused design must leave untouched.
    vok::BiquadCoefficients const before = c;
    for (int32_t type : {Eq::kPeaking, Eq::kLowShelf, Eq::kHighShelf})
        for (float gain : {vokt::kInf, -vokt::kInf, 1e30f, -1e30f, 400.0f}) {
            SCOPED_TRACE(testing::Message() << "type " << type << ", gain " << gain);
            EXPECT_FALSE(vok::EqDesign(type, 0.3, gain, 0.5f, c));
            EXPECT_EQ(c.c0, before.c0);
            EXPECT_EQ(c.c4, before.c4);
        }
    // The high shelf's sinh(A) passes the double range at a gain of about 3.
    EXPECT_FALSE(vok::EqDesign(Eq::kHighShelf, 0.3, 3.0f, 0.5f, c));
    // Gain 2.5 still designs a high shelf, so the refusal boundary for this type lies between 2.5
    // and 3.
    EXPECT_TRUE(vok::EqDesign(Eq::kHighShelf, 0.3, 2.5f, 0.5f, c));
}

}  // namespace
