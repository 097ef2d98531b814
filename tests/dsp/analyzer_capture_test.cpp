// The analyser's capture part on the DSP test host: the trigger (phase-locked on two inputs, not
// on one, time-outs without crossings), the result period and rates, sleeping after the inputs
// stop, the voice ending in polyphonic use, mode changes in the middle of a capture, the
// waveform's decimation (spans of 64, 1000 and 600000 samples), and the blobs' layout. Every
// result's block position is checked in the send log.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <set>
#include <vector>

#include "modules/graphics/analyzer_blob.h"
#include "modules/graphics/analyzer_capture.h"
#include "support/hosts.h"

namespace {

using enum SemAnalyzerXP::Pin;
using vok::host::Bytes;
using vok::host::DspHost;
using vok::host::PinSend;
using namespace vok::analyzer;

constexpr wchar_t kAnalyzer[] = L"VokAnalyzer";
constexpr int32_t kBlock = 64;
constexpr int32_t kHz = 44100;
constexpr int32_t kPeriod25 = kHz / 25;    // 1764 samples between results at the default rate
constexpr int32_t kTimeOut = kHz / 3;      // the trigger's time-out, 14700 samples

// 441 Hz at 44.1 kHz, from t mod 100: exactly periodic.
float Sine441(int64_t t) { return 0.8f * float(std::sin(2.0 * std::numbers::pi * double(t % 100) / 100.0)); }

// The results: every non-empty send of the blob pin.
std::vector<PinSend> Results(DspHost const& host) {
    std::vector<PinSend> results;
    for (PinSend const& send : host.sends(kCaptureBlob))
        if (!send.bytes.empty()) results.push_back(send);
    return results;
}

std::vector<float> Channel(Bytes const& bytes, int channel, int32_t n) {
    std::vector<float> values(static_cast<size_t>(n));
    if (bytes.size() != size_t(BlockBytes(n))) return {};
    std::memcpy(values.data(), bytes.data() + kValuesOffset + 4 * channel * n, sizeof(float) * size_t(n));
    return values;
}

std::vector<float> Samples(float (*signal)(int64_t), int64_t from, int32_t n) {
    std::vector<float> values(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) values[size_t(i)] = signal(from + i);
    return values;
}

vok::host::DspHostOptions const kOptions{.sampleRate = float(kHz), .blockSize = kBlock};

// A result is sent at the start of the span in which its capture completed: at the capture's
// first sample when it completed in that span, else at the start of the block it ended in.
void ExpectSentWhereTheCaptureEnded(PinSend const& send, int64_t captureStart) {
    SCOPED_TRACE(captureStart);
    EXPECT_EQ(send.block, send.time / kBlock);
    EXPECT_EQ(send.position, send.time % kBlock);
    int64_t const last = captureStart + kScopeValues - 1;
    if (send.time != captureStart) {
        EXPECT_EQ(send.position, 0);
        EXPECT_LE(send.time, last);
        EXPECT_GT(send.time + kBlock, last);
    }
}

TEST(AnalyzerCapture, PeriodicSineOnBothInputsGivesTheSameScopeBlockEveryTime) {
    auto host = vokt::Dsp(kAnalyzer, kOptions);
    host.set(kMode, SemAnalyzerXP::kScope, 0);
    host.set(kRate, 4, 0);  // 25 per second
    host.streamAudio(kInput1, Sine441, 0);
    host.streamAudio(kInput2, Sine441, 0);
    host.run(kHz);
    auto const results = Results(host);
    ASSERT_GE(results.size(), 20u);
    // The first capture starts with the first sample, before any trigger: sent at block 3.
    EXPECT_EQ(results[0].time, 192);
    EXPECT_EQ(results[0].position, 0);
    EXPECT_EQ(Channel(results[0].bytes, 0, kScopeValues), Samples(Sine441, 0, kScopeValues));
    // Later ones start at the first positive sample after a fall to zero: t mod 100 = 1.
    std::vector<float> const locked = Samples(Sine441, 1, kScopeValues);
    for (size_t i = 1; i < results.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(results[i].bytes, results[1].bytes);
        EXPECT_EQ(results[i].bytes[8], 1);
        EXPECT_EQ(results[i].bytes[9], 1);
        EXPECT_EQ(Channel(results[i].bytes, 0, kScopeValues), locked);
        EXPECT_EQ(Channel(results[i].bytes, 1, kScopeValues), locked);
        // The one capture start with t mod 100 = 1 that fits the send's position.
        int64_t start = -1;
        for (int64_t t = results[i].time - kScopeValues + 1; t <= results[i].time; ++t)
            if (t % 100 == 1 && (t == results[i].time || (t + kScopeValues - 1 < results[i].time + kBlock)))
                start = t;
        ASSERT_GE(start, 0);
        ExpectSentWhereTheCaptureEnded(results[i], start);
        EXPECT_GE(results[i].time - results[i - 1].time, kPeriod25);
    }
}

float Shifted(int64_t t) { return Sine441(t + 37); }

TEST(AnalyzerCapture, WithInputTwoAtZeroTheCaptureStartsAtInputOnesNextPositiveSample) {
    auto host = vokt::Dsp(kAnalyzer, kOptions);
    host.set(kMode, SemAnalyzerXP::kScope, 0);
    host.set(kRate, 4, 0);  // 25 per second
    host.streamAudio(kInput1, Shifted, 0);
    host.setAudio(kInput2, 0.0f, 0);
    host.run(kHz);
    auto const results = Results(host);
    ASSERT_GE(results.size(), 20u);
    std::set<std::vector<float>> blocks;
    for (size_t i = 1; i < results.size(); ++i) {
        SCOPED_TRACE(i);
        auto const values = Channel(results[i].bytes, 0, kScopeValues);
        EXPECT_EQ(results[i].bytes[8], 1);
        EXPECT_EQ(results[i].bytes[9], 0);
        EXPECT_EQ(Channel(results[i].bytes, 1, kScopeValues), std::vector<float>(kScopeValues, 0.0f));
        // The capture starts at a positive sample of input 1, whatever its phase.
        int64_t start = -1;
        for (int64_t t = results[i].time - kScopeValues + 1; t <= results[i].time && start < 0; ++t)
            if (Samples(Shifted, t, kScopeValues) == values) start = t;
        ASSERT_GE(start, 0);
        EXPECT_GT(Shifted(start), 0.0f);
        ExpectSentWhereTheCaptureEnded(results[i], start);
        blocks.insert(values);
    }
    EXPECT_GT(blocks.size(), 1u);  // not phase-locked
}

TEST(AnalyzerCapture, SignalsWithoutZeroCrossingStillGiveResultsAfterTheTimeOut) {
    for (float level : {0.5f, -0.5f, 0.0f}) {
        SCOPED_TRACE(level);
        auto host = vokt::Dsp(kAnalyzer, kOptions);
    host.set(kMode, SemAnalyzerXP::kScope, 0);
    host.set(kRate, 4, 0);  // 25 per second
        host.streamAudio(kInput1, [level](int64_t) { return level; }, 0);
        host.streamAudio(kInput2, [level](int64_t) { return level; }, 0);
        host.run(5 * kHz);
        auto const results = Results(host);
        ASSERT_GE(results.size(), 5u);
        for (size_t i = 1; i < results.size(); ++i) {
            int64_t const gap = results[i].time - results[i - 1].time;
            EXPECT_GE(gap, kPeriod25 + kTimeOut);
            EXPECT_LE(gap, kPeriod25 + kTimeOut + kScopeValues + 3 * kBlock);
            EXPECT_EQ(results[i].position, 0);
            EXPECT_EQ(Channel(results[i].bytes, 0, kScopeValues), std::vector<float>(kScopeValues, level));
        }
    }
}

TEST(AnalyzerCapture, SendsTwoResultsAfterTheInputsStopThenSleepsUntilWoken) {
    auto host = vokt::Dsp(kAnalyzer, kOptions);
    host.set(kMode, SemAnalyzerXP::kScope, 0);
    host.set(kRate, 4, 0);  // 25 per second
    host.streamAudio(kInput1, Sine441, 0);
    host.streamAudio(kInput2, Sine441, 0);
    host.setAudio(kInput1, 0.0f, 10000);
    host.setAudio(kInput2, 0.0f, 10000);
    host.run(100000);
    auto results = Results(host);
    size_t const before = size_t(std::count_if(results.begin(), results.end(),
                                               [](PinSend const& r) { return r.time < 10000; }));
    EXPECT_EQ(results.size(), before + 2);
    EXPECT_TRUE(host.sleepRequested());
    EXPECT_TRUE(host.asleep());

    host.streamAudio(kInput1, Sine441, 100000);  // wakes it: the sleep countdown is off again
    host.run(3 * kHz);
    results = Results(host);
    EXPECT_GE(results.size(), before + 2 + 50);
    EXPECT_FALSE(host.asleep());
}

TEST(AnalyzerCapture, APinChangeDuringTheCruiseResendsTheBlockAndStartsANewPeriod) {
    auto host = vokt::Dsp(kAnalyzer, kOptions);
    host.set(kMode, SemAnalyzerXP::kScope, 0);
    host.set(kRate, 4, 0);  // 25 per second
    host.streamAudio(kInput1, Sine441, 0);
    host.streamAudio(kInput2, Sine441, 0);
    host.set(kRate, 4, 1000);  // 25 per second: the same rate
    host.run(2100);
    auto const results = Results(host);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[1].time, 1000);
    EXPECT_EQ(results[1].bytes, results[0].bytes);
}

