/*
 * Builds the list module's pins. ReplaceAll and ArrayItemName turn the template pin into one name
 * for each item. SemGuiArrayList joins those names with commas for the item-list pin, shows the
 * chosen item's name and value, and writes an edited value back into the array. onArrayData runs
 * once from initialize and again for every array blob. A template change rebuilds only the list.
 * The handlers share busy_, so pin writes inside one do not re-enter another.
 */
#include "modules/arrays/array_list.h"

#include <string>

using vok::BusyScope;

namespace vok {

std::wstring ReplaceAll(std::wstring_view text, std::wstring_view find, std::wstring_view with) {
    // An empty search text would match at every position, so the text is returned unchanged.
    if (find.empty()) return std::wstring(text);
    std::wstring out;
    size_t from = 0;
    // Each search starts after the previous match in the original text, so matches never overlap
    // and inserted text is never searched again.
    for (size_t at = text.find(find); at != std::wstring_view::npos; at = text.find(find, from)) {
        out.append(text.substr(from, at - from));
        out.append(with);
        from = at + find.size();
    }
    out.append(text.substr(from));
    return out;
}

std::wstring ArrayItemName(std::wstring_view pattern, int32_t index, std::wstring_view valueText) {
    // <number> counts from 1 and <index> from 0. int64_t keeps index + 1 from overflowing. <value>
    // goes in last, so a value text containing "<index>" stays as it is. For example, "<number>:
    // <value>" at index 2 with value 0.5 gives "3: 0.5".
    std::wstring name = ReplaceAll(pattern, L"<number>", std::to_wstring(int64_t(index) + 1));
    name = ReplaceAll(name, L"<index>", std::to_wstring(index));
    return ReplaceAll(name, L"<value>", valueText);
}

}  // namespace vok

template <typename T, typename A>
SemGuiArrayList<T, A>::SemGuiArrayList(gmpi::IMpUnknown* host) : GuiArrayModule<T, A>(host) {
    this->initializePin(kArray, Array, &SemGuiArrayList::onArrayData);
    // A template change rebuilds only the list; the item-name pin keeps its text until the choice
    // or the array changes.
    this->initializePin(kTemplate, Template, &SemGuiArrayList::onUpdate);
    this->initializePin(kChoice, Choice, &SemGuiArrayList::onItemChoiceChanged);
    this->initializePin(kItemList, ItemList);
    this->initializePin(kItemCount, ItemCount);
    this->initializePin(kItemName, ItemName);
    this->initializePin(kItemValue, ItemValue, &SemGuiArrayList::onItemValueChanged);
}

template <typename T, typename A>
int32_t SemGuiArrayList<T, A>::initialize() {
    // Runs the array handler once, so the list, name and count are built from the pins' starting
    // values.
    onArrayData();
    return gmpi::MP_OK;
}

template <typename T, typename A>
std::wstring SemGuiArrayList<T, A>::nameOf(int32_t i) const {
    // Ref reads the item in place, so text and blob items are not copied. Outside the array it
    // gives the zero value.
    return vok::ArrayItemName(Template.getValue(), i, Element::Text(Element::Ref(this->array_, i)));
}

template <typename T, typename A>
void SemGuiArrayList<T, A>::generateList() {
    std::wstring list;
    for (int32_t i = 0; i < this->array_.Count(); ++i) {
        // For example, three items with the template "<number>" give "1,2,3".
        if (i > 0) list += L',';
        list += nameOf(i);
    }
    ItemList = list;
}

template <typename T, typename A>
void SemGuiArrayList<T, A>::generateName() {
    // When there are items but the choice is invalid, the name pin keeps its previous text.
    if (this->array_.IsEmpty())
        ItemName = std::wstring();
    else if (this->isValidIndex(Choice))
        ItemName = nameOf(Choice);
}

template <typename T, typename A>
void SemGuiArrayList<T, A>::onArrayData() {
    BusyScope busy(this->busy_);
    if (!busy.entered()) return;
    if (this->decode(Array)) {
        ItemCount = this->array_.Count();
        ItemValue = this->item(Choice);  // the zero value for an invalid choice
        generateList();
        generateName();
    } else {
        // After a failed decode, the list and name are still rebuilt from array_, while the value
        // and count are zeroed.
        generateList();
        generateName();
        ItemValue = Element::Zero();
        ItemCount = 0;
    }
}

template <typename T, typename A>
void SemGuiArrayList<T, A>::onUpdate() {
    BusyScope busy(this->busy_);
    if (!busy.entered()) return;
    generateList();
}

template <typename T, typename A>
void SemGuiArrayList<T, A>::onItemChoiceChanged() {
    BusyScope busy(this->busy_);
    if (!busy.entered() || this->array_.IsEmpty()) return;
    // An out-of-range choice keeps the old value. generateName then leaves the name alone as well.
    if (this->isValidIndex(Choice)) ItemValue = this->item(Choice);
    generateName();
}

template <typename T, typename A>
void SemGuiArrayList<T, A>::onItemValueChanged() {
    BusyScope busy(this->busy_);
    if (!busy.entered() || !this->isValidIndex(Choice)) return;
    // Store overwrites the chosen item with a copy, and publish sends the whole array on the array
    // pin while busy_ still blocks re-entry.
    Element::Store(this->array_, Choice, ItemValue.getValue());
    this->publish(Array);
}

// Explicit instantiations for the five element types.
VOK_ARRAY_MEMBERS(, SemGuiArrayList);
