// The level adjuster and the VCA: responses, ranges, the small-gain fade, the custom curve, the
// curve routine against the fixed gains, on and off, sleep, a constant signal under a moving
// control, and gains that stay finite.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <limits>
#include <vector>

#include "modules/types/curveblobs.h"
#include "foundation/curves.h"
#include "modules/sound/level_vca.h"
#include "sound/soundkit.h"
#include "support/hosts.h"
#include "platform/gmpi/factory.h"

namespace {

using Vca = SemVCA;
constexpr float kSignal = 0.8f;

// Tests override only some fields with designated initializers, so these fields must keep their
// declared order (response, range, on, useCurve, curve) or those initializers stop compiling. The
// defaults are linear, centred, on and no custom curve.
struct VcaSetup {
    int32_t response = Vca::kLinear;
    int32_t range = Vca::kCentred;
    bool on = true;
    bool useCurve = false;
    MpBlob curve{};
};

// Every pin is set at time 0 before any run, so the module receives them all together when the
// graph starts. Callers then replace the signal or the control with streamAudio or setAudio. The
// host lives in a unique_ptr, and callers bind a reference to it.
std::unique_ptr<vok::host::DspHost> MakeVca(VcaSetup const& s, int32_t blockSize = 64) {
    auto owner = std::make_unique<vok::host::DspHost>(MP_GetFactory, L"VokVCA", vok::host::DspHostOptions{.sampleRate = 44100.0f, .blockSize = blockSize});
    auto& host = *owner;
    host.setAudio(Vca::kSignal, kSignal, 0);
    host.set(Vca::kOn, s.on, 0);
    host.set(Vca::kResponse, s.response, 0);
    host.set(Vca::kRange, s.range, 0);
    host.set(Vca::kUseCurve, s.useCurve, 0);
    host.set(Vca::kCurve, s.curve, 0);
    return owner;
}

// The gain of a constant control, through the module: a streaming signal of 1 times the gain.
float FixedGain(VcaSetup const& s, float control) {
    // The signal is replaced by a stream of 1.0, so the output sample is the gain itself. The
    // control stays a constant, so this reads the fixed-control path; the last of 8 samples is
    // taken.
    auto hostOwner = MakeVca(s);
    auto& host = *hostOwner;
    host.streamAudio(Vca::kSignal, [](int64_t) { return 1.0f; }, 0);
    host.setAudio(Vca::kControl, control, 0);
    host.run(8);
    return host.output(Vca::kOutput).back();
}

// For the first 1000 samples both inputs stream, and each output must equal their product exactly.
// At 1000 both become constants, 0.25 and 3, so the output settles at 0.75, stops streaming and
// asks for sleep.
TEST(LevelAdj, MultipliesAndSleepsWhenBothInputsHold) {
    auto host = vokt::Dsp(L"VokLevelAdj");
    using enum SemLevelAdj::Pin;
    host.streamAudio(kSignal, vokt::Sine(440.0, 44100.0, 0.9f), 0);
    host.streamAudio(kLevel, vokt::Ramp(0.0f, 2.0f, 0, 1000), 0);
    host.setAudio(kSignal, 0.25f, 1000);
    host.setAudio(kLevel, 3.0f, 1000);
    host.run(1200);
    std::vector<float> const& out = host.output(kOutput);
    for (int64_t t = 0; t < 1000; ++t)
        ASSERT_EQ(out[size_t(t)], vokt::Sine(440.0, 44100.0, 0.9f)(t) * vokt::Ramp(0.0f, 2.0f, 0, 1000)(t)) << t;
    EXPECT_EQ(out.back(), 0.75f);
    EXPECT_FALSE(host.isStreaming(kOutput));
    EXPECT_TRUE(host.sleepRequested());
}

TEST(Vca, ResponsesAndRangesGiveTheirGains) {
    struct Case {
        char const* name;
        VcaSetup setup;
        float control;
        float gain;
        float tolerance;
    };
    // A tolerance of 0 demands an exact result. In the centred range these cases give control +
    // 0.5 (0.7 → 1.2); in the unit range the control itself, with negatives at 0. Range -7 gives
    // the centred 0.25 + 0.5 = 0.75, and response 99 gives the decibel table's 1.0 at 0.5.
    std::vector<Case> const cases = {
        {"centred, linear, 0", {}, 0.0f, 0.5f, 0.0f},
        {"centred, linear, -0.5", {}, -0.5f, 0.0f, 0.0f},
        {"centred, linear, 0.7", {}, 0.7f, 1.2f, 0.0f},
        {"unit, linear, 0.25", {.range = Vca::kUnit}, 0.25f, 0.25f, 0.0f},
        {"unit, linear, -1", {.range = Vca::kUnit}, -1.0f, 0.0f, 0.0f},
        {"small gains fade", {.range = Vca::kUnit}, 0.0005f, 0.00025f, 1e-9f},
        {"decibel at 1", {.response = Vca::kDecibel, .range = Vca::kUnit}, 1.0f, 1.0f, 1e-6f},
        {"decibel at 0.5", {.response = Vca::kDecibel, .range = Vca::kUnit}, 0.5f, 0.10666f, 1e-4f},
        {"decibel below -35 dB", {.response = Vca::kDecibel, .range = Vca::kUnit}, 0.05f,
         std::pow(10.0f, (2.0f * ((0.05f - 1.0f) * 3.8888888f + 3.5f) - 3.5f) / 2.0f), 1e-6f},
        {"exponential at 1", {.response = Vca::kExponential, .range = Vca::kUnit}, 1.0f, 1.0f, 1e-6f},
        {"exponential at 0.5", {.response = Vca::kExponential, .range = Vca::kUnit}, 0.5f, 0.1824f, 1e-4f},
        {"decibel table at 0.5", {.response = Vca::kDecibelTable, .range = Vca::kUnit}, 0.5f, 1.0f, 1e-6f},
        {"decibel table at 0", {.response = Vca::kDecibelTable, .range = Vca::kUnit}, 0.0f, 0.0f, 0.0f},
        {"response clamped to 3", {.response = 99, .range = Vca::kUnit}, 0.5f, 1.0f, 1e-6f},
        {"range clamped to 1", {.range = -7}, 0.25f, 0.75f, 0.0f},
        {"off", {.on = false}, 0.5f, 0.0f, 0.0f},
        {"NaN reads gain 0", {}, std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f},
        // Beyond x = 10 the formulas hold their value at 10 instead of overflowing.
        {"decibel at 1e30", {.response = Vca::kDecibel, .range = Vca::kUnit}, 1e30f, std::pow(10.0f, 17.5f), 1e12f},
        {"exponential at 1e30", {.response = Vca::kExponential, .range = Vca::kUnit}, 1e30f,
         (1.0f - std::exp(27.0f)) * -1.0523957f + 1.0f, 1e6f},
    };
    // FixedGain builds a fresh host for each case, so no state passes from one case to the next.
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(FixedGain(c.setup, c.control), c.gain, c.tolerance);
    }
}

