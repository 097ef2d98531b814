// DSP value type conversions: thirteen control-rate modules that convert one value pin into
// another type (float, int, bool, text, every pair) or re-type an int as a list choice. No audio
// and no routine: every batch of pin events recomputes the output from In and the parameter pins,
// and the output sends only when its value changed (a float NaN always).
//
//   FloatToDspInt     In, Rounding (1 floor, 2 ceiling, else nearest, halves to even), Out
//   FloatToDspBool    In, Threshold, Invert, Out, EqualMode (In >= Threshold, or ==)
//   FloatToDspString  In, Decimals (0..16, above 16 as 16, negative by magnitude), Out
//   IntToDspFloat     In, Out
//   IntToDspBool      In, Threshold, Invert, Out, EqualMode
//   IntToDspString    In, Out
//   IntToDspList      In, Out (list choice)
//   BoolToDspFloat    In, Value, Invert, Out (Value for true, 0 for false)
//   BoolToDspInt      In, Value, Invert, Out
//   BoolToDspString   In, Invert, NumericText, Out ("True"/"False" or "1"/"0")
//   StringToDspFloat  In, Out (the leading number, 0 without one)
//   StringToDspInt    In, Out (the leading decimal integer)
//   StringToDspBool   In, Out ("true" in any case, or exactly "1")
#pragma once

#include <cstdint>
#include <string>

#include "modules/conversion/value_rules.h"
#include "platform/gmpi/mp_base.h"

template <typename A, typename B>
class DspTypeToDspTypeBase : public MpBase {
public:
    explicit DspTypeToDspTypeBase(gmpi::IMpUnknown* host) : MpBase(host) {}

    // Out := the conversion of In, whichever pin changed.
    void onSetPins() override {
        B out = gmpi::PinTraits<B>::zero();
        convert(out, In.getValue());
        Out = out;
    }

    // Each writes the conversion of its second argument into its first; the defaults leave the
    // target as it is. A module overrides the one of its pair.
    virtual void convert(int&, float) {}
    virtual void convert(bool&, float) {}
    virtual void convert(std::wstring&, float) {}
    virtual void convert(float&, int) {}
    virtual void convert(bool&, int) {}
    virtual void convert(std::wstring&, int) {}
    virtual void convert(int&, bool) {}
    virtual void convert(float&, bool) {}
    virtual void convert(std::wstring&, bool) {}
    virtual void convert(float&, std::wstring) {}
    virtual void convert(int&, std::wstring) {}
    virtual void convert(bool&, std::wstring) {}

protected:
    ValueInPin<A> In;
    ValueOutPin<B> Out;
};

// In, Out: the conversions without parameters.
template <typename A, typename B>
class DspPlainConversion : public DspTypeToDspTypeBase<A, B> {
public:
    enum Pin : int32_t { kIn, kOut, kPinCount };
    explicit DspPlainConversion(gmpi::IMpUnknown* host) : DspTypeToDspTypeBase<A, B>(host) {
        this->initializePin(kIn, this->In);
        this->initializePin(kOut, this->Out);
    }
};

class SemDspFloatToDspInt final : public DspTypeToDspTypeBase<float, int> {
public:
    enum Pin : int32_t { kIn, kRounding, kOut, kPinCount };
    explicit SemDspFloatToDspInt(gmpi::IMpUnknown* host);
    using DspTypeToDspTypeBase::convert;
    void convert(int& out, float x) override { out = vok::FloatToInt(x, Rounding); }

private:
    IntInPin Rounding;
};

// The float and int threshold modules; Threshold has the input's type.
template <typename T>
class SemDspTypeToDspBool final : public DspTypeToDspTypeBase<T, bool> {
public:
    enum Pin : int32_t { kIn, kThreshold, kInvert, kOut, kEqualMode, kPinCount };
    explicit SemDspTypeToDspBool(gmpi::IMpUnknown* host) : DspTypeToDspTypeBase<T, bool>(host) {
        this->initializePin(kIn, this->In);
        this->initializePin(kThreshold, Threshold);
        this->initializePin(kInvert, Invert);
        this->initializePin(kOut, this->Out);
        this->initializePin(kEqualMode, EqualMode);
    }
    using DspTypeToDspTypeBase<T, bool>::convert;
    void convert(bool& out, T x) override { out = vok::NumberToBool(x, Threshold.getValue(), EqualMode, Invert); }

private:
    ValueInPin<T> Threshold;
    BoolInPin Invert;
    BoolInPin EqualMode;
};

