// The one-pole filter: its transfer function in every scale, the pitch table per sample rate,
// settling on a constant input, and a streaming cutoff.
#include "modules/sound/one_pole_filter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

#include "sound/filter_kit.h"
#include "support/hosts.h"

namespace {

using enum SemFilter1Pole::Pin;
using vok::host::DspHost;
using Filter = SemFilter1Pole;

// The pole of a cutoff control, from the formulas in double.
double ReferencePole(float v, int32_t scale, double rate) {
    // The pitch scale goes through the table, control to index to frequency. The linear scales map
    // the control straight to hertz.
    double const hz = scale == vokt::kScalePitch ? vokt::TableHz(vokt::TableIndex(v)) : vokt::LinearHz(v, scale);
    // The cutoff is capped at 0.495 x rate, then the pole is c = exp(-2 pi f / rate). For example,
    // 1000 Hz at 44.1 kHz gives c of about 0.867.
    return std::exp(-vokt::kTwoPi / rate * std::min(0.495 * rate, hz));
}

DspHost Host(float rate, int32_t blockSize = 64) {
    return vokt::Dsp(L"VokFilter1Pole", {.sampleRate = rate, .blockSize = blockSize});
}

// All three settings land at sample 0, so the impulse response starts with them in place.
void Configure(DspHost& host, int32_t type, int32_t scale, float cutoff) {
    host.set(kType, type, 0);
    host.set(kScale, scale, 0);
    host.setAudio(kCutoff, cutoff, 0);
}

TEST(OnePoleFilter, MatchesItsTransferFunctionInEveryScale) {
    struct Scale {
        int32_t scale;
        std::vector<double> hz;
    };
    // Even 19 kHz stays under the 0.495 x rate cap, which is about 21.8 kHz at 44.1 kHz.
    Scale const scales[] = {{vokt::kScalePitch, {100, 1000, 6000, 17000}},
                            {vokt::kScale10kHz, {150, 2500, 9500}},
                            {vokt::kScale10Hz, {120, 4000, 19000}}};
    for (double rate : {44100.0, 96000.0})
        for (int32_t type : {Filter::kLowPass, Filter::kHighPass})
            for (Scale const& s : scales)
                for (double hz : s.hz) {
                    SCOPED_TRACE(testing::Message()
                                 << rate << " Hz, type " << type << ", scale " << s.scale << ", " << hz);
                    // The reference pole is taken from the control value, not from hz, so any
                    // rounding in ControlFor affects the filter and the reference alike.
                    float const v = vokt::ControlFor(hz, s.scale);
                    DspHost host = Host(float(rate));
                    Configure(host, type, s.scale, v);
                    double const c = ReferencePole(v, s.scale, rate);
                    std::vector<float> const response = vokt::ImpulseResponseOf(host, kInput, kOutput);
                    auto const error = vokt::CompareResponse(response, rate, 1, [&](double omega) {
                        std::complex<double> const z1 = std::polar(1.0, -omega);
                        // The low-pass is H = (1 - c) / (1 - c z^-1), with unit gain at DC. The
                        // high-pass is its complement, 1 - H.
                        std::complex<double> const low = (1.0 - c) / (1.0 - c * z1);
                        return type == Filter::kLowPass ? low : 1.0 - low;
                    });
                    // More than 100 bins must be judged, and none may be off by 0.05 dB or more.
                    EXPECT_GT(error.judgedBins, 100u);
                    EXPECT_LT(error.worstDb, 0.05) << "at " << error.atHz << " Hz";
                }
}

TEST(OnePoleFilter, CoefficientsAtTheEndsOfEachScale) {
    constexpr float kRate = 44100.0f;
    std::vector<float> table(vok::kFilterTableEntries);
    vok::FillOnePoleTable(kRate, table.data());
    auto pole = [&](double hz) { return float(std::exp(-vokt::kTwoPi / kRate * hz)); };
    struct Case {
        float v;
        int32_t scale;
        float expected;
    };
    // Out-of-range and NaN pitch controls clamp to the first table entry. On the linear scales, a
    // negative or NaN control is 0 Hz with pole 1. Controls of 1.5 and 2000 give 10 kHz and 20
    // kHz, and infinity also stops at 20 kHz.
    Case const cases[] = {
        {0.0f, Filter::kPitch, pole(27.5)},           // the table's first entry
        {1.0f, Filter::kPitch, pole(0.495 * kRate)},  // index 511, about 27.8 kHz, capped
        {-3.0f, Filter::kPitch, pole(27.5)},
        {vokt::kNaN, Filter::kPitch, pole(27.5)},
        {0.5f, Filter::kLinear10kHz, pole(5000.0)},
        {1.5f, Filter::kLinear10kHz, pole(10000.0)},
        {-0.5f, Filter::kLinear10kHz, 1.0f},  // 0 Hz: the output holds
        {2000.0f, Filter::kLinear10Hz, pole(20000.0)},
        {vokt::kNaN, Filter::kLinear10Hz, 1.0f},
        {vokt::kInf, Filter::kLinear10Hz, pole(20000.0)},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.v << " in scale " << c.scale);
        // 2e-7 is within about two float steps near 1.
        EXPECT_NEAR(vok::OnePoleCoefficient(c.v, c.scale, kRate, table.data()), c.expected, 2e-7f);
    }
    // At 32 kHz the 20 kHz top of the 10 Hz scale is capped at 0.495 x the rate.
    EXPECT_NEAR(vok::OnePoleCoefficient(2000.0f, Filter::kLinear10Hz, 32000.0f, nullptr),
                float(std::exp(-vokt::kTwoPi * 0.495)), 2e-7f);
}

