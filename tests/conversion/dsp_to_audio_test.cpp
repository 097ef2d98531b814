// DSP value-to-audio conversion: glide lengths from Transition, each type's level, streaming only
// while gliding, and values that are not numbers.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "modules/conversion/dsp_to_audio.h"
#include "support/hosts.h"

namespace {

using Float = SemDspFloatToAudio;
using Int = SemDspIntToAudio;
using Bool = SemDspBoolToAudio;
using Text = SemDspStringToAudio;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(DspToAudio, GlideLengths) {
    struct Case {
        int32_t transition;
        int64_t glide;  // samples from the change to the first that holds the target, at 48 kHz
    };
    for (Case c : {Case{0, 1}, Case{1, 4}, Case{2, 960}, Case{3, 1440}, Case{4, 1920}, Case{5, 2400}, Case{6, 1},
                   Case{-1, 1}, Case{INT_MIN, 1}}) {
        SCOPED_TRACE(c.transition);
        auto host = vokt::Dsp(L"VokConvertDspFloatToAudio", {.sampleRate = 48000.0f, .blockSize = 64});
        ASSERT_TRUE(host.ok());
        host.set(Float::kTransition, c.transition, 0);
        host.set(Float::kIn, 5.0f, 100);
        host.run(100 + 3000);
        std::vector<float> const& out = host.output(Float::kOut);
        EXPECT_EQ(out[99], 0.0f);
        EXPECT_EQ(out[size_t(99 + c.glide)], 0.5f);
        if (c.glide > 1) {
            EXPECT_LT(out[size_t(98 + c.glide)], 0.5f);
            EXPECT_NEAR(out[size_t(99 + c.glide / 2)], 0.25f, 0.5f / float(c.glide));
        }
        // Streaming only while gliding.
        std::vector<vok::host::StreamingChange> changes = host.streaming(Float::kOut);
        if (c.glide > 1) {
            ASSERT_EQ(changes.size(), 2u);
            EXPECT_EQ(changes[0].time, 100);
            EXPECT_TRUE(changes[0].streaming);
            EXPECT_EQ(changes[1].time, 99 + c.glide);
        }
        EXPECT_FALSE(host.isStreaming(Float::kOut));
    }
    EXPECT_EQ(vok::GlideSamples(2, 44100.0f), 882.0f);
    EXPECT_EQ(vok::GlideSamples(5, 96000.0f), 4800.0f);
}

TEST(DspToAudio, TheFirstValueIsTakenAtOnce) {
    auto host = vokt::Dsp(L"VokConvertDspIntToAudio");
    host.set(Int::kTransition, 5, 0);
    host.set(Int::kIn, 7, 0);
    host.run(64);
    for (float sample : host.output(Int::kOut)) ASSERT_EQ(sample, 7.0f * 0.1f);
    EXPECT_TRUE(host.streaming(Int::kOut).empty());
    EXPECT_TRUE(host.asleep() || host.processCalls() <= 2);
}

TEST(DspToAudio, BoolLevelAndInvertWaitForTheNextChangeOfIn) {
    auto host = vokt::Dsp(L"VokConvertDspBoolToAudio", {.blockSize = 16});
    host.set(Bool::kLevel, 2.0f, 0);
    host.set(Bool::kIn, true, 0);
    host.run(16);
    EXPECT_EQ(host.output(Bool::kOut).back(), 0.2f);
    host.set(Bool::kLevel, 4.0f, 16);  // In stays true: nothing moves
    host.set(Bool::kInvert, true, 32);
    host.run(32);
    EXPECT_EQ(host.output(Bool::kOut).back(), 0.2f);
    host.set(Bool::kIn, false, 48);  // inverted: false gives Level
    host.run(16);
    EXPECT_FLOAT_EQ(host.output(Bool::kOut).back(), 0.4f);
    host.set(Bool::kIn, true, 64);
    host.run(16);
    EXPECT_EQ(host.output(Bool::kOut).back(), 0.0f);
}

TEST(DspToAudio, TextReadsTheLeadingNumber) {
    struct Case {
        std::wstring text;
        float volts;
    };
    for (Case const& c : std::vector<Case>{{L" 3.5V", 3.5f}, {L"volts", 0.0f}, {L"", 0.0f}, {L"-12", -12.0f},
                                           {L"1e39", kInf}}) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        auto host = vokt::Dsp(L"VokConvertDspStringToAudio");
        host.set(Text::kIn, L"9", 0);
        host.set(Text::kIn, c.text, 64);
        host.run(128);
        EXPECT_EQ(host.output(Text::kOut).back(), c.volts * 0.1f);
    }
}

// NaN in gives NaN out; from a level that is not finite the next value is taken at once, so no
// glide writes NaN or stays stuck.
TEST(DspToAudio, ValuesThatAreNotNumbers) {
    auto host = vokt::Dsp(L"VokConvertDspFloatToAudio", {.sampleRate = 48000.0f, .blockSize = 64});
    host.set(Float::kTransition, 2, 0);  // 960 samples
    host.set(Float::kIn, kNaN, 64);
    host.set(Float::kIn, 1.0f, 128);
    host.set(Float::kIn, kInf, 2048);
    host.set(Float::kIn, 0.0f, 2112);
    host.set(Float::kIn, -3e38f, 2176);
    host.set(Float::kIn, 3e38f, 4096);
    host.run(6000);
    std::vector<float> const& out = host.output(Float::kOut);
    EXPECT_TRUE(std::isnan(out[64]) && std::isnan(out[127]));
    EXPECT_EQ(out[128], 0.1f);      // from NaN: at once
    EXPECT_EQ(out[2048], kInf);     // to infinity: the first step reaches it
    EXPECT_EQ(out[2112], 0.0f);     // from infinity: at once
    EXPECT_LT(out[2176], 0.0f);     // a finite glide, however long the way
    EXPECT_EQ(out[2176 + 959], -3e38f * 0.1f);
    EXPECT_EQ(out[4096 + 959], 3e38f * 0.1f);
    for (size_t i = 128; i < out.size(); ++i) {
        if (i < 2048 || i >= 2112) {
            ASSERT_FALSE(std::isnan(out[i]) || std::isinf(out[i])) << i;
        }
    }
    EXPECT_FALSE(host.isStreaming(Float::kOut));
}

}  // namespace
