// One-of-N bool outputs driven by a number: the output the number selects is true, all others
// false. N is the number of output pins the host gives the instance (its pin count less the
// fixed pins), read in initialize; outputs the host adds later count from the next creation.
// - SemListTrigger: Choice selects; ItemName is the text of the item at that position of
//   ItemList (a list text: items with optional "=id", or "range lo,hi"), by position, not id.
// - SemIndexTrigger: Index selects.
// A choice below 0 selects the first output, one beyond the outputs the last. The outputs are no
// pin objects: the module sends each through the host (one byte, 1 or 0), the old output false
// before the new one true, and only when the selection moves. A true value arriving on an output
// from outside writes that output's number into Choice / Index (an int of 4 bytes is true when
// not 0, any other value when its first byte is not 0, an empty value is false); the outputs
// follow when the host reports that pin.
// Threading: the user-interface thread, one call at a time.
#pragma once

#include <cstdint>

#include "platform/gmpi/gui_base.h"

namespace vok {

// Whether raw bytes arriving on a bool output or input read as true: a 4-byte value as an int,
// anything else by its first byte; no bytes are false.
bool RawValueIsTrue(int32_t size, void const* data);

// What both triggers share: the outputs from pin `first` on and the one that is true.
class OneOfOutputsTrigger : public MpGuiBase {
public:
    gmpi::ReturnCode initialize() override;
    gmpi::ReturnCode setPin(int32_t pinId, int32_t voice, int32_t size, void const* data) override;

    int32_t outputCount() const { return outputCount_; }
    int32_t activePin() const { return activePin_; }

protected:
    OneOfOutputsTrigger(gmpi::IMpUnknown* host, int32_t first) : MpGuiBase(host), first_(first) {}

    // The number that selects, and the pin it is written to when an output turns true.
    virtual IntGuiPin& selector() = 0;
    // After initialize and after each move of the selection.
    virtual void onSelectionMoved() {}

    // The position of the selected output (from 0), or -1 without outputs.
    int32_t selectedPosition();
    // A report of the selecting pin.
    void onSelectorChanged();

private:
    void sendOutput(int32_t pin, bool value);

    int32_t const first_;
    int32_t activePin_ = 0;
    int32_t outputCount_ = 0;
};

}  // namespace vok

class SemListTrigger : public vok::OneOfOutputsTrigger {
public:
    enum Pin : int32_t { kChoice, kItemList, kItemName, kPinCount };
    static constexpr int32_t kFirstOutput = kPinCount;

    explicit SemListTrigger(gmpi::IMpUnknown* host);

    void onItemChoiceChanged() { onSelectorChanged(); }
    void onUpdateItemName();

protected:
    IntGuiPin& selector() override { return Choice; }
    void onSelectionMoved() override { onUpdateItemName(); }

private:
    IntGuiPin Choice;
    StringGuiPin ItemList;
    StringGuiPin ItemName;
};

class SemIndexTrigger : public vok::OneOfOutputsTrigger {
public:
    enum Pin : int32_t { kIndex, kPinCount };
    static constexpr int32_t kFirstOutput = kPinCount;

    explicit SemIndexTrigger(gmpi::IMpUnknown* host);

    void onIndexChanged() { onSelectorChanged(); }

protected:
    IntGuiPin& selector() override { return Index; }

private:
    IntGuiPin Index;
};
