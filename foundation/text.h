// Text utilities on terminated C texts: length, copy, append, compare, search, case,
// character classes, number parsing and printing, two-digit hexadecimal, UTF-8 and Base64.
//
// The text functions exist for 8-bit (`char`) and wide (`wchar_t`, 32-bit) texts under the
// same name with the same rule. All functions are reentrant and stateless.
//
// Encodings: 8-bit text is Latin-1 (each byte is the code point of the same value). The
// wide <-> 8-bit copies are plain loops by that rule, never the C library's multibyte
// conversions.
//
// Locale: nothing here reads the process locale. Case mapping, case-insensitive comparison
// and the character classes are ASCII only (bytes and code points 0x80 and above are no
// letters, digits or spaces, and map to themselves); numbers are printed and parsed in the
// fixed "C" form (decimal point '.') whatever locale the host sets. The printf/scanf-style
// functions run the C library under a "C" locale object for the duration of the call.
//
// Null texts: none of these functions crashes on one; a null text reads as the empty text
// unless its comment says otherwise.
#pragma once

#include <cstdarg>
#include <cstdint>

namespace vok {

template <typename T>
class Buffer;

class Text {
public:
    Text() = delete;

    // Room a caller provides for FromValue of an integer (sign, 20 digits, terminator).
    static constexpr int kIntegerTextSize = 22;
    // Room a caller provides for FromValue of a double: the "%g" form is at most 13
    // characters, the fixed-point form at most 40, plus the terminator.
    static constexpr int kDoubleTextSize = 41;

    // --- Length, copy, append --------------------------------------------------------
    static int Length(char const* text);
    static int Length(wchar_t const* text);

    static char* Copy(char* dst, char const* src);
    static wchar_t* Copy(wchar_t* dst, wchar_t const* src);
    // strncpy rule: at most n characters; no terminator when src has n or more characters,
    // the rest of the n filled with terminators otherwise.
    static char* Copy(char* dst, char const* src, int n);
    static wchar_t* Copy(wchar_t* dst, wchar_t const* src, int n);
    // 8-bit to wide, Latin-1: at most n characters written, then a terminator when it fits
    // in the n; returns the number of characters converted (terminator not counted). A null
    // dst only counts (the whole text).
    static int Copy(wchar_t* dst, char const* src, int n);
    // Wide to 8-bit, Latin-1: at most n bytes; each code point 0x01 ... 0xFF becomes its
    // byte. At a code point above 0xFF the copy stops, a terminator is written there when it
    // fits in the n, and the result is -1; otherwise the number of bytes written (terminator
    // not counted). A null dst only counts.
    static int Copy(char* dst, wchar_t const* src, int n);

    static char* Append(char* dst, char const* src);
    static wchar_t* Append(wchar_t* dst, wchar_t const* src);
    // strncat rule: at most n characters appended, then always a terminator.
    static char* Append(char* dst, char const* src, int n);
    static wchar_t* Append(wchar_t* dst, wchar_t const* src, int n);

    // --- Comparison (-1, 0 or 1; unsigned character order) ------------------------------
    static int Compare(char const* a, char const* b);
    static int Compare(wchar_t const* a, wchar_t const* b);
    static int Compare(char const* a, char const* b, int n);
    static int Compare(wchar_t const* a, wchar_t const* b, int n);
    static int CompareIgnoreCase(char const* a, char const* b);
    static int CompareIgnoreCase(wchar_t const* a, wchar_t const* b);
    static int CompareIgnoreCase(char const* a, char const* b, int n);
    static int CompareIgnoreCase(wchar_t const* a, wchar_t const* b, int n);

    static bool Equals(char const* a, char const* b) { return Compare(a, b) == 0; }
    static bool Equals(wchar_t const* a, wchar_t const* b) { return Compare(a, b) == 0; }
    static bool Equals(char const* a, char const* b, int n) { return Compare(a, b, n) == 0; }
    static bool Equals(wchar_t const* a, wchar_t const* b, int n) { return Compare(a, b, n) == 0; }
    static bool EqualsIgnoreCase(char const* a, char const* b) { return CompareIgnoreCase(a, b) == 0; }
    static bool EqualsIgnoreCase(wchar_t const* a, wchar_t const* b) { return CompareIgnoreCase(a, b) == 0; }
    static bool EqualsIgnoreCase(char const* a, char const* b, int n) { return CompareIgnoreCase(a, b, n) == 0; }
    static bool EqualsIgnoreCase(wchar_t const* a, wchar_t const* b, int n) {
        return CompareIgnoreCase(a, b, n) == 0;
    }

