// GUI math: each layout's forward results and solves from worked tables, int results and solves
// against python3's integers over the extreme ints, the linked results, and the echo of a
// reporting host (busy flags where the layouts have them; a NaN solved back ends).
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cwchar>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "int_judge.h"
#include "modules/conversion/gui_math.h"
#include "support/hosts.h"
#include "support/support.h"

namespace {

using vok::host::GuiHost;

// NaN and infinity appear both as operands and as expected results; same treats two NaNs as equal
// so such cases can be checked.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

using Two = SemGuiMathAdd<float>;        // A, B, Out1, Out2, Reverse
using One = SemGuiMathLog;               // In, Out1, Out2, Reverse
using Clamp = SemGuiMathLimit<float>;    // In, Low, High, Out1, Out2, Reverse
using Range = SemGuiMathScaleUp;         // In, Low, High, Out1, Out2
using OneWay = SemGuiMathSin;            // In, Out
using Single = SemGuiMathNearest;        // In, Out, Reverse
using First = SemGuiMathMin<float>;      // Out, A, B, Reverse
using Wrap = SemGuiMathWrap<float>;      // In, Divisor, Modulus, Out
using Window = SemGuiMathWithin<float>;  // In, Centre, Width, Out

// Copies each wide character into one char, which keeps the ASCII module ids readable in trace
// messages.
std::string narrow(wchar_t const* id) { return std::string(id, id + std::wcslen(id)); }

// Equal as values, a NaN equal to a NaN.
template <class T>
bool same(T a, T b) {
    // NaN compares unequal even to itself, so for floats a NaN on either side matches only a NaN
    // on the other; ints fall through to plain equality.
    if constexpr (std::is_same_v<T, float>) {
        if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    }
    return a == b;
}

// Two operands: the result of A and B on both outputs; then v written to one output goes to the
// other and, with Reverse, solves the operand the operation names.
template <class T>
struct TwoCase {
    wchar_t const* id;
    // a and b are written to A and B; result is then expected on both outputs.
    T a, b, result;
    T v;
    // solvedPin is the operand a Reverse solve rewrites (A, or B for Pow), and solved its expected
    // value: Subtract 2 - 3 = -1, then v = 10 gives A = 10 + 3 = 13.
    int32_t solvedPin;
    T solved;
};

template <class T>
void checkTwo(std::vector<TwoCase<T>> const& cases) {
    // Each case runs four times, with v arriving on Out1 or Out2 and Reverse off or on, each on a
    // fresh host so an earlier solve leaves nothing behind.
    for (TwoCase<T> const& c : cases) {
        SCOPED_TRACE(narrow(c.id));
        for (int32_t arrival : {Two::kOut1, Two::kOut2}) {
            int32_t const other = arrival == Two::kOut1 ? Two::kOut2 : Two::kOut1;
            for (bool reverse : {false, true}) {
                GuiHost host = vokt::Gui(c.id);
                ASSERT_TRUE(host.ok());
                host.set(Two::kA, c.a);
                host.set(Two::kB, c.b);
                EXPECT_TRUE(same(host.value<T>(Two::kOut1), c.result));
                EXPECT_TRUE(same(host.value<T>(Two::kOut2), c.result));
                // Reverse is set after the operands, so the forward result is already in place,
                // and transmits are cleared so only what the write of v causes is counted.
                host.set(Two::kReverse, reverse);
                host.clearTransmits();
                host.set(arrival, c.v);
                EXPECT_TRUE(same(host.value<T>(other), c.v));
                // Without Reverse the named operand keeps its starting value; with it, it holds
                // the solved value.
                EXPECT_TRUE(same(host.value<T>(c.solvedPin), reverse ? c.solved : (c.solvedPin == Two::kA ? c.a : c.b)));
                // The other operand is left as written either way.
                EXPECT_TRUE(same(host.value<T>(c.solvedPin == Two::kA ? Two::kB : Two::kA), c.solvedPin == Two::kA ? c.b : c.a));
                // Neither result follows the solved operand.
                EXPECT_EQ(host.transmits(arrival).size(), 0u);
                // The other output sends only when v differs from the result it held: Pow 2^3 = 8
                // with v = 8 sends nothing.
                EXPECT_EQ(host.transmits(other).size(), same(c.v, c.result) ? 0u : 1u);
            }
        }
    }
}

// Multiply and Divide with B = 0 expect 0 where a division by zero would stand; Divide by NaN
// gives NaN both ways; Pow solves B as log(v) / log(A), and with A = 1 that divides by log(1) = 0,
// so v = 8 gives infinity and v = 1 gives 0 / 0, a NaN.
TEST(GuiMath, TwoOperandsFloat) {
    checkTwo<float>({
        {L"VokMathAddGuiFloat", 2, 3, 5, 10, Two::kA, 7},
        {L"VokMathSubtractGuiFloat", 2, 3, -1, 10, Two::kA, 13},
        {L"VokMathMultiplyGuiFloat", 2, 3, 6, 12, Two::kA, 4},
        {L"VokMathMultiplyGuiFloat", 2, 0, 0, 5, Two::kA, 0},  // the solve's guard
        {L"VokMathDivideGuiFloat", 6, 3, 2, 4, Two::kA, 12},
        {L"VokMathDivideGuiFloat", 6, 0, 0, 4, Two::kA, 0},
        {L"VokMathDivideGuiFloat", 6, kNaN, kNaN, 4, Two::kA, kNaN},
        {L"VokMathPowGuiFloat", 2, 3, 8, 8, Two::kB, std::log(8.0f) / std::log(2.0f)},
        {L"VokMathPowGuiFloat", 1, 3, 1, 8, Two::kB, kInf},  // A of 1: no exponent
        {L"VokMathPowGuiFloat", 1, 3, 1, 1, Two::kB, kNaN},
    });
}

// Int results wrap to 32 bits: INT_MAX + 1 gives INT_MIN, solved back as INT_MIN - 1 = INT_MAX;
// 65536 x 65536 = 2^32 wraps to 0, solved as INT_MIN / 65536 = -32768; INT_MIN / -1 is expected as
// INT_MIN; -7 / 2 truncates to -3; the solve 65536 x 65536 for Divide wraps to 0.
TEST(GuiMath, TwoOperandsInt) {
    checkTwo<int32_t>({
        {L"VokMathAddGuiInt", 2, 3, 5, 10, Two::kA, 7},
        {L"VokMathAddGuiInt", INT_MAX, 1, INT_MIN, INT_MIN, Two::kA, INT_MAX},
        {L"VokMathSubtractGuiInt", INT_MIN, 1, INT_MAX, INT_MAX, Two::kA, INT_MIN},
        {L"VokMathMultiplyGuiInt", 65536, 65536, 0, INT_MIN, Two::kA, INT_MIN / 65536},
        {L"VokMathMultiplyGuiInt", 3, -1, -3, INT_MIN, Two::kA, INT_MIN},  // INT_MIN / -1
        {L"VokMathMultiplyGuiInt", 3, 0, 0, 9, Two::kA, 0},
        {L"VokMathDivideGuiInt", 7, 2, 3, 4, Two::kA, 8},
        {L"VokMathDivideGuiInt", -7, 2, -3, 4, Two::kA, 8},
        {L"VokMathDivideGuiInt", INT_MIN, -1, INT_MIN, INT_MAX, Two::kA, -INT_MAX},
        {L"VokMathDivideGuiInt", 7, 0, 0, 5, Two::kA, 0},
        {L"VokMathDivideGuiInt", 3, 65536, 0, 65536, Two::kA, 0},  // v x B wraps
    });
}

// Each case pairs an input and its result with a v whose expected solve is the inverse: log 0 =
// -inf, and v = 0 solves to exp 0 = 1; Exp with v = -1 solves to log(-1), a NaN; Sqrt of -4 is
// NaN, and v = -3 solves to 9.
TEST(GuiMath, OneOperandLinked) {
    struct Case {
        wchar_t const* id;
        float in, result, v, solved;
    };
    for (Case c : {Case{L"VokMathLogGuiFloat", 1, 0, 1, std::exp(1.0f)}, Case{L"VokMathLogGuiFloat", 0, -kInf, 0, 1},
                   Case{L"VokMathLogGuiFloat", -1, kNaN, -kInf, 0}, Case{L"VokMathExpGuiFloat", 0, 1, 1, 0},
                   Case{L"VokMathExpGuiFloat", 1, std::exp(1.0f), -1, kNaN}, Case{L"VokMathSqrtGuiFloat", 9, 3, 4, 16},
                   Case{L"VokMathSqrtGuiFloat", -4, kNaN, -3, 9}}) {
        SCOPED_TRACE(narrow(c.id));
        auto host = vokt::Gui(c.id);
        host.set(One::kIn, c.in);
        EXPECT_TRUE(same(host.value<float>(One::kOut1), c.result));
        EXPECT_TRUE(same(host.value<float>(One::kOut2), c.result));
        host.set(One::kOut2, c.v);  // without Reverse: only the other result follows
        EXPECT_TRUE(same(host.value<float>(One::kOut1), c.v));
        // Without Reverse, In keeps the value it was given.
        EXPECT_EQ(host.value<float>(One::kIn), c.in);
        host.set(One::kReverse, true);
        // Out1 gets v + 1 and then v, so the solve that stands is the one for v; for v = -inf both
        // writes are -inf.
        host.set(One::kOut1, c.v + 1.0f);
        host.set(One::kOut1, c.v);
        EXPECT_TRUE(same(host.value<float>(One::kIn), c.solved));
        EXPECT_TRUE(same(host.value<float>(One::kOut2), c.v));
    }
}

// With Reverse, a write to Out1 is clamped into In and copied to Out2 while Out1 keeps what it
// received; without Reverse the write is only copied to the other output.
TEST(GuiMath, LimitClampsWhatArrivesAndKeepsTheReceivedResult) {
    for (wchar_t const* id : {L"VokMathLimitGuiFloat", L"VokMathLimitGuiInt"}) {
        SCOPED_TRACE(narrow(id));
        bool const isInt = std::wcsstr(id, L"Int") != nullptr;
        // For the int module each whole-number value is cast to int32 before the write, and get
        // widens back to float, so one script serves both modules.
        auto set = [&](GuiHost& h, int32_t pin, float v) {
            if (isInt) h.set(pin, int32_t(v)); else h.set(pin, v);
        };
        auto get = [&](GuiHost& h, int32_t pin) { return isInt ? float(h.value<int32_t>(pin)) : h.value<float>(pin); };
        auto host = vokt::Gui(id);
        set(host, Clamp::kLow, 0);
        set(host, Clamp::kHigh, 10);
        set(host, Clamp::kIn, 12);
        EXPECT_EQ(get(host, Clamp::kOut1), 10);
        EXPECT_EQ(get(host, Clamp::kOut2), 10);
        host.set(Clamp::kReverse, true);
        host.clearTransmits();
        set(host, Clamp::kOut1, -5);
        EXPECT_EQ(get(host, Clamp::kIn), 0);
        EXPECT_EQ(get(host, Clamp::kOut2), 0);
        EXPECT_TRUE(host.transmits(Clamp::kOut1).empty());  // Out1 keeps -5
        host.set(Clamp::kReverse, false);
        set(host, Clamp::kOut2, 7);  // In stays
        EXPECT_EQ(get(host, Clamp::kIn), 0);
        EXPECT_EQ(get(host, Clamp::kOut1), 7);
        // The lower bound wins.
        set(host, Clamp::kLow, 5);
        set(host, Clamp::kHigh, 1);
        set(host, Clamp::kIn, 3);
        // With Low 5 above High 1 the expectations fit a chain that tests Low first: 3 < 5 gives
        // 5, while 7 is not below 5 but is above 1 and gives 1.
        EXPECT_EQ(get(host, Clamp::kOut1), 5);
        set(host, Clamp::kIn, 7);
        EXPECT_EQ(get(host, Clamp::kOut1), 1);
    }
    // A float-only case, since an int pin cannot carry NaN.
    auto host = vokt::Gui(L"VokMathLimitGuiFloat");
    host.set(Clamp::kHigh, 1.0f);
    host.set(Clamp::kIn, kNaN);  // passes both comparisons
    EXPECT_TRUE(std::isnan(host.value<float>(Clamp::kOut2)));
}

// Neither module has a Reverse pin, so a write to either output always solves In. The numbers fit
// Out = Low + In x (High - Low): 0 + 0.5 x 10 = 5, and Out 2 solves to (2 - 0) / 10 = 0.2; with
// Low = High = 10, Out 3 solves to -7 / 0 = -inf.
TEST(GuiMath, ScaleUpAndDownAlwaysSolve) {
    auto up = vokt::Gui(L"VokMathScaleUpGuiFloat");
    up.set(Range::kHigh, 10.0f);
    up.set(Range::kIn, 0.5f);
    EXPECT_EQ(up.value<float>(Range::kOut1), 5.0f);
    EXPECT_EQ(up.value<float>(Range::kOut2), 5.0f);
    up.set(Range::kOut1, 2.0f);
    EXPECT_EQ(up.value<float>(Range::kIn), 0.2f);
    EXPECT_EQ(up.value<float>(Range::kOut2), 2.0f);
    up.set(Range::kLow, 10.0f);  // High = Low: the solve divides by 0
    up.set(Range::kOut2, 3.0f);
    EXPECT_EQ(up.value<float>(Range::kIn), -kInf);

    // Scale Down fits Out = (In - Low) / (High - Low): (3 - 2) / 2 = 0.5, and Out 0.25 solves to 2
    // + 0.25 x 2 = 2.5; at High = Low an In equal to Low gives 0 / 0, a NaN.
    auto down = vokt::Gui(L"VokMathScaleDownGuiFloat");
    down.set(Range::kLow, 2.0f);
    down.set(Range::kHigh, 4.0f);
    down.set(Range::kIn, 3.0f);
    EXPECT_EQ(down.value<float>(Range::kOut1), 0.5f);
    down.set(Range::kOut2, 0.25f);
    EXPECT_EQ(down.value<float>(Range::kIn), 2.5f);
    down.set(Range::kHigh, 2.0f);
    EXPECT_EQ(down.value<float>(Range::kOut1), kInf);  // (3 - 2) / 0
    down.set(Range::kIn, 2.0f);
    EXPECT_TRUE(std::isnan(down.value<float>(Range::kOut1)));
}

// Nearest rounds halves to even: 2.5 gives 2, 3.5 gives 4, -2.5 gives -2; 3e38 is already whole
// and stays, and NaN stays NaN.
TEST(GuiMath, SingleOutput) {
    struct Case {
        wchar_t const* id;
        float in, result;
    };
    for (Case c : {Case{L"VokMathNearestGuiFloat", 2.5f, 2}, Case{L"VokMathNearestGuiFloat", 3.5f, 4},
                   Case{L"VokMathNearestGuiFloat", -2.5f, -2}, Case{L"VokMathNearestGuiFloat", -2.6f, -3},
                   Case{L"VokMathNearestGuiFloat", 3e38f, 3e38f}, Case{L"VokMathNearestGuiFloat", kNaN, kNaN},
                   Case{L"VokMathFloorGuiFloat", -2.5f, -3}, Case{L"VokMathCeilGuiFloat", 2.1f, 3},
                   Case{L"VokMathAbsGuiFloat", -2.5f, 2.5f}, Case{L"VokMathInvertGuiFloat", 2.5f, -2.5f}}) {
        SCOPED_TRACE(narrow(c.id));
        auto host = vokt::Gui(c.id);
        host.set(Single::kIn, c.in);
        EXPECT_TRUE(same(host.value<float>(Single::kOut), c.result)) << c.in;
    }
    auto nearest = vokt::Gui(L"VokMathNearestGuiFloat");
    nearest.set(Single::kOut, 7.4f);  // without Reverse nothing
    EXPECT_TRUE(nearest.transmits().empty());
    nearest.set(Single::kReverse, true);
    // With Reverse, the written 7.5 is rounded to 8 and written to In, while Out keeps 7.5 and
    // sends nothing.
    nearest.set(Single::kOut, 7.5f);
    EXPECT_EQ(nearest.value<float>(Single::kIn), 8.0f);
    EXPECT_TRUE(nearest.transmits(Single::kOut).empty());

    // Negating INT_MIN wraps back to INT_MIN, so Abs and Invert both return it; with Reverse, Out
    // -5 solves In to 5 in both.
    for (wchar_t const* id : {L"VokMathAbsGuiInt", L"VokMathInvertGuiInt"}) {
        auto host = vokt::Gui(id);
        host.set(Single::kIn, INT_MIN);
        EXPECT_EQ(host.value<int32_t>(Single::kOut), INT_MIN) << narrow(id);
        host.set(Single::kReverse, true);
        host.set(Single::kOut, -5);
        EXPECT_EQ(host.value<int32_t>(Single::kIn), 5) << narrow(id);
    }
    // With Reverse, Out false solves In to true; In is set false first so the solve shows as a
    // change.
    auto invert = vokt::Gui(L"VokMathInvertGuiBool");
    invert.set(Single::kIn, true);
    EXPECT_FALSE(invert.value<bool>(Single::kOut));
    invert.set(Single::kReverse, true);
    invert.set(Single::kIn, false);
    invert.set(Single::kOut, false);
    EXPECT_TRUE(invert.value<bool>(Single::kIn));
}

// With Reverse, Min and Max solve A so the result becomes v where B allows: Min with B = 3 and v =
// 5 gives A = 3, since B < v, and v = -4 gives A = -4; Max mirrors this with B = 1.
TEST(GuiMath, OutputFirst) {
    for (wchar_t const* id : {L"VokMathMinGuiFloat", L"VokMathMinGuiInt", L"VokMathMaxGuiFloat", L"VokMathMaxGuiInt"}) {
        SCOPED_TRACE(narrow(id));
        bool const isInt = std::wcsstr(id, L"Int") != nullptr;
        bool const isMin = std::wcsstr(id, L"Min") != nullptr;
        auto set = [&](GuiHost& h, int32_t pin, int v) {
            if (isInt) h.set(pin, int32_t(v)); else h.set(pin, float(v));
        };
        auto get = [&](GuiHost& h, int32_t pin) { return isInt ? h.value<int32_t>(pin) : int32_t(h.value<float>(pin)); };
        auto host = vokt::Gui(id);
        set(host, First::kA, isMin ? 1 : 3);
        set(host, First::kB, isMin ? 3 : 1);
        EXPECT_EQ(get(host, First::kOut), isMin ? 1 : 3);
        set(host, First::kOut, isMin ? 2 : 2);  // without Reverse: A stays
        EXPECT_EQ(get(host, First::kA), isMin ? 1 : 3);
        host.set(First::kReverse, true);
        host.clearTransmits();
        set(host, First::kOut, isMin ? 5 : -5);
        EXPECT_EQ(get(host, First::kA), isMin ? 3 : 1);  // B wins over v
        EXPECT_TRUE(host.transmits(First::kOut).empty());  // Out keeps what it received
        set(host, First::kOut, isMin ? -4 : 4);
        EXPECT_EQ(get(host, First::kA), isMin ? -4 : 4);
    }
    auto host = vokt::Gui(L"VokMathMinGuiFloat");
    host.set(First::kA, 2.0f);
    host.set(First::kB, kNaN);  // a false comparison gives A
    EXPECT_EQ(host.value<float>(First::kOut), 2.0f);
}

// The table fits In / Divisor taken modulo Modulus with the sign of In: 7 / 2 = 3.5 and 3.5 mod 3
// = 0.5, -2.5 mod 2 = -0.5; Divisor 0 gives 7 mod 3 = 1; an infinite In gives NaN, and NaN
// parameters give 0.
TEST(GuiMath, WrapRecomputesOnInOnly) {
    struct Case {
        float in, divisor, modulus, result;
    };
    for (Case c : {Case{7, 0, 3, 1}, Case{-2.5f, 1, 2, -0.5f}, Case{7, 2, 3, 0.5f}, Case{7, kNaN, kNaN, 0},
                   Case{kInf, 1, 2, kNaN}}) {
        auto host = vokt::Gui(L"VokMathWrapGuiFloat");
        host.set(Wrap::kDivisor, c.divisor);
        host.set(Wrap::kModulus, c.modulus);
        host.set(Wrap::kIn, c.in);
        EXPECT_TRUE(same(host.value<float>(Wrap::kOut), c.result)) << c.in << " " << c.divisor << " " << c.modulus;
    }
    // The int module truncates: 7 / 2 = 3 and 3 mod 2 = 1; later -7 / 2 = -3 and -3 mod 3 = 0.
    auto host = vokt::Gui(L"VokMathWrapGuiInt");
    host.set(Wrap::kDivisor, 2);
    host.set(Wrap::kModulus, 2);
    host.set(Wrap::kIn, 7);
    EXPECT_EQ(host.value<int32_t>(Wrap::kOut), 1);
    host.set(Wrap::kModulus, 3);  // no recompute
    host.set(Wrap::kDivisor, 1);
    // Only the write of In sent a result; the Modulus and Divisor writes recomputed nothing.
    EXPECT_EQ(host.transmits(Wrap::kOut).size(), 1u);
    host.set(Wrap::kDivisor, 2);
    host.set(Wrap::kIn, -7);
    EXPECT_EQ(host.value<int32_t>(Wrap::kOut), 0);
}

// With Centre 5 and Width 1, 4 and 6 lie outside, 4.5 inside and NaN outside; Width 0 leaves even
// In = Centre outside.
TEST(GuiMath, WithinAndOneWay) {
    auto host = vokt::Gui(L"VokMathWithinGuiFloat");
    host.set(Window::kCentre, 5.0f);
    host.set(Window::kWidth, 1.0f);
    for (auto [in, inside] : {std::pair{4.0f, false}, std::pair{6.0f, false}, std::pair{4.5f, true}, std::pair{kNaN, false}}) {
        host.set(Window::kIn, in);
        EXPECT_EQ(host.value<bool>(Window::kOut), inside) << in;
    }
    host.set(Window::kIn, 5.0f);
    host.set(Window::kWidth, 0.0f);
    EXPECT_FALSE(host.value<bool>(Window::kOut));

    auto sine = vokt::Gui(L"VokMathSinGuiFloat");
    sine.set(OneWay::kIn, 1.0f);
    EXPECT_EQ(sine.value<float>(OneWay::kOut), std::sin(1.0f));
    auto cosine = vokt::Gui(L"VokMathCosGuiFloat");
    cosine.set(OneWay::kIn, 1.0f);
    EXPECT_EQ(cosine.value<float>(OneWay::kOut), std::cos(1.0f));
    cosine.set(OneWay::kOut, 5.0f);  // nothing is written back
    // The one recorded transmit is the result of In 1.0.
    EXPECT_EQ(cosine.transmits().size(), 1u);
}

// In each of these layouts Reverse is the last pin, so getPinSlots() - 1 addresses it.
TEST(GuiMath, AChangeOfReverseAloneWritesNothing) {
    for (wchar_t const* id : {L"VokMathAddGuiFloat", L"VokMathLogGuiFloat", L"VokMathLimitGuiInt", L"VokMathAbsGuiFloat",
                              L"VokMathMaxGuiInt"}) {
        auto host = vokt::Gui(id);
        auto* ui = dynamic_cast<MpGuiBase*>(host.part());
        int32_t const reverse = ui->getPinSlots() - 1;
        host.set(reverse, true);
        host.set(reverse, false);
        EXPECT_TRUE(host.transmits().empty()) << narrow(id);
    }
}

// Every int module with every combination of INT_MIN, INT_MAX, -1, 0, +-7 on its operands: the
// result, and the solved operand for a result v from the same table, against python3's unbounded
// integers wrapped to 32 bits, quotients truncated toward zero.
TEST(GuiMath, IntResultsAndSolvesMatchPythonIntegers) {
    VOKT_REQUIRE_TOOL(vokt::kPython);
    // Six values, so a two-operand module runs 36 lines and a three-operand one 216.
    std::vector<int32_t> const table = {INT_MIN, INT_MAX, -1, 0, 7, -7};
    struct Op {
        char const* word;
        wchar_t const* id;
        std::vector<int32_t> operands;  // pins, in the judge's order
        int32_t out;                    // the result pin (and where v arrives)
        int32_t solved;                 // the pin a solve writes; -1: none
        int32_t reverse;                // the Reverse pin; -1: none
        bool boolResult;
    };
    using Clampi = SemGuiMathLimit<int>;
    using Firsti = SemGuiMathMin<int>;
    // Subtract and Divide take v on Out2 and the others on Out1, so both outputs serve as a
    // solve's entry.
    std::vector<Op> const ops = {
        {"add", L"VokMathAddGuiInt", {Two::kA, Two::kB}, Two::kOut1, Two::kA, Two::kReverse, false},
        {"sub", L"VokMathSubtractGuiInt", {Two::kA, Two::kB}, Two::kOut2, Two::kA, Two::kReverse, false},
        {"mul", L"VokMathMultiplyGuiInt", {Two::kA, Two::kB}, Two::kOut1, Two::kA, Two::kReverse, false},
        {"div", L"VokMathDivideGuiInt", {Two::kA, Two::kB}, Two::kOut2, Two::kA, Two::kReverse, false},
        {"limit", L"VokMathLimitGuiInt", {Clampi::kIn, Clampi::kLow, Clampi::kHigh}, Clampi::kOut1, Clampi::kIn, Clampi::kReverse, false},
        {"min", L"VokMathMinGuiInt", {Firsti::kA, Firsti::kB}, Firsti::kOut, Firsti::kA, Firsti::kReverse, false},
        {"max", L"VokMathMaxGuiInt", {Firsti::kA, Firsti::kB}, Firsti::kOut, Firsti::kA, Firsti::kReverse, false},
        {"abs", L"VokMathAbsGuiInt", {Single::kIn}, Single::kOut, Single::kIn, Single::kReverse, false},
        {"neg", L"VokMathInvertGuiInt", {Single::kIn}, Single::kOut, Single::kIn, Single::kReverse, false},
        {"wrap", L"VokMathWrapGuiInt", {Wrap::kIn, Wrap::kDivisor, Wrap::kModulus}, Wrap::kOut, -1, -1, false},
        {"within", L"VokMathWithinGuiInt", {Window::kIn, Window::kCentre, Window::kWidth}, Window::kOut, -1, -1, true},
    };
    // One request line per combination and, in the same order, one recorded value per printed
    // answer: the result, then the solved operand where the module has one.
    std::ostringstream requests;
    std::vector<int64_t> got;
    for (Op const& op : ops) {
        auto host = vokt::Gui(op.id);
        ASSERT_TRUE(host.ok());
        size_t const n = op.operands.size();
        size_t total = 1;
        for (size_t j = 0; j < n; ++j) total *= table.size();
        for (size_t k = 0; k < total; ++k) {
            std::vector<int32_t> c;
            // Reads k as base-6 digits, one per operand: k = 7 with two operands gives indices 1
            // and 1, INT_MAX and INT_MAX.
            for (size_t j = 0, rest = k; j < n; ++j, rest /= table.size()) c.push_back(table[rest % table.size()]);
            // Reverse, left on by the previous line's solve, is turned off so the operand writes
            // only compute forward.
            if (op.reverse >= 0) host.set(op.reverse, false);
            // The first operand last, so that it computes after a solve has rewritten it.
            for (size_t j = n; j-- > 0;) host.set(op.operands[j], c[j]);
            requests << op.word;
            for (int32_t v : c) requests << ' ' << v;
            // Bool results are stored as 0 or 1 and int results widened, so one int64 list holds
            // every answer.
            got.push_back(op.boolResult ? int64_t(host.value<bool>(op.out)) : int64_t(host.value<int32_t>(op.out)));
            if (op.solved >= 0) {
                // v comes from the table at (k x 5 + 3) mod 6, so it varies from line to line: k =
                // 0 gives 0, k = 1 gives -1.
                int32_t const v = table[(k * 5 + 3) % table.size()];
                host.set(op.reverse, true);
                host.set(op.out, v);
                requests << " v " << v;
                got.push_back(host.value<int32_t>(op.solved));
            }
            requests << '\n';
        }
    }
    // A line with a solve also asks for the operand that makes the result v.
    char const* const script = R"(
solve = {
    'add': lambda v, a, b: w(v - b), 'sub': lambda v, a, b: w(v + b), 'mul': lambda v, a, b: div(v, b),
    'div': lambda v, a, b: w(v * b), 'limit': lambda v, x, lo, hi: clamp(v, lo, hi),
    'min': lambda v, a, b: b if b < v else v, 'max': lambda v, a, b: b if b > v else v,
    'abs': lambda v, a: w(-v) if v < 0 else v, 'neg': lambda v, a: w(-v),
}
for line in sys.stdin:
    f = line.split()
    args = list(map(int, f[1:f.index('v')] if 'v' in f else f[1:]))
    print(ops[f[0]](*args))
    if 'v' in f:
        print(solve[f[0]](int(f[-1]), *args))
)";
    // The judge runs the script over the requests and compares its answers with got in order.
    vokt::ExpectIntJudgeAgrees(requests.str(), got, script);
}

