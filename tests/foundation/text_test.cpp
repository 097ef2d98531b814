/*
 * Checks vok::Text against fixed expectations: it parses booleans, integers and doubles, turns
 * numbers into text, applies ASCII-only case and character classes, copies between narrow and wide
 * text as Latin-1, and encodes UTF-8 and Base64. Most checks run the narrow and wide overloads on
 * the same cases, using Widened and Narrowed to share one table of expected narrow strings. Some
 * results are compared with the iconv and base64 command-line tools, run through vokt::run behind
 * VOKT_REQUIRE_TOOL. The DecimalCommaLocale fixture switches the process locale in SetUp and
 * restores it in TearDown, so its checks show that numeric text keeps a decimal point whatever the
 * host locale.
 */
#include "foundation/storage.h"
#include "foundation/string.h"
#include "foundation/text.h"

#include "support/support.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using vok::Text;

// Maps each byte to the wide character with the same unsigned value, which is a Latin-1 widening.
// The unsigned char cast keeps bytes 0x80 to 0xFF positive; with a signed char, 0xE9 would
// otherwise become the wide value -23.
std::wstring Widened(char const* s) {
    std::wstring w;
    for (; *s; ++s) w.push_back(wchar_t(static_cast<unsigned char>(*s)));
    return w;
}

// Keeps only the low byte of each wide character, so it is used only to compare wide output that
// the cases expect to be ASCII with a narrow expected string.
std::string Narrowed(wchar_t const* w) {
    std::string s;
    for (; *w; ++w) s.push_back(char(*w));
    return s;
}

// ---------------------------------------------------------------------------------------
// Small rules.

TEST(Text, ValueBoolAcceptsTrueInAnyCaseOrExactlyOne) {
    // Near misses show that only exact spellings count: a leading zero, surrounding spaces, a
    // prefix such as "tru" and other digits are all false.
    struct Case { char const* text; bool value; };
    Case const cases[] = {
        {"true", true}, {"TRUE", true}, {"True", true}, {"tRuE", true}, {"1", true},
        {"01", false},  {"true ", false}, {" 1", false}, {"", false}, {"yes", false}, {"2", false}, {"tru", false},
        {nullptr, false},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        EXPECT_EQ(Text::ValueBool(c.text), c.value);
        // The null case is checked only through the narrow overload, because Widened would
        // dereference the null pointer.
        if (c.text) {
            EXPECT_EQ(Text::ValueBool(Widened(c.text).c_str()), c.value);
        }
    }
}

TEST(Text, IndexOfCharacterAndReverse) {
    EXPECT_EQ(Text::IndexOfCharacter("abc", 'c'), 2);
    EXPECT_EQ(Text::IndexOfCharacter("", 'a'), -1);
    // The cast selects the narrow overload; a bare nullptr converts equally well to both pointer
    // types, so the call would be ambiguous.
    EXPECT_EQ(Text::IndexOfCharacter(static_cast<char const*>(nullptr), 'a'), -1);
    // The terminator is not treated as part of the text, so searching for it gives -1 rather than
    // the length.
    EXPECT_EQ(Text::IndexOfCharacter("abc", '\0'), -1);
    EXPECT_EQ(Text::IndexOfCharacter(L"abc", L'b'), 1);

    // Reverse works on its argument, so writable arrays are used instead of literals; the odd
    // length leaves a middle character in place and the even length has none.
    char odd[] = "abcde";
    char even[] = "ab";
    char empty[] = "";
    EXPECT_STREQ(Text::Reverse(odd), "edcba");
    EXPECT_STREQ(Text::Reverse(even), "ba");
    EXPECT_STREQ(Text::Reverse(empty), "");
    wchar_t wide[] = L"xyz";
    EXPECT_STREQ(Text::Reverse(wide), L"zyx");
}

