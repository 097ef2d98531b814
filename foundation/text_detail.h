// Character classes and number conversions shared by vok::Text and vok::String. Internal to
// the foundation library: every rule is ASCII and locale-free.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vok::text_detail {

template <typename Ch>
constexpr bool IsSpace(Ch c) {
    return c == Ch(' ') || (c >= Ch('\t') && c <= Ch('\r'));
}
template <typename Ch>
constexpr bool IsDigit(Ch c) {
    return c >= Ch('0') && c <= Ch('9');
}
template <typename Ch>
constexpr bool IsHexDigit(Ch c) {
    return IsDigit(c) || (c >= Ch('a') && c <= Ch('f')) || (c >= Ch('A') && c <= Ch('F'));
}
template <typename Ch>
constexpr Ch AsciiLower(Ch c) {
    return (c >= Ch('A') && c <= Ch('Z')) ? Ch(c + ('a' - 'A')) : c;
}
template <typename Ch>
constexpr Ch AsciiUpper(Ch c) {
    return (c >= Ch('a') && c <= Ch('z')) ? Ch(c - ('a' - 'A')) : c;
}

// A decimal integer text: white space, one sign, digits. `overflow` when the magnitude went
// beyond 64 bits.
struct ParsedInteger {
    uint64_t magnitude = 0;
    bool negative = false;
    bool overflow = false;
};
template <typename Ch>
ParsedInteger ParseInteger(Ch const* text);

// strtod rule in the "C" form over [p, end); see Text::ValueDouble.
double ParseDouble(char const* p, char const* end);

// Size of the buffers the writers below fill (terminator included).
inline constexpr int kDoubleBufferSize = 48;
// The "%g" form ("nan", "inf", "-inf" for those); returns the length.
int GeneralText(double v, char* out);
// Text::FromValue(double, digits); returns the length (0 when nothing was made).
int DoubleText(double v, int digits, char* out);

// A character of a decoded text that its Latin-1 form holds as '?': its place in that form
// and the code point it stands for.
struct WideCharacter {
    int32_t position;
    char32_t codePoint;
};
// The Latin-1 text String::CreateFromData makes of the bytes (as a std::string, so that the
// wide record below stays beside it), noting in order every character above U+00FF that it
// holds as '?' (shortest-form UTF-8 or a UTF-16 unit or pair; not a surrogate, at most
// U+10FFFF).
std::string DecodeData(void const* data, long long size, std::vector<WideCharacter>& wide);

}  // namespace vok::text_detail
