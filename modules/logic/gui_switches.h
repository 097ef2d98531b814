// The GUI switches, one class template each over the value type (float, int, bool, text, blob):
// - SemSwitchInGui<T>: N inputs to one output. Out follows the input Choice selects; a value
//   written into Out from outside goes back into the selected input. The inputs are made on
//   demand, as the host reports values for higher pin indices.
// - SemSwitchOutGui<T>: one value to N outputs. Value goes to the output Choice selects; the
//   output left behind keeps its value or, with UseDefault set, takes Default; a value written
//   into the selected output from outside goes back into Value. N is the host's pin count less
//   the four fixed pins, read once in initialize.
// Both write their own pins only through pin assignments, which transmit only changes, and guard
// those writes with a busy flag: a value the host reports back meanwhile is stored, not acted
// on. Without it a NaN, which never equals itself, would bounce between Out and the selected
// pin until the stack ran out.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/storage.h"
#include "modules/common/switched_pins.h"
#include "platform/gmpi/gui_base.h"

namespace vok {

// Marks a module's own pin writes for as long as it lives, then restores the flag as it was.
// (Named apart from the arrays' busy scope: two classes of one name in one namespace would
// share one set of out-of-line members in an unoptimised build.)
class OwnWriteScope {
public:
    explicit OwnWriteScope(bool& busy) : busy_(busy), outer_(busy) { busy_ = true; }
    ~OwnWriteScope() { busy_ = outer_; }
    OwnWriteScope(OwnWriteScope const&) = delete;
    OwnWriteScope& operator=(OwnWriteScope const&) = delete;

private:
    bool& busy_;
    bool outer_;
};

}  // namespace vok

template <typename T>
class SemSwitchInGui : public MpGuiBase {
public:
    // Pins: the selection, the output; input k follows as pin kFirstInput + k.
    enum Pin : int32_t { kChoice, kOut, kPinCount };
    static constexpr int32_t kFirstInput = kPinCount;

    explicit SemSwitchInGui(gmpi::IMpUnknown* host) : MpGuiBase(host) {
        initializePin(kChoice, Choice, &SemSwitchInGui::onChoiceChanged);
        initializePin(kOut, Out, &SemSwitchInGui::onValueOutChanged);
    }

    gmpi::ReturnCode initialize() override {
        onChoiceChanged();
        return gmpi::MP_OK;
    }

    // Makes every missing input up to the reported pin, stores the value, and passes a new value
    // of the selected input on to Out.
    gmpi::ReturnCode setPin(int32_t pinId, int32_t voice, int32_t size, void const* data) override {
        addInputsUpTo(pinId);
        gmpi::ReturnCode result = GuiPinOwner::setPin(pinId, voice, size, data);
        if (!busy_ && pinId >= kFirstInput && inputCount() > 0 && pinId - kFirstInput == selected()) {
            vok::OwnWriteScope busy(busy_);
            Out = In[selected()]->getValue();
        }
        return result;
    }

    void onChoiceChanged() {
        if (busy_ || inputCount() == 0) return;
        vok::OwnWriteScope busy(busy_);
        Out = In[selected()]->getValue();
    }
    void onValueOutChanged() {
        if (busy_ || inputCount() == 0) return;
        vok::OwnWriteScope busy(busy_);
        *In[selected()] = Out.getValue();
    }

    int32_t inputCount() const { return In.Count(); }

private:
    int32_t selected() const { return vok::SelectedIndex(Choice, inputCount()); }

    void addInputsUpTo(int32_t pinId) {
        if (pinId >= vok::kMaxPinCount) return;  // no pin base takes such an index
        while (inputCount() + 1 < pinId) {
            auto pin = std::make_unique<MpGuiPin<T>>();
            if (!In.Add(pin.get())) return;
            pin.release();
            if (initializePin(kFirstInput + inputCount() - 1, *In[inputCount() - 1]) != gmpi::MP_OK) {
                In.Remove(inputCount() - 1, true);
                return;
            }
        }
    }

