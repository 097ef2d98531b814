/*
 * Converts between wide pin text and the 8-bit String, refusing any wide text the String could not
 * hold whole, and cuts a path text to its parent by its last slash.
 */
#include "modules/logic/file_text.h"

#include <cstdint>

namespace vok {

std::optional<String> WholePinText(std::wstring const& text) {
    for (wchar_t c : text) {
        auto const code = static_cast<uint32_t>(c);
        // A NUL would end the 8-bit text early, and a code above 0xFF has no 8-bit form, so either
        // one refuses the whole text instead of cutting it.
        if (code == 0 || code > 0xFF) return std::nullopt;
    }
    return String(text.c_str());
}

std::optional<String> WholePinText(wchar_t const* text) {
    // A null pointer counts as the empty text: it gives an empty String, not nullopt.
    return text == nullptr ? std::optional<String>(String()) : WholePinText(std::wstring(text));
}

std::wstring PinTextOf(String const& text) {
    return std::wstring(static_cast<wchar_t const*>(text));
}

}  // namespace vok

namespace vok {

String CutToParentText(String const& text) {
    int const slash = text.LastIndexOfCharacter('/');
    if (slash < 0) return String();
    // A path such as "/a" keeps the root "/" instead of becoming empty.
    if (slash == 0) return String("/");
    return text.Substring(0, slash);
}

}  // namespace vok
