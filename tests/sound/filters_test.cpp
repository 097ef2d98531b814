// What every filter and the equaliser must do alike: stay stable at every setting and sample
// rate, hold a constant input's settled value and wake without a jump, stay finite whatever a
// control carries, and give the same output at every block size.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "modules/sound/biquad_filter.h"
#include "modules/sound/one_pole_filter.h"
#include "modules/sound/parametric_eq.h"
#include "modules/sound/state_variable_filter.h"
#include "sound/filter_kit.h"
#include "support/hosts.h"

namespace {

using vok::host::DspHost;
using OnePole = SemFilter1Pole;
using Svf = SemFilter2Pole;
using Biquad = SemFilter4Pole;
using Eq = SemParametricEQ;

// One module as these judges see it: its pins, its types with the gain each has at DC, and
// how it is set up.
struct Module {
    std::string name;
    std::wstring id;
    std::vector<int32_t> inputs, outputs;
    int32_t type, scale, frequency;
    int32_t stages = -1, resonance = -1, gain = -1, bandwidth = -1, on = -1;
    struct Type {
        int32_t value;
        double dcGain;
    };
    std::vector<Type> types;
    // The radius of the design's slowest pole at a type, gain and frequency, where the judge
    // must allow for one that rings longer than the tail (null: none does).
    std::function<double(int32_t type, float gain, double hz, double rate)> slowestPole = {};

