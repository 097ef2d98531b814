// Fixed values: Out carries the value set on Value (float, int, bool, text), as a GUI part
// (SemFixedValueGui<T>) or a DSP part without a block routine (SemFixedValueDsp<T>). Out sends
// only changes (a NaN always counts as one).
#pragma once

#include <cstdint>

#include "platform/gmpi/gui_base.h"
#include "platform/gmpi/mp_base.h"

template <typename T>
class SemFixedValueGui : public MpGuiBase {
public:
    enum Pin : int32_t { kValue, kOut, kPinCount };

    explicit SemFixedValueGui(gmpi::IMpUnknown* host) : MpGuiBase(host) {
        initializePin(kValue, Value, &SemFixedValueGui::onValueChanged);
        initializePin(kOut, Out);
    }

    void onValueChanged() { Out = Value.getValue(); }

private:
    MpGuiPin<T> Value;
    MpGuiPin<T> Out;
};

template <typename T>
class SemFixedValueDsp : public MpBase {
public:
    enum Pin : int32_t { kValue, kOut, kPinCount };

    explicit SemFixedValueDsp(gmpi::IMpUnknown* host) : MpBase(host) {
        initializePin(kValue, Value);
        initializePin(kOut, Out);
    }

    void onSetPins() override { Out = Value.getValue(); }

private:
    ValueInPin<T> Value;
    ValueOutPin<T> Out;
};