TEST(OnePoleFilter, AConstantInputSettlesAndIsHeldExactly) {
    for (int32_t type : {Filter::kLowPass, Filter::kHighPass}) {
        SCOPED_TRACE(type);
        DspHost host = Host(44100.0f);
        Configure(host, type, Filter::kPitch, 0.5f);
        host.setAudio(kInput, 0.3f, 0);
        // After one second at a constant 0.3, the low-pass must hold exactly 0.3 and the high-pass
        // exactly 0. The output stops streaming and the host reports the module asleep.
        host.run(44100);
        EXPECT_FALSE(host.isStreaming(kOutput));
        EXPECT_TRUE(host.asleep());
        EXPECT_EQ(host.output(kOutput).back(), type == Filter::kLowPass ? 0.3f : 0.0f);
    }
}

TEST(OnePoleFilter, AStreamingInputNeverSleeps) {
    DspHost host = Host(44100.0f);
    Configure(host, Filter::kLowPass, Filter::kPitch, 0.5f);
    host.streamAudio(
        kInput, [](int64_t) { return 0.3f; }, 0);  // constant, but streaming
    // Three seconds of a streamed constant: the output keeps streaming and the module stays awake,
    // though the value settles within 1e-6 of 0.3.
    host.run(3 * 44100);
    EXPECT_TRUE(host.isStreaming(kOutput));
    EXPECT_FALSE(host.asleep());
    EXPECT_NEAR(host.output(kOutput).back(), 0.3f, 1e-6);
}

TEST(OnePoleFilter, AStreamingCutoffGivesWhatTheSameFixedCutoffGives) {
    for (int32_t scale : {Filter::kPitch, Filter::kLinear10kHz, Filter::kLinear10Hz}) {
        SCOPED_TRACE(scale);
        float const v = vokt::ControlFor(800.0, scale);
        DspHost fixed = Host(48000.0f);
        Configure(fixed, Filter::kHighPass, scale, v);
        DspHost streamed = Host(48000.0f);
        Configure(streamed, Filter::kHighPass, scale, v);
        // The fixed control streamed every sample must reproduce the fixed-cutoff output bit for
        // bit.
        streamed.streamAudio(
            kCutoff, [v](int64_t) { return v; }, 0);
        for (DspHost* host : {&fixed, &streamed}) {
            host->streamAudio(kInput, vokt::WhiteNoise(7), 0);
            host->run(4000);
        }
        EXPECT_EQ(fixed.output(kOutput), streamed.output(kOutput));
    }
}

TEST(OnePoleFilter, OneSharedTablePerSampleRate) {
    // The count is taken first, so tables that other tests left behind don't matter.
    int32_t const before = Filter::SharedTableCount();
    {
        DspHost a = vokt::Dsp(L"VokFilter1Pole", {.sampleRate = 44100.0f});
        DspHost b = vokt::Dsp(L"VokFilter1Pole", {.sampleRate = 44100.0f});
        // Two instances at 44.1 kHz share one table, and a 48 kHz instance adds a second.
        EXPECT_EQ(Filter::SharedTableCount(), before + 1);
        {
            DspHost c = vokt::Dsp(L"VokFilter1Pole", {.sampleRate = 48000.0f});
            EXPECT_EQ(Filter::SharedTableCount(), before + 2);
        }
        EXPECT_EQ(Filter::SharedTableCount(), before + 1);  // the 48 kHz table went with its instance
    }
    // Once the last instance at a rate is destroyed, its table is gone too.
    EXPECT_EQ(Filter::SharedTableCount(), before);
}

TEST(OnePoleFilter, EnginesAtTwoRatesBindAtOnceAndEachFiltersWithItsOwnTable) {
    auto render = [](float rate) {
        DspHost host = Host(rate);
        Configure(host, Filter::kLowPass, Filter::kPitch, 0.4f);
        host.streamAudio(kInput, vokt::WhiteNoise(3), 0);
        host.run(256);
        return host.output(kOutput);
    };
    // References rendered on this thread, one per rate.
    std::vector<float> const expected44 = render(44100.0f);
    std::vector<float> const expected48 = render(48000.0f);
    std::vector<std::thread> engines;
    // Each thread increments only its own element, so the counts need no lock.
    std::vector<int> wrong(4, 0);
    for (int e = 0; e < 4; ++e)
        engines.emplace_back([&, e] {
            // Two threads per rate each render 40 times. A render that differs from its rate's
            // reference is counted, and every count must stay zero.
            float const rate = e % 2 ? 48000.0f : 44100.0f;
            for (int i = 0; i < 40; ++i)
                if (render(rate) != (e % 2 ? expected48 : expected44)) ++wrong[size_t(e)];
        });
    for (std::thread& t : engines) t.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

}  // namespace
