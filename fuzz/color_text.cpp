// Delivers arbitrary bytes to a colour pin, as raw pin bytes and as text, and runs the decoders
// on them; then checks that every text form the pin sends parses back to the colour it holds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "modules/types/colorpin.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

// The colour that a text of the form denotes once parsed back.
unsigned long Expected(unsigned long color, int32_t format) {
    switch (format) {
        case ColorGuiPin::kHexadecimal:
        case ColorGuiPin::kARGB: return color & 0xFFFFFFFFUL;
        case ColorGuiPin::kRGB: return (color & 0xFFFFFFUL) | 0xFF000000UL;
        default: return color;
    }
}

void RoundTrips(ColorGuiPin const& pin) {
    for (int32_t format = 0; format < 4; ++format) {
        ColorGuiPin out;
        out.color = pin.color;
        out.format = format;
        out.sendColorPinUpdate();
        std::wstring const text = out.getValue();
        ColorGuiPin in;
        in.set(0, int32_t(text.size() * sizeof(wchar_t)), text.data());
        unsigned long const expected = Expected(pin.color, format);
        Check(in.color == expected);
        Check(in.invalid == (format == ColorGuiPin::kDecimal && expected == 0));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    if (size > 4096) return 0;
    // The bytes as they would arrive on the pin (a size that is not a multiple of 4 is empty).
    ColorGuiPin raw;
    raw.set(0, int32_t(size), data);
    RoundTrips(raw);

    // The bytes as Latin-1 text, through the pin and through each decoder on its own.
    std::wstring const text(data, data + size);
    ColorGuiPin pin;
    pin.color = 0x123456789UL;
    pin.set(0, int32_t(text.size() * sizeof(wchar_t)), text.data());
    RoundTrips(pin);
    unsigned long const before = pin.color;
    pin.decodeRGB(text);
    pin.decodeARGB(text);
    Check(pin.invalid || (pin.color >> 32) == (before >> 32));  // RGB forms keep the upper half
    pin.decodeHexadecimal(text);
    Check(!pin.invalid);
    return 0;
}
