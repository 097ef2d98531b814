// The pins of pin-based GUI parts: MpGuiPinBase, MpGuiPin<T> for the five value types, StringGuiPin.
// Ownership: a pin is a member of its module, keeps its address and is declared with
// initializePin. Threading: the user-interface thread.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>

#include "platform/gmpi/blob.h"
#include "platform/gmpi/pin_traits.h"

class GuiPinOwner;

namespace gmpi {

// The change test of GUI pins: the value type's own, except that a float NaN counts as unchanged
// when the pin already holds a NaN (+0 and -0 stay equal). Two GUI pins that relay to each other
// without a busy flag rely on it: a value that comes back to a pin holding it sends nothing, so
// every echo ends, a NaN's too.
template <typename T>
bool GuiValueUnchanged(T const& held, T const& value) {
    if constexpr (std::is_same_v<T, float>) {
        return held == value || (held != held && value != value);
    } else {
        return PinTraits<T>::equal(held, value);
    }
}

}  // namespace gmpi

class MpGuiPinBase {
public:
    MpGuiPinBase() = default;
    MpGuiPinBase(MpGuiPinBase const&) = delete;
    MpGuiPinBase& operator=(MpGuiPinBase const&) = delete;
    virtual ~MpGuiPinBase() = default;

    int32_t getIndex() const { return index_; }
    GuiPinOwner* getOwner() const { return owner_; }

    // The host's value for a voice: stores it and answers whether it changed. Bytes of the
    // wrong size for the pin's type change nothing.
    virtual bool set(int32_t voice, int32_t size, void const* data) = 0;
    virtual int32_t getDatatype() const = 0;
    // The value's bytes as they travel.
    virtual int32_t rawSize() const = 0;
    virtual void const* rawData() const = 0;

protected:
    // Sends bytes on this pin to the host (voice 0); nothing before the pin is declared.
    void pinTransmit(int32_t size, void const* data);

private:
    friend class GuiPinOwner;
    GuiPinOwner* owner_ = nullptr;
    int32_t index_ = -1;
};

// A value pin: T is float, int, bool, std::wstring or MpBlob; Datatype 0 list, 1 text, 4 bool,
// 6 float, 8 int, 10 blob (by default the value type's own).
template <typename T, int32_t Datatype = gmpi::PinTraits<T>::datatype>
class MpGuiPin : public MpGuiPinBase {
    using Traits = gmpi::PinTraits<T>;

public:
    MpGuiPin() : value_(Traits::zero()) {}

    T const& getValue() const { return value_; }
    operator T const&() const { return value_; }

    // Stores the value and transmits it only when it differs (float by value, a NaN equal to a
    // NaN; text and blob by length and content). Never runs the module's own handler.
    MpGuiPin& operator=(T const& value) {
        setValue(value);
        return *this;
    }
    void setValue(T const& value) {
        if (gmpi::GuiValueUnchanged(value_, value)) return;
        value_ = value;
        sendPinUpdate();
    }
    // Transmits the value held, without the change test.
    void sendPinUpdate() { pinTransmit(Traits::size(value_), Traits::data(value_)); }

    bool set(int32_t, int32_t size, void const* data) override {
        T value = Traits::zero();
        if (!Traits::decode(data, size, value) || gmpi::GuiValueUnchanged(value_, value)) return false;
        value_ = std::move(value);
        return true;
    }
    int32_t getDatatype() const override { return Datatype; }
    int32_t rawSize() const override { return Traits::size(value_); }
    void const* rawData() const override { return Traits::data(value_); }

protected:
    T value_;
};

// The text pin.
class StringGuiPin : public MpGuiPin<std::wstring> {
public:
    using MpGuiPin<std::wstring>::operator=;
};

// The short names modules declare their pins with (a GUI pin carries values both ways).
using FloatGuiPin = MpGuiPin<float>;
using IntGuiPin = MpGuiPin<int>;
using BoolGuiPin = MpGuiPin<bool>;
using ListGuiPin = MpGuiPin<int, gmpi::MP_ENUM>;
using TextGuiPin = StringGuiPin;
using BlobGuiPin = MpGuiPin<MpBlob>;
