// The level, pan, envelope, hold and shaping modules together: the same samples at every block
// size, and hostile values on every control that leave no broken state behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <cstring>
#include <string>
#include <vector>

#include "modules/types/curveblobs.h"
#include "modules/sound/adsr.h"
#include "modules/sound/level_vca.h"
#include "modules/sound/pan_mix.h"
#include "modules/sound/sample_hold.h"
#include "modules/sound/waveshaper.h"
#include "sound/soundkit.h"
#include "support/hosts.h"

namespace {

using vok::host::DspHost;

// n points of a sine stepped 0.37 radians apart and scaled by scale.
std::vector<float> Points(int n, float scale) {
    std::vector<float> points(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) points[size_t(k)] = scale * std::sin(float(k) * 0.37f);
    return points;
}

// The curve and waveshape blobs are built afresh on each call. The shape has 64 points and a peak
// of 0.6.
MpBlob CurveBlob() { return BlobCurve::Create(Points(37, 1.0f).data(), 37); }
MpBlob ShapeBlob() { return BlobWaveshape::Create(Points(64, 0.6f).data(), 64); }

// A gate of notes of several lengths, a pulse train as trigger.
float Notes(int64_t t) { return (t % 3000) < 400 + (t / 3000) * 300 ? 1.0f : 0.0f; }
// Pulses is high for 3 of every 777 samples. Notes, above, is high for the first 400 + 300 k
// samples of the k-th 3000-sample stretch. Within these 13000-sample runs, notes therefore last
// 400, 700, 1000, 1300 and 1600 samples.
float Pulses(int64_t t) { return t % 777 < 3 ? 1.0f : 0.0f; }
// A control that jumps between ordinary, out-of-range and non-finite values (none that makes a
// linear gain infinite), so that the groups of samples the block loops take at once meet them
// in other lanes at other block sizes.
float Jumps(int64_t t) {
    float const inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    static float const values[] = {0.3f, 1.5f, nan, -inf, 0.5f, 1e30f, -0.2f, 0.75f, 0.25f, -1e30f, 0.0f};
    // t mod 11 picks the value, so the sequence repeats every 11 samples.
    return values[size_t(t % 11)];
}

// One module set up with moving inputs, and its outputs.
struct Scenario {
    // The module id given to vokt::Dsp. The same id appears in several scenarios with different
    // setups.
    std::wstring id;
    // Called once on a fresh host before run. It schedules every change at its sample time in
    // advance.
    std::function<void(DspHost&)> setup;
    // The output pins to check. The hostile-controls test reads only the first one.
    std::vector<int32_t> outputs;
    std::vector<int32_t> signals;  // inputs that carry the signal (kept within +-1 below)
};

std::vector<Scenario> Scenarios() {
    // Noise and sines are captured by copy in each setup lambda, below.
    auto noise = vokt::WhiteNoise(3, 0.9f);
    auto slow = vokt::Sine(3.0, 44100.0, 0.8f);
    std::vector<Scenario> scenarios;
    scenarios.push_back({L"VokLevelAdj", [=](DspHost& h) {
                             h.streamAudio(SemLevelAdj::kSignal, noise, 0);
                             h.streamAudio(SemLevelAdj::kLevel, slow, 0);
                         },
                         {SemLevelAdj::kOutput}, {SemLevelAdj::kSignal}});
    // Centred decibel response on a sine control, then a fixed 0.2 at 5000 and linear response at
    // 7000. The control streams again at 8000, a curve applies from 9000, and a constant 0.3
    // signal runs from 11000.
    scenarios.push_back({L"VokVCA", [=](DspHost& h) {
                             h.streamAudio(SemVCA::kSignal, noise, 0);
                             h.set(SemVCA::kOn, true, 0);
                             h.set(SemVCA::kResponse, SemVCA::kDecibel, 0);
                             h.set(SemVCA::kRange, SemVCA::kCentred, 0);
                             h.streamAudio(SemVCA::kControl, slow, 0);
                             h.setAudio(SemVCA::kControl, 0.2f, 5000);
                             h.set(SemVCA::kResponse, SemVCA::kLinear, 7000);
                             h.streamAudio(SemVCA::kControl, slow, 8000);
                             h.set(SemVCA::kUseCurve, true, 9000);
                             h.set(SemVCA::kCurve, CurveBlob(), 9000);
                             h.setAudio(SemVCA::kSignal, 0.3f, 11000);
                         },
                         {SemVCA::kOutput}, {SemVCA::kSignal}});
    // Jumps drives the control while response and range switch under it, then a curve applies from
    // 8000.
    scenarios.push_back({L"VokVCA", [=](DspHost& h) {
                             h.streamAudio(SemVCA::kSignal, noise, 0);
                             h.set(SemVCA::kOn, true, 0);
                             h.set(SemVCA::kResponse, SemVCA::kExponential, 0);
                             h.set(SemVCA::kRange, SemVCA::kUnit, 0);
                             h.streamAudio(SemVCA::kControl, Jumps, 0);
                             h.set(SemVCA::kResponse, SemVCA::kLinear, 4000);
                             h.set(SemVCA::kRange, SemVCA::kCentred, 6000);
                             h.set(SemVCA::kUseCurve, true, 8000);
                             h.set(SemVCA::kCurve, CurveBlob(), 8000);
                         },
                         {SemVCA::kOutput}, {SemVCA::kSignal}});
    // Pan and mix under each law, with the position jumping through out-of-range and non-finite
    // values.
    for (int32_t law : {SemPan::kLinear, SemPan::kSine}) {
        scenarios.push_back({L"VokPan", [=](DspHost& h) {
                                 h.streamAudio(SemPan::kSignal, noise, 0);
                                 h.set(SemPan::kLaw, law, 0);
                                 h.set(SemPan::kRange, SemPan::kUnit, 0);
                                 h.streamAudio(SemPan::kPosition, Jumps, 0);
                                 h.set(SemPan::kRange, SemPan::kCentred, 6000);
                             },
                             {SemPan::kLeft, SemPan::kRight}, {SemPan::kSignal}});
        scenarios.push_back({L"VokMix", [=](DspHost& h) {
                                 h.streamAudio(SemMix::kInputA, noise, 0);
                                 h.streamAudio(SemMix::kInputB, vokt::Sine(500.0, 44100.0, 0.5f), 0);
                                 h.set(SemMix::kLaw, law, 0);
                                 h.set(SemMix::kRange, SemMix::kUnit, 0);
                                 h.streamAudio(SemMix::kPosition, Jumps, 0);
                                 h.set(SemMix::kUseCurve, true, 8000);
                                 h.set(SemMix::kCurve, CurveBlob(), 8000);
                             },
                             {SemMix::kOutput}, {SemMix::kInputA, SemMix::kInputB}});
    }
    // The same modules with a smooth position, a fixed one at 6000 and a curve from 8000.
    for (int32_t law : {SemPan::kLinear, SemPan::kSine}) {
        scenarios.push_back({L"VokPan", [=](DspHost& h) {
                                 h.streamAudio(SemPan::kSignal, noise, 0);
                                 h.set(SemPan::kLaw, law, 0);
                                 h.set(SemPan::kRange, SemPan::kCentred, 0);
                                 h.streamAudio(SemPan::kPosition, slow, 0);
                                 h.setAudio(SemPan::kPosition, 0.1f, 6000);
                                 h.set(SemPan::kUseCurve, true, 8000);
                                 h.set(SemPan::kCurve, CurveBlob(), 8000);
                                 h.streamAudio(SemPan::kPosition, slow, 9000);
                                 h.setAudio(SemPan::kSignal, 0.4f, 11000);
                             },
                             {SemPan::kLeft, SemPan::kRight}, {SemPan::kSignal}});
        scenarios.push_back({L"VokMix", [=](DspHost& h) {
                                 h.streamAudio(SemMix::kInputA, noise, 0);
                                 h.streamAudio(SemMix::kInputB, vokt::Sine(500.0, 44100.0, 0.5f), 0);
                                 h.set(SemMix::kLaw, law, 0);
                                 h.set(SemMix::kRange, SemMix::kUnit, 0);
                                 h.streamAudio(SemMix::kPosition, slow, 0);
                                 h.setAudio(SemMix::kPosition, 0.7f, 6000);
                                 h.set(SemMix::kUseCurve, true, 8000);
                                 h.set(SemMix::kCurve, CurveBlob(), 8000);
                                 h.streamAudio(SemMix::kPosition, slow, 9000);
                             },
                             {SemMix::kOutput}, {SemMix::kInputA, SemMix::kInputB}});
    }
    scenarios.push_back({L"VokSampleHold", [=](DspHost& h) {
                             h.streamAudio(SemSampleHold::kSignal, noise, 0);
                             h.streamAudio(SemSampleHold::kTrigger, Pulses, 0);
                             // Noise is held until 7000, then the signal is a constant 0.25.
                             h.setAudio(SemSampleHold::kSignal, 0.25f, 7000);
                         },
                         {SemSampleHold::kOutput}, {SemSampleHold::kSignal}});
    scenarios.push_back({L"VokInterrupter", [=](DspHost& h) {
                             h.streamAudio(SemInterrupter::kSignal, noise, 0);
                             // The on time steps through five values, one per sample, and becomes
                             // a fixed 0.0002 at 6000.
                             h.streamAudio(SemInterrupter::kOnTime, [](int64_t t) { return 0.0001f + 0.00001f * float(t % 5); }, 0);
                             h.setAudio(SemInterrupter::kOffTime, 0.00005f, 0);
                             h.setAudio(SemInterrupter::kOnTime, 0.0002f, 6000);
                             h.set(SemInterrupter::kRunConstant, true, 0);
                         },
                         {SemInterrupter::kOutput}, {SemInterrupter::kSignal}});
    // Two ADSR setups: fixed controls, or attack and sustain streamed from 100. The curve changes
    // at sample 10. Signals is empty, so the hostile test attacks every input pin, gate included.
    for (bool streamingControls : {false, true}) {
        scenarios.push_back({L"VokADSR", [=](DspHost& h) {
                                 h.set(SemADSR::kCurve, 0, 0);
                                 h.set(SemADSR::kCurve, SemADSR::kCurved, 10);
                                 h.streamAudio(SemADSR::kGate, Notes, 0);
                                 h.streamAudio(SemADSR::kTrigger, Pulses, 0);
                                 h.setAudio(SemADSR::kAttack, 0.05f, 0);
                                 h.setAudio(SemADSR::kDecay, 0.08f, 0);
                                 h.setAudio(SemADSR::kSustain, 0.4f, 0);
                                 h.setAudio(SemADSR::kRelease, 0.06f, 0);
                                 h.streamAudio(SemADSR::kLevel, vokt::Sine(2.0, 44100.0, 0.5f, 0.25), 0);
                                 if (streamingControls) {
                                     // Attack cycles through 0, 0.05, 0.1 and 0.15 each sample,
                                     // zero included.
                                     h.streamAudio(SemADSR::kAttack, [](int64_t t) { return 0.05f * float(t % 4); }, 100);
                                     // Sustain flips between 0.7 and 0.3 every 1000 samples.
                                     h.streamAudio(SemADSR::kSustain, [](int64_t t) { return (t / 1000) % 2 ? 0.3f : 0.7f; }, 100);
                                     h.setAudio(SemADSR::kAttack, 0.02f, 9000);
                                 }
                             },
                             {SemADSR::kOutput}, {}});
    }
    // The shaper is switched off from 5000 to 6000. An empty blob arrives at 8000 and a good one
    // again at 9000.
    scenarios.push_back({L"VokWaveshaper", [=](DspHost& h) {
                             h.streamAudio(SemWaveshaper::kSignal, vokt::Sine(220.0, 44100.0, 0.7f), 0);
                             h.set(SemWaveshaper::kOn, true, 0);
                             h.set(SemWaveshaper::kShape, ShapeBlob(), 0);
                             h.set(SemWaveshaper::kOn, false, 5000);
                             h.set(SemWaveshaper::kOn, true, 6000);
                             h.set(SemWaveshaper::kShape, MpBlob(), 8000);
                             h.set(SemWaveshaper::kShape, ShapeBlob(), 9000);
                         },
                         {SemWaveshaper::kOutput}, {SemWaveshaper::kSignal}});
    return scenarios;
}

TEST(Modifiers, EveryBlockSizeGivesTheSameSamples) {
    for (Scenario const& s : Scenarios()) {
        for (int32_t output : s.outputs) {
            SCOPED_TRACE(testing::Message() << std::string(s.id.begin(), s.id.end()) << ", output " << output);
            // 13000 samples at each size in vokt::kBlockSizes, one output pin at a time.
            auto const outs = vokt::RenderAtBlockSizes(s.id, {.sampleRate = 44100.0f}, s.setup, 13000, output);
            for (size_t k = 1; k < outs.size(); ++k) {
                ASSERT_EQ(outs[k].size(), outs[0].size());
                // Exact equality: no sample may depend on how samples are grouped into blocks.
                for (size_t i = 0; i < outs[0].size(); ++i)
                    ASSERT_EQ(outs[k][i], outs[0][i]) << "block size " << vokt::kBlockSizes[k] << ", sample " << i;
            }
            // The first render must be finite throughout, even though Jumps feeds NaN and
            // infinities to some controls.
            for (float sample : outs[0]) ASSERT_TRUE(std::isfinite(sample));
        }
    }
}

// What a patch may send: for floats on audio pins as constants and streamed among good values,
// ints, bools and random bytes on blobs.
TEST(Modifiers, HostileControlsLeaveNoBrokenStateBehind) {
    float const nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // INT_MAX and INT_MIN are included as floats, next to the non-finite and huge values.
    std::vector<float> const floats = {nan, inf, -inf, 1e30f, -1e30f, float(INT_MAX), float(INT_MIN)};
    std::vector<int32_t> const ints = {INT_MIN, INT_MAX, -1, 99};
    // A fixed seed of 11 makes the random blobs the same on every run.
    std::mt19937 random(11);
    for (Scenario const& s : Scenarios()) {
        std::string const name(s.id.begin(), s.id.end());
        // A probe host used only to list the pins. Each attack below gets a fresh host.
        auto probe = vokt::Dsp(s.id);
        for (auto const& [pin, info] : probe.pins()) {
            if (info.direction != gmpi::MP_IN) continue;
            // Signal inputs are skipped, since they are kept within +-1. Every other input pin is
            // attacked.
            if (std::find(s.signals.begin(), s.signals.end(), pin) != s.signals.end()) continue;
            // Each bad value from 2000 to 4000, then the scenario's values again from 4000 on
            // (set again as at the start: the setup's own changes come later).
            struct Attack {
                std::function<void(DspHost&)> apply;
                bool finite;  // a finite control: the output stays finite meanwhile too
            };
            std::vector<Attack> attacks;
            switch (info.datatype) {
                case gmpi::MP_AUDIO:
                    for (float bad : floats) {
                        // Each float is tried twice: held as a constant, and streamed on two of
                        // every three samples with 0.1 between. Finite values must keep the output
                        // finite during the attack too.
                        attacks.push_back({[=](DspHost& h) { h.setAudio(pin, bad, 2000); }, std::isfinite(bad)});
                        attacks.push_back({[=](DspHost& h) {
                                               h.streamAudio(pin, [bad](int64_t t) { return t % 3 ? bad : 0.1f; }, 2000);
                                           },
                                           std::isfinite(bad)});
                    }
                    break;
                case gmpi::MP_INT32:
                    for (int32_t bad : ints) attacks.push_back({[=](DspHost& h) { h.set(pin, bad, 2000); }, true});
                    break;
                case gmpi::MP_BLOB:
                    for (int k = 0; k < 6; ++k) {
                        // Up to 63 random bytes. For k 1, 3 and 5, when there are at least 12
                        // bytes, an 8-byte header overwrites the start: k 1 gets the first header,
                        // 3 and 5 the second.
                        std::vector<unsigned char> bytes(size_t(random() % 64));
                        for (unsigned char& b : bytes) b = static_cast<unsigned char>(random());
                        if (k % 2 && bytes.size() >= 12) std::memcpy(bytes.data(), k == 1 ? "CRVE\x08\0\0\0" : "WSHP\x08\0\0\0", 8);
                        // The blob is built once and copied into the lambda by the [=] capture.
                        MpBlob const blob(int32_t(bytes.size()), bytes.data());
                        attacks.push_back({[=](DspHost& h) { h.set(pin, blob, 2000); }, true});
                    }
                    break;
                // A pin of any other data type gets no attacks; continue moves on to the next pin.
                default: continue;
            }
            for (size_t a = 0; a < attacks.size(); ++a) {
                SCOPED_TRACE(testing::Message() << name << ", pin " << pin << ", attack " << a);
                auto host = vokt::Dsp(s.id, {.sampleRate = 44100.0f, .blockSize = 64});
                // Setup first, then the attack at 2000, then the good value at 4000, all scheduled
                // before run.
                s.setup(host);
                attacks[a].apply(host);
                // A good value again from 4000 on.
                if (info.datatype == gmpi::MP_AUDIO) host.streamAudio(pin, [](int64_t) { return 0.1f; }, 4000);
                if (info.datatype == gmpi::MP_INT32) host.set(pin, 1, 4000);
                if (info.datatype == gmpi::MP_BLOB) host.set(pin, s.id == L"VokWaveshaper" ? ShapeBlob() : CurveBlob(), 4000);
                host.run(6000);
                std::vector<float> const& out = host.output(s.outputs[0]);
                // After a non-finite value, only the samples before the attack are checked; after
                // a finite one, every sample up to 4000.
                size_t const checkedUntil = attacks[a].finite ? 4000 : 2000;
                for (size_t i = 0; i < checkedUntil; ++i) ASSERT_TRUE(std::isfinite(out[i])) << i;
                // One 64-sample block after 4000, the output must be finite again, so no trace of
                // the bad value may stay in the module's state.
                for (size_t i = 4000 + 64; i < out.size(); ++i) ASSERT_TRUE(std::isfinite(out[i])) << i;
            }
        }
    }
}

}  // namespace
