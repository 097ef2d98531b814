/*
 * Keeps the pin table of pin-based GUI parts and binds such a part to its host. bindPin grows the
 * slot vector up to the index and writes the owner and index back into the pin. setPin and
 * notifyPin find the pin by that index. A pin sends through its owner's pinTransmit, which reaches
 * the host that setHost stored.
 */
#include "platform/gmpi/gui_base.h"

namespace {
// Autoduplicated pins stay far below this; larger indices are refused.
constexpr int32_t kMaxPins = 1 << 16;
}  // namespace

// The pin sends under its own index as voice 0; a pin never bound has no owner and sends nothing.
void MpGuiPinBase::pinTransmit(int32_t size, void const* data) {
    if (owner_ != nullptr) owner_->pinTransmit(index_, size, data, 0);
}

gmpi::ReturnCode GuiPinOwner::bindPin(int32_t index, MpGuiPinBase& pin, Slot slot) {
    // Refused: a negative index, one at or above 65536, or a pin already bound to an owner.
    if (index < 0 || index >= kMaxPins || pin.owner_ != nullptr) return gmpi::MP_FAIL;
    // Example: binding index 5 into an empty table resizes it to 6, leaving slots 0 to 4 without a
    // pin, so getPinSlotCount answers 6.
    if (size_t(index) >= slots_.size()) slots_.resize(size_t(index) + 1);
    if (slots_[size_t(index)].pin != nullptr) return gmpi::MP_FAIL;
    slot.pin = &pin;
    // The caller's slot brings the handler; only the pin pointer is filled in here.
    slots_[size_t(index)] = slot;
    pin.owner_ = this;
    pin.index_ = index;
    return gmpi::MP_OK;
}

MpGuiPinBase* GuiPinOwner::getPin(int32_t index) const {
    return index >= 0 && size_t(index) < slots_.size() ? slots_[size_t(index)].pin : nullptr;
}

gmpi::ReturnCode GuiPinOwner::setPin(int32_t pinIndex, int32_t voice, int32_t size, void const* data) {
    MpGuiPinBase* pin = getPin(pinIndex);
    // The changed flag returned by set is ignored, so notifyPin runs the handler whether or not
    // the value changed.
    if (pin == nullptr) return gmpi::MP_UNHANDLED;
    pin->set(voice, size, data);
    return gmpi::MP_OK;
}

gmpi::ReturnCode GuiPinOwner::notifyPin(int32_t pinIndex, int32_t voice) {
    if (getPin(pinIndex) == nullptr) return gmpi::MP_UNHANDLED;
    // A copy: the handler may declare pins, which can move the table.
    Slot slot = slots_[size_t(pinIndex)];
    // Each initializePin overload fills at most one of the two handlers, so at most one of these
    // calls runs for a slot.
    if (slot.handler) slot.handler(this);
    if (slot.voiceHandler) slot.voiceHandler(this, voice);
    return gmpi::MP_OK;
}

gmpi::ReturnCode GuiPinOwner::pinTransmit(int32_t pinIndex, int32_t size, void const* data, int32_t voice) {
    // Before a host is set, every transmit fails.
    if (transmitHost_ == nullptr) return gmpi::MP_FAIL;
    return transmitHost_->pinTransmit(pinIndex, size, data, voice);
}

MpGuiBase::MpGuiBase(gmpi::IMpUnknown* host) {
    // Called qualified, so this class's own setHost runs.
    if (host != nullptr) MpGuiBase::setHost(host);
}

MpGuiBase::~MpGuiBase() {
    if (host_ != nullptr) host_->release();
}

gmpi::ReturnCode MpGuiBase::queryInterface(gmpi::MpGuid const& iid, void** returnInterface) {
    return gmpi::OfferInterface<gmpi::IMpUserInterface>(this, gmpi::MP_IID_GUI_PLUGIN, iid, returnInterface);
}

int32_t MpGuiBase::release() { return refs_.releaseOwner(this); }

gmpi::ReturnCode MpGuiBase::setHost(gmpi::IMpUnknown* host) {
    auto* uiHost = gmpi::QueryInterfaceAs<gmpi::IMpUserInterfaceHost>(host, gmpi::MP_IID_UI_HOST);
    // A host without the user-interface interface is refused and the current host is kept.
    if (host != nullptr && uiHost == nullptr) return gmpi::MP_NOSUPPORT;
    if (host_ != nullptr) host_->release();
    host_ = uiHost;
    // Pin transmission borrows host_'s reference.
    setTransmitHost(host_);
    return gmpi::MP_OK;
}

gmpi::ReturnCode MpGuiBase::getPinInfo(int32_t pinIndex, gmpi::PinInfo* info) {
    MpGuiPinBase* pin = getPin(pinIndex);
    if (pin == nullptr || info == nullptr) return gmpi::MP_FAIL;
    *info = gmpi::PinInfo{gmpi::MP_IN, pin->getDatatype()};
    return gmpi::MP_OK;
}
