/*
 * Gives the text an array list shows for one element value, with one function for each element
 * type.
 */
#include "modules/arrays/array_element.h"

#include "foundation/text.h"

namespace vok {

std::wstring ArrayElement<float>::Text(float value) {
    wchar_t text[vok::Text::kDoubleTextSize];
    vok::Text::FromValue(value, -1, text);
    return text;
}

std::wstring ArrayElement<int>::Text(int value) {
    wchar_t text[vok::Text::kIntegerTextSize];
    vok::Text::FromValue(value, text);
    return text;
}

std::wstring ArrayElement<bool>::Text(bool value) { return value ? L"true" : L"false"; }

std::wstring ArrayElement<std::wstring>::Text(std::wstring const& value) { return value; }

// Every blob shows the same text, whatever its bytes.
std::wstring ArrayElement<MpBlob>::Text(MpBlob const&) { return L"Data??"; }

}  // namespace vok
