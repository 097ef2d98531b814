// Autoduplicated input pins of the pin-based GUI utilities (mergers, the logic gate, the auto
// list): the host numbers them on after the fixed pins and the module makes each one the first
// time the host reports its index or a higher one.
// Ownership: the array owns the pins it made. Threading: the user-interface thread.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/storage.h"
#include "modules/common/switched_pins.h"
#include "platform/gmpi/gui_base.h"

namespace vok {

// Makes input pins until the pin of index `pinId` exists: input k (from 0) is declared under
// first + k, without a handler. Indices beyond what a pin base takes make nothing, and a pin
// that cannot be stored or declared ends the growth where it is.
template <class Pin>
void AddGuiInputsUpTo(GuiPinOwner& owner, PtrArray<Pin>& inputs, int32_t first, int32_t pinId) {
    if (pinId >= kMaxPinCount) return;
    while (first + inputs.Count() <= pinId) {
        auto pin = std::make_unique<Pin>();
        if (!inputs.Add(pin.get())) return;
        pin.release();
        int32_t const last = inputs.Count() - 1;
        if (owner.initializePin(first + last, *inputs[last]) != gmpi::MP_OK) {
            inputs.Remove(last, true);
            return;
        }
    }
}

}  // namespace vok
