// The compare modules that send values: the DSP value compare modules (all 20, over every operand
// and value type, the text form's case flag, the exact float order under the process's
// denormal mode), and the audio compare modules with value outputs (the rate scan's schedule,
// spans, a rate that never comes or cannot be met, and the compare after every group while the
// inputs are constant).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include "bare_host.h"
#include "compare_kinds.h"
#include "modules/logic/compare_values.h"
#include "support/hosts.h"
#include "value_kinds.h"

namespace {

using vok::host::Bytes;
using vok::host::DspHost;
using vokt::Wire;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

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
    for (auto const& [time, value] : sends) record.emplace_back(time, Wire(value));
    return record;
}

template <typename In, typename Value>
using DspCompare =
    std::conditional_t<std::is_same_v<In, std::wstring>, SemCompareDspString<Value>, SemCompareDsp<In, Value>>;

// --- DSP value compare modules -----------------------------------------------------------------

template <typename T>
class CompareDsp : public ::testing::Test {};
TYPED_TEST_SUITE(CompareDsp, vokt::AllValueTypes);

// The value written follows the stored result: TrueValue while it holds, FalseValue while it fails
// with UseFalse set, nothing otherwise; each new chosen value goes out at once, and only changes.
template <typename In, typename Value>
void expectValuesFollowTheResult() {
    using S = DspCompare<In, Value>;
    std::wstring const id = vokt::CompareId<In, Value>(L"VokCompareDsp");
    SCOPED_TRACE(std::string(id.begin(), id.end()));
    In const lo = vokt::CompareOperand<In>::lo(), hi = vokt::CompareOperand<In>::hi();
    Value const x = vokt::ValueKind<Value>::x(), y = vokt::ValueKind<Value>::y();
    DspHost host = vokt::Dsp(id, {.blockSize = 16});
    host.set(S::kOperator, int(vok::kCompareLess), 0);
    host.set(S::kA, lo, 0);
    host.set(S::kB, hi, 0);
    host.set(S::kTrueValue, x, 0);
    host.set(S::kFalseValue, y, 0);
    host.set(S::kA, hi, 10);               // fails, UseFalse clear: Out stays
    host.set(S::kUseFalse, true, 20);      // FalseValue at once
    host.set(S::kFalseValue, x, 30);       // the value in force changes
    host.set(S::kUseFalse, false, 40);     // nothing
    host.set(S::kFalseValue, y, 45);       // not in force: nothing
    host.set(S::kOperator, 7, 50);         // no relation: fails
    host.set(S::kTrueValue, y, 55);        // not in force
    host.set(S::kOperator, int(vok::kCompareGreaterOrEqual), 60);  // holds: the new TrueValue
    host.run(64);
    EXPECT_EQ(recordOf(host, S::kOut), expected<Value>({{0, vokt::Zero<Value>()}, {0, x}, {20, y}, {30, x}, {60, y}}));
    EXPECT_TRUE(host.module<S>()->lastResult());
}

TYPED_TEST(CompareDsp, EveryOperandTypeSendsTheChosenValuesWhole) {
    expectValuesFollowTheResult<float, TypeParam>();
    expectValuesFollowTheResult<int, TypeParam>();
    expectValuesFollowTheResult<bool, TypeParam>();
    expectValuesFollowTheResult<std::wstring, TypeParam>();
}

TEST(CompareDsp, FloatOperandsSendTheValueInForce) {
    using S = SemCompareDsp<float, float>;
    DspHost host = vokt::Dsp(L"VokCompareDspFloat", {.blockSize = 16});
    host.set(S::kA, 1.0f, 0);
    host.set(S::kB, 2.0f, 0);
    host.set(S::kOperator, 2, 0);
    host.set(S::kTrueValue, 5.0f, 0);
    host.set(S::kFalseValue, 9.0f, 0);
    host.set(S::kTrueValue, 6.0f, 5);  // no operand change: sent at once
    host.set(S::kOperator, 3, 8);      // fails, UseFalse clear: kept
    host.set(S::kUseFalse, true, 12);
    host.run(16);
    EXPECT_EQ(host.values<float>(S::kOut), (std::vector<float>{0.0f, 5.0f, 6.0f, 9.0f}));
}