TEST(Text, TwoDigitHexadecimal) {
    struct Case { int value; char const* text; };
    // Output is two upper-case digits, as in 171 = 0xAB giving "AB", and out-of-range values
    // clamp: -5 gives "00" and 300 gives "FF".
    Case const cases[] = {{171, "AB"}, {0, "00"}, {255, "FF"}, {10, "0A"}, {-5, "00"}, {300, "FF"}};
    for (auto const& c : cases) {
        SCOPED_TRACE(c.value);
        // Prefilled with 'x' so that EXPECT_STREQ also proves the terminator was written at t[2].
        char t[3] = {'x', 'x', 'x'};
        Text::DecimalToHex(c.value, t);
        EXPECT_STREQ(t, c.text);
        wchar_t w[3];
        Text::DecimalToHex(c.value, w);
        EXPECT_EQ(Narrowed(w), c.text);
    }
    struct Back { char const* text; int value; };
    // Either case is accepted, and a single digit is read as the high nibble with an implied zero,
    // so "a" gives 0xA0 = 160; empty text gives 0.
    Back const back[] = {{"ab", 171}, {"AB", 171}, {"FF", 255}, {"ff", 255}, {"0a", 10}, {"a", 0xA0}, {"", 0}};
    for (auto const& b : back) {
        SCOPED_TRACE(b.text);
        EXPECT_EQ(Text::HexToDecimal(b.text), b.value);
        EXPECT_EQ(Text::HexToDecimal(Widened(b.text).c_str()), b.value);
    }
}

TEST(Text, CaseAndClassesAreAsciiOnly) {
    char text[] = "Hello, World \xe9\xc9";
    // Both calls work on the same array, so ToLowerCase sees the upper-cased text; the bytes above
    // 0x7F pass through unchanged each time.
    EXPECT_STREQ(Text::ToUpperCase(text), "HELLO, WORLD \xe9\xc9");
    EXPECT_STREQ(Text::ToLowerCase(text), "hello, world \xe9\xc9");
    EXPECT_TRUE(Text::IsCharacterLetter('q'));
    EXPECT_FALSE(Text::IsCharacterLetter('\xe9'));
    EXPECT_FALSE(Text::IsCharacterDigit('\xb2'));
    EXPECT_FALSE(Text::IsCharacterDigit(wchar_t(0x663)));  // a digit of another script
    EXPECT_TRUE(Text::IsCharacterHex('F'));
    EXPECT_FALSE(Text::IsCharacterHex('g'));
    // All six C whitespace characters count as space, while the byte 0xA0 below does not.
    for (char c : {' ', '\t', '\n', '\v', '\f', '\r'}) EXPECT_TRUE(Text::IsCharacterSpace(c)) << int(c);
    EXPECT_FALSE(Text::IsCharacterSpace('\xa0'));
    EXPECT_TRUE(Text::IsCharacterUpperCase(L'Q'));
    EXPECT_FALSE(Text::IsCharacterLowerCase(L'Q'));

    EXPECT_LT(Text::CompareIgnoreCase("apple", "BANANA"), 0);
    EXPECT_EQ(Text::CompareIgnoreCase("MiXeD", "mixed"), 0);
    EXPECT_NE(Text::CompareIgnoreCase("\xe9", "\xc9"), 0);  // no case outside ASCII
    // The length limit compares only the first 3 characters, so the differing fourth characters
    // are ignored.
    EXPECT_EQ(Text::CompareIgnoreCase("abcX", "ABCy", 3), 0);
    // Compare returns exactly 1 or -1, and it orders bytes as unsigned, so 0xE9 sorts after 'z'
    // (0x7A).
    EXPECT_EQ(Text::Compare("\xe9", "z"), 1);  // unsigned byte order
    EXPECT_EQ(Text::Compare(L"abc", L"abd"), -1);
    EXPECT_TRUE(Text::EqualsIgnoreCase(L"ABC", L"abc"));
}

