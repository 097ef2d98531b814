/*
 * Drives a one-of-N group of bool outputs from a selecting number. initialize counts the outputs
 * from the host's pins, sends each its starting state and then runs the selection hook. After
 * that, each selector report sends the old output false and the new one true. A true value
 * arriving on an output writes its position into the selector.
 */
#include "modules/logic/gui_index_triggers.h"

#include <cstring>

#include "modules/common/switched_pins.h"
#include "platform/gmpi/enum_list.h"

namespace vok {

bool RawValueIsTrue(int32_t size, void const* data) {
    if (size <= 0 || data == nullptr) return false;
    if (size == 4) {
        int32_t value = 0;
        std::memcpy(&value, data, 4);
        return value != 0;
    }
    // Any size other than 4 is read by its first byte, as for a one-byte bool.
    return *static_cast<unsigned char const*>(data) != 0;
}

gmpi::ReturnCode OneOfOutputsTrigger::initialize() {
    outputCount_ = SwitchedPinCount(HostPinCount(getHost()), first_);
    // With no outputs the active pin rests on first_, which no output uses; the send loop runs
    // zero times and later selector reports return early.
    activePin_ = first_ + (outputCount_ > 0 ? selectedPosition() : 0);
    for (int32_t k = 0; k < outputCount_; ++k) sendOutput(first_ + k, first_ + k == activePin_);
    onSelectionMoved();
    return gmpi::MP_OK;
}

gmpi::ReturnCode OneOfOutputsTrigger::setPin(int32_t pinId, int32_t voice, int32_t size, void const* data) {
    gmpi::ReturnCode const result = GuiPinOwner::setPin(pinId, voice, size, data);
    // The position is the pin index less first_: for SemIndexTrigger (first_ 1), a true value on
    // pin 3 writes 2.
    if (pinId >= first_ && RawValueIsTrue(size, data)) selector() = pinId - first_;
    return result;
}

int32_t OneOfOutputsTrigger::selectedPosition() {
    if (outputCount_ < 1) return -1;
    // With 4 outputs, a selector of 9 gives position 3 and -1 gives 0.
    return SelectedIndex(selector().getValue(), outputCount_);
}

void OneOfOutputsTrigger::onSelectorChanged() {
    if (outputCount_ < 1) return;
    int32_t const selected = first_ + selectedPosition();
    // Without this check, a repeated choice would send the same output false and then true.
    if (selected == activePin_) return;
    sendOutput(activePin_, false);
    activePin_ = selected;
    sendOutput(activePin_, true);
    onSelectionMoved();
}

void OneOfOutputsTrigger::sendOutput(int32_t pin, bool value) {
    unsigned char const byte = value ? 1 : 0;
    pinTransmit(pin, 1, &byte);
}

}  // namespace vok

SemListTrigger::SemListTrigger(gmpi::IMpUnknown* host) : OneOfOutputsTrigger(host, kFirstOutput) {
    initializePin(kChoice, Choice, &SemListTrigger::onItemChoiceChanged);
    initializePin(kItemList, ItemList, &SemListTrigger::onUpdateItemName);
    initializePin(kItemName, ItemName);
}

void SemListTrigger::onUpdateItemName() {
    // The item at the selected position, by position; none without outputs or past the end.
    ItemName = it_enum_list(ItemList.getValue()).ItemAt(selectedPosition()).text;
}

SemIndexTrigger::SemIndexTrigger(gmpi::IMpUnknown* host) : OneOfOutputsTrigger(host, kFirstOutput) {
    initializePin(kIndex, Index, &SemIndexTrigger::onIndexChanged);
}