// A streamed control of 0.0005 must give exactly kSignal * 0.0005. The fixed control in "small
// gains fade" gives half that, 0.00025.
TEST(Vca, TheLinearRoutineHasNoFade) {
    auto hostOwner = MakeVca({.range = Vca::kUnit});
    auto& host = *hostOwner;
    host.streamAudio(Vca::kControl, [](int64_t) { return 0.0005f; }, 0);
    host.run(8);
    EXPECT_EQ(host.output(Vca::kOutput).back(), kSignal * 0.0005f);
    EXPECT_TRUE(host.isStreaming(Vca::kOutput));  // a constant signal follows a moving control
}

TEST(Vca, TheCurveRoutineMeetsTheFixedGainsWithinATableStep) {
    // The streaming control reads entry nearest(511 x) of a table built on i / 512, where the
    // fixed gain's formula sits at 512 x: they part by at most x + 0.5 entries (one step up to
    // x = 0.5). The decibel table and a custom curve read the same entry in both routines.
    std::vector<float> custom(100);
    // custom[i] = i² / 99², rising from 0 at i = 0 to exactly 1 at i = 99.
    for (size_t i = 0; i < custom.size(); ++i) custom[i] = float(i * i) / 9801.0f;
    struct Case {
        char const* name;
        VcaSetup setup;
        vok::VuravidarCurve::LookupTable const* table;  // null: the custom curve
        bool sameEntry;
    };
    // The loop below reads the table entries directly, so all three are built before any case
    // reads them.
    vok::VuravidarCurve::BuildTableDb();
    vok::VuravidarCurve::BuildTableExp();
    vok::VuravidarCurve::BuildTableDbAdj();
    std::vector<Case> const cases = {
        {"decibel", {.response = Vca::kDecibel, .range = Vca::kUnit}, &vok::VuravidarCurve::LookupTableDb, false},
        {"exponential", {.response = Vca::kExponential, .range = Vca::kUnit}, &vok::VuravidarCurve::LookupTableExp,
         false},
        {"decibel table", {.response = Vca::kDecibelTable, .range = Vca::kUnit}, &vok::VuravidarCurve::LookupTableDbAdj,
         true},
        {"custom", {.range = Vca::kUnit, .useCurve = true, .curve = BlobCurve::Create(custom.data(), 100)}, nullptr,
         true},
    };
    std::vector<float> controls;
    // 401 evenly spaced controls: k = 0 gives 0.001 and k = 400 gives 0.001 + 0.999 = 1.0.
    for (int k = 0; k <= 400; ++k) controls.push_back(0.001f + 0.999f * float(k) / 400.0f);
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        float const* points = c.table ? c.table->Items() : custom.data();
        // This is the highest index the nearest-entry rounding can reach: 511 for the built
        // tables, 99 for the 100-point custom curve. For example x = 0.5 gives nearbyint(255.5) =
        // 256, rounding to even.
        int const last = c.table ? 511 : 99;
        int const entries = c.table ? vok::VuravidarCurve::kEntries : 100;
        auto hostOwner = MakeVca(c.setup);
        auto& host = *hostOwner;
        host.streamAudio(Vca::kSignal, [](int64_t) { return 1.0f; }, 0);
        // The control is indexed by sample time, so output[k] belongs to controls[k]. The run is
        // exactly controls.size() samples long, so the modulo never wraps.
        host.streamAudio(Vca::kControl, [&controls](int64_t t) { return controls[size_t(t) % controls.size()]; }, 0);
        host.run(int64_t(controls.size()));
        for (size_t k = 0; k < controls.size(); ++k) {
            float const x = controls[k];
            int const i = int(std::nearbyint(double(x) * last));
            float const curve = host.output(Vca::kOutput)[k];
            float const fixed = FixedGain(c.setup, x);
            // The streaming routine must return the table entry itself, bit for bit.
            ASSERT_EQ(curve, points[i]) << x;
            if (c.sameEntry) {
                ASSERT_EQ(curve, fixed) << x;
                continue;
            }
            // step is the largest gap between neighbouring entries from i - 2 to i + 2, cut off at
            // the table's end. The allowed distance is measured in these steps.
            float step = 0.0f;
            for (int j = std::max(i - 2, 0); j + 1 < entries && j <= i + 1; ++j)
                step = std::max(step, std::fabs(points[j + 1] - points[j]));
            // The allowance is one step up to x = 0.5, then x + 0.5 steps, for example 1.5 steps
            // at x = 1. The factor 1.001 and the 1e-7 absorb float rounding.
            float const steps = x <= 0.5f ? 1.0f : x + 0.5f;
            ASSERT_LE(std::fabs(curve - fixed), steps * step * 1.001f + 1e-7f) << x;
        }
    }
}