TEST(Text, WideAndEightBitCopiesFollowLatin1) {
    wchar_t wide[8];
    // The count excludes the terminator; each narrow byte widens to its own value, and the
    // terminator is written at wide[3].
    EXPECT_EQ(Text::Copy(wide, "a\xe9\xff", 8), 3);
    EXPECT_EQ(wide[0], L'a');
    EXPECT_EQ(wide[1], wchar_t(0xE9));
    EXPECT_EQ(wide[2], wchar_t(0xFF));
    EXPECT_EQ(wide[3], 0);
    // A null destination with size 0 only measures the text: "abcd" reports 4.
    EXPECT_EQ(Text::Copy(static_cast<wchar_t*>(nullptr), "abcd", 0), 4);

    wchar_t cut[3] = {L'x', L'x', L'x'};
    // With a size of 2, both characters fit but the terminator does not, so cut[2] keeps its 'x'.
    EXPECT_EQ(Text::Copy(cut, "abc", 2), 2);  // no room for the terminator: none written
    EXPECT_EQ(cut[2], L'x');

    char narrow[8];
    EXPECT_EQ(Text::Copy(narrow, L"a\u00e9b", 8), 3);
    EXPECT_STREQ(narrow, "a\xe9" "b");
    std::memset(narrow, 'x', sizeof narrow);
    // A code point above 0xFF has no single-byte form, so the copy returns -1 and ends the output
    // with a terminator just before that character.
    EXPECT_EQ(Text::Copy(narrow, L"ab\u0100cd", 8), -1);
    EXPECT_STREQ(narrow, "ab");  // ends before the code point above 0xFF
    EXPECT_EQ(Text::Copy(static_cast<char*>(nullptr), L"abc", 0), 3);
    EXPECT_EQ(Text::Copy(static_cast<char*>(nullptr), L"a\u4e00", 0), -1);
}

// ---------------------------------------------------------------------------------------
// Integers.

TEST(Text, IntegersToText) {
    // The cases include LLONG_MIN, whose text takes 20 characters, so the buffer sized by
    // kIntegerTextSize must hold that plus a terminator.
    char t[Text::kIntegerTextSize];
    wchar_t w[Text::kIntegerTextSize];
    struct Case { long long value; char const* text; };
    Case const cases[] = {
        {-42, "-42"}, {0, "0"}, {7, "7"}, {INT32_MIN, "-2147483648"}, {INT32_MAX, "2147483647"},
        {LLONG_MIN, "-9223372036854775808"}, {LLONG_MAX, "9223372036854775807"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        // The returned count is the text length without the terminator.
        EXPECT_EQ(Text::FromValue(c.value, t), int(std::strlen(c.text)));
        EXPECT_STREQ(t, c.text);
        Text::FromValue(static_cast<long>(c.value), w);
        EXPECT_EQ(Narrowed(w), c.text);
        // The int overload is exercised only for values that fit in 32 bits.
        if (c.value >= INT32_MIN && c.value <= INT32_MAX) {
            Text::FromValue(int(c.value), t);
            EXPECT_STREQ(t, c.text);
        }
    }
    Text::FromValue(0ULL, t);
    EXPECT_STREQ(t, "0");
    Text::FromValue(ULLONG_MAX, t);
    EXPECT_STREQ(t, "18446744073709551615");
    Text::FromValue(ULONG_MAX, w);
    EXPECT_EQ(Narrowed(w), "18446744073709551615");
}

TEST(Text, IntegerParsersSaturateInsteadOfOverflowing) {
    struct Case {
        char const* text;
        int32_t i32;
        uint32_t u32;
        long long i64;
        unsigned long long u64;
    };
    // The signed parsers clamp to their range. The unsigned ones check the magnitude, then negate
    // modulo their width: "-2147483649" gives 2^32 - 2147483649 = 2147483647 as a uint32_t, while
    // "-4294967296" exceeds UINT32_MAX and clamps. "2147483648" clamps as an int32_t but fits a
    // uint32_t.
    Case const cases[] = {
        {"42", 42, 42, 42, 42},
        {"  \t-17xyz", -17, uint32_t(-17), -17, uint64_t(-17)},
        {"+5", 5, 5, 5, 5},
        {"12abc", 12, 12, 12, 12},
        {"abc", 0, 0, 0, 0},
        {"", 0, 0, 0, 0},
        {"- 5", 0, 0, 0, 0},
        {"2147483647", INT32_MAX, 2147483647u, 2147483647, 2147483647},
        {"2147483648", INT32_MAX, 2147483648u, 2147483648LL, 2147483648ULL},
        {"-2147483648", INT32_MIN, 2147483648u, -2147483648LL, uint64_t(-2147483648LL)},
        {"-2147483649", INT32_MIN, 2147483647u, -2147483649LL, uint64_t(-2147483649LL)},
        {"4294967296", INT32_MAX, UINT32_MAX, 4294967296LL, 4294967296ULL},
        {"-4294967296", INT32_MIN, UINT32_MAX, -4294967296LL, uint64_t(-4294967296LL)},
        {"9223372036854775808", INT32_MAX, UINT32_MAX, LLONG_MAX, 9223372036854775808ULL},
        {"-9223372036854775808", INT32_MIN, UINT32_MAX, LLONG_MIN, 9223372036854775808ULL},
        {"18446744073709551616", INT32_MAX, UINT32_MAX, LLONG_MAX, ULLONG_MAX},
        {"-99999999999999999999999", INT32_MIN, UINT32_MAX, LLONG_MIN, ULLONG_MAX},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Text::ValueInt32(c.text), c.i32);
        EXPECT_EQ(Text::ValueUInt32(c.text), c.u32);
        EXPECT_EQ(Text::ValueInt64(c.text), c.i64);
        EXPECT_EQ(Text::ValueLong(c.text), c.i64);
        EXPECT_EQ(Text::ValueUInt64(c.text), c.u64);
        EXPECT_EQ(Text::ValueULong(c.text), c.u64);
        std::wstring const w = Widened(c.text);
        EXPECT_EQ(Text::ValueInt32(w.c_str()), c.i32);
        EXPECT_EQ(Text::ValueUInt32(w.c_str()), c.u32);
        EXPECT_EQ(Text::ValueInt64(w.c_str()), c.i64);
        EXPECT_EQ(Text::ValueUInt64(w.c_str()), c.u64);
    }
    // Null input reads as 0 for the integer and double parsers alike.
    EXPECT_EQ(Text::ValueInt32(static_cast<char const*>(nullptr)), 0);
    EXPECT_EQ(Text::ValueDouble(static_cast<wchar_t const*>(nullptr)), 0.0);
}

