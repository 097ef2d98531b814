// The array accessors: every element of an array on a pin of its own, in five members each
// (Float, Int, Bool, String, Blob). The host duplicates the element pin; the module learns how
// many element pins the instance has from the host's pin count (less the two fixed pins, at most
// kMaxElementPins).
//
//   SemGuiArrayAccessor ("VokArrayAccessorGuiFloat" ...), pin-based GUI part: element pins show
//     the elements (the default where there is none); a value the host sets on an element pin
//     that shows an element is written back and the whole array republished. The array never
//     grows this way.
//   SemDspArrayAccessor ("VokArrayAccessorDspFloat" ...), DSP part: element outputs without pin
//     objects, sent through the host's set-pin at the current block position, all of them (in
//     ascending order) whenever the array or the default receives a value.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "modules/arrays/array_module.h"
#include "platform/gmpi/mp_base.h"

// Pins: the array, the default value, then the element pins (2 + i shows element i).
template <typename T, typename A>
class SemGuiArrayAccessor final : public GuiArrayModule<T, A> {
    using Element = vok::ArrayElement<T>;

public:
    enum Pin : int32_t { kArray, kDefault, kPinCount, kFirstElement = kPinCount };

    explicit SemGuiArrayAccessor(gmpi::IMpUnknown* host);

    // Makes the element pins (once), then shows the array.
    int32_t initialize() override;
    // Stores the value; for an element pin that shows an element, writes it back and publishes.
    int32_t setPin(int32_t pinIndex, int32_t voice, int32_t size, void const* data) override;
    void onArrayData();
    void onDefaultValue();

private:
    int32_t elementPins() const { return int32_t(elements_.size()); }

    BlobGuiPin Array;
    MpGuiPin<T> Default;
    std::vector<std::unique_ptr<MpGuiPin<T>>> elements_;
};

// Pins: the array, the default value, then the element outputs (2 + i carries element i).
template <typename T, typename A>
class SemDspArrayAccessor final : public MpBase {
    using Element = vok::ArrayElement<T>;

public:
    enum Pin : int32_t { kArray, kDefault, kPinCount, kFirstElement = kPinCount };

    explicit SemDspArrayAccessor(gmpi::IMpUnknown* host);

    // Learns the element output count from the host's pin iterator (none when it has none).
    int32_t open() override;
    void onSetPins() override;

private:
    void send(int32_t i, T const& value);

    BlobInPin Array;
    ValueInPin<T> Default;
    int32_t elementOutputs_ = 0;
};

VOK_ARRAY_MEMBERS(extern, SemGuiArrayAccessor);
VOK_ARRAY_MEMBERS(extern, SemDspArrayAccessor);
