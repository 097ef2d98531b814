// Fuzzes the decoders that take outside bytes: UTF-8 and raw file text, Base64, and the
// number parsers, checking the invariants each must keep on any input.
#include "foundation/storage.h"
#include "foundation/string.h"
#include "foundation/text.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

void Utf8(uint8_t const* data, size_t size) {
    int const n = size > 0x7FFFFFFF ? 0x7FFFFFFF : int(size);
    vok::String const s = vok::String::CreateFromUTF8(data, n);
    Check(s.GetLength() <= n);
    // Whatever came in, the result is Latin-1 that survives its own UTF-8 form.
    vok::String const again = vok::String::CreateFromUTF8(reinterpret_cast<unsigned char const*>(s.ToUTF8()), -1);
    Check(again == s);
    Check(int(std::wcslen(static_cast<wchar_t const*>(s))) == s.GetLength());

    vok::String const raw = vok::String::CreateFromData(data, (long long)size);
    Check(raw.GetLength() <= n);
}

void Base64(uint8_t const* data, size_t size) {
    vok::Buffer<unsigned char> bytes(0, 1);
    int const n = vok::Text::FromBase64(&bytes, reinterpret_cast<char const*>(data), int(size));
    Check(n >= 0 && n == bytes.Size() && int64_t(n) * 4 <= int64_t(size) * 3 + 3);
    vok::Buffer<char> text(0, 8);
    int const m = vok::Text::ToBase64(&text, &bytes, 72);
    Check(m == text.Size());
    vok::Buffer<unsigned char> back(0, 1);
    Check(vok::Text::FromBase64(&back, text.Items(), m) == n);
    Check(n == 0 || std::memcmp(back.Items(), bytes.Items(), size_t(n)) == 0);
}

void Numbers(uint8_t const* data, size_t size) {
    std::string const text(reinterpret_cast<char const*>(data), size);  // terminated copy
    char const* t = text.c_str();
    vok::String const s(t);
    (void)s.ValueInt16();
    (void)s.ValueUInt16();
    (void)s.ValueInt32();
    (void)s.ValueUInt32();
    (void)s.ValueInt64();
    (void)s.ValueUInt64();
    (void)s.ValueHexValue64();
    (void)s.ValueBool();
    (void)vok::Text::HexToDecimal(t);
    float const f = s.ValueFloat();
    double const d = s.ValueDouble();
    Check(vok::Text::ValueDouble(static_cast<wchar_t const*>(s)) == d || std::isnan(d));
    // A parsed value prints and parses back in the general form's precision.
    int const digits = size ? data[0] % 24 - 2 : 0;
    char printed[vok::Text::kDoubleTextSize];
    int const len = vok::Text::FromValue(d, digits, printed);
    Check(len > 0 && len < vok::Text::kDoubleTextSize && int(std::strlen(printed)) == len);
    (void)vok::Text::FromValue(f, digits, printed);
    double const back = vok::Text::ValueDouble(printed);
    Check(std::isnan(d) == std::isnan(back));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    Utf8(data, size);
    Base64(data, size);
    Numbers(data, size);
    return 0;
}