// ---------------------------------------------------------------------------------------
// Doubles.

TEST(Text, DoubleParserFollowsStrtodInTheCForm) {
    double const inf = std::numeric_limits<double>::infinity();
    struct Case { char const* text; double value; };
    // A number is read as far as it is well formed: "5e" and "1e+" drop the incomplete exponent,
    // "0x" reads only the zero, and "1,5" stops at the comma. Range is judged on the combined
    // value, so "0.0001e310" is the finite 1e306, while "1e400" becomes infinity and "1e-400"
    // becomes zero. "-0X.8" is the hexadecimal half, negated.
    Case const cases[] = {
        {"1.5", 1.5},       {"  -2.5e3x", -2500.0}, {"+.5", 0.5},       {"5.", 5.0},      {"5e", 5.0},
        {"1e+", 1.0},       {"0x1p4", 16.0},        {"-0X.8", -0.5},    {"0x", 0.0},      {"0xg", 0.0},
        {"inf", inf},       {"-Infinity", -inf},    {"1e400", inf},     {"-1e400", -inf}, {"1e-400", 0.0},
        {"0.1e400", inf},   {"100000e-400", 0.0},   {"0.0001e310", 1e306},
        {"4.9406564584124654e-324", 4.9406564584124654e-324},
        {"--5", 0.0},       {"+-5", 0.0},           {"", 0.0},          {"abc", 0.0},     {"1,5", 1.0},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Text::ValueDouble(c.text), c.value);
        EXPECT_EQ(Text::ValueDouble(Widened(c.text).c_str()), c.value);
    }
    // NaN is never equal to itself, so NaN results are checked with isnan; the n-char-sequence
    // form is accepted too.
    EXPECT_TRUE(std::isnan(Text::ValueDouble("nan")));
    EXPECT_TRUE(std::isnan(Text::ValueDouble(L"-nan(0x1)")));
    // 1e39 is above the largest float, so the float parser returns infinity.
    EXPECT_EQ(Text::ValueFloat("1e39"), std::numeric_limits<float>::infinity());
    EXPECT_EQ(Text::ValueFloat(L"0.25"), 0.25f);
    // A long wide number is read whole.
    std::wstring longNumber = L"1." + std::wstring(300, L'0') + L"1e2";
    // The exponent comes after 300 zeros; a reader that stopped early would return 1.0 instead of
    // 100. The final 1 sits far below double precision, and EXPECT_DOUBLE_EQ allows for the last
    // bits.
    EXPECT_DOUBLE_EQ(Text::ValueDouble(longNumber.c_str()), 100.0);
}

