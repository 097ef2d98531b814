// "VokCompareAudio": the documented cases, what an output that selects nothing carries, and
// randomized runs (operators, UseFalse, inputs starting and stopping to stream, NaN operands)
// against a model of the module on the test host's NaN-filled output buffers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bare_host.h"
#include "modules/logic/compare_routes.h"
#include "support/hosts.h"

namespace {

using vok::host::DspHost;
using S = SemCompareAudio;

// Quiet NaN, used to prefill the bare host's output buffer so that any sample the module never
// writes fails a comparison with 0.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The output's streaming state as the part left it at a time.
bool streamingAt(DspHost const& host, int64_t time) {
    // Keeps the state of the last listed change at or before time, so it assumes the list is in
    // time order; with no such change it reports false.
    bool state = false;
    for (auto const& change : host.streaming(S::kAudioOut))
        if (change.time <= time) state = change.streaming;
    return state;
}

// Operator 3 is ">" and 0.5 > 0.2 holds, so TrueAudio is copied until operator 2 ("<") makes the
// comparison fail at 40.
TEST(CompareAudio, ConstantOperandsCopyTheSelectedInputWithItsStreamingState) {
    DspHost host = vokt::Dsp(L"VokCompareAudio", {.blockSize = 16});
    host.setAudio(S::kA, 0.5f, 0);
    host.setAudio(S::kB, 0.2f, 0);
    host.set(S::kOperator, 3, 0);
    host.streamAudio(S::kTrueAudio, [](int64_t t) { return float(t); }, 0);
    host.setAudio(S::kFalseAudio, -7.0f, 0);
    host.setAudio(S::kTrueAudio, 3.0f, 20);  // the copy stops streaming with its input
    host.set(S::kOperator, 2, 40);           // fails, UseFalse clear: held, not streaming
    host.run(160);
    std::vector<float> const& out = host.output(S::kAudioOut);
    // The ramp lasts until 20, then TrueAudio is the constant 3.0, and the sample held after 40 is
    // that same 3.0, so one loop covers both stretches.
    for (int64_t t = 0; t < 20; ++t) EXPECT_EQ(out[size_t(t)], float(t));
    for (int64_t t = 20; t < 160; ++t) EXPECT_EQ(out[size_t(t)], 3.0f) << t;
    EXPECT_TRUE(streamingAt(host, 0));
    EXPECT_FALSE(streamingAt(host, 20));
    EXPECT_FALSE(streamingAt(host, 40));
    EXPECT_TRUE(host.sleepRequested());
    EXPECT_TRUE(host.asleep());
}

// Per sample, where the comparison fails: FalseAudio with UseFalse set, else the sample written
// last; a code outside 0 to 5 fails everywhere.
TEST(CompareAudio, AFailedComparisonTakesFalseAudioOrHoldsTheLastSample) {
    DspHost host = vokt::Dsp(L"VokCompareAudio", {.blockSize = 16});
    // B stays 0, so ">" holds only where A is 1, i.e. (t / 3) odd: samples 3 to 5, 9 to 11, and so
    // on.
    host.streamAudio(S::kA, [](int64_t t) { return (t / 3) % 2 ? 1.0f : -1.0f; }, 0);
    host.streamAudio(S::kTrueAudio, [](int64_t t) { return float(t); }, 0);
    host.streamAudio(S::kFalseAudio, [](int64_t t) { return -float(t); }, 0);
    host.set(S::kOperator, 3, 0);
    host.set(S::kUseFalse, true, 32);
    host.set(S::kOperator, 7, 48);
    host.set(S::kUseFalse, false, 64);
    host.run(96);
    std::vector<float> const& out = host.output(S::kAudioOut);
    float held = 0.0f;
    for (int64_t t = 0; t < 96; ++t) {
        // Before operator 7 arrives at 48, holding samples copy t; failing ones take -t inside the
        // UseFalse window 32 to 63, else the previous output. For example, 50 gives -50 and 70
        // holds -63.
        bool const holds = t < 48 && (t / 3) % 2 == 1;
        bool const useFalse = t >= 32 && t < 64;
        float const want = holds ? float(t) : useFalse ? -float(t) : held;
        EXPECT_EQ(out[size_t(t)], want) << t;
        held = out[size_t(t)];
    }
    // A streams throughout, so the output still streams at the last sample.
    EXPECT_TRUE(streamingAt(host, 95));
}

// Before its first group of pin events the part writes 0 (a bare host sends none).
TEST(CompareAudio, TheOutputCarriesZeroBeforeAnyRoutineIsChosen) {
    // The bare host has no pin events, so only the module's initial write can replace the NaN
    // fill; NaN never equals 0.0.
    vokt::BareHost host(L"VokCompareAudio", S::kPinCount, 32);
    std::fill_n(host.buffer(S::kAudioOut), 32, kNaN);
    host.process(32, {});
    for (int i = 0; i < 32; ++i) EXPECT_EQ(host.buffer(S::kAudioOut)[i], 0.0f);
}

// --- randomized, against a model --------------------------------------------------------------

// One stretch of an input: a constant, or a signal of quarter steps (so that equal samples
// happen), with a NaN now and then for the operands.
struct Stretch {
    // A streaming stretch draws from signalAt with seed; otherwise the stretch carries constant.
    bool streaming;
    float constant;
    uint32_t seed;
};

// h % 9 - 4 spans -4 to 4, so values run from -1.0 to 1.0 in quarter steps (h % 9 == 6 gives 0.5);
// NaN appears only when withNaN is set and h % 97 == 0.
float signalAt(uint32_t seed, int64_t t, bool withNaN) {
    uint32_t h = seed * 2654435761u ^ uint32_t(t) * 40503u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    if (withNaN && h % 97 == 0) return kNaN;
    return float(int32_t(h % 9) - 4) * 0.25f;
}

// stretches are keyed by start time; at() needs an entry at or before t, which randomRun
// guarantees by always starting one at 0. operand marks A and B, the only inputs given NaN.
struct Input {
    std::map<int64_t, Stretch> stretches;
    bool operand;
    Stretch const& at(int64_t t) const { return std::prev(stretches.upper_bound(t))->second; }
    float value(int64_t t) const {
        Stretch const& s = at(t);
        return s.streaming ? signalAt(s.seed, t, operand) : s.constant;
    }
    bool startsAt(int64_t t) const { return stretches.count(t) != 0; }
};

// Codes 0 to 5 map to relations and every other code fails; any relation with a NaN is false
// except "!=", which is true.
bool relation(int32_t op, float a, float b) {
    switch (op) {
        case 0: return a == b;
        case 1: return a != b;
        case 2: return a < b;
        case 3: return a > b;
        case 4: return a <= b;
        case 5: return a >= b;
        default: return false;
    }
}

void randomRun(uint32_t seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    constexpr int32_t kBlock = 32;
    // 150 blocks of 32, so 4800 samples.
    constexpr int64_t kLength = kBlock * 150;
    std::mt19937 random(seed);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    // Both zeros are included so that the signbit check below catches a sign lost in copying.
    float const constants[] = {-1.0f, -0.5f, -0.0f, 0.0f, 0.25f, 0.5f, 1.0f};

    DspHost host = vokt::Dsp(L"VokCompareAudio", {.blockSize = kBlock});
    std::map<int32_t, Input> inputs;
    for (int32_t pin : {int32_t(S::kA), int32_t(S::kB), int32_t(S::kTrueAudio), int32_t(S::kFalseAudio)}) {
        Input& input = inputs[pin];
        input.operand = pin == S::kA || pin == S::kB;
        for (int64_t t = 0; t < kLength; t += pick(1, 700)) {
            // Two of three stretches stream; the next start lies 1 to 700 samples later.
            Stretch s{pick(0, 2) != 0, constants[pick(0, 6)], uint32_t(pick(1, 1 << 30))};
            input.stretches[t] = s;
            if (s.streaming) {
                bool const withNaN = input.operand;
                host.streamAudio(pin, [s, withNaN](int64_t u) { return signalAt(s.seed, u, withNaN); }, t);
            } else {
                host.setAudio(pin, s.constant, t);
            }
        }
    }
    // Codes -1 to 7 include ones with no relation; repeated times collapse, so there may be fewer
    // than 25 changes.
    std::map<int64_t, int32_t> operators{{0, pick(-1, 7)}};
    std::map<int64_t, bool> useFalse{{0, pick(0, 1) != 0}};
    for (int k = 0; k < 25; ++k) operators[pick(1, int(kLength) - 1)] = pick(-1, 7);
    for (int k = 0; k < 25; ++k) useFalse[pick(1, int(kLength) - 1)] = pick(0, 1) != 0;
    for (auto const& [t, op] : operators) host.set(S::kOperator, op, t);
    for (auto const& [t, on] : useFalse) host.set(S::kUseFalse, on, t);
    host.run(kLength);

    std::vector<float> const& out = host.output(S::kAudioOut);
    ASSERT_EQ(out.size(), size_t(kLength));
    int32_t op = 0;
    bool falseOn = false, last = false;
    float held = 0.0f;
    for (int64_t t = 0; t < kLength; ++t) {
        Input const &a = inputs[S::kA], &b = inputs[S::kB], &ta = inputs[S::kTrueAudio], &fa = inputs[S::kFalseAudio];
        bool const opNew = operators.count(t) != 0;
        // group marks any pin event at t; only these times are checked for the streaming flag.
        bool const group = opNew || useFalse.count(t) || a.startsAt(t) || b.startsAt(t) || ta.startsAt(t) || fa.startsAt(t);
        if (opNew) op = operators[t];
        if (useFalse.count(t)) falseOn = useFalse[t];
        // The stored result is recomputed only when Operator, A or B changes, not when UseFalse or
        // the audio inputs change.
        if (opNew || a.startsAt(t) || b.startsAt(t)) last = relation(op, a.value(t), b.value(t));
        bool const streaming = a.at(t).streaming || b.at(t).streaming;
        float want = held;
        bool outputStreams = false;
        // A streaming operand is compared per sample and the output streams. With both constant,
        // the stored result picks the input whose streaming state is copied; with no selection the
        // output holds and stops. For example, code 7 with constant operands and UseFalse clear
        // holds.
        if (streaming) {
            outputStreams = true;
            if (relation(op, a.value(t), b.value(t))) {
                want = ta.value(t);
            } else if (falseOn) {
                want = fa.value(t);
            }
        } else if (last) {
            outputStreams = ta.at(t).streaming;
            want = ta.value(t);
        } else if (falseOn) {
            outputStreams = fa.at(t).streaming;
            want = fa.value(t);
        }
        // Only A and B ever carry NaN, so a NaN here cannot come from a selected input.
        ASSERT_FALSE(std::isnan(out[size_t(t)])) << "a NaN no input carried, at " << t;
        ASSERT_EQ(out[size_t(t)], want) << "at " << t;
        ASSERT_EQ(std::signbit(out[size_t(t)]), std::signbit(want)) << "at " << t;
        if (group) {
            ASSERT_EQ(streamingAt(host, t), outputStreams) << "streaming flag at " << t;
        }
        held = want;
    }
}

// In groups of eight samples (where the processor has AVX2) and of four.
TEST(CompareAudio, RandomRunsFollowTheModelAndNeverWriteNaN) {
    for (bool wide : {true, false}) {
        SCOPED_TRACE(wide ? "eight lanes" : "four lanes");
        // AllowWideSpans returns the previous setting, which is restored after the 30 seeds so
        // later tests see it unchanged.
        bool const before = vok::AllowWideSpans(wide);
        for (uint32_t seed = 1; seed <= 30; ++seed) randomRun(seed);
        vok::AllowWideSpans(before);
    }
}

}  // namespace
