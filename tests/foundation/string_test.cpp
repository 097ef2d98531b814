/*
 * Tests vok::String, a copy-on-write byte string with reference-counted blocks and one static
 * block shared by empty strings. The helpers compare the char pointers strings convert to, so a
 * test can tell whether an operation returned the same block, a new one or the shared empty, and
 * what capacity it left. Number texts and the %g form are judged against python, and byte handling
 * against fixed tables. Other groups cover copy-on-write across threads, assignment from a
 * string's own text, comparison, search, editing, wide and UTF-8 forms, UTF-16 data and Printf.
 */
#include "foundation/string.h"

#include "support/support.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstring>
#include <cwchar>
#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace vok {
// Test failures print the text.
inline void PrintTo(String const& s, std::ostream* os) { *os << '"' << static_cast<char const*>(s) << '"'; }
}  // namespace vok

namespace {

using vok::String;

// String converts to its block's char pointer, so equal pointers mean one shared block.
char const* Text(String const& s) { return s; }
bool SameBlock(String const& a, String const& b) { return Text(a) == Text(b); }
bool IsSharedEmpty(String const& s) { return SameBlock(s, String::Empty); }

// Builds a std::string from byte values, keeping embedded zero bytes that a C string would stop
// at.
std::string Bytes(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes) s.push_back(char(b));
    return s;
}

// size is passed through; the tests use -1 to decode up to the terminator.
String FromUtf8(std::string const& bytes, int size) {
    return String::CreateFromUTF8(reinterpret_cast<unsigned char const*>(bytes.data()), size);
}

// ---------------------------------------------------------------------------------------
// Blocks, construction, assignment.

TEST(String, EmptyTextsShareTheStaticBlockWhoseCountNeverMoves) {
    String const fromNull(nullptr);
    String const fromNullText(static_cast<char const*>(nullptr));
    String const fromEmpty("");
    // A zero count yields the shared empty even when text is given.
    String const counted("abc", 0);
    // A leading zero byte ends the text at length 0 despite the count of 4.
    String const zeroFirst("\0abc", 4);
    String const wideEmpty(L"");
    String const byDefault;
    for (String const* s : {&fromNull, &fromNullText, &fromEmpty, &counted, &zeroFirst, &wideEmpty, &byDefault}) {
        EXPECT_TRUE(IsSharedEmpty(*s));
        EXPECT_TRUE(s->IsEmpty());
        EXPECT_EQ(s->GetCapacity(), 0);
    }
    {
        // A hundred copies, a move and their destruction push and pop the count; afterwards it
        // still reads kEmptyBlockCount, the fixed value the static block reports.
        std::vector<String> copies(100, String::Empty);
        String moved = std::move(copies[0]);
        copies.clear();
    }
    EXPECT_EQ(String::Empty.GetReferenceCount(), String::kEmptyBlockCount);

    // A private block may be empty too; writing into an empty string never touches the
    // static block.
    String const zero('\0');
    EXPECT_TRUE(zero.IsEmpty());
    // The char constructor makes a private one-byte block even for '\0', so the string is empty
    // but not the shared block.
    EXPECT_FALSE(IsSharedEmpty(zero));
    String writable;
    writable[0] = 'x';  // the terminator of a private copy
    EXPECT_FALSE(IsSharedEmpty(writable));
    // The shared block still has length 0, so the write went to a private copy.
    EXPECT_EQ(String::Empty.GetLength(), 0);
}

TEST(String, ConstructionCapacities) {
    struct Case { String s; char const* text; int capacity; };
    // Capacity follows the text kept: a count past the text shrinks to the text, a wide text stops
    // at the first code point above 0xFF yet keeps the full count as capacity (3 for a, U+4E00,
    // b), wchar_t 0x100 gives an empty text of capacity 1, and String(n, 0) reserves n with empty
    // text while a negative n gives 0.
    Case const cases[] = {
        {String("abcdef", 3), "abc", 3},
        {String("ab", 10), "ab", 2},
        {String("hello"), "hello", 5},
        {String('x'), "x", 1},
        {String(L"a\u00e9b"), "a\xe9" "b", 3},
        {String(L"a\u4e00b"), "a", 3},  // the text ends before a code point above 0xFF
        {String(L"abcdef", 2), "ab", 2},
        {String(L"ab", 10), "ab", 2},
        {String(wchar_t(0xFF)), "\xff", 1},
        {String(wchar_t(0x100)), "", 1},
        {String(16, 0), "", 16},
        {String(-3, 0), "", 0},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_STREQ(c.s, c.text);
        EXPECT_EQ(c.s.GetCapacity(), c.capacity);
        // Length is the C-string length, so it can be below the capacity.
        EXPECT_EQ(c.s.GetLength(), int(std::strlen(c.text)));
    }
    EXPECT_EQ(String("abc").GetLastCharacter(), 'c');
    // An empty string's last character is 0.
    EXPECT_EQ(String().GetLastCharacter(), 0);
    EXPECT_EQ(String("abc").GetFirstCharacter(), 'a');
}