TEST(Text, DoubleToTextFixedAndGeneralForms) {
    double const nan = std::numeric_limits<double>::quiet_NaN();
    double const inf = std::numeric_limits<double>::infinity();
    struct Case { double value; int digits; char const* text; };
    // 0.125 is exact in binary, so "0.13" proves that a true half rounds away from zero. A sign is
    // kept on "-0.00". Zero or negative digits give a general form, "7" and "-2.5", rather than
    // rounding to an integer. NaN prints without a sign but infinity keeps it. The cases place the
    // switch to exponent form between 9e19 and 1e20.
    Case const cases[] = {
        {3.14159, 2, "3.14"},
        {0.05, 2, "0.05"},
        {123.4, 1, "123.4"},
        {-0.001, 2, "-0.00"},
        {1.0 / 3.0, 3, "0.333"},
        {0.125, 2, "0.13"},  // halves away from zero
        {-0.125, 2, "-0.13"},
        {2.5e20, 3, "2.5e+20"},
        {1e20, 3, "1e+20"},
        {-1e20, 3, "-1e+20"},
        {7.0, 0, "7"},
        {-2.5, 0, "-2.5"},
        {-2.5, -1, "-2.5"},
        {1e21, 2, "1e+21"},
        {nan, 2, "nan"},
        {-nan, 2, "nan"},
        {inf, 2, "inf"},
        {-inf, 0, "-inf"},
        {1.5, 18, "1.500000000000000000"},
        {1.5, 40, "1.500000000000000000"},  // more than 18 digits count as 18
        // Beyond 2^63 after scaling: the correctly rounded fixed form, never an overflow.
        {12.5, 18, "12.500000000000000000"},
        {-9e19, 18, "-90000000000000000000.000000000000000000"},
        {1e19, 1, "10000000000000000000.0"},
    };
    // For 12.5 with 18 digits, the scaled value 1.25e19 is above 2^63 (about 9.22e18), so a signed
    // 64-bit integer could not hold it.
    for (auto const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " digits " << c.digits);
        char t[Text::kDoubleTextSize];
        // The count excludes the terminator; the 18-digit -9e19 case is the longest text
        // kDoubleTextSize must hold.
        EXPECT_EQ(Text::FromValue(c.value, c.digits, t), int(std::strlen(c.text)));
        EXPECT_STREQ(t, c.text);
        wchar_t w[Text::kDoubleTextSize];
        Text::FromValue(c.value, c.digits, w);
        EXPECT_EQ(Narrowed(w), c.text);
    }
    char t[Text::kDoubleTextSize];
    // The float widens to a double slightly above 0.1, which rounds to "0.100" at 3 digits.
    Text::FromValue(0.1f, 3, t);
    EXPECT_STREQ(t, "0.100");
}

// ---------------------------------------------------------------------------------------
// UTF-8 encoding.

