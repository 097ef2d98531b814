// No control move makes a burst: every DSP part with an audio output, made through the factory,
// plays a steady signal while each of its controls is moved from one end of its range to the
// other (and back, in a second run). The peak of each audio output over the 0.1 s after the move
// must stay within 4 times the larger of the peaks that new parts give at the two values (plus a
// small floor for outputs that are all but silent at both), over the same stretch of the signal.
//
// A control is any input that is not a signal: audio inputs other than the part's signal inputs,
// and float, int, list and bool pins. Text, blob and MIDI inputs keep their defaults. By default
// a part's signal is its first audio input, a float or audio control runs from 0 to 1 and rests
// at 0.5 while another one moves, an int from 0 to 1 resting at 0, and a bool rests true (the on
// pins); the table below gives each part whose signals, ranges or resting values differ.
//
// Not judged, by decision: the frequency, frequency-scale and type pins of the biquad filter and
// the equaliser, and the echo's filter frequency (a direct form rings at a large coefficient
// jump), and the unison's voice count (its new voices start aligned, as a new part's do).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "modules/arrays/patch_change_trigger.h"
#include "modules/arrays/patch_memory.h"
#include "modules/conversion/audio_math.h"
#include "modules/conversion/dsp_to_audio.h"
#include "modules/conversion/pitch_conversions.h"
#include "modules/logic/compare_routes.h"
#include "modules/logic/transport_tuner.h"
#include "modules/sound/adsr.h"
#include "modules/sound/biquad_filter.h"
#include "modules/sound/compressor.h"
#include "modules/sound/degrade.h"
#include "modules/sound/detune.h"
#include "modules/sound/echo.h"
#include "modules/sound/envelope_follower.h"
#include "modules/sound/flanger.h"
#include "modules/sound/level_vca.h"
#include "modules/sound/lfo.h"
#include "modules/sound/limiter.h"
#include "modules/sound/one_pole_filter.h"
#include "modules/sound/oscillator.h"
#include "modules/sound/pan_mix.h"
#include "modules/sound/parametric_eq.h"
#include "modules/sound/phaser.h"
#include "modules/sound/reverb.h"
#include "modules/sound/rotary.h"
#include "modules/sound/sample_hold.h"
#include "modules/sound/sample_player.h"
#include "modules/sound/state_variable_filter.h"
#include "modules/sound/stereo_imager.h"
#include "modules/sound/transient.h"
#include "modules/sound/unison.h"
#include "modules/sound/vocoder.h"
#include "platform/gmpi/factory.h"
#include "platform/gmpi/plugin.h"
#include "platform/host/dsp_host.h"
#include "support/hosts.h"
#include "support/support.h"