    // --- Search (null when absent) -------------------------------------------------------
    static char const* Find(char const* text, char const* sub);
    static char* Find(char* text, char const* sub);
    static wchar_t const* Find(wchar_t const* text, wchar_t const* sub);
    static wchar_t* Find(wchar_t* text, wchar_t const* sub);
    // A terminator c finds the end of the text (strchr rule).
    static char const* Find(char const* text, char c);
    static char* Find(char* text, char c);
    static wchar_t const* Find(wchar_t const* text, wchar_t c);
    static wchar_t* Find(wchar_t* text, wchar_t c);

    // Index of the first c; -1 when the text is null or empty, when c is absent or c is 0.
    static int IndexOfCharacter(char const* text, char c);
    static int IndexOfCharacter(wchar_t const* text, wchar_t c);

    // --- printf / scanf style (C library under the "C" locale) --------------------------
    // Returns the C library's count (vsnprintf: the length of the whole text even when cut;
    // vswprintf: -1 when the text does not fit).
    static int FormattedList(char* buffer, int size, char const* format, va_list args);
    static int FormattedList(wchar_t* buffer, int size, wchar_t const* format, va_list args);
    static int Formatted(char* buffer, int size, char const* format, ...) __attribute__((format(printf, 3, 4)));
    static int Formatted(wchar_t* buffer, int size, wchar_t const* format, ...);
    static int ScanFormattedList(char const* text, char const* format, va_list args);
    static int ScanFormattedList(wchar_t const* text, wchar_t const* format, va_list args);
    static int ScanFormatted(char const* text, char const* format, ...) __attribute__((format(scanf, 2, 3)));
    static int ScanFormatted(wchar_t const* text, wchar_t const* format, ...);

    // --- Case and character classes (ASCII) ---------------------------------------------
    static char ToUpperCase(char c);
    static wchar_t ToUpperCase(wchar_t c);
    static char ToLowerCase(char c);
    static wchar_t ToLowerCase(wchar_t c);
    // In place up to the terminator; return the text.
    static char* ToUpperCase(char* text);
    static wchar_t* ToUpperCase(wchar_t* text);
    static char* ToLowerCase(char* text);
    static wchar_t* ToLowerCase(wchar_t* text);

    static bool IsCharacterLowerCase(char c);
    static bool IsCharacterLowerCase(wchar_t c);
    static bool IsCharacterUpperCase(char c);
    static bool IsCharacterUpperCase(wchar_t c);
    // Space, tab, line feed, vertical tab, form feed, carriage return.
    static bool IsCharacterSpace(char c);
    static bool IsCharacterSpace(wchar_t c);
    static bool IsCharacterLetter(char c);
    static bool IsCharacterLetter(wchar_t c);
    static bool IsCharacterDigit(char c);
    static bool IsCharacterDigit(wchar_t c);
    static bool IsCharacterHex(char c);
    static bool IsCharacterHex(wchar_t c);

    // Reverses the characters in place (the terminator stays); returns the text.
    static char* Reverse(char* text);
    static wchar_t* Reverse(wchar_t* text);

    // --- Numbers from text ---------------------------------------------------------------
    // Leading white space and one sign are accepted, parsing stops at the first non-digit,
    // no digits give 0. Out-of-range texts saturate to the type's range, except that the
    // unsigned parsers take a '-' like strtoul: the magnitude (when it fits the type) is
    // negated modulo 2^bits. Null texts give 0.
    static long ValueLong(char const* text);
    static long ValueLong(wchar_t const* text);
    static unsigned long ValueULong(char const* text);
    static unsigned long ValueULong(wchar_t const* text);
    static int32_t ValueInt32(char const* text);
    static int32_t ValueInt32(wchar_t const* text);
    static uint32_t ValueUInt32(char const* text);
    static uint32_t ValueUInt32(wchar_t const* text);
    static long long ValueInt64(char const* text);
    static long long ValueInt64(wchar_t const* text);
    static unsigned long long ValueUInt64(char const* text);
    static unsigned long long ValueUInt64(wchar_t const* text);
    // strtod rule in the "C" form: leading white space, a sign, decimal digits with '.' and
    // an exponent, "0x" hexadecimal, "inf", "infinity", "nan"; overflow gives +-HUGE_VAL,
    // underflow 0 (or the subnormal); no number gives 0.
    static double ValueDouble(char const* text);
    static double ValueDouble(wchar_t const* text);
    static float ValueFloat(char const* text);
    static float ValueFloat(wchar_t const* text);