TEST(AnalyzerCapture, ASpectrumChangedToTheScopeAfterMoreThan200SamplesSendsAtOnce) {
    // Both inputs below zero: after each result the cruise, then the time-out of the rising wait.
    auto host = vokt::Dsp(kAnalyzer, {.sampleRate = float(kHz), .blockSize = kBlock});
    host.set(kMode, SemAnalyzerXP::kLinearSpectrum, 0);
    host.set(kRate, 4, 0);
    host.streamAudio(kInput1, [](int64_t) { return -0.5f; }, 0);
    host.streamAudio(kInput2, [](int64_t) { return -0.5f; }, 0);
    host.set(kMode, SemAnalyzerXP::kScope, 500);
    host.run(40000);
    auto const results = Results(host);
    ASSERT_GE(results.size(), 2u);
    // The scope copies nothing (n is negative) and sends its fresh block where the change came.
    EXPECT_EQ(results[0].time, 500);
    EXPECT_EQ(results[0].block, 500 / kBlock);
    EXPECT_EQ(results[0].position, 500 % kBlock);
    ASSERT_EQ(results[0].bytes.size(), size_t(BlockBytes(kScopeValues)));
    EXPECT_EQ(results[0].bytes[8], 1);
    EXPECT_EQ(Channel(results[0].bytes, 0, kScopeValues), std::vector<float>(kScopeValues, 0.0f));
    // The whole cruise of the rest of that span follows, not one cut short by the negative n.
    EXPECT_GE(results[1].time - results[0].time, kPeriod25 + kTimeOut);
    EXPECT_EQ(Channel(results[1].bytes, 0, kScopeValues), std::vector<float>(kScopeValues, -0.5f));
}

