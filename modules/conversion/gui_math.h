// GUI math: thirty-four pin-based GUI modules that compute on float, int and bool pins and, where
// the operation allows, solve an input back from a result set from outside (a control linked to
// the result, another module): the result can be dragged and the input follows. Reverse switches
// the solving on; ScaleUp and ScaleDown always solve. Forward results are the control-rate
// operations of math_operations.h (Divide by 0 gives 0, Limit's lower bound wins, Wrap's divisors
// of at least 1; int sums, products and negations wrap, the most negative int / -1 is itself).
//
// One class template per pin layout, over the value type and a GUI operation type (below) that
// gives the forward result, the solve and, for two operands, which operand the solve writes:
//
//   linked, two operands   A, B, Out1, Out2, Reverse          Add, Subtract, Multiply, Divide, Pow
//   linked, one operand    In, Out1, Out2, Reverse            Log, Exp, Sqrt
//   linked, clamp          In, Low, High, Out1, Out2, Reverse Limit
//   linked, range          In, Low, High, Out1, Out2          ScaleUp, ScaleDown (always solve)
//   one way                In, Out                            Sin, Cos
//   single output          In, Out, Reverse                   Floor, Ceil, Nearest, Abs, Invert
//   output first           Out, A, B, Reverse                 Min, Max (the solve writes A)
//   wrap                   In, Divisor, Modulus, Out          Wrap (recomputes on In only)
//   window                 In, Centre, Width, Out (bool)      Within
//
// Linked layouts keep Out1 and Out2 equal: an input change writes the result to both, a value
// arriving on one is copied to the other and, when solving, the solved value goes to its input;
// the results are not recomputed from it (Limit: the input and the other result get the value
// clamped, the result that received it keeps it). They write under a busy flag, so a report of
// their own writes that the host sends back meanwhile is stored, not acted on. The other layouts
// have none: under such a host an input settles once to the round trip of its value, and a NaN
// written where a NaN is held sends nothing (the change test of GUI pins), so a NaN solved back
// under Reverse ends there instead of going round for ever.
// Floats are single precision; Nearest stays in float, so NaN stays NaN and large values are
// already whole.
// Threading: the user-interface thread, one call at a time.
#pragma once

#include <cstdint>

#include "modules/conversion/math_operations.h"
#include "platform/gmpi/gui_base.h"

namespace vok::math {

// The operand a two-operand solve writes.
enum class Operand { kA, kB };

// The GUI operations: result() is the forward value, solve() the value of the written operand
// that gives the result v, the other operands as they are.
template <class T>
struct GuiAdd {
    static constexpr Operand kSolves = Operand::kA;
    static T result(T a, T b) { return Add<T>::scalar(a, b); }
    static T solve(T v, T, T b) { return Subtract<T>::scalar(v, b); }
};
template <class T>
struct GuiSubtract {
    static constexpr Operand kSolves = Operand::kA;
    static T result(T a, T b) { return Subtract<T>::scalar(a, b); }
    static T solve(T v, T, T b) { return Add<T>::scalar(v, b); }
};
// v / B, 0 when B is 0: Divide's own guard.
template <class T>
struct GuiMultiply {
    static constexpr Operand kSolves = Operand::kA;
    static T result(T a, T b) { return Multiply<T>::scalar(a, b); }
    static T solve(T v, T, T b) { return Divide<T>::scalar(v, b); }
};
template <class T>
struct GuiDivide {
    static constexpr Operand kSolves = Operand::kA;
    static T result(T a, T b) { return Divide<T>::scalar(a, b); }
    static T solve(T v, T, T b) { return Multiply<T>::scalar(v, b); }
};
// The exponent: ln v / ln A (A of 1 gives an infinite or NaN exponent).
struct GuiPow {
    static constexpr Operand kSolves = Operand::kB;
    static float result(float a, float b) { return Pow::scalar(a, b); }
    static float solve(float v, float a, float) { return Log::scalar(v) / Log::scalar(a); }
};

struct GuiLog {
    static float result(float x) { return Log::scalar(x); }
    static float solve(float v) { return Exp::scalar(v); }
};
struct GuiExp {
    static float result(float x) { return Exp::scalar(x); }
    static float solve(float v) { return Log::scalar(v); }
};
struct GuiSqrt {
    static float result(float x) { return Sqrt::scalar(x); }
    static float solve(float v) { return v * v; }
};

template <class T>
struct GuiLimit {
    static T result(T in, T low, T high) { return Limit<T>::scalar(in, low, high); }
    static T solve(T v, T low, T high) { return Limit<T>::scalar(v, low, high); }
};

// (High - Low) x In + Low and its inverse; High equal to Low gives an infinite or NaN inverse.
struct ScaleFromUnit {
    static float scalar(float x, float low, float high) { return (high - low) * x + low; }
};
struct ScaleToUnit {
    static float scalar(float x, float low, float high) { return (x - low) / (high - low); }
};
struct GuiScaleUp {
    static float result(float in, float low, float high) { return ScaleFromUnit::scalar(in, low, high); }
    static float solve(float v, float low, float high) { return ScaleToUnit::scalar(v, low, high); }
};
struct GuiScaleDown {
    static float result(float in, float low, float high) { return ScaleToUnit::scalar(in, low, high); }
    static float solve(float v, float low, float high) { return ScaleFromUnit::scalar(v, low, high); }
};

// Single-output operations whose solve is the operation itself (Floor, Ceil, Nearest, Abs, Invert).
template <class T, class Op>
struct GuiSelfInverse {
    static T result(T x) { return Op::scalar(x); }
    static T solve(T v) { return Op::scalar(v); }
};

// Min and Max: the solve of A from v and B is the operation on v and B.
template <class T, class Op>
struct GuiOrder {
    static T result(T a, T b) { return Op::scalar(a, b); }
    static T solve(T v, T b) { return Op::scalar(v, b); }
};

}  // namespace vok::math

