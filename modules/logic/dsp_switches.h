// The DSP value switches, one class template each over the value type (float, int, bool, text,
// blob); all work happens in onSetPins, with no block routine of their own:
// - SemSwitchInDsp<T>: N inputs to one output. Out carries the value of the input Choice
//   selects; a new value on another input is stored until Choice selects it. Out sends changes only.
// - SemSwitchOutDsp<T>: one value to N outputs, which have no pin objects. Value goes to the
//   output Choice selects and, with UseDefault set, Default to the others, sent by pin index every
//   time the module acts, changed or not.
// N is the host's pin count less the fixed pins, read in open.
#pragma once

#include <cstdint>
#include <memory>

#include "modules/common/switched_pins.h"
#include "platform/gmpi/mp_base.h"

template <typename T>
class SemSwitchInDsp : public MpBase {
public:
    // Pins: the selection, the output; input k follows as pin kFirstInput + k.
    enum Pin : int32_t { kChoice, kOut, kPinCount };
    static constexpr int32_t kFirstInput = kPinCount;

    explicit SemSwitchInDsp(gmpi::IMpUnknown* host) : MpBase(host) {
        initializePin(kChoice, Choice);
        initializePin(kOut, Out);
    }

    int32_t open() override {
        MpBase::open();
        if (!In) inputCount_ = vok::DeclareSwitchedPins(*this, In, kFirstInput);
        return gmpi::MP_OK;
    }

    // The selected input's new value first, then a new selection's value.
    void onSetPins() override {
        if (inputCount_ < 1) return;
        if (current_ >= 0 && current_ < inputCount_ && In[size_t(current_)].isUpdated())
            Out = In[size_t(current_)].getValue();
        if (Choice.isUpdated()) {
            current_ = vok::SelectedIndex(Choice, inputCount_);
            Out = In[size_t(current_)].getValue();
        }
    }

    int32_t inputCount() const { return inputCount_; }

private:
    IntInPin Choice;
    ValueOutPin<T> Out;
    std::unique_ptr<ValueInPin<T>[]> In;
    int32_t inputCount_ = 0;
    int32_t current_ = -1;  // the selected input
};

template <typename T>
class SemSwitchOutDsp : public MpBase {
    using Traits = gmpi::PinTraits<T>;

public:
    // Pins: the selection, the value, whether unselected outputs take the default, the default;
    // output k follows as pin kFirstOutput + k (no pin object: sent by index).
    enum Pin : int32_t { kChoice, kValue, kUseDefault, kDefault, kPinCount };
    static constexpr int32_t kFirstOutput = kPinCount;

    explicit SemSwitchOutDsp(gmpi::IMpUnknown* host) : MpBase(host) {
        initializePin(kChoice, Choice);
        initializePin(kValue, Value);
        initializePin(kUseDefault, UseDefault);
        initializePin(kDefault, Default);
    }

    int32_t open() override {
        MpBase::open();
        outputCount_ = vok::SwitchedPinCount(vok::HostPinCount(getHost()), kFirstOutput);
        return gmpi::MP_OK;
    }

    void onSetPins() override {
        if (outputCount_ < 1) return;
        if (UseDefault && (Default.isUpdated() || UseDefault.isUpdated()))
            for (int32_t k = 0; k < outputCount_; ++k)
                if (k != current_) send(k, Default);
        if (!Value.isUpdated() && !Choice.isUpdated()) return;
        int32_t sel = vok::SelectedIndex(Choice, outputCount_);
        if (Choice.isUpdated() && UseDefault && current_ >= 0 && current_ < outputCount_) send(current_, Default);
        send(sel, Value);
        current_ = sel;
    }

    int32_t outputCount() const { return outputCount_; }

private:
    void send(int32_t k, T const& value) {
        setPin(-1, kFirstOutput + k, Traits::size(value), Traits::data(value));
    }

    IntInPin Choice;
    ValueInPin<T> Value;
    ValueInPin<T> Default;
    BoolInPin UseDefault;
    int32_t outputCount_ = 0;
    int32_t current_ = -1;  // the output that last received Value
};
