// What every effect shares, one table over all of them: pass-through bit for bit, sleeping after
// the sound stops (and not before: a negative output is sound), waking on a pin change, the same
// output at every block size, and finite output whatever reaches a control.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cwchar>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "modules/sound/compressor.h"
#include "modules/sound/deess.h"
#include "modules/sound/degrade.h"
#include "modules/sound/detune.h"
#include "modules/sound/distortion.h"
#include "modules/sound/echo.h"
#include "modules/sound/effect.h"
#include "modules/sound/flanger.h"
#include "modules/sound/limiter.h"
#include "modules/sound/phaser.h"
#include "modules/sound/reverb.h"
#include "modules/sound/rotary.h"
#include "modules/sound/stereo_imager.h"
#include "modules/sound/transient.h"
#include "modules/sound/unison.h"
#include "modules/sound/vocoder.h"
#include "platform/gmpi/plugin.h"
#include "sound/soundkit.h"
#include "support/hosts.h"

namespace {

using vok::host::DspHost;
// Every host in the file runs at this rate, and seconds become sample counts through it: 8.0 *
// kRate is 352800 samples and 0.5 * kRate is 22050.
constexpr float kRate = 44100.0f;
// Together with the two infinities, these are the non-finite values that the hostile-control test
// sends to float and audio pins.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Each row describes one effect module for every table-driven test below: which pins carry signal,
// how to switch it on, how long it rings, and which shared checks it is excused from.
struct EffectCase {
    // The module id, passed to vokt::Dsp and vokt::RenderAtBlockSizes; the hostile test also
    // narrows it for its trace message.
    wchar_t const* id;
    // Paired with outputs by index: the off test compares outputs[k] with the noise of input k, so
    // a row may have more outputs than inputs (the rotary row has one input and two outputs) but
    // not fewer.
    std::vector<int32_t> inputs;   // signal inputs
    std::vector<int32_t> outputs;  // the outputs they reach
    std::vector<int32_t> sides;    // second outputs
    // Rows with -1 skip the off test and must supply wake, since the default Wake would otherwise
    // set pin -1.
    int32_t on;                           // -1: none, the module always processes
    std::function<void(DspHost&)> setup;  // on, with settings whose tails are short
    // The sleep test allows tail + 2.05 seconds after the input stops before the output must stop
    // streaming; for the reverb's 1.5 that is 3.55 s, about 156555 samples.
    double tail;                          // seconds for the output and memory to fall quiet
    // When false, the block-size test still requires finite output at every size but skips
    // comparing the outputs with each other.
    bool sameAtEveryBlockSize;            // the look-back and look-ahead of the compressor see the call
    std::function<void(DspHost&, int64_t)> wake = {};  // a pin change (default: on set true)
    // When false, the row skips the negative-constant test.
    bool constantSounds = true;  // a constant input gives a constant output (not so for differences)
};

// Every test that wakes a module or places events inside blocks goes through here, so a row's
// custom wake replaces the on-pin change everywhere at once.
void Wake(DspHost& host, EffectCase const& c, int64_t at) {
    if (c.wake)
        c.wake(host, at);
    else
        host.set(c.on, true, at);
}

// Built once on the first call as a function-local static and shared by every test; the setup and
// wake lambdas capture nothing, so reusing them across hosts carries no state between runs.
std::vector<EffectCase> const& Effects() {
    static std::vector<EffectCase> const cases = {
        {L"VokFxReverb", {SemReverb::kLeft, SemReverb::kRight}, {SemReverb::kOutLeft, SemReverb::kOutRight}, {},
         SemReverb::kOn,
         [](DspHost& h) {
             using enum SemReverb::Pin;
             // Each setup sets the on pin true at time 0; the off test then sets it false at the
             // same time, and that later event must win.
             h.set(kOn, true, 0);
             h.set(kSize, 3, 0);
             h.setAudio(kRoom, 0.0f, 0);
             h.setAudio(kWidth, 0.7f, 0);
             h.setAudio(kDamping, 0.5f, 0);
             h.setAudio(kPreDelay, 0.1f, 0);
             h.setAudio(kMix, 0.5f, 0);
             h.setAudio(kLevel, 0.5f, 0);
         },
         1.5, true},
        {L"VokFxFlanger", {SemFlanger::kInput}, {SemFlanger::kOutput}, {}, SemFlanger::kOn,
         [](DspHost& h) {
             using enum SemFlanger::Pin;
             h.set(kOn, true, 0);
             h.setAudio(kSweep, 0.3f, 0);
             h.setAudio(kDepth, 0.5f, 0);
             h.setAudio(kDelay, 0.5f, 0);
             h.setAudio(kFeedback, 0.2f, 0);
             h.setAudio(kMix, 0.5f, 0);
             h.setAudio(kLevel, 0.5f, 0);
         },
         0.3, true},
        {L"VokFxEcho", {SemEcho::kInput}, {SemEcho::kOutput}, {}, SemEcho::kOn,
         [](DspHost& h) {
             using enum SemEcho::Pin;
             h.set(kOn, true, 0);
             h.set(kMaxTime, 0.25f, 0);
             h.set(kTimeMode, SemEcho::kFromZero, 0);
             h.setAudio(kTime, 0.5f, 0);
             h.setAudio(kFeedback, 0.3f, 0);
             h.set(kFilterOn, true, 0);
             h.setAudio(kFilterAmount, 0.5f, 0);
             h.setAudio(kFilterFrequency, 0.5f, 0);
             h.setAudio(kMix, 0.5f, 0);
             h.setAudio(kLevel, 0.5f, 0);
         },
         1.5, true},
        {L"VokFxPhaser", {SemPhaser::kInput}, {SemPhaser::kOutput}, {}, SemPhaser::kOn,
         [](DspHost& h) {
             using enum SemPhaser::Pin;
             h.set(kOn, true, 0);
             h.setAudio(kSweep, 0.5f, 0);
             h.setAudio(kDepth, 0.4f, 0);
             h.setAudio(kCentre, 0.3f, 0);
             h.setAudio(kFeedback, 0.5f, 0);
             h.set(kStages, 4, 0);
             h.setAudio(kMix, 0.5f, 0);
             h.setAudio(kLevel, 0.5f, 0);
         },
         0.1, true},
        {L"VokFxCompressor", {SemCompressor::kInput}, {SemCompressor::kOutput}, {SemCompressor::kGainReduction},
         SemCompressor::kOn,
         [](DspHost& h) {
             using enum SemCompressor::Pin;
             h.set(kOn, true, 0);
             h.set(kDetector, SemCompressor::kRms, 0);
             h.set(kLookAhead, 4, 0);
             h.setAudio(kRatio, 1.0f, 0);
             h.setAudio(kThreshold, 0.5f, 0);
             h.setAudio(kAttack, 0.01f, 0);
             h.setAudio(kRelease, 0.1f, 0);
             h.setAudio(kGain, 0.5f, 0);
         },
         0.1, false},
        {L"VokFxDegrade", {SemDegrade::kInput}, {SemDegrade::kOutput}, {}, SemDegrade::kOn,
         [](DspHost& h) {
             using enum SemDegrade::Pin;
             h.set(kOn, true, 0);
             h.setAudio(kLevels, 0.5f, 0);
             h.setAudio(kHold, 0.5f, 0);
             h.setAudio(kClip, 1.0f, 0);
             h.setAudio(kSmoothing, 0.3f, 0);
             h.setAudio(kShape, 0.5f, 0);
             h.setAudio(kGain, 0.5f, 0);
         },
         0.1, true},
        {L"VokFxDetune", {SemDetune::kLeft, SemDetune::kRight}, {SemDetune::kOutLeft, SemDetune::kOutRight}, {},
         SemDetune::kOn,
         [](DspHost& h) {
             using enum SemDetune::Pin;
             h.set(kOn, true, 0);
             h.setAudio(kDetune, 0.5f, 0);
             h.setAudio(kWindow, 0.5f, 0);
             h.setAudio(kMix, 0.5f, 0);
             h.setAudio(kLevel, 0.5f, 0);
         },
         0.2, true},
        {L"VokFxDistort", {SemDistort::kInput}, {SemDistort::kOutput}, {}, SemDistort::kOn,
         [](DspHost& h) {
             // This row spells out the pin names instead of using enum, and with a tail of 0.0 it
             // must stop streaming within 2.05 s of its input stopping.
             h.set(SemDistort::kOn, true, 0);
             h.setAudio(SemDistort::kAmount, 0.7f, 0);
         },
         0.0, true},
        {L"VokFxImager", {SemImager::kLeft, SemImager::kRight}, {SemImager::kOutLeft, SemImager::kOutRight}, {},
         SemImager::kOn,
         [](DspHost& h) {
             using enum SemImager::Pin;
             h.set(kOn, true, 0);
             h.set(kMode, int32_t(SemImager::kBothBands), 0);
             h.setAudio(kSplit, 0.5f, 0);
             h.setAudio(kLowWidth, 0.5f, 0);
             h.setAudio(kHighWidth, 1.5f, 0);
             h.setAudio(kLevel, 0.5f, 0);
         },
         0.1, true},
        {L"VokFxLeslie", {SemLeslie::kInput}, {SemLeslie::kOutLeft, SemLeslie::kOutRight}, {}, SemLeslie::kOn,
         [](DspHost& h) {
             using enum SemLeslie::Pin;
             h.set(kOn, true, 0);
             h.set(kSpeed, int32_t(SemLeslie::kFast), 0);
             h.setAudio(kScale, 0.5f, 0);
             h.setAudio(kDrumWidth, 0.5f, 0);
             h.setAudio(kDrumDepth, 0.5f, 0);
             h.setAudio(kHornWidth, 0.5f, 0);
             h.setAudio(kDoppler, 0.5f, 0);
             h.setAudio(kHornDepth, 0.5f, 0);
             h.setAudio(kCrossover, 0.5f, 0);
             h.setAudio(kLevel, 0.5f, 0);
         },
         0.1, false},
        {L"VokFxLimiter", {SemLimiter::kInput}, {SemLimiter::kOutput}, {SemLimiter::kGainReduction}, SemLimiter::kOn,
         [](DspHost& h) {
             using enum SemLimiter::Pin;
             h.set(kOn, true, 0);
             h.set(kMode, SemLimiter::kThresholdMode, 0);
             h.setAudio(kGain, 0.5f, 0);
             h.setAudio(kThreshold, 0.3f, 0);
             h.setAudio(kAttack, 0.5f, 0);
             h.setAudio(kRelease, 0.5f, 0);
         },
         0.0, true},
        {L"VokFxDeess", {SemDeess::kInput}, {SemDeess::kOutput}, {}, SemDeess::kOn,
         [](DspHost& h) {
             using enum SemDeess::Pin;
             h.set(kOn, true, 0);
             h.setAudio(kThreshold, 0.3f, 0);
             h.setAudio(kSplit, 0.5f, 0);
             h.setAudio(kSensitivity, 0.6f, 0);
             h.setAudio(kLevel, 0.5f, 0);
         },
         0.1, true},
        {L"VokFxTransient", {SemTransient::kInput}, {SemTransient::kOutput}, {SemTransient::kModulation},
         SemTransient::kOn,
         [](DspHost& h) {
             using enum SemTransient::Pin;
             h.set(kOn, true, 0);
             h.setAudio(kAttack, 0.3f, 0);
             h.setAudio(kSustain, -0.2f, 0);
             h.setAudio(kAttackRelease, 0.5f, 0);
             h.setAudio(kSustainAttack, 0.5f, 0);
             h.setAudio(kTone, 0.3f, 0);
             h.setAudio(kLevel, 0.5f, 0);
         },
         0.1, true},
        {L"VokFxUnison", {SemUnison::kInput}, {SemUnison::kOutput}, {}, SemUnison::kOn,
         [](DspHost& h) {
             using enum SemUnison::Pin;
             h.set(kOn, true, 0);
             h.set(kVoices, 1, 0);
             h.setAudio(kDetune, 0.5f, 0);
             h.setAudio(kWindow, 0.5f, 0);
             h.setAudio(kMix, 0.5f, 0);
             h.setAudio(kLevel, 0.5f, 0);
         },
         0.2, true},
        {L"VokFxVocoder", {SemVocoder::kModulator, SemVocoder::kCarrier}, {SemVocoder::kOutput}, {}, -1,
         [](DspHost& h) {
             using enum SemVocoder::Pin;
             // The vocoder has no on pin and its output is not expected to hold under a constant
             // input, so its row ends with a wake that clears kFreeze and constantSounds set to
             // false.
             h.set(kBands, 1, 0);
             h.setAudio(kBandwidth, 0.5f, 0);
             h.setAudio(kShift, 0.0f, 0);
             h.setAudio(kModulatorLevel, 0.3f, 0);
             h.setAudio(kCarrierLevel, 0.3f, 0);
             h.set(kFreeze, false, 0);
             h.setAudio(kSpeed, 0.5f, 0);
             h.setAudio(kLevel, 0.5f, 0);
         },
         0.3, true, [](DspHost& h, int64_t at) { h.set(SemVocoder::kFreeze, false, at); }, false},
    };
    // A reference to the static, valid for the whole program run, so the range-for loops can hold
    // it without copying.
    return cases;
}

// The first argument is 17 plus the input index, so each input gets its own signal. The off test
// calls this again to build its expected samples, which relies on the same arguments giving the
// same samples.
vokt::Signal Noise(size_t input) { return vokt::WhiteNoise(17 + input, 0.5f); }

// Starts noise on every signal input from sample at; the wake check uses a later start so the
// module first wakes to silence.
void StreamNoise(DspHost& host, EffectCase const& c, int64_t at = 0) {
    for (size_t k = 0; k < c.inputs.size(); ++k) host.streamAudio(c.inputs[k], Noise(k), at);
}

// The from argument skips leading samples; the hostile test passes 1000 for side outputs so only
// samples from the hostile change onward are checked.
bool AllFinite(std::vector<float> const& v, size_t from = 0) {
    for (size_t i = from; i < v.size(); ++i)
        if (!std::isfinite(v[i])) return false;
    return true;
}

// Rows without an on pin are skipped. With on false, the output must equal the input exactly, with
// no gain or rounding, in both its streamed and its constant phase.
TEST(Effects, OffPassesTheInputsBitForBitAndSideOutputsCarryZero) {
    for (EffectCase const& c : Effects()) {
        if (c.on < 0) continue;
        SCOPED_TRACE(std::wstring(c.id));
        DspHost host = vokt::Dsp(c.id, {.sampleRate = kRate, .blockSize = 64});
        c.setup(host);
        // Issued after setup at the same time 0, so it overrides setup's on = true from the first
        // sample.
        host.set(c.on, false, 0);
        StreamNoise(host, c);
        // From 3000 each input holds a constant instead of noise, so the output should stop
        // streaming while keeping the value -0.25.
        for (int32_t in : c.inputs) host.setAudio(in, -0.25f, 3000);  // a constant: not streaming
        host.run(4000);
        for (size_t k = 0; k < c.inputs.size(); ++k) {
            std::vector<float> const& out = host.output(c.outputs[k]);
            // ASSERT_EQ on floats is exact equality; Noise(k)(t) evaluates the signal at sample t.
            for (int64_t t = 0; t < 3000; ++t) ASSERT_EQ(out[size_t(t)], Noise(k)(t)) << t;
            for (int64_t t = 3000; t < 4000; ++t) ASSERT_EQ(out[size_t(t)], -0.25f) << t;
            // The output ends not streaming, yet its first recorded change must be streaming,
            // which the noise in samples 0 to 2999 caused.
            EXPECT_FALSE(host.isStreaming(c.outputs[k]));
            ASSERT_FALSE(host.streaming(c.outputs[k]).empty());
            EXPECT_TRUE(host.streaming(c.outputs[k]).front().streaming);
        }
        for (int32_t side : c.sides) {
            for (float v : host.output(side)) ASSERT_EQ(v, 0.0f);
            EXPECT_FALSE(host.isStreaming(side));
        }
    }
}

TEST(Effects, SilenceAfterSoundSleepsAtTheEndOfASpanWithinTwoChecks) {
    constexpr int32_t kBlock = 64;
    // 344 * 64 = 22016 samples, 0.499 s at 44100; the run continues 352800 samples past this
    // point.
    constexpr int64_t kStop = 344 * kBlock;  // about half a second of noise
    for (EffectCase const& c : Effects()) {
        SCOPED_TRACE(std::wstring(c.id));
        DspHost host = vokt::Dsp(c.id, {.sampleRate = kRate, .blockSize = kBlock});
        c.setup(host);
        StreamNoise(host, c);
        for (int32_t in : c.inputs) host.setAudio(in, 0.0f, kStop);
        host.run(kStop + int64_t(8.0 * kRate));
        for (int32_t out : c.outputs) {
            std::vector<vok::host::StreamingChange> const changes = host.streaming(out);
            ASSERT_FALSE(changes.empty());
            // The last change must be to not streaming; a trailing streaming change would mean the
            // module never went quiet.
            ASSERT_FALSE(changes.back().streaming);
            int64_t const stop = changes.back().time;
            // Stopping must land on a block end: for example stop = 22079 gives 22080 = 345 * 64.
            EXPECT_EQ((stop + 1) % kBlock, 0) << stop;  // the last sample of a span
            EXPECT_GT(stop, kStop);
            EXPECT_LE(double(stop - kStop) / kRate, c.tail + 2.0 + 0.05) << stop;
            std::vector<float> const& samples = host.output(out);
            // Once streaming stops, every remaining sample must be exactly zero, not merely small.
            for (size_t t = size_t(stop) + 1; t < samples.size(); ++t) ASSERT_EQ(samples[t], 0.0f) << t;
        }
        for (int32_t side : c.sides) EXPECT_FALSE(host.isStreaming(side));
        EXPECT_TRUE(host.asleep());
        EXPECT_TRUE(host.errors().empty());

        // A pin change wakes it: streaming again, and it sounds when the input does.
        int64_t const wake = host.now() + 10;
        Wake(host, c, wake);
        StreamNoise(host, c, wake + 100);
        host.run(4096);
        for (int32_t out : c.outputs) {
            EXPECT_TRUE(host.isStreaming(out));
            // The restart must be recorded at the exact wake sample, not rounded to a block
            // boundary.
            EXPECT_EQ(host.streaming(out).back().time, wake);
            double energy = 0.0;
            std::vector<float> const& samples = host.output(out);
            // Sum of squares over the last 2048 of the 4096 new samples; noise starts 110 samples
            // after the previous end, so this window lies wholly within the noise.
            for (size_t t = samples.size() - 2048; t < samples.size(); ++t) energy += double(samples[t]) * samples[t];
            EXPECT_GT(energy, 1e-3);
        }
    }
}

// A held input of -0.3 never changes, so a module that judged silence by a non-positive output, or
// by a lack of change, would fall asleep here.
TEST(Effects, ANegativeConstantInputIsSoundAndKeepsItsOutput) {
    for (EffectCase const& c : Effects()) {
        if (!c.constantSounds) continue;
        SCOPED_TRACE(std::wstring(c.id));
        DspHost host = vokt::Dsp(c.id, {.sampleRate = kRate, .blockSize = 64});
        c.setup(host);
        for (int32_t in : c.inputs) host.setAudio(in, -0.3f, 0);
        // 176400 samples, long enough for repeated silence checks to have run.
        host.run(int64_t(4.0 * kRate));  // several checks
        for (int32_t out : c.outputs) {
            EXPECT_TRUE(host.isStreaming(out));
            float const last = host.output(out).back();
            // Below -1e-3 rather than below zero, so a tiny residue does not count as keeping the
            // sound.
            EXPECT_LT(last, -1e-3f);
        }
        EXPECT_FALSE(host.asleep());
    }
}

TEST(Effects, ConstantControlsGiveTheSameOutputAtEveryBlockSize) {
    for (EffectCase const& c : Effects()) {
        SCOPED_TRACE(std::wstring(c.id));
        // Captures c by reference, and RenderAtBlockSizes calls it once per block size, so each
        // render starts from the same settings and noise.
        auto setup = [&](DspHost& host) {
            c.setup(host);
            StreamNoise(host, c);
        };
        for (int32_t pin : c.outputs) {
            // One rendering of this output pin, 20000 samples long, for each entry of
            // vokt::kBlockSizes, in that order; that order is why index k names the block size in
            // the messages.
            std::vector<std::vector<float>> const outs = vokt::RenderAtBlockSizes(c.id, {.sampleRate = kRate}, setup, 20000, pin);
            for (size_t k = 0; k < outs.size(); ++k) {
                ASSERT_TRUE(AllFinite(outs[k])) << vokt::kBlockSizes[k];
                if (c.sameAtEveryBlockSize) {
                    // Exact equality with the rendering at the first block size, so even the last
                    // bit of float rounding must not depend on how the host splits blocks.
                    EXPECT_EQ(outs[k], outs[0]) << vokt::kBlockSizes[k];
                }
            }
        }
    }
}

// Every control pin (whatever is not a signal input or the on pin), held or streamed at a
// hostile value while noise plays: the outputs stay finite and the host sees no error.
TEST(Effects, HostileControlValuesKeepTheOutputFinite) {
    // Float pins receive each value twice, since v runs to 10 and v % 5 repeats them; audio pins
    // get the five values held via setAudio for v < 5 and streamed as constants for v >= 5.
    std::vector<float> const floats = {kNaN, kInf, -kInf, 1e30f, -1e30f};
    // Int pins get one variant per entry here: four in all.
    std::vector<int32_t> const ints = {INT_MIN, -1, 17, INT_MAX};
    for (EffectCase const& c : Effects()) {
        // Used only to list the pins and their types; each variant below runs on a fresh host, so
        // one hostile value cannot affect the next.
        DspHost probe = vokt::Dsp(c.id, {.sampleRate = kRate});
        for (auto const& [pin, info] : probe.pins()) {
            // Output pins, the on pin and the signal inputs are left out, so only control pins
            // reach the hostile values.
            if (info.direction != gmpi::MP_IN || pin == c.on) continue;
            if (std::find(c.inputs.begin(), c.inputs.end(), pin) != c.inputs.end()) continue;
            size_t const variants = info.datatype == gmpi::MP_INT32 ? ints.size() : floats.size() * 2;
            for (size_t v = 0; v < variants; ++v) {
                // The wide id is copied into a std::string one character at a time, which fits the
                // ASCII ids in this table.
                SCOPED_TRACE(testing::Message() << std::string(c.id, c.id + std::wcslen(c.id)) << " pin " << pin
                                                << " variant " << v);
                DspHost host = vokt::Dsp(c.id, {.sampleRate = kRate, .blockSize = 64});
                c.setup(host);
                StreamNoise(host, c);
                if (info.datatype == gmpi::MP_INT32) {
                    // Every hostile value lands at sample 1000, after the module has run normally
                    // for a while on its setup values.
                    host.set(pin, ints[v], 1000);
                } else if (info.datatype == gmpi::MP_FLOAT32) {
                    host.set(pin, floats[v % floats.size()], 1000);
                } else if (info.datatype == gmpi::MP_AUDIO) {
                    float const value = floats[v % floats.size()];
                    if (v < floats.size())
                        host.setAudio(pin, value, 1000);
                    else
                        host.streamAudio(pin, [value](int64_t) { return value; }, 1000);
                } else {
                    // Pins of any other datatype get no hostile value, so the run and checks are
                    // skipped for them.
                    continue;
                }
                host.run(int64_t(0.5 * kRate));
                for (int32_t out : c.outputs) ASSERT_TRUE(AllFinite(host.output(out))) << "output " << out;
                // Side outputs are checked only from sample 1000, where the hostile value arrives;
                // main outputs are checked from the start.
                for (int32_t side : c.sides) ASSERT_TRUE(AllFinite(host.output(side), 1000)) << "output " << side;
                EXPECT_TRUE(host.errors().empty());
            }
        }
    }
}

// Repeated wakes split blocks into tiny spans, which must neither produce non-finite samples nor
// raise host errors.
TEST(Effects, SpansOfOneSampleAndEventsInsideABlockAreSafe) {
    for (EffectCase const& c : Effects()) {
        SCOPED_TRACE(std::wstring(c.id));
        DspHost host = vokt::Dsp(c.id, {.sampleRate = kRate, .blockSize = 64});
        c.setup(host);
        StreamNoise(host, c);
        // Events at the last sample of blocks leave spans of 63 and 1.
        for (int64_t b = 0; b < 40; ++b) Wake(host, c, b * 64 + 63);
        host.run(64 * 40);
        for (int32_t out : c.outputs) EXPECT_TRUE(AllFinite(host.output(out)));
        EXPECT_TRUE(host.errors().empty());
    }
}

}  // namespace