// What the linked layouts share: Out1 and Out2, the busy flag, and the handlers of the two
// results. A layout solves in solveFrom.
template <class T>
class GuiMathLinked : public MpGuiBase {
public:
    void onOutput1Changed() { relay(Out1, Out2); }
    void onOutput2Changed() { relay(Out2, Out1); }

protected:
    explicit GuiMathLinked(gmpi::IMpUnknown* host) : MpGuiBase(host) {}

    // The result to both outputs.
    void writeResult(T r) {
        if (busy) return;
        busy = true;
        Out1 = r;
        Out2 = r;
        busy = false;
    }
    // A value arriving on one output: to the other, then solved back.
    virtual void relay(MpGuiPin<T>& from, MpGuiPin<T>& to) {
        if (busy) return;
        busy = true;
        T const v = from;
        to = v;
        solveFrom(v);
        busy = false;
    }
    virtual void solveFrom(T v) = 0;

    MpGuiPin<T> Out1;
    MpGuiPin<T> Out2;
    bool busy = false;
};

template <class T, class Op>
class GuiMathTwoOperands : public GuiMathLinked<T> {
public:
    enum Pin : int32_t { kA, kB, kOut1, kOut2, kReverse, kPinCount };
    explicit GuiMathTwoOperands(gmpi::IMpUnknown* host) : GuiMathLinked<T>(host) {
        this->initializePin(kA, A, &GuiMathTwoOperands::onInputChanged);
        this->initializePin(kB, B, &GuiMathTwoOperands::onInputChanged);
        this->initializePin(kOut1, this->Out1, &GuiMathTwoOperands::onOutput1Changed);
        this->initializePin(kOut2, this->Out2, &GuiMathTwoOperands::onOutput2Changed);
        this->initializePin(kReverse, Reverse);
    }
    void onInputChanged() { this->writeResult(Op::result(A, B)); }

private:
    void solveFrom(T v) override {
        if (!Reverse) return;
        T const solved = Op::solve(v, A, B);
        if constexpr (Op::kSolves == vok::math::Operand::kA) {
            A = solved;
        } else {
            B = solved;
        }
    }

    MpGuiPin<T> A;
    MpGuiPin<T> B;
    BoolGuiPin Reverse;
};

