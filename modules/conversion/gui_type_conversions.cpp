/*
 * Plain conversions between float, int, bool and wide text for GUI pins. Float to int offers
 * rounding modes, numbers and bools convert through a threshold or equality test and a level
 * output, and text is formatted and parsed through the Text helpers.
 */
#include "modules/conversion/gui_type_conversions.h"

#include <cmath>

#include "foundation/numeric.h"
#include "foundation/text.h"

namespace vok {

namespace {

constexpr int kTextSize = 50;  // the formatting buffer: at most 49 characters

template <typename N>
bool numberToBool(N x, N level, bool equalMode, bool invert) {
    // Invert flips the test through !=. For example, x 0.5 at level 0.5 outside equal mode gives
    // true, and false when inverted.
    bool result = equalMode ? x == level : x >= level;
    return result != invert;
}

}  // namespace

int32_t GuiFloatToInt(float x, int32_t rounding) {
    switch (rounding) {
        // Rounding 1 floors and 2 ceils, so -2.5 gives -3 or -2; any other value rounds to the
        // nearest int.
        case 1: return TruncateToInt32(std::floor(x));
        case 2: return TruncateToInt32(std::ceil(x));
        default: return RoundToInt32(x);
    }
}

bool GuiNumberToBool(float x, float level, bool equalMode, bool invert) {
    return numberToBool(x, level, equalMode, invert);
}

bool GuiNumberToBool(int32_t x, int32_t level, bool equalMode, bool invert) {
    return numberToBool(x, level, equalMode, invert);
}

float GuiBoolToNumber(bool b, bool invert, float level) { return b != invert ? level : 0.0f; }

int32_t GuiBoolToNumber(bool b, bool invert, int32_t level) { return b != invert ? level : 0; }

std::wstring GuiFloatToText(float x, int32_t decimals) {
    int32_t digits = decimals > 16 ? 16 : decimals;
    // A negative count picks the decimals by magnitude: 0.05 gives 0.0500, 5 gives 5.00, 50 gives
    // 50.0 and 500 gives 500.
    if (digits < 0) {
        float a = std::fabs(x);
        if (std::isnan(a)) digits = 2;
        else if (a == 0.0f) digits = 1;
        else if (a < 0.1f) digits = 4;
        else if (a <= 10.0f) digits = 2;
        else if (a <= 100.0f) digits = 1;
        else digits = 0;
    }
    wchar_t format[kTextSize];
    // The percent sign goes in as an argument, giving a format such as %1.2f for two decimals.
    Text::Formatted(format, kTextSize, L"%s1.%if", "%", int(digits));
    wchar_t text[kTextSize];
    Text::Formatted(text, kTextSize, format, double(x));
    text[kTextSize - 1] = L'\0';  // a cut text is not always terminated by the C library
    return text;
}

std::wstring GuiIntToText(int32_t x) {
    wchar_t text[kTextSize];
    Text::Formatted(text, kTextSize, L"%d", int(x));
    return text;
}

std::wstring GuiBoolToText(bool b, bool invert, bool numericText) {
    bool v = b != invert;
    if (numericText) return v ? L"1" : L"0";
    return v ? L"True" : L"False";
}

float GuiTextToFloat(std::wstring const& text) { return Text::ValueFloat(text.c_str()); }

int32_t GuiTextToInt(std::wstring const& text) { return Text::ValueInt32(text.c_str()); }

bool GuiTextToBool(std::wstring const& text) { return Text::ValueBool(text.c_str()); }

}  // namespace vok
