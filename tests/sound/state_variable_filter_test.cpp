// The state-variable filter: its transfer function for every type, stage count, scale and
// resonance, the damping and stability limit, the stage and type pins, and the shared tables.
#include "modules/sound/state_variable_filter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <tuple>
#include <vector>

#include "sound/filter_kit.h"
#include "support/hosts.h"

namespace {

using enum SemFilter2Pole::Pin;
using vok::host::DspHost;
using Filter = SemFilter2Pole;

// f and q of a frequency control and a resonance. The tables and the damping are single
// precision, as the filter defines them; the response from them is computed in double.
struct Reference {
    double f;
    double q;

    // Follows the filter's own float arithmetic step by step, so any rounding the filter does in
    // single precision shows up in the reference as well.
    Reference(float v, float r, int32_t scale, float rate) {
        float raw;
        if (scale == vokt::kScalePitch) {
            float const hz = 440.0f * std::exp2(10.0f * float(vokt::TableIndex(v)) / 512.0f - 4.0f);
            raw = std::min(0.5f * rate, hz) * 6.2831855f / rate;
        } else {
            // The linear scales are floored at 1e-5, and both scales are capped at half the sample
            // rate before conversion.
            raw = std::max(1e-5f, std::min(0.5f * rate, float(vokt::LinearHz(v, scale))) * 6.2831855f / rate);
        }
        // Resonance is held to 0 .. 0.9992, so q runs from 2 at r = 0, through 1 at r = 0.5, down
        // to 0.0016 at r = 1.
        float const clamped = std::clamp(r, 0.0f, 0.9992f);
        auto const i = float(vokt::TableIndex(clamped));
        float const limit = (2.5e-5f * i * i + 0.009f * i + 7.8f) * 0.1f;
        q = 2.0f - 2.0f * clamped;
        // The frequency is capped by the resonance's limit, so the stable region depends on both
        // controls.
        f = std::min(limit, raw);
    }
    // The denominator (1 - z^-1)^2 + f q z^-1 (1 - z^-1) + f^2 z^-1 and the numerator of a type.
    std::vector<double> a() const { return {1.0, -2.0 + f * q + f * f, 1.0 - f * q}; }
    // Numerators over the same denominator: low-pass f^2 z^-1, high-pass (1 - z^-1)^2, band-pass f
    // (1 - z^-1), and the default, used for the notch, is the sum of the high-pass and low-pass
    // numerators.
    std::vector<double> b(int32_t type) const {
        switch (type) {
            case Filter::kLowPass:
                return {0.0, f * f, 0.0};
            case Filter::kHighPass:
                return {1.0, -2.0, 1.0};
            case Filter::kBandPass:
                return {f, -f, 0.0};
            default:
                return {1.0, -2.0 + f * f, 1.0};
        }
    }
};

// Every test uses block size 64 unless it passes another.
DspHost Host(float rate, int32_t blockSize = 64) {
    return vokt::Dsp(L"VokFilter2Pole", {.sampleRate = rate, .blockSize = blockSize});
}

void Configure(DspHost& host, int32_t type, int32_t extraStages, int32_t scale, float frequency, float resonance) {
    vokt::ConfigureResonant<Filter>(host, type, extraStages, scale, frequency, resonance);
}

std::vector<float> ImpulseResponse(DspHost& host) { return vokt::ImpulseResponseOf(host, kInput, kOutput); }

class StateVariableResponse : public testing::TestWithParam<vokt::ResponseCase> {};

TEST_P(StateVariableResponse, MatchesItsTransferFunction) {
    double const rate = GetParam().rate;
    int32_t const type = GetParam().type;
    struct Scale {
        int32_t scale;
        std::vector<double> hz;
    };
    Scale const scales[] = {{vokt::kScalePitch, {100, 1000, 4000, 12000}},
                            {vokt::kScale10kHz, {200, 3000, 9000}},
                            {vokt::kScale10Hz, {150, 2000, 16000}}};
    // Every stage count and resonance must be judged somewhere: high resonances ring longer than
    // the judge's 65536 points at low cutoffs.
    std::map<std::tuple<int32_t, float>, int> judged;
    // stages is the total count; the filter is configured with stages - 1 extra stages.
    for (int32_t stages : {1, 4})
        for (float r : {0.0f, 0.5f, 1.0f})
            for (Scale const& s : scales)
                for (double hz : s.hz) {
                    float const v = vokt::ControlFor(hz, s.scale);
                    Reference const ref(v, r, s.scale, float(rate));
                    std::vector<double> const a = ref.a(), b = ref.b(type);
                    // Skips cases whose poles decay too slowly for the impulse response to die out
                    // within the judge's points.
                    if (!vokt::FitsTheJudge(vokt::PoleRadius(a[1], a[2]))) continue;
                    SCOPED_TRACE(testing::Message() << rate << " Hz, type " << type << ", " << stages << " stages, r "
                                                    << r << ", scale " << s.scale << ", " << hz);
                    DspHost host = Host(float(rate));
                    Configure(host, type, stages - 1, s.scale, v, r);
                    auto const error = vokt::CompareResponse(ImpulseResponse(host), rate, stages, [&](double omega) {
                        return vokt::RationalResponse(b, a, omega);
                    });
                    EXPECT_GT(error.judgedBins, 20u);
                    EXPECT_LT(error.worstDb, 0.05) << "at " << error.atHz << " Hz";
                    // Counts only the cases that were actually judged, so that each (stages,
                    // resonance) pair is known to be covered.
                    ++judged[{stages, r}];
                }
    // 2 stage counts times 3 resonances: every pair must have been judged at least once.
    EXPECT_EQ(judged.size(), 2u * 3u);
}

INSTANTIATE_TEST_SUITE_P(StateVariableFilter, StateVariableResponse,
                         testing::ValuesIn(vokt::ResponseCases({Filter::kLowPass, Filter::kHighPass, Filter::kBandPass,
                                                                Filter::kNotch})),
                         vokt::ResponseCaseName);

TEST(StateVariableFilter, DampingAndStabilityLimitOfTheResonance) {
    std::vector<float> frequency(vok::kFilterTableEntries), limit(vok::kFilterTableEntries);
    vok::FillStateVariableTables(44100.0f, frequency.data(), limit.data());
    // 0.78 comes from the limit polynomial at index 0: 7.8 x 0.1.
    EXPECT_NEAR(limit[0], 0.78f, 1e-6f);
    EXPECT_NEAR(limit[511], (2.5e-5f * 511 * 511 + 0.009f * 511 + 7.8f) * 0.1f, 1e-6f);
    EXPECT_NEAR(frequency[0], 27.5f * vok::kFilterTwoPi / 44100.0f, 1e-7f);
    EXPECT_FLOAT_EQ(frequency[511], vok::kFilterTwoPi * 0.5f);  // 27.8 kHz, held at half the rate
    struct Case {
        float r;
        float q;
        float fmax;
    };
    // NaN and -infinity act as resonance 0 (q 2, limit[0]); +infinity acts as the clamp's top,
    // 0.9992, giving q 0.0016 and limit[511].
    Case const cases[] = {{1.0f, 2.0f - 2.0f * 0.9992f, limit[511]},
                          {-0.5f, 2.0f, limit[0]},
                          {0.5f, 1.0f, limit[256]},
                          {vokt::kNaN, 2.0f, limit[0]},
                          {vokt::kInf, 0.0016f, limit[511]},
                          {-vokt::kInf, 2.0f, limit[0]}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.r);
        EXPECT_NEAR(vok::SvfDamping(c.r), c.q, 1e-6f);
        EXPECT_EQ(vok::SvfLimit(c.r, limit.data()), c.fmax);
    }
    // The linear scales never give less than 1e-5, nor more than half the sample rate.
    EXPECT_EQ(vok::SvfFrequency(-1.0f, Filter::kLinear10kHz, 44100.0f, frequency.data()), 1e-5f);
    EXPECT_EQ(vok::SvfFrequency(vokt::kNaN, Filter::kLinear10Hz, 44100.0f, frequency.data()), 1e-5f);
    // A control far beyond half of 32000 Hz is capped at pi, which is half the sample rate.
    EXPECT_FLOAT_EQ(vok::SvfFrequency(5000.0f, Filter::kLinear10Hz, 32000.0f, frequency.data()),
                    vok::kFilterTwoPi * 0.5f);
}