TEST(String, CopyOnWrite) {
    String a("hello");
    // Copying shares the block and raises its count to 2.
    String b = a;
    EXPECT_TRUE(SameBlock(a, b));
    EXPECT_EQ(a.GetReferenceCount(), 2);
    // Writing through operator[] first gives b its own block of the same capacity 5, dropping a's
    // count back to 1.
    b[0] = 'j';
    EXPECT_STREQ(a, "hello");
    EXPECT_STREQ(b, "jello");
    EXPECT_EQ(a.GetReferenceCount(), 1);
    EXPECT_EQ(b.GetReferenceCount(), 1);
    EXPECT_EQ(b.GetCapacity(), 5);

    // Appending to one of two sharers leaves the other alone.
    String c = a;
    c += "!";
    EXPECT_STREQ(a, "hello");
    EXPECT_STREQ(c, "hello!");
    // So does taking the wide form (it unshares the block).
    String d = a;
    wchar_t const* wide = d;
    EXPECT_STREQ(wide, L"hello");
    // d leaves a's block, so a's count falls back from 2 to 1.
    EXPECT_FALSE(SameBlock(a, d));
    EXPECT_EQ(a.GetReferenceCount(), 1);
}

TEST(String, SharedBlocksCountAcrossThreads) {
    String const shared("shared between threads");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // Four threads make and drop 40000 references each to one block; the count must be back to
        // 1 after the joins, so every increment and decrement has to be counted exactly.
        threads.emplace_back([&shared] {
            for (int i = 0; i < 20000; ++i) {
                String copy = shared;
                String other;
                other = copy;
                if (i % 1000 == 0) other += "x";  // unshares its own copy
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(shared.GetReferenceCount(), 1);
    EXPECT_STREQ(shared, "shared between threads");
}

TEST(String, Assignment) {
    String s("abcdef");
    String const* self = &s;
    // Self-assignment keeps the text and a count of 1.
    s = *self;
    EXPECT_STREQ(s, "abcdef");
    EXPECT_EQ(s.GetReferenceCount(), 1);
    String& alias = s;
    // Self-move through an alias keeps the text.
    s = std::move(alias);
    EXPECT_STREQ(s, "abcdef");

    char const* block = s;
    s = "abcd";  // 4 fits and is more than 6 / 2: the block is reused
    EXPECT_EQ(Text(s), block);
    // The capacity stays 6 though the text is 4.
    EXPECT_EQ(s.GetCapacity(), 6);
    s = "ab";  // 2 is not above 3: a new block of capacity 2
    EXPECT_EQ(s.GetCapacity(), 2);
    EXPECT_STREQ(s, "ab");

    // A text taken from the string's own block.
    String t("hello world");
    // The text points into the string's own block, so it must be read before that block is
    // replaced.
    t = Text(t) + 6;
    EXPECT_STREQ(t, "world");
    String u("hello world");
    u = Text(u) + 2;  // reuses the block, overlapping
    EXPECT_STREQ(u, "llo world");

    // A shared block is never written through.
    String a("abcdef");
    String b = a;
    // b shares a's block, so assignment gives b another block and a's text stays.
    b = "uvwxy";
    EXPECT_STREQ(a, "abcdef");
    EXPECT_STREQ(b, "uvwxy");

    // A null text assigns the shared empty.
    s = static_cast<char const*>(nullptr);
    EXPECT_TRUE(IsSharedEmpty(s));
    String moved = std::move(b);
    EXPECT_STREQ(moved, "uvwxy");
    // A moved-from string is left as the shared empty.
    EXPECT_TRUE(IsSharedEmpty(b));
}

TEST(String, ConcatenationCapacities) {
    String const abc("abc");
    // Capacity is the summed length, 3 + 2 = 5.
    String const sum = abc + String("de");
    EXPECT_STREQ(sum, "abcde");
    EXPECT_EQ(sum.GetCapacity(), 5);
    // Adding nothing ('\0', an empty String, "" or null) returns the same block rather than a
    // copy; so does adding abc to an empty string.
    EXPECT_TRUE(SameBlock(abc + '\0', abc));
    EXPECT_TRUE(SameBlock(abc + String(), abc));
    EXPECT_TRUE(SameBlock(String() + abc, abc));
    EXPECT_TRUE(SameBlock(abc + "", abc));
    EXPECT_TRUE(SameBlock(abc + static_cast<char const*>(nullptr), abc));
    EXPECT_EQ((abc + 'd').GetCapacity(), 4);
    EXPECT_EQ((abc + "defg").GetCapacity(), 7);
    // Text on the left works too; the wide é becomes byte 0xE9.
    EXPECT_STREQ("x-" + abc, "x-abc");
    EXPECT_STREQ(L"\u00e9-" + abc, "\xe9-abc");
    EXPECT_STREQ(abc, "abc");

    String a("abc");
    // Appending itself must read its text before growing: 3 + 3 = 6.
    a += a;
    EXPECT_STREQ(a, "abcabc");
    EXPECT_EQ(a.GetCapacity(), 6);
    a += Text(a) + 3;  // bytes of its own block, which grows under them
    EXPECT_STREQ(a, "abcabcabc");
    a += '\0';
    EXPECT_STREQ(a, "abcabcabc");
    // Capacity ends at 10 although the text is 9 characters.
    EXPECT_EQ(a.GetCapacity(), 10);
    a += wchar_t(0xE9);
    a += wchar_t(0x4E00);  // not Latin-1: nothing appended
    EXPECT_STREQ(a, "abcabcabc\xe9");

    String empty;
    empty += abc;  // an empty string shares the other's block
    EXPECT_TRUE(SameBlock(empty, abc));
    // Appending to the shared block gives empty its own, so abc keeps its text.
    empty += "!";
    EXPECT_STREQ(abc, "abc");
    EXPECT_STREQ(empty, "abc!");

    String built;
    // Reserving 100 lets ten appends keep the same block and capacity.
    built.PreAllocateStorage(100);
    char const* block = built;
    for (int i = 0; i < 10; ++i) built << i;
    EXPECT_EQ(Text(built), block);
    EXPECT_STREQ(built, "0123456789");
    EXPECT_EQ(built.GetCapacity(), 100);

    // operator<< takes integers of each width, floats in the %g form (1e100 as 1e+100), wide text
    // as Latin-1 bytes, Strings and C texts.
    String numbers;
    numbers << short(-32768) << ' ' << 7u << ' ' << -8L << ' ' << 9ULL << ' ' << 0.5f << ' ' << 1e100 << ' '
            << L"\u00e9" << String("s") << "t";
    EXPECT_STREQ(numbers, "-32768 7 -8 9 0.5 1e+100 \xe9st");
}

TEST(String, ComparisonRules) {
    String const b("b");
    String const empty;
    char const* const null = nullptr;
    // A null text compares like an empty one: below any non-empty string, equal to an empty one,
    // including a private '\0' block.
    EXPECT_GT(b.Compare(null), 0);
    EXPECT_EQ(empty.Compare(null), 0);
    EXPECT_TRUE(empty == null);
    EXPECT_FALSE(b == null);
    EXPECT_TRUE(b != null);
    EXPECT_TRUE(String('\0') == null);
    EXPECT_TRUE(empty.EqualsIgnoreCase(null));

    struct Case { char const* a; char const* b; int sign; bool equalIgnoringCase; };
    // Bytes compare as unsigned: 'A' (0x41) sorts before 'a', and 0xE9 after 'z'; ignoring case
    // folds only ASCII letters, so "a\xc9" and "A\xc9" match because their 0xC9 bytes are equal.
    Case const cases[] = {
        {"abc", "abc", 0, true},  {"abc", "abd", -1, false}, {"abc", "ab", 1, false}, {"ABC", "abc", -1, true},
        {"\xe9", "z", 1, false},  {"", "a", -1, false},       {"a\xc9", "A\xc9", 1, true},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " / " << c.b);
        String const sa(c.a), sb(c.b);
        // Only the sign of Compare is checked, not its size.
        auto sign = [](int v) { return (v > 0) - (v < 0); };
        EXPECT_EQ(sign(sa.Compare(c.b)), c.sign);
        EXPECT_EQ(sa == sb, c.sign == 0);
        EXPECT_EQ(sa != c.b, c.sign != 0);
        EXPECT_EQ(sa < sb, c.sign < 0);
        EXPECT_EQ(sa >= c.b, c.sign >= 0);
        EXPECT_EQ(sa.EqualsIgnoreCase(sb), c.equalIgnoringCase);
        EXPECT_EQ(sa.CompareIgnoreCase(c.b) == 0, c.equalIgnoringCase);
    }
}

// ---------------------------------------------------------------------------------------
// Numbers.

TEST(String, NumberTexts) {
    struct Case { String made; char const* text; };
    // Integers print in full at every width; bools print 1 or 0 when the second argument is true
    // and words otherwise; a precision fixes the decimals (0.1f with 2 gives 0.10), precision 0
    // gives the %g form, and 1e21 prints in exponent form even with 2. CreateHexString writes the
    // value at its own width without leading zeros, so -1 gives 8 digits as int, 4 as short and 16
    // as long long.
    Case const cases[] = {
        {String::CreateFromValue(short(-32768)), "-32768"},
        {String::CreateFromValue(static_cast<unsigned short>(65535)), "65535"},
        {String::CreateFromValue(INT32_MIN), "-2147483648"},
        {String::CreateFromValue(4294967295u), "4294967295"},
        {String::CreateFromValue(LLONG_MIN), "-9223372036854775808"},
        {String::CreateFromValue(ULLONG_MAX), "18446744073709551615"},
        {String::CreateFromValue(0), "0"},
        {String::CreateFromValue(true, true), "1"},
        {String::CreateFromValue(false, true), "0"},
        {String::CreateFromValue(false, false), "false"},
        {String::CreateFromValue(true, false), "true"},
        {String::CreateFromValue(1.0 / 3.0, 3), "0.333"},
        {String::CreateFromValue(-2.5, 0), "-2.5"},
        {String::CreateFromValue(1e21, 2), "1e+21"},
        {String::CreateFromValue(0.1f, 2), "0.10"},
        {String::CreateFromValue(std::nan("")), "nan"},
        {String::CreateHexString(255), "ff"},
        {String::CreateHexString(0), "0"},
        {String::CreateHexString(-1), "ffffffff"},
        {String::CreateHexString(short(-1)), "ffff"},
        {String::CreateHexString(-1LL), "ffffffffffffffff"},
        {String::CreateHexString(0x1234abcdLL << 8), "1234abcd00"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_STREQ(c.made, c.text);
    }

    unsigned char const five[] = {0x0A, 0x0B, 0x0C, 0x0D, 0x0E};
    // The last argument puts a space after every that many bytes and none for 0: 5 bytes by 4 give
    // 0a0b0c0d 0e, and no trailing space follows when the count divides evenly.
    EXPECT_STREQ(String::CreateHexString(five, 5, 4), "0a0b0c0d 0e");
    EXPECT_STREQ(String::CreateHexString(five, 4, 2), "0a0b 0c0d");
    EXPECT_STREQ(String::CreateHexString(five, 4, 4), "0a0b0c0d");
    EXPECT_STREQ(String::CreateHexString(five, 3, 0), "0a0b0c");
    EXPECT_STREQ(String::CreateHexString(five, 3, 1), "0a 0b 0c");
    // Zero bytes, or a null pointer, give an empty string.
    EXPECT_TRUE(String::CreateHexString(five, 0, 1).IsEmpty());
    EXPECT_TRUE(String::CreateHexString(nullptr, 3, 1).IsEmpty());
}

TEST(String, GeneralNumberFormMatchesPython) {
    ASSERT_EQ(access(vokt::kPython, X_OK), 0) << vokt::kPython << " is the judge of the \"%g\" form";
    // Values sit around the %g switch points (0.0001 against 0.00001, 999999.5 rounding up to
    // 1e+06), at the double extremes, at negative zero, infinities and NaN, and include floats
    // widened to double.
    double const values[] = {0.0,     -0.0,      1.0,     -1.0,        0.5,        1.0 / 3.0, 2.0 / 3.0, 100000.0,
                             999999.0, 999999.5, 1000000.0, 1234567.0, 0.0001,     0.00001,   1.5e-5,    123.456,
                             1e20,    -2.5e20,   1e21,    1.7976931348623157e308, 5e-324,   2.2250738585072014e-308,
                             3.14159265358979, 0.1,  1e-7,  -123456.5,  9.9999995, 0.000123456789,
                             std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN(), 440.0f, 0.1f, 1e10f};
    std::string input;
    for (double v : values) {
        char text[64];
        // The shortest round-trip text lets python parse exactly the same double.
        auto const r = std::to_chars(text, text + sizeof text, v);  // shortest exact form
        input.append(text, r.ptr);
        input.push_back('\n');
    }
    // Python's '%g' gives six significant digits with trailing zeros dropped.
    auto const judged = vokt::run(
        {vokt::kPython, "-c", "import sys\nfor line in sys.stdin: print('%g' % float(line))"}, input);
    ASSERT_EQ(judged.status, 0);
    std::istringstream lines(judged.out);
    for (double v : values) {
        std::string expected;
        ASSERT_TRUE(std::getline(lines, expected));
        SCOPED_TRACE(expected);
        // The same text is required from the default form, from precision 0 and from operator<<.
        EXPECT_STREQ(String::CreateFromValue(v), expected.c_str());
        EXPECT_STREQ(String::CreateFromValue(v, 0), expected.c_str());
        String appended;
        appended << v;
        EXPECT_STREQ(appended, expected.c_str());
    }
}

TEST(String, NumbersFromText) {
    // Narrow parses wrap to the target width (40000 into int16 is -25536, 65537 into uint16 is 1,
    // -1 is 0xFFFF), while an int32 overflow stops at INT32_MAX; leading blanks are skipped.
    EXPECT_EQ(String("40000").ValueInt16(), int16_t(-25536));
    EXPECT_EQ(String("-1").ValueUInt16(), 0xFFFF);
    EXPECT_EQ(String("65537").ValueUInt16(), 1);
    EXPECT_EQ(String("99999999999").ValueInt32(), INT32_MAX);
    EXPECT_EQ(String(" 12").ValueInt64(), 12);
    EXPECT_FLOAT_EQ(String("2.5e-1").ValueFloat(), 0.25f);
    // TRUE counts as true, yes does not.
    EXPECT_TRUE(String("TRUE").ValueBool());
    EXPECT_FALSE(String("yes").ValueBool());

    struct Hex { char const* text; uint64_t value; };
    // Hex parsing skips a 0x prefix and non-hex characters ("- F F" reads as 0xFF), an empty text
    // gives 0, and a 17-digit text keeps its low 64 bits; the 32-bit form is the low 32 bits of
    // the same value.
    Hex const cases[] = {
        {"0x1F", 31}, {"1f", 31}, {"", 0}, {"- F F", 0xFF}, {"DEADbeef", 0xDEADBEEF},
        {"123456789", 0x123456789}, {"0x11112222333344445", 0x1112222333344445},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(String(c.text).ValueHexValue64(), c.value);
        EXPECT_EQ(String(c.text).ValueHexValue32(), uint32_t(c.value));
    }
}

// ---------------------------------------------------------------------------------------
// Search.

TEST(String, SearchRules) {
    String const abc("abc");
    String const empty;
    char const* const null = nullptr;
    struct Case { char const* what; int got; int expected; };
    // An empty pattern is found at the start, or at a start index inside the text, but not from
    // index 3 at the end; a null pattern is never found; a negative start counts as 0. The
    // ignore-case forms treat an empty pattern as not found. IndexOfCharacter('\0') finds the
    // terminator at the length, while LastIndexOfCharacter('\0') does not.
    Case const cases[] = {
        {"IndexOf empty", abc.IndexOf(""), 0},
        {"IndexOf empty on empty", empty.IndexOf(""), 0},
        {"IndexOf null", abc.IndexOf(null), -1},
        {"IndexOf bc", abc.IndexOf("bc"), 1},
        {"IndexOf(3, empty)", abc.IndexOf(3, ""), -1},
        {"IndexOf(-2, a)", abc.IndexOf(-2, "a"), 0},
        {"IndexOf(1, a)", abc.IndexOf(1, "a"), -1},
        {"IndexOf(2, empty)", abc.IndexOf(2, ""), 2},
        {"IndexOfIgnoreCase empty", abc.IndexOfIgnoreCase(""), -1},
        {"IndexOfIgnoreCase BC", abc.IndexOfIgnoreCase("BC"), 1},
        {"IndexOfIgnoreCase(2, BC)", abc.IndexOfIgnoreCase(2, "BC"), -1},
        {"IndexOfIgnoreCase(-5, C)", abc.IndexOfIgnoreCase(-5, "C"), 2},
        {"IndexOfIgnoreCase too long", abc.IndexOfIgnoreCase("abcd"), -1},
        {"IndexOfCharacter c", abc.IndexOfCharacter('c'), 2},
        {"IndexOfCharacter 0", abc.IndexOfCharacter('\0'), 3},
        {"IndexOfCharacter(3, a)", abc.IndexOfCharacter(3, 'a'), -1},
        {"IndexOfCharacter(-1, b)", abc.IndexOfCharacter(-1, 'b'), 1},
        {"IndexOfCharacter(2, b)", abc.IndexOfCharacter(2, 'b'), -1},
        {"LastIndexOfCharacter", String("abcabc").LastIndexOfCharacter('b'), 4},
        {"LastIndexOfCharacter 0", abc.LastIndexOfCharacter('\0'), -1},
        {"LastIndexOf", String("abcabc").LastIndexOf("bc"), 4},
        {"LastIndexOf empty", abc.LastIndexOf(""), -1},
        {"LastIndexOf too long", abc.LastIndexOf("abcd"), -1},
        {"LastIndexOfIgnoreCase", String("abcABC").LastIndexOfIgnoreCase("Ab"), 3},
    };
    for (auto const& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;

    struct Flag { char const* what; bool got; bool expected; };
    // Empty patterns are contained, started and ended with, null ones are not; ContainsIgnoreCase
    // of "" is false; ContainsOnly("") holds only for an empty string; '\0' counts as contained
    // and as the first character of an empty string, but not as its last.
    Flag const flags[] = {
        {"StartsWithCharacter 0 on empty", empty.StartsWithCharacter('\0'), true},
        {"StartsWithCharacter a", abc.StartsWithCharacter('a'), true},
        {"StartsWith empty", abc.StartsWith(""), true},
        {"StartsWith null", abc.StartsWith(null), false},
        {"StartsWith abcd", abc.StartsWith("abcd"), false},
        {"StartsWithIgnoreCase AB", abc.StartsWithIgnoreCase("AB"), true},
        {"EndsWithCharacter on empty", empty.EndsWithCharacter('\0'), false},
        {"EndsWithCharacter c", abc.EndsWithCharacter('c'), true},
        {"EndsWith bc", abc.EndsWith("bc"), true},
        {"EndsWith empty", abc.EndsWith(""), true},
        {"EndsWith longer", abc.EndsWith("xabc"), false},
        {"EndsWith null", abc.EndsWith(null), false},
        {"EndsWithIgnoreCase BC", abc.EndsWithIgnoreCase("BC"), true},
        {"ContainsCharacter 0", abc.ContainsCharacter('\0'), true},
        {"ContainsCharacter z", abc.ContainsCharacter('z'), false},
        {"Contains empty", abc.Contains(""), true},
        {"Contains null", abc.Contains(null), false},
        {"ContainsIgnoreCase empty", abc.ContainsIgnoreCase(""), false},
        {"ContainsIgnoreCase B", abc.ContainsIgnoreCase("B"), true},
        {"ContainsOnly on empty", empty.ContainsOnly(""), true},
        {"ContainsOnly empty set", abc.ContainsOnly(""), false},
        {"ContainsOnly cba", abc.ContainsOnly("cba"), true},
        {"ContainsOnly ab", abc.ContainsOnly("ab"), false},
        {"ContainsAnyOf on empty", empty.ContainsAnyOf("a"), false},
        {"ContainsAnyOf xc", abc.ContainsAnyOf("xc"), true},
        {"ContainsAnyOf xy", abc.ContainsAnyOf("xy"), false},
    };
    for (auto const& f : flags) EXPECT_EQ(f.got, f.expected) << f.what;
}

// ---------------------------------------------------------------------------------------
// Editing.

TEST(String, Editing) {
    String const abcdef("abcdef");
    // Substring takes a start and an end index: (1, 3) gives bc. Out-of-range bounds are clamped,
    // a full range returns the same block, and an empty or reversed range the shared empty.
    EXPECT_STREQ(abcdef.Substring(1, 3), "bc");
    EXPECT_TRUE(SameBlock(abcdef.Substring(-5, 100), abcdef));
    EXPECT_TRUE(SameBlock(abcdef.Substring(0), abcdef));
    EXPECT_TRUE(IsSharedEmpty(abcdef.Substring(4, 2)));
    EXPECT_TRUE(IsSharedEmpty(abcdef.Substring(6)));
    EXPECT_STREQ(abcdef.Substring(4), "ef");
    // The new block's capacity is its length, 2.
    EXPECT_EQ(abcdef.Substring(1, 3).GetCapacity(), 2);
    // Removing more than the length empties the text; removing 0 returns the same block.
    EXPECT_STREQ(abcdef.RemoveLastCharacters(2), "abcd");
    EXPECT_TRUE(abcdef.RemoveLastCharacters(10).IsEmpty());
    EXPECT_TRUE(SameBlock(abcdef.RemoveLastCharacters(0), abcdef));
    // Every byte found in the set is dropped; a set with no match (z) changes nothing else.
    EXPECT_STREQ(abcdef.RemoveCharacters("bdz"), "acef");
    EXPECT_TRUE(SameBlock(abcdef.RemoveCharacters(""), abcdef));
    EXPECT_TRUE(abcdef.RemoveCharacters("fedcba").IsEmpty());
    EXPECT_STREQ(String("a.b.c").ReplaceCharacter('.', '/'), "a/b/c");
    // Replacing with '\0' ends the text at the first match.
    EXPECT_STREQ(String("a.b.c").ReplaceCharacter('.', '\0'), "a");
    EXPECT_TRUE(SameBlock(abcdef.ReplaceCharacter('z', 'y'), abcdef));
    // Searching for '\0' matches nothing, so the block is returned unchanged.
    EXPECT_TRUE(SameBlock(abcdef.ReplaceCharacter('\0', 'y'), abcdef));

    struct Section { int start, count; char const* text; char const* result; };
    // A negative start counts as 0, a negative count as 0 (a plain insert), a count past the end
    // stops at the end, a start past the end appends, and a null text deletes; each result's
    // capacity is its length.
    Section const sections[] = {
        {1, 2, "XY", "aXYdef"}, {-3, 1, "X", "Xbcdef"}, {2, -4, "X", "abXcdef"}, {4, 10, "X", "abcdX"},
        {10, 2, "X", "abcdefX"}, {0, 6, nullptr, ""}, {3, 0, nullptr, "abcdef"},
    };
    for (auto const& s : sections) {
        SCOPED_TRACE(s.result);
        String const r = abcdef.ReplaceSection(s.start, s.count, s.text);
        EXPECT_STREQ(r, s.result);
        EXPECT_EQ(r.GetCapacity(), int(std::strlen(s.result)));
    }

    struct Replacement { char const* text; char const* search; char const* with; bool ignoreCase; char const* result; };
    // Matches are taken left to right and inserted text is not searched again, so aaa with aa to b
    // gives ba; a null replacement deletes; with case ignored the inserted text keeps its own
    // case.
    Replacement const replacements[] = {
        {"banana", "a", "aa", false, "baanaanaa"},
        {"banana", "A", "o", false, "banana"},
        {"banana", "A", "o", true, "bonono"},
        {"banana", "an", "", false, "ba"},
        {"banana", "banana", nullptr, false, ""},
        {"aaa", "aa", "b", false, "ba"},
        {"xAx", "a", "AA", true, "xAAx"},
    };
    for (auto const& r : replacements) {
        SCOPED_TRACE(r.result);
        EXPECT_STREQ(String(r.text).Replace(r.search, r.with, r.ignoreCase), r.result);
    }
    // An empty, null or unmatched pattern returns the same block.
    EXPECT_TRUE(SameBlock(abcdef.Replace("", "x"), abcdef));
    EXPECT_TRUE(SameBlock(abcdef.Replace(nullptr, "x"), abcdef));
    EXPECT_TRUE(SameBlock(abcdef.Replace("zz", "x"), abcdef));
    // Capacity is the final length, 6 + 3 = 9.
    EXPECT_EQ(String("banana").Replace("a", "aa").GetCapacity(), 9);

    String const padded(" \tx \n");
    EXPECT_STREQ(padded.Trim(), "x");
    EXPECT_STREQ(padded.TrimStart(), "x \n");
    EXPECT_STREQ(padded.TrimEnd(), " \tx");
    // A text of only white space trims to the shared empty; nothing to trim returns the same
    // block.
    EXPECT_TRUE(IsSharedEmpty(String("   ").Trim()));
    EXPECT_TRUE(SameBlock(abcdef.Trim(), abcdef));
    EXPECT_STREQ(String("\v\f\rq\xa0").Trim(), "q\xa0");  // only ASCII white space

    // The first non-blank character decides, and either quote counts; a closing quote alone does
    // not.
    EXPECT_TRUE(String("  'x").IsQuotedString());
    EXPECT_TRUE(String("\"x").IsQuotedString());
    EXPECT_FALSE(String("x'").IsQuotedString());
    // A leading quote and a trailing quote of either kind are dropped, even unmatched.
    EXPECT_STREQ(String("'abc\"").Unquoted(), "abc");
    EXPECT_STREQ(String("\"abc").Unquoted(), "abc");
    EXPECT_TRUE(String("\"").Unquoted().IsEmpty());
    // Only the missing ends are added, so a text already opening with the quote gains just the
    // closing one.
    EXPECT_STREQ(String("abc").Quoted('"'), "\"abc\"");
    EXPECT_STREQ(String().Quoted('"'), "\"\"");
    EXPECT_STREQ(String("\"abc").Quoted('"'), "\"abc\"");
    EXPECT_STREQ(String("abc'").Quoted('\''), "'abc'");
    EXPECT_STREQ(String("\"").Quoted('"'), "\"");  // starts and ends with the quote

    // Case changes touch ASCII letters only; 0xE9 and 0xC9 are kept.
    EXPECT_STREQ(String("MiXeD \xe9").ToUpperCase(), "MIXED \xe9");
    EXPECT_STREQ(String("MiXeD \xc9").ToLowerCase(), "mixed \xc9");
    String const lower("lower");
    // Nothing to change returns the same block; a change makes a new one and leaves the source
    // alone.
    EXPECT_TRUE(SameBlock(lower.ToLowerCase(), lower));
    String const upper = lower.ToUpperCase();
    EXPECT_STREQ(lower, "lower");
    EXPECT_STREQ(upper, "LOWER");
}

// ---------------------------------------------------------------------------------------
// Encodings.

TEST(String, WideAndUtf8Forms) {
    String s("\xe9t\xe9");
    // The wide form maps each byte to the same code point, 0xE9 to U+00E9.
    wchar_t const* wide = s;
    EXPECT_EQ(wide[0], wchar_t(0xE9));
    EXPECT_STREQ(wide, L"\u00e9t\u00e9");
    // Each byte above 0x7F becomes two UTF-8 bytes.
    EXPECT_STREQ(s.ToUTF8(), "\xc3\xa9t\xc3\xa9");
    // Asking again rebuilds the form; the text itself is untouched by either.
    EXPECT_STREQ(static_cast<wchar_t const*>(s), L"\u00e9t\u00e9");
    EXPECT_STREQ(s, "\xe9t\xe9");
    s += "!";
    // After an edit the UTF-8 form includes the new text.
    EXPECT_STREQ(s.ToUTF8(), "\xc3\xa9t\xc3\xa9!");

    EXPECT_STREQ(static_cast<wchar_t const*>(String()), L"");
    EXPECT_STREQ(String().ToUTF8(), "");
    String const constant("const \xff");
    // The UTF-8 form is available from a const string too.
    EXPECT_STREQ(constant.ToUTF8(), "const \xc3\xbf");

    // A form after a long text, and one from a block with spare capacity.
    String big(1000, 0);
    // The empty string has capacity 1000; its UTF-8 form holds only the one appended byte, not the
    // spare space.
    big << "\xe9";
    EXPECT_STREQ(big.ToUTF8(), "\xc3\xa9");
    String longText(std::string(5000, '\xe0').c_str());
    // 5000 bytes of 0xE0 take 10000 UTF-8 bytes, and the wide form keeps all 5000.
    EXPECT_EQ(std::strlen(longText.ToUTF8()), 10000u);
    EXPECT_EQ(std::wcslen(static_cast<wchar_t const*>(longText)), 5000u);

    char narrow[4];
    // CopyTo writes at most the given count and then a terminator, so narrow needs room for 4, and
    // it answers the count copied; a negative count copies nothing.
    EXPECT_EQ(String("abcdef").CopyTo(narrow, 3), 3);
    EXPECT_STREQ(narrow, "abc");
    EXPECT_EQ(String("ab").CopyTo(narrow, 3), 2);
    EXPECT_STREQ(narrow, "ab");
    EXPECT_EQ(String("ab").CopyTo(narrow, -1), 0);
    wchar_t wideOut[4];
    EXPECT_EQ(String("\xe9xyz").CopyTo(wideOut, 3), 3);
    EXPECT_STREQ(wideOut, L"\u00e9xy");
    unsigned char utf8[8];
    // One é answers 3, while its UTF-8 form is two bytes, and a null buffer gives the same count.
    EXPECT_EQ(String("\xe9").CopyToUTF8(utf8), 3);
    EXPECT_EQ(String("\xe9").CopyToUTF8(nullptr), 3);
}

TEST(String, Utf8DecodingKeepsLatin1AndNeverInventsMarkup) {
    struct Case { std::string in; int size; std::string out; };
    // Code points up to 0xFF decode to their own byte; larger code points, overlong forms,
    // surrogates, code points above the BMP and five-byte forms each become one '?', while bytes
    // that start no complete sequence are kept as they are.
    Case const cases[] = {
        {"\xc3\xa9", -1, "\xe9"},
        {"plain", -1, "plain"},
        {"\xe4\xb8\xbc", -1, "?"},          // U+4E3C: not '<'
        {"\xc4\xaf", -1, "?"},              // U+012F: not '/'
        {"\xaf", -1, "\xaf"},               // a stray continuation byte stands for itself
        {"a\x80" "b", -1, "a\x80" "b"},     // and never becomes a terminator
        {"\xc0\xbc", -1, "?"},              // overlong '<'
        {"\xc1\xaf", -1, "?"},              // overlong '/'
        {"\xe0\x80\xbc", -1, "?"},          // overlong three-byte '<'
        {"\xed\xa0\x80", -1, "?"},          // a surrogate
        {"\xf0\x9f\x8e\xb5", -1, "?"},      // above the BMP
        {"\xf8\x88\x80\x80\x80", -1, "?"},  // five-byte form
        {"\xc3", -1, "\xc3"},               // cut at the end
        {"\xc3(", -1, "\xc3("},             // broken
        {"\xe2\x82", -1, "\xe2\x82"},
        {"\xe2\x82\xac\xe2", -1, "?\xe2"},
        {"\xfe\xff", -1, "\xfe\xff"},
        {"\xef\xbb\xbf" "a", -1, "?a"},     // the byte-order mark is not skipped
        {"\xc3\xa9", 1, "\xc3"},            // the size limits the sequence
        {"ab", 0, ""},
        {std::string("a\0b", 3), 3, "a"},   // a 0 byte ends the text
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.in));
        String const s = FromUtf8(c.in, c.size);
        EXPECT_EQ(std::string(s), c.out);
        // Every result is valid Latin-1 text that survives its own UTF-8 form.
        EXPECT_EQ(std::string(String::CreateFromUTF8(reinterpret_cast<unsigned char const*>(s.ToUTF8()), -1)), c.out);
    }
    // A null pointer gives the shared empty whatever the size.
    EXPECT_TRUE(IsSharedEmpty(String::CreateFromUTF8(nullptr, 5)));
    EXPECT_EQ(FromUtf8("\xc3\xa9xyz", -1).GetCapacity(), 6);
}

TEST(String, TextFromRawData) {
    struct Case { std::string in; std::string out; };
    // A leading FF FE reads the rest as little-endian UTF-16 and FE FF as big-endian; a zero unit
    // ends the text. Without a mark the data is decoded as UTF-8, so C3 A9 gives é and a lone E9
    // stays as it is.
    Case const cases[] = {
        {Bytes({0xFF, 0xFE, 'A', 0, 'B', 0}), "AB"},
        {Bytes({0xFE, 0xFF, 0, 'A', 0, 'B'}), "AB"},
        {Bytes({0xFF, 0xFE, 0xE9, 0, 'x', 0, 'y'}), "\xe9x"},           // an odd last byte is dropped
        {Bytes({0xFF, 0xFE, 0x00, 0x4E, 'A', 0}), "?A"},               // U+4E00 neither ends nor shortens
        {Bytes({0xFE, 0xFF, 0x01, 0x2F, 0, 'A'}), "?A"},               // U+012F is not '/'
        {Bytes({0xFF, 0xFE, 0x3C, 0xD8, 0xB5, 0xDF, '!', 0}), "?!"},   // a surrogate pair is one '?'
        {Bytes({0xFF, 0xFE, 0x00, 0xDC, '!', 0}), "?!"},               // a lone low surrogate
        {Bytes({0xFF, 0xFE, 'A', 0, 0, 0, 'B', 0}), "A"},
        {Bytes({0xFF, 0xFE}), ""},
        {Bytes({0xC3, 0xA9}), "\xe9"},
        {"x", "x"},
        {Bytes({0}), ""},
        {Bytes({0xE9}), "\xe9"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.in));
        EXPECT_EQ(std::string(String::CreateFromData(c.in.data(), (long long)c.in.size())), c.out);
    }
    EXPECT_EQ(String::CreateFromData(Bytes({0xFF, 0xFE, 'A', 0}).data(), 4).GetCapacity(), 3);
    // A null pointer, a zero size or a negative size give an empty string.
    EXPECT_TRUE(String::CreateFromData(nullptr, 4).IsEmpty());
    EXPECT_TRUE(String::CreateFromData("abc", 0).IsEmpty());
    EXPECT_TRUE(String::CreateFromData("abc", -5).IsEmpty());
}

// ---------------------------------------------------------------------------------------
// Formatting.

TEST(String, Formatting) {
    std::string const thousand(1000, 'q');
    // A 1000-byte argument comes back whole, 1002 characters with the brackets.
    String const whole = String::Formatted("<%s>", thousand.c_str());
    EXPECT_EQ(whole.GetLength(), 1002);
    EXPECT_EQ(std::string(whole), "<" + thousand + ">");
    // Lengths 255 and 256 both come through in full.
    String const edge = String::Formatted("%s", std::string(255, 'e').c_str());
    EXPECT_EQ(edge.GetLength(), 255);
    EXPECT_EQ(String::Formatted("%s", std::string(256, 'e').c_str()).GetLength(), 256);

    String s("abc");
    s.Printf("%s-%s-%d", Text(s), Text(s), 42);  // its own text as an argument
    EXPECT_STREQ(s, "abc-abc-42");
    String big(std::string(600, 'b').c_str());
    // Its own 600 characters plus ! give 601.
    big.Printf("%s%s", Text(big), "!");
    EXPECT_EQ(big.GetLength(), 601);

    // An empty result is the shared empty.
    EXPECT_TRUE(IsSharedEmpty(String::Formatted("%s", "")));
    // A formatting error (a wide character the "C" form cannot write) leaves a valid,
    // empty string.
    String failed("old");
    failed.Printf("%ls", L"\u4e00");
    EXPECT_TRUE(failed.IsEmpty());
    // The failed string still takes appends as usual.
    failed += "new";
    EXPECT_STREQ(failed, "new");
}

}  // namespace
