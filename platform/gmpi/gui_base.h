// GuiPinOwner and MpGuiBase: the base of every pin-based GUI part. The owner keeps the pins by
// index with their handlers; the host stores a value with setPin, then runs the handler with notifyPin.
// Ownership: created holding one reference, deleted by its last release; holds one reference to
// its host. Threading: the user-interface thread, one call at a time.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gmpi/gui_pins.h"
#include "platform/gmpi/member_call.h"
#include "platform/gmpi/user_interface.h"

class GuiPinOwner {
public:
    GuiPinOwner() = default;
    GuiPinOwner(GuiPinOwner const&) = delete;
    GuiPinOwner& operator=(GuiPinOwner const&) = delete;
    virtual ~GuiPinOwner() = default;

    // Declares a pin under its index, with a handler (a member function without arguments, or
    // taking the voice for per-voice pins) or without. In the constructor in index order, or later
    // for autoduplicated pins; a taken or negative index is refused.
    gmpi::ReturnCode initializePin(int32_t index, MpGuiPinBase& pin) { return bindPin(index, pin, Slot{}); }
    template <class Module>
    gmpi::ReturnCode initializePin(int32_t index, MpGuiPinBase& pin, void (Module::*handler)()) {
        return bindPin(index, pin, Slot{nullptr, handler, {}});
    }
    template <class Module>
    gmpi::ReturnCode initializePin(int32_t index, MpGuiPinBase& pin, void (Module::*handler)(int32_t voice)) {
        return bindPin(index, pin, Slot{nullptr, {}, handler});
    }

    // Stores the value in the pin of that index: MP_OK, or MP_UNHANDLED when there is none.
    // Overrides may make the pin first or read the raw bytes themselves.
    virtual gmpi::ReturnCode setPin(int32_t pinIndex, int32_t voice, int32_t size, void const* data);
    // Runs the pin's handler (a pin without one only stores).
    virtual gmpi::ReturnCode notifyPin(int32_t pinIndex, int32_t voice);

    // Sends a value to the host, also for an index without a pin object.
    gmpi::ReturnCode pinTransmit(int32_t pinIndex, int32_t size, void const* data, int32_t voice = 0);

    MpGuiPinBase* getPin(int32_t index) const;
    // One more than the highest index declared.
    int32_t getPinSlotCount() const { return int32_t(slots_.size()); }

protected:
    // The host that pinTransmit reaches; kept by the derived base, which holds the reference.
    void setTransmitHost(gmpi::IMpUserInterfaceHost* host) { transmitHost_ = host; }

private:
    struct Slot {
        MpGuiPinBase* pin = nullptr;
        gmpi::MemberCall<GuiPinOwner> handler;
        gmpi::MemberCall<GuiPinOwner, int32_t> voiceHandler;  // per-voice pins
    };

    gmpi::ReturnCode bindPin(int32_t index, MpGuiPinBase& pin, Slot slot);

    std::vector<Slot> slots_;
    gmpi::IMpUserInterfaceHost* transmitHost_ = nullptr;
};

class MpGuiBase : public gmpi::IMpUserInterface, public GuiPinOwner {
public:
    // The create function passes null: the host arrives through setHost.
    explicit MpGuiBase(gmpi::IMpUnknown* host);
    virtual ~MpGuiBase();

    // The host; null until setHost.
    gmpi::IMpUserInterfaceHost* getHost() const { return host_; }

    // Once after the first values; the base does nothing.
    gmpi::ReturnCode initialize() override { return gmpi::MP_OK; }
    gmpi::ReturnCode setPin(int32_t pinIndex, int32_t voice, int32_t size, void const* data) override {
        return GuiPinOwner::setPin(pinIndex, voice, size, data);
    }
    gmpi::ReturnCode notifyPin(int32_t pinIndex, int32_t voice) override {
        return GuiPinOwner::notifyPin(pinIndex, voice);
    }

    // IMpUnknown
    gmpi::ReturnCode queryInterface(gmpi::MpGuid const& iid, void** returnInterface) override;
    int32_t addRef() override { return refs_.add(); }
    int32_t release() override;

    // IMpUserInterface
    gmpi::ReturnCode setHost(gmpi::IMpUnknown* host) override;
    int32_t getPinSlots() override { return getPinSlotCount(); }
    gmpi::ReturnCode getPinInfo(int32_t pinIndex, gmpi::PinInfo* info) override;

private:
    gmpi::RefCount refs_;
    gmpi::IMpUserInterfaceHost* host_ = nullptr;
};