class SemDspFloatToDspString final : public DspTypeToDspTypeBase<float, std::wstring> {
public:
    enum Pin : int32_t { kIn, kDecimals, kOut, kPinCount };
    explicit SemDspFloatToDspString(gmpi::IMpUnknown* host);
    using DspTypeToDspTypeBase::convert;
    void convert(std::wstring& out, float x) override { out = vok::FloatToText(x, Decimals); }

private:
    IntInPin Decimals;
};

class SemDspIntToDspFloat final : public DspPlainConversion<int, float> {
public:
    using DspPlainConversion::DspPlainConversion;
    using DspPlainConversion::convert;
    void convert(float& out, int x) override { out = float(x); }
};

class SemDspIntToDspString final : public DspPlainConversion<int, std::wstring> {
public:
    using DspPlainConversion::DspPlainConversion;
    using DspPlainConversion::convert;
    void convert(std::wstring& out, int x) override { out = vok::IntToText(x); }
};

// Re-types an int as a list choice: Out follows In unchanged.
class SemDspIntToDspList final : public MpBase {
public:
    enum Pin : int32_t { kIn, kOut, kPinCount };
    explicit SemDspIntToDspList(gmpi::IMpUnknown* host);
    void onSetPins() override { Out = In.getValue(); }

private:
    IntInPin In;
    ListOutPin Out;
};

// Bool to a number: Value for true, 0 for false; the other way round when inverted.
template <typename N>
class DspBoolToNumber : public DspTypeToDspTypeBase<bool, N> {
public:
    enum Pin : int32_t { kIn, kValue, kInvert, kOut, kPinCount };
    explicit DspBoolToNumber(gmpi::IMpUnknown* host) : DspTypeToDspTypeBase<bool, N>(host) {
        this->initializePin(kIn, this->In);
        this->initializePin(kValue, Value);
        this->initializePin(kInvert, Invert);
        this->initializePin(kOut, this->Out);
    }
    using DspTypeToDspTypeBase<bool, N>::convert;
    void convert(N& out, bool b) override { out = vok::BoolToNumber(b, Invert, Value.getValue()); }

private:
    ValueInPin<N> Value;
    BoolInPin Invert;
};

class SemDspBoolToDspFloat final : public DspBoolToNumber<float> {
public:
    using DspBoolToNumber::DspBoolToNumber;
};

class SemDspBoolToDspInt final : public DspBoolToNumber<int> {
public:
    using DspBoolToNumber::DspBoolToNumber;
};

class SemDspBoolToDspString final : public DspTypeToDspTypeBase<bool, std::wstring> {
public:
    enum Pin : int32_t { kIn, kInvert, kNumericText, kOut, kPinCount };
    explicit SemDspBoolToDspString(gmpi::IMpUnknown* host);
    using DspTypeToDspTypeBase::convert;
    void convert(std::wstring& out, bool b) override { out = vok::BoolToText(b, Invert, NumericText); }

private:
    BoolInPin Invert;
    BoolInPin NumericText;
};

class SemDspStringToDspFloat final : public DspPlainConversion<std::wstring, float> {
public:
    using DspPlainConversion::DspPlainConversion;
    using DspPlainConversion::convert;
    void convert(float& out, std::wstring text) override { out = vok::TextToFloat(text); }
};

class SemDspStringToDspInt final : public DspPlainConversion<std::wstring, int> {
public:
    using DspPlainConversion::DspPlainConversion;
    using DspPlainConversion::convert;
    void convert(int& out, std::wstring text) override { out = vok::TextToInt(text); }
};

class SemDspStringToDspBool final : public DspPlainConversion<std::wstring, bool> {
public:
    using DspPlainConversion::DspPlainConversion;
    using DspPlainConversion::convert;
    void convert(bool& out, std::wstring text) override { out = vok::TextToBool(text); }
};
