// MpGuiArrayPin<T, Voices>: a GUI input pin that keeps one value per voice of a polyphonic
// patch, for T = MpBlob (data type 10) and T = float (data type 6). The host stores a voice's
// value with set, then runs the holder's per-voice handler; the holder reads the voice through
// rawSize and rawData. The pin only receives.
//
// Voices outside 0 .. Voices-1 are ignored: set answers false, rawSize 0, rawData null. A float
// value whose size is not 4 is refused. Float slots start at 0.0, blob slots empty.
// Ownership: a member of its module; the blob slots own their bytes.
// Threading: the user-interface thread.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "platform/gmpi/blob.h"
#include "platform/gmpi/gui_pins.h"
#include "platform/gmpi/pin_traits.h"

template <typename T, int32_t Voices>
class MpGuiArrayPin : public MpGuiPinBase {
    static_assert(std::is_same_v<T, MpBlob> || std::is_same_v<T, float>, "a per-voice pin holds blobs or floats");
    static_assert(Voices > 0);

public:
    MpGuiArrayPin() = default;

    static constexpr bool isVoice(int32_t voice) { return voice >= 0 && voice < Voices; }

    bool set(int32_t voice, int32_t size, void const* data) override { return setValueRaw(voice, size, data); }
    int32_t getDatatype() const override { return gmpi::PinTraits<T>::datatype; }
    // The single-value view of the base: voice 0.
    int32_t rawSize() const override { return rawSize(0); }
    void const* rawData() const override { return rawData(0); }

    // Stores one voice's value and answers whether it changed: blobs by size and bytes, floats
    // bitwise (0.0 and -0.0 differ, a NaN equals the same NaN).
    virtual bool setValueRaw(int32_t voice, int32_t size, void const* data) {
        if (!isVoice(voice) || size < 0 || (size > 0 && data == nullptr)) return false;
        T& slot = slots_[size_t(voice)];
        if constexpr (std::is_same_v<T, float>) {
            if (size != 4 || std::memcmp(&slot, data, 4) == 0) return false;
            std::memcpy(&slot, data, 4);
        } else {
            if (size == slot.getSize() && (size == 0 || std::memcmp(slot.getData(), data, size_t(size)) == 0))
                return false;
            slot.setValueRaw(size, data);
        }
        return true;
    }
    // The voice's value in bytes: a blob's size, 4 for a float; 0 for a voice out of range.
    virtual int32_t rawSize(int32_t voice) const {
        if (!isVoice(voice)) return 0;
        return gmpi::PinTraits<T>::size(slots_[size_t(voice)]);
    }
    // The voice's bytes: a blob's data (null while empty), the address of a float; null for a
    // voice out of range.
    virtual void const* rawData(int32_t voice) const {
        if (!isVoice(voice)) return nullptr;
        return gmpi::PinTraits<T>::data(slots_[size_t(voice)]);
    }

private:
    std::array<T, size_t(Voices)> slots_{};
};

extern template class MpGuiArrayPin<MpBlob, 128>;
extern template class MpGuiArrayPin<float, 128>;
