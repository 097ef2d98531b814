/*
 * Implements the array indexers for the five element types. The GUI part decodes the array pin
 * into array_, shows the count and the indexed item, and writes an edited item back before
 * republishing the array. The DSP part decodes and reads only. The GUI handlers share busy_, so
 * the pin writes they make inside one handler do not re-enter another.
 */
#include "modules/arrays/array_indexers.h"

using vok::BusyScope;

// --- GUI indexer -------------------------------------------------------------------------------

template <typename T, typename A>
SemGuiArrayIndexer<T, A>::SemGuiArrayIndexer(gmpi::IMpUnknown* host) : GuiArrayModule<T, A>(host) {
    this->initializePin(kArray, Array, &SemGuiArrayIndexer::onArrayData);
    this->initializePin(kIndex, Index, &SemGuiArrayIndexer::onItemChoiceChanged);
    this->initializePin(kItemCount, ItemCount);
    this->initializePin(kItem, Item, &SemGuiArrayIndexer::onItemValueChanged);
}

template <typename T, typename A>
void SemGuiArrayIndexer<T, A>::onArrayData() {
    BusyScope busy(this->busy_);
    if (!busy.entered()) return;
    if (this->decode(Array)) {
        ItemCount = this->array_.Count();
        Item = this->item(Index);  // the zero value for an invalid index
    } else {
        // For a blob that does not decode, the item and the count are zeroed.
        Item = Element::Zero();
        ItemCount = 0;
    }
}

template <typename T, typename A>
void SemGuiArrayIndexer<T, A>::onItemChoiceChanged() {
    BusyScope busy(this->busy_);
    // With an empty array, the item pin keeps its value.
    if (!busy.entered() || this->array_.IsEmpty()) return;
    Item = this->item(Index);
}

template <typename T, typename A>
void SemGuiArrayIndexer<T, A>::onItemValueChanged() {
    BusyScope busy(this->busy_);
    // An edit under an invalid index is ignored, so writing never adds an item past the end.
    if (!busy.entered() || !this->isValidIndex(Index)) return;
    // Store overwrites the existing item with a copy. publish then sends the whole array on the
    // array pin, and any callback that write causes is stopped by busy_.
    Element::Store(this->array_, Index, Item.getValue());
    this->publish(Array);
}

// --- DSP indexer -------------------------------------------------------------------------------

template <typename T, typename A>
SemDspArrayIndexer<T, A>::SemDspArrayIndexer(gmpi::IMpUnknown* host) : MpBase(host) {
    // A compile-time check that A is the array type T's traits use, since Decode and At take that
    // type.
    static_assert(std::is_same_v<A, typename Element::Array>, "A is the element array of T");
    initializePin(kArray, Array);
    initializePin(kIndex, Index);
    initializePin(kItemCount, ItemCount);
    initializePin(kItem, Item);
}

template <typename T, typename A>
void SemDspArrayIndexer<T, A>::onSetPins() {
    // The array is handled before the index, so when both change in one call the item is read from
    // the new array.
    if (Array.isUpdated()) {
        if (Element::Decode(Array.getValue(), array_)) {
            ItemCount = array_.Count();
            // At gives the zero value outside the array, so no index check is needed here.
            Item = Element::At(array_, Index);
        } else {
            Item = Element::Zero();
            ItemCount = 0;
        }
    }
    // An index change alone reads the item again from the array decoded last.
    if (Index.isUpdated()) Item = isValidIndex(Index) ? Element::At(array_, Index) : Element::Zero();
}

// Explicit instantiations for the five element types, matching the extern declarations of the
// header.
VOK_ARRAY_MEMBERS(, SemGuiArrayIndexer);
VOK_ARRAY_MEMBERS(, SemDspArrayIndexer);
