// Control-rate math: thirty-two DSP modules that compute on float, int and bool value pins. No
// audio and no routine: every batch of pin events recomputes the result from all inputs, and Out
// sends only when the result changed (a float NaN always). The operations are those of
// math_operations.h; one template per pin layout carries them over the value type:
//
//   two operands   A, B, Out              Add, Subtract, Multiply, Divide (float, int), Pow
//   one operand    In, Out                Log, Exp, Sin, Cos, Sqrt, Floor, Ceil, Nearest (float),
//                                         Abs (float, int), Invert (float, int, bool)
//   clamp          In, Low, High, Out     Limit (float, int)
//   output first   Out, A, B              Min, Max (float, int)
//   wrap           In, Divisor, Modulus, Out   Wrap (float, int)
//   window         In, Centre, Width, Out (bool)   Within (float, int)
#pragma once

#include <cstdint>

#include "modules/conversion/math_operations.h"
#include "platform/gmpi/mp_base.h"

template <class T, class Op>
class DspMathTwoOperands : public MpBase {
public:
    enum Pin : int32_t { kA, kB, kOut, kPinCount };
    explicit DspMathTwoOperands(gmpi::IMpUnknown* host) : MpBase(host) {
        initializePin(kA, A);
        initializePin(kB, B);
        initializePin(kOut, Out);
    }
    void onSetPins() override { Out = Op::scalar(A, B); }

private:
    ValueInPin<T> A;
    ValueInPin<T> B;
    ValueOutPin<T> Out;
};

template <class T, class Op>
class DspMathOneOperand : public MpBase {
public:
    enum Pin : int32_t { kIn, kOut, kPinCount };
    explicit DspMathOneOperand(gmpi::IMpUnknown* host) : MpBase(host) {
        initializePin(kIn, In);
        initializePin(kOut, Out);
    }
    void onSetPins() override { Out = Op::scalar(In); }

private:
    ValueInPin<T> In;
    ValueOutPin<T> Out;
};

template <class T, class Op>
class DspMathClamp : public MpBase {
public:
    enum Pin : int32_t { kIn, kLow, kHigh, kOut, kPinCount };
    explicit DspMathClamp(gmpi::IMpUnknown* host) : MpBase(host) {
        initializePin(kIn, In);
        initializePin(kLow, Low);
        initializePin(kHigh, High);
        initializePin(kOut, Out);
    }
    void onSetPins() override { Out = Op::scalar(In, Low, High); }

private:
    ValueInPin<T> In;
    ValueInPin<T> Low;
    ValueInPin<T> High;
    ValueOutPin<T> Out;
};

// The result comes first, as in every flavour of Min and Max.
template <class T, class Op>
class DspMathOutputFirst : public MpBase {
public:
    enum Pin : int32_t { kOut, kA, kB, kPinCount };
    explicit DspMathOutputFirst(gmpi::IMpUnknown* host) : MpBase(host) {
        initializePin(kOut, Out);
        initializePin(kA, A);
        initializePin(kB, B);
    }
    void onSetPins() override { Out = Op::scalar(A, B); }

private:
    ValueOutPin<T> Out;
    ValueInPin<T> A;
    ValueInPin<T> B;
};

template <class T, class Op>
class DspMathWrap : public MpBase {
public:
    enum Pin : int32_t { kIn, kDivisor, kModulus, kOut, kPinCount };
    explicit DspMathWrap(gmpi::IMpUnknown* host) : MpBase(host) {
        initializePin(kIn, In);
        initializePin(kDivisor, Divisor);
        initializePin(kModulus, Modulus);
        initializePin(kOut, Out);
    }
    void onSetPins() override { Out = Op::scalar(In, Divisor, Modulus); }

private:
    ValueInPin<T> In;
    ValueInPin<T> Divisor;
    ValueInPin<T> Modulus;
    ValueOutPin<T> Out;
};

// A bool result from three operands of the value type.
template <class T, class Op>
class DspMathWindow : public MpBase {
public:
    enum Pin : int32_t { kIn, kCentre, kWidth, kOut, kPinCount };
    explicit DspMathWindow(gmpi::IMpUnknown* host) : MpBase(host) {
        initializePin(kIn, In);
        initializePin(kCentre, Centre);
        initializePin(kWidth, Width);
        initializePin(kOut, Out);
    }
    void onSetPins() override { Out = Op::scalar(In, Centre, Width); }

private:
    ValueInPin<T> In;
    ValueInPin<T> Centre;
    ValueInPin<T> Width;
    BoolOutPin Out;
};