// A float TrueValue of NaN is sent again at every group in which the result holds.
TEST(CompareDsp, ANaNTrueValueIsSentAgainAfterEveryGroup) {
    using S = SemCompareDsp<int, float>;
    DspHost host = vokt::Dsp(L"VokCompareDspIntFloat", {.blockSize = 16});
    host.set(S::kTrueValue, kNaN, 0);  // 0 == 0: holds
    host.set(S::kUseFalse, true, 3);
    host.set(S::kFalseValue, 1.0f, 6);
    host.run(16);
    std::vector<float> sent = host.values<float>(S::kOut);
    ASSERT_EQ(sent.size(), 4u);  // the graph start's 0, then NaN at 0, 3 and 6
    for (size_t i = 1; i < sent.size(); ++i) EXPECT_TRUE(std::isnan(sent[i]));
}

TEST(CompareDsp, TextOperandsCompareExactlyOrIgnoringCase) {
    using S = SemCompareDspString<int>;
    DspHost host = vokt::Dsp(L"VokCompareDspStringInt", {.blockSize = 16});
    host.set(S::kA, std::wstring(L"abc"), 0);
    host.set(S::kB, std::wstring(L"ABC"), 0);
    host.set(S::kTrueValue, 1, 0);
    host.set(S::kFalseValue, -1, 0);
    host.set(S::kUseFalse, true, 0);
    host.set(S::kIgnoreCase, true, 4);  // alone: compares again
    host.set(S::kB, std::wstring(L"ABC\0x", 5), 8);  // ignoring case ends at the NUL: still equal
    host.set(S::kIgnoreCase, false, 12);  // exactly: the NUL and what follows count
    host.run(16);
    EXPECT_EQ(recordOf(host, S::kOut), expected<int>({{0, 0}, {0, -1}, {4, 1}, {12, -1}}));
}

// The module processes with denormals counted as zero; the comparison of DSP values is exact.
TEST(CompareDsp, DenormalValuesCompareExactly) {
    using S = SemCompareDsp<float, bool>;
    float const denormal = std::numeric_limits<float>::denorm_min();
    struct Case {
        float a, b;
        int op;
        bool holds;
    };
    std::vector<Case> const cases = {{denormal, 0.0f, 0, false}, {denormal, 0.0f, 3, true}, {-denormal, 0.0f, 2, true},
                                     {-0.0f, 0.0f, 0, true},     {kNaN, kNaN, 1, true},     {1.0f, kNaN, 5, false}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.op);
        DspHost host = vokt::Dsp(L"VokCompareDspFloatBool", {.blockSize = 16});
        host.set(S::kA, c.a, 0);
        host.set(S::kB, c.b, 0);
        host.set(S::kOperator, c.op, 0);
        host.set(S::kTrueValue, true, 0);
        host.set(S::kUseFalse, true, 0);
        host.run(16);
        EXPECT_EQ(host.values<bool>(S::kOut).back(), c.holds);
    }
}

// A bool operand is any byte; a non-zero one is true.
TEST(CompareDsp, BoolOperandBytesReduceToFalseAndTrue) {
    using S = SemCompareDsp<bool, int>;
    DspHost host = vokt::Dsp(L"VokCompareDspBoolInt", {.blockSize = 16});
    host.setRaw(S::kA, {2}, 0);
    host.setRaw(S::kB, {1}, 0);
    host.set(S::kTrueValue, 1, 0);
    host.set(S::kFalseValue, 2, 0);
    host.set(S::kUseFalse, true, 0);
    host.setRaw(S::kB, {0}, 5);
    host.set(S::kOperator, 3, 10);  // true > false
    host.run(16);
    EXPECT_EQ(recordOf(host, S::kOut), expected<int>({{0, 0}, {0, 1}, {5, 2}, {10, 1}}));
}

