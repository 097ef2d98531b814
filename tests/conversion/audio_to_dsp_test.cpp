// Audio-to-DSP value conversion: the take schedule, each type's conversion wiring, the sleep
// request, and periods that could never end a span.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "modules/conversion/audio_to_dsp.h"
#include "support/hosts.h"

namespace {

using vok::host::DspHost;
using Float = SemAudioToDspFloat;
using Int = SemAudioToDspInt;
using Bool = SemAudioToDspBool;
using Text = SemAudioToDspString;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// A ramp that gives each sample its own level: sample t is t x 1e-6.
float ramp(int64_t t) { return float(t) * 1e-6f; }

TEST(AudioToDsp, TakesOnceEveryPeriodFromTheLastSampleOfTheSpanWhereItRunsOut) {
    auto host = vokt::Dsp(L"VokConvertAudioToDspFloat", {.sampleRate = 48000.0f, .blockSize = 64});
    ASSERT_TRUE(host.ok());
    host.set(Float::kRate, 7, 0);  // 40 per second: every 1200 samples
    host.streamAudio(Float::kIn, ramp, 0);
    host.run(48000);
    std::vector<vok::host::PinSend> sends = host.sends(Float::kOut);
    ASSERT_EQ(sends.size(), 1u + 40u);  // the graph start's 0, then a take every 1200 samples
    for (int k = 0; k < 40; ++k) {
        SCOPED_TRACE(k);
        int64_t spanStart = (k * 1200) / 64 * 64;  // the span holding sample k x 1200
        vok::host::PinSend const& send = sends[size_t(k + 1)];
        EXPECT_EQ(send.time, spanStart);
        EXPECT_EQ(*vok::host::DecodeValue<float>(send.bytes), ramp(spanStart + 63) * 10.0f);
    }
}

TEST(AudioToDsp, RateIndices) {
    struct Case {
        int32_t rate;
        int64_t period;  // at 48 kHz
    };
    for (Case c : {Case{0, 9600}, Case{3, 2400}, Case{7, 1200}, Case{8, 4800}, Case{100, 4800}, Case{-1, 4800},
                   Case{INT_MIN, 4800}}) {
        SCOPED_TRACE(c.rate);
        auto host = vokt::Dsp(L"VokConvertAudioToDspFloat", {.sampleRate = 48000.0f, .blockSize = 16});
        host.set(Float::kRate, c.rate, 0);
        host.streamAudio(Float::kIn, ramp, 0);
        host.run(c.period * 3);
        std::vector<vok::host::PinSend> sends = host.sends(Float::kOut);
        ASSERT_EQ(sends.size(), 4u);
        EXPECT_EQ(sends[2].time, c.period);
        EXPECT_EQ(sends[3].time, 2 * c.period);
    }
}

// A period shorter than a span takes once per span (every repetition reads the same sample, so
// only the first can send), and a period of less than a sample still ends every span.
TEST(AudioToDsp, PeriodsShorterThanASpan) {
    struct Case {
        char const* name;
        float sampleRate;
        int32_t blockSize;
    };
    for (Case c : {Case{"40 per second at 96 kHz, blocks of 4096", 96000.0f, 4096},
                   Case{"a sample rate below the rate", 20.0f, 64}, Case{"a sample rate of 0", 0.0f, 64}}) {
        SCOPED_TRACE(c.name);
        auto host = vokt::Dsp(L"VokConvertAudioToDspFloat", {.sampleRate = c.sampleRate, .blockSize = c.blockSize});
        host.set(Float::kRate, 7, 0);
        host.streamAudio(Float::kIn, ramp, 0);
        host.runBlocks(5);
        std::vector<vok::host::PinSend> sends = host.sends(Float::kOut);
        ASSERT_EQ(sends.size(), 1u + 5u);
        for (int k = 0; k < 5; ++k) EXPECT_EQ(sends[size_t(k + 1)].time, int64_t(k) * c.blockSize);
    }
    // A NaN level is sent at every take: 4096 / 2400 takes per span need two, at times one apart.
    auto host = vokt::Dsp(L"VokConvertAudioToDspFloat", {.sampleRate = 96000.0f, .blockSize = 4096});
    host.set(Float::kRate, 7, 0);
    host.setAudio(Float::kIn, kNaN, 0);
    host.runBlocks(3);
    std::vector<float> values = host.values<float>(Float::kOut);
    EXPECT_GE(values.size(), 1u + 5u);
    for (size_t k = 1; k < values.size(); ++k) EXPECT_TRUE(std::isnan(values[k]));
}

TEST(AudioToDsp, AConstantIsSentOnceOrNotAtAll) {
    auto host = vokt::Dsp(L"VokConvertAudioToDspFloat", {.sampleRate = 48000.0f, .blockSize = 64});
    host.set(Float::kRate, 7, 0);
    host.setAudio(Float::kIn, 0.25f, 0);
    host.run(48000);
    EXPECT_EQ(host.values<float>(Float::kOut), (std::vector<float>{0.0f, 2.5f}));
    auto zero = vokt::Dsp(L"VokConvertAudioToDspFloat", {.sampleRate = 48000.0f, .blockSize = 64});
    zero.run(48000);
    EXPECT_EQ(zero.values<float>(Float::kOut), (std::vector<float>{0.0f}));  // the graph start's only
}

TEST(AudioToDsp, IntRounding) {
    struct Case {
        float volts;
        int32_t rounding;
        int32_t expected;
    };
    std::vector<Case> const cases = {
        {2.5f, 0, 2},   {2.5f, 1, 2},       {2.5f, 2, 3},       {-2.5f, 0, -2},     {3.5f, 0, 4},
        {-2.5f, 1, -3}, {kNaN, 0, 0},       {kInf, 2, INT_MAX}, {-kInf, 0, INT_MIN}, {3e38f, 1, INT_MAX},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.volts << " V, rounding " << c.rounding);
        auto host = vokt::Dsp(L"VokConvertAudioToDspInt");
        host.set(Int::kRounding, c.rounding, 0);
        host.setAudio(Int::kIn, c.volts / 10.0f, 0);
        host.run(64);
        EXPECT_EQ(host.values<int>(Int::kOut).back(), c.expected);
    }
}

