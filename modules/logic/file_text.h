// Pin text to and from the 8-bit path text of vok::File, without ever cutting a text.
// The file modules take a path from a wide text pin; the 8-bit string holds the characters
// U+0001 to U+00FF only, and its own conversion ends the text at the first character it cannot
// hold. A cut path names some other entry, so these modules take a pin text only whole.
// Threading: pure functions.
#pragma once

#include <optional>
#include <string>

#include "foundation/string.h"

namespace vok {

// The text as an 8-bit string when every character is U+0001 to U+00FF; nullopt for any other
// text (a NUL, a character above U+00FF, a negative or out-of-range code). The empty text gives
// the empty string.
std::optional<String> WholePinText(std::wstring const& text);
std::optional<String> WholePinText(wchar_t const* text);

// The 8-bit text as wide pin text, one character per byte.
std::wstring PinTextOf(String const& text);

}  // namespace vok

namespace vok {

// A path text cut to its parent by the text alone: the part before the last "/", "/" when that
// "/" is the first character, "" when there is none.
String CutToParentText(String const& text);

}  // namespace vok
