// The compare operators: every code (-1, 0 ... 5, 6, 100) over float, int, bool and text operand
// pairs, judged by python3 (IEEE doubles, Python ints, bools, and str comparison by code point),
// the ignore-case form against an ASCII fold in python, units no Python str can hold, and the
// float order under the denormals-are-zero mode parts process in.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "modules/logic/compare.h"
#include "platform/gmpi/pin_traits.h"
#include "support/support.h"

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace {

constexpr int32_t kCodes[] = {-1, 0, 1, 2, 3, 4, 5, 6, 100};

// One operand pair of a kind, as the judge reads it, and the answer of ours for a code.
struct Pair {
    std::string kind;  // float, int, bool, text, itext
    std::string a, b;  // float: hex bits; int: decimal; bool: the byte; text: code points, hex
    std::function<bool(int32_t)> ours;
    std::string label;
};

std::string hexBits(float v) {
    uint32_t bits = 0;
    std::memcpy(&bits, &v, 4);
    std::ostringstream out;
    out << std::hex << bits;
    return out.str();
}

std::string codePoints(std::wstring const& text) {
    std::ostringstream out;
    out << "x";  // never empty
    for (wchar_t c : text) out << "," << std::hex << uint32_t(c);
    return out.str();
}

// Each line "kind code a b" gets the line "0" or "1" back.
std::vector<bool> judge(std::vector<Pair> const& pairs) {
    static char const* const kScript = R"(
import struct, sys
def value(kind, text):
    if kind == 'float':
        return struct.unpack('<f', struct.pack('<I', int(text, 16)))[0]
    if kind == 'int':
        return int(text)
    if kind == 'bool':
        return int(text) != 0
    s = ''.join(chr(int(u, 16)) for u in text.split(',')[1:])
    if kind == 'itext':  # ignoring ASCII case, up to the first NUL
        s = s.split('\0')[0]
        s = ''.join(chr(ord(c) + 32) if 'A' <= c <= 'Z' else c for c in s)
    return s
relations = {0: lambda a, b: a == b, 1: lambda a, b: a != b, 2: lambda a, b: a < b,
             3: lambda a, b: a > b, 4: lambda a, b: a <= b, 5: lambda a, b: a >= b}
for line in sys.stdin:
    kind, code, a, b = line.split()
    relation = relations.get(int(code), lambda a, b: False)
    print(1 if relation(value(kind, a), value(kind, b)) else 0)
)";
    std::string input;
    for (Pair const& p : pairs)
        for (int32_t code : kCodes) input += p.kind + " " + std::to_string(code) + " " + p.a + " " + p.b + "\n";
    vokt::CommandResult result = vokt::run({vokt::kPython, "-c", kScript}, input);
    EXPECT_EQ(result.status, 0) << "python3 is the judge here (scripts/setup installs it)";
    std::vector<bool> answers;
    std::istringstream lines(result.out);
    int bit = 0;
    while (lines >> bit) answers.push_back(bit != 0);
    return answers;
}