    // True for "true" in any letter case or exactly "1".
    static bool ValueBool(char const* text);
    static bool ValueBool(wchar_t const* text);

    // --- Numbers to text -----------------------------------------------------------------
    // Decimal, '-' before negative values, no leading zeros; the terminator follows. The
    // destination holds kIntegerTextSize characters. Returns the length written.
    static int FromValue(int value, char* text);
    static int FromValue(int value, wchar_t* text);
    static int FromValue(long value, char* text);
    static int FromValue(long value, wchar_t* text);
    static int FromValue(unsigned long value, char* text);
    static int FromValue(unsigned long value, wchar_t* text);
    static int FromValue(long long value, char* text);
    static int FromValue(long long value, wchar_t* text);
    static int FromValue(unsigned long long value, char* text);
    static int FromValue(unsigned long long value, wchar_t* text);

    // digits < 1, or v not strictly between -1e20 and 1e20 (NaN and the infinities
    // included): the "%g" form ("nan", "inf", "-inf" for those). Otherwise exactly `digits`
    // fraction digits of trunc(10^digits * |v| + 0.5) (halves away from zero), a '-' before
    // any v < 0. digits above 18 count as 18; where 10^digits * |v| reaches 2^63 the text
    // is the correctly rounded "%.*f" form instead. The destination holds kDoubleTextSize
    // characters. Returns the length written.
    static int FromValue(double value, int digits, char* text);
    static int FromValue(double value, int digits, wchar_t* text);
    static int FromValue(float value, int digits, char* text);
    static int FromValue(float value, int digits, wchar_t* text);

    // --- Two-digit hexadecimal -----------------------------------------------------------
    // Two upper-case digits of value (0 ... 255; other values are clamped) and a terminator.
    static void DecimalToHex(int value, char* text);
    static void DecimalToHex(int value, wchar_t* text);
    // The first two characters as hexadecimal digits, without validation ((c + 9) & 15 for
    // c above 0x40, else c & 15). The terminator ends the reading: missing characters
    // count as '0' (so "a" gives 0xA0 and "" gives 0).
    static int HexToDecimal(char const* text);
    static int HexToDecimal(wchar_t const* text);

    // --- UTF-8 ---------------------------------------------------------------------------
    // Encodes the code points and the terminator (1 to 6 bytes each, no validation; the
    // code point is the wide character taken as unsigned 32-bit). Returns the number of
    // bytes including the terminator; a null dst only counts. A null text is empty.
    static int CopyToUTF8(unsigned char* dst, wchar_t const* text);
    // The 8-bit text read as Latin-1: bytes below 0x80 copied, others as two bytes.
    static int CopyToUTF8(unsigned char* dst, char const* text);

    // --- Base64 --------------------------------------------------------------------------
    // Encodes the input's bytes from its position to its size (the position then moves to
    // the size) into the output from position 0: four characters per three bytes with '='
    // padding, a line feed after every lineLength / 4 groups and after the last group (none
    // when lineLength < 4 except the last). The output's size and position end at the
    // number of characters written, which is the result; no terminator. Empty input: 0.
    static int ToBase64(Buffer<char>* out, Buffer<unsigned char>* in, int lineLength);
    // Decodes `length` characters of text, skipping every character outside the alphabet,
    // into the output from its position: four characters give three bytes, a last group of
    // 2 or 3 characters gives 1 or 2 bytes. The output's size becomes at least the position
    // reached, its position is set back to 0. Returns the position reached (the number of
    // bytes decoded when the output started at position 0).
    static int FromBase64(Buffer<unsigned char>* out, char const* text, int length);
};

}  // namespace vok
