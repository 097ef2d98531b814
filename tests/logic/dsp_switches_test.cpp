// The DSP value switches, once per value type and for both identifiers of each: selection,
// stored inputs, sends by pin index (every time) and through the output pin (changes only), and
// the bytes sent, judged by python3.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "modules/logic/dsp_switches.h"
#include "support/hosts.h"
#include "value_kinds.h"
#include "wire_judge.h"

namespace {

using vok::host::Bytes;
using vok::host::DspHost;

// What one pin received: (time, bytes) in order.
using Record = std::vector<std::pair<int64_t, Bytes>>;

Record recordOf(DspHost const& host, int32_t pin) {
    Record record;
    for (auto const& send : host.sends(pin)) record.emplace_back(send.time, send.bytes);
    return record;
}

template <typename T>
Record expected(std::vector<std::pair<int64_t, T>> const& sends) {
    Record record;
    for (auto const& [time, value] : sends) record.emplace_back(time, vokt::Wire(value));
    return record;
}

// Runs a scenario on both identifiers of a row; both must send the same. Answers the record of
// each pin below pinCount, from the first identifier.
std::vector<Record> runTwins(std::wstring const& id, std::wstring const& twin, int32_t pinCount, int32_t datatype,
                             int32_t firstSwitched, std::function<void(DspHost&)> const& scenario) {
    std::vector<Record> records;
    std::vector<Record> twinRecords;
    for (auto const* which : {&id, &twin}) {
        DspHost host = vokt::Dsp(*which, {.blockSize = 16, .pinCount = pinCount});
        for (int32_t pin = firstSwitched; pin < pinCount; ++pin) host.declarePin(pin, datatype);
        scenario(host);
        auto& into = which == &id ? records : twinRecords;
        for (int32_t pin = 0; pin < pinCount; ++pin) into.push_back(recordOf(host, pin));
    }
    EXPECT_EQ(records, twinRecords) << "the two identifiers differ";
    return records;
}

template <typename T>
class DspSwitches : public ::testing::Test {};
TYPED_TEST_SUITE(DspSwitches, vokt::AllValueTypes);

TYPED_TEST(DspSwitches, InputSwitchPassesTheSelectedInputsChanges) {
    using T = TypeParam;
    using S = SemSwitchInDsp<T>;
    T const x = vokt::ValueKind<T>::x(), y = vokt::ValueKind<T>::y(), zero = vokt::Zero<T>();
    int32_t const in = S::kFirstInput;
    auto records = runTwins(vokt::TypedId<T>(L"VokSwitchInDsp"), vokt::TypedId<T>(L"VokSwitchInLDsp"), in + 4,
                            gmpi::PinTraits<T>::datatype, in + 4, [&](DspHost& host) {
        host.set(in + 0, x, 0);
        host.set(in + 3, y, 0);
        host.set(S::kChoice, -1, 0);  // input 0
        host.set(S::kChoice, 20, 10);  // input 3 of 4
        host.set(in + 1, x, 20);       // not selected: stored
        host.set(in + 3, y, 30);       // what Out holds: nothing
        host.set(S::kChoice, 1, 40);   // the stored value
        host.set(in + 1, y, 50);       // the selected input's new value, then the new selection's
        host.set(S::kChoice, 0, 50);
        host.run(64);
        EXPECT_EQ(host.module<S>()->inputCount(), 4);
    });
    // The graph start sends Out's value first.
    EXPECT_EQ(records[S::kOut], expected<T>({{0, zero}, {0, x}, {10, y}, {40, x}, {50, y}, {50, x}}));
}

TYPED_TEST(DspSwitches, InputSwitchWithoutInputsDoesNothing) {
    using T = TypeParam;
    using S = SemSwitchInDsp<T>;
    for (bool iteratorFails : {false, true}) {
        SCOPED_TRACE(iteratorFails);
        DspHost host = vokt::Dsp(vokt::TypedId<T>(L"VokSwitchInDsp"), {.pinCount = 2, .pinIteratorFails = iteratorFails});
        host.set(S::kChoice, 1, 0);
        host.set(S::kChoice, 0, 10);
        host.run(64);
        EXPECT_EQ(host.module<S>()->inputCount(), 0);
        EXPECT_EQ(host.sends(S::kOut).size(), 1u);  // the graph start's zero
    }
}

TYPED_TEST(DspSwitches, OutputSwitchWithoutDefaultLeavesTheOldOutput) {
    using T = TypeParam;
    using S = SemSwitchOutDsp<T>;
    T const x = vokt::ValueKind<T>::x(), y = vokt::ValueKind<T>::y();
    int32_t const out = S::kFirstOutput;
    auto records = runTwins(vokt::TypedId<T>(L"VokSwitchOutDsp"), vokt::TypedId<T>(L"VokSwitchOutLDsp"), out + 3,
                            gmpi::PinTraits<T>::datatype, out, [&](DspHost& host) {
        host.set(S::kValue, x, 0);
        host.set(S::kDefault, y, 0);
        host.set(S::kChoice, 1, 10);
        host.set(S::kValue, y, 20);
        host.set(S::kValue, y, 30);    // the same value is sent again
        host.set(S::kDefault, x, 40);  // UseDefault clear: nothing
        host.run(64);
    });
    EXPECT_EQ(records[out + 0], expected<T>({{0, x}}));
    EXPECT_EQ(records[out + 1], expected<T>({{10, x}, {20, y}, {30, y}}));
    EXPECT_TRUE(records[out + 2].empty());
}

TYPED_TEST(DspSwitches, OutputSwitchWithDefaultSendsItToTheOthers) {
    using T = TypeParam;
    using S = SemSwitchOutDsp<T>;
    T const x = vokt::ValueKind<T>::x(), y = vokt::ValueKind<T>::y();
    int32_t const out = S::kFirstOutput;
    auto records = runTwins(vokt::TypedId<T>(L"VokSwitchOutDsp"), vokt::TypedId<T>(L"VokSwitchOutLDsp"), out + 3,
                            gmpi::PinTraits<T>::datatype, out, [&](DspHost& host) {
        host.set(S::kUseDefault, true, 0);  // Default to all three (none selected yet), Value to 0
        host.set(S::kDefault, y, 0);
        host.set(S::kValue, x, 0);
        host.set(S::kChoice, 1, 10);         // Default to 0, Value to 1
        host.set(S::kDefault, x, 20);        // Default to 0 and 2
        host.set(S::kChoice, 1, 30);         // same output: Default, then Value, to 1
        host.set(S::kUseDefault, false, 40); // nothing
        host.set(S::kDefault, y, 50);        // nothing
        host.run(64);
    });
    EXPECT_EQ(records[out + 0], expected<T>({{0, y}, {0, x}, {10, y}, {20, x}}));
    EXPECT_EQ(records[out + 1], expected<T>({{0, y}, {10, x}, {30, x}, {30, x}}));
    EXPECT_EQ(records[out + 2], expected<T>({{0, y}, {20, x}}));
}

TYPED_TEST(DspSwitches, OutputSwitchWithoutOutputsSendsNothing) {
    using T = TypeParam;
    using S = SemSwitchOutDsp<T>;
    for (bool iteratorFails : {false, true}) {
        SCOPED_TRACE(iteratorFails);
        DspHost host = vokt::Dsp(vokt::TypedId<T>(L"VokSwitchOutDsp"), {.pinCount = 4, .pinIteratorFails = iteratorFails});
        host.set(S::kUseDefault, true, 0);
        host.set(S::kValue, vokt::ValueKind<T>::x(), 0);
        host.set(S::kChoice, 2, 10);
        host.run(64);
        EXPECT_EQ(host.module<S>()->outputCount(), 0);
        for (int32_t pin = 0; pin < 8; ++pin) EXPECT_TRUE(host.sends(pin).empty()) << pin;
    }
}

// The bytes the output switch sends by index, against python3's images of the same values.
template <typename T>
Bytes sentImage(T const& value) {
    using S = SemSwitchOutDsp<T>;
    DspHost host = vokt::Dsp(vokt::TypedId<T>(L"VokSwitchOutDsp"), {.pinCount = S::kFirstOutput + 1});
    host.declarePin(S::kFirstOutput, gmpi::PinTraits<T>::datatype);
    host.set(S::kValue, value, 0);
    host.run(16);
    auto sends = host.sends(S::kFirstOutput);
    EXPECT_EQ(sends.size(), 1u);
    return sends.empty() ? Bytes{} : sends[0].bytes;
}

TEST(DspSwitchBytes, EveryTypeTravelsAsPythonPacksIt) {
    VOKT_REQUIRE_TOOL(vokt::kPython);
    auto images = vokt::PythonWireImages();
    unsigned char const three[] = {1, 2, 3};
    EXPECT_EQ(sentImage(1.5f), images["float_1.5"]);
    EXPECT_EQ(sentImage(-0.0f), images["float_-0"]);
    EXPECT_EQ(sentImage(std::numeric_limits<float>::quiet_NaN()), images["float_nan"]);
    EXPECT_EQ(sentImage(INT_MIN), images["int_min"]);
    EXPECT_EQ(sentImage(true), images["bool_true"]);
    EXPECT_EQ(sentImage(false), images["bool_false"]);
    EXPECT_EQ(sentImage(std::wstring()), images["text_empty"]);
    EXPECT_EQ(sentImage(std::wstring(L"abc")), images["text_abc"]);
    EXPECT_EQ(images["text_abc"].size(), 12u);
    EXPECT_EQ(sentImage(std::wstring(L"\u00e9\u20ac")), images["text_e_euro"]);
    EXPECT_EQ(sentImage(MpBlob()), images["blob_empty"]);
    EXPECT_EQ(sentImage(MpBlob(3, three)), images["blob_123"]);
}

// A NaN is sent again on every selection by the input switch: it never equals what Out holds.
TEST(DspSwitchNaN, TheInputSwitchSendsANaNEveryTime) {
    using S = SemSwitchInDsp<float>;
    float const nan = std::numeric_limits<float>::quiet_NaN();
    DspHost host = vokt::Dsp(L"VokSwitchInDspFloat", {.pinCount = S::kFirstInput + 2});
    host.set(S::kFirstInput, nan, 0);
    host.set(S::kChoice, 0, 10);
    host.set(S::kChoice, 0, 20);
    host.run(32);
    auto values = host.values<float>(S::kOut);
    ASSERT_EQ(values.size(), 4u);  // the graph start's zero, then NaN three times
    for (size_t i = 1; i < values.size(); ++i) EXPECT_TRUE(std::isnan(values[i]));
}

}  // namespace
