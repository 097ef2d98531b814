// Text utilities: the 8-bit and wide forms share one template each where the rule is the
// same. Nothing here reads the process locale (see text.h).
#include "foundation/text.h"

#include "foundation/storage.h"
#include "foundation/text_detail.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <limits>
#include <locale.h>
#include <string>
#include <system_error>
#include <type_traits>

namespace vok {

namespace text_detail {

// ---------------------------------------------------------------------------------------
// Runs the C library's formatted input and output under a "C" locale object on this thread,
// so that a host's decimal-comma locale cannot change our numbers.
class CLocaleScope {
public:
    // The "C" locale object is made once, on first use, and shared by every scope. uselocale
    // switches only the calling thread, so other threads keep their own locale. If newlocale
    // fails, nothing is switched and previous_ stays empty.
    CLocaleScope() {
        static locale_t const c = newlocale(LC_ALL_MASK, "C", locale_t(0));
        if (c) previous_ = uselocale(c);
    }
    // Puts back whatever uselocale reported as the thread's locale, which may be the global one.
    // An empty previous_ means the constructor switched nothing.
    ~CLocaleScope() {
        if (previous_) uselocale(previous_);
    }
    CLocaleScope(CLocaleScope const&) = delete;
    CLocaleScope& operator=(CLocaleScope const&) = delete;

private:
    // Stays locale_t(0) when no switch happened; the destructor reads that as nothing to restore.
    locale_t previous_ = locale_t(0);
};

// ---------------------------------------------------------------------------------------
// Integers from text.

template <typename Ch>
ParsedInteger ParseInteger(Ch const* text) {
    // Skips leading spaces, takes one optional sign, then reads digits until the first non-digit;
    // trailing text is ignored. Example: "  -42x" gives negative with magnitude 42. A null text
    // returns the default result.
    ParsedInteger r;
    if (!text) return r;
    while (IsSpace(*text)) ++text;
    if (*text == Ch('+') || *text == Ch('-')) {
        r.negative = *text == Ch('-');
        ++text;
    }
    for (; IsDigit(*text); ++text) {
        uint64_t const d = uint64_t(*text - Ch('0'));
        // Tests magnitude*10+d > UINT64_MAX without overflowing. Example: magnitude
        // 1844674407370955161 with d=6 gives (UINT64_MAX-6)/10 = 1844674407370955160, so overflow
        // is set. With d=5 the digit fits and the result is 18446744073709551615. Once overflow is
        // set, magnitude no longer means anything, so the converters test overflow first.
        if (r.magnitude > (UINT64_MAX - d) / 10)
            r.overflow = true;
        else
            r.magnitude = r.magnitude * 10 + d;
    }
    return r;
}
// The template body lives only in this file, so both forms are instantiated explicitly here.
template ParsedInteger ParseInteger(char const*);
template ParsedInteger ParseInteger(wchar_t const*);

namespace {

// Signed result: saturates to the type's range.
template <typename Int>
Int ToSigned(ParsedInteger const& p) {
    using U = std::make_unsigned_t<Int>;
    // For a two's-complement type, max+1 is the magnitude of the minimum. For int32_t,
    // "-2147483648" gives magnitude 2147483648 = max+1, and 0 - 0x80000000 wrapped gives
    // INT32_MIN. "-2147483649" saturates to INT32_MIN. For 64-bit types, max+1 = 2^63 still fits
    // in uint64_t.
    uint64_t const max = uint64_t(std::numeric_limits<Int>::max());
    if (p.negative) {
        if (p.overflow || p.magnitude > max + 1) return std::numeric_limits<Int>::min();
        return Int(U(0) - U(p.magnitude));  // modular, so the most negative value is exact
    }
    if (p.overflow || p.magnitude > max) return std::numeric_limits<Int>::max();
    return Int(p.magnitude);
}

// Unsigned result (strtoul rule at the type's width): too large a magnitude saturates, a
// '-' negates the magnitude modulo 2^bits.
template <typename U>
U ToUnsigned(ParsedInteger const& p) {
    // For uint32_t, "-1" gives 0 - 1 wrapped = 4294967295, while "4294967296" saturates to
    // 4294967295. A '-' with too large a magnitude, such as "-4294967296", also saturates to the
    // maximum because the range test comes first.
    uint64_t const max = uint64_t(std::numeric_limits<U>::max());
    if (p.overflow || p.magnitude > max) return std::numeric_limits<U>::max();
    return p.negative ? U(U(0) - U(p.magnitude)) : U(p.magnitude);
}

// ---------------------------------------------------------------------------------------
// Doubles from text.

// For a number the parser found out of range: true when it is too large rather than too
// small. The magnitude is estimated from the position of the first significant digit and
// the exponent: a decimal digit weighs one power of ten, a hexadecimal one four powers of
// two (the units of their exponents).
bool TooLarge(char const* p, char const* end, bool hex) {
    // Only the sign of scale + exponent matters, since an out-of-range value lies far to one side
    // of 1. Example: "1e400" gives scale 1 + exponent 400 > 0, so too large. "0.0001e-400" gives
    // scale -3 (three leading fraction zeros) + exponent -400, so too small. For hexadecimal,
    // "1p2000" gives 4 + 2000 > 0.
    int64_t const weight = hex ? 4 : 1;
    auto isDigit = [hex](char c) { return hex ? IsHexDigit(c) : IsDigit(c); };
    int64_t scale = 0;
    bool significant = false;
    for (; p < end && isDigit(*p); ++p) {
        // Leading integer zeros carry no weight; each later integer digit, zero or not, adds one
        // unit.
        if (significant || *p != '0') {
            significant = true;
            scale += weight;
        }
    }
    if (p < end && *p == '.') {
        for (++p; p < end && isDigit(*p); ++p) {
            // After the first significant digit, further fraction digits do not move the estimate.
            if (significant) continue;
            if (*p == '0')
                scale -= weight;
            else
                significant = true;
        }
    }
    int64_t exponent = 0;
    if (p < end && (hex ? (*p == 'p' || *p == 'P') : (*p == 'e' || *p == 'E'))) {
        ++p;
        bool negative = false;
        if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
        for (; p < end && IsDigit(*p); ++p)
            if (exponent < 1000000000) exponent = exponent * 10 + (*p - '0');
        if (negative) exponent = -exponent;
    }
    return scale + exponent > 0;
}

}  // namespace

// Takes leading spaces and one '+' or '-' itself, because from_chars takes a '-' but not a '+'.
// The sign is applied after parsing. Text after the number is ignored, and text that is not a
// number gives 0.
double ParseDouble(char const* p, char const* end) {
    while (p < end && IsSpace(*p)) ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    // The parser below takes its own '-': a second sign is no number.
    if (p == end || *p == '+' || *p == '-') return 0.0;
    bool hex = false;
    // from_chars in hex mode takes no "0x" prefix, so it is skipped here, but only when a hex
    // digit (or '.' and a hex digit) follows. Otherwise "0x" is read in general mode and stops at
    // 'x', giving 0. The length checks keep p[2] and p[3] inside the range.
    if (end - p > 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') &&
        (IsHexDigit(p[2]) || (p[2] == '.' && end - p > 3 && IsHexDigit(p[3])))) {
        hex = true;
        p += 2;
    }
    double v = 0.0;
    // On out-of-range input, r.ptr marks the end of the matched number, so TooLarge looks only at
    // the number's own characters.
    auto const r = std::from_chars(p, end, v, hex ? std::chars_format::hex : std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range)
        v = TooLarge(p, r.ptr, hex) ? HUGE_VAL : 0.0;
    else if (r.ec != std::errc())
        v = 0.0;
    return negative ? -v : v;
}

namespace {

// Both forms end in ParseDouble over 8-bit characters. The narrow form passes its whole length.
template <typename Ch>
double ParseDoubleText(Ch const* text) {
    if (!text) return 0.0;
    if constexpr (std::is_same_v<Ch, char>) {
        return ParseDouble(text, text + std::strlen(text));
    } else {
        // Narrow the run of characters a number can use; anything else ends it.
        while (IsSpace(*text)) ++text;
        // ASCII digits, letters, '.', signs, parentheses and '_' cover the decimal, hex, exponent
        // and inf/nan forms. Any other wide character ends the run, so char() below only ever
        // narrows ASCII.
        auto usable = [](wchar_t c) {
            return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') ||
                   c == L'.' || c == L'+' || c == L'-' || c == L'(' || c == L')' || c == L'_';
        };
        char local[128];
        size_t n = 0;
        // Up to 128 characters go to the stack buffer. Example: L"  3.5e2 kg" copies "3.5e2" and
        // returns 350.
        while (n < sizeof local && usable(text[n])) {
            local[n] = char(text[n]);
            ++n;
        }
        // A run that stopped before filling local is complete. A full buffer means the run may go
        // on, so the rest is collected into a string.
        if (n < sizeof local) return ParseDouble(local, local + n);
        std::string longer(local, n);
        for (; usable(text[n]); ++n) longer.push_back(char(text[n]));
        return ParseDouble(longer.data(), longer.data() + longer.size());
    }
}

// ---------------------------------------------------------------------------------------
// Numbers to text. Each writer fills a char buffer; the wide forms widen it.

template <typename Ch>
int Widen(char const* from, int n, Ch* to) {
    // Each byte is zero-extended, so bytes 0x80 to 0xFF become the same code values rather than
    // negative ones. The terminator at to[n] means the destination needs n+1 slots.
    for (int i = 0; i < n; ++i) to[i] = Ch(static_cast<unsigned char>(from[i]));
    to[n] = 0;
    return n;
}

template <typename Int>
int IntegerText(Int value, char* out) {
    using U = std::make_unsigned_t<Int>;
    // Negating through the unsigned type keeps the minimum exact: INT_MIN gives magnitude
    // 2147483648.
    bool const negative = value < 0;
    U magnitude = negative ? U(U(0) - U(value)) : U(value);
    // A 64-bit value has at most 20 digits; with a '-' that is 21, inside 24.
    char digits[24];
    char* p = digits + sizeof digits;
    // A do-while loop, so 0 still writes "0". Example: -305 puts 5, 0, 3, then '-', giving "-305"
    // and returning 4.
    do {
        *--p = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (negative) *--p = '-';
    int const n = int(digits + sizeof digits - p);
    std::memcpy(out, p, size_t(n));
    out[n] = 0;
    return n;
}

template <typename Int, typename Ch>
int IntegerTextAs(Int value, Ch* text) {
    // A null destination writes nothing and returns 0.
    if (!text) return 0;
    if constexpr (std::is_same_v<Ch, char>) {
        return IntegerText(value, text);
    } else {
        // The wide form converts into a char buffer of Text::kIntegerTextSize and then widens it.
        char local[Text::kIntegerTextSize];
        return Widen(local, IntegerText(value, local), text);
    }
}

template <typename Ch>
int DoubleTextAs(double value, int digits, Ch* text) {
    if (!text) return 0;
    // Converting into a local buffer first, even for char, means a failed conversion never touches
    // the caller's text.
    char local[kDoubleBufferSize];
    int const n = DoubleText(value, digits, local);
    if (n <= 0) return 0;  // nothing made: the destination is left as it was
    return Widen(local, n, text);
}

}  // namespace

int GeneralText(double v, char* out) {
    // Every NaN is written "nan" whatever its sign bit; infinities keep their sign.
    if (std::isnan(v)) return int(std::strlen(std::strcpy(out, "nan")));
    if (std::isinf(v)) return int(std::strlen(std::strcpy(out, v < 0 ? "-inf" : "inf")));
    // Precision 6 in general format matches printf's %g: 1234567.0 gives "1.23457e+06" and 0.5
    // gives "0.5". One byte is held back for the terminator.
    auto const r = std::to_chars(out, out + kDoubleBufferSize - 1, v, std::chars_format::general, 6);
    if (r.ec != std::errc()) {
        out[0] = 0;
        return 0;
    }
    *r.ptr = 0;
    return int(r.ptr - out);
}

int DoubleText(double v, int digits, char* out) {
    // NaN fails both comparisons, so it takes the general form, as do magnitudes of 1e20 or more
    // and digit counts below 1. Larger digit counts are capped at 18.
    if (digits < 1 || !(v > -1e20 && v < 1e20)) return GeneralText(v, out);
    if (digits > 18) digits = 18;
    static constexpr double kPow10[19] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8, 1e9,
                                          1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};
    // Rounds half away from zero on the magnitude, and the sign is added afterwards. Example: 1.5
    // with 3 digits gives 1500.5, truncated to 1500.
    double const scaled = kPow10[digits] * std::fabs(v) + 0.5;
    // At 2^63 or more the scaled value is no longer taken through an integer. Example: 1e15 with 5
    // digits scales to 1e20, so to_chars writes "1000000000000000.00000".
    if (!(scaled < 9223372036854775808.0)) {
        // Beyond what the integer form holds: the correctly rounded fixed form.
        auto const r = std::to_chars(out, out + kDoubleBufferSize - 1, v, std::chars_format::fixed, digits);
        if (r.ec != std::errc()) {
            out[0] = 0;
            return 0;
        }
        *r.ptr = 0;
        return int(r.ptr - out);
    }
    // Built from the right: the `digits` lowest digits, '.', the rest (at least one).
    uint64_t n = uint64_t(scaled);
    char local[kDoubleBufferSize];
    char* p = local + sizeof local;
    for (int i = 0; i < digits; ++i) {
        *--p = char('0' + n % 10);
        n /= 10;
    }
    *--p = '.';
    do {
        *--p = char('0' + n % 10);
        n /= 10;
    } while (n != 0);
    if (v < 0) *--p = '-';
    int const len = int(local + sizeof local - p);
    std::memcpy(out, p, size_t(len));
    out[len] = 0;
    return len;
}

}  // namespace text_detail

using namespace text_detail;

namespace {

// ---------------------------------------------------------------------------------------
// Comparison over unsigned character values; `fold` maps each character first.

template <typename Ch>
auto Unsigned(Ch c) {
    // char goes through unsigned char so bytes at or above 0x80 sort after ASCII. wchar_t goes
    // through uint32_t so order follows code values even where wchar_t is signed.
    if constexpr (std::is_same_v<Ch, char>)
        return static_cast<unsigned char>(c);
    else
        return static_cast<uint32_t>(c);
}

// Null is taken as empty. The walk ends at the first difference, after n characters, or at a
// terminator both share. A shorter text's terminator compares below the other's character, so "ab"
// < "abc". With fold, only ASCII letters are mapped: "ABC" against "abd" gives -1. An n of 0 gives
// 0.
template <bool fold, typename Ch>
int CompareTexts(Ch const* a, Ch const* b, size_t n) {
    static Ch const empty[1] = {0};
    if (!a) a = empty;
    if (!b) b = empty;
    for (size_t i = 0; i < n; ++i) {
        auto ca = Unsigned(fold ? AsciiLower(a[i]) : a[i]);
        auto cb = Unsigned(fold ? AsciiLower(b[i]) : b[i]);
        if (ca != cb) return ca < cb ? -1 : 1;
        if (ca == 0) return 0;
    }
    return 0;
}

// A negative count compares nothing, so such texts are equal.
int Count(int n) { return n < 0 ? 0 : n; }

template <typename Ch>
int IndexOfCharacterIn(Ch const* text, Ch c) {
    // Searching for the terminator gives -1, whereas Find with 0 points at the terminator.
    if (!text || c == 0) return -1;
    for (int i = 0; text[i]; ++i)
        if (text[i] == c) return i;
    return -1;
}

template <typename Ch>
Ch* ReverseText(Ch* text) {
    if (!text) return text;
    size_t n = 0;
    while (text[n]) ++n;
    // Swaps from both ends toward the middle; empty and one-character texts are left as they are.
    for (size_t i = 0, j = n; i + 1 < j; ++i, --j) {
        Ch t = text[i];
        text[i] = text[j - 1];
        text[j - 1] = t;
    }
    return text;
}

template <typename Ch>
bool ValueBoolOf(Ch const* text) {
    if (!text) return false;
    if (text[0] == Ch('1') && text[1] == 0) return true;
    static constexpr char kTrue[] = "true";
    // Only "1" or "true" in any ASCII case count, with no spaces. A shorter text fails at its own
    // terminator before anything past it is read: for "tr", text[2] is 0 and not 'u'.
    for (int i = 0; i < 4; ++i)
        if (AsciiLower(text[i]) != Ch(kTrue[i])) return false;
    return text[4] == 0;
}

template <typename Ch>
Ch* MapCase(Ch* text, bool upper) {
    if (!text) return text;
    // Only ASCII letters change.
    for (Ch* p = text; *p; ++p) *p = upper ? AsciiUpper(*p) : AsciiLower(*p);
    return text;
}

template <typename Ch>
void TwoHexDigits(int value, Ch* text) {
    if (!text) return;
    static constexpr char kDigits[] = "0123456789ABCDEF";
    // Out-of-range values are clamped: -5 gives "00", 300 gives "FF", and 171 gives "AB". text
    // needs three slots.
    if (value < 0) value = 0;
    if (value > 255) value = 255;
    text[0] = Ch(kDigits[value / 16]);
    text[1] = Ch(kDigits[value % 16]);
    text[2] = 0;
}

template <typename Ch>
int HexPairValue(Ch const* text) {
    if (!text) return 0;
    // Codes above 0x40 add 9 and keep the low four bits: 'A' (0x41) gives 10, 'f' (0x66) gives 15.
    // Digits keep their low four bits. Example: "aB" gives 10*16+11 = 171.
    auto digit = [](uint32_t c) -> int { return c > 0x40 ? int((c + 9) & 15) : int(c & 15); };
    uint32_t const c0 = Unsigned(text[0]);
    // The second character is read only when the first is not the terminator, so "7" gives 7*16 =
    // 112.
    uint32_t const c1 = c0 ? Unsigned(text[1]) : 0;
    return digit(c0) * 16 + digit(c1);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Length, copy, append.

int Text::Length(char const* text) { return text ? int(std::strlen(text)) : 0; }
// A null text in either form has length 0.
int Text::Length(wchar_t const* text) { return text ? int(std::wcslen(text)) : 0; }

// A null source still leaves dst an empty text; dst must hold the source and its terminator.
char* Text::Copy(char* dst, char const* src) {
    if (!dst) return dst;
    if (!src) {
        dst[0] = 0;
        return dst;
    }
    return std::strcpy(dst, src);
}

wchar_t* Text::Copy(wchar_t* dst, wchar_t const* src) {
    if (!dst) return dst;
    if (!src) {
        dst[0] = 0;
        return dst;
    }
    return std::wcscpy(dst, src);
}

// strncpy pads with zeros up to n. When the source has n or more characters, it writes no
// terminator.
char* Text::Copy(char* dst, char const* src, int n) {
    if (!dst || n <= 0) return dst;
    return std::strncpy(dst, src ? src : "", size_t(n));
}

wchar_t* Text::Copy(wchar_t* dst, wchar_t const* src, int n) {
    if (!dst || n <= 0) return dst;
    return std::wcsncpy(dst, src ? src : L"", size_t(n));
}

// Each byte becomes the wide character of the same value. With no destination, it returns the
// source length without regard to n. A terminator is written only when fewer than n characters
// were copied: "abc" with n = 3 fills three slots unterminated and returns 3.
int Text::Copy(wchar_t* dst, char const* src, int n) {
    if (!src) src = "";
    if (!dst) return int(std::strlen(src));
    int i = 0;
    for (; i < n && src[i]; ++i) dst[i] = wchar_t(static_cast<unsigned char>(src[i]));
    if (i < n) dst[i] = 0;
    return i;
}

int Text::Copy(char* dst, wchar_t const* src, int n) {
    if (!src) src = L"";
    int i = 0;
    for (; dst ? i < n : true; ++i) {
        uint32_t const c = Unsigned(src[i]);
        if (c == 0) break;
        if (c > 0xFF) {
            if (dst && i < n) dst[i] = 0;
            return -1;
        }
        if (dst) dst[i] = char(c);
    }
    if (dst && i < n) dst[i] = 0;
    return i;
}

char* Text::Append(char* dst, char const* src) {
    // A null source leaves dst as it is.
    if (!dst || !src) return dst;
    return std::strcat(dst, src);
}

wchar_t* Text::Append(wchar_t* dst, wchar_t const* src) {
    if (!dst || !src) return dst;
    return std::wcscat(dst, src);
}

// strncat appends at most n characters and always adds a terminator, so dst needs room for its
// length, the part appended, and one more.
char* Text::Append(char* dst, char const* src, int n) {
    if (!dst || !src || n <= 0) return dst;
    return std::strncat(dst, src, size_t(n));
}

wchar_t* Text::Append(wchar_t* dst, wchar_t const* src, int n) {
    if (!dst || !src || n <= 0) return dst;
    return std::wcsncat(dst, src, size_t(n));
}

// ---------------------------------------------------------------------------------------
// Comparison and search.

int Text::Compare(char const* a, char const* b) { return CompareTexts<false>(a, b, SIZE_MAX); }
// SIZE_MAX sets no limit, so the comparison runs to the terminators.
int Text::Compare(wchar_t const* a, wchar_t const* b) { return CompareTexts<false>(a, b, SIZE_MAX); }
int Text::Compare(char const* a, char const* b, int n) { return CompareTexts<false>(a, b, size_t(Count(n))); }
int Text::Compare(wchar_t const* a, wchar_t const* b, int n) {
    return CompareTexts<false>(a, b, size_t(Count(n)));
}
// Folds ASCII letters only; other characters compare by value.
int Text::CompareIgnoreCase(char const* a, char const* b) { return CompareTexts<true>(a, b, SIZE_MAX); }
int Text::CompareIgnoreCase(wchar_t const* a, wchar_t const* b) { return CompareTexts<true>(a, b, SIZE_MAX); }
int Text::CompareIgnoreCase(char const* a, char const* b, int n) {
    return CompareTexts<true>(a, b, size_t(Count(n)));
}
int Text::CompareIgnoreCase(wchar_t const* a, wchar_t const* b, int n) {
    return CompareTexts<true>(a, b, size_t(Count(n)));
}

// Either pointer null gives nullptr instead of calling the C function.
char const* Text::Find(char const* text, char const* sub) { return text && sub ? std::strstr(text, sub) : nullptr; }
char* Text::Find(char* text, char const* sub) { return text && sub ? std::strstr(text, sub) : nullptr; }
wchar_t const* Text::Find(wchar_t const* text, wchar_t const* sub) {
    return text && sub ? std::wcsstr(text, sub) : nullptr;
}
wchar_t* Text::Find(wchar_t* text, wchar_t const* sub) { return text && sub ? std::wcsstr(text, sub) : nullptr; }
// As with strchr, looking for 0 returns the terminator's address.
char const* Text::Find(char const* text, char c) { return text ? std::strchr(text, c) : nullptr; }
char* Text::Find(char* text, char c) { return text ? std::strchr(text, c) : nullptr; }
wchar_t const* Text::Find(wchar_t const* text, wchar_t c) { return text ? std::wcschr(text, c) : nullptr; }
wchar_t* Text::Find(wchar_t* text, wchar_t c) { return text ? std::wcschr(text, c) : nullptr; }

int Text::IndexOfCharacter(char const* text, char c) { return IndexOfCharacterIn(text, c); }
int Text::IndexOfCharacter(wchar_t const* text, wchar_t c) { return IndexOfCharacterIn(text, c); }

// ---------------------------------------------------------------------------------------
// printf / scanf style.

int Text::FormattedList(char* buffer, int size, char const* format, va_list args) {
    // The C locale scope keeps "%f" writing '.'. With no buffer, vsnprintf returns the length the
    // text would need. Otherwise it always terminates and returns the full length: size 4 with
    // "%d" of 12345 leaves "123" and returns 5.
    if (!format) return -1;
    CLocaleScope c;
    // No room: only the count is wanted.
    if (!buffer || size <= 0) return std::vsnprintf(nullptr, 0, format, args);
    return std::vsnprintf(buffer, size_t(size), format, args);
}

int Text::FormattedList(wchar_t* buffer, int size, wchar_t const* format, va_list args) {
    // Unlike the 8-bit form, a missing buffer gives -1 here, not a length.
    if (!format || !buffer || size <= 0) return -1;
    CLocaleScope c;
    int const n = std::vswprintf(buffer, size_t(size), format, args);
    // A text that does not fit gives -1 and may leave the buffer unterminated: end it at
    // the last slot, as the 8-bit form does.
    if (n < 0) buffer[size - 1] = 0;
    return n;
}

// The arguments are collected into a va_list for FormattedList and released once it returns.
int Text::Formatted(char* buffer, int size, char const* format, ...) {
    va_list args;
    va_start(args, format);
    int const n = FormattedList(buffer, size, format, args);
    va_end(args);
    return n;
}

int Text::Formatted(wchar_t* buffer, int size, wchar_t const* format, ...) {
    va_list args;
    va_start(args, format);
    int const n = FormattedList(buffer, size, format, args);
    va_end(args);
    return n;
}

int Text::ScanFormattedList(char const* text, char const* format, va_list args) {
    // A null text or format returns EOF without calling vsscanf.
    if (!text || !format) return EOF;
    // The scope makes "%f" read '.' as the decimal point.
    CLocaleScope c;
    return std::vsscanf(text, format, args);
}

int Text::ScanFormattedList(wchar_t const* text, wchar_t const* format, va_list args) {
    if (!text || !format) return EOF;
    CLocaleScope c;
    return std::vswscanf(text, format, args);
}

int Text::ScanFormatted(char const* text, char const* format, ...) {
    va_list args;
    va_start(args, format);
    int const n = ScanFormattedList(text, format, args);
    va_end(args);
    return n;
}

int Text::ScanFormatted(wchar_t const* text, wchar_t const* format, ...) {
    va_list args;
    va_start(args, format);
    int const n = ScanFormattedList(text, format, args);
    va_end(args);
    return n;
}

// ---------------------------------------------------------------------------------------
// Case and classes.

char Text::ToUpperCase(char c) { return AsciiUpper(c); }
// Only ASCII letters change case.
wchar_t Text::ToUpperCase(wchar_t c) { return AsciiUpper(c); }
char Text::ToLowerCase(char c) { return AsciiLower(c); }
wchar_t Text::ToLowerCase(wchar_t c) { return AsciiLower(c); }
char* Text::ToUpperCase(char* text) { return MapCase(text, true); }
wchar_t* Text::ToUpperCase(wchar_t* text) { return MapCase(text, true); }
char* Text::ToLowerCase(char* text) { return MapCase(text, false); }
wchar_t* Text::ToLowerCase(wchar_t* text) { return MapCase(text, false); }

bool Text::IsCharacterLowerCase(char c) { return c >= 'a' && c <= 'z'; }
bool Text::IsCharacterLowerCase(wchar_t c) { return c >= L'a' && c <= L'z'; }
bool Text::IsCharacterUpperCase(char c) { return c >= 'A' && c <= 'Z'; }
bool Text::IsCharacterUpperCase(wchar_t c) { return c >= L'A' && c <= L'Z'; }
bool Text::IsCharacterSpace(char c) { return IsSpace(c); }
bool Text::IsCharacterSpace(wchar_t c) { return IsSpace(c); }
// Folding to lower case first lets both cases pass, and nothing outside ASCII letters does.
bool Text::IsCharacterLetter(char c) { return IsCharacterLowerCase(AsciiLower(c)); }
bool Text::IsCharacterLetter(wchar_t c) { return IsCharacterLowerCase(AsciiLower(c)); }
bool Text::IsCharacterDigit(char c) { return IsDigit(c); }
bool Text::IsCharacterDigit(wchar_t c) { return IsDigit(c); }
bool Text::IsCharacterHex(char c) { return IsHexDigit(c); }
bool Text::IsCharacterHex(wchar_t c) { return IsHexDigit(c); }

// Reverses code units in place and returns the same pointer.
char* Text::Reverse(char* text) { return ReverseText(text); }
wchar_t* Text::Reverse(wchar_t* text) { return ReverseText(text); }

// ---------------------------------------------------------------------------------------
// Numbers from text.

long Text::ValueLong(char const* text) { return ToSigned<long>(ParseInteger(text)); }
long Text::ValueLong(wchar_t const* text) { return ToSigned<long>(ParseInteger(text)); }
// Follows ToUnsigned: "-1" gives ULONG_MAX.
unsigned long Text::ValueULong(char const* text) { return ToUnsigned<unsigned long>(ParseInteger(text)); }
unsigned long Text::ValueULong(wchar_t const* text) { return ToUnsigned<unsigned long>(ParseInteger(text)); }
// Saturates: "3000000000" gives 2147483647, and "-3000000000" gives INT32_MIN.
int32_t Text::ValueInt32(char const* text) { return ToSigned<int32_t>(ParseInteger(text)); }
int32_t Text::ValueInt32(wchar_t const* text) { return ToSigned<int32_t>(ParseInteger(text)); }
uint32_t Text::ValueUInt32(char const* text) { return ToUnsigned<uint32_t>(ParseInteger(text)); }
uint32_t Text::ValueUInt32(wchar_t const* text) { return ToUnsigned<uint32_t>(ParseInteger(text)); }
long long Text::ValueInt64(char const* text) { return ToSigned<long long>(ParseInteger(text)); }
long long Text::ValueInt64(wchar_t const* text) { return ToSigned<long long>(ParseInteger(text)); }
unsigned long long Text::ValueUInt64(char const* text) {
    return ToUnsigned<unsigned long long>(ParseInteger(text));
}
unsigned long long Text::ValueUInt64(wchar_t const* text) {
    return ToUnsigned<unsigned long long>(ParseInteger(text));
}

// Parsing ignores the process locale, so "1.5" reads as 1.5 under any host setting.
double Text::ValueDouble(char const* text) { return ParseDoubleText(text); }
double Text::ValueDouble(wchar_t const* text) { return ParseDoubleText(text); }
// IEEE narrowing: beyond the float range gives an infinity.
float Text::ValueFloat(char const* text) { return static_cast<float>(ParseDoubleText(text)); }
float Text::ValueFloat(wchar_t const* text) { return static_cast<float>(ParseDoubleText(text)); }

// Only "1" or "true" in any case give true.
bool Text::ValueBool(char const* text) { return ValueBoolOf(text); }
bool Text::ValueBool(wchar_t const* text) { return ValueBoolOf(text); }

// ---------------------------------------------------------------------------------------
// Numbers to text.

int Text::FromValue(int value, char* text) { return IntegerTextAs(value, text); }
// Writes the decimal text and its terminator, and returns the length without it.
int Text::FromValue(int value, wchar_t* text) { return IntegerTextAs(value, text); }
int Text::FromValue(long value, char* text) { return IntegerTextAs(value, text); }
int Text::FromValue(long value, wchar_t* text) { return IntegerTextAs(value, text); }
int Text::FromValue(unsigned long value, char* text) { return IntegerTextAs(value, text); }
int Text::FromValue(unsigned long value, wchar_t* text) { return IntegerTextAs(value, text); }
int Text::FromValue(long long value, char* text) { return IntegerTextAs(value, text); }
int Text::FromValue(long long value, wchar_t* text) { return IntegerTextAs(value, text); }
int Text::FromValue(unsigned long long value, char* text) { return IntegerTextAs(value, text); }
int Text::FromValue(unsigned long long value, wchar_t* text) { return IntegerTextAs(value, text); }

// A digit count below 1 gives the %g-style form.
int Text::FromValue(double value, int digits, char* text) { return DoubleTextAs(value, digits, text); }
int Text::FromValue(double value, int digits, wchar_t* text) { return DoubleTextAs(value, digits, text); }
// The float is widened first, so its binary value shows: 0.1f with 10 digits gives "0.1000000015".
int Text::FromValue(float value, int digits, char* text) { return DoubleTextAs(double(value), digits, text); }
int Text::FromValue(float value, int digits, wchar_t* text) { return DoubleTextAs(double(value), digits, text); }

// ---------------------------------------------------------------------------------------
// Two-digit hexadecimal.

void Text::DecimalToHex(int value, char* text) { TwoHexDigits(value, text); }
void Text::DecimalToHex(int value, wchar_t* text) { TwoHexDigits(value, text); }
// Reads exactly two characters as a byte value, in either case.
int Text::HexToDecimal(char const* text) { return HexPairValue(text); }
int Text::HexToDecimal(wchar_t const* text) { return HexPairValue(text); }

// ---------------------------------------------------------------------------------------
// UTF-8.

int Text::CopyToUTF8(unsigned char* dst, wchar_t const* text) {
    // Uses the lead-byte scheme of up to six bytes, by range of value. Both the output and the
    // count include the terminator, and a null dst only counts. Example: L"é" (0xE9) is below
    // 0x800, so it gives lead 0xC0|3 = 0xC3 and then 0x80|0x29 = 0xA9, for a total of 3.
    static wchar_t const empty[1] = {0};
    if (!text) text = empty;
    int total = 0;
    for (size_t i = 0;; ++i) {
        uint32_t const c = Unsigned(text[i]);
        int extra;
        unsigned char lead;
        if (c < 0x80) {
            extra = 0;
            lead = static_cast<unsigned char>(c);
        } else if (c < 0x800) {
            extra = 1;
            lead = static_cast<unsigned char>(0xC0 | (c >> 6));
        } else if (c < 0x10000) {
            extra = 2;
            lead = static_cast<unsigned char>(0xE0 | (c >> 12));
        } else if (c < 0x200000) {
            extra = 3;
            lead = static_cast<unsigned char>(0xF0 | (c >> 18));
        } else if (c < 0x4000000) {
            extra = 4;
            lead = static_cast<unsigned char>(0xF8 | (c >> 24));
        } else {
            extra = 5;
            lead = static_cast<unsigned char>(0xFC | (c >> 30));
        }
        if (dst) {
            *dst++ = lead;
            // Continuation bytes carry six bits each, highest first.
            for (int k = extra - 1; k >= 0; --k) *dst++ = static_cast<unsigned char>(0x80 | ((c >> (6 * k)) & 0x3F));
        }
        total += 1 + extra;
        // The terminator is written and counted before the return.
        if (c == 0) return total;
    }
}

// Each byte is read as a character of the same value. Bytes at or above 0x80 take two bytes: 0xE9
// becomes C3 A9. The count includes the terminator.
int Text::CopyToUTF8(unsigned char* dst, char const* text) {
    if (!text) text = "";
    int total = 0;
    for (size_t i = 0;; ++i) {
        unsigned char const b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            if (dst) *dst++ = b;
            ++total;
            if (b == 0) return total;
        } else {
            if (dst) {
                *dst++ = static_cast<unsigned char>(0xC0 | (b >> 6));
                *dst++ = static_cast<unsigned char>(0x80 | (b & 0x3F));
            }
            total += 2;
        }
    }
}

// ---------------------------------------------------------------------------------------
// Base64.

namespace {

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Value of each byte in the alphabet, -1 outside it.
struct Base64Values {
    // The table is built at compile time: 256 entries of -1, then each alphabet byte set to its
    // index.
    constexpr Base64Values() {
        for (auto& v : value) v = -1;
        for (int i = 0; i < 64; ++i) value[static_cast<unsigned char>(kBase64[i])] = int8_t(i);
    }
    int8_t value[256] = {};
};
constexpr Base64Values kBase64Values;

// Makes room for writing up to element `end` (exclusive) the way writing one element at a
// time would (size at least position + 1 before each write, the block growing by the
// storage's rule), with one allocation. False when the room cannot be had.
template <typename T>
bool RoomForWrites(Buffer<T>* b, int64_t end) {
    // Walks the storage's growth rule from the current capacity until it reaches end. It gives up
    // if the rule stops growing, then allocates once, or not at all when the capacity already
    // fits.
    int64_t capacity = b->Capacity();
    while (capacity < end) {
        int64_t const next = storage_detail::GrowthCapacity(capacity + 1, b->GrowBy());
        if (next <= capacity) return false;
        capacity = next;
    }
    return capacity == b->Capacity() || b->AllocateStorage(capacity);
}

}  // namespace

// Encodes the bytes from in's position to its size, rewriting out from 0. Each three bytes become
// four characters, and a short last group is padded with '='. No terminator is written.
int Text::ToBase64(Buffer<char>* out, Buffer<unsigned char>* in, int lineLength) {
    if (!out || !in) return 0;
    out->SetPosition(0);
    int64_t const size = in->Size();
    int64_t const start = in->Position() < 0 ? 0 : in->Position();
    if (start >= size) return 0;
    // Example: 5 bytes with lineLength 76 gives 2 groups and 19 per line, so 1 line and a total of
    // 8 + 1 = 9.
    int64_t const groups = (size - start + 2) / 3;
    int64_t const perLine = lineLength / 4;
    // lineLength below 4 means a single line.
    int64_t const lines = perLine > 0 ? (groups + perLine - 1) / perLine : 1;
    // Every line, the last included, ends with '\n', so there is one per line.
    int64_t const total = groups * 4 + lines;
    // The sizes below take int, so a larger result is refused before anything is written.
    if (total > INT32_MAX || !RoomForWrites(out, total)) return 0;

    unsigned char const* src = in->Items() + start;
    int64_t const bytes = size - start;
    char* dst = out->Items();
    int64_t inLine = 0;
    for (int64_t i = 0; i < bytes; i += 3) {
        int64_t const left = bytes - i;
        uint32_t const v = uint32_t(src[i]) << 16 | (left > 1 ? uint32_t(src[i + 1]) << 8 : 0u) |
                           (left > 2 ? uint32_t(src[i + 2]) : 0u);
        *dst++ = kBase64[v >> 18];
        *dst++ = kBase64[(v >> 12) & 63];
        *dst++ = left > 1 ? kBase64[(v >> 6) & 63] : '=';
        *dst++ = left > 2 ? kBase64[v & 63] : '=';
        // When the last group also completes a line, both tests hold but only one '\n' is written,
        // which keeps the count equal to total.
        if ((perLine > 0 && ++inLine == perLine) || left <= 3) {
            *dst++ = '\n';
            inLine = 0;
        }
    }
    // Marks all of in as read, and leaves out's position after the text.
    in->SetPosition(int(size));
    out->SetSize(int(total));
    out->SetPosition(int(total));
    return int(total);
}

// Characters outside the alphabet, such as '=', spaces and newlines, are skipped. The first pass
// counts alphabet characters so the room can be reserved exactly, and the second pass decodes. The
// bytes go at out's current position. The return value is that position plus the bytes written:
// with position 4, "TWE=" writes 'M' and 'a' at 4 and 5 and returns 6.
int Text::FromBase64(Buffer<unsigned char>* out, char const* text, int length) {
    if (!out) return 0;
    int64_t const start = out->Position() < 0 ? 0 : out->Position();
    int64_t alphabet = 0;
    if (text)
        for (int i = 0; i < length; ++i) alphabet += kBase64Values.value[static_cast<unsigned char>(text[i])] >= 0;
    int64_t const tail = alphabet % 4;
    // Each four characters give three bytes. A tail of 2 gives one more byte and a tail of 3 gives
    // two; a single left-over character gives none.
    int64_t const end = start + alphabet / 4 * 3 + (tail >= 2 ? tail - 1 : 0);
    // On failure, position goes to 0 and nothing is written.
    if (end > INT32_MAX || !RoomForWrites(out, end)) {
        out->SetPosition(0);
        return 0;
    }
    unsigned char* dst = out->Items() + start;
    uint32_t v = 0;
    int k = 0;
    for (int i = 0; text && i < length; ++i) {
        int const d = kBase64Values.value[static_cast<unsigned char>(text[i])];
        if (d < 0) continue;
        v = v << 6 | uint32_t(d);
        if (++k == 4) {
            *dst++ = static_cast<unsigned char>(v >> 16);
            *dst++ = static_cast<unsigned char>(v >> 8);
            *dst++ = static_cast<unsigned char>(v);
            v = 0;
            k = 0;
        }
    }
    if (k >= 2) {
        // Moves the k leftover sextets to the top of 24 bits. "TWE" gives 19, 22 and 4, so v =
        // 79236, shifted to 5071104, which yields 77 ('M') and 97 ('a').
        v <<= 6 * (4 - k);
        *dst++ = static_cast<unsigned char>(v >> 16);
        if (k == 3) *dst++ = static_cast<unsigned char>(v >> 8);
    }
    // The size only grows, so bytes already past end stay part of out.
    if (end > out->Size()) out->SetSize(int(end));
    // Unlike ToBase64, the position goes back to 0 so the bytes can be read from the start.
    out->SetPosition(0);
    return int(end);
}

}  // namespace vok