// Renders noise through a set-up and answers the output.
std::vector<float> Render(std::function<void(DspHost&)> const& setup) {
    // Every render starts from the same low-pass, pitch-scale set-up with control 0.6 and
    // resonance 0.7 and seeded noise, so two renders differ only through setup.
    DspHost host = Host(44100.0f);
    Configure(host, Filter::kLowPass, 0, Filter::kPitch, 0.6f, 0.7f);
    setup(host);
    host.streamAudio(kInput, vokt::WhiteNoise(11), 0);
    host.run(5000);
    return host.output(kOutput);
}

TEST(StateVariableFilter, StagesBeyondThreeBehaveAsThree) {
    std::vector<float> const three = Render([](DspHost& host) { host.set(kStages, 3, 0); });
    // Stage counts above 3, up to 1 << 30, must render the same samples as 3.
    for (int32_t stages : {7, 9, 1 << 30}) {
        SCOPED_TRACE(stages);
        EXPECT_EQ(Render([&](DspHost& host) { host.set(kStages, stages, 0); }), three);
    }
    std::vector<float> const one = Render([](DspHost& host) { host.set(kStages, 0, 0); });
    // Zero and negative extra-stage counts both act as no extra stage.
    EXPECT_EQ(Render([](DspHost& host) { host.set(kStages, -4, 0); }), one);
    EXPECT_NE(one, three);
}

