/*
 * Implements the shared value rules: rounding floats to ints, thresholding numbers into bools and
 * back, and formatting and parsing text through the Text helpers with 50-character buffers.
 */
#include "modules/conversion/value_rules.h"

#include <cmath>

#include "foundation/numeric.h"
#include "foundation/text.h"

namespace vok {

namespace {

constexpr int kTextSize = 50;  // the formatting buffer: at most 49 characters

template <typename N>
bool numberToBool(N x, N level, bool equalMode, bool invert) {
    // Both overloads share this body; comparing the result to invert with != flips it only when
    // invert is set, as an XOR.
    bool result = equalMode ? x == level : x >= level;
    return result != invert;
}

}  // namespace

int32_t FloatToInt(float x, int32_t rounding) {
    switch (rounding) {
        // Floor or ceiling first, so the following truncation sees an already whole value.
        case 1: return TruncateToInt32(std::floor(x));
        case 2: return TruncateToInt32(std::ceil(x));
        default: return RoundToInt32(x);
    }
}

bool NumberToBool(float x, float level, bool equalMode, bool invert) {
    return numberToBool(x, level, equalMode, invert);
}

bool NumberToBool(int32_t x, int32_t level, bool equalMode, bool invert) {
    return numberToBool(x, level, equalMode, invert);
}

float BoolToNumber(bool b, bool invert, float level) { return b != invert ? level : 0.0f; }

int32_t BoolToNumber(bool b, bool invert, int32_t level) { return b != invert ? level : 0; }

int32_t TextDecimals(float x, int32_t decimals) {
    if (decimals >= 0) return decimals > 16 ? 16 : decimals;
    // A negative count picks by magnitude: 0.05 gives 4, 5 gives 2, 50 gives 1, 500 gives 0.
    float a = std::fabs(x);
    if (std::isnan(a)) return 2;
    if (a == 0.0f) return 1;
    if (a < 0.1f) return 4;
    if (a <= 10.0f) return 2;
    if (a <= 100.0f) return 1;
    return 0;
}

std::wstring FloatToText(float x, int32_t decimals) {
    wchar_t format[kTextSize];
    // Two passes: the first builds the format for the chosen decimals (for 2, the format %1.2f),
    // and the second applies it to x.
    Text::Formatted(format, kTextSize, L"%s1.%if", "%", int(TextDecimals(x, decimals)));
    wchar_t text[kTextSize];
    Text::Formatted(text, kTextSize, format, double(x));
    text[kTextSize - 1] = L'\0';  // a cut text is not always terminated by the C library
    return text;
}

std::wstring IntToText(int32_t x) {
    wchar_t text[kTextSize];
    Text::Formatted(text, kTextSize, L"%d", int(x));
    return text;
}

std::wstring BoolToText(bool b, bool invert, bool numericText) {
    bool v = b != invert;
    // Inversion is applied before either wording, so a true b with invert gives "0" or "False".
    if (numericText) return v ? L"1" : L"0";
    return v ? L"True" : L"False";
}

float TextToFloat(std::wstring const& text) { return Text::ValueFloat(text.c_str()); }

int32_t TextToInt(std::wstring const& text) { return Text::ValueInt32(text.c_str()); }

bool TextToBool(std::wstring const& text) { return Text::ValueBool(text.c_str()); }

}  // namespace vok