TEST(AnalyzerCapture, TheWaveformSendsEveryPeriodAtEachRate) {
    struct Case {
        int rateIndex;  // -1: never set
        int32_t rate;
    };
    // -1: never set, so the host's first value, 0, is in effect when samples come.
    Case const cases[] = {{-3, 5}, {9, 40}, {0, 5}, {7, 40}, {4, 25}, {-1, 5}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.rateIndex);
        auto host = vokt::Dsp(kAnalyzer, {.sampleRate = float(kHz), .blockSize = kBlock});
        host.set(kMode, SemAnalyzerXP::kWaveform, 0);
        if (c.rateIndex != -1) host.set(kRate, c.rateIndex, 0);
        host.streamAudio(kInput1, [](int64_t) { return 0.5f; }, 0);  // never crosses zero
        EXPECT_EQ(host.module<SemAnalyzerXP>()->rate(), 25);        // until the rate's first value
        host.run(3 * kHz);
        EXPECT_EQ(host.module<SemAnalyzerXP>()->rate(), c.rate);
        int32_t const period = kHz / c.rate;
        int64_t const gap = (period / kBlock + 1) * kBlock;  // the first block that takes it below 0
        auto const results = Results(host);
        ASSERT_GE(results.size(), 3u);
        EXPECT_EQ(results[0].time, gap - kBlock);
        for (size_t i = 1; i < results.size(); ++i) {
            EXPECT_EQ(results[i].time - results[i - 1].time, gap);
            EXPECT_EQ(results[i].position, 0);
            EXPECT_EQ(results[i].bytes.size(), size_t(BlockBytes(kWaveformValues)));
        }
    }
}

