// Wide text to UTF-8 and back, judged by iconv (encoding) and python3's decoder with
// replacement (decoding, malformed bytes included).
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "platform/gmpi/utf8.h"
#include "support/support.h"

namespace {

// Each wide character becomes four bytes, least significant first, which is what iconv reads as
// UTF-32LE; e.g. L'A' (0x41) gives 41 00 00 00.
std::string utf32le(std::wstring const& text) {
    std::string bytes;
    for (wchar_t wc : text)
        for (int i = 0; i < 4; ++i) bytes.push_back(char((uint32_t(wc) >> (8 * i)) & 0xFF));
    return bytes;
}

// Reads the bytes back four at a time; a tail of fewer than four bytes is dropped, because the
// loop needs i + 3 inside the string.
std::wstring fromUtf32le(std::string const& bytes) {
    std::wstring text;
    for (size_t i = 0; i + 3 < bytes.size(); i += 4) {
        uint32_t c = 0;
        for (int k = 0; k < 4; ++k) c |= uint32_t(uint8_t(bytes[i + size_t(k)])) << (8 * k);
        text.push_back(wchar_t(c));
    }
    return text;
}

// Returns the length of the common prefix, so equal strings give their full size.
size_t firstDifference(std::wstring const& a, std::wstring const& b) {
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    return i;
}

TEST(Utf8, EncodingMatchesIconvOverTheWholeCodeSpace) {
    VOKT_REQUIRE_TOOL("iconv");
    std::wstring text;
    // Takes every code point below 0x800, then every 97th up to U+10FFFF, starting at 1 so no NUL
    // is written.
    for (uint32_t c = 1; c <= 0x10FFFF; c += (c < 0x800 ? 1 : 97)) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        text.push_back(wchar_t(c));
    }
    // Appends the boundaries of each encoded length and of the surrogate gap, whatever the stride
    // lands on.
    for (uint32_t c : {0x7Fu, 0x80u, 0x7FFu, 0x800u, 0xFFFFu, 0x10000u, 0x10FFFFu, 0xD7FFu, 0xE000u, 0xFFFDu})
        text.push_back(wchar_t(c));
    auto judged = vokt::run({"iconv", "-f", "UTF-32LE", "-t", "UTF-8"}, utf32le(text));
    ASSERT_EQ(judged.status, 0);
    EXPECT_EQ(gmpi::ToUtf8(text), judged.out);
    EXPECT_EQ(gmpi::FromUtf8(judged.out), text);  // well-formed text round-trips
}

TEST(Utf8, ValuesThatAreNoCharacterEncodeAsTheReplacement) {
    // Surrogates, a value past U+10FFFF and -1 each become the three bytes of U+FFFD, and the
    // trailing 'a' shows encoding goes on after them.
    std::wstring const bad = {wchar_t(0xD800), wchar_t(0xDFFF), wchar_t(0x110000), wchar_t(-1), L'a'};
    EXPECT_EQ(gmpi::ToUtf8(bad), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD" "a");
}

TEST(Utf8, DecodingMatchesPythonsReplacementOnMalformedBytes) {
    VOKT_REQUIRE_TOOL(vokt::kPython);
    std::string bytes;
    // Each a classic: stray continuation, truncations, overlong forms, surrogates, beyond U+10FFFF,
    // bytes that never occur, a sequence cut by the end.
    for (char const* piece : {"\x80", "\xBF\x80", "\xC0\xAF", "\xC1\xBF", "\xC2", "\xC2\x41", "\xE0\x80\xAF",
                              "\xE0\xA0", "\xE1\x80", "\xED\xA0\x80", "\xED\x9F\xBF", "\xF0\x8F\xBF\xBF",
                              "\xF0\x90\x80", "\xF4\x90\x80\x80", "\xF4\x8F\xBF\xBF", "\xF5\x80", "\xFE\xFF",
                              "\xE2\x82\xAC", "\xF0\x9F\x8E\xB9", "ok"}) {
        // The ASCII space after each piece ends any sequence left incomplete, so no piece joins
        // the next.
        bytes += piece;
        bytes += ' ';
    }
    // A fixed seed gives the same bytes on every run.
    std::mt19937 random(31);
    for (int i = 0; i < 30000; ++i) {
        // A third of the bytes are arbitrary; the rest have the high bit set, and with an odd r
        // also 0x40, so lead and continuation bytes mix.
        uint32_t r = random();
        bytes.push_back(char(r % 3 == 0 ? r >> 8 : 0x80 | ((r >> 8) & 0x7F) | ((r & 1) ? 0x40 : 0)));
    }
    bytes += "\xF0\x9F\x8E";  // cut by the end
    // Python decodes with replacement, then re-encodes as UTF-32LE so each character can be
    // compared.
    auto judged = vokt::run({vokt::kPython, "-c",
                             "import sys; d = sys.stdin.buffer.read(); "
                             "sys.stdout.buffer.write(d.decode('utf-8', 'replace').encode('utf-32-le'))"},
                            bytes);
    ASSERT_EQ(judged.status, 0);
    std::wstring const expected = fromUtf32le(judged.out);
    std::wstring const ours = gmpi::FromUtf8(bytes);
    // Sizes are checked first, and the message gives where the two strings start to differ.
    ASSERT_EQ(ours.size(), expected.size()) << "first difference at " << firstDifference(ours, expected);
    EXPECT_EQ(firstDifference(ours, expected), expected.size());
}

}  // namespace
