// Sample-and-hold on trigger patterns, a constant signal under a streaming trigger, and the
// interrupter's phases, lengths, streaming and sleep.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <memory>
#include <functional>
#include <limits>
#include <vector>

#include "modules/sound/sample_hold.h"
#include "sound/soundkit.h"
#include "support/hosts.h"
#include "platform/gmpi/factory.h"

namespace {

// ---------------------------------------------------------------------------------------
// Sample-and-hold

float SignalAt(int64_t t) { return 0.001f * float(t) - 0.3f; }

// Each case's held values are checked against a ramp signal, so every held value shows which
// sample it was taken from. Running each case in blocks of 1, 7 and 64 checks that the trigger's
// previous level carries across block boundaries, so a rise is never missed or counted twice.
TEST(SampleHold, TakesTheSignalAtEachRisingEdgeOfTheTrigger) {
    struct Case {
        char const* name;
        std::function<float(int64_t)> trigger;
        // The expected output is 0 until the first listed time, then SignalAt of the latest listed
        // time at or before t.
        std::vector<int64_t> rises;  // where the held value is taken
    };
    std::vector<Case> const cases = {
        {"high from the start: no rise (it counts as high before)", [](int64_t) { return 1.0f; }, {}},
        {"low", [](int64_t) { return 0.0f; }, {}},
        {"alternating, low first", [](int64_t t) { return t % 2 ? 1.0f : 0.0f; }, {1, 3, 5, 7, 9, 11, 13, 15, 17, 19}},
        {"square of 10", [](int64_t t) { return (t / 5) % 2 ? 0.7f : -0.7f; }, {5, 15}},
        {"a rise on a block boundary", [](int64_t t) { return t >= 64 ? 1.0f : 0.0f; }, {64}},
        {"0 and NaN are low", [](int64_t t) { return t == 7 ? 1.0f : (t % 2 ? std::numeric_limits<float>::quiet_NaN() : 0.0f); },
         {7}},
    };
    for (Case const& c : cases) {
        for (int32_t blockSize : {1, 7, 64}) {
            SCOPED_TRACE(testing::Message() << c.name << ", blocks of " << blockSize);
            auto host = vokt::Dsp(L"VokSampleHold", {.blockSize = blockSize});
            host.streamAudio(SemSampleHold::kSignal, SignalAt, 0);
            host.streamAudio(SemSampleHold::kTrigger, c.trigger, 0);
            // The run is 128 samples unless the last rise comes after sample 100, in which case it
            // ends 8 samples past that rise. For a rise at 64 this gives 128, so the last sample
            // comes after that rise.
            int64_t const n = c.rises.empty() || c.rises.back() < 100 ? 128 : c.rises.back() + 8;
            host.run(n);
            float held = 0.0f;
            size_t next = 0;
            // Only the first 20 samples are checked one by one. In the square case the trigger is
            // -0.7 for samples 0 to 4 and 0.7 at 5, so the value held from sample 5 is 0.005 - 0.3
            // = -0.295.
            for (int64_t t = 0; t < std::min<int64_t>(n, 20); ++t) {
                if (next < c.rises.size() && c.rises[next] == t) {
                    held = SignalAt(t);
                    ++next;
                }
                ASSERT_EQ(host.output(SemSampleHold::kOutput)[size_t(t)], held) << t;
            }
            // The block-boundary rise at 64 falls outside the 20 checked samples, so the last
            // output sample checks that SignalAt(64), which is -0.236, was taken and kept.
            if (c.rises.size() == 1 && c.rises[0] == 64) {
                EXPECT_EQ(host.output(SemSampleHold::kOutput).back(), SignalAt(64));
            }
        }
    }
}

// The trigger pulses at samples 50, 150 and 250. The output stays at its start value of 0 until
// the first pulse takes the constant 0.4.
TEST(SampleHold, AConstantSignalReachesTheOutputAtTheNextRise) {
    auto host = vokt::Dsp(L"VokSampleHold", {.blockSize = 64});
    host.setAudio(SemSampleHold::kSignal, 0.4f, 0);
    host.streamAudio(SemSampleHold::kTrigger, [](int64_t t) { return t % 100 == 50 ? 1.0f : 0.0f; }, 0);
    host.run(300);
    std::vector<float> const& out = host.output(SemSampleHold::kOutput);
    EXPECT_EQ(out[49], 0.0f);
    EXPECT_EQ(out[50], 0.4f);
    EXPECT_EQ(out.back(), 0.4f);
    // Streaming until the held value took the constant, then not; awake while the trigger runs.
    std::vector<vok::host::StreamingChange> const changes = host.streaming(SemSampleHold::kOutput);
    // There are exactly two changes: the output streams from the start, and it stops streaming at
    // sample 50, when the held value becomes the constant.
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_TRUE(changes[0].streaming);
    EXPECT_EQ(changes[1].time, 50);
    // The host stays awake because the trigger still streams, even though the output is constant.
    EXPECT_FALSE(host.asleep());
    // Both constant: asleep.
    host.setAudio(SemSampleHold::kTrigger, 0.0f, -1);
    host.run(256);
    EXPECT_TRUE(host.asleep());
}

// ---------------------------------------------------------------------------------------
// Interrupter

using enum SemInterrupter::Pin;

// The lengths of the runs of passed (non-zero) and zero samples.
std::vector<int64_t> Runs(std::vector<float> const& out) {
    // The run starts in the passed state, so output that begins with a zero records a passed run
    // of length 0 first. This keeps even indices as passed runs, which RunsAt relies on.
    std::vector<int64_t> runs;
    bool passing = true;
    int64_t length = 0;
    for (float sample : out) {
        if ((sample != 0.0f) != passing) {
            runs.push_back(length);
            passing = !passing;
            length = 0;
        }
        ++length;
    }
    return runs;  // the last, unfinished run left out
}

// The signal is streamed as a constant 0.5, so every passed sample is 0.5 and every blocked sample
// is exactly zero.
std::unique_ptr<vok::host::DspHost> MakeInterrupter(float on, float off, int32_t blockSize = 64) {
    auto owner = std::make_unique<vok::host::DspHost>(MP_GetFactory, L"VokInterrupter", vok::host::DspHostOptions{.sampleRate = 44100.0f, .blockSize = blockSize});
    auto& host = *owner;
    host.streamAudio(kSignal, [](int64_t) { return 0.5f; }, 0);
    host.setAudio(kOnTime, on, 0);
    host.setAudio(kOffTime, off, 0);
    host.set(kRunConstant, false, 0);
    return owner;
}

// A block size of 41 makes the phase edges fall at varying places inside blocks. With the negative
// on time, InterrupterLength gives -4 and the passed run lasts 1 sample. The off time 0.0001 is
// expected to give 44 samples, and 44 plus 2 is the 46 silent samples.
TEST(Interrupter, PhasesLastTheirLengthPlusTwo) {
    struct Case {
        char const* name;
        float on, off;
        int64_t passed, silent;
    };
    std::vector<Case> const cases = {
        {"10 ms each", 0.001f, 0.001f, 443, 443},
        {"both 0", 0.0f, 0.0f, 2, 2},
        {"negative on time: one sample", -0.00001f, 0.0001f, 1, 46},
        {"NaN counts as 0", std::numeric_limits<float>::quiet_NaN(), 0.0f, 2, 2},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        auto hostOwner = MakeInterrupter(c.on, c.off, 41);
        auto& host = *hostOwner;
        host.run(4000);
        std::vector<int64_t> const runs = Runs(host.output(kOutput));
        // At least four runs means each phase is seen at least twice.
        ASSERT_GE(runs.size(), 4u);
        for (size_t k = 0; k < runs.size(); ++k) ASSERT_EQ(runs[k], k % 2 ? c.silent : c.passed) << k;
    }
    EXPECT_EQ(vok::InterrupterLength(-0.00001f, 44100.0f), -4);
    EXPECT_EQ(vok::InterrupterLength(0.001f, 44100.0f), 441);
}

// 5000 seconds at 44100 Hz is about 2.2e9 samples, which is more than INT_MAX, so it saturates to
// INT_MAX - 1 like 1e30 and infinity do. Negative infinity maps to INT_MIN and NaN maps to 0.
TEST(Interrupter, LengthsSaturateBelowTheCounterLimit) {
    float const inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(vok::InterrupterLength(1e30f, 44100.0f), INT_MAX - 1);
    EXPECT_EQ(vok::InterrupterLength(inf, 44100.0f), INT_MAX - 1);
    EXPECT_EQ(vok::InterrupterLength(-inf, 44100.0f), INT_MIN);
    EXPECT_EQ(vok::InterrupterLength(std::numeric_limits<float>::quiet_NaN(), 44100.0f), 0);
    EXPECT_EQ(vok::InterrupterLength(5000.0f, 44100.0f), INT_MAX - 1);  // 2.2e9 samples
    // A huge on time passes the signal on and on.
    auto hostOwner = MakeInterrupter(1e30f, 0.0f);
    auto& host = *hostOwner;
    host.run(10000);
    for (float sample : host.output(kOutput)) ASSERT_EQ(sample, 0.5f);
}

// A time value whose length at 44.1 kHz is L samples.
float TimeFor(int32_t length) { return (float(length) + 0.5f) / 441000.0f; }

// Runs of passed and zero samples with where they start: (start, length, passed).
struct PhaseRun {
    int64_t start, length;
    bool passed;
};
// Whether a run passed is set from its index alone, because Runs always begins with a passed run.
std::vector<PhaseRun> RunsAt(std::vector<float> const& out) {
    std::vector<PhaseRun> runs;
    int64_t start = 0;
    for (int64_t length : Runs(out)) {
        runs.push_back({start, length, runs.size() % 2 == 0});
        start += length;
    }
    return runs;
}

// The off time stays at 10 samples, so every silent run is 12. The on time is 4 samples before
// sample 1000 and 20 after it, then it is set to a constant 30 at sample 2000, so passed runs are
// 6, 22 and 32. A run that crosses sample 1000 or 2000 is left unchecked.
TEST(Interrupter, StreamingTimesApplyPerSampleAndAStopKeepsTheFinalLength) {
    auto hostOwner = MakeInterrupter(0.0f, TimeFor(10), 64);
    auto& host = *hostOwner;
    host.streamAudio(kOnTime, [](int64_t t) { return TimeFor(t < 1000 ? 4 : 20); }, 0);
    host.setAudio(kOnTime, TimeFor(30), 2000);
    host.run(4000);
    for (PhaseRun const& run : RunsAt(host.output(kOutput))) {
        SCOPED_TRACE(run.start);
        int64_t expected = -1;  // -1: a run across a change of time
        if (!run.passed) {
            expected = 12;
        } else if (run.start + run.length < 1000) {
            expected = 6;
        } else if (run.start >= 1000 && run.start + run.length < 2000) {
            expected = 22;
        } else if (run.start >= 2000) {
            expected = 32;
        }
        if (expected >= 0) {
            EXPECT_EQ(run.length, expected);
        }
    }
    EXPECT_EQ(vok::InterrupterLength(TimeFor(30), 44100.0f), 30);
}

// With both times at 0 each phase lasts 2 samples, so 512 samples make 256 runs. Runs drops the
// unfinished last one, which leaves 255. Without kRunConstant the constant input lets the output
// stop streaming and the module asks to sleep.
TEST(Interrupter, AConstantSignalSleepsUnlessAskedToRun) {
    for (bool run : {false, true}) {
        SCOPED_TRACE(run);
        auto hostOwner = MakeInterrupter(0.0f, 0.0f);
        auto& host = *hostOwner;
        host.setAudio(kSignal, 0.5f, 0);
        host.set(kRunConstant, run, 0);
        host.run(512);
        EXPECT_EQ(host.isStreaming(kOutput), run);
        EXPECT_EQ(host.sleepRequested(), !run);
        if (run) {
            std::vector<int64_t> const runs = Runs(host.output(kOutput));
            EXPECT_EQ(runs.size(), 255u);
        }
    }
}

}  // namespace
