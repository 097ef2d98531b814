// ColorGuiPin: a wide-text GUI pin that carries a colour. Beside its text it keeps the colour
// the text denotes and whether it denotes one; modules read those fields directly, or set the
// colour and the text form and call sendColorPinUpdate.
//
// Text forms (prefixes are case-sensitive):
//   "0x" and hexadecimal digits (at least three characters; every other character is skipped)
//   a leading decimal digit: an unsigned decimal number (0 counts as no colour)
//   "RGB(r,g,b)": alpha 255; "ARGB(a,r,g,b)"; each field the leading integer after its
//   delimiter, clamped to 0..255
// Hexadecimal and decimal texts set the whole 64-bit value, RGB and ARGB texts the low 32 bits.
// A text that denotes no colour sets `invalid` and leaves `color` as it was (a decimal 0 sets it
// to 0, and invalid).
// Ownership: a member of its module, like every GUI pin. Threading: the user-interface thread.
#pragma once

#include <cstdint>
#include <string>

#include "platform/gmpi/gui_pins.h"

class ColorGuiPin : public StringGuiPin {
public:
    // Text forms used when sending.
    static constexpr int32_t kDecimal = 0;
    static constexpr int32_t kHexadecimal = 1;
    static constexpr int32_t kRGB = 2;
    static constexpr int32_t kARGB = 3;

    ColorGuiPin() = default;

    // The host's text: stores and parses it; false, and nothing parsed, when it equals the text
    // held. A malformed value (negative size, a size that is not a multiple of 4, null data)
    // reads as the empty text. Never sends.
    bool set(int32_t voice, int32_t size, void const* data) override;

    // Writes the colour as text in `format`, makes it the pin's value and sends it, every call.
    void sendColorPinUpdate();

    // The parsers behind set; each takes any text and sets `color` and `invalid`.
    void decodeHexadecimal(std::wstring text);
    void decodeRGB(std::wstring text);
    void decodeARGB(std::wstring text);

    // The text `sendColorPinUpdate` makes for a colour in a form (anything other than 1 to 3 is
    // decimal).
    static std::wstring FormatColor(unsigned long color, int32_t format);

    float byteScale = 1.0f / 255.0f;  // turns a colour byte 0..255 into 0..1
    bool invalid = true;              // the last text received denoted no colour
    int32_t format = kDecimal;        // the text form used when sending
    unsigned long color = 0;          // 0xAARRGGBB in the low 32 bits

private:
    void parse();
    // Reads the fields that follow "(" and then a "," each, closed by ")". Sets the low 32 bits
    // from them (alpha 255 when there are three); invalid when a delimiter is missing.
    void decodeFields(std::wstring const& text, int fields);
};