// Linked layouts under a host that reports every write back: the reports meet the busy flag, so
// the same values go out as without the echo and the results are never recomputed from a solve.
TEST(GuiMath, LinkedLayoutsIgnoreTheEchoOfTheirWrites) {
    // A = 2 with B at 0 gives 2, B = 3 gives 5, and Out2 = 10 with Reverse copies 10 to Out1 and
    // solves A = 10 - 3 = 7; Out2 does not send its own 10 back. Both runs must give these same
    // lists.
    for (bool echo : {false, true}) {
        auto host = vokt::Gui(L"VokMathAddGuiFloat", {.echo = echo});
        host.set(Two::kA, 2.0f);
        host.set(Two::kB, 3.0f);
        host.set(Two::kReverse, true);
        host.set(Two::kOut2, 10.0f);
        EXPECT_EQ(host.transmitted<float>(Two::kOut1), (std::vector<float>{2.0f, 5.0f, 10.0f}));
        EXPECT_EQ(host.transmitted<float>(Two::kOut2), (std::vector<float>{2.0f, 5.0f}));
        EXPECT_EQ(host.transmitted<float>(Two::kA), (std::vector<float>{7.0f}));
        EXPECT_TRUE(host.errors().empty());
    }
}

// Without a busy flag, a NaN solved back where a NaN is held sends nothing: the round trip ends.
TEST(GuiMath, ANaNSolvedBackUnderAnEchoEnds) {
    struct Case {
        wchar_t const* id;
        int32_t in, out, reverse;
    };
    // For Min and Max the solved operand is A, so A takes the In role.
    for (Case c : {Case{L"VokMathInvertGuiFloat", Single::kIn, Single::kOut, Single::kReverse},
                   Case{L"VokMathAbsGuiFloat", Single::kIn, Single::kOut, Single::kReverse},
                   Case{L"VokMathNearestGuiFloat", Single::kIn, Single::kOut, Single::kReverse},
                   Case{L"VokMathFloorGuiFloat", Single::kIn, Single::kOut, Single::kReverse},
                   Case{L"VokMathMinGuiFloat", First::kA, First::kOut, First::kReverse},
                   Case{L"VokMathMaxGuiFloat", First::kA, First::kOut, First::kReverse}}) {
        SCOPED_TRACE(narrow(c.id));
        auto host = vokt::Gui(c.id, {.echo = true});
        host.set(c.reverse, true);
        // With the echo on, the NaN result sent to Out comes back to Out and, with Reverse on,
        // solves In again; the sequence must end there.
        host.set(c.in, kNaN);
        EXPECT_TRUE(std::isnan(host.value<float>(c.out)));
        host.set(c.out, kNaN);
        host.set(c.in, 1.5f);
        // After In 1.5 gives a finite result, Out NaN solves In to NaN.
        host.set(c.out, kNaN);
        EXPECT_TRUE(std::isnan(host.value<float>(c.in)));
        EXPECT_TRUE(host.errors().empty());
    }
}

}  // namespace