template <class T, class Op>
class GuiMathOneOperandLinked : public GuiMathLinked<T> {
public:
    enum Pin : int32_t { kIn, kOut1, kOut2, kReverse, kPinCount };
    explicit GuiMathOneOperandLinked(gmpi::IMpUnknown* host) : GuiMathLinked<T>(host) {
        this->initializePin(kIn, In, &GuiMathOneOperandLinked::onInputChanged);
        this->initializePin(kOut1, this->Out1, &GuiMathOneOperandLinked::onOutput1Changed);
        this->initializePin(kOut2, this->Out2, &GuiMathOneOperandLinked::onOutput2Changed);
        this->initializePin(kReverse, Reverse);
    }
    void onInputChanged() { this->writeResult(Op::result(In)); }

private:
    void solveFrom(T v) override {
        if (Reverse) In = Op::solve(v);
    }

    MpGuiPin<T> In;
    BoolGuiPin Reverse;
};

// Limit: a value arriving on a result is clamped; the clamp goes to In (with Reverse) and to the
// other result, while the result that received the value keeps it.
template <class T, class Op>
class GuiMathClampLinked : public GuiMathLinked<T> {
public:
    enum Pin : int32_t { kIn, kLow, kHigh, kOut1, kOut2, kReverse, kPinCount };
    explicit GuiMathClampLinked(gmpi::IMpUnknown* host) : GuiMathLinked<T>(host) {
        this->initializePin(kIn, In, &GuiMathClampLinked::onInputChanged);
        this->initializePin(kLow, Low, &GuiMathClampLinked::onInputChanged);
        this->initializePin(kHigh, High, &GuiMathClampLinked::onInputChanged);
        this->initializePin(kOut1, this->Out1, &GuiMathClampLinked::onOutput1Changed);
        this->initializePin(kOut2, this->Out2, &GuiMathClampLinked::onOutput2Changed);
        this->initializePin(kReverse, Reverse);
    }
    void onInputChanged() { this->writeResult(Op::result(In, Low, High)); }

private:
    void relay(MpGuiPin<T>& from, MpGuiPin<T>& to) override {
        if (this->busy) return;
        this->busy = true;
        T const r = Op::solve(from, Low, High);
        if (Reverse) In = r;
        to = r;
        this->busy = false;
    }
    void solveFrom(T) override {}

    MpGuiPin<T> In;
    MpGuiPin<T> Low;
    MpGuiPin<T> High;
    BoolGuiPin Reverse;
};

// ScaleUp and ScaleDown: no Reverse pin; a value arriving on a result always solves In.
template <class T, class Op>
class GuiMathRangeLinked : public GuiMathLinked<T> {
public:
    enum Pin : int32_t { kIn, kLow, kHigh, kOut1, kOut2, kPinCount };
    explicit GuiMathRangeLinked(gmpi::IMpUnknown* host) : GuiMathLinked<T>(host) {
        this->initializePin(kIn, In, &GuiMathRangeLinked::onInputChanged);
        this->initializePin(kLow, Low, &GuiMathRangeLinked::onInputChanged);
        this->initializePin(kHigh, High, &GuiMathRangeLinked::onInputChanged);
        this->initializePin(kOut1, this->Out1, &GuiMathRangeLinked::onOutput1Changed);
        this->initializePin(kOut2, this->Out2, &GuiMathRangeLinked::onOutput2Changed);
    }
    void onInputChanged() { this->writeResult(Op::result(In, Low, High)); }

private:
    void solveFrom(T v) override { In = Op::solve(v, Low, High); }

    MpGuiPin<T> In;
    MpGuiPin<T> Low;
    MpGuiPin<T> High;
};

// Sin and Cos: Op is the control-rate operation; nothing is solved.
template <class T, class Op>
class GuiMathOneWay : public MpGuiBase {
public:
    enum Pin : int32_t { kIn, kOut, kPinCount };
    explicit GuiMathOneWay(gmpi::IMpUnknown* host) : MpGuiBase(host) {
        initializePin(kIn, In, &GuiMathOneWay::onInputChanged);
        initializePin(kOut, Out);
    }
    void onInputChanged() { Out = Op::scalar(In); }

private:
    MpGuiPin<T> In;
    MpGuiPin<T> Out;
};