TEST(AudioToDsp, BoolThresholdInvertAndEqualMode) {
    struct Case {
        float volts;
        bool invert, equalMode, expected;
    };
    std::vector<Case> const cases = {
        {1.0f, false, false, true}, {1.0f, false, true, true},  {1.0f, true, true, false},
        {0.9f, false, false, false}, {1.1f, false, true, false}, {0.9f, true, false, true},
        {kNaN, false, false, false}, {kNaN, true, false, true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.volts << " V" << (c.invert ? " inverted" : "") << (c.equalMode ? " equal" : ""));
        auto host = vokt::Dsp(L"VokConvertAudioToDspBool");
        host.setAudio(Bool::kThreshold, 0.1f, 0);  // 1 V
        host.set(Bool::kInvert, c.invert, 0);
        host.set(Bool::kEqualMode, c.equalMode, 0);
        host.setAudio(Bool::kIn, c.volts / 10.0f, 0);
        host.run(64);
        EXPECT_EQ(host.values<bool>(Bool::kOut).back(), c.expected);
    }
}

// The threshold is read when pin events arrive, never at a take.
TEST(AudioToDsp, BoolReadsAStreamingThresholdOnlyAtPinEvents) {
    auto host = vokt::Dsp(L"VokConvertAudioToDspBool", {.sampleRate = 48000.0f, .blockSize = 64});
    host.set(Bool::kRate, 7, 0);
    host.setAudio(Bool::kIn, 0.5f, 0);  // 5 V
    host.streamAudio(Bool::kThreshold, [](int64_t t) { return t < 1000 ? 0.4f : 0.6f; }, 0);  // 4 V, then 6 V
    host.run(10000);
    EXPECT_EQ(host.values<bool>(Bool::kOut), (std::vector<bool>{false, true}));
    host.set(Bool::kInvert, false, 10000);  // any event: the threshold is read again (6 V)
    host.run(2000);
    EXPECT_EQ(host.values<bool>(Bool::kOut), (std::vector<bool>{false, true, false}));
}