// --- audio compare modules with a value output: the rate scan ----------------------------------

// Which process calls (spans) of a run of equal blocks a countdown scans, by the rule: subtract
// the span; below zero, scan and add the interval until it is zero or more.
std::vector<int64_t> scannedCalls(int32_t interval, int32_t span, int64_t calls) {
    std::vector<int64_t> scanned;
    int64_t countdown = 0;
    for (int64_t call = 0; call < calls; ++call) {
        countdown -= span;
        if (countdown >= 0) continue;
        scanned.push_back(call);
        do countdown += interval;
        while (countdown < 0);
    }
    return scanned;
}

// A module whose every sample selects a NaN TrueValue sends it once per sample of each scanned
// span, at the span's start: the sends show the scanned calls.
std::vector<int64_t> callsWithSends(float sampleRate, int32_t blockSize, int32_t rate, int64_t blocks,
                                    int32_t* sendsPerCall) {
    using S = SemCompareAudioDspOut<float>;
    DspHost host = vokt::Dsp(L"VokCompareAudioFloat", {.sampleRate = sampleRate, .blockSize = blockSize});
    host.set(S::kRate, rate, 0);
    host.set(S::kOperator, 3, 0);
    host.set(S::kTrueValue, kNaN, 0);
    host.streamAudio(S::kA, [](int64_t) { return 1.0f; }, 0);
    host.run(blocks * blockSize);
    std::vector<int64_t> calls;
    std::map<int64_t, int32_t> perCall;
    for (auto const& send : host.sends(S::kOut)) {
        float v = 0.0f;
        std::memcpy(&v, send.bytes.data(), 4);
        if (!std::isnan(v)) continue;
        EXPECT_EQ(send.position, 0);
        ++perCall[send.block];
    }
    for (auto const& [block, count] : perCall) {
        calls.push_back(block);
        if (sendsPerCall != nullptr) {
            EXPECT_EQ(count, *sendsPerCall) << "block " << block;
        }
    }
    return calls;
}

TEST(CompareAudioValue, TheRateScanChecksOnTheTablesSchedule) {
    struct Case {
        int32_t rate;
        int32_t perSecond;
    };
    // Every other index, negative ones too, is 10 per second.
    std::vector<Case> const cases = {{0, 5}, {1, 10}, {3, 20}, {7, 40}, {8, 10}, {100, 10}, {-1, 10}, {INT32_MIN, 10}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.rate);
        int32_t span = 64;
        auto calls = callsWithSends(8000.0f, 64, c.rate, 200, &span);
        EXPECT_EQ(calls, scannedCalls(8000 / c.perSecond, 64, 200));
    }
    // At 8 kHz, 10 per second, spans of 64: calls 1, 13, 26, 38 ...
    int32_t span = 64;
    auto calls = callsWithSends(8000.0f, 64, 1, 40, &span);
    EXPECT_EQ(calls, (std::vector<int64_t>{0, 12, 25, 37}));
}

// An interval shorter than a span: each span is scanned once, wholly and only it.
TEST(CompareAudioValue, AnIntervalShorterThanTheSpanScansEverySpanOnce) {
    int32_t span = 512;
    auto calls = callsWithSends(8000.0f, 512, 7, 20, &span);
    std::vector<int64_t> every;
    for (int64_t k = 0; k < 20; ++k) every.push_back(k);
    EXPECT_EQ(calls, every);
}

