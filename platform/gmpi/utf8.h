// Wide text (UTF-32 in wchar_t) to UTF-8 and back: the one conversion the plug-in layer, its
// modules and the hosts use for every text that crosses the drawing, menu, tooltip, text-entry
// and resource interfaces.
// Encoding: a value that is no Unicode scalar (a surrogate, above U+10FFFF, negative) becomes
// U+FFFD. Decoding: each maximal ill-formed byte run (a stray continuation byte, a truncated or
// overlong sequence, an encoded surrogate, a value above U+10FFFF) becomes one U+FFFD, as the
// Unicode standard recommends; well-formed text round-trips exactly.
// Ownership: plain values. Threading: pure functions.
#pragma once

#include <string>
#include <string_view>

namespace gmpi {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

std::string ToUtf8(std::wstring_view text);
std::wstring FromUtf8(std::string_view text);

}  // namespace gmpi
