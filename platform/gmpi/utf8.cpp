#include "platform/gmpi/utf8.h"

#include <cstdint>

namespace gmpi {

namespace {

bool isScalar(uint32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

// The range the second byte of a sequence may take after a lead byte (Unicode table 3-7):
// narrower after E0, ED, F0 and F4 so that overlong forms, surrogates and values above
// U+10FFFF are ill-formed from their second byte on.
struct Lead {
    int length;  // 0: not a lead byte
    unsigned char secondLo;
    unsigned char secondHi;
};

Lead classify(unsigned char b) {
    if (b >= 0xC2 && b <= 0xDF) return {2, 0x80, 0xBF};
    if (b == 0xE0) return {3, 0xA0, 0xBF};
    if ((b >= 0xE1 && b <= 0xEC) || b == 0xEE || b == 0xEF) return {3, 0x80, 0xBF};
    if (b == 0xED) return {3, 0x80, 0x9F};
    if (b == 0xF0) return {4, 0x90, 0xBF};
    if (b >= 0xF1 && b <= 0xF3) return {4, 0x80, 0xBF};
    if (b == 0xF4) return {4, 0x80, 0x8F};
    return {0, 0, 0};
}

}  // namespace

std::string ToUtf8(std::wstring_view text) {
    std::string out;
    out.reserve(text.size());
    for (wchar_t wc : text) {
        auto c = uint32_t(wc);
        if (!isScalar(c)) c = kReplacementCharacter;
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::wstring FromUtf8(std::string_view text) {
    std::wstring out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            out += wchar_t(b);
            ++i;
            continue;
        }
        Lead lead = classify(b);
        if (lead.length == 0) {
            out += wchar_t(kReplacementCharacter);
            ++i;
            continue;
        }
        uint32_t c = b & (0xFF >> (lead.length + 1));
        size_t next = i + 1;
        int taken = 1;
        for (; taken < lead.length && next < text.size(); ++taken, ++next) {
            auto t = static_cast<unsigned char>(text[next]);
            unsigned char lo = taken == 1 ? lead.secondLo : 0x80;
            unsigned char hi = taken == 1 ? lead.secondHi : 0xBF;
            if (t < lo || t > hi) break;
            c = (c << 6) | (t & 0x3F);
        }
        // A sequence cut short is one replacement; reading resumes at the byte that broke it.
        out += wchar_t(taken == lead.length ? c : kReplacementCharacter);
        i = next;
    }
    return out;
}

}  // namespace gmpi