    std::vector<int32_t> stageCounts() const {
        return stages < 0 ? std::vector<int32_t>{1} : std::vector<int32_t>{1, 4};
    }
    std::vector<int32_t> audioControls() const {
        std::vector<int32_t> pins = {frequency};
        for (int32_t pin : {resonance, gain, bandwidth})
            if (pin >= 0) pins.push_back(pin);
        return pins;
    }
    std::vector<int32_t> intControls() const {
        std::vector<int32_t> pins = {type, scale};
        if (stages >= 0) pins.push_back(stages);
        return pins;
    }
    // The type, the stage count, the scale, on; the resonance, gain and bandwidth as given
    // (gain and bandwidth only where the module has them).
    void setUp(DspHost& host, int32_t t, int32_t stageCount, int32_t s, float r, float g = 0.5f,
               float bw = 0.5f) const {
        host.set(type, t, 0);
        host.set(scale, s, 0);
        if (stages >= 0) host.set(stages, stageCount - 1, 0);
        if (on >= 0) host.set(on, true, 0);
        if (resonance >= 0) host.setAudio(resonance, r, 0);
        if (gain >= 0) host.setAudio(gain, g, 0);
        if (bandwidth >= 0) host.setAudio(bandwidth, bw, 0);
    }
};

std::vector<Module> const& Modules() {
    static std::vector<Module> const modules = {
        {.name = "OnePole",
         .id = L"VokFilter1Pole",
         .inputs = {OnePole::kInput},
         .outputs = {OnePole::kOutput},
         .type = OnePole::kType,
         .scale = OnePole::kScale,
         .frequency = OnePole::kCutoff,
         .types = {{OnePole::kLowPass, 1.0}, {OnePole::kHighPass, 0.0}}},
        {.name = "StateVariable",
         .id = L"VokFilter2Pole",
         .inputs = {Svf::kInput},
         .outputs = {Svf::kOutput},
         .type = Svf::kType,
         .scale = Svf::kScale,
         .frequency = Svf::kFrequency,
         .stages = Svf::kStages,
         .resonance = Svf::kResonance,
         .types = {{Svf::kLowPass, 1.0}, {Svf::kHighPass, 0.0}, {Svf::kBandPass, 0.0}, {Svf::kNotch, 1.0}}},
        {.name = "Biquad",
         .id = L"VokFilter4Pole",
         .inputs = {Biquad::kInput},
         .outputs = {Biquad::kOutput},
         .type = Biquad::kType,
         .scale = Biquad::kScale,
         .frequency = Biquad::kFrequency,
         .stages = Biquad::kStages,
         .resonance = Biquad::kResonance,
         .types = {{Biquad::kLowPass, 1.0},
                   {Biquad::kHighPass, 0.0},
                   {Biquad::kBandPass, 0.0},
                   {Biquad::kNotch, 1.0},
                   {Biquad::kAllPass, 1.0},
                   {7, 1.0}}},
        {.name = "ParametricEq",
         .id = L"VokParametricEQ",
         .inputs = {Eq::kLeftInput, Eq::kRightInput},
         .outputs = {Eq::kLeftOutput, Eq::kRightOutput},
         .type = Eq::kType,
         .scale = Eq::kScale,
         .frequency = Eq::kFrequency,
         .gain = Eq::kGain,
         .bandwidth = Eq::kBandwidth,
         .on = Eq::kOn,
         .types = {{Eq::kPeaking, 1.0}, {Eq::kLowShelf, 9.0}, {Eq::kHighShelf, 1.0}},
         // The high shelf's slope term s sinh(A) / bw grows to about 2e6 at gain 1 and the
         // narrowest bandwidth: its poles, nearly cancelled by its zeros, sit within a few
         // millionths of the unit circle and ring for seconds.
         .slowestPole = [](int32_t type, float gain, double hz,
                           double rate) { return vokt::EqReference(type, hz, gain, 0.002f, rate).radius(); }},
    };
    return modules;
}

Module const& Find(std::string const& name) {
    for (Module const& m : Modules())
        if (m.name == name) return m;
    throw std::invalid_argument(name);
}

// The frequency control of an exponential sweep over a scale during `length` samples, then its
// top: the pitch scale from 0 to 1, the linear scales from 1 Hz to their tops.
std::function<float(int64_t)> Sweep(int32_t scale, int64_t length) {
    return [=](int64_t t) {
        double const x = std::min(1.0, double(t) / double(length));
        if (scale == vokt::kScalePitch) return float(x);
        if (scale == vokt::kScale10kHz) return float(1e-4 * std::pow(1e4, x));
        return float(0.1 * std::pow(2e4, x));
    };
}

// ---------------------------------------------------------------------------------------
// Stability: 10 s of white noise (peak 1) at the highest resonance (the equaliser: the
// narrowest band and gains of +-1) while the frequency sweeps over its whole scale, then 5 s of
// streaming zeros at the top: finite throughout, below 1e-6 of the peak at the end. A design
// whose own slowest pole cannot fall that far within the tail must fall at that pole's rate.

// The top of a scale's sweep in Hz (the pitch scale as the biquad and the equaliser read it).
double TopHz(int32_t scale, double rate) {
    double const top = scale == vokt::kScalePitch   ? 440.0 * std::exp2(10.0 * 0.933 - 4.0)
                       : scale == vokt::kScale10kHz ? 10000.0
                                                    : 20000.0;
    return std::min(top, 0.495 * rate);
}

double Rms(std::span<float const> v) {
    double sum = 0.0;
    for (float x : v) sum += double(x) * double(x);
    return std::sqrt(sum / double(std::max<size_t>(v.size(), 1)));
}

struct StabilityCase {
    std::string module;
    float rate;
    int32_t type;
};

class FilterStability : public testing::TestWithParam<StabilityCase> {};

TEST_P(FilterStability, StaysFiniteAndDiesAwayOverEverySweep) {
    Module const& m = Find(GetParam().module);
    float const rate = GetParam().rate;
    auto const noise = int64_t(10 * rate), tail = int64_t(5 * rate);
    std::vector<float> gains = m.gain >= 0 ? std::vector<float>{1.0f, -1.0f} : std::vector<float>{0.0f};
    int32_t const type = GetParam().type;
    for (int32_t stages : m.stageCounts())
        for (int32_t scale : {vokt::kScalePitch, vokt::kScale10kHz, vokt::kScale10Hz})
            for (float gain : gains) {
                SCOPED_TRACE(testing::Message() << stages << " stages, scale " << scale << ", gain " << gain);
                DspHost host = vokt::Dsp(m.id, {.sampleRate = rate, .blockSize = 256});
                m.setUp(host, type, stages, scale, 1.0f, gain, 0.002f);
                host.streamAudio(m.frequency, Sweep(scale, noise), 0);
                for (size_t i = 0; i < m.inputs.size(); ++i) {
                    std::vector<float> samples(static_cast<size_t>(noise));
                    auto const source = vokt::WhiteNoise(100 + i);
                    for (int64_t t = 0; t < noise; ++t) samples[size_t(t)] = source(t);
                    host.streamAudio(m.inputs[i], std::move(samples), 0);  // then streaming zeros
                }
                host.run(noise + tail);
                double const radius = m.slowestPole ? m.slowestPole(type, gain, TopHz(scale, rate), rate) : 0.0;
                auto const window = size_t(rate / 2);
                double const fall = std::pow(radius, double(tail) - double(window));
                for (int32_t pin : m.outputs) {
                    std::span<float const> const out = host.output(pin);
                    ASSERT_TRUE(vokt::AllFinite(out));
                    double const peak = vokt::PeakOf(out);
                    if (fall < 1e-7) {
                        EXPECT_LT(vokt::PeakOf(out.last(1000)), 1e-6 * peak) << "peak " << peak;
                    } else {
                        double const first = Rms(out.subspan(size_t(noise), window));
                        EXPECT_LT(Rms(out.last(window)), 2.0 * fall * first) << "slowest pole " << radius;
                    }
                }
            }
}

std::vector<StabilityCase> StabilityCases() {
    std::vector<StabilityCase> cases;
    for (Module const& m : Modules())
        for (float rate : {32000.0f, 44100.0f, 96000.0f})
            for (Module::Type const& type : m.types) cases.push_back({m.name, rate, type.value});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Filters, FilterStability, testing::ValuesIn(StabilityCases()),
                         [](testing::TestParamInfo<StabilityCase> const& info) {
                             return info.param.module + "_" + std::to_string(int(info.param.rate)) + "Hz_Type" +
                                    std::to_string(info.param.type);
                         });

// ---------------------------------------------------------------------------------------

class FilterModule : public testing::TestWithParam<std::string> {
protected:
    Module const& m = Find(GetParam());
};

// A frequency of 0, or below 0, in the linear scales after a second of signal: for the next 10 s
// the output stays finite and rings down from what the signal left, never running away.
TEST_P(FilterModule, FrequencyZeroOrBelowAfterASignalStaysBounded) {
    constexpr float kRate = 44100.0f;
    auto const second = int64_t(kRate);
    for (Module::Type const& type : m.types)
        for (int32_t stages : m.stageCounts())
            for (int32_t scale : {vokt::kScale10kHz, vokt::kScale10Hz})
                for (float frequency : {0.0f, -1.0f}) {
                    SCOPED_TRACE(testing::Message() << "type " << type.value << ", " << stages << " stages, scale "
                                                    << scale << ", " << frequency);
                    DspHost host = vokt::Dsp(m.id, {.sampleRate = kRate, .blockSize = 64});
                    m.setUp(host, type.value, stages, scale, 1.0f, 1.0f, 0.002f);
                    host.setAudio(m.frequency, vokt::ControlFor(500.0, scale), 0);
                    host.setAudio(m.frequency, frequency, second);
                    for (size_t i = 0; i < m.inputs.size(); ++i) {
                        std::vector<float> signal(static_cast<size_t>(second));
                        for (int64_t t = 0; t < second; ++t) signal[size_t(t)] = vokt::WhiteNoise(30 + i)(t);
                        host.streamAudio(m.inputs[i], std::move(signal), 0);  // then streaming zeros
                    }
                    host.run(11 * second);
                    for (int32_t pin : m.outputs) {
                        std::span<float const> const out = host.output(pin);
                        ASSERT_TRUE(vokt::AllFinite(out));
                        double const before = vokt::PeakOf(out.first(size_t(second)));
                        double const after = vokt::PeakOf(out.subspan(size_t(second), size_t(second)));
                        double const last = vokt::PeakOf(out.last(size_t(second)));
                        EXPECT_LT(after, 100.0 * std::max(before, 1.0));
                        EXPECT_LE(last, 1.5 * after);
                    }
                }
}

// A constant input of 0.5 at a cutoff of 1 kHz: the output stops streaming and holds 0.5 x the
// gain at DC; an event that repeats a pin's value wakes it without moving it.
TEST_P(FilterModule, AConstantInputSettlesAndWakesWithoutAJump) {
    constexpr float kRate = 44100.0f;
    for (Module::Type const& type : m.types)
        for (int32_t stages : m.stageCounts())
            for (float resonance : {0.0f, 0.5f}) {
                SCOPED_TRACE(testing::Message()
                             << "type " << type.value << ", " << stages << " stages, r " << resonance);
                DspHost host = vokt::Dsp(m.id, {.sampleRate = kRate, .blockSize = 64});
                m.setUp(host, type.value, stages, vokt::kScalePitch, resonance, 0.5f, 0.5f);
                float const frequency = vokt::ControlFor(1000.0, vokt::kScalePitch);
                host.setAudio(m.frequency, frequency, 0);
                for (int32_t pin : m.inputs) host.setAudio(pin, 0.5f, 0);
                host.run(int64_t(2 * kRate));
                double const held = 0.5 * type.dcGain;
                for (int32_t pin : m.outputs) {
                    EXPECT_FALSE(host.isStreaming(pin));
                    EXPECT_NEAR(host.output(pin).back(), held, 1e-5);
                }
                EXPECT_TRUE(host.asleep());
                size_t const woken = host.output(m.outputs[0]).size();
                host.setAudio(m.frequency, frequency);
                host.run(1000);
                for (int32_t pin : m.outputs) {
                    EXPECT_LT(vokt::LargestDistance(host.output(pin), woken, host.output(pin)[woken - 1]), 1e-5);
                    EXPECT_TRUE(vokt::AllFinite(host.output(pin)));
                }
            }
}

// NaN, infinities and 1e30 on every control, held or streaming, and the int limits on the int
// controls: the outputs stay finite, also after the control comes back.
TEST_P(FilterModule, HostileControlsLeaveTheOutputFinite) {
    constexpr float kRate = 44100.0f;
    auto run = [&](std::function<void(DspHost&)> const& hostile, std::string const& what) {
        SCOPED_TRACE(what);
        for (int32_t stages : m.stageCounts()) {
            DspHost host = vokt::Dsp(m.id, {.sampleRate = kRate, .blockSize = 64});
            m.setUp(host, m.types.back().value, stages, vokt::kScalePitch, 0.9f, 0.5f, 0.2f);
            host.setAudio(m.frequency, 0.5f, 0);
            for (size_t i = 0; i < m.inputs.size(); ++i) host.streamAudio(m.inputs[i], vokt::WhiteNoise(40 + i), 0);
            hostile(host);
            host.run(12000);
            for (int32_t pin : m.outputs) ASSERT_TRUE(vokt::AllFinite(host.output(pin)));
        }
    };
    for (int32_t pin : m.audioControls())
        for (float value : vokt::kHostileControls) {
            std::string const what = "pin " + std::to_string(pin) + " = " + std::to_string(value);
            run(
                [&](DspHost& host) {
                    host.setAudio(pin, value, 2000);
                    host.setAudio(pin, 0.5f, 6000);
                },
                what + ", held");
            run(
                [&](DspHost& host) {
                    host.streamAudio(
                        pin, [value](int64_t) { return value; }, 2000);
                    host.setAudio(pin, 0.5f, 6000);
                },
                what + ", streaming");
        }
    for (int32_t pin : m.intControls())
        for (int32_t value : {INT_MIN, INT_MAX, -1})
            run([&](DspHost& host) { host.set(pin, value, 2000); },
                "pin " + std::to_string(pin) + " = " + std::to_string(value));
}

// Streaming input and controls: the same output at every block size.
TEST_P(FilterModule, TheSameOutputAtEveryBlockSize) {
    for (Module::Type const& type : m.types)
        for (int32_t stages : m.stageCounts()) {
            SCOPED_TRACE(testing::Message() << "type " << type.value << ", " << stages << " stages");
            auto setup = [&](DspHost& host) {
                m.setUp(host, type.value, stages, vokt::kScalePitch, 0.6f, 0.5f, 0.4f);
                host.streamAudio(m.frequency, vokt::Ramp(0.2f, 0.8f, 0, 6000), 0);
                if (m.resonance >= 0) host.streamAudio(m.resonance, vokt::Ramp(0.0f, 1.0f, 3000, 3000), 0);
                if (m.gain >= 0) host.streamAudio(m.gain, vokt::Ramp(-1.0f, 1.0f, 3000, 3000), 0);
                for (size_t i = 0; i < m.inputs.size(); ++i) host.streamAudio(m.inputs[i], vokt::WhiteNoise(50 + i), 0);
            };
            for (int32_t pin : m.outputs) {
                auto const outputs = vokt::RenderAtBlockSizes(m.id, {.sampleRate = 48000.0f}, setup, 8000, pin);
                for (size_t k = 1; k < outputs.size(); ++k)
                    EXPECT_EQ(outputs[k], outputs[0]) << "block size " << vokt::kBlockSizes[k];
                EXPECT_TRUE(vokt::AllFinite(outputs[0]));
            }
        }
}

INSTANTIATE_TEST_SUITE_P(Filters, FilterModule, testing::Values("OnePole", "StateVariable", "Biquad", "ParametricEq"),
                         [](testing::TestParamInfo<std::string> const& info) { return info.param; });

}  // namespace