// The modules under their catalogue names.
template <class T>
class SemDspMathAdd final : public DspMathTwoOperands<T, vok::math::Add<T>> {
public:
    using DspMathTwoOperands<T, vok::math::Add<T>>::DspMathTwoOperands;
};
template <class T>
class SemDspMathSubtract final : public DspMathTwoOperands<T, vok::math::Subtract<T>> {
public:
    using DspMathTwoOperands<T, vok::math::Subtract<T>>::DspMathTwoOperands;
};
template <class T>
class SemDspMathMultiply final : public DspMathTwoOperands<T, vok::math::Multiply<T>> {
public:
    using DspMathTwoOperands<T, vok::math::Multiply<T>>::DspMathTwoOperands;
};
template <class T>
class SemDspMathDivide final : public DspMathTwoOperands<T, vok::math::Divide<T>> {
public:
    using DspMathTwoOperands<T, vok::math::Divide<T>>::DspMathTwoOperands;
};
class SemDspMathPow final : public DspMathTwoOperands<float, vok::math::Pow> {
public:
    using DspMathTwoOperands::DspMathTwoOperands;
};

class SemDspMathLog final : public DspMathOneOperand<float, vok::math::Log> {
public:
    using DspMathOneOperand::DspMathOneOperand;
};
class SemDspMathExp final : public DspMathOneOperand<float, vok::math::Exp> {
public:
    using DspMathOneOperand::DspMathOneOperand;
};
class SemDspMathSin final : public DspMathOneOperand<float, vok::math::Sin> {
public:
    using DspMathOneOperand::DspMathOneOperand;
};
class SemDspMathCos final : public DspMathOneOperand<float, vok::math::Cos> {
public:
    using DspMathOneOperand::DspMathOneOperand;
};
class SemDspMathSqrt final : public DspMathOneOperand<float, vok::math::Sqrt> {
public:
    using DspMathOneOperand::DspMathOneOperand;
};
class SemDspMathFloor final : public DspMathOneOperand<float, vok::math::Floor> {
public:
    using DspMathOneOperand::DspMathOneOperand;
};
class SemDspMathCeil final : public DspMathOneOperand<float, vok::math::Ceil> {
public:
    using DspMathOneOperand::DspMathOneOperand;
};
class SemDspMathNearest final : public DspMathOneOperand<float, vok::math::Nearest> {
public:
    using DspMathOneOperand::DspMathOneOperand;
};
template <class T>
class SemDspMathAbs final : public DspMathOneOperand<T, vok::math::Abs<T>> {
public:
    using DspMathOneOperand<T, vok::math::Abs<T>>::DspMathOneOperand;
};
template <class T>
class SemDspMathInvert final : public DspMathOneOperand<T, vok::math::Invert<T>> {
public:
    using DspMathOneOperand<T, vok::math::Invert<T>>::DspMathOneOperand;
};

template <class T>
class SemDspMathLimit final : public DspMathClamp<T, vok::math::Limit<T>> {
public:
    using DspMathClamp<T, vok::math::Limit<T>>::DspMathClamp;
};
template <class T>
class SemDspMathMin final : public DspMathOutputFirst<T, vok::math::Min<T>> {
public:
    using DspMathOutputFirst<T, vok::math::Min<T>>::DspMathOutputFirst;
};
template <class T>
class SemDspMathMax final : public DspMathOutputFirst<T, vok::math::Max<T>> {
public:
    using DspMathOutputFirst<T, vok::math::Max<T>>::DspMathOutputFirst;
};
template <class T>
class SemDspMathWrap final : public DspMathWrap<T, vok::math::Wrap<T>> {
public:
    using DspMathWrap<T, vok::math::Wrap<T>>::DspMathWrap;
};
template <class T>
class SemDspMathWithin final : public DspMathWindow<T, vok::math::Within<T>> {
public:
    using DspMathWindow<T, vok::math::Within<T>>::DspMathWindow;
};