// No rate value ever comes (a bare host sends no initial values), or the sample rate is below the
// checks per second, or not a number: the interval is never below one sample and every block ends.
TEST(CompareAudioValue, TheScanNeverStallsWithoutARateOrWithTooLowASampleRate) {
    using S = SemCompareAudioDspOut<int>;
    {
        vokt::BareHost host(L"VokCompareAudioInt", S::kPinCount, 64);
        auto* module = host.module<S>();
        ASSERT_NE(module, nullptr);
        EXPECT_EQ(module->rateScan().interval(), 4410);  // 44.1 kHz at 10 per second
        host.process(64, {vokt::StreamEvent(0, S::kA, true)});
        for (int k = 0; k < 1000; ++k) host.process(64, {});
        EXPECT_GE(module->rateScan().countdown(), 0);
    }
    for (float sampleRate : {5.0f, 0.0f, -8000.0f, kNaN}) {
        SCOPED_TRACE(sampleRate);
        DspHost host = vokt::Dsp(L"VokCompareAudioInt", {.sampleRate = sampleRate, .blockSize = 16});
        host.set(S::kRate, 7, 0);
        host.set(S::kOperator, 3, 0);
        host.set(S::kTrueValue, 1, 0);
        host.set(S::kFalseValue, 2, 0);
        host.set(S::kUseFalse, true, 0);
        host.streamAudio(S::kA, [](int64_t t) { return t % 2 ? 1.0f : -1.0f; }, 0);
        host.run(64);
        EXPECT_EQ(host.module<S>()->rateScan().interval(), 1);
        // Every span is scanned: each block sees both values, sent at its start.
        EXPECT_EQ(host.sends(S::kOut).size(), 1u + 4 * 16);
    }
}

// Inside a scanned span every change is sent at the span's start, and the value left is the last
// candidate's; a failed check with UseFalse clear leaves Out alone; a value found again is not sent.
TEST(CompareAudioValue, AScannedSpanSendsEveryChangeAtItsStart) {
    using S = SemCompareAudioDspOut<std::wstring>;
    DspHost host = vokt::Dsp(L"VokCompareAudioString", {.sampleRate = 8000.0f, .blockSize = 64});
    host.set(S::kRate, 7, 0);  // 200 samples
    host.set(S::kOperator, 3, 0);
    host.set(S::kTrueValue, std::wstring(L"up"), 0);
    host.set(S::kFalseValue, std::wstring(L"down"), 0);
    // The countdown runs out in blocks 0, 3 and 6 (200 samples, spans of 64).
    std::vector<float> a(64 * 8, 1.0f);
    auto below = [&](int from, int to) {
        for (int i = from; i < to; ++i) a[size_t(i)] = -1.0f;
    };
    below(10, 20);    // block 0, UseFalse still clear: no candidate
    below(192, 200);  // block 3: down, then up again
    below(256, 384);  // blocks 4 and 5: not scanned, not seen
    below(384, 448);  // block 6: down
    host.streamAudio(S::kA, a, 0);
    host.set(S::kUseFalse, true, 128);  // an unscanned span: nothing compared
    host.run(64 * 8);
    EXPECT_EQ(recordOf(host, S::kOut),
              expected<std::wstring>({{0, L""}, {0, L"up"}, {192, L"down"}, {192, L"up"}, {384, L"down"}}));
}

// While both inputs are constant the comparison runs after every group of pin events.
TEST(CompareAudioValue, ConstantInputsCompareAfterEveryGroup) {
    using S = SemCompareAudioDspOut<MpBlob>;
    MpBlob const x = vokt::ValueKind<MpBlob>::x(), y = vokt::ValueKind<MpBlob>::y();
    DspHost host = vokt::Dsp(L"VokCompareAudioBlob", {.blockSize = 16});
    host.setAudio(S::kA, 0.5f, 0);
    host.setAudio(S::kB, 0.2f, 0);
    host.set(S::kOperator, 3, 0);
    host.set(S::kTrueValue, x, 0);
    host.set(S::kFalseValue, y, 0);
    host.set(S::kTrueValue, y, 4);  // in force: sent at once
    host.setAudio(S::kA, 0.1f, 8);  // fails, UseFalse clear: kept
    host.set(S::kUseFalse, true, 12);
    host.set(S::kFalseValue, x, 13);
    host.run(64);
    EXPECT_EQ(recordOf(host, S::kOut), expected<MpBlob>({{0, MpBlob()}, {0, x}, {4, y}, {13, x}}));
    EXPECT_TRUE(host.asleep());
}

}  // namespace
