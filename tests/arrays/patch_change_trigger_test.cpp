// The patch change trigger: the GUI part's pulse on a new program, and the DSP part's pulse
// through the store's connection from GUI pin 1 to DSP pin 0: lengths, restarts, invert, the
// first values, the fall back to the static fill, and lengths that are not numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "modules/arrays/patch_change_trigger.h"
#include "platform/gmpi/factory.h"
#include "platform/host/patch_store.h"
#include "support/hosts.h"

namespace {

using gmpi::PatchInfoField;
using vok::host::PatchKey;
using vok::host::PatchStore;
using G = SemPatchChangeToTriggerGui;
using D = SemPatchChangeToTrigger;

constexpr int32_t kBlock = 64;

TEST(PatchChangeTrigger, PulseLengthsInSamples) {
    float const nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Case {
        float rate, ms;
        int32_t samples;
    };
    for (Case c : {Case{44100.0f, 10.0f, 441}, Case{44100.0f, 0.0f, 0}, Case{44100.0f, -5.0f, -220},
                   Case{48000.0f, 2.5f, 120}, Case{44100.0f, nan, 0}, Case{44100.0f, 1e30f, INT32_MAX - 1},
                   Case{44100.0f, inf, INT32_MAX - 1}, Case{44100.0f, -1e30f, INT32_MIN}}) {
        SCOPED_TRACE(c.ms);
        EXPECT_EQ(vok::PatchTriggerPulseSamples(c.rate, c.ms), c.samples);
    }
}

TEST(PatchChangeTriggerGui, ANewProgramSendsTrueThenFalse) {
    auto host = vokt::Gui(L"VokPatchChangeToTrigger");
    host.set(G::kPatchProgram, 3);  // differs from the -1 of creation
    host.set(G::kPatchProgram, 5);
    host.set(G::kPatchProgram, 5);
    EXPECT_EQ(host.transmitted<bool>(G::kTrigger), (std::vector<bool>{true, false, true, false}));
}

// The trigger's two parts in the store, the GUI part's program bound to the patch's program.
struct Trigger {
    explicit Trigger(float ms, bool invert = false, vok::host::PatchDelivery delivery = vok::host::PatchDelivery::kSynchronous)
        : store(MP_GetFactory, {.delivery = delivery, .dsp = {.sampleRate = 44100.0f, .blockSize = kBlock}}) {
        instance = store.add(L"VokPatchChangeToTrigger", G::kPatchPins, D::kPatchPins);
        dsp().set(D::kLength, ms, 0);
        dsp().set(D::kInvert, invert, 0);
    }
    void program(int32_t p) { store.set(PatchKey::Info(PatchInfoField::kProgram), p); }
    vok::host::DspHost& dsp() { return store.dsp(instance); }
    std::vector<float> const& out() { return dsp().output(D::kPulse); }
    // Samples at the level from a time on, until the level changes.
    int64_t runOf(float level, int64_t from) {
        int64_t k = from;
        while (size_t(k) < out().size() && out()[size_t(k)] == level) ++k;
        return k - from;
    }