float Ramp(int64_t t) { return float(t); }

TEST(AnalyzerCapture, TheWaveformTakesOneSampleIn256OfEachSpan) {
    struct Case {
        int32_t blockSize;
        int64_t samples;
    };
    // Spans of 1000 add samples 0, 256, 512 and 768; spans of 64 one point each; one span of
    // 600000 has 2344 points, of which the newest 2048 are kept.
    Case const cases[] = {{1000, 200000}, {64, 200000}, {600000, 600000}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.blockSize);
        auto host = vokt::Dsp(kAnalyzer, {.sampleRate = float(kHz), .blockSize = c.blockSize});
        host.set(kMode, SemAnalyzerXP::kWaveform, 0);
        host.streamAudio(kInput1, Ramp, 0);
        host.run(c.samples);
        auto const results = Results(host);
        ASSERT_FALSE(results.empty());
        PinSend const& last = results.back();
        EXPECT_EQ(last.position, 0);
        EXPECT_EQ(last.bytes[8], 1);
        EXPECT_EQ(last.bytes[9], 0);
        auto const values = Channel(last.bytes, 0, kWaveformValues);
        std::vector<float> expected;
        int64_t const perSpan = (c.blockSize + 255) / 256;
        for (int64_t span = last.time; int64_t(expected.size()) < kWaveformValues; span -= c.blockSize)
            for (int64_t k = perSpan - 1; k >= 0 && int64_t(expected.size()) < kWaveformValues; --k)
                expected.insert(expected.begin(), span < 0 ? 0.0f : float(span + 256 * k));
        EXPECT_EQ(values, expected);
    }
}

TEST(AnalyzerCapture, BlobsHoldBothChannelsAtTheirOffsets) {
    struct Case {
        int mode;
        int32_t values;
        size_t bytes;
    };
    Case const cases[] = {{0, kScopeValues, 1610}, {1, kLinearValues, 4106}, {2, kBandValues, 4234},
                          {3, kWaveformValues, 16394}, {7, kWaveformValues, 16394}, {-5, kScopeValues, 1610}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.mode);
        auto host = vokt::Dsp(kAnalyzer, {.sampleRate = float(kHz), .blockSize = kBlock});
        host.set(kMode, c.mode, 0);
        host.streamAudio(kInput1, [](int64_t) { return 0.25f; }, 0);
        host.streamAudio(kInput2, [](int64_t) { return -0.5f; }, 0);
        host.run(kHz / 2);
        auto const results = Results(host);
        ASSERT_FALSE(results.empty());
        Bytes const& blob = results.back().bytes;
        ASSERT_EQ(blob.size(), c.bytes);
        EXPECT_EQ(Bytes(blob.begin(), blob.begin() + 8), Bytes(8, 0));
        EXPECT_EQ(blob[8], 1);
        EXPECT_EQ(blob[9], 1);
        if (c.values == kScopeValues || c.values == kWaveformValues) {
            // The newest value of each channel; the scope's channel 2 begins at byte 10 + 4N.
            EXPECT_EQ(Channel(blob, 0, c.values).back(), 0.25f);
            EXPECT_EQ(Channel(blob, 1, c.values).back(), -0.5f);
            if (c.values == kScopeValues) {
                float second;
                std::memcpy(&second, blob.data() + 10 + 4 * c.values, 4);
                EXPECT_EQ(second, -0.5f);
            }
        }
    }
}