    IntGuiPin Choice;
    MpGuiPin<T> Out;
    vok::PtrArray<MpGuiPin<T>> In{8};
    bool busy_ = false;
};

template <typename T>
class SemSwitchOutGui : public MpGuiBase {
public:
    // Pins: the selection, the value, whether unselected outputs take the default, the default;
    // output k follows as pin kFirstOutput + k.
    enum Pin : int32_t { kChoice, kValue, kUseDefault, kDefault, kPinCount };
    static constexpr int32_t kFirstOutput = kPinCount;

    explicit SemSwitchOutGui(gmpi::IMpUnknown* host) : MpGuiBase(host) {
        initializePin(kChoice, Choice, &SemSwitchOutGui::onChoiceChanged);
        initializePin(kValue, Value, &SemSwitchOutGui::onValueChanged);
        initializePin(kUseDefault, UseDefault, &SemSwitchOutGui::onDefaultChanged);
        initializePin(kDefault, Default, &SemSwitchOutGui::onDefaultChanged);
    }

    // Makes the outputs the host's pin count leaves room for (once), then selects and fills.
    gmpi::ReturnCode initialize() override {
        if (!Out) {
            int32_t n = vok::SwitchedPinCount(vok::HostPinCount(getHost()), kFirstOutput);
            Out = std::make_unique<MpGuiPin<T>[]>(size_t(n));
            for (int32_t k = 0; k < n; ++k) {
                if (initializePin(kFirstOutput + k, Out[size_t(k)]) != gmpi::MP_OK) break;
                outputCount_ = k + 1;
            }
        }
        onChoiceChanged();
        onDefaultChanged();
        return gmpi::MP_OK;
    }

    // Stores the value; a new value of the selected output becomes Value.
    gmpi::ReturnCode setPin(int32_t pinId, int32_t voice, int32_t size, void const* data) override {
        gmpi::ReturnCode result = GuiPinOwner::setPin(pinId, voice, size, data);
        if (!busy_ && pinId >= kFirstOutput && outputCount_ > 0 && pinId - kFirstOutput == selected()) {
            vok::OwnWriteScope busy(busy_);
            Value = output(selected()).getValue();
        }
        return result;
    }

    // A new selection: the output left behind takes Default (with UseDefault), the new one Value.
    void onChoiceChanged() {
        if (busy_ || outputCount_ == 0) return;
        int32_t sel = selected();
        if (sel == current_) return;
        vok::OwnWriteScope busy(busy_);
        if (current_ >= 0 && current_ < outputCount_ && UseDefault) output(current_) = Default.getValue();
        output(sel) = Value.getValue();
        current_ = sel;
    }
    // Value goes to the output that last received it (not a fresh selection).
    void onValueChanged() {
        if (busy_ || current_ < 0 || current_ >= outputCount_) return;
        vok::OwnWriteScope busy(busy_);
        output(current_) = Value.getValue();
    }
    void onDefaultChanged() {
        if (busy_ || !UseDefault || outputCount_ == 0) return;
        vok::OwnWriteScope busy(busy_);
        for (int32_t k = 0; k < outputCount_; ++k)
            if (k != current_) output(k) = Default.getValue();
    }

    int32_t outputCount() const { return outputCount_; }

private:
    int32_t selected() const { return vok::SelectedIndex(Choice, outputCount_); }
    MpGuiPin<T>& output(int32_t k) { return Out[size_t(k)]; }

    IntGuiPin Choice;
    MpGuiPin<T> Value;
    MpGuiPin<T> Default;
    BoolGuiPin UseDefault;
    std::unique_ptr<MpGuiPin<T>[]> Out;
    int32_t outputCount_ = 0;
    int32_t current_ = -1;  // the output that last received Value
    bool busy_ = false;
};