TEST(AudioToDsp, TextDecimals) {
    struct Case {
        float volts;
        int32_t decimals;
        std::wstring text;
    };
    std::vector<Case> const cases = {
        {0.0f, -1, L"0.0"}, {0.05f, -1, L"0.0500"}, {5.0f, -1, L"5.00"}, {50.0f, -1, L"50.0"},
        {500.0f, -1, L"500"}, {1.23456f, 3, L"1.235"}, {2.5f, 20, L"2.5000000000000000"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.volts << " V, decimals " << c.decimals);
        auto host = vokt::Dsp(L"VokConvertAudioToDspString");
        host.set(Text::kDecimals, c.decimals, 0);
        host.setAudio(Text::kIn, c.volts / 10.0f, 0);
        host.run(64);
        EXPECT_EQ(host.values<std::wstring>(Text::kOut).back(), c.text);
    }
    auto huge = vokt::Dsp(L"VokConvertAudioToDspString");
    huge.set(Text::kDecimals, 16, 0);
    huge.setAudio(Text::kIn, 3e37f, 0);
    huge.run(64);
    EXPECT_EQ(huge.values<std::wstring>(Text::kOut).back().size(), 49u);
}

// A parameter change takes effect at the next take, not before.
TEST(AudioToDsp, ParametersApplyAtTheNextTake) {
    auto host = vokt::Dsp(L"VokConvertAudioToDspInt", {.sampleRate = 48000.0f, .blockSize = 64});
    host.set(Int::kRate, 7, 0);
    host.streamAudio(Int::kIn, [](int64_t) { return 0.25f; }, 0);  // 2.5 V: 2 (streaming: no sleep)
    host.set(Int::kRounding, 2, 640);   // ceiling: 3 at the take in the span holding sample 1200
    host.run(2400);
    std::vector<vok::host::PinSend> sends = host.sends(Int::kOut);
    ASSERT_EQ(sends.size(), 3u);
    EXPECT_EQ(*vok::host::DecodeValue<int>(sends[1].bytes), 2);
    EXPECT_EQ(*vok::host::DecodeValue<int>(sends[2].bytes), 3);
    EXPECT_EQ(sends[2].time, 1152);  // the span holding sample 1200
}

// At 44.1 kHz with spans of 64 a sleep check comes every 689 spans: once the input stops streaming
// the module asks to sleep within about 690 spans, once, and any pin event wakes it.
TEST(AudioToDsp, AsksToSleepOnceTheInputStopsStreaming) {
    auto host = vokt::Dsp(L"VokConvertAudioToDspFloat", {.sampleRate = 44100.0f, .blockSize = 64});
    host.streamAudio(Float::kIn, ramp, 0);
    host.setAudio(Float::kIn, 0.3f, 64 * 100);
    host.runBlocks(100 + 689 + 2);
    EXPECT_TRUE(host.asleep());
    int64_t const calls = host.processCalls();
    EXPECT_LE(calls, 100 + 689 + 2);
    EXPECT_EQ(host.values<float>(Float::kOut).back(), 3.0f);  // it took the constant before sleeping
    host.runBlocks(1000);
    EXPECT_EQ(host.processCalls(), calls);

    host.set(Float::kRate, 3);  // wakes it; the next sleep check puts it back to sleep
    host.runBlocks(689 + 3);
    EXPECT_TRUE(host.asleep());
    EXPECT_GT(host.processCalls(), calls);

    // Streaming throughout: never asleep.
    auto streaming = vokt::Dsp(L"VokConvertAudioToDspFloat", {.sampleRate = 44100.0f, .blockSize = 64});
    streaming.streamAudio(Float::kIn, ramp, 0);
    streaming.runBlocks(3000);
    EXPECT_FALSE(streaming.asleep());
}

// A sleep check that falls right after an event waits for the take that shows the event.
TEST(AudioToDsp, NeverSleepsOnAStaleLevel) {
    for (int64_t stop : {64 * 2, 64 * 690, 64 * 691, 64 * 1379}) {
        SCOPED_TRACE(stop);
        auto host = vokt::Dsp(L"VokConvertAudioToDspFloat", {.sampleRate = 44100.0f, .blockSize = 64});
        host.set(Float::kRate, 0, 0);  // 5 per second: 8820 samples between takes
        host.streamAudio(Float::kIn, ramp, 0);
        host.setAudio(Float::kIn, 0.7f, stop);
        host.run(stop + 44100 * 3);
        EXPECT_TRUE(host.asleep());
        EXPECT_EQ(host.values<float>(Float::kOut).back(), 7.0f);
    }
}

}  // namespace