template <class T, class Op>
class GuiMathSingleOutput : public MpGuiBase {
public:
    enum Pin : int32_t { kIn, kOut, kReverse, kPinCount };
    explicit GuiMathSingleOutput(gmpi::IMpUnknown* host) : MpGuiBase(host) {
        initializePin(kIn, In, &GuiMathSingleOutput::onInputChanged);
        initializePin(kOut, Out, &GuiMathSingleOutput::onOutputChanged);
        initializePin(kReverse, Reverse);
    }
    void onInputChanged() { Out = Op::result(In); }
    void onOutputChanged() {
        if (Reverse) In = Op::solve(Out);
    }

private:
    MpGuiPin<T> In;
    MpGuiPin<T> Out;
    BoolGuiPin Reverse;
};

// Min and Max: the result first; Out keeps a value it received.
template <class T, class Op>
class GuiMathOutputFirst : public MpGuiBase {
public:
    enum Pin : int32_t { kOut, kA, kB, kReverse, kPinCount };
    explicit GuiMathOutputFirst(gmpi::IMpUnknown* host) : MpGuiBase(host) {
        initializePin(kOut, Out, &GuiMathOutputFirst::onOutputChanged);
        initializePin(kA, A, &GuiMathOutputFirst::onInputChanged);
        initializePin(kB, B, &GuiMathOutputFirst::onInputChanged);
        initializePin(kReverse, Reverse);
    }
    void onInputChanged() { Out = Op::result(A, B); }
    void onOutputChanged() {
        if (Reverse) A = Op::solve(Out, B);
    }

private:
    MpGuiPin<T> Out;
    MpGuiPin<T> A;
    MpGuiPin<T> B;
    BoolGuiPin Reverse;
};

// Wrap: Op is the control-rate operation; a new Divisor or Modulus shows at the next In.
template <class T, class Op>
class GuiMathWrap : public MpGuiBase {
public:
    enum Pin : int32_t { kIn, kDivisor, kModulus, kOut, kPinCount };
    explicit GuiMathWrap(gmpi::IMpUnknown* host) : MpGuiBase(host) {
        initializePin(kIn, In, &GuiMathWrap::onValueIn);
        initializePin(kDivisor, Divisor);
        initializePin(kModulus, Modulus);
        initializePin(kOut, Out);
    }
    void onValueIn() { Out = Op::scalar(In, Divisor, Modulus); }

private:
    MpGuiPin<T> In;
    MpGuiPin<T> Divisor;
    MpGuiPin<T> Modulus;
    MpGuiPin<T> Out;
};

// Within: Op is the control-rate operation; a bool result.
template <class T, class Op>
class GuiMathWindow : public MpGuiBase {
public:
    enum Pin : int32_t { kIn, kCentre, kWidth, kOut, kPinCount };
    explicit GuiMathWindow(gmpi::IMpUnknown* host) : MpGuiBase(host) {
        initializePin(kIn, In, &GuiMathWindow::onInputChanged);
        initializePin(kCentre, Centre, &GuiMathWindow::onInputChanged);
        initializePin(kWidth, Width, &GuiMathWindow::onInputChanged);
        initializePin(kOut, Out);
    }
    void onInputChanged() { Out = Op::scalar(In, Centre, Width); }

private:
    MpGuiPin<T> In;
    MpGuiPin<T> Centre;
    MpGuiPin<T> Width;
    BoolGuiPin Out;
};

// The modules under their catalogue names.
template <class T>
class SemGuiMathAdd final : public GuiMathTwoOperands<T, vok::math::GuiAdd<T>> {
public:
    using GuiMathTwoOperands<T, vok::math::GuiAdd<T>>::GuiMathTwoOperands;
};
template <class T>
class SemGuiMathSubtract final : public GuiMathTwoOperands<T, vok::math::GuiSubtract<T>> {
public:
    using GuiMathTwoOperands<T, vok::math::GuiSubtract<T>>::GuiMathTwoOperands;
};
template <class T>
class SemGuiMathMultiply final : public GuiMathTwoOperands<T, vok::math::GuiMultiply<T>> {
public:
    using GuiMathTwoOperands<T, vok::math::GuiMultiply<T>>::GuiMathTwoOperands;
};
template <class T>
class SemGuiMathDivide final : public GuiMathTwoOperands<T, vok::math::GuiDivide<T>> {
public:
    using GuiMathTwoOperands<T, vok::math::GuiDivide<T>>::GuiMathTwoOperands;
};
class SemGuiMathPow final : public GuiMathTwoOperands<float, vok::math::GuiPow> {
public:
    using GuiMathTwoOperands::GuiMathTwoOperands;
};

