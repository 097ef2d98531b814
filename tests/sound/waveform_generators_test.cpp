// Waveform generators: each fixed wave against its recipe recomputed here, the amplitude and
// type limits, the blob layout, and the noise types' ranges.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "modules/types/curveblobs.h"
#include "modules/sound/waveform_generators.h"
#include "sound/float_ulps.h"
#include "support/hosts.h"

namespace {

using enum SemWaveMode::Pin;
using Points = std::vector<float>;
// The number of points per wave; the blob test expects 256 in the header's count field and 1036
// bytes, which is 12 + 256 x 4.
constexpr int kN = vok::kWaveformPoints;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

Points Build(int32_t type, float amplitude) {
    // The -7 prefill makes any point BuildWaveform leaves unwritten fail against the recipe.
    Points v(kN, -7.0f);
    vok::BuildWaveform(type, amplitude, v.data());
    return v;
}

// The fixed waves as the recipe states them, in single precision in its order; the sine's phase
// is k x 1.41 degrees here, summed point by point in the part.
Points Recipe(int32_t type, float a) {
    Points v(kN);
    // The triangle value is stored before each step of 0.0159, up while k < 128 and down after.
    // Point 128 therefore holds -1 + 128 x 0.0159 = 1.0352, and point 255 holds 1.0352 - 127 x
    // 0.0159, about -0.984.
    float tri = -1.0f;
    for (int k = 0; k < kN; ++k) {
        switch (type) {
            // The sine is computed in double and rounded to float; 0.017453292 converts degrees to
            // radians.
            case 0: v[size_t(k)] = float(std::sin(k * 1.41 * 0.017453292)) * a; break;
            // Point 255 is 1 - 255 x 0.007777, about -0.983; the rising ramp is its negation.
            case 1: v[size_t(k)] = (1.0f - float(k) * 0.007777f) * a; break;
            case 2: v[size_t(k)] = (float(k) * 0.007777f - 1.0f) * a; break;
            case 3:
                v[size_t(k)] = a * tri;
                tri = k < 128 ? tri + 0.0159f : tri - 0.0159f;
                break;
            // +a for points 0 to 126 (127 points) and -a for 127 to 255 (129 points); type 4 takes
            // this branch.
            default: v[size_t(k)] = k <= 126 ? a : -a; break;
        }
    }
    return v;
}

TEST(WaveformGenerators, FixedWavesFollowTheirRecipeAtEveryAmplitude) {
    struct Amplitude {
        float volts;
        float a;
    };
    // The scale is volts x 0.1 limited to 0 .. 1: 10 and 20 give 1, 5 gives 0.5, +inf gives 1, and
    // 0, negative values, NaN and -inf give 0.
    Amplitude const amplitudes[] = {{10.0f, 1.0f}, {20.0f, 1.0f}, {5.0f, 0.5f}, {3.7f, 3.7f * 0.1f}, {0.0f, 0.0f},
                                    {-5.0f, 0.0f}, {kNaN, 0.0f},  {kInf, 1.0f}, {-kInf, 0.0f}};
    for (Amplitude const& amp : amplitudes) {
        EXPECT_EQ(vok::WaveformScale(amp.volts), amp.a) << amp.volts;
        for (int32_t type = 0; type <= 4; ++type) {
            SCOPED_TRACE(testing::Message() << "type " << type << " at " << amp.volts << " V");
            Points const got = Build(type, amp.volts);
            Points const want = Recipe(type, amp.a);
            for (int k = 0; k < kN; ++k) {
                // At scale 0 every point must be exactly 0, on top of matching the recipe.
                if (amp.a == 0.0f) {
                    ASSERT_EQ(got[size_t(k)], 0.0f) << k;  // zeros, for NaN too
                }
                if (type == 0) {
                    // The sine is allowed 1 ulp, because its phase is summed differently in the
                    // module.
                    ASSERT_LE(vokt::FloatUlps(got[size_t(k)], want[size_t(k)]), 1) << k;
                } else {
                    ASSERT_EQ(got[size_t(k)], want[size_t(k)]) << k;
                }
            }
        }
    }
}

TEST(WaveformGenerators, TheWavesKeepTheirQuirkyConstants) {
    Points const sine = Build(vok::kWaveSine, 5.0f);
    EXPECT_EQ(sine[0], 0.0f);
    // 64 x 1.41 is 90.24 degrees, and the scale at 5 V is 0.5.
    EXPECT_NEAR(sine[64], 0.5 * std::sin(90.24 * 3.141592653589793 / 180), 1e-7);
    EXPECT_LT(sine[255], 0.0f);  // 359.55 degrees: the cycle overshoots 360 by one step
    Points const falling = Build(vok::kWaveRampDown, 10.0f);
    EXPECT_EQ(falling[0], 1.0f);
    EXPECT_NEAR(falling[255], -0.983f, 0.001f);
    Points const triangle = Build(vok::kWaveTriangle, 10.0f);
    // The triangle's peak is at point 128, the last upward step.
    EXPECT_EQ(*std::max_element(triangle.begin(), triangle.end()), triangle[128]);
    EXPECT_NEAR(triangle[128], 1.0352f, 1e-5f);
    EXPECT_NEAR(triangle[255], -0.984f, 1e-3f);
    Points const square = Build(vok::kWaveSquare, 10.0f);
    EXPECT_EQ(std::count(square.begin(), square.end(), 1.0f), 127);
    EXPECT_EQ(std::count(square.begin(), square.end(), -1.0f), 129);
}

TEST(WaveformGenerators, NoiseStaysInItsRangeAndIsNewEveryBuild) {
    struct Case {
        int32_t type;
        float low, high;  // per unit of a
    };
    // White noise stays within ±0.9375 a, pink and red within ±10 a, and blue within 0 .. 1.0547
    // a. Types 12 and INT_MAX must stay in blue's range.
    Case const cases[] = {{vok::kWaveWhiteNoise, -0.9375f, 0.9375f},
                          {vok::kWavePinkNoise, -10.0f, 10.0f},
                          {vok::kWaveRedNoise, -10.0f, 10.0f},
                          {vok::kWaveBlueNoise, 0.0f, 1.0547f},
                          {12, 0.0f, 1.0547f},
                          {INT_MAX, 0.0f, 1.0547f}};
    for (Case const& c : cases) {
        for (float volts : {10.0f, 4.0f}) {
            SCOPED_TRACE(testing::Message() << "type " << c.type << " at " << volts << " V");
            // Both voltages are at or below 10, so the scale is not limited.
            float const a = volts * 0.1f;
            Points const first = Build(c.type, volts);
            Points const second = Build(c.type, volts);
            for (float v : first) {
                ASSERT_TRUE(std::isfinite(v));
                ASSERT_GE(v, c.low * a);
                ASSERT_LE(v, c.high * a);
            }
            EXPECT_NE(*std::min_element(first.begin(), first.end()), *std::max_element(first.begin(), first.end()));
            // Two builds of the same noise type must differ.
            EXPECT_NE(first, second);
        }
        // A NaN amplitude zeroes the noise too.
        for (float v : Build(c.type, kNaN)) ASSERT_EQ(v, 0.0f);
    }
}

TEST(WaveformGenerators, TheModeSendsAWaveBlobPerChange) {
    // Expected sends: the first amplitude set sends the sine, the repeated amplitude and the sine
    // type send nothing, and the square and each of the two white-noise settings send one blob
    // each, four in all.
    auto host = vokt::Gui(L"VokWaveMode", {.echo = true});
    host.set(kAmplitude, 5.0f);
    host.set(kWaveType, -1);  // the sine, as at the start: nothing new
    host.set(kAmplitude, 5.0f);
    host.set(kWaveType, vok::kWaveSquare);
    host.set(kWaveType, vok::kWaveWhiteNoise);
    host.set(kWaveType, vok::kWaveWhiteNoise);  // noise is drawn anew: sent again
    std::vector<MpBlob> const sent = host.transmitted<MpBlob>(kWaveform);
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[0], vok::BuildWaveformToBlob(vok::kWaveSine, 5.0f));
    EXPECT_EQ(sent[1], vok::BuildWaveformToBlob(vok::kWaveSquare, 5.0f));
    EXPECT_NE(sent[2], sent[3]);
    for (MpBlob const& blob : sent) {
        ASSERT_EQ(blob.getSize(), 1036);
        unsigned char const* bytes = blob.getData();
        EXPECT_EQ(std::string(reinterpret_cast<char const*>(bytes), 4), "WAVE");
        // Bytes 4 to 7 read little-endian must give 8, and bytes 8 to 11 must give the point
        // count, 256.
        EXPECT_EQ(bytes[4] | bytes[5] << 8 | bytes[6] << 16 | bytes[7] << 24, 8);
        EXPECT_EQ(bytes[8] | bytes[9] << 8 | bytes[10] << 16 | bytes[11] << 24, 256);
        vok::Buffer<float> values;
        ASSERT_TRUE(BlobWaveform::Read(blob, &values));
        EXPECT_EQ(values.Size(), kN);
    }
    vok::Buffer<float> values;
    ASSERT_TRUE(BlobWaveform::Read(sent[1], &values));
    // The square at 5 V starts at +0.5 and ends at -0.5.
    EXPECT_EQ(values.Item(0), 0.5f);
    EXPECT_EQ(values.Item(255), -0.5f);
}

}  // namespace