TEST(Vca, ControlsAboveOneInTheCurveRoutineGoThroughTheFormula) {
    auto hostOwner = MakeVca({.response = Vca::kDecibel, .range = Vca::kUnit});
    auto& host = *hostOwner;
    host.streamAudio(Vca::kSignal, [](int64_t) { return 1.0f; }, 0);
    // Even samples stream 1e30 and odd samples 1.5, so both are above 1 and skip the table.
    host.streamAudio(Vca::kControl, [](int64_t t) { return t % 2 ? 1.5f : 1e30f; }, 0);
    host.run(4);
    std::vector<float> const& out = host.output(Vca::kOutput);
    // 1.5 must give the decibel formula's value, not the last table entry.
    EXPECT_NEAR(out[1], std::pow(10.0f, 0.5f * 3.8888888f / 2.0f), 1e-4f);
    EXPECT_TRUE(std::isfinite(out[0]));
    // The huge control must give the same finite value the fixed path holds for it.
    EXPECT_EQ(out[0], FixedGain({.response = Vca::kDecibel, .range = Vca::kUnit}, 1e30f));
}

TEST(Vca, TheCustomCurveIsReadStoredFiniteOrLeavesSilence) {
    float const nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    std::vector<float> const points = {0.0f, nan, 0.5f, inf, 2.0f};
    // The NaN and infinite points must not reach the output. The three checks below expect 0 at
    // their positions 0.25 and 0.75.
    VcaSetup setup{.range = Vca::kUnit, .useCurve = true, .curve = BlobCurve::Create(points.data(), 5)};
    // Points 0 .. 4 at x = 0, 0.25, 0.5, 0.75, 1.
    EXPECT_EQ(FixedGain(setup, 0.5f), 0.5f);
    EXPECT_EQ(FixedGain(setup, 0.25f), 0.0f);
    EXPECT_EQ(FixedGain(setup, 0.75f), 0.0f);
    // A control beyond 1 takes the last point, 2.0.
    EXPECT_EQ(FixedGain(setup, 3.0f), 2.0f);
    // The blobs below are empty, a waveform blob, a curve with no points and a hand-made 12-byte
    // blob. Each must give silence in the fixed path and across a streamed ramp.
    for (MpBlob const& bad : {MpBlob(), BlobWaveform::Create(points.data(), 5), BlobCurve::Create(nullptr, 0),
                              MpBlob(12, "CRVE\x08\0\0\0\xff\xff\xff\x7f")}) {
        setup.curve = bad;
        EXPECT_EQ(FixedGain(setup, 0.5f), 0.0f);
        auto hostOwner = MakeVca(setup);
        auto& host = *hostOwner;
        host.streamAudio(Vca::kControl, vokt::Ramp(0.0f, 1.0f, 0, 64), 0);
        host.streamAudio(Vca::kSignal, [](int64_t) { return 1.0f; }, 0);
        host.run(64);
        for (float sample : host.output(Vca::kOutput)) ASSERT_EQ(sample, 0.0f);
    }
}

