// The biquad filter: its transfer function for every type, stage count, scale and resonance, the
// limits of its controls, and its accuracy at the lowest pitch.
#include "modules/sound/biquad_filter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <tuple>
#include <vector>

#include "sound/filter_kit.h"
#include "support/hosts.h"

namespace {

using enum SemFilter4Pole::Pin;
using vok::host::DspHost;
using Filter = SemFilter4Pole;

// The cookbook coefficients of a frequency control and a resonance, from the formulas in double.
struct Reference {
    // b and a hold the numerator and denominator coefficients in cookbook form, not normalised, so
    // a[0] is 1 + alpha rather than 1; radius() divides by a[0] before it uses them.
    std::vector<double> b, a;

    Reference(int32_t type, float v, float r, int32_t scale, double rate) {
        double hz;
        // On the pitch scale the control is clamped to [0, 0.933] and maps to 440·2^(10v − 4) Hz,
        // so 0.5 gives 880 Hz and the top gives 440·2^5.33, about 17.7 kHz; below 0.0001 the
        // exponent is pinned at −3.999, which puts the floor near 27.5 Hz.
        if (scale == vokt::kScalePitch) {
            double const clamped = std::clamp(double(v), 0.0, 0.933);
            hz = 440.0 * std::exp2(clamped < 0.0001 ? -3.999 : 10.0 * clamped - 4.0);
        } else {
            hz = vokt::LinearHz(v, scale);
        }
        // The frequency is capped at 0.495 of the rate to stay below Nyquist and the angle is
        // floored at 5e-4 rad; for example 15000 Hz at 44.1 kHz is under the cap and gives w ≈
        // 2.137.
        double const w = std::max(std::min(hz, 0.495 * rate) * vokt::kTwoPi / rate, 5e-4);
        double const s = std::sin(w), c = std::cos(w);
        // twoQ is 2Q: a resonance under 0.005 gives 0.6 (Q 0.3), otherwise 20r + 0.5 with r capped
        // at 1, so r = 0.5 gives 10.5 and r = 1 gives 20.5.
        double const twoQ = (r < 0.005f ? 0.1 : 20.0 * std::min(double(r), 1.0)) + 0.5;
        double const alpha = s / twoQ;
        // All five types share this denominator, so their poles, and so radius(), depend only on
        // frequency and resonance.
        a = {1.0 + alpha, -2.0 * c, 1.0 - alpha};
        switch (type) {
            case Filter::kHighPass:
                b = {(1.0 + c) / 2.0, -(1.0 + c), (1.0 + c) / 2.0};
                break;
            case Filter::kBandPass:
                b = {alpha, 0.0, -alpha};
                break;
            case Filter::kNotch:
                b = {1.0, -2.0 * c, 1.0};
                break;
            case Filter::kAllPass:
                b = {1.0 - alpha, -2.0 * c, 1.0 + alpha};
                break;
            // The default covers the low-pass and also every unknown type number, including the 7
            // in the instantiation below.
            default:
                b = {(1.0 - c) / 2.0, 1.0 - c, (1.0 - c) / 2.0};
                break;
        }
    }
    // Pole radius of the normalised denominator; the test uses it to skip cases the judge cannot
    // measure.
    double radius() const { return vokt::PoleRadius(a[1] / a[0], a[2] / a[0]); }
};

// A host for the four-pole module at the given rate, with blocks of 64 samples unless told
// otherwise.
DspHost Host(float rate, int32_t blockSize = 64) {
    return vokt::Dsp(L"VokFilter4Pole", {.sampleRate = rate, .blockSize = blockSize});
}

// extraStages is the stage count minus one; the tests pass stages - 1.
void Configure(DspHost& host, int32_t type, int32_t extraStages, int32_t scale, float frequency, float resonance) {
    vokt::ConfigureResonant<Filter>(host, type, extraStages, scale, frequency, resonance);
}

std::vector<float> ImpulseResponse(DspHost& host) { return vokt::ImpulseResponseOf(host, kInput, kOutput); }

class BiquadResponse : public testing::TestWithParam<vokt::ResponseCase> {};

// For one rate and type this sweeps stages {1, 4}, three resonances, three scales and their
// frequencies, and compares the measured impulse response with the single-biquad reference,
// passing the stage count to CompareResponse.
TEST_P(BiquadResponse, MatchesItsTransferFunction) {
    double const rate = GetParam().rate;
    int32_t const type = GetParam().type;
    struct Scale {
        int32_t scale;
        std::vector<double> hz;
    };
    Scale const scales[] = {{vokt::kScalePitch, {100, 1000, 5000, 15000}},
                            {vokt::kScale10kHz, {150, 3000, 9500}},
                            {vokt::kScale10Hz, {110, 2000, 19000}}};
    // Counts the cases actually judged for each (stages, resonance) pair, so that the radius
    // filter cannot quietly drop a whole pair.
    std::map<std::tuple<int32_t, float>, int> judged;
    for (int32_t stages : {1, 4})
        for (float r : {0.0f, 0.5f, 1.0f})
            for (Scale const& s : scales)
                for (double hz : s.hz) {
                    // The frequency becomes a control value for this scale, and Reference maps
                    // that value back to Hz, so quantisation in ControlFor affects both sides
                    // alike.
                    float const v = vokt::ControlFor(hz, s.scale);
                    Reference const ref(type, v, r, s.scale, rate);
                    if (!vokt::FitsTheJudge(ref.radius())) continue;
                    SCOPED_TRACE(testing::Message() << rate << " Hz, type " << type << ", " << stages << " stages, r "
                                                    << r << ", scale " << s.scale << ", " << hz);
                    DspHost host = Host(float(rate));
                    Configure(host, type, stages - 1, s.scale, v, r);
                    auto const error = vokt::CompareResponse(ImpulseResponse(host), rate, stages, [&](double omega) {
                        return vokt::RationalResponse(ref.b, ref.a, omega);
                    });
                    // At least 21 frequency bins must be judged, and the worst deviation must be
                    // under 0.05 dB.
                    EXPECT_GT(error.judgedBins, 20u);
                    EXPECT_LT(error.worstDb, 0.05) << "at " << error.atHz << " Hz";
                    ++judged[{stages, r}];
                }
    // Two stage counts times three resonances give the six keys.
    EXPECT_EQ(judged.size(), 2u * 3u);  // every stage count and resonance somewhere
}

// Type 7 lies outside the named types and is judged against the low-pass coefficients through the
// reference's default case.
INSTANTIATE_TEST_SUITE_P(BiquadFilter, BiquadResponse,
                         testing::ValuesIn(vokt::ResponseCases({Filter::kLowPass, Filter::kHighPass, Filter::kBandPass,
                                                                Filter::kNotch, Filter::kAllPass, 7})),
                         vokt::ResponseCaseName);

// Renders noise through a set-up and answers the output.
std::vector<float> Render(std::function<void(DspHost&)> const& setup) {
    // A fixed base setting: 44.1 kHz, one-stage low-pass, pitch 0.6 (1760 Hz on the mapping above)
    // and resonance 0.7. setup then overrides some of it, and seeded noise makes two renders
    // comparable sample for sample.
    DspHost host = Host(44100.0f);
    Configure(host, Filter::kLowPass, 0, Filter::kPitch, 0.6f, 0.7f);
    setup(host);
    host.streamAudio(kInput, vokt::WhiteNoise(13), 0);
    host.run(5000);
    return host.output(kOutput);
}

// Each case renders once with the out-of-range value and once with the end it should act as; the
// vectors must match exactly, not just approximately.
TEST(BiquadFilter, ControlsBeyondTheirRangesActAsTheirEnds) {
    struct Case {
        char const* what;
        std::function<void(DspHost&)> beyond, end;
    };
    // Each factory returns a closure that sets one control at sample 0, after Render's base
    // setting.
    auto type = [](int32_t t) { return [t](DspHost& host) { host.set(kType, t, 0); }; };
    auto stages = [](int32_t n) { return [n](DspHost& host) { host.set(kStages, n, 0); }; };
    auto resonance = [](float r) { return [r](DspHost& host) { host.setAudio(kResonance, r, 0); }; };
    auto pitch = [](float v) { return [v](DspHost& host) { host.setAudio(kFrequency, v, 0); }; };
    // Stages here are extra stages, so 9 must clamp to 3, which is four stages in all; NaN
    // resonance must act as 0 and NaN pitch as the lowest pitch.
    Case const cases[] = {
        {"type 7 is a low-pass", type(7), type(Filter::kLowPass)},
        {"type -1 is a low-pass", type(-1), type(Filter::kLowPass)},
        {"extra stages 9 are 3", stages(9), stages(3)},
        {"extra stages -2 are 0", stages(-2), stages(0)},
        {"resonance 2 is 1", resonance(2.0f), resonance(1.0f)},
        {"resonance NaN is 0", resonance(vokt::kNaN), resonance(0.0f)},
        {"pitch 1 is 0.933", pitch(1.0f), pitch(0.933f)},
        {"pitch NaN is the lowest", pitch(vokt::kNaN), pitch(0.0f)},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Render(c.beyond), Render(c.end));
    }
}

