// The gliding audio output: its ramps, its first value, its streaming reports.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "platform/gmpi/mp_base.h"
#include "platform/gmpi/smart_audio_pin.h"
#include "platform/host/dsp_host.h"

namespace {

using vok::host::DspHost;
using vok::host::DspHostOptions;
using vok::host::StreamingChange;

// Target on pin 0, transition time on pin 1 (ignored while negative), pin 2 chooses the instant
// setter, the output on pin 3.
class Glider : public MpBase {
public:
    explicit Glider(gmpi::IMpUnknown* host) : MpBase(host) {
        initializePin(0, Target);
        initializePin(1, Time);
        initializePin(2, Instant);
        initializePin(3, Out);
    }
    // The sub-process must be chosen before MpBase::open() runs, so the host finds a processing
    // routine from the first block on.
    int32_t open() override {
        setSubProcess(&Glider::subProcess);
        return MpBase::open();
    }
    void onSetPins() override {
        // A negative time leaves the output's own transition time unchanged, which GlideLengths
        // relies on to reach the default of 40 samples.
        if (Time.isUpdated() && Time >= 0.0f) Out.setTransitionTime(Time);
        // A change of time alone never starts a glide; only a new target moves the output.
        if (!Target.isUpdated()) return;
        if (Instant) {
            Out.setValueInstant(Target, -1);
        } else {
            Out.setValue(Target, -1);
        }
    }
    void subProcess(int32_t bufferOffset, int32_t sampleFrames) { Out.subProcess(bufferOffset, sampleFrames); }

