// Helpers of the blob tests: blob bytes as hex, blobs from byte lists, and python's struct
// module (vokt::kPython) as the independent judge of the byte images.
#pragma once

#include "platform/gmpi/blob.h"
#include "support/support.h"

#include <cstdint>
#include <cstdio>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace blobt {

using Bytes = std::vector<uint8_t>;

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

inline std::string Hex(unsigned char const* data, int size) {
    static char const digits[] = "0123456789abcdef";
    std::string text;
    for (int i = 0; i < size; ++i) {
        text += digits[data[i] >> 4];
        text += digits[data[i] & 15];
    }
    return text;
}
inline std::string Hex(MpBlob const& blob) { return Hex(blob.getData(), blob.getSize()); }

inline Bytes FromHex(std::string const& hex) {
    Bytes bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

inline MpBlob Blob(Bytes const& bytes) { return MpBlob(int32_t(bytes.size()), bytes.data()); }

// Little-endian pieces for building blobs by hand.
inline Bytes Le32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }
inline Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (auto const& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}
// The first n bytes.
inline Bytes Cut(Bytes bytes, size_t n) {
    bytes.resize(n < bytes.size() ? n : bytes.size());
    return bytes;
}
inline Bytes Chars(char const* text) { return Bytes(text, text + std::char_traits<char>::length(text)); }

// --- JSON pieces of a judge case --------------------------------------------------------------
inline std::string Json(float v) {
    if (v != v) return "\"nan\"";
    char text[48];
    std::snprintf(text, sizeof text, "\"%a\"", double(v));  // "inf" and "-inf" come out as such
    return text;
}
inline std::string Json(int v) { return std::to_string(v); }
inline std::string Json(bool v) { return v ? "true" : "false"; }
inline std::string Json(std::wstring const& text) {
    std::string out = "[";
    for (size_t i = 0; i < text.size(); ++i) out += (i ? "," : "") + std::to_string(uint32_t(text[i]));
    return out + "]";
}
inline std::string Json(MpBlob const& blob) {
    std::string out = "[";
    for (int i = 0; i < blob.getSize(); ++i) out += (i ? "," : "") + std::to_string(blob.getData()[i]);
    return out + "]";
}
template <typename T>
std::string Json(std::vector<T> const& items) {
    std::string out = "[";
    for (size_t i = 0; i < items.size(); ++i) out += (i ? "," : "") + Json(items[i]);
    return out + "]";
}

// Printable forms for comparing results: floats bit for bit (NaN as "nan"), texts with every
// character outside printable ASCII spelled as its code, blobs as hex.
inline std::string Show(float v) { return Json(v); }
inline std::string Show(int v) { return std::to_string(v); }
inline std::string Show(bool v) { return v ? "true" : "false"; }
inline std::string Show(std::wstring const& text) {
    std::string out = "\"";
    for (wchar_t c : text) {
        char unit[16];
        std::snprintf(unit, sizeof unit, c >= 0x20 && c < 0x7F ? "%c" : "\\u{%x}", unsigned(c));
        out += unit;
    }
    return out + "\"";
}
inline std::string Show(MpBlob const& blob) { return "<" + Hex(blob) + ">"; }

// One case: the tag, the type code (0 for the float lists) and the value or item list.
inline std::string JudgeCase(char const* tag, int type, std::string const& value) {
    return std::string("[\"") + tag + "\"," + std::to_string(type) + "," + value + "]";
}

// Packs every case with python's struct module: one hex line per case. The packing follows
// the documented layouts directly (float32 with struct's own image, so a negative zero keeps
// its sign bit).
inline vokt::CommandResult PackWithPython(std::vector<std::string> const& cases) {
    std::string json = "[";
    for (size_t i = 0; i < cases.size(); ++i) json += (i ? "," : "") + cases[i];
    json += "]";
    static char const script[] =
        "import json, struct, sys\n"
        "def num(t): return float(t) if t in ('inf', '-inf', 'nan') else float.fromhex(t)\n"
        "def item(t, v):\n"
        "    if t == 1: return struct.pack('<f', num(v))\n"
        "    if t == 2: return struct.pack('<i', v)\n"
        "    if t == 3: return struct.pack('<?', v)\n"
        "    if t == 4: return struct.pack('<i%dH' % len(v), len(v), *[c & 0xFFFF for c in v])\n"
        "    return struct.pack('<i', len(v)) + bytes(v)\n"
        "for tag, t, v in json.load(sys.stdin):\n"
        "    if tag == 'ARAY':\n"
        "        b = struct.pack('<4siii', b'ARAY', 8, t, len(v)) + b''.join(item(t, x) for x in v)\n"
        "    elif tag == 'VALE':\n"
        "        b = struct.pack('<4sii', b'VALE', 4, t) + item(t, v)\n"
        "    else:\n"
        "        b = struct.pack('<4sii%df' % len(v), tag.encode(), 8, len(v), *map(num, v))\n"
        "    print(b.hex())\n";
    return vokt::run({vokt::kPython, "-c", script}, json);
}

inline std::vector<std::string> Lines(std::string const& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace blobt

// Runs the judge over the cases and leaves one hex line per case in `lines`.
#define BLOBT_PACK_WITH_PYTHON(cases, lines)                                                        \
    do {                                                                                            \
        VOKT_REQUIRE_TOOL(vokt::kPython);                                                           \
        vokt::CommandResult const judged_ = blobt::PackWithPython(cases);                           \
        ASSERT_EQ(judged_.status, 0) << "the judge " << vokt::kPython << " (struct, json) did not run"; \
        lines = blobt::Lines(judged_.out);                                                          \
        ASSERT_EQ(lines.size(), (cases).size());                                                    \
    } while (0)