// For each scale, a 2000 Hz frequency given as a fixed control and as a stream returning the same
// value must give bit-identical output with two extra stages.
TEST(BiquadFilter, StreamingControlsGiveWhatTheSameFixedOnesGive) {
    for (int32_t scale : {Filter::kPitch, Filter::kLinear10kHz, Filter::kLinear10Hz}) {
        SCOPED_TRACE(scale);
        float const v = vokt::ControlFor(2000.0, scale);
        std::vector<float> const fixed = Render([&](DspHost& host) {
            host.set(kScale, scale, 0);
            host.set(kStages, 2, 0);
            host.setAudio(kFrequency, v, 0);
        });
        std::vector<float> const streamed = Render([&](DspHost& host) {
            host.set(kScale, scale, 0);
            host.set(kStages, 2, 0);
            host.streamAudio(
                kFrequency, [v](int64_t) { return v; }, 0);
            // 0.7 matches the resonance Render's base setting already holds, so only the delivery
            // of the control differs.
            host.streamAudio(
                kResonance, [](int64_t) { return 0.7f; }, 0);
        });
        EXPECT_EQ(fixed, streamed);
    }
}

// Below the judge's 100 Hz, for the record: the low-pass's gain at DC at the lowest pitch
// (27.5 Hz), where a plain single-precision biquad is off by several per cent at 96 kHz.
TEST(BiquadFilter, DcGainAtTheLowestPitch) {
    // Pitch control 0 and resonance 0 select the lowest frequency and least resonance; a constant
    // 0.5 input runs for two seconds so the low-pass settles, and the last output divided by 0.5
    // is the DC gain.
    for (float rate : {44100.0f, 96000.0f, 192000.0f})
        for (int32_t stages : {1, 4}) {
            SCOPED_TRACE(testing::Message() << rate << " Hz, " << stages << " stages");
            DspHost host = Host(rate);
            Configure(host, Filter::kLowPass, stages - 1, Filter::kPitch, 0.0f, 0.0f);
            host.streamAudio(
                kInput, [](int64_t) { return 0.5f; }, 0);
            host.run(int64_t(rate) * 2);
            double const gain = host.output(kOutput).back() / 0.5;
            // The signed error is also written as a test property for each rate and stage count,
            // even when the check passes.
            RecordProperty("dc_gain_error_" + std::to_string(int(rate)) + "_" + std::to_string(stages),
                           std::to_string(gain - 1.0));
            EXPECT_NEAR(gain, 1.0, 1e-4);
        }
}

}  // namespace