TEST(Vca, AConstantSignalFollowsAMovingControlAndSleepsOnlyAtZero) {
    // The output must be the ramp times the constant at every sample, clamped at 0. It streams
    // only for 0.5, and the host sleeps only for 0.
    for (float constant : {0.5f, 0.0f}) {
        SCOPED_TRACE(constant);
        auto hostOwner = MakeVca({.range = Vca::kUnit});
        auto& host = *hostOwner;
        host.setAudio(Vca::kSignal, constant, 0);
        host.streamAudio(Vca::kControl, vokt::Ramp(0.0f, 1.0f, 0, 1000), 0);
        host.run(1000);
        std::vector<float> const& out = host.output(Vca::kOutput);
        for (int64_t t = 0; t < 1000; ++t)
            ASSERT_EQ(out[size_t(t)], std::max(0.0f, vokt::Ramp(0.0f, 1.0f, 0, 1000)(t)) * constant) << t;
        EXPECT_EQ(host.isStreaming(Vca::kOutput), constant != 0.0f);
        EXPECT_EQ(host.asleep(), constant == 0.0f);
    }
}

TEST(Vca, AControlThatStopsStreamingKeepsItsFinalGain) {
    // For each response the control ramps from 0.9 to 0.3, then holds 0.3 as a constant from
    // sample 500.
    for (int32_t response : {Vca::kLinear, Vca::kDecibel, Vca::kExponential, Vca::kDecibelTable}) {
        SCOPED_TRACE(response);
        VcaSetup const setup{.response = response, .range = Vca::kUnit};
        auto hostOwner = MakeVca(setup);
        auto& host = *hostOwner;
        host.streamAudio(Vca::kSignal, [](int64_t) { return 1.0f; }, 0);
        host.streamAudio(Vca::kControl, vokt::Ramp(0.9f, 0.3f, 0, 500), 0);
        host.setAudio(Vca::kControl, 0.3f, 500);
        host.run(600);
        // The last sample must match both the fixed gain and calculateGain at 0.3. The hand-over
        // from streaming to a constant control must land on that value.
        EXPECT_EQ(host.output(Vca::kOutput).back(), FixedGain(setup, 0.3f));
        EXPECT_EQ(host.output(Vca::kOutput).back(), host.module<Vca>()->calculateGain(0.3f));
    }
}

TEST(Vca, OffOrTheSilentValueStopsTheOutput) {
    struct Case {
        char const* name;
        VcaSetup setup;
        float control;
    };
    // Off wins over a range that arrives in the same batch (graph start here).
    std::vector<Case> const cases = {
        {"off", {.range = Vca::kUnit, .on = false}, 0.7f},
        {"silent value -5 in the centred range", {}, -5.0f},
        {"silent value 0 in the unit range", {.range = Vca::kUnit}, 0.0f},
    };
    // Each case must stay silent for all 256 samples, stop streaming and put the host to sleep.
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        auto hostOwner = MakeVca(c.setup);
        auto& host = *hostOwner;
        host.streamAudio(Vca::kSignal, vokt::Sine(100.0, 44100.0, 0.9f, 0.1), 0);
        host.setAudio(Vca::kControl, c.control, 0);
        host.run(256);
        for (float sample : host.output(Vca::kOutput)) ASSERT_EQ(sample, 0.0f);
        EXPECT_FALSE(host.isStreaming(Vca::kOutput));
        EXPECT_TRUE(host.asleep());
    }
    // Back on: the gain of the control again.
    auto hostOwner = MakeVca({.range = Vca::kUnit, .on = false});
    auto& host = *hostOwner;
    host.streamAudio(Vca::kSignal, [](int64_t) { return 1.0f; }, 0);
    host.setAudio(Vca::kControl, 0.7f, 0);
    // Switching on at sample 100 leaves sample 99 silent. The unit range then gives the 1.0 signal
    // times 0.7.
    host.set(Vca::kOn, true, 100);
    host.run(200);
    EXPECT_EQ(host.output(Vca::kOutput)[99], 0.0f);
    EXPECT_EQ(host.output(Vca::kOutput).back(), 0.7f);
}

}  // namespace
