// Fixed values and fixed ranges: what is sent and when, the range tables bit for bit, int ranges
// at the limits against a 64-bit evaluation of the rule, the audio flavour, and the bytes sent by
// index, judged by python3.
#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "modules/logic/fixed_ranges.h"
#include "modules/logic/fixed_values.h"
#include "support/hosts.h"
#include "value_kinds.h"
#include "wire_judge.h"

namespace {

using vok::host::Bytes;
using vok::host::DspHost;
using vok::host::GuiHost;

// Quiet NaN shared by the tests below. NaN compares unequal to everything, itself included, so it
// probes how each pin decides that a value changed.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// --- fixed values ------------------------------------------------------------------------------

template <typename T>
class FixedValues : public ::testing::Test {};
using FixedTypes = ::testing::Types<float, int, bool, std::wstring>;
// Each typed test below runs once for float, int, bool and std::wstring, so one scenario covers
// every flavour of the fixed-value module.
TYPED_TEST_SUITE(FixedValues, FixedTypes);

TYPED_TEST(FixedValues, SendOnlyChanges) {
    using T = TypeParam;
    // x() gives the kind's sample value. The single transmit expected below only holds if x
    // differs from Zero<T>(), since setting Zero first sends nothing.
    T const x = vokt::ValueKind<T>::x();
    using G = SemFixedValueGui<T>;
    GuiHost gui = vokt::Gui(vokt::TypedId<T>(L"VokFixedValueGui"));
    gui.set(G::kValue, vokt::Zero<T>());  // what Out holds: nothing
    gui.set(G::kValue, x);
    // The second set repeats x, so the GUI flavour must treat it as unchanged. The two checks
    // below therefore see exactly one transmit.
    gui.set(G::kValue, x);
    EXPECT_EQ(gui.transmitted<T>(G::kOut), std::vector<T>{x});
    EXPECT_EQ(gui.transmits().size(), 1u);

    using D = SemFixedValueDsp<T>;
    // Block size 16 and run(32) give two blocks, and both sets fall in the first one, at sample
    // times 5 and 9.
    DspHost dsp = vokt::Dsp(vokt::TypedId<T>(L"VokFixedValueDsp"), {.blockSize = 16});
    dsp.set(D::kValue, x, 5);
    dsp.set(D::kValue, x, 9);
    dsp.run(32);
    // The graph start sends Out's zero; the first onSetPins (Value zero) nothing.
    EXPECT_EQ(dsp.values<T>(D::kOut), (std::vector<T>{vokt::Zero<T>(), x}));
    // Index 1 is the first send after the graph-start zero. It must carry the time of the first
    // set, 5, not the repeat at 9.
    EXPECT_EQ(dsp.sends(D::kOut)[1].time, 5);
}

// A DSP pin sends every NaN; a GUI pin counts a NaN meeting a NaN as unchanged.
TEST(FixedValues, ANaNIsSentOnceOnGuiPinsAndEveryTimeOnDspPins) {
    using G = SemFixedValueGui<float>;
    // The echoing host feeds each transmit back into the pin, so a NaN that kept counting as a
    // change would show up as extra transmits.
    GuiHost gui = vokt::Gui(L"VokFixedValueGuiFloat", {.echo = true});
    gui.set(G::kValue, kNaN);
    gui.set(G::kValue, kNaN);
    EXPECT_EQ(gui.transmits(G::kOut).size(), 1u);

    using D = SemFixedValueDsp<float>;
    DspHost dsp = vokt::Dsp(L"VokFixedValueDspFloat", {.blockSize = 16});
    dsp.set(D::kValue, kNaN, 0);
    // Three sets land in one block. The NaNs at 0 and 3 are both sent, then 1.0 at 4, giving four
    // values with the graph-start zero first.
    dsp.set(D::kValue, kNaN, 3);
    dsp.set(D::kValue, 1.0f, 4);
    dsp.run(16);
    auto values = dsp.values<float>(D::kOut);
    ASSERT_EQ(values.size(), 4u);
    EXPECT_TRUE(std::isnan(values[1]) && std::isnan(values[2]));
    EXPECT_EQ(values[3], 1.0f);
}

// --- range tables ------------------------------------------------------------------------------

TEST(FixedRanges, FloatTablesBitForBit) {
    // One table holds the bounds, the entry count and the exact float each index must return.
    struct Case {
        float from, to;
        int32_t n;
        std::vector<float> values;
    };
    // The cases cover rising, falling and equal bounds, a table across zero, and thirds whose
    // products round in float (k = 2 gives 0.6666667). The last case has a single entry, which is
    // From alone.
    std::vector<Case> const cases = {
        {2, 10, 5, {2, 4, 6, 8, 10}},
        {10, 2, 5, {10, 8, 6, 4, 2}},
        {5, 5, 3, {5, 5, 5}},
        {-5, 5, 3, {-5, 0, 5}},
        {0, 1, 4, {0, 0.33333334f, 0.6666667f, 1}},
        {7.5f, -3, 1, {7.5f}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " .. " + std::to_string(c.to) + " in " + std::to_string(c.n));
        vok::FloatRange range(c.from, c.to, c.n);
        // Comparing bit patterns through bit_cast catches a wrong last-bit rounding or a -0 where
        // +0 is expected, which a float EXPECT_EQ would let through.
        for (int32_t k = 0; k < c.n; ++k)
            EXPECT_EQ(std::bit_cast<uint32_t>(range(k)), std::bit_cast<uint32_t>(c.values[size_t(k)])) << k;
    }
    // A NaN bound takes the falling rule, and the NaN step comes through as it is.
    vok::FloatRange nanTo(1.0f, kNaN, 3);
    EXPECT_FALSE(nanTo.rising);
    EXPECT_TRUE(std::isnan(nanTo(1)));
}

TEST(FixedRanges, IntTables) {
    struct Case {
        int32_t from, to, n;
        std::vector<int32_t> values;
    };
    // Entries truncate toward From, and the last index returns To. For 0..10 in 4 the step is 10/3
    // = 3.33, so k = 2 gives 6.67 -> 6 and k = 3 gives 10, not 9.99. For 0..1 in 3 the step is
    // 0.5, so k = 1 gives 0.
    std::vector<Case> const cases = {
        {0, 10, 4, {0, 3, 6, 10}}, {0, 7, 4, {0, 2, 4, 7}},      {0, 1, 3, {0, 0, 1}},
        {0, -7, 4, {0, -2, -4, -7}}, {-3, 3, 4, {-3, -1, 1, 3}}, {9, -9, 1, {9}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " .. " + std::to_string(c.to) + " in " + std::to_string(c.n));
        vok::IntRange range(c.from, c.to, c.n);
        for (int32_t k = 0; k < c.n; ++k) EXPECT_EQ(range(k), c.values[size_t(k)]) << k;
    }
    // The float product 41 * (1 / 41) is 0.99999994: the range still ends at To.
    vok::IntRange short1(0, 1, 42);
    // k = 40 gives 40 / 41 = 0.976, which truncates to 0.
    EXPECT_EQ(short1(40), 0);
    EXPECT_EQ(short1(41), 1);
    // A distance of 2^24 + 3 becomes a step of 2^24 + 4: held at To, not past it.
    vok::IntRange wide(-3, (1 << 24), 2);
    EXPECT_EQ(wide(1), 1 << 24);
    // From INT_MAX down to INT_MIN in 3: the distance 2^32 - 1 becomes the float 2^32 and the step
    // 2^31. So k = 1 is INT_MAX - 2^31 = -1, and k = 2 is To.
    vok::IntRange falling(INT_MAX, INT_MIN, 3);
    EXPECT_EQ(falling(1), INT_MAX - 2147483648LL);
    EXPECT_EQ(falling(2), INT_MIN);
}

// Bounds near the limits: first From, last To, monotone, between the bounds, and before the last
// equal to the rule worked out in 64 bits wherever that stays between them.
TEST(FixedRanges, IntRangesAtTheLimits) {
    // Each extreme appears with its neighbour, so differences reach the full 2^32 - 1 span that
    // overflows int32, alongside small values on both sides of zero.
    std::vector<int32_t> const bounds = {INT_MIN, INT_MIN + 1, -7, 0, 7, INT_MAX - 1, INT_MAX};
    for (int32_t from : bounds) {
        for (int32_t to : bounds) {
            // n = 1 checks that the only entry is From, and 100 gives float steps that are not
            // whole numbers.
            for (int32_t n : {1, 2, 3, 4, 5, 100}) {
                SCOPED_TRACE(std::to_string(from) + " .. " + std::to_string(to) + " in " + std::to_string(n));
                vok::IntRange range(from, to, n);
                // The distance is taken in 64 bits, because to - from in int32 overflows for pairs
                // such as INT_MIN and INT_MAX.
                int64_t const distance = std::llabs(int64_t(to) - int64_t(from));
                // The step is worked out in float, so the reference sees the same rounding the
                // tables above show. With one entry there is no step.
                float const step = n > 1 ? float(distance) / float(n - 1) : 0.0f;
                int64_t const lo = std::min(from, to), hi = std::max(from, to);
                EXPECT_EQ(range(0), from);
                // With one entry the result is From even when To differs, so To is only checked
                // for n > 1.
                if (n > 1) {
                    EXPECT_EQ(range(n - 1), to);
                }
                for (int32_t k = 0; k < n; ++k) {
                    int32_t v = range(k);
                    ASSERT_GE(v, lo);
                    ASSERT_LE(v, hi);
                    if (k > 0) {
                        // Entries may only move toward To. When From equals To, the falling branch
                        // requires every entry to be equal.
                        ASSERT_TRUE(from < to ? v >= range(k - 1) : v <= range(k - 1)) << k;
                    }
                    int64_t t = int64_t(double(float(k) * step));  // below 2^33: exact
                    int64_t rule = from < to ? int64_t(from) + t : int64_t(from) - t;
                    // The last index is left out because it is pinned to To. An out-of-bounds rule
                    // is skipped because float rounding can carry it past To, as in the 2^24 + 3
                    // case above, where the module holds at To.
                    if (k < n - 1 && rule >= lo && rule <= hi) {
                        ASSERT_EQ(v, rule) << k;
                    }
                }
            }
        }
    }
}

// --- the GUI and DSP flavours ------------------------------------------------------------------

TEST(FixedRanges, GuiSendsEveryOutputOnEveryChange) {
    using G = SemFixedRangeGui<int>;
    // The pin count makes room for four output pins after the inputs.
    GuiHost gui = vokt::Gui(L"VokFixedRangeGuiInt", {.pinCount = G::kFirstOutput + 4});
    gui.set(G::kTo, 10);  // before initialize: no outputs yet
    EXPECT_TRUE(gui.transmits().empty());
    gui.initialize();
    // With From at its start value 0 and To at 10, the four outputs follow the 0, 3, 6, 10 table
    // from IntTables.
    for (int32_t k = 0; k < 4; ++k) EXPECT_EQ(gui.transmitted<int>(G::kFirstOutput + k), std::vector<int>{(std::vector<int>{0, 3, 6, 10})[size_t(k)]});
    // Clearing here means the count below covers only the reaction to the repeated From.
    gui.clearTransmits();
    gui.set(G::kFrom, 0);  // unchanged values are sent again
    EXPECT_EQ(gui.transmits().size(), 4u);

    using F = SemFixedRangeGui<float>;
    // Three outputs run from -5 to 5, so the middle one is -5 + 5 = 0.
    GuiHost floats = vokt::Gui(L"VokFixedRangeGuiFloat", {.pinCount = F::kFirstOutput + 3});
    floats.set(F::kFrom, -5.0f);
    floats.set(F::kTo, 5.0f);
    floats.initialize();
    EXPECT_EQ(floats.transmitted<float>(F::kFirstOutput + 1), std::vector<float>{0.0f});
    // Pin counts 0 and 2 leave no output pins here, so neither initialize nor a new To may
    // transmit anything.
    for (int32_t pinCount : {0, 2}) {
        GuiHost none = vokt::Gui(L"VokFixedRangeGuiFloat", {.pinCount = pinCount});
        none.initialize();
        none.set(F::kTo, 1.0f);
        EXPECT_TRUE(none.transmits().empty());
    }
}

TEST(FixedRanges, DspSendsEveryOutputAtEveryBatch) {
    using D = SemFixedRangeDsp<float>;
    DspHost dsp = vokt::Dsp(L"VokFixedRangeDspFloat", {.blockSize = 16, .pinCount = D::kFirstOutput + 5});
    for (int32_t k = 0; k < 5; ++k) dsp.declarePin(D::kFirstOutput + k, gmpi::MP_FLOAT32);
    dsp.set(D::kFrom, 10.0f, 0);
    dsp.set(D::kTo, 2.0f, 0);
    // Five outputs from 10 to 2 have a step of 8 / 4 = 2, so output k holds 10 - 2k. Each output
    // sends at 0 and again at 7.
    dsp.set(D::kTo, 2.0f, 7);  // the same value: everything again
    dsp.run(16);
    for (int32_t k = 0; k < 5; ++k) {
        auto sends = dsp.sends(D::kFirstOutput + k);
        ASSERT_EQ(sends.size(), 2u);
        EXPECT_EQ(sends[1].time, 7);
        EXPECT_EQ(dsp.values<float>(D::kFirstOutput + k)[0], 10.0f - 2.0f * float(k));
    }
    for (bool iteratorFails : {false, true}) {
        // The int flavour must stay silent on pin 2 through run(64), both with only two pins and
        // with a failing pin iterator.
        DspHost none = vokt::Dsp(L"VokFixedRangeDspInt", {.pinCount = 2, .pinIteratorFails = iteratorFails});
        none.set(SemFixedRangeDsp<int>::kTo, 4, 0);
        none.run(64);
        EXPECT_TRUE(none.sends(2).empty());
    }
}

TEST(FixedRanges, OneOutputGetsFromAndBytesAreAsPythonPacksThem) {
    // Python is required because the reference byte images come from python3.
    VOKT_REQUIRE_TOOL(vokt::kPython);
    auto images = vokt::PythonWireImages();
    // This builds one output pin with From set and To at -1. The lone output must carry From, and
    // the bytes of its first send are returned.
    auto dspImage = [](float from) {
        using D = SemFixedRangeDsp<float>;
        DspHost dsp = vokt::Dsp(L"VokFixedRangeDspFloat", {.pinCount = D::kFirstOutput + 1});
        dsp.declarePin(D::kFirstOutput, gmpi::MP_FLOAT32);
        dsp.set(D::kFrom, from, 0);
        dsp.set(D::kTo, -1.0f, 0);
        dsp.run(8);
        return dsp.sends(D::kFirstOutput).at(0).bytes;
    };
    auto guiImage = [](float from) {
        using G = SemFixedRangeGui<float>;
        GuiHost gui = vokt::Gui(L"VokFixedRangeGuiFloat", {.pinCount = G::kFirstOutput + 1});
        gui.set(G::kFrom, from);
        gui.set(G::kTo, -1.0f);
        gui.initialize();
        return gui.transmits(G::kFirstOutput).at(0).bytes;
    };
    // 1.5, negative zero and NaN each have a distinct bit pattern, so the byte comparison shows
    // that the float is sent unaltered.
    for (auto [from, name] : {std::pair{1.5f, "float_1.5"}, {-0.0f, "float_-0"}, {kNaN, "float_nan"}}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(dspImage(from), images[name]);
        // A GUI pin holding 0 takes no -0 (they compare equal), so the GUI flavour sends +0 there.
        if (std::string(name) != "float_-0") {
            EXPECT_EQ(guiImage(from), images[name]);
        }
    }
    using GI = SemFixedRangeGui<int>;
    // Only From is set, to INT_MIN. To keeps its start value, and the one output still gets From.
    GuiHost guiInts = vokt::Gui(L"VokFixedRangeGuiInt", {.pinCount = GI::kFirstOutput + 1});
    guiInts.set(GI::kFrom, INT_MIN);
    guiInts.initialize();
    EXPECT_EQ(guiInts.transmits(GI::kFirstOutput).at(0).bytes, images["int_min"]);
    using DI = SemFixedRangeDsp<int>;
    DspHost ints = vokt::Dsp(L"VokFixedRangeDspInt", {.pinCount = DI::kFirstOutput + 1});
    ints.declarePin(DI::kFirstOutput, gmpi::MP_INT32);
    // A full INT_MIN..INT_MAX span on one output still sends From, with the same bytes as the GUI
    // flavour.
    ints.set(DI::kFrom, INT_MIN, 0);
    ints.set(DI::kTo, INT_MAX, 0);
    ints.run(8);
    EXPECT_EQ(ints.sends(DI::kFirstOutput).at(0).bytes, images["int_min"]);
}

// --- the audio flavour -------------------------------------------------------------------------

TEST(FixedRanges, AudioOutputsAreConstantsThatLetThePartSleep) {
    using A = SemFixedRangeAudio;
    // Three outputs with blocks of 32; run(128) gives four blocks for the module to settle and
    // sleep.
    DspHost host = vokt::Dsp(L"VokFixedRangeAudio", {.blockSize = 32, .pinCount = A::kFirstOutput + 3});
    host.set(A::kFrom, 0.0f, 0);
    host.set(A::kTo, 10.0f, 0);
    host.run(32 * 4);
    // 0..10 in 3 is 0, 5 and 10, and the audio outputs carry these times 0.1. The one-output case
    // below, with 3.0f * 0.1f, shows the same scaling.
    float const expected[] = {0.0f, 0.5f, 1.0f};
    for (int32_t k = 0; k < 3; ++k) {
        for (float sample : host.output(A::kFirstOutput + k)) ASSERT_EQ(sample, expected[k]) << k;
        // An output that is not streaming is held as a constant, which lets the host put the
        // module to sleep.
        EXPECT_FALSE(host.isStreaming(A::kFirstOutput + k));
    }
    EXPECT_TRUE(host.asleep());
    // At most two process calls happen across four blocks, so calls stop once the outputs are
    // constant.
    EXPECT_LE(host.processCalls(), 2);
    // A new bound wakes it and the outputs follow from that sample.
    host.set(A::kTo, -10.0f, 140);
    host.run(32 * 4);
    EXPECT_EQ(host.output(A::kFirstOutput + 2)[139], 1.0f);
    EXPECT_EQ(host.output(A::kFirstOutput + 2)[140], -1.0f);
    EXPECT_EQ(host.output(A::kFirstOutput + 2).back(), -1.0f);
    EXPECT_TRUE(host.asleep());

    DspHost one = vokt::Dsp(L"VokFixedRangeAudio", {.blockSize = 32, .pinCount = A::kFirstOutput + 1});
    one.set(A::kFrom, 3.0f, 0);
    one.run(64);
    // The expected value is the float product 3.0f * 0.1f, so the scaling must round the same way.
    for (float sample : one.output(A::kFirstOutput)) ASSERT_EQ(sample, 3.0f * 0.1f);
    // With only two pins there is no output, and the module is asleep after the run.
    DspHost none = vokt::Dsp(L"VokFixedRangeAudio", {.blockSize = 32, .pinCount = 2});
    none.run(64);
    EXPECT_TRUE(none.asleep());
}

}  // namespace