TEST(Text, WideToUtf8) {
    struct Case { std::vector<wchar_t> text; std::vector<unsigned char> bytes; };
    // Code points 0x200000 and above take the five- and six-byte forms with lead bytes 0xF8 and
    // 0xFD.
    Case const cases[] = {
        {{0xE9}, {0xC3, 0xA9}},
        {{0x20AC}, {0xE2, 0x82, 0xAC}},
        {{L'a', 0x7F, 0x80}, {'a', 0x7F, 0xC2, 0x80}},
        {{0x10348}, {0xF0, 0x90, 0x8D, 0x88}},
        {{0x200000}, {0xF8, 0x88, 0x80, 0x80, 0x80}},
        {{0x7FFFFFFF}, {0xFD, 0xBF, 0xBF, 0xBF, 0xBF, 0xBF}},
        {{0xD800}, {0xED, 0xA0, 0x80}},  // no validation
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.bytes.size());
        std::vector<wchar_t> text = c.text;
        text.push_back(0);
        std::vector<unsigned char> expected = c.bytes;
        expected.push_back(0);
        // Four spare bytes prefilled with 0xEE detect any write past the expected end.
        std::vector<unsigned char> out(expected.size() + 4, 0xEE);
        // The returned count includes the terminator, which is why a 0 is appended to both
        // expected and text.
        EXPECT_EQ(Text::CopyToUTF8(out.data(), text.data()), int(expected.size()));
        EXPECT_EQ(std::vector<unsigned char>(out.begin(), out.begin() + long(expected.size())), expected);
        EXPECT_EQ(out[expected.size()], 0xEE);  // nothing written beyond
        EXPECT_EQ(Text::CopyToUTF8(nullptr, text.data()), int(expected.size()));
    }
    unsigned char out[8];
    // The narrow overload treats bytes as Latin-1: 0xE9 becomes two bytes, plus the terminator,
    // making 3.
    EXPECT_EQ(Text::CopyToUTF8(out, "\xe9"), 3);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out)), "\xc3\xa9");
    EXPECT_EQ(Text::CopyToUTF8(out, "abc"), 4);
    EXPECT_STREQ(reinterpret_cast<char*>(out), "abc");
    // Measuring "a\xff": 1 byte for 'a', 2 for 0xFF and 1 for the terminator, giving 4.
    EXPECT_EQ(Text::CopyToUTF8(nullptr, "a\xff"), 4);
}

TEST(Text, Latin1ToUtf8MatchesIconv) {
    VOKT_REQUIRE_TOOL("iconv");
    std::string latin1;
    // Byte 0 is left out because it would end the C string.
    for (int b = 1; b <= 255; ++b) latin1.push_back(char(b));
    // A null destination measures the length, terminator included, so the vector is sized exactly
    // before the real copy.
    std::vector<unsigned char> ours(size_t(Text::CopyToUTF8(nullptr, latin1.c_str())));
    Text::CopyToUTF8(ours.data(), latin1.c_str());
    auto const judged = vokt::run({"iconv", "-f", "ISO-8859-1", "-t", "UTF-8"}, latin1);
    ASSERT_EQ(judged.status, 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(ours.data())), judged.out);
    // And back: every Latin-1 character survives the round trip through UTF-8.
    EXPECT_EQ(std::string(vok::String::CreateFromUTF8(ours.data(), -1)), latin1);
    EXPECT_EQ(std::string(vok::String::CreateFromUTF8(reinterpret_cast<unsigned char const*>(judged.out.data()),
                                                      int(judged.out.size()))),
              latin1);
}

// ---------------------------------------------------------------------------------------
// Base64.

std::string Encode(std::string const& bytes, int lineLength, int start = 0) {
    // Reading starts at start and must consume the rest of the input; the output's size and
    // position must both equal the returned count.
    vok::Buffer<unsigned char> in(reinterpret_cast<unsigned char const*>(bytes.data()), int(bytes.size()), 1);
    in.SetPosition(start);
    vok::Buffer<char> out(0, 1);
    int const n = Text::ToBase64(&out, &in, lineLength);
    EXPECT_EQ(out.Size(), n);
    EXPECT_EQ(out.Position(), n);
    EXPECT_EQ(in.Position(), int(bytes.size()));
    // With no output, Items() may be null, so an empty literal stands in before building the
    // string.
    return std::string(out.Items() ? out.Items() : "", size_t(n));
}

std::string Decode(std::string const& text) {
    vok::Buffer<unsigned char> out(0, 1);
    // After decoding, the output position is expected to be rewound to 0.
    int const n = Text::FromBase64(&out, text.data(), int(text.size()));
    EXPECT_EQ(out.Size(), n);
    EXPECT_EQ(out.Position(), 0);
    return std::string(reinterpret_cast<char const*>(out.Items()), size_t(n));
}

