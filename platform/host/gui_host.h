// GuiHost: drives one pin-based GUI part as a host would, for tests. Each value it delivers is
// stored with setPin and then handed to the pin's handler with notifyPin; it records every value
// the part transmits and can echo each one straight back, as hosts that report values do. What
// the part does wrong is a protocol error (protocol_errors.h), reported when the host goes unless
// the test expects it.
// GuiPinDelivery is that pin traffic on its own, shared with the graphics host (gfx_host.h): it
// delivers, checks and records transmits, echoes, and joins a pin of one part to a pin of another
// so that what one transmits is delivered to the other.
// Ownership: the host holds the part's reference and releases it at destruction; a delivery
// points at its part, which its host keeps alive; joins are undone when either side goes.
// Threading: one thread (the part's user-interface thread).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gmpi/user_interface.h"
#include "platform/host/host_services.h"
#include "platform/host/protocol_errors.h"

namespace vok::host {

struct GuiHostOptions {
    int32_t pinCount = -1;  // what the pin-count query reports; -1: the pins the part declares
    bool echo = false;      // report every transmitted value straight back to the part
    Resolver resolver{};    // null: every non-empty name resolves to itself
};

struct Transmit {
    int32_t pin;
    int32_t voice;
    Bytes bytes;
};

class GuiPinDelivery {
public:
    using ErrorSink = std::function<void(std::string)>;

    GuiPinDelivery(ErrorSink error, bool echo, int32_t pinCount) : error_(std::move(error)), echo_(echo), pinCount_(pinCount) {}
    ~GuiPinDelivery();
    GuiPinDelivery(GuiPinDelivery const&) = delete;
    GuiPinDelivery& operator=(GuiPinDelivery const&) = delete;

    // The part whose pins this delivers to (null: none); notes the pins it declares now.
    void attach(gmpi::IMpUserInterface* part);
    bool attached() const { return part_ != nullptr; }

    // setPin, then notifyPin; answers what setPin answered.
    gmpi::ReturnCode deliver(int32_t pin, int32_t voice, Bytes bytes);
    // A value the part sends: checked (pin within the count, size fit for the pin's type),
    // recorded, echoed when asked, and delivered to the joined pins.
    gmpi::ReturnCode transmit(int32_t pinIndex, int32_t size, void const* data, int32_t voice);
    // What the pin-count query answers.
    int32_t pinCount() const;

    // From now on what one side transmits on its pin is delivered to the other's pin.
    static void Join(GuiPinDelivery& a, int32_t pinA, GuiPinDelivery& b, int32_t pinB);

    std::vector<Transmit> const& transmits() const { return transmits_; }
    std::vector<Transmit> transmits(int32_t pin) const;
    void clearTransmits() { transmits_.clear(); }
    // The pin's value as the host knows it: the last one delivered or transmitted, if any.
    Bytes const* value(int32_t pin) const;

private:
    struct Link {
        int32_t pin;
        GuiPinDelivery* other;
        int32_t otherPin;
    };
    void forward(int32_t pin, int32_t voice, Bytes const& value);

    ErrorSink error_;
    bool echo_;
    int32_t pinCount_;
    gmpi::IMpUserInterface* part_ = nullptr;
    int32_t declaredAtAttach_ = 0;
    std::vector<Transmit> transmits_;
    std::map<int32_t, Bytes> values_;
    std::vector<Link> links_;
};

// The host side of resource resolution: the UTF-8 name through the resolver (null: every
// non-empty name resolves to itself), MP_OK with the NUL-terminated UTF-8 path in out (at most
// maxBytes bytes in all), else MP_FAIL with out untouched, also when the path does not fit.
gmpi::ReturnCode ResolveResourceInto(Resolver const& resolver, char const* name, int32_t maxBytes, char* out);

class GuiHost final : public ProtocolErrors, public gmpi::IMpUserInterfaceHost {
public:
    // Creates the part by identifier (kind 1) through the factory entry.
    GuiHost(FactoryEntry factory, std::wstring_view id, GuiHostOptions options = {});
    // Drives a part made elsewhere, taking over its one reference.
    explicit GuiHost(gmpi::IMpUnknown* part, GuiHostOptions options = {});
    ~GuiHost();
    GuiHost(GuiHost const&) = delete;
    GuiHost& operator=(GuiHost const&) = delete;

    bool ok() const { return ui_ != nullptr; }
    gmpi::IMpUnknown* part() const { return part_; }
    template <class Module>
    Module* module() const { return dynamic_cast<Module*>(part_); }

    // Delivers a value (setPin, then notifyPin); answers what setPin answered.
    template <typename T>
    gmpi::ReturnCode set(int32_t pin, T const& value, int32_t voice = 0) {
        return deliver(pin, voice, EncodeValue(value));
    }
    gmpi::ReturnCode set(int32_t pin, wchar_t const* text, int32_t voice = 0) { return set(pin, std::wstring(text), voice); }
    // Bytes as they are (for the part's handling of malformed values).
    gmpi::ReturnCode setRaw(int32_t pin, Bytes bytes, int32_t voice = 0) { return deliver(pin, voice, std::move(bytes)); }
    gmpi::ReturnCode initialize();

    // Every value the part transmitted, in order.
    std::vector<Transmit> const& transmits() const { return pins_.transmits(); }
    std::vector<Transmit> transmits(int32_t pin) const { return pins_.transmits(pin); }
    void clearTransmits() { pins_.clearTransmits(); }
    template <typename T>
    std::vector<T> transmitted(int32_t pin) const {
        std::vector<T> decoded;
        for (Transmit const& t : transmits(pin))
            if (auto value = DecodeValue<T>(t.bytes)) decoded.push_back(std::move(*value));
        return decoded;
    }
    // The pin's value as the host knows it: the last one delivered or transmitted (zero at first).
    template <typename T>
    T value(int32_t pin) const {
        Bytes const* bytes = pins_.value(pin);
        if (bytes == nullptr) return gmpi::PinTraits<T>::zero();
        return DecodeValue<T>(*bytes).value_or(gmpi::PinTraits<T>::zero());
    }
    // The pin traffic, to join it to another host's (GuiPinDelivery::Join).
    GuiPinDelivery& pins() { return pins_; }

    // IMpUnknown
    gmpi::ReturnCode queryInterface(gmpi::MpGuid const& iid, void** returnInterface) override;
    int32_t addRef() override { return ++refs_; }
    int32_t release() override { return --refs_; }
    // IMpUserInterfaceHost
    gmpi::ReturnCode pinTransmit(int32_t pinIndex, int32_t size, void const* data, int32_t voice) override;
    gmpi::ReturnCode getPinCount(int32_t& count) override;
    gmpi::ReturnCode resolveFilename(wchar_t const* shortName, int32_t maxChars, wchar_t* returnFullName) override;
    gmpi::ReturnCode resolveResource(char const* resourceName, char const* resourceType, int32_t maxBytes,
                                     char* returnPath) override;

private:
    void adopt(gmpi::IMpUnknown* part);
    gmpi::ReturnCode deliver(int32_t pin, int32_t voice, Bytes bytes);

    GuiHostOptions options_;
    std::string label_ = "GuiHost";
    int32_t refs_ = 1;
    gmpi::IMpUnknown* part_ = nullptr;
    gmpi::IMpUserInterface* ui_ = nullptr;
    GuiPinDelivery pins_;
};

}  // namespace vok::host
