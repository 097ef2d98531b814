// Control-rate math: the worked values, int results against python3's integers over the extreme
// ints, recomputing on any input and sending only changes; and every one of the 51 DSP math
// modules (both flavours) under NaN, infinities and extreme ints on every pin.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cwchar>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "catalogue/registration.h"
#include "int_judge.h"
#include "modules/conversion/dsp_math.h"
#include "routines.h"
#include "support/hosts.h"
#include "support/support.h"

namespace {

using vok::host::DspHost;

// Drives the control-rate math modules through a test host and checks what their outputs send. The
// evaluate helpers set each case's inputs at a time of its own, run the host once, and read back
// the value Out held after each case, so a single run covers a whole table of cases. Fixed tables
// check worked float and bool results, and a generated table of extreme ints is checked against an
// external integer judge. The hostile-values test puts every math module, in both the block and
// the per-sample flavour, through a sequence of extreme inputs. It then requires each module's
// outputs to end byte-for-byte equal to those of a fresh host given only ordinary inputs.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Converts each wide character to char on its own; used only to build trace labels from module
// ids.
std::string narrow(std::wstring_view id) { return std::string(id.begin(), id.end()); }

// Each case's inputs set at a time of its own (one batch each); Out's value after each batch.
template <class R, class T>
std::vector<R> evaluate(wchar_t const* id, std::vector<int32_t> const& pins, int32_t out,
                        std::vector<std::vector<T>> const& cases) {
    // Each call builds its own host, so cases from different calls never share state.
    DspHost host = vokt::Dsp(id);
    EXPECT_TRUE(host.ok());
    // Case k's inputs all land at sample 2k, so each case is one batch, and the next batch comes
    // two samples later.
    for (size_t k = 0; k < cases.size(); ++k)
        for (size_t j = 0; j < pins.size(); ++j) host.set(pins[j], cases[k][j], int64_t(k) * 2);
    // The 64 extra samples let the last batch's result be sent before the run ends.
    host.run(int64_t(cases.size()) * 2 + 64);
    std::vector<vok::host::PinSend> const sends = host.sends(out);
    std::vector<R> results;
    // For case k, keep the last send at or before sample 2k, which is the result after that batch;
    // with no such send the value stays R{}.
    for (size_t k = 0; k < cases.size(); ++k) {
        R value{};
        for (vok::host::PinSend const& send : sends)
            if (send.time <= int64_t(k) * 2) value = *vok::host::DecodeValue<R>(send.bytes);
        results.push_back(value);
    }
    return results;
}

template <class R, class T>
R evaluateOne(wchar_t const* id, std::vector<int32_t> const& pins, int32_t out, std::vector<T> const& in) {
    // A single case sits at time 0, so its result is the last send at sample 0, after the graph
    // start's value.
    return evaluate<R, T>(id, pins, out, {in}).front();
}

using Two = SemDspMathAdd<float>;       // A, B, Out
using One = SemDspMathLog;              // In, Out
using Clamp = SemDspMathLimit<float>;   // In, Low, High, Out
using First = SemDspMathMin<float>;     // Out, A, B
using Wrap = SemDspMathWrap<float>;     // In, Divisor, Modulus, Out
using Window = SemDspMathWithin<float>; // In, Centre, Width, Out (bool)

// Each list gives the input pins in the order a case's values are given; every case's j-th value
// goes to the j-th pin.
std::vector<int32_t> const kTwoPins = {Two::kA, Two::kB};
std::vector<int32_t> const kOnePins = {One::kIn};
std::vector<int32_t> const kClampPins = {Clamp::kIn, Clamp::kLow, Clamp::kHigh};
// Min and Max list Out before A and B, so their inputs are named here rather than taken by
// position.
std::vector<int32_t> const kFirstPins = {First::kA, First::kB};
std::vector<int32_t> const kWrapPins = {Wrap::kIn, Wrap::kDivisor, Wrap::kModulus};
std::vector<int32_t> const kWindowPins = {Window::kIn, Window::kCentre, Window::kWidth};

TEST(DspMath, WorkedFloatValues) {
    struct Case {
        char const* name;
        wchar_t const* id;
        std::vector<int32_t> pins;
        int32_t out;
        std::vector<float> in;
        float want;
    };
    // A want of NaN is checked with isnan, and every other want must match exactly, so near misses
    // in the math routines fail.
    std::vector<Case> const cases = {
        {"add", L"VokMathAddDspFloat", kTwoPins, Two::kOut, {2.0f, 3.0f}, 5.0f},
        {"subtract", L"VokMathSubtractDspFloat", kTwoPins, Two::kOut, {2.0f, 3.0f}, -1.0f},
        {"multiply", L"VokMathMultiplyDspFloat", kTwoPins, Two::kOut, {2.0f, 3.0f}, 6.0f},
        {"divide", L"VokMathDivideDspFloat", kTwoPins, Two::kOut, {3.0f, 2.0f}, 1.5f},
        {"divide by 0 gives 0", L"VokMathDivideDspFloat", kTwoPins, Two::kOut, {1.0f, 0.0f}, 0.0f},
        {"divide by NaN", L"VokMathDivideDspFloat", kTwoPins, Two::kOut, {1.0f, kNaN}, kNaN},
        {"pow", L"VokMathPowDspFloat", kTwoPins, Two::kOut, {2.0f, 3.0f}, 8.0f},
        {"pow of a negative base, odd power", L"VokMathPowDspFloat", kTwoPins, Two::kOut, {-2.0f, 3.0f}, -8.0f},
        {"log", L"VokMathLogDspFloat", kOnePins, One::kOut, {1.0f}, 0.0f},
        {"log 0", L"VokMathLogDspFloat", kOnePins, One::kOut, {0.0f}, -kInf},
        {"log -1", L"VokMathLogDspFloat", kOnePins, One::kOut, {-1.0f}, kNaN},
        {"exp", L"VokMathExpDspFloat", kOnePins, One::kOut, {1.0f}, std::exp(1.0f)},
        {"sin", L"VokMathSinDspFloat", kOnePins, One::kOut, {1.0f}, std::sin(1.0f)},
        {"cos", L"VokMathCosDspFloat", kOnePins, One::kOut, {1.0f}, std::cos(1.0f)},
        {"sqrt", L"VokMathSqrtDspFloat", kOnePins, One::kOut, {9.0f}, 3.0f},
        {"sqrt -1", L"VokMathSqrtDspFloat", kOnePins, One::kOut, {-1.0f}, kNaN},
        {"floor", L"VokMathFloorDspFloat", kOnePins, One::kOut, {-2.5f}, -3.0f},
        {"ceil", L"VokMathCeilDspFloat", kOnePins, One::kOut, {-2.5f}, -2.0f},
        {"nearest 2.5", L"VokMathNearestDspFloat", kOnePins, One::kOut, {2.5f}, 2.0f},
        {"nearest 3.5", L"VokMathNearestDspFloat", kOnePins, One::kOut, {3.5f}, 4.0f},
        {"nearest -2.5", L"VokMathNearestDspFloat", kOnePins, One::kOut, {-2.5f}, -2.0f},
        {"nearest 2.4", L"VokMathNearestDspFloat", kOnePins, One::kOut, {2.4f}, 2.0f},
        {"nearest 3e9", L"VokMathNearestDspFloat", kOnePins, One::kOut, {3e9f}, 3e9f},
        {"abs", L"VokMathAbsDspFloat", kOnePins, One::kOut, {-2.0f}, 2.0f},
        {"invert", L"VokMathInvertDspFloat", kOnePins, One::kOut, {2.0f}, -2.0f},
        {"limit: lower bound wins", L"VokMathLimitDspFloat", kClampPins, Clamp::kOut, {0.4f, 0.5f, 0.3f}, 0.5f},
        {"limit: above both", L"VokMathLimitDspFloat", kClampPins, Clamp::kOut, {0.9f, 0.5f, 0.3f}, 0.3f},
        {"limit: inside", L"VokMathLimitDspFloat", kClampPins, Clamp::kOut, {0.4f, 0.3f, 0.5f}, 0.4f},
        {"limit: NaN passes", L"VokMathLimitDspFloat", kClampPins, Clamp::kOut, {kNaN, 0.3f, 0.5f}, kNaN},
        {"min", L"VokMathMinDspFloat", kFirstPins, First::kOut, {1.0f, 3.0f}, 1.0f},
        {"min: NaN B gives A", L"VokMathMinDspFloat", kFirstPins, First::kOut, {1.0f, kNaN}, 1.0f},
        {"max", L"VokMathMaxDspFloat", kFirstPins, First::kOut, {1.0f, 3.0f}, 3.0f},
        {"max: NaN A gives A", L"VokMathMaxDspFloat", kFirstPins, First::kOut, {kNaN, 3.0f}, kNaN},
        {"wrap: divisor 0.5 counts as 1", L"VokMathWrapDspFloat", kWrapPins, Wrap::kOut, {7.0f, 0.5f, 3.0f}, 1.0f},
        {"wrap: the sign of In", L"VokMathWrapDspFloat", kWrapPins, Wrap::kOut, {-7.0f, 0.5f, 3.0f}, -1.0f},
        {"wrap: divisor and modulus", L"VokMathWrapDspFloat", kWrapPins, Wrap::kOut, {7.0f, 2.0f, 2.0f}, 1.5f},
        {"wrap: NaN counts as 1", L"VokMathWrapDspFloat", kWrapPins, Wrap::kOut, {7.5f, kNaN, kNaN}, 0.5f},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        float got = evaluateOne<float>(c.id, c.pins, c.out, c.in);
        // NaN never equals itself, so EXPECT_EQ could not pass for a NaN result.
        if (std::isnan(c.want)) {
            EXPECT_TRUE(std::isnan(got)) << got;
        } else {
            EXPECT_EQ(got, c.want);
        }
    }
}

TEST(DspMath, WithinAndTheBoolInvert) {
    struct Case {
        char const* name;
        std::vector<float> in;
        bool want;
    };
    for (Case const& c : {Case{"inside", {4.5f, 5.0f, 1.0f}, true}, Case{"strict below", {4.0f, 5.0f, 1.0f}, false},
                          Case{"strict above", {6.0f, 5.0f, 1.0f}, false}, Case{"width 0", {5.0f, 5.0f, 0.0f}, false},
                          Case{"NaN", {kNaN, 5.0f, 1.0f}, false}, Case{"NaN width", {5.0f, 5.0f, kNaN}, false}}) {
        SCOPED_TRACE(c.name);
        // Within counts only when In lies strictly inside the window, so In at either edge gives
        // false; a width of 0 or any NaN also gives false.
        EXPECT_EQ(evaluateOne<bool>(L"VokMathWithinDspFloat", kWindowPins, Window::kOut, c.in), c.want);
    }
    EXPECT_FALSE(evaluateOne<bool>(L"VokMathWithinDspInt", kWindowPins, Window::kOut, std::vector<int>{5, 5, 0}));
    EXPECT_TRUE(evaluateOne<bool>(L"VokMathWithinDspInt", kWindowPins, Window::kOut, std::vector<int>{5, 5, 1}));
    // The three cases land at samples 0, 2 and 4, and each inverted value is read back at its own
    // time.
    std::vector<bool> inverted =
        evaluate<bool, bool>(L"VokMathInvertDspBool", kOnePins, One::kOut, {{true}, {false}, {true}});
    EXPECT_EQ(inverted, (std::vector<bool>{false, true, false}));
}

// Every int module over every combination of INT_MIN, INT_MAX, -1, 0, +-2, +-7 against python3's
// unbounded integers, wrapped to 32 bits, with quotients truncated toward zero.
TEST(DspMath, IntResultsMatchPythonIntegers) {
    VOKT_REQUIRE_TOOL(vokt::kPython);
    // Three-input ops get 8^3 = 512 cases each, so the requests run to 6×64 + 2×8 + 3×512 = 1936
    // lines.
    std::vector<int> const table = {INT_MIN, INT_MAX, -1, 0, 2, -2, 7, -7};
    struct Op {
        char const* word;  // the judge's name for it
        wchar_t const* id;
        std::vector<int32_t> pins;
        int32_t out;
        bool boolResult;
    };
    std::vector<Op> const ops = {
        {"add", L"VokMathAddDspInt", kTwoPins, Two::kOut, false},
        {"sub", L"VokMathSubtractDspInt", kTwoPins, Two::kOut, false},
        {"mul", L"VokMathMultiplyDspInt", kTwoPins, Two::kOut, false},
        {"div", L"VokMathDivideDspInt", kTwoPins, Two::kOut, false},
        {"min", L"VokMathMinDspInt", kFirstPins, First::kOut, false},
        {"max", L"VokMathMaxDspInt", kFirstPins, First::kOut, false},
        {"abs", L"VokMathAbsDspInt", kOnePins, One::kOut, false},
        {"neg", L"VokMathInvertDspInt", kOnePins, One::kOut, false},
        {"limit", L"VokMathLimitDspInt", kClampPins, Clamp::kOut, false},
        {"wrap", L"VokMathWrapDspInt", kWrapPins, Wrap::kOut, false},
        {"within", L"VokMathWithinDspInt", kWindowPins, Window::kOut, true},
    };
    std::ostringstream requests;
    std::vector<int64_t> got;
    // The requests and the results are built in the same op and case order, so the judge pairs
    // them line by line.
    for (Op const& op : ops) {
        std::vector<std::vector<int>> cases;
        size_t const n = op.pins.size();
        size_t total = 1;
        for (size_t j = 0; j < n; ++j) total *= table.size();
        for (size_t k = 0; k < total; ++k) {
            std::vector<int> c;
            // Case k is read as base-8 digits, least significant first, one digit per pin; for
            // example, with two pins k = 10 gives table[2], table[1] = {-1, INT_MAX}.
            for (size_t j = 0, rest = k; j < n; ++j, rest /= table.size()) c.push_back(table[rest % table.size()]);
            cases.push_back(c);
            requests << op.word;
            for (int v : c) requests << ' ' << v;
            requests << '\n';
        }
        if (op.boolResult) {
            // Bool results are sent to the judge as 1 or 0 so they fit the same int list.
            for (bool b : evaluate<bool>(op.id, op.pins, op.out, cases)) got.push_back(b ? 1 : 0);
        } else {
            for (int v : evaluate<int>(op.id, op.pins, op.out, cases)) got.push_back(v);
        }
    }
    vokt::ExpectIntJudgeAgrees(requests.str(), got, vokt::kPrintEachResult);
}

// Any input recomputes; Out sends only a changed result, and a NaN result every time.
TEST(DspMath, RecomputesOnEveryInputAndSendsOnlyChanges) {
    {
        DspHost host = vokt::Dsp(L"VokMathWrapDspFloat");
        host.set(Wrap::kIn, 7.0f, 0);
        host.set(Wrap::kModulus, 3.0f, 0);
        // The results expected from this Wrap sequence are 0 (graph start), 7 mod 3 = 1 at sample
        // 0, 3.5 mod 3 = 0.5 at sample 10, then 3.5 mod 2 = 1.5 at sample 30.
        host.set(Wrap::kDivisor, 2.0f, 10);  // 3.5 mod 3
        host.set(Wrap::kModulus, 3.0f, 20);  // unchanged: nothing sent
        host.set(Wrap::kModulus, 2.0f, 30);  // 3.5 mod 2
        host.run(64);
        EXPECT_EQ(host.values<float>(Wrap::kOut), (std::vector<float>{0.0f, 1.0f, 0.5f, 1.5f}));
    }
    {
        DspHost host = vokt::Dsp(L"VokMathLogDspFloat");
        host.set(One::kIn, -1.0f, 0);
        host.set(One::kIn, -2.0f, 10);
        host.set(One::kIn, 1.0f, 20);
        host.set(One::kIn, 1.0f, 30);
        host.run(64);
        std::vector<float> sent = host.values<float>(One::kOut);
        // Repeated NaN results are each sent, while the second 1.0 gives an unchanged 0 and sends
        // nothing.
        ASSERT_EQ(sent.size(), 4u);  // the start value, two NaNs, 0
        EXPECT_TRUE(std::isnan(sent[1]) && std::isnan(sent[2]));
        EXPECT_EQ(sent[3], 0.0f);
    }
    {
        DspHost host = vokt::Dsp(L"VokMathMaxDspInt");
        host.set(First::kA, 1, 0);
        host.set(First::kB, 3, 10);
        host.set(First::kB, 2, 20);
        host.set(First::kA, 5, 30);
        host.run(64);
        // Max moves from 3 down to 2 when B drops, so the output tracks each recomputation rather
        // than keeping the highest value seen.
        EXPECT_EQ(host.values<int>(First::kOut), (std::vector<int>{0, 1, 3, 2, 5}));
    }
}

// --- Every DSP math module under values no patch should send ----------------------------------

struct Values {
    // One Values set feeds every input pin of a module by its type: number for float pins, integer
    // for int pins, flag for bool pins, and audio or audioLevel for audio pins.
    float number;
    int integer;
    bool flag;
    std::function<float(int64_t)> audio;  // null: the constant audioLevel
    float audioLevel;
};

// Six sets of extreme inputs, applied in order; the streamed patterns alternate infinities or
// cycle through nine extreme samples, indexed by the sample time.
std::vector<Values> hostile() {
    return {
        {kNaN, INT_MIN, true, [](int64_t) { return kNaN; }, 0.0f},
        {kInf, INT_MAX, false, nullptr, kInf},
        {-kInf, -1, true, [](int64_t t) { return t % 2 ? kInf : -kInf; }, 0.0f},
        {1e30f, INT_MIN + 1, false, nullptr, -1e30f},
        {-3e38f, 0, true, [](int64_t t) {
             float const pattern[] = {kNaN, 3e38f, -3e38f, 0.0f, 1e-45f, -kNaN, kInf, -0.0f, 3e9f};
             return pattern[t % 9];
         }, 0.0f},
        {0.0f, INT_MAX, true, nullptr, kNaN},
    };
}

// The baseline inputs; both hosts end on these, so their outputs must agree.
Values ordinary() { return {0.5f, 3, true, nullptr, 0.03f}; }

void setAll(DspHost& host, Values const& v, int64_t at) {
    // Only input pins are set; an input of a type not handled here records a failure instead of
    // being skipped quietly.
    for (auto const& [pin, info] : host.pins()) {
        if (info.direction != gmpi::MP_IN) continue;
        switch (info.datatype) {
            case gmpi::MP_FLOAT32: host.set(pin, v.number, at); break;
            case gmpi::MP_INT32: host.set(pin, v.integer, at); break;
            case gmpi::MP_BOOL: host.set(pin, v.flag, at); break;
            case gmpi::MP_AUDIO:
                if (v.audio) {
                    host.streamAudio(pin, v.audio, at);
                } else {
                    host.setAudio(pin, v.audioLevel, at);
                }
                break;
            default: ADD_FAILURE() << "pin " << pin << " of an unexpected type";
        }
    }
}

// What each output holds at the end: an audio output's last sample, a value output's last bytes.
std::vector<std::vector<unsigned char>> held(DspHost const& host) {
    std::vector<std::vector<unsigned char>> outputs;
    for (auto const& [pin, info] : host.pins()) {
        if (info.direction != gmpi::MP_OUT) continue;
        if (info.datatype == gmpi::MP_AUDIO) {
            // Audio outputs are compared by the bytes of their last sample, so NaN compares equal
            // to NaN and -0 differs from +0.
            float last = host.output(pin).back();
            auto const* bytes = reinterpret_cast<unsigned char const*>(&last);
            outputs.emplace_back(bytes, bytes + sizeof last);
        } else {
            std::vector<vok::host::PinSend> sends = host.sends(pin);
            // A value output that never sent is a failure, and it is still recorded as empty bytes
            // so the comparison goes on.
            EXPECT_FALSE(sends.empty()) << "value output " << pin;
            outputs.push_back(sends.empty() ? std::vector<unsigned char>{} : sends.back().bytes);
        }
    }
    return outputs;
}

std::vector<std::wstring> mathDspIds() {
    std::vector<std::wstring> ids;
    // Collects the DSP registrations of the VOK_MATH family in catalogue order; the test below
    // expects 51 of them.
    for (vok::catalogue::Family const& family : vok::catalogue::Families())
        if (std::string(family.name) == "VOK_MATH")
            for (vok::catalogue::Registration const& part : family.parts)
                if (part.kind == gmpi::MP_KIND_DSP) ids.push_back(part.id);
    return ids;
}

TEST(DspMath, EveryModuleTakesHostileValuesAndComesBack) {
    std::vector<std::wstring> const ids = mathDspIds();
    ASSERT_EQ(ids.size(), 51u);
    for (bool perSample : {false, true}) {
        for (std::wstring const& id : ids) {
            SCOPED_TRACE(narrow(id) + (perSample ? ", per-sample routines" : ""));
            // With blocks of 61 samples, the sets at multiples of 300 fall inside blocks rather
            // than at their edges.
            vok::host::DspHostOptions options{.sampleRate = 8000.0f, .blockSize = 61};
            DspHost fresh = perSample ? vokt::DspPerSample(id, options) : vokt::Dsp(id, options);
            // fresh sees only ordinary inputs; host gets the hostile sets first, so any state the
            // extremes leave behind shows up as a difference.
            DspHost host = perSample ? vokt::DspPerSample(id, options) : vokt::Dsp(id, options);
            ASSERT_TRUE(fresh.ok() && host.ok());
            setAll(fresh, ordinary(), 0);
            fresh.run(1000);

            int64_t at = 0;
            // The hostile sets land at samples 0, 300, 600, 900, 1200 and 1500, with ordinary
            // values following at 1800.
            for (Values const& v : hostile()) {
                setAll(host, v, at);
                at += 300;
            }
            setAll(host, ordinary(), at);
            // Running 1000 samples past the ordinary set gives host the same settling time as
            // fresh.
            host.run(at + 1000);
            EXPECT_EQ(held(host), held(fresh));
        }
    }
}

}  // namespace
