// What the patch-memory tests share: a GUI pin's value read from the part, a change test that
// counts a NaN as equal to a NaN (as the GUI pins do), and distinct values for each pin type.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/gmpi/gui_base.h"
#include "platform/host/gui_host.h"
#include "platform/host/host_services.h"
#include "support/hosts.h"

namespace patcht {

using vok::host::Bytes;

// The bytes a GUI part's pin holds.
inline Bytes PinBytes(vok::host::GuiHost& host, int32_t pin) {
    auto* owner = dynamic_cast<GuiPinOwner*>(host.part());
    MpGuiPinBase* found = owner != nullptr ? owner->getPin(pin) : nullptr;
    if (found == nullptr) {
        ADD_FAILURE() << "no pin " << pin;
        return {};
    }
    auto const* bytes = static_cast<unsigned char const*>(found->rawData());
    return found->rawSize() > 0 ? Bytes(bytes, bytes + found->rawSize()) : Bytes{};
}

template <typename T>
T PinValue(vok::host::GuiHost& host, int32_t pin) {
    return vok::host::DecodeValue<T>(PinBytes(host, pin)).value_or(gmpi::PinTraits<T>::zero());
}

inline int32_t GuiDatatype(vok::host::GuiHost& host, int32_t pin) {
    gmpi::PinInfo info{};
    auto* ui = dynamic_cast<MpGuiBase*>(host.part());
    if (ui == nullptr || ui->getPinInfo(pin, &info) != gmpi::MP_OK) return -1;
    return info.datatype;
}

// Two values of a pin type are the same value: by the type's change test, a float NaN equal to
// a NaN and +0 equal to -0.
inline bool SameValue(int32_t datatype, Bytes const& a, Bytes const& b) {
    if (datatype == gmpi::MP_FLOAT32 && a.size() == 4 && b.size() == 4) {
        float x, y;
        std::memcpy(&x, a.data(), 4);
        std::memcpy(&y, b.data(), 4);
        return x == y || (std::isnan(x) && std::isnan(y));
    }
    return a == b;
}

// A value of the pin type that differs from its zero.
inline Bytes SomeValue(int32_t datatype, int seed = 1) {
    switch (datatype) {
        case gmpi::MP_FLOAT32: return vok::host::EncodeValue(1.5f * float(seed));
        case gmpi::MP_INT32:
        case gmpi::MP_ENUM: return vok::host::EncodeValue(int32_t(7 * seed));
        case gmpi::MP_BOOL: return vok::host::EncodeValue(true);
        case gmpi::MP_STRING: return vok::host::EncodeValue(std::wstring(L"text ") + std::to_wstring(seed));
        case gmpi::MP_BLOB: return Bytes{1, 2, 3, static_cast<unsigned char>(seed)};
        default: ADD_FAILURE() << "no value for data type " << datatype; return {};
    }
}

// A pin on the host side and its partner of the same role and type on the module side.
struct Relay {
    int32_t patchPin;
    int32_t pin;
    int32_t datatype;
};

// On a fresh part for each direction: a value given to one pin of the relay is sent on its
// partner and nowhere else (but on the pin alsoSent, when given), and given again sends nothing.
inline void ExpectRelay(std::wstring_view id, Relay relay, int32_t alsoSent = -1) {
    for (bool fromHost : {true, false}) {
        int32_t const from = fromHost ? relay.patchPin : relay.pin;
        int32_t const to = fromHost ? relay.pin : relay.patchPin;
        SCOPED_TRACE("pin " + std::to_string(from));
        auto host = vokt::Gui(id);
        ASSERT_EQ(GuiDatatype(host, from), relay.datatype);
        ASSERT_EQ(GuiDatatype(host, to), relay.datatype);
        Bytes const value = SomeValue(relay.datatype);
        host.setRaw(from, value);
        ASSERT_FALSE(host.transmits().empty());
        EXPECT_EQ(host.transmits()[0].pin, to);
        EXPECT_EQ(host.transmits()[0].bytes, value);
        size_t const sent = host.transmits().size();
        for (size_t k = 1; k < sent; ++k) EXPECT_EQ(host.transmits()[k].pin, alsoSent);
        host.setRaw(from, value);
        EXPECT_EQ(host.transmits().size(), sent);
    }
}

}  // namespace patcht
