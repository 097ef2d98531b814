// The waveshaper: interpolation through the curve, the limits of its points, the top of the
// input range, bad blobs, the on pin, and the SSE2 and scalar loops bit for bit.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "modules/types/curveblobs.h"
#include "modules/sound/waveshaper.h"
#include "sound/soundkit.h"
#include "support/hosts.h"

namespace {

using enum SemWaveshaper::Pin;

MpBlob Shape(std::vector<float> const& points) { return BlobWaveshape::Create(points.data(), int(points.size())); }

// The shaper on, the curve given, the inputs streamed; answers the outputs.
std::vector<float> ShapeThrough(MpBlob const& shape, std::vector<float> const& inputs, bool on = true) {
    // Block size 64 makes longer inputs span several blocks, and the on pin and the curve are set
    // at sample 0 so that both hold from the first sample.
    auto host = vokt::Dsp(L"VokWaveshaper", {.blockSize = 64});
    host.set(kOn, on, 0);
    host.set(kShape, shape, 0);
    host.streamAudio(kSignal, inputs, 0);
    host.run(int64_t(inputs.size()));
    return host.output(kOutput);
}

// Points k/m - 0.5 for k from 0 to m-1, so that an input x lands at position (x + 0.5) * m and
// reads back x. For example, with m = 4, x = -0.125 lands at 1.5, halfway between -0.25 and 0, and
// gives -0.125.
std::vector<float> Identity(int m) {
    std::vector<float> points(size_t(m), 0.0f);
    for (int k = 0; k < m; ++k) points[size_t(k)] = float(k) / float(m) - 0.5f;
    return points;
}

TEST(Waveshaper, TheIdentityCurvePassesTheInputRange) {
    std::vector<float> inputs;
    // 2001 inputs from -0.5 up to the last point, 0.5 - 1/512. Above that point the last interval
    // runs flat, so the curve stops being the identity there.
    for (int k = 0; k <= 2000; ++k) inputs.push_back(-0.5f + (511.0f / 512.0f) * float(k) / 2000.0f);
    std::vector<float> const out = ShapeThrough(Shape(Identity(512)), inputs);
    for (size_t i = 0; i < inputs.size(); ++i) ASSERT_NEAR(out[i], inputs[i], 1e-6f) << inputs[i];
}

// Each input maps to position (input + 0.5) * count and is interpolated between that point and the
// next, with the last interval flat. For example, -0.375 with 4 points is position 0.5, halfway
// from 0.0 to 0.2, giving 0.1. Points are limited to [-0.5, 0.5], and a NaN point becomes 0.
TEST(Waveshaper, Cases) {
    float const nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Case {
        char const* name;
        std::vector<float> points;
        float input, output;
    };
    std::vector<Case> const cases = {
        {"0.25 with 4 points reads point 3", {0.1f, 0.2f, 0.3f, 0.4f}, 0.25f, 0.4f},
        {"halfway between points", {0.0f, 0.2f, 0.3f, 0.4f}, -0.375f, 0.1f},
        {"below -0.5 reads point 0", {-0.3f, 0.2f, 0.3f, 0.4f}, -2.0f, -0.3f},
        {"-inf reads point 0", {-0.3f, 0.2f, 0.3f, 0.4f}, -inf, -0.3f},
        {"NaN reads point 0", {-0.3f, 0.2f, 0.3f, 0.4f}, nan, -0.3f},
        {"a point of 0.8 plays as 0.5", {0.0f, 0.8f}, 0.0f, 0.5f},
        {"a point of -3 plays as -0.5", {0.0f, -3.0f}, 0.0f, -0.5f},
        {"a NaN point plays as 0", {0.4f, nan}, 0.0f, 0.0f},
        // The top of the range reads the last point, not a jump to 0.
        {"+0.5 reads the last point", {0.1f, 0.2f, 0.3f, 0.4f}, 0.5f, 0.4f},
        {"beyond +0.5 too", {0.1f, 0.2f, 0.3f, 0.4f}, 7.0f, 0.4f},
        {"+inf too", {0.1f, 0.2f, 0.3f, 0.4f}, inf, 0.4f},
        {"the last interval runs flat to it", {0.1f, 0.2f, 0.3f, 0.4f}, 0.375f, 0.4f},
        {"a limited last point", {0.1f, 9.0f}, 0.5f, 0.5f},
        {"one point everywhere", {0.3f}, -0.2f, 0.3f},
        {"no points: 0", {}, 0.2f, 0.0f},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // Two samples of the same input are streamed, and the output of the second one is checked.
        EXPECT_NEAR(ShapeThrough(Shape(c.points), {c.input, c.input}).back(), c.output, 1e-6f);
    }
}

TEST(Waveshaper, BadBlobsSilenceItAndOffPassesThrough) {
    std::vector<float> const inputs = {0.3f, -0.2f, 0.9f, -4.0f, 0.0f, 0.125f};
    std::vector<float> const points = Identity(8);
    // Four blobs the shaper rejects: no blob, a curve blob of the other type, and two short
    // hand-made blobs.
    for (MpBlob const& bad : {MpBlob(), BlobCurve::Create(points.data(), 8), MpBlob(8, "WSHP\x08\0\0\0"),
                              MpBlob(12, "WSHP\x08\0\0\0\x40\0\0\0")}) {
        // With the shaper on, a rejected curve silences every sample, and with it off the input
        // passes through exactly.
        for (float sample : ShapeThrough(bad, inputs)) ASSERT_EQ(sample, 0.0f);
        EXPECT_EQ(ShapeThrough(bad, inputs, false), inputs);
    }
    // With the shaper off, even a valid curve is ignored.
    EXPECT_EQ(ShapeThrough(Shape({0.5f, -0.5f}), inputs, false), inputs);
    // A good curve after a bad one takes over.
    auto host = vokt::Dsp(L"VokWaveshaper", {.blockSize = 16});
    host.set(kOn, true, 0);
    host.set(kShape, MpBlob(), 0);
    host.set(kShape, Shape({0.25f}), 32);
    host.setAudio(kSignal, 0.1f, 0);
    host.run(64);
    EXPECT_EQ(host.output(kOutput)[31], 0.0f);
    EXPECT_EQ(host.output(kOutput).back(), 0.25f);
    EXPECT_FALSE(host.isStreaming(kOutput));
}

TEST(Waveshaper, TheSse2AndScalarLoopsAgreeBitForBit) {
    float const nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // A fixed seed gives the same random inputs and curves on every run.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> uniform(-0.7f, 0.7f);
    // Special values come first: the infinities, NaN of both signs, signed zeros, huge values, the
    // smallest denormal and the neighbours of plus and minus 0.5. Random values then fill the list
    // up to 4099.
    std::vector<float> inputs = {inf, -inf, nan, -nan, 0.0f, -0.0f, 1e30f, -1e30f,
                                 std::nextafter(0.5f, 1.0f), std::nextafter(0.5f, 0.0f), 0.5f,
                                 std::nextafter(-0.5f, -1.0f), std::nextafter(-0.5f, 0.0f), -0.5f,
                                 std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::max()};
    while (inputs.size() < 4099) inputs.push_back(uniform(random));
    // Point counts include none, one, and sizes that are not multiples of four.
    for (int m : {0, 1, 2, 3, 4, 7, 512, 1001}) {
        SCOPED_TRACE(m);
        vok::Buffer<float> table;
        std::vector<float> points(static_cast<size_t>(m));
        for (float& p : points) p = uniform(random);
        ASSERT_TRUE(vok::ReadShapeTable(Shape(points), table));
        // The table holds two entries more than the curve has points.
        ASSERT_EQ(table.Size(), m + 2);
        // Offsets 1 and 3 move the start of the input and shorten the count, so the loops see
        // different starts and tail lengths.
        for (int32_t offset : {0, 1, 3}) {
            std::vector<float> scalar(inputs.size()), sse2(inputs.size());
            auto const count = int32_t(inputs.size()) - offset;
            vok::ShapeScalar(inputs.data() + offset, scalar.data(), count, table.Items(), m);
            vok::ShapeSse2(inputs.data() + offset, sse2.data(), count, table.Items(), m);
            for (int32_t i = 0; i < count; ++i) {
                // Bit patterns are compared, so a different sign of zero or a different NaN counts
                // as a mismatch.
                ASSERT_EQ(std::bit_cast<uint32_t>(scalar[size_t(i)]), std::bit_cast<uint32_t>(sse2[size_t(i)]))
                    << inputs[size_t(i + offset)];
                // The fabs test also fails for NaN, so no output may be NaN, whatever the input.
                ASSERT_TRUE(std::fabs(scalar[size_t(i)]) <= 0.5f);
            }
        }
    }
}

}  // namespace