    MpControlPin<float, gmpi::MP_IN, gmpi::MP_FLOAT32> Target;
    MpControlPin<float, gmpi::MP_IN, gmpi::MP_FLOAT32> Time;
    MpControlPin<bool, gmpi::MP_IN, gmpi::MP_BOOL> Instant;
    SmartAudioPin Out;
};

struct Scenario {
    // The time is set before the first target, and both are set at sample 0, so the first value
    // meets the chosen transition time.
    explicit Scenario(float transition, float initial = 0.0f) : host(new Glider(nullptr), options()) {
        host.set(1, transition, 0);
        host.set(0, initial, 0);
    }
    static DspHostOptions options() {
        DspHostOptions o;
        // Sixteen-sample blocks put sample 16 at a block start and sample 20 inside the second
        // block.
        o.blockSize = 16;
        return o;
    }
    // The slice copies pin 3's output over [from, from + count); the range must lie within the
    // samples already run.
    std::vector<float> slice(int64_t from, int64_t count) const {
        auto const& out = host.output(3);
        return std::vector<float>(out.begin() + from, out.begin() + from + count);
    }
    DspHost host;
};

TEST(SmartAudioPin, GlidesInEqualStepsAndLandsExactlyOnTheTarget) {
    Scenario s(4.0f);
    // A glide of 0.2 over 4 samples moves 0.05 a sample, so it lands on sample 23.
    s.host.set(0, 0.2f, 20);
    s.host.runBlocks(3);
    EXPECT_EQ(s.slice(16, 4), (std::vector<float>{0, 0, 0, 0}));
    std::vector<float> ramp = s.slice(20, 6);
    std::vector<float> const expected = {0.05f, 0.1f, 0.15f, 0.2f, 0.2f, 0.2f};
    for (size_t k = 0; k < expected.size(); ++k) EXPECT_FLOAT_EQ(ramp[k], expected[k]) << k;
    // EXPECT_FLOAT_EQ above allows rounding, but this sample must equal the target bit for bit.
    EXPECT_EQ(ramp[3], 0.2f);  // exactly the target from the landing on
    std::vector<StreamingChange> changes = s.host.streaming(3);
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_TRUE(changes[0].streaming);
    // Streaming is reported at the sample of the event and stops at the landing sample, not one
    // after it.
    EXPECT_EQ(changes[0].time, 20);
    EXPECT_FALSE(changes[1].streaming);
    EXPECT_EQ(changes[1].time, 23);
    EXPECT_TRUE(s.host.errors().empty());
}

TEST(SmartAudioPin, TakesTheFirstValueAtOnce) {
    // The 100-sample transition does not apply to the very first value, which appears at sample 0.
    Scenario s(100.0f, 0.7f);
    s.host.runBlocks(1);
    EXPECT_EQ(s.host.output(3)[0], 0.7f);
    EXPECT_EQ(s.host.output(3)[15], 0.7f);
    EXPECT_FALSE(s.host.isStreaming(3));
}

TEST(SmartAudioPin, GlideLengths) {
    struct Case {
        char const* name;
        float transition;  // negative: the default
        int64_t landing;   // samples from the event to the one that holds the target
    };
    // The landing index is the transition rounded up, less one: 2.5 rounds to 3, giving 2, and
    // 0.25 rounds to 1, giving 0.
    std::vector<Case> const cases = {
        {"default of 40", -1.0f, 39}, {"below one sample counts as one", 0.25f, 0},
        {"30 ms at 48 kHz", 1440.0f, 1439}, {"a fraction rounds the landing up", 2.5f, 2},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Scenario s(c.transition);
        s.host.set(0, 1.0f, 32);
        // The 2000 samples after the event cover the longest glide of 1440 samples.
        s.host.run(32 + 2000);
        std::vector<float> const& out = s.host.output(3);
        EXPECT_EQ(out[size_t(32 + c.landing)], 1.0f);
        // With a landing of 0 the sample before it belongs to the time before the event, so it is
        // not checked.
        if (c.landing > 0) {
            EXPECT_LT(out[size_t(32 + c.landing - 1)], 1.0f);
        }
        EXPECT_EQ(out.back(), 1.0f);
        EXPECT_FALSE(s.host.isStreaming(3));
    }
}

TEST(SmartAudioPin, ANewTargetMidGlideStartsFromTheCurrentLevel) {
    Scenario s(10.0f);
    // A target of 1 over 10 samples steps 0.1 from sample 16, reaching 0.5 at sample 20.
    s.host.set(0, 1.0f, 16);
    s.host.set(0, 0.0f, 21);  // after five steps of 0.1
    s.host.runBlocks(3);
    EXPECT_FLOAT_EQ(s.host.output(3)[20], 0.5f);
    // From 0.5 to 0 over 10 samples the step is 0.05, so samples 21 to 30 form the new glide.
    EXPECT_FLOAT_EQ(s.host.output(3)[21], 0.45f);  // ten steps of 0.05 down
    EXPECT_EQ(s.host.output(3)[30], 0.0f);
    EXPECT_LT(0.0f, s.host.output(3)[29]);
}

TEST(SmartAudioPin, ATargetEqualToTheLevelHoldsIt) {
    Scenario s(10.0f);
    s.host.set(0, 1.0f, 16);
    s.host.set(0, 0.5f, 21);  // the level reached at sample 20
    s.host.runBlocks(3);
    EXPECT_FLOAT_EQ(s.host.output(3)[20], 0.5f);
    EXPECT_FLOAT_EQ(s.host.output(3)[40], 0.5f);
    std::vector<StreamingChange> changes = s.host.streaming(3);
    ASSERT_EQ(changes.size(), 2u);
    // A target equal to the current level ends streaming at the event itself.
    EXPECT_EQ(changes[1].time, 21);
    EXPECT_FALSE(changes[1].streaming);
}

TEST(SmartAudioPin, ChangingTheTimeMidGlideKeepsTheStep) {
    Scenario s(10.0f);
    s.host.set(0, 1.0f, 16);
    // The new time arrives mid-glide; the step of 0.1 stays, so the glide still lands at 16 + 9.
    s.host.set(1, 1000.0f, 18);
    s.host.runBlocks(3);
    EXPECT_FLOAT_EQ(s.host.output(3)[20], 0.5f);
    EXPECT_EQ(s.host.output(3)[25], 1.0f);
}

TEST(SmartAudioPin, InstantValuesJumpAndReportAStop) {
    Scenario s(10.0f);
    // Instant is set after the Scenario has already set the first target at sample 0.
    s.host.set(2, true, 0);
    s.host.set(0, 0.3f, 20);
    s.host.set(0, 0.3f, 24);  // unchanged: nothing to report
    s.host.runBlocks(2);
    EXPECT_EQ(s.host.output(3)[19], 0.0f);
    EXPECT_EQ(s.host.output(3)[20], 0.3f);
    EXPECT_FALSE(s.host.isStreaming(3));
    EXPECT_TRUE(s.host.streaming(3).empty());  // never streamed
}

// A glide never starts from a level that is not a number or infinite: the target is taken at once.
// Towards an infinity or a NaN the first step arrives. Nothing keeps streaming.
TEST(SmartAudioPin, LevelsThatAreNotFiniteNeverGlide) {
    float const inf = std::numeric_limits<float>::infinity();
    float const nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        char const* name;
        float from;
        float to;
    };
    std::vector<Case> const cases = {
        {"NaN to 0.5", nan, 0.5f},   {"inf to 0", inf, 0.0f},     {"-inf to 1", -inf, 1.0f},
        {"inf to -inf", inf, -inf},  {"0 to inf", 0.0f, inf},     {"0 to -inf", 0.0f, -inf},
        {"0 to NaN", 0.0f, nan},     {"NaN to NaN", nan, nan},    {"-3e38 to 3e38", -3e38f, 3e38f},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Scenario s(100.0f, c.from);
        s.host.set(0, c.to, 32);
        s.host.run(32 + 200);
        std::vector<float> const& out = s.host.output(3);
        // NaN never compares equal to itself, so it is checked with isnan.
        if (std::isnan(c.from)) {
            EXPECT_TRUE(std::isnan(out[31]));
        } else {
            EXPECT_EQ(out[31], c.from);
        }
        // Adding 3e38 to 3e38 passes the float maximum, yet both ends are finite, so this case
        // must still glide and stay finite.
        bool const finiteGlide = std::isfinite(c.from) && std::isfinite(c.to);
        // A finite glide of 100 samples lands 99 samples after the event at 32.
        size_t const arrival = finiteGlide ? 32 + 99 : 32;
        for (size_t i = arrival; i < out.size(); ++i) {
            if (std::isnan(c.to)) {
                // ASSERT stops the whole test, so the remaining cases are skipped after the first
                // sample that fails.
                ASSERT_TRUE(std::isnan(out[i])) << i;
            } else {
                ASSERT_EQ(out[i], c.to) << i;
            }
        }
        // No sample during the glide may go infinite or NaN, even while the difference between the
        // two ends overflows.
        for (size_t i = 32; i < arrival; ++i) ASSERT_TRUE(std::isfinite(out[i])) << i;
        EXPECT_FALSE(s.host.isStreaming(3));
        EXPECT_TRUE(s.host.errors().empty());
    }
}

}  // namespace