TEST(AnalyzerCapture, ForceBothMarksAQuietInputPresentWithItsZeros) {
    for (bool force : {false, true}) {
        SCOPED_TRACE(force);
        auto host = vokt::Dsp(kAnalyzer, kOptions);
    host.set(kMode, SemAnalyzerXP::kScope, 0);
    host.set(kRate, 4, 0);  // 25 per second
        host.set(kForceBoth, force, 0);
        host.streamAudio(kInput1, Sine441, 0);
        host.run(kHz / 4);
        auto const results = Results(host);
        ASSERT_FALSE(results.empty());
        EXPECT_EQ(results.back().bytes[9], force ? 1 : 0);
        EXPECT_EQ(Channel(results.back().bytes, 1, kScopeValues), std::vector<float>(kScopeValues, 0.0f));
    }
}

TEST(AnalyzerCapture, VoiceActiveZeroEndsTheVoiceOnlyInPolyphonicUse) {
    for (int32_t flag : {0, 1}) {
        SCOPED_TRACE(flag);
        auto host = vokt::Dsp(kAnalyzer, {.sampleRate = float(kHz), .blockSize = kBlock, .intFlag = flag});
        host.set(kMode, SemAnalyzerXP::kScope, 0);
        host.set(kRate, 4, 0);  // 25 per second
        host.set(kVoiceActive, 1.0f, 0);
        host.streamAudio(kInput1, Sine441, 0);
        host.streamAudio(kInput2, Sine441, 0);
        host.set(kVoiceActive, 0.0f, 5000);
        host.run(kHz);
        auto const polyphonic = host.values<bool>(kPolyphonic);
        ASSERT_FALSE(polyphonic.empty());
        EXPECT_EQ(polyphonic.back(), flag != 0);
        std::vector<PinSend> after;
        for (PinSend const& send : host.sends(kCaptureBlob))
            if (send.time >= 5000) after.push_back(send);
        if (flag != 0) {
            ASSERT_EQ(after.size(), 1u);
            EXPECT_EQ(after[0].time, 5000);
            EXPECT_TRUE(after[0].bytes.empty());
            EXPECT_TRUE(host.asleep());
        } else {
            EXPECT_GE(after.size(), 15u);
            for (PinSend const& send : after) EXPECT_FALSE(send.bytes.empty());
        }
    }
}

TEST(AnalyzerCapture, NothingIsCapturedBeforeTheModesFirstValue) {
    auto host = vokt::Dsp(kAnalyzer, kOptions);
    // The open's empty blob is logged outside any block.
    auto const sends = host.sends(kCaptureBlob);
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_EQ(sends[0].block, -1);
    EXPECT_TRUE(sends[0].bytes.empty());
    // Samples before any type is engaged (a host that sends no first value): nothing happens.
    auto* part = host.module<SemAnalyzerXP>();
    EXPECT_EQ(part->typeIndex(), -1);
    part->subProcess(0, kBlock);
    part->subProcessWaveform(0, kBlock);
    EXPECT_EQ(part->collected(), 0);
    EXPECT_EQ(host.sends(kCaptureBlob).size(), 1u);
    // The host's first value of the mode, 0, engages the scope with the first block.
    host.streamAudio(kInput1, Sine441, 0);
    host.run(256);
    EXPECT_EQ(part->typeIndex(), 0);
    ASSERT_EQ(Results(host).size(), 1u);
    EXPECT_EQ(Results(host)[0].time, 192);
}

}  // namespace
