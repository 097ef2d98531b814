// GUI value type conversions: twelve pin-based GUI modules that link a pin of one value type (In)
// to a pin of another (Out): float, int, bool and text, every ordered pair. A change on In is
// converted and written to Out, a change on Out converted back to In, as Direction allows (0 both
// ways, 1 forward only, 2 backward only, anything else neither). No busy flag: assigning a pin
// never runs the module's own handler, and under a host that reports writes back an input settles
// to the round trip of its value. The bool and text pair is the exception: its backward
// conversion ignores Invert, so with Invert set the round trip never settles (true -> "False" ->
// false -> "True" -> true ...); it guards its own writes, and a value reported back meanwhile is
// stored without being passed on.
#pragma once

#include <cstdint>
#include <string>

#include "modules/conversion/value_rules.h"
#include "platform/gmpi/gui_base.h"

template <typename A, typename B>
class GuiTypeToGuiTypeBase : public MpGuiBase {
public:
    explicit GuiTypeToGuiTypeBase(gmpi::IMpUnknown* host) : MpGuiBase(host) {}

    // Out := forward conversion of In, when Direction is 0 or 1.
    void onInputChanged() {
        if (static_cast<uint32_t>(Direction.getValue()) > 1u || (guardsWrites_ && busy_)) return;
        B out = gmpi::PinTraits<B>::zero();
        convert(out, In.getValue());
        busy_ = true;
        Out = out;
        busy_ = false;
    }
    // In := backward conversion of Out, when Direction is 0 or 2.
    void onOutputChanged() {
        auto direction = static_cast<uint32_t>(Direction.getValue());
        if ((direction != 0u && direction != 2u) || (guardsWrites_ && busy_)) return;
        A in = gmpi::PinTraits<A>::zero();
        convert(in, Out.getValue());
        busy_ = true;
        In = in;
        busy_ = false;
    }

    // Each writes the conversion of its second argument into its first; the defaults leave the
    // target as it is. A module overrides the two of its pair.
    virtual void convert(int32_t&, float) {}
    virtual void convert(bool&, float) {}
    virtual void convert(std::wstring&, float) {}
    virtual void convert(float&, int32_t) {}
    virtual void convert(bool&, int32_t) {}
    virtual void convert(std::wstring&, int32_t) {}
    virtual void convert(int32_t&, bool) {}
    virtual void convert(float&, bool) {}
    virtual void convert(std::wstring&, bool) {}
    virtual void convert(float&, std::wstring) {}
    virtual void convert(int32_t&, std::wstring) {}
    virtual void convert(bool&, std::wstring) {}

protected:
    MpGuiPin<A> In;
    IntGuiPin Direction;
    MpGuiPin<B> Out;
    bool guardsWrites_ = false;  // a value reported back during the module's own write is only stored
    bool busy_ = false;
};

// Float and int, with the Rounding pin: In, Rounding, Direction, Out.
template <typename A, typename B>
class GuiRoundingConversion : public GuiTypeToGuiTypeBase<A, B> {
    using Base = GuiTypeToGuiTypeBase<A, B>;

public:
    enum Pin : int32_t { kIn, kRounding, kDirection, kOut, kPinCount };

    explicit GuiRoundingConversion(gmpi::IMpUnknown* host) : Base(host) {
        this->initializePin(kIn, this->In, &Base::onInputChanged);
        this->initializePin(kRounding, Rounding, &Base::onInputChanged);
        this->initializePin(kDirection, this->Direction);
        this->initializePin(kOut, this->Out, &Base::onOutputChanged);
    }
    using Base::convert;
    void convert(int32_t& out, float x) override { out = vok::FloatToInt(x, Rounding); }
    void convert(float& out, int32_t x) override { out = float(x); }

protected:
    IntGuiPin Rounding;
};

class SemGuiFloatToGuiInt final : public GuiRoundingConversion<float, int32_t> {
public:
    using GuiRoundingConversion::GuiRoundingConversion;
};
class SemGuiIntToGuiFloat final : public GuiRoundingConversion<int32_t, float> {
public:
    using GuiRoundingConversion::GuiRoundingConversion;
};

// Number to bool: In, Threshold, Invert, Direction, Out, EqualMode.
template <typename N>
class GuiNumberToBoolConversion : public GuiTypeToGuiTypeBase<N, bool> {
    using Base = GuiTypeToGuiTypeBase<N, bool>;

public:
    enum Pin : int32_t { kIn, kThreshold, kInvert, kDirection, kOut, kEqualMode, kPinCount };

    explicit GuiNumberToBoolConversion(gmpi::IMpUnknown* host) : Base(host) {
        this->initializePin(kIn, this->In, &Base::onInputChanged);
        this->initializePin(kThreshold, Threshold, &Base::onInputChanged);
        this->initializePin(kInvert, Invert, &Base::onInputChanged);
        this->initializePin(kDirection, this->Direction);
        this->initializePin(kOut, this->Out, &Base::onOutputChanged);
        this->initializePin(kEqualMode, EqualMode, &Base::onInputChanged);
    }
    using Base::convert;
    void convert(bool& out, N x) override { out = vok::NumberToBool(x, N(Threshold), EqualMode, Invert); }
    void convert(N& out, bool b) override { out = vok::BoolToNumber(b, Invert, N(Threshold)); }

protected:
    MpGuiPin<N> Threshold;
    BoolGuiPin Invert;
    BoolGuiPin EqualMode;
};

class SemGuiFloatToGuiBool final : public GuiNumberToBoolConversion<float> {
public:
    using GuiNumberToBoolConversion::GuiNumberToBoolConversion;
};
class SemGuiIntToGuiBool final : public GuiNumberToBoolConversion<int32_t> {
public:
    using GuiNumberToBoolConversion::GuiNumberToBoolConversion;
};

