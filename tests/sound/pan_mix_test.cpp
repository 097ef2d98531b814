// Pan and crossfade: the three laws on a fine grid in both ranges, the worked cases, custom
// curves good and bad, a constant signal under a moving position, and a position that stops.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <limits>
#include <vector>

#include "modules/types/curveblobs.h"
#include "foundation/curves.h"
#include "modules/sound/pan_mix.h"
#include "sound/soundkit.h"
#include "support/hosts.h"
#include "platform/gmpi/factory.h"

namespace {

// The defaults are the unit range, the linear law and no custom curve.
struct PanSetup {
    int32_t range = SemPan::kUnit;
    int32_t law = SemPan::kLinear;
    bool useCurve = false;
    MpBlob curve{};
};

// A pan of a constant 1: left and right are the two gains.
std::unique_ptr<vok::host::DspHost> MakePan(PanSetup const& s, int32_t blockSize = 64) {
    // Hosts run at 44.1 kHz with blocks of 64 unless a caller asks for another size.
    auto owner = std::make_unique<vok::host::DspHost>(MP_GetFactory, L"VokPan", vok::host::DspHostOptions{.sampleRate = 44100.0f, .blockSize = blockSize});
    auto& host = *owner;
    // The signal is 1, so the left and right outputs are the gains themselves.
    host.setAudio(SemPan::kSignal, 1.0f, 0);
    host.set(SemPan::kRange, s.range, 0);
    host.set(SemPan::kLaw, s.law, 0);
    host.set(SemPan::kUseCurve, s.useCurve, 0);
    host.set(SemPan::kCurve, s.curve, 0);
    return owner;
}

// A mix of A = 1 and B = 0 (output: A's gain) or A = 0 and B = 1 (B's gain).
std::unique_ptr<vok::host::DspHost> MakeMix(PanSetup const& s, float a, float b, int32_t blockSize = 64) {
    // The same fixed rate and block size as MakePan, so both hosts see the same positions at the
    // same samples.
    auto owner = std::make_unique<vok::host::DspHost>(MP_GetFactory, L"VokMix", vok::host::DspHostOptions{.sampleRate = 44100.0f, .blockSize = blockSize});
    auto& host = *owner;
    host.setAudio(SemMix::kInputA, a, 0);
    host.setAudio(SemMix::kInputB, b, 0);
    host.set(SemMix::kRange, s.range, 0);
    host.set(SemMix::kLaw, s.law, 0);
    host.set(SemMix::kUseCurve, s.useCurve, 0);
    host.set(SemMix::kCurve, s.curve, 0);
    return owner;
}

// Positions across the whole range and a little beyond.
std::vector<float> Grid(int32_t range) {
    // Range 0 shifts the grid to start at -0.5. For k from -20 to 2020 in steps of 1/2000, that
    // gives 2041 positions from low - 0.01 to low + 1.01.
    float const low = range == 0 ? -0.5f : 0.0f;
    std::vector<float> grid;
    for (int k = -20; k <= 2020; ++k) grid.push_back(low + float(k) / 2000.0f);
    return grid;
}

TEST(Pan, LawsKeepTheirSumOrTheirPowerOnAFineGrid) {
    for (int32_t range : {SemPan::kCentred, SemPan::kUnit}) {
        for (int32_t law : {SemPan::kLinear, SemPan::kSine, SemPan::kSquareRoot}) {
            SCOPED_TRACE(testing::Message() << "range " << range << ", law " << law);
            std::vector<float> const grid = Grid(range);
            auto panOwner = MakePan({.range = range, .law = law});
            auto& pan = *panOwner;
            // The position is streamed so that sample t holds grid[t], and the host runs exactly
            // grid.size() samples.
            pan.streamAudio(SemPan::kPosition, [&grid](int64_t t) { return grid[size_t(t)]; }, 0);
            // The mix at the same positions, A and B apart.
            auto mixAOwner = MakeMix({.range = range, .law = law}, 1.0f, 0.0f);
            auto& mixA = *mixAOwner;
            auto mixBOwner = MakeMix({.range = range, .law = law}, 0.0f, 1.0f);
            auto& mixB = *mixBOwner;
            for (auto* mix : {&mixA, &mixB})
                mix->streamAudio(SemMix::kPosition, [&grid](int64_t t) { return grid[size_t(t)]; }, 0);
            auto const n = int64_t(grid.size());
            pan.run(n);
            mixA.run(n);
            mixB.run(n);
            for (size_t t = 0; t < grid.size(); ++t) {
                double const g1 = pan.output(SemPan::kLeft)[t], g2 = pan.output(SemPan::kRight)[t];
                // A mix with A = 1 and B = 0 must equal the pan's left gain exactly, and with A =
                // 0 and B = 1 its right gain. Both modules must therefore compute identical gains.
                ASSERT_EQ(mixA.output(SemMix::kOutput)[t], float(g1)) << grid[t];
                ASSERT_EQ(mixB.output(SemMix::kOutput)[t], float(g2)) << grid[t];
                if (law == SemPan::kLinear) {
                    ASSERT_NEAR(g1 + g2, 1.0, 1e-7) << grid[t];
                    // The linear left gain is 1 - x in the unit range and 0.5 - x in range 0,
                    // clamped to [0, 1]. For example, x = -0.2 in range 0 gives 0.7.
                    ASSERT_EQ(float(g1), vok::SafeClamp((range ? 1.0f : 0.5f) - grid[t], 0.0f, 1.0f));
                } else {
                    // The sine and square-root laws keep g1² + g2² within 0.03 dB of unity.
                    ASSERT_NEAR(10.0 * std::log10(g1 * g1 + g2 * g2), 0.0, 0.03) << grid[t];
                }
            }
        }
    }
}

TEST(Pan, WorkedCases) {
    // Both tables are built before the case list reads their entries; otherwise the expected
    // values would come from tables not yet filled.
    vok::VuravidarCurve::BuildTableSin();
    vok::VuravidarCurve::BuildTableSqr();
    struct Case {
        char const* name;
        PanSetup setup;
        float position;
        float left, right;
    };
    std::vector<Case> const cases = {
        {"unit, linear, 0.25", {}, 0.25f, 0.75f, 0.25f},
        {"unit, linear, 0 is all left", {}, 0.0f, 1.0f, 0.0f},
        {"centred, linear, 0", {.range = SemPan::kCentred}, 0.0f, 0.5f, 0.5f},
        {"centred, sine, 0", {.range = SemPan::kCentred, .law = SemPan::kSine}, 0.0f,
         vok::VuravidarCurve::LookupTableSin.Items()[256], vok::VuravidarCurve::LookupTableSin.Items()[256]},
        {"centred, square root, 0", {.range = SemPan::kCentred, .law = SemPan::kSquareRoot}, 0.0f,
         vok::VuravidarCurve::LookupTableSqr.Items()[256], vok::VuravidarCurve::LookupTableSqr.Items()[256]},
        {"law 7 is square root", {.law = 7}, 0.3f, vok::VuravidarCurve::LookupTableSqr.Items()[358],
         vok::VuravidarCurve::LookupTableSqr.Items()[153]},
        {"beyond the range", {}, 3.0f, 0.0f, 1.0f},
        {"NaN reads fraction 0", {}, std::numeric_limits<float>::quiet_NaN(), 0.0f, 1.0f},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        auto hostOwner = MakePan(c.setup);
        auto& host = *hostOwner;
        host.setAudio(SemPan::kPosition, c.position, 0);
        // The signal is streamed rather than set, and the last of 8 samples is the one checked.
        host.streamAudio(SemPan::kSignal, [](int64_t) { return 1.0f; }, 0);
        host.run(8);
        EXPECT_EQ(host.output(SemPan::kLeft).back(), c.left);
        EXPECT_EQ(host.output(SemPan::kRight).back(), c.right);
    }
    // The sine table's middle entry is near 1/√2, giving each side half the power at the centre.
    EXPECT_NEAR(vok::VuravidarCurve::LookupTableSin.Items()[256], 0.7071f, 1e-4f);
}

TEST(Mix, WorkedCases) {
    auto a = vokt::Sine(300.0, 44100.0, 0.7f), b = vokt::Sine(1000.0, 44100.0, 0.4f, 0.3);
    // With the default unit range and linear law, position 0 must pass A bit for bit and position
    // 1 must pass B, with no trace of the other input.
    for (float position : {0.0f, 1.0f}) {
        SCOPED_TRACE(position);
        auto hostOwner = MakeMix({}, 0.0f, 0.0f);
        auto& host = *hostOwner;
        host.streamAudio(SemMix::kInputA, a, 0);
        host.streamAudio(SemMix::kInputB, b, 0);
        host.setAudio(SemMix::kPosition, position, 0);
        host.run(200);
        for (int64_t t = 0; t < 200; ++t) ASSERT_EQ(host.output(SemMix::kOutput)[size_t(t)], position == 0.0f ? a(t) : b(t));
    }
}

TEST(PanMix, CustomCurvesAreReadStoredFiniteOrLeaveSilence) {
    float const nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> const points = {0.0f, 0.2f, nan, 0.9f, 1.0f};  // at x = 0, .25, .5, .75, 1
    PanSetup setup{.useCurve = true, .curve = BlobCurve::Create(points.data(), 5)};
    auto panOwner = MakePan(setup);
    auto& pan = *panOwner;
    pan.streamAudio(SemPan::kSignal, [](int64_t) { return 1.0f; }, 0);
    // The first position is set at sample 0; the next takes over at sample 100, so sample 99 still
    // reads the first.
    pan.setAudio(SemPan::kPosition, 0.25f, 0);   // x = 0.75: left 0.9, right point 1 (0.2)
    pan.setAudio(SemPan::kPosition, 0.5f, 100);  // x = 0.5: the NaN point, stored as 0
    pan.run(200);
    EXPECT_EQ(pan.output(SemPan::kLeft)[99], 0.9f);
    EXPECT_EQ(pan.output(SemPan::kRight)[99], 0.2f);
    EXPECT_EQ(pan.output(SemPan::kLeft).back(), 0.0f);
    EXPECT_EQ(pan.output(SemPan::kRight).back(), 0.0f);

    // An empty blob, a blob of the waveform type and a curve with zero points are each expected to
    // silence both pan and mix.
    for (MpBlob const& bad : {MpBlob(), BlobWaveform::Create(points.data(), 5), BlobCurve::Create(nullptr, 0)}) {
        setup.curve = bad;
        auto pOwner = MakePan(setup);
        auto& p = *pOwner;
        p.streamAudio(SemPan::kSignal, [](int64_t) { return 1.0f; }, 0);
        // The position ramps across the range, so no position anywhere in it may produce sound
        // from a bad curve.
        p.streamAudio(SemPan::kPosition, vokt::Ramp(0.0f, 1.0f, 0, 64), 0);
        auto mOwner = MakeMix(setup, 1.0f, 1.0f);
        auto& m = *mOwner;
        m.streamAudio(SemMix::kInputA, [](int64_t) { return 1.0f; }, 0);
        // Input A is streamed at 1 and the position held at 0.3; with a good curve that would give
        // a non-zero output.
        m.setAudio(SemMix::kPosition, 0.3f, 0);
        p.run(64);
        m.run(64);
        for (size_t i = 0; i < 64; ++i) {
            ASSERT_EQ(p.output(SemPan::kLeft)[i], 0.0f);
            ASSERT_EQ(p.output(SemPan::kRight)[i], 0.0f);
            ASSERT_EQ(m.output(SemMix::kOutput)[i], 0.0f);
        }
    }
}

TEST(PanMix, AConstantInputFollowsAMovingPositionAndSleepsOnlyAtZero) {
    for (float constant : {0.6f, 0.0f}) {
        SCOPED_TRACE(constant);
        auto position = vokt::Ramp(0.0f, 1.0f, 0, 1000);
        auto panOwner = MakePan({});
        auto& pan = *panOwner;
        pan.setAudio(SemPan::kSignal, constant, 0);
        pan.streamAudio(SemPan::kPosition, position, 0);
        auto mixOwner = MakeMix({}, constant, constant);
        auto& mix = *mixOwner;
        mix.setAudio(SemMix::kInputB, 0.0f, 0);
        mix.streamAudio(SemMix::kPosition, position, 0);
        pan.run(1000);
        mix.run(1000);
        for (int64_t t = 0; t < 1000; ++t) {
            // Under the default linear unit law, the left gain at position p is 1 - p, and the
            // mix's A takes that same gain.
            float const x = 1.0f - position(t);
            ASSERT_EQ(pan.output(SemPan::kLeft)[size_t(t)], constant * x) << t;
            ASSERT_EQ(pan.output(SemPan::kRight)[size_t(t)], constant * (1.0f - x)) << t;
            ASSERT_EQ(mix.output(SemMix::kOutput)[size_t(t)], constant * x + 0.0f * (1.0f - x)) << t;
        }
        // Output must stream whenever the constant is non-zero. For the constant 0 every sample is
        // 0, and both modules must go to sleep.
        bool const moving = constant != 0.0f;
        EXPECT_EQ(pan.isStreaming(SemPan::kLeft), moving);
        EXPECT_EQ(pan.isStreaming(SemPan::kRight), moving);
        EXPECT_EQ(pan.asleep(), !moving);
        EXPECT_EQ(mix.isStreaming(SemMix::kOutput), moving);
        EXPECT_EQ(mix.asleep(), !moving);
    }
}

TEST(PanMix, APositionThatStopsStreamingKeepsItsFinalGains) {
    for (int32_t law : {SemPan::kLinear, SemPan::kSine, SemPan::kSquareRoot}) {
        SCOPED_TRACE(law);
        auto panOwner = MakePan({.law = law});
        auto& pan = *panOwner;
        pan.streamAudio(SemPan::kSignal, [](int64_t) { return 1.0f; }, 0);
        pan.streamAudio(SemPan::kPosition, vokt::Ramp(1.0f, 0.3f, 0, 500), 0);
        // A constant set at sample 500 ends the stream on the final value of the ramp, 0.3.
        pan.setAudio(SemPan::kPosition, 0.3f, 500);
        pan.run(600);
        auto* module = pan.module<SemPan>();
        // calculatePan recomputes the law for 0.3 on the live module, so its gain1 and gain2 serve
        // as the expected final outputs.
        module->calculatePan(0.3f);
        EXPECT_EQ(pan.output(SemPan::kLeft).back(), module->law().gain1);
        EXPECT_EQ(pan.output(SemPan::kRight).back(), module->law().gain2);
        // ... the same gains as a position that was constant from the start.
        auto fixedOwner = MakePan({.law = law});
        auto& fixed = *fixedOwner;
        fixed.streamAudio(SemPan::kSignal, [](int64_t) { return 1.0f; }, 0);
        fixed.setAudio(SemPan::kPosition, 0.3f, 0);
        fixed.run(8);
        // The ended stream and a constant 0.3 from the start must give identical gains for every
        // law.
        EXPECT_EQ(pan.output(SemPan::kLeft).back(), fixed.output(SemPan::kLeft).back());
        EXPECT_EQ(pan.output(SemPan::kRight).back(), fixed.output(SemPan::kRight).back());
    }
}

TEST(ResponseCurve, ItsPerSampleIndicesAreUnitToIndex) {
    float const nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    for (int32_t last : {0, 1, 4, 99, 511, 1000}) {
        SCOPED_TRACE(last);
        // Special values come first: NaN, both infinities, negative zero, a tiny negative, 1, 2
        // and a huge value.
        std::vector<float> values = {nan, inf, -inf, -0.0f, -1e-30f, 1.0f, 2.0f, 1e30f};
        for (int k = 0; k <= 4 * last + 4; ++k) {
            float const v = float(k) / float(4 * last + 4);
            // Each step of the grid adds its neighbours toward 0 and toward 1, testing both sides
            // of every boundary.
            values.insert(values.end(), {v, std::nextafter(v, 0.0f), std::nextafter(v, 1.0f)});
        }
        // The points (2m + 1) / (2·last) land on v·last = m + 0.5, the ties where rounding decides
        // the index. For last = 4 they are 1/8, 3/8, 5/8 and 7/8.
        for (int m = 0; m < last; ++m) values.push_back(float(2 * m + 1) / float(2 * last));  // halves
        // The scalar index must equal UnitToIndex with a count of last + 1 for every value,
        // including the specials.
        for (float v : values) ASSERT_EQ(vok::CurveIndex(v, last), vok::UnitToIndex(v, last + 1)) << v;
#if defined(__SSE2__)
        // The four-lane index the block loops use gives the same, in every lane.
        while (values.size() % 4 != 0) values.push_back(0.5f);
        for (size_t k = 0; k < values.size(); k += 4) {
            alignas(16) int32_t index[4];
            // The loads are unaligned because the vector's data has no alignment guarantee; the
            // output array is aligned to 16.
            vok::CurveIndex4(_mm_loadu_ps(&values[k]), last, index);
            for (size_t j = 0; j < 4; ++j) ASSERT_EQ(index[j], vok::CurveIndex(values[k + j], last)) << values[k + j];
        }
#endif
    }
}

}  // namespace