TEST(StateVariableFilter, ATypeOutsideZeroToThreeKeepsTheTypeBefore) {
    std::vector<float> const bandPass = Render([](DspHost& host) { host.set(kType, Filter::kBandPass, 0); });
    EXPECT_EQ(Render([](DspHost& host) {
                  host.set(kType, Filter::kBandPass, 0);
                  // A type of 5 arriving at sample 1000 must leave the band-pass running, not
                  // change the output.
                  host.set(kType, 5, 1000);
              }),
              bandPass);
    // Before any valid type it filters as a low-pass, with every sample written.
    std::vector<float> const lowPass = Render([](DspHost& host) { host.set(kType, Filter::kLowPass, 0); });
    // An invalid type arriving before any valid one must not leave the output unwritten or
    // non-finite.
    std::vector<float> const invalidFirst = Render([](DspHost& host) { host.set(kType, 7, 0); });
    EXPECT_TRUE(vokt::AllFinite(invalidFirst));
    EXPECT_EQ(invalidFirst, lowPass);
}

TEST(StateVariableFilter, StreamingControlsGiveWhatTheSameFixedOnesGive) {
    for (int32_t scale : {Filter::kPitch, Filter::kLinear10kHz, Filter::kLinear10Hz}) {
        SCOPED_TRACE(scale);
        float const v = vokt::ControlFor(2000.0, scale);
        std::vector<float> const fixed = Render([&](DspHost& host) {
            host.set(kScale, scale, 0);
            host.setAudio(kFrequency, v, 0);
        });
        // The streamed resonance of 0.7 equals Render's fixed one, so only the way the controls
        // arrive differs between the two renders.
        std::vector<float> const streamed = Render([&](DspHost& host) {
            host.set(kScale, scale, 0);
            host.streamAudio(
                kFrequency, [v](int64_t) { return v; }, 0);
            host.streamAudio(
                kResonance, [](int64_t) { return 0.7f; }, 0);
        });
        EXPECT_EQ(fixed, streamed);
    }
}

TEST(StateVariableFilter, RaisingTheResonanceAfterALimitedFrequencyLiftsTheLimit) {
    // The frequency asks for more than resonance 0 allows; resonance 1 allows more: the result
    // must not depend on which pin came first.
    auto render = [](bool frequencyFirst) {
        DspHost host = Host(44100.0f);
        Configure(host, Filter::kBandPass, 0, Filter::kPitch, 0.0f, 0.0f);
        host.set(kStages, 0, 0);
        if (frequencyFirst) {
            // The pitch control's top value, which resonance 0 limits; the second pin change, at
            // 200, must recompute the limit whichever pin it is.
            host.setAudio(kFrequency, 1.0f, 100);
            host.setAudio(kResonance, 1.0f, 200);
        } else {
            host.setAudio(kResonance, 1.0f, 100);
            host.setAudio(kFrequency, 1.0f, 200);
        }
        host.streamAudio(kInput, vokt::WhiteNoise(5), 300);
        host.run(3000);
        std::vector<float> const& out = host.output(kOutput);
        // Only the samples from 300 on, where the noise starts, are compared.
        return std::vector<float>(out.begin() + 300, out.end());
    };
    EXPECT_EQ(render(true), render(false));
}

TEST(StateVariableFilter, OneSharedTablePerSampleRate) {
    // Taken as a baseline rather than assumed to be 0, since tables already live in the process
    // are counted too.
    int32_t const before = Filter::SharedTableCount();
    {
        DspHost a = vokt::Dsp(L"VokFilter2Pole", {.sampleRate = 44100.0f});
        DspHost b = vokt::Dsp(L"VokFilter2Pole", {.sampleRate = 44100.0f});
        DspHost c = vokt::Dsp(L"VokFilter2Pole", {.sampleRate = 48000.0f});
        // The two 44100 Hz hosts share one table, and 48000 Hz gets its own.
        EXPECT_EQ(Filter::SharedTableCount(), before + 2);
    }
    // Destroying the three hosts must release both tables.
    EXPECT_EQ(Filter::SharedTableCount(), before);
}

}  // namespace