// Bool to number: In, Value, Invert, Direction, Out, EqualMode.
template <typename N>
class GuiBoolToNumberConversion : public GuiTypeToGuiTypeBase<bool, N> {
    using Base = GuiTypeToGuiTypeBase<bool, N>;

public:
    enum Pin : int32_t { kIn, kValue, kInvert, kDirection, kOut, kEqualMode, kPinCount };

    explicit GuiBoolToNumberConversion(gmpi::IMpUnknown* host) : Base(host) {
        this->initializePin(kIn, this->In, &Base::onInputChanged);
        this->initializePin(kValue, Value, &Base::onInputChanged);
        this->initializePin(kInvert, Invert, &Base::onInputChanged);
        this->initializePin(kDirection, this->Direction);
        this->initializePin(kOut, this->Out, &Base::onOutputChanged);
        this->initializePin(kEqualMode, EqualMode, &Base::onInputChanged);
    }
    using Base::convert;
    void convert(N& out, bool b) override { out = vok::BoolToNumber(b, Invert, N(Value)); }
    void convert(bool& out, N x) override { out = vok::NumberToBool(x, N(Value), EqualMode, Invert); }

protected:
    MpGuiPin<N> Value;
    BoolGuiPin Invert;
    BoolGuiPin EqualMode;
};

class SemGuiBoolToGuiFloat final : public GuiBoolToNumberConversion<float> {
public:
    using GuiBoolToNumberConversion::GuiBoolToNumberConversion;
};
class SemGuiBoolToGuiInt final : public GuiBoolToNumberConversion<int32_t> {
public:
    using GuiBoolToNumberConversion::GuiBoolToNumberConversion;
};

// Float and text, with the Decimals pin: In, Decimals, Direction, Out.
template <typename A, typename B>
class GuiDecimalsConversion : public GuiTypeToGuiTypeBase<A, B> {
    using Base = GuiTypeToGuiTypeBase<A, B>;

public:
    enum Pin : int32_t { kIn, kDecimals, kDirection, kOut, kPinCount };

    explicit GuiDecimalsConversion(gmpi::IMpUnknown* host) : Base(host) {
        this->initializePin(kIn, this->In, &Base::onInputChanged);
        this->initializePin(kDecimals, Decimals, &Base::onInputChanged);
        this->initializePin(kDirection, this->Direction);
        this->initializePin(kOut, this->Out, &Base::onOutputChanged);
    }
    using Base::convert;
    void convert(std::wstring& out, float x) override { out = vok::FloatToText(x, Decimals); }
    void convert(float& out, std::wstring text) override { out = vok::TextToFloat(text); }

protected:
    IntGuiPin Decimals;
};

class SemGuiFloatToGuiString final : public GuiDecimalsConversion<float, std::wstring> {
public:
    using GuiDecimalsConversion::GuiDecimalsConversion;
};
class SemGuiStringToGuiFloat final : public GuiDecimalsConversion<std::wstring, float> {
public:
    using GuiDecimalsConversion::GuiDecimalsConversion;
};

// Int and text: In, Direction, Out.
template <typename A, typename B>
class GuiIntTextConversion : public GuiTypeToGuiTypeBase<A, B> {
    using Base = GuiTypeToGuiTypeBase<A, B>;

public:
    enum Pin : int32_t { kIn, kDirection, kOut, kPinCount };

    explicit GuiIntTextConversion(gmpi::IMpUnknown* host) : Base(host) {
        this->initializePin(kIn, this->In, &Base::onInputChanged);
        this->initializePin(kDirection, this->Direction);
        this->initializePin(kOut, this->Out, &Base::onOutputChanged);
    }
    using Base::convert;
    void convert(std::wstring& out, int32_t x) override { out = vok::IntToText(x); }
    void convert(int32_t& out, std::wstring text) override { out = vok::TextToInt(text); }
};

class SemGuiIntToGuiString final : public GuiIntTextConversion<int32_t, std::wstring> {
public:
    using GuiIntTextConversion::GuiIntTextConversion;
};
class SemGuiStringToGuiInt final : public GuiIntTextConversion<std::wstring, int32_t> {
public:
    using GuiIntTextConversion::GuiIntTextConversion;
};

// Bool and text: In, NumericText, Invert, Direction, Out.
template <typename A, typename B>
class GuiBoolTextConversion : public GuiTypeToGuiTypeBase<A, B> {
    using Base = GuiTypeToGuiTypeBase<A, B>;

public:
    enum Pin : int32_t { kIn, kNumericText, kInvert, kDirection, kOut, kPinCount };

    explicit GuiBoolTextConversion(gmpi::IMpUnknown* host) : Base(host) {
        this->guardsWrites_ = true;
        this->initializePin(kIn, this->In, &Base::onInputChanged);
        this->initializePin(kNumericText, NumericText, &Base::onInputChanged);
        this->initializePin(kInvert, Invert, &Base::onInputChanged);
        this->initializePin(kDirection, this->Direction);
        this->initializePin(kOut, this->Out, &Base::onOutputChanged);
    }
    using Base::convert;
    void convert(std::wstring& out, bool b) override { out = vok::BoolToText(b, Invert, NumericText); }
    void convert(bool& out, std::wstring text) override { out = vok::TextToBool(text); }

protected:
    BoolGuiPin NumericText;
    BoolGuiPin Invert;
};

class SemGuiBoolToGuiString final : public GuiBoolTextConversion<bool, std::wstring> {
public:
    using GuiBoolTextConversion::GuiBoolTextConversion;
};
class SemGuiStringToGuiBool final : public GuiBoolTextConversion<std::wstring, bool> {
public:
    using GuiBoolTextConversion::GuiBoolTextConversion;
};