class SemGuiMathLog final : public GuiMathOneOperandLinked<float, vok::math::GuiLog> {
public:
    using GuiMathOneOperandLinked::GuiMathOneOperandLinked;
};
class SemGuiMathExp final : public GuiMathOneOperandLinked<float, vok::math::GuiExp> {
public:
    using GuiMathOneOperandLinked::GuiMathOneOperandLinked;
};
class SemGuiMathSqrt final : public GuiMathOneOperandLinked<float, vok::math::GuiSqrt> {
public:
    using GuiMathOneOperandLinked::GuiMathOneOperandLinked;
};

template <class T>
class SemGuiMathLimit final : public GuiMathClampLinked<T, vok::math::GuiLimit<T>> {
public:
    using GuiMathClampLinked<T, vok::math::GuiLimit<T>>::GuiMathClampLinked;
};
class SemGuiMathScaleUp final : public GuiMathRangeLinked<float, vok::math::GuiScaleUp> {
public:
    using GuiMathRangeLinked::GuiMathRangeLinked;
};
class SemGuiMathScaleDown final : public GuiMathRangeLinked<float, vok::math::GuiScaleDown> {
public:
    using GuiMathRangeLinked::GuiMathRangeLinked;
};

class SemGuiMathSin final : public GuiMathOneWay<float, vok::math::Sin> {
public:
    using GuiMathOneWay::GuiMathOneWay;
};
class SemGuiMathCos final : public GuiMathOneWay<float, vok::math::Cos> {
public:
    using GuiMathOneWay::GuiMathOneWay;
};

class SemGuiMathFloor final : public GuiMathSingleOutput<float, vok::math::GuiSelfInverse<float, vok::math::Floor>> {
public:
    using GuiMathSingleOutput::GuiMathSingleOutput;
};
class SemGuiMathCeil final : public GuiMathSingleOutput<float, vok::math::GuiSelfInverse<float, vok::math::Ceil>> {
public:
    using GuiMathSingleOutput::GuiMathSingleOutput;
};
class SemGuiMathNearest final
    : public GuiMathSingleOutput<float, vok::math::GuiSelfInverse<float, vok::math::Nearest>> {
public:
    using GuiMathSingleOutput::GuiMathSingleOutput;
};
template <class T>
class SemGuiMathAbs final : public GuiMathSingleOutput<T, vok::math::GuiSelfInverse<T, vok::math::Abs<T>>> {
public:
    using GuiMathSingleOutput<T, vok::math::GuiSelfInverse<T, vok::math::Abs<T>>>::GuiMathSingleOutput;
};
template <class T>
class SemGuiMathInvert final : public GuiMathSingleOutput<T, vok::math::GuiSelfInverse<T, vok::math::Invert<T>>> {
public:
    using GuiMathSingleOutput<T, vok::math::GuiSelfInverse<T, vok::math::Invert<T>>>::GuiMathSingleOutput;
};

template <class T>
class SemGuiMathMin final : public GuiMathOutputFirst<T, vok::math::GuiOrder<T, vok::math::Min<T>>> {
public:
    using GuiMathOutputFirst<T, vok::math::GuiOrder<T, vok::math::Min<T>>>::GuiMathOutputFirst;
};
template <class T>
class SemGuiMathMax final : public GuiMathOutputFirst<T, vok::math::GuiOrder<T, vok::math::Max<T>>> {
public:
    using GuiMathOutputFirst<T, vok::math::GuiOrder<T, vok::math::Max<T>>>::GuiMathOutputFirst;
};

template <class T>
class SemGuiMathWrap final : public GuiMathWrap<T, vok::math::Wrap<T>> {
public:
    using GuiMathWrap<T, vok::math::Wrap<T>>::GuiMathWrap;
};
template <class T>
class SemGuiMathWithin final : public GuiMathWindow<T, vok::math::Within<T>> {
public:
    using GuiMathWindow<T, vok::math::Within<T>>::GuiMathWindow;
};
