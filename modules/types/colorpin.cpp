/*
 * Turns a colour pin's text into a numeric colour plus an invalid flag, and formats a colour back
 * into text. set stores the host's text and re-parses it only when the text changed. parse picks a
 * decoder by prefix or leading digit: hexadecimal, decimal, RGB or ARGB. sendColorPinUpdate
 * formats `color` in the chosen form, makes that text the pin's value and sends it.
 */
#include "modules/types/colorpin.h"

#include <algorithm>
#include <cstring>

#include "foundation/text.h"

namespace {

bool StartsWith(std::wstring const& text, wchar_t const* prefix) {
    // Compares only the prefix's length, and a text shorter than the prefix compares unequal.
    return text.compare(0, std::wcslen(prefix), prefix) == 0;
}

// Returns -1 for anything that is not a hex digit, which lets decodeHexadecimal skip such
// characters.
int HexDigitValue(wchar_t c) {
    if (c >= L'0' && c <= L'9') return int(c - L'0');
    if (c >= L'a' && c <= L'f') return int(c - L'a') + 10;
    if (c >= L'A' && c <= L'F') return int(c - L'A') + 10;
    return -1;
}

}  // namespace

bool ColorGuiPin::set(int32_t, int32_t size, void const* data) {
    std::wstring text;
    if (!gmpi::PinTraits<std::wstring>::decode(data, size, text)) text.clear();
    // Identical text returns before parsing, so `color` and `invalid` stay as they were.
    if (text == value_) return false;
    value_ = std::move(text);
    parse();
    return true;
}

void ColorGuiPin::parse() {
    std::wstring const& text = value_;
    size_t const n = text.size();
    // A bare "0x" is too short for this branch; its leading '0' sends it down the decimal branch
    // instead.
    if (n >= 3 && StartsWith(text, L"0x")) {
        decodeHexadecimal(text);
    } else if (n > 0 && vok::Text::IsCharacterDigit(text[0])) {
        color = vok::Text::ValueULong(text.c_str());
        invalid = color == 0;
    } else if (n >= 5 && StartsWith(text, L"RGB(")) {
        decodeRGB(text);
    } else if (n >= 6 && StartsWith(text, L"ARGB(")) {
        decodeARGB(text);
    } else {
        invalid = true;
    }
}

void ColorGuiPin::decodeHexadecimal(std::wstring text) {
    unsigned long value = 0;
    for (wchar_t const c : text)
        if (int const digit = HexDigitValue(c); digit >= 0) value = (value << 4) | unsigned(digit);
    color = value;
    invalid = false;
}

void ColorGuiPin::decodeRGB(std::wstring text) { decodeFields(text, 3); }
void ColorGuiPin::decodeARGB(std::wstring text) { decodeFields(text, 4); }

void ColorGuiPin::decodeFields(std::wstring const& text, int fields) {
    // Where each field starts: after "(" and after each ",".
    size_t starts[4] = {};
    size_t at = text.find(L'(');
    // parse only gets here after an "RGB(" or "ARGB(" prefix, but the public decoders may receive
    // any text.
    if (at == 0 || at == std::wstring::npos) {  // "(" must follow a name
        invalid = true;
        return;
    }
    for (int i = 0; i < fields; ++i) {
        // Field 0 starts after the "("; each later field starts after the next comma. `at` is left
        // on the last delimiter, where the search for ")" begins.
        if (i > 0) at = text.find(L',', at + 1);
        if (at == std::wstring::npos) {
            invalid = true;
            return;
        }
        starts[i] = at + 1;
    }
    if (text.find(L')', at + 1) == std::wstring::npos) {
        invalid = true;
        return;
    }
    // Fields fill from the end, so three fields land in red, green and blue and alpha keeps 255.
    unsigned long bytes[4] = {255, 0, 0, 0};  // alpha, red, green, blue
    for (int i = 0; i < fields; ++i) {
        // A field saturates in 64 bits before the clamp, so a huge number is 255, not a wrapped value.
        long long const v = vok::Text::ValueInt64(text.c_str() + starts[i]);
        bytes[4 - fields + i] = (unsigned long)std::clamp(v, 0LL, 255LL);
    }
    // The bits above the low 32 are kept. "RGB(255,128,0)" sets the low 32 bits to 0xFFFF8000.
    color = (color & ~0xFFFFFFFFUL) | bytes[0] << 24 | bytes[1] << 16 | bytes[2] << 8 | bytes[3];
    invalid = false;
}

std::wstring ColorGuiPin::FormatColor(unsigned long color, int32_t format) {
    auto const byte = [color](int shift) { return int((color >> shift) & 0xFF); };
    wchar_t text[48] = {};
    switch (format) {
        case kARGB:
            vok::Text::Formatted(text, 48, L"ARGB(%i,%i,%i,%i)", byte(24), byte(16), byte(8), byte(0));
            break;
        case kRGB: vok::Text::Formatted(text, 48, L"RGB(%i,%i,%i)", byte(16), byte(8), byte(0)); break;
        // The hex form shows only the low 32 bits, while the decimal default writes the whole
        // value.
        case kHexadecimal: vok::Text::Formatted(text, 48, L"0x%x", unsigned(color & 0xFFFFFFFFUL)); break;
        default: vok::Text::FromValue(color, text); break;
    }
    return text;
}

void ColorGuiPin::sendColorPinUpdate() {
    value_ = FormatColor(color, format);
    sendPinUpdate();
}