std::vector<Pair> operandPairs() {
    std::vector<Pair> pairs;
    float const nan = std::numeric_limits<float>::quiet_NaN();
    float const inf = std::numeric_limits<float>::infinity();
    float const denormal = std::numeric_limits<float>::denorm_min();
    std::vector<float> const floats = {0.0f, -0.0f, nan, -nan, inf, -inf, 1.0f, -1.0f, denormal, -denormal,
                                       std::numeric_limits<float>::max(), 1.0000001f};
    for (float a : floats)
        for (float b : floats)
            pairs.push_back({"float", hexBits(a), hexBits(b), [a, b](int32_t op) { return vok::Compare(op, a, b); },
                             "float " + hexBits(a) + " " + hexBits(b)});
    std::vector<int32_t> const ints = {INT_MIN, INT_MIN + 1, -1, 0, 1, INT_MAX - 1, INT_MAX};
    for (int32_t a : ints)
        for (int32_t b : ints)
            pairs.push_back({"int", std::to_string(a), std::to_string(b),
                             [a, b](int32_t op) { return vok::Compare(op, a, b); }, "int"});
    // Bool bytes as a pin delivers them: any non-zero byte is true.
    for (unsigned char a : {0, 1, 2})
        for (unsigned char b : {0, 1, 2}) {
            bool x = false, y = false;
            EXPECT_TRUE(gmpi::PinTraits<bool>::decode(&a, 1, x));
            EXPECT_TRUE(gmpi::PinTraits<bool>::decode(&b, 1, y));
            pairs.push_back({"bool", std::to_string(a), std::to_string(b),
                             [x, y](int32_t op) { return vok::Compare(op, x, y); }, "bool"});
        }
    std::vector<std::wstring> const texts = {
        L"", L"a", L"b", L"B", L"A", L"ab", L"abc", L"abd", L"ABC", L"aBc", L"abc\u00e9",
        std::wstring(L"ab\0c", 4), std::wstring(L"ab\0d", 4), std::wstring(L"\0", 1),
        L"\U0001F600", L"\U0001F600a", L"\uFFFF", L"\U00010000", L"\U0010FFFF", L"[", L"`", L"@", L"Z", L"z"};
    for (std::wstring const& a : texts)
        for (std::wstring const& b : texts) {
            pairs.push_back({"text", codePoints(a), codePoints(b),
                             [a, b](int32_t op) { return vok::CompareStr(op, a, b, false); }, "text"});
            pairs.push_back({"itext", codePoints(a), codePoints(b),
                             [a, b](int32_t op) { return vok::CompareStr(op, a, b, true); }, "itext"});
        }
    return pairs;
}

TEST(CompareOperators, EveryCodeOverEveryOperandKindAgreesWithPython) {
    std::vector<Pair> const pairs = operandPairs();
    std::vector<bool> const expected = judge(pairs);
    ASSERT_EQ(expected.size(), pairs.size() * std::size(kCodes));
    size_t k = 0;
    for (Pair const& p : pairs)
        for (int32_t code : kCodes) {
            EXPECT_EQ(p.ours(code), expected[k]) << p.kind << " code " << code << " a " << p.a << " b " << p.b;
            ++k;
        }
}

// Units beyond Unicode (no Python str holds them) order as unsigned 32-bit numbers: a unit with
// its top bit set, negative as a Linux wchar_t, comes after every smaller one.
TEST(CompareOperators, TextUnitsOrderAsUnsigned32BitNumbers) {
    std::wstring const high(1, wchar_t(0x80000000u));
    std::wstring const top(1, wchar_t(0xFFFFFFFFu));
    std::wstring const beyond(1, wchar_t(0x110000));
    for (bool ignoreCase : {false, true}) {
        SCOPED_TRACE(ignoreCase);
        EXPECT_TRUE(vok::CompareStr(vok::kCompareLess, L"a", high, ignoreCase));
        EXPECT_TRUE(vok::CompareStr(vok::kCompareLess, beyond, high, ignoreCase));
        EXPECT_TRUE(vok::CompareStr(vok::kCompareGreater, top, high, ignoreCase));
        EXPECT_TRUE(vok::CompareStr(vok::kCompareLess, L"\U0010FFFF", beyond, ignoreCase));
        EXPECT_TRUE(vok::CompareStr(vok::kCompareGreaterOrEqual, top, top, ignoreCase));
    }
}

// Parts process with denormals counted as zero; the float order does not depend on that mode.
TEST(CompareOperators, FloatOrderHoldsUnderDenormalsAreZero) {
#if defined(__SSE__)
    unsigned const saved = _mm_getcsr();
    _mm_setcsr(saved | 0x8040);  // flush to zero, denormals are zero
    float const denormal = std::numeric_limits<float>::denorm_min();
    volatile float zero = 0.0f;
    bool const equal = vok::Compare(vok::kCompareEqual, denormal, float(zero));
    bool const greater = vok::Compare(vok::kCompareGreater, denormal, float(zero));
    bool const below = vok::Compare(vok::kCompareLess, -denormal, -float(zero));
    _mm_setcsr(saved);
    EXPECT_FALSE(equal);
    EXPECT_TRUE(greater);
    EXPECT_TRUE(below);
#else
    GTEST_SKIP() << "no SSE control register on this processor";
#endif
}

}  // namespace
