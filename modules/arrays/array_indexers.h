// The array indexers: one element of an array picked by its index, and the array's count, in
// five members each (Float, Int, Bool, String, Blob). An index outside the array (or an empty
// or undecodable array) gives the element type's zero value.
//
//   SemGuiArrayIndexer ("VokArrayIndexerGuiFloat" ...), pin-based GUI part: a value set on the
//     item pin under a valid index is written into the array, which is republished.
//   SemDspArrayIndexer ("VokArrayIndexerDspFloat" ...), DSP part: reads only; its outputs send
//     when they change, at the current block position.
#pragma once

#include <cstdint>

#include "modules/arrays/array_module.h"
#include "platform/gmpi/mp_base.h"

// Pins: the array, the index, the item count (out), the item value (in and out).
template <typename T, typename A>
class SemGuiArrayIndexer final : public GuiArrayModule<T, A> {
    using Element = vok::ArrayElement<T>;

public:
    enum Pin : int32_t { kArray, kIndex, kItemCount, kItem, kPinCount };

    explicit SemGuiArrayIndexer(gmpi::IMpUnknown* host);

    void onArrayData();
    void onItemChoiceChanged();
    void onItemValueChanged();

private:
    BlobGuiPin Array;
    IntGuiPin Index;
    IntGuiPin ItemCount;
    MpGuiPin<T> Item;
};

// Pins: the array, the index, the item count (out), the item value (out).
template <typename T, typename A>
class SemDspArrayIndexer final : public MpBase {
    using Element = vok::ArrayElement<T>;

public:
    enum Pin : int32_t { kArray, kIndex, kItemCount, kItem, kPinCount };

    explicit SemDspArrayIndexer(gmpi::IMpUnknown* host);

    void onSetPins() override;

private:
    bool isValidIndex(int32_t i) const { return i >= 0 && i < array_.Count(); }

    BlobInPin Array;
    IntInPin Index;
    IntOutPin ItemCount;
    ValueOutPin<T> Item;
    A array_;
};

VOK_ARRAY_MEMBERS(extern, SemGuiArrayIndexer);
VOK_ARRAY_MEMBERS(extern, SemDspArrayIndexer);