TEST(Text, Base64Examples) {
    EXPECT_EQ(Encode("abc", 72), "YWJj\n");
    EXPECT_EQ(Encode("ab", 72), "YWI=\n");
    EXPECT_EQ(Encode("a", 72), "YQ==\n");
    EXPECT_EQ(Encode("", 72), "");
    EXPECT_EQ(Encode("xyzabc", 72, 3), "YWJj\n");  // from the input's position
    EXPECT_EQ(Encode("abc", 72, 3), "");
    // 54 bytes make 72 characters, which is exactly one full line plus its newline.
    EXPECT_EQ(Encode(std::string(54, 'x'), 72).size(), 73u);
    // 57 bytes = 54 + 3 give one full line, its newline, 4 more characters and a closing newline:
    // 78 in all.
    std::string const two = Encode(std::string(57, 'x'), 72);
    EXPECT_EQ(two.size(), 72u + 1 + 4 + 1);
    EXPECT_EQ(two[72], '\n');
    EXPECT_EQ(two.back(), '\n');
    EXPECT_EQ(Encode("abcdefghi", 8), "YWJjZGVm\nZ2hp\n");  // two groups a line
    EXPECT_EQ(Encode("abcdefghi", 4), "YWJj\nZGVm\nZ2hp\n");
    EXPECT_EQ(Encode("abcdefghi", 0), "YWJjZGVmZ2hp\n");  // no line length: one line

    EXPECT_EQ(Decode("YWJj\n"), "abc");
    // Characters outside the alphabet, such as spaces, are skipped. A lone "Y" carries only 6 bits
    // and yields no byte, while the 18 bits of "YWJ" yield 2 bytes.
    EXPECT_EQ(Decode("YW I="), "ab");
    EXPECT_EQ(Decode("Y"), "");
    EXPECT_EQ(Decode("YWJ"), "ab");
    EXPECT_EQ(Decode("\r\n*!YQ"), "a");
    EXPECT_EQ(Decode(""), "");

    // Decoding continues at the output's position, then rewinds it.
    vok::Buffer<unsigned char> out(0, 1);
    out.Add('z');
    out.SetPosition(1);
    // The return value is the buffer's whole size (1 kept byte + 3 decoded = 4), not the count of
    // decoded bytes.
    EXPECT_EQ(Text::FromBase64(&out, "YWJj", 4), 4);
    EXPECT_EQ(out.Size(), 4);
    EXPECT_EQ(std::string(reinterpret_cast<char const*>(out.Items()), 4), "zabc");
    // Null text decodes to 0.
    EXPECT_EQ(Text::FromBase64(&out, nullptr, 4), 0);
}

TEST(Text, Base64MatchesCoreutils) {
    VOKT_REQUIRE_TOOL("base64");
    // A fixed seed keeps the random inputs the same on every run. Sizes 55 and 56 fall just past
    // the 54-byte line, and 4099 is not a multiple of 3, so its output ends in padding.
    std::mt19937 random(7);
    std::vector<std::string> inputs = {"", "a", "ab", "abc", "abcd", std::string(54, '\xff'), std::string(57, '\0')};
    for (int n : {55, 56, 100, 1000, 4099}) {
        std::string s;
        for (int i = 0; i < n; ++i) s.push_back(char(random()));
        inputs.push_back(s);
    }
    for (auto const& input : inputs) {
        SCOPED_TRACE(input.size());
        // coreutils wraps at 72 columns with -w 72, the same line length passed to Encode.
        auto const judged = vokt::run({"base64", "-w", "72"}, input);
        ASSERT_EQ(judged.status, 0);
        EXPECT_EQ(Encode(input, 72), judged.out);
        EXPECT_EQ(Decode(judged.out), input);
    }
}

// ---------------------------------------------------------------------------------------
// Locale independence: a host that sets a decimal-comma locale changes none of our texts.