namespace {

using vok::host::DspHost;

// A modest rate keeps the runs short.
constexpr float kRate = 22050.0f;
constexpr int64_t kBefore = 5513;  // 0.25 s at one end: the new part's stretch
constexpr int64_t kAfter = 2205;   // 0.1 s after the move
constexpr float kFactor = 4.0f;
// Outputs silent at both ends (a gain of 0 at both, a gate shut) may still pass a trace of the
// signal while a move settles: 1 mV on the signal scale (the signal peaks at 5 V) is no burst.
constexpr float kFloor = 1e-4f;

// What a signal input carries.
enum class Source {
    kTone,      // 0.4 sin at 220 Hz (330, 440 ... on further inputs) plus 0.1 of white noise
    kPositive,  // 0.05 + 0.04 sin: for a power's base
    kGate,      // 1 for 0.08 s, 0 for 0.12 s, repeating
    kStep,      // 0 for 32 samples, then 1: a trigger that starts a player once
};

struct Signal {
    int32_t pin;
    Source source = Source::kTone;
};
// In place of a signal list: the part has no signal input (a generator), every input is a control.
constexpr Signal kNoSignal{-1};

// The ends of a control's range and the value it rests at while another control moves. Bools
// and ints take the values as they are (0 and 1 for false and true).
struct Range {
    int32_t pin;
    float low, high, rest;
};

struct Exempt {
    int32_t pin;
    char const* reason;
};

struct Plan {
    std::vector<Signal> signals = {};  // empty: the first audio input, a tone
    std::vector<Range> ranges = {};
    std::vector<Exempt> exempt = {};
    bool needsSample = false;  // plays a sample file (written for the test)
};

constexpr char kRings[] = "a direct form rings at a large coefficient jump, by design";

// The parts whose signals, ranges or resting values the default rule gets wrong.
std::map<std::wstring, Plan> const& Plans() {
    static std::map<std::wstring, Plan> const plans = [] {
        std::map<std::wstring, Plan> p;
        // Filters and equaliser.
        p[L"VokFilter1Pole"] = {.ranges = {{SemFilter1Pole::kScale, 0, 2, 0}}};
        p[L"VokFilter2Pole"] = {.ranges = {{SemFilter2Pole::kType, 0, 3, 0},
                                           {SemFilter2Pole::kStages, 0, 3, 0},
                                           {SemFilter2Pole::kScale, 0, 2, 0}}};
        p[L"VokFilter4Pole"] = {.ranges = {{SemFilter4Pole::kStages, 0, 3, 0}},
                                .exempt = {{SemFilter4Pole::kType, kRings},
                                           {SemFilter4Pole::kFrequency, kRings},
                                           {SemFilter4Pole::kScale, kRings}}};
        p[L"VokParametricEQ"] = {.signals = {{SemParametricEQ::kLeftInput}, {SemParametricEQ::kRightInput}},
                                 .ranges = {{SemParametricEQ::kGain, -1, 1, 0}},
                                 .exempt = {{SemParametricEQ::kType, kRings},
                                            {SemParametricEQ::kFrequency, kRings},
                                            {SemParametricEQ::kScale, kRings}}};
        // Conversions.
        for (wchar_t const* id : {L"VokConvertDspFloatToAudio", L"VokConvertDspIntToAudio", L"VokConvertDspStringToAudio"})
            p[id] = {.ranges = {{SemDspFloatToAudio::kTransition, 0, 5, 0}}};
        p[L"VokConvertDspBoolToAudio"] = {.ranges = {{SemDspBoolToAudio::kTransition, 0, 5, 0}}};
        // Level, pan, mix, envelopes.
        p[L"VokVCA"] = {.ranges = {{SemVCA::kResponse, 0, 3, 0}, {SemVCA::kUseCurve, 0, 1, 0}}};
        p[L"VokPan"] = {.ranges = {{SemPan::kLaw, 0, 2, 1}, {SemPan::kUseCurve, 0, 1, 0}}};
        p[L"VokMix"] = {.signals = {{SemMix::kInputA}, {SemMix::kInputB}},
                        .ranges = {{SemMix::kLaw, 0, 2, 1}, {SemMix::kUseCurve, 0, 1, 0}}};
        // The trigger is a signal too: moved by hand it would just take one sample of the input.
        p[L"VokSampleHold"] = {.signals = {{SemSampleHold::kSignal}, {SemSampleHold::kTrigger, Source::kGate}}};
        p[L"VokADSR"] = {.signals = {{SemADSR::kGate, Source::kGate}},
                         .ranges = {{SemADSR::kTrigger, 0, 1, 0},
                                    {SemADSR::kAttack, 0, 1, 0.2f},
                                    {SemADSR::kDecay, 0, 1, 0.2f},
                                    {SemADSR::kRelease, 0, 1, 0.2f}}};
        // Generators: no signal input, every input a control.
        p[L"VokOscillator"] = {.signals = {kNoSignal},
                               .ranges = {{SemOscillator::kWaveform, 0, 8, 0},
                                          {SemOscillator::kUseBlob, 0, 1, 0},
                                          {SemOscillator::kPitchMode, 0, 2, 0},
                                          {SemOscillator::kSync, 0, 1, 0}}};
        p[L"VokLFO"] = {.signals = {kNoSignal},
                        .ranges = {{SemLFO::kTempo, 30, 240, 120},
                                   {SemLFO::kDenominator, 1, 16, 4},
                                   {SemLFO::kNumerator, 1, 16, 4},
                                   {SemLFO::kWaveform, 0, 4, 0},
                                   {SemLFO::kUseBlob, 0, 1, 0},
                                   {SemLFO::kDivision, 0, 10, 4},
                                   {SemLFO::kReset, 0, 1, 0}}};
        p[L"VokSamplePlayer"] = {.signals = {{SemSamplePlayer::kTriggerA, Source::kStep}},
                                 .ranges = {{SemSamplePlayer::kTriggerB, 0, 1, 0},
                                            {SemSamplePlayer::kReset, 0, 1, 0},
                                            {SemSamplePlayer::kPosition, 0, 1, 0},
                                            {SemSamplePlayer::kStart, 0, 1, 0},
                                            {SemSamplePlayer::kEnd, 0, 1, 1},
                                            {SemSamplePlayer::kReverse, 0, 1, 0},
                                            {SemSamplePlayer::kInterpolation, 0, 3, 0}},
                                 .needsSample = true};
        p[L"VokMemoryAudio"] = {.signals = {kNoSignal}};
        p[L"VokPatchChangeToTrigger"] = {.signals = {kNoSignal},
                                         .ranges = {{SemPatchChangeToTrigger::kLength, 0, 100, 10}}};
        p[L"VokTransportInfo"] = {.signals = {kNoSignal},
                                  .ranges = {{SemTransportInfo::kHostTempo, 30, 240, 120},
                                             {SemTransportInfo::kHostNumerator, 1, 16, 4},
                                             {SemTransportInfo::kHostDenominator, 1, 16, 4}}};
        p[L"VokTuner"] = {.ranges = {{SemTuner::kOctave, 0, 8, 4}, {SemTuner::kSemitone, 0, 22, 11}, {SemTuner::kFine, 0, 100, 50}}};
        // Compare and route: the operands are controls, the routed inputs the signals.
        for (wchar_t const* id : {L"VokCompareAudio", L"VokCompareDspFloatAudio", L"VokCompareDspIntAudio",
                                  L"VokCompareDspBoolAudio"}) {
            using Routes = SemCompareAudio;
            p[id] = {.signals = {{Routes::kTrueAudio}, {Routes::kFalseAudio}}, .ranges = {{Routes::kOperator, 0, 5, 2}}};
        }
        {
            using Routes = SemCompareDspStringAudioOut;
            p[L"VokCompareDspStringAudio"] = {.signals = {{Routes::kTrueAudio}, {Routes::kFalseAudio}},
                                              .ranges = {{Routes::kOperator, 0, 5, 2}}};
        }
        // Math: the first operand is the signal; a divisor stays away from 0, a power's base
        // positive.
        p[L"VokMathDivideAudio"] = {.ranges = {{SemAudioMathDivide::kB, 0.1f, 1, 0.5f}}};
        p[L"VokMathPowAudio"] = {.signals = {{SemAudioMathPow::kA, Source::kPositive}}};
        // Effects.
        p[L"VokFxCompressor"] = {.ranges = {{SemCompressor::kLookAhead, 0, 8, 4}}};
        p[L"VokFxDetune"] = {.signals = {{SemDetune::kLeft}, {SemDetune::kRight}}};
        p[L"VokFxEcho"] = {.ranges = {{SemEcho::kMaxTime, 0.1f, 2, 1}},
                           .exempt = {{SemEcho::kFilterFrequency, kRings}}};
        p[L"VokFxFlanger"] = {.ranges = {{SemFlanger::kFeedback, -0.5f, 0.5f, 0}}};
        p[L"VokFxImager"] = {.signals = {{SemImager::kLeft}, {SemImager::kRight}},
                             .ranges = {{SemImager::kMode, 0, 3, 0}}};
        p[L"VokFxLeslie"] = {.ranges = {{SemLeslie::kSpeed, 0, 2, 1}}};
        p[L"VokFxPhaser"] = {.ranges = {{SemPhaser::kStages, 1, 16, 4}}};
        p[L"VokFxReverb"] = {.signals = {{SemReverb::kLeft}, {SemReverb::kRight}},
                             .ranges = {{SemReverb::kSize, 0, 4, 2}}};
        p[L"VokFxTransient"] = {.ranges = {{SemTransient::kAttack, -0.5f, 0.5f, 0}, {SemTransient::kSustain, -0.5f, 0.5f, 0}}};
        p[L"VokFxUnison"] = {.exempt = {{SemUnison::kVoices, "its new voices start aligned, as a new part's do"}}};
        p[L"VokFxVocoder"] = {.signals = {{SemVocoder::kModulator}, {SemVocoder::kCarrier}},
                              .ranges = {{SemVocoder::kBands, 0, 3, 1},
                                         {SemVocoder::kShift, -0.5f, 0.5f, 0},
                                         {SemVocoder::kFreeze, 0, 1, 0}}};
        return p;
    }();
    return plans;
}

struct Pins {
    std::vector<int32_t> audioOuts;
    std::vector<std::pair<int32_t, int32_t>> inputs;  // pin, data type
};

Pins PinsOf(gmpi::IMpUnknown* part) {
    Pins pins;
    auto* plugin = gmpi::QueryInterfaceAs<gmpi::IMpPlugin>(part, gmpi::MP_IID_AUDIO_PLUGIN);
    if (plugin == nullptr) return pins;
    for (int32_t pin = 0; pin < plugin->getPinSlots(); ++pin) {
        gmpi::PinInfo info{};
        if (plugin->getPinInfo(pin, &info) != gmpi::MP_OK) continue;
        if (info.direction == gmpi::MP_OUT && info.datatype == gmpi::MP_AUDIO) pins.audioOuts.push_back(pin);
        if (info.direction == gmpi::MP_IN) pins.inputs.push_back({pin, info.datatype});
    }
    plugin->release();
    return pins;
}

// The DSP registrations with an audio output.
std::vector<std::wstring> Parts() {
    std::vector<std::wstring> found;
    for (vok::host::Registration const& r : vok::host::ListRegistrations(&MP_GetFactory)) {
        if (r.kind != gmpi::MP_KIND_DSP) continue;
        std::string error;
        gmpi::IMpUnknown* part = vok::host::CreatePart(&MP_GetFactory, r.id, r.kind, &error);
        if (part == nullptr) continue;  // the factory test reports it
        if (!PinsOf(part).audioOuts.empty()) found.push_back(r.id);
        part->release();
    }
    return found;
}

// A pure function of (seed, t): uniform in -1 .. 1.
float Noise(uint64_t seed, int64_t t) {
    uint64_t x = (uint64_t(t) + 1) * 0x9E3779B97F4A7C15ull ^ (seed + 1) * 0xC2B2AE3D27D4EB4Full;
    x ^= x >> 31;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 27;
    return float(double(x >> 11) / double(1ull << 52) - 1.0);
}

std::function<float(int64_t)> SignalOf(Source source, int32_t index) {
    switch (source) {
        case Source::kPositive:
            return [](int64_t t) { return 0.05f + 0.04f * float(std::sin(2.0 * M_PI * 220.0 * double(t) / kRate)); };
        case Source::kGate:
            return [](int64_t t) { return t % 4410 < 1764 ? 1.0f : 0.0f; };
        case Source::kStep:
            return [](int64_t t) { return t < 32 ? 0.0f : 1.0f; };
        case Source::kTone:
        default:
            return [index](int64_t t) {
                double const f = 220.0 * (1.0 + 0.5 * index);
                return 0.4f * float(std::sin(2.0 * M_PI * f * double(t) / kRate)) + 0.1f * Noise(uint64_t(index), t);
            };
    }
}

// A second of a 0.5 sine at 220 Hz, 16-bit mono at the test's rate.
void WriteSample(std::string const& path) {
    int32_t const frames = int32_t(kRate);
    std::string bytes;
    auto word = [&](uint32_t v, int size) {
        for (int k = 0; k < size; ++k) bytes.push_back(char(uint8_t(v >> (8 * k))));
    };
    bytes += "RIFF";
    word(uint32_t(36 + 2 * frames), 4);
    bytes += "WAVEfmt ";
    word(16, 4);
    word(1, 2);  // PCM
    word(1, 2);  // mono
    word(uint32_t(kRate), 4);
    word(uint32_t(kRate) * 2, 4);
    word(2, 2);
    word(16, 2);
    bytes += "data";
    word(uint32_t(2 * frames), 4);
    for (int32_t i = 0; i < frames; ++i)
        word(uint16_t(int16_t(std::lround(16384.0 * std::sin(2.0 * M_PI * 220.0 * i / kRate)))), 2);
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

struct Control {
    int32_t pin;
    int32_t datatype;
    float low, high, rest;
};

// Sets a control to a value now (or at `at`): bools and ints take the value as it is; an audio
// control holds it, or streams it when `streamed` (the part then reads it sample by sample).
void SetControl(DspHost& host, Control const& c, float v, bool streamed, int64_t at = -1) {
    switch (c.datatype) {
        case gmpi::MP_AUDIO:
            if (streamed)
                host.streamAudio(c.pin, [v](int64_t) { return v; }, at);
            else
                host.setAudio(c.pin, v, at);
            break;
        case gmpi::MP_FLOAT32: host.set(c.pin, v, at); break;
        case gmpi::MP_BOOL: host.set(c.pin, v != 0.0f, at); break;
        default: host.set(c.pin, int32_t(v), at); break;
    }
}

float Peak(std::vector<float> const& samples, int64_t from, int64_t to) {
    float peak = 0.0f;
    for (int64_t t = from; t < to && t < int64_t(samples.size()); ++t) {
        float const m = std::fabs(samples[size_t(t)]);
        if (!(m <= peak)) peak = m;  // a NaN stays
    }
    return peak;
}

class ControlMove : public testing::TestWithParam<std::wstring> {};

TEST_P(ControlMove, NoControlMoveBursts) {
    std::wstring const& id = GetParam();
    static Plan const kDefault;
    auto const found = Plans().find(id);
    Plan const& plan = found == Plans().end() ? kDefault : found->second;

    std::string error;
    gmpi::IMpUnknown* made = vok::host::CreatePart(&MP_GetFactory, id, gmpi::MP_KIND_DSP, &error);
    ASSERT_NE(made, nullptr) << error;
    Pins const pins = PinsOf(made);
    made->release();

    // Signals and controls.
    std::vector<Signal> signals = plan.signals;
    if (signals.empty()) {
        for (auto [pin, type] : pins.inputs)
            if (type == gmpi::MP_AUDIO) {
                signals.push_back({pin});
                break;
            }
    }
    std::erase_if(signals, [](Signal const& s) { return s.pin == kNoSignal.pin; });
    std::vector<Control> controls;
    size_t ranged = 0;
    for (auto [pin, type] : pins.inputs) {
        bool const isSignal = std::any_of(signals.begin(), signals.end(), [pin](Signal const& s) { return s.pin == pin; });
        bool const isExempt = std::any_of(plan.exempt.begin(), plan.exempt.end(), [pin](Exempt const& e) { return e.pin == pin; });
        if (isSignal || isExempt) continue;
        Control c{pin, type, 0.0f, 1.0f, 0.5f};
        switch (type) {
            case gmpi::MP_AUDIO:
            case gmpi::MP_FLOAT32: break;
            case gmpi::MP_INT32:
            case gmpi::MP_ENUM: c.rest = 0.0f; break;
            case gmpi::MP_BOOL: c.rest = 1.0f; break;
            default: continue;  // text, blob, MIDI: not a control
        }
        for (Range const& r : plan.ranges)
            if (r.pin == pin) {
                c.low = r.low;
                c.high = r.high;
                c.rest = r.rest;
                ++ranged;
            }
        controls.push_back(c);
    }
    // The table names controls of this part only.
    ASSERT_EQ(ranged, plan.ranges.size()) << "a range in the table is not a control of the part";
    for (Exempt const& e : plan.exempt)
        ASSERT_TRUE(std::any_of(pins.inputs.begin(), pins.inputs.end(), [&](auto const& in) { return in.first == e.pin; }))
            << "exempt pin " << e.pin << " (" << e.reason << ") is not an input of the part";

    vokt::TempDir dir;
    std::string const sample = dir.file("tone.wav");
    if (plan.needsSample) WriteSample(sample);

    // A new part: every control at rest but `moved` at `value`, the signals on from 0.
    auto start = [&](DspHost& host, Control const& moved, float value, bool streamed) {
        if (plan.needsSample) host.set(SemSamplePlayer::kFileName, std::wstring(sample.begin(), sample.end()), 0);
        for (Control const& c : controls) SetControl(host, c, c.pin == moved.pin ? value : c.rest, streamed, 0);
        int32_t index = 0;
        for (Signal const& s : signals) host.streamAudio(s.pin, SignalOf(s.source, index++), 0);
    };

    // Audio controls held, then streamed where there are any.
    bool const anyAudio = std::any_of(controls.begin(), controls.end(), [](Control const& c) { return c.datatype == gmpi::MP_AUDIO; });
    for (bool streamed : {false, true}) {
        if (streamed && !anyAudio) break;
        for (Control const& c : controls) {
            // Per output: the new part's peak at each end, and the peak after moving away from it.
            std::map<int32_t, float> fresh[2], moved[2];
            float const ends[2] = {c.low, c.high};
            for (int k = 0; k < 2; ++k) {
                DspHost host = vokt::Dsp(id, {.sampleRate = kRate, .blockSize = 64});
                start(host, c, ends[k], streamed);
                host.run(kBefore);
                SetControl(host, c, ends[1 - k], streamed);
                host.run(kAfter);
                for (int32_t out : pins.audioOuts) {
                    fresh[k][out] = Peak(host.output(out), 0, kBefore);
                    moved[k][out] = Peak(host.output(out), kBefore, kBefore + kAfter);
                }
            }
            for (int32_t out : pins.audioOuts) {
                ASSERT_TRUE(std::isfinite(fresh[0][out]) && std::isfinite(fresh[1][out]))
                    << "pin " << c.pin << ": a new part's output " << out
                    << " is not finite; give the part a plan that keeps it finite";
                float const steady = std::max(fresh[0][out], fresh[1][out]);
                for (int k = 0; k < 2; ++k)
                    EXPECT_LE(moved[k][out], kFactor * steady + kFloor)
                        << "pin " << c.pin << (streamed ? " (streamed)" : " (held)") << " moved from " << ends[k]
                        << " to " << ends[1 - k] << ": output " << out << " peaks at " << moved[k][out] << " against "
                        << fresh[0][out] << " and " << fresh[1][out] << " in new parts";
            }
        }
    }
}

std::string NameOf(testing::TestParamInfo<std::wstring> const& info) {
    return std::string(info.param.begin(), info.param.end());
}

INSTANTIATE_TEST_SUITE_P(Bundle, ControlMove, testing::ValuesIn(Parts()), NameOf);

}  // namespace
