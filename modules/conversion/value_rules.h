// The value rules that every value conversion shares, DSP and GUI alike: float to int with a
// rounding choice, number to bool against a threshold and back, numbers and bools to text and
// text back to numbers. Free of any host; locale-independent.
#pragma once

#include <cstdint>
#include <string>

namespace vok {

// Rounding 1 floor, 2 ceiling, anything else the nearest integer (halves to even); NaN gives 0,
// values beyond the int range saturate.
int32_t FloatToInt(float x, int32_t rounding);
// x >= level (x == level in equal mode), then negated when inverted; a NaN x compares false.
bool NumberToBool(float x, float level, bool equalMode, bool invert);
bool NumberToBool(int32_t x, int32_t level, bool equalMode, bool invert);
// (b XOR invert) ? level : 0.
float BoolToNumber(bool b, bool invert, float level);
int32_t BoolToNumber(bool b, bool invert, int32_t level);
// The decimals rule: 0 to 16 as given, above 16 taken as 16; a negative count picks them by the
// magnitude of x: 1 for 0, 4 below 0.1, 2 up to 10, 1 up to 100, 0 above, 2 for NaN.
int32_t TextDecimals(float x, int32_t decimals);
// Fixed point with TextDecimals(x, decimals) digits, cut to 49 characters.
std::wstring FloatToText(float x, int32_t decimals);
std::wstring IntToText(int32_t x);
// "True"/"False", or "1"/"0" with numeric text, of (b XOR invert).
std::wstring BoolToText(bool b, bool invert, bool numericText);
float TextToFloat(std::wstring const& text);  // the leading number; 0 when there is none
int32_t TextToInt(std::wstring const& text);  // the leading decimal integer; 0 when none
bool TextToBool(std::wstring const& text);    // "true" in any case, or exactly "1"

}  // namespace vok