// Installs a German locale for the test's duration: the system's own when present,
// otherwise one compiled into a temporary folder.
class DecimalCommaLocale : public testing::Test {
protected:
    void SetUp() override {
        // The system locale is tried first. Only if it is absent is one compiled with localedef
        // into dir_, and LOCPATH is pointed there before trying again.
        if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) {
            ASSERT_TRUE(vokt::haveTool("localedef")) << "localedef (libc-bin) is needed to build a test locale";
            auto const made = vokt::run({"localedef", "-i", "de_DE", "-f", "UTF-8", dir_.file("de_DE.UTF-8")});
            ASSERT_EQ(made.status, 0) << "localedef could not build de_DE.UTF-8 (the 'locales' package has its sources)";
            // The previous LOCPATH is saved, with hadLocPath_ telling an unset variable from an
            // empty one, so TearDown can restore or unset it.
            char const* old = std::getenv("LOCPATH");
            if (old) oldLocPath_ = old;
            hadLocPath_ = old != nullptr;
            setenv("LOCPATH", dir_.str().c_str(), 1);
            ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
        }
        // This proves the locale is active: if snprintf still printed "1.5", the checks below
        // would pass without showing anything.
        char probe[16];
        std::snprintf(probe, sizeof probe, "%.1f", 1.5);
        ASSERT_STREQ(probe, "1,5") << "the test locale does not use a decimal comma";
    }
    void TearDown() override {
        // TearDown returns to the C locale rather than to the locale in force before SetUp.
        std::setlocale(LC_ALL, "C");
        if (hadLocPath_)
            setenv("LOCPATH", oldLocPath_.c_str(), 1);
        else
            unsetenv("LOCPATH");
    }

private:
    // dir_ holds the compiled locale that LOCPATH points to while the test runs.
    vokt::TempDir dir_;
    std::string oldLocPath_;
    bool hadLocPath_ = false;
};

TEST_F(DecimalCommaLocale, NumbersKeepTheDecimalPoint) {
    char t[Text::kDoubleTextSize];
    Text::FromValue(1.5, -1, t);
    EXPECT_STREQ(t, "1.5");
    Text::FromValue(1.25, 2, t);
    EXPECT_STREQ(t, "1.25");
    EXPECT_EQ(Text::ValueDouble("1.5"), 1.5);
    EXPECT_EQ(Text::ValueDouble(L"2.5"), 2.5);
    // Even under a decimal-comma locale, the comma is not taken as a decimal point, so the number
    // stops at 1.
    EXPECT_EQ(Text::ValueDouble("1,5"), 1.0);

    char buffer[32];
    // The return value 8 is the length of "3.25|0.5" without its terminator.
    EXPECT_EQ(Text::Formatted(buffer, sizeof buffer, "%.2f|%g", 3.25, 0.5), 8);
    EXPECT_STREQ(buffer, "3.25|0.5");
    wchar_t wide[32];
    EXPECT_GT(Text::Formatted(wide, 32, L"%.1f", 2.5), 0);
    EXPECT_STREQ(wide, L"2.5");
    // A wide text that does not fit still ends inside the buffer.
    wchar_t small[4] = {L'x', L'x', L'x', L'x'};
    // The wide text does not fit, so the last slot, small[3], must still hold the terminator.
    Text::Formatted(small, 4, L"%ls", L"abcdefgh");
    EXPECT_EQ(small[3], L'\0');
    double scanned = 0;
    // ScanFormatted returns the number of conversions made, here 1.
    EXPECT_EQ(Text::ScanFormatted("7.75", "%lf", &scanned), 1);
    EXPECT_EQ(scanned, 7.75);

    EXPECT_STREQ(vok::String::Formatted("%.3f", 0.5), "0.500");
    EXPECT_STREQ(vok::String::CreateFromValue(-0.75), "-0.75");
    vok::String s;
    s << 2.5 << ' ' << 1e-7f;
    // The float 1e-7f is printed in the %g style, with a two-digit exponent.
    EXPECT_STREQ(s, "2.5 1e-07");
    EXPECT_EQ(vok::String("6.5").ValueDouble(), 6.5);
}

}  // namespace