    PatchStore store;
    int32_t instance = -1;
};

TEST(PatchChangeTrigger, AProgramChangeGivesAPulseOfLPlusTwoSamples) {
    struct Case {
        float ms;
        int64_t samples;
    };
    for (auto delivery : {vok::host::PatchDelivery::kSynchronous, vok::host::PatchDelivery::kQueued}) {
        for (Case c : {Case{10.0f, 443}, Case{0.0f, 2}, Case{-5.0f, 1}}) {
            SCOPED_TRACE(c.ms);
            Trigger t(c.ms, false, delivery);
            t.store.run(kBlock);
            t.program(7);
            t.store.run(20 * kBlock);
            EXPECT_EQ(t.runOf(0.0f, 0), kBlock);
            EXPECT_EQ(t.runOf(1.0f, kBlock), c.samples);
            EXPECT_EQ(t.runOf(0.0f, kBlock + c.samples), int64_t(t.out().size()) - kBlock - c.samples);
        }
    }
}

TEST(PatchChangeTrigger, ASecondTriggerRestartsThePulse) {
    Trigger t(10.0f);
    t.store.run(kBlock);
    t.program(1);
    t.store.run(100);
    t.program(2);
    t.store.run(20 * kBlock);
    EXPECT_EQ(t.runOf(1.0f, kBlock), 543);
}

TEST(PatchChangeTrigger, InvertIdlesHighAndDropsForThePulse) {
    Trigger t(0.0f, true);
    t.store.run(kBlock);
    t.program(1);
    t.store.run(4 * kBlock);
    EXPECT_EQ(t.runOf(1.0f, 0), kBlock);
    EXPECT_EQ(t.runOf(0.0f, kBlock), 2);
    EXPECT_EQ(t.runOf(1.0f, kBlock + 2), 4 * kBlock - 2);
}

TEST(PatchChangeTrigger, TheFirstValuesNeverPulse) {
    Trigger t(10.0f);
    t.program(3);  // before the first block: the GUI part's true and false are initial values
    t.store.run(10 * kBlock);
    for (float sample : t.out()) ASSERT_EQ(sample, 0.0f);
    t.program(4);
    t.store.run(10 * kBlock);
    EXPECT_EQ(t.runOf(1.0f, 10 * kBlock), 443);
    // The same program again sends nothing from the GUI part.
    int64_t const calls = t.dsp().processCalls();
    t.program(4);
    t.store.run(kBlock);
    EXPECT_EQ(t.runOf(0.0f, 10 * kBlock + 443), int64_t(t.out().size()) - 10 * kBlock - 443);
    EXPECT_LE(t.dsp().processCalls(), calls + 1);
}

TEST(PatchChangeTrigger, FallsBackToTheStaticFillWithinTheStatedCalls) {
    // One process call per block here: 44.1 kHz x 0.004 = 176, so at most 177 calls after the pulse.
    Trigger t(1.0f);
    t.store.run(kBlock);
    for (int32_t program = 0; program < 3; ++program) {
        int64_t const start = t.dsp().now();
        t.program(program);
        t.store.run(200 * kBlock);
        int64_t const pulseEnd = start + 44 + 2;
        std::vector<vok::host::StreamingChange> changes = t.dsp().streaming(D::kPulse);
        ASSERT_GE(changes.size(), 2u);
        vok::host::StreamingChange const stop = changes.back();
        EXPECT_FALSE(stop.streaming);
        EXPECT_EQ(changes[changes.size() - 2].time, start);
        EXPECT_TRUE(changes[changes.size() - 2].streaming);
        // At the last sample of a call, one to 177 calls after the one that ended the pulse.
        EXPECT_EQ((stop.time + 1) % kBlock, 0);
        int64_t const callsAfter = (stop.time + 1) / kBlock - (pulseEnd - 1) / kBlock - 1;
        EXPECT_GE(callsAfter, 0);
        EXPECT_LE(callsAfter, 177);
        EXPECT_TRUE(t.dsp().asleep());
        for (size_t k = size_t(pulseEnd); k < t.out().size(); ++k) ASSERT_EQ(t.out()[k], 0.0f) << k;
    }
}

TEST(PatchChangeTrigger, LengthsThatAreNoNumbersStayDefined) {
    float const nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float ms;
        int64_t samples;  // -1: longer than the run
    };
    for (Case c : {Case{nan, 2}, Case{1e30f, -1}, Case{-1e30f, 1}}) {
        SCOPED_TRACE(c.ms);
        Trigger t(c.ms);
        t.store.run(kBlock);
        t.program(1);
        t.store.run(50 * kBlock);
        int64_t const high = t.runOf(1.0f, kBlock);
        EXPECT_EQ(high, c.samples < 0 ? 50 * kBlock : c.samples);
    }
}

TEST(PatchChangeTrigger, ANewLengthDuringAPulseEndsItAtTheNewLength) {
    Trigger t(10.0f);
    t.store.run(kBlock);
    t.program(1);
    t.store.run(kBlock);
    t.dsp().set(D::kLength, 1.0f);  // L = 44 at sample 2 x 64, the counter already past it
    t.store.run(4 * kBlock);
    EXPECT_EQ(t.runOf(1.0f, kBlock), kBlock + 1);
}

}  // namespace
