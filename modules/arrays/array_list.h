// SemGuiArrayList ("VokArrayListGuiFloat" ... Int, Bool, String, Blob): an array as a list text
// for a list control, one name per element built from a name template, with the count, the name
// and value of the chosen item, and a value set on the item pin written back into the array.
//
// Names: in the template every "<number>" becomes the item's position from 1, then every
// "<index>" its index from 0, then every "<value>" the text of its value ("%g", decimal,
// "true"/"false", the text itself, "Data??" for a blob). Placeholders match exactly, in lower
// case, left to right; inserted text is not searched again. Names are built on the wide text, so
// every character of template and value survives. The list joins the names with "," (no space);
// names are not escaped.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "modules/arrays/array_module.h"

namespace vok {

// Every occurrence of `find` (not empty) replaced by `with`, left to right, the search resuming
// after the inserted text.
std::wstring ReplaceAll(std::wstring_view text, std::wstring_view find, std::wstring_view with);

// The name of item `index` under the template.
std::wstring ArrayItemName(std::wstring_view pattern, int32_t index, std::wstring_view valueText);

}  // namespace vok

// Pins: the array, the name template, the item choice, the item list (out), the item count
// (out), the chosen item's name (out), the chosen item's value (in and out).
template <typename T, typename A>
class SemGuiArrayList final : public GuiArrayModule<T, A> {
    using Element = vok::ArrayElement<T>;

public:
    enum Pin : int32_t { kArray, kTemplate, kChoice, kItemList, kItemCount, kItemName, kItemValue, kPinCount };

    explicit SemGuiArrayList(gmpi::IMpUnknown* host);

    int32_t initialize() override;
    void onArrayData();
    void onUpdate();
    void onItemChoiceChanged();
    void onItemValueChanged();

private:
    std::wstring nameOf(int32_t i) const;
    void generateList();
    void generateName();

    BlobGuiPin Array;
    TextGuiPin Template;
    IntGuiPin Choice;
    TextGuiPin ItemList;
    IntGuiPin ItemCount;
    TextGuiPin ItemName;
    MpGuiPin<T> ItemValue;
};

VOK_ARRAY_MEMBERS(extern, SemGuiArrayList);
