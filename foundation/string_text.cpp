// vok::String: numbers, search, editing, the wide and UTF-8 forms, reading text from UTF-8
// and raw file data, and printf-style formatting. Results equal to the whole text share the
// block; empty results are the shared empty string.
#include "foundation/string.h"

#include "foundation/text.h"
#include "foundation/text_detail.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>
#include <vector>

namespace vok {

using namespace text_detail;

namespace {

// Writes digits from the right end of a 17-byte buffer, so no reversal is needed; 16 hex digits
// cover any 64-bit value. The do-while emits one digit even for zero, giving "0". Example: 0x1F0
// writes '0', 'f', '1' backwards and yields "1f0".
String HexText(uint64_t value) {
    static constexpr char kDigits[] = "0123456789abcdef";
    char text[17];
    char* p = text + sizeof text;
    do {
        *--p = kDigits[value & 15];
        value >>= 4;
    } while (value != 0);
    // The counted constructor copies exactly the digits written, so the buffer needs no
    // terminator.
    return String(p, int(text + sizeof text - p));
}

// Text::FromValue fills the buffer and answers the number of characters; the overload used follows
// the type Int.
template <typename Int>
String IntegerString(Int value) {
    char text[Text::kIntegerTextSize];
    return String(text, Text::FromValue(value, text));
}

// A 256-entry membership table of a character set.
struct CharacterSet {
    // A null set leaves every entry false. The loop stops at the terminator, so character 0 is
    // never a member.
    explicit CharacterSet(char const* set) {
        if (set)
            for (; *set; ++set) member[static_cast<unsigned char>(*set)] = true;
    }
    // Indexing through unsigned char keeps bytes 0x80 and above in the table's 128 ... 255 range
    // instead of giving negative indices.
    bool Has(char c) const { return member[static_cast<unsigned char>(c)]; }
    bool member[256] = {};
};

bool IsQuote(char c) { return c == '\'' || c == '"'; }

// Copies n bytes to out and returns the end.
char* Put(char* out, char const* from, int64_t n) {
    // Zero or negative counts copy nothing, so callers can pass empty pieces of a text without
    // checking.
    if (n <= 0) return out;
    std::memcpy(out, from, size_t(n));
    return out + n;
}

// Finds sub (length n >= 1) at or after `from` in text (length length); -1 when absent.
int FindAt(char const* text, int length, int from, char const* sub, int n, bool ignoreCase) {
    // The case-sensitive path lets strstr find the end of sub itself, so n is not read there;
    // IndexOf passes 0 for it.
    if (!ignoreCase) {
        // Stops strstr from starting past the terminator; with an empty sub and from below length,
        // strstr answers from itself.
        if (from >= length) return -1;
        char const* hit = std::strstr(text + from, sub);
        return hit ? int(hit - text) : -1;
    }
    // Tries each start where n characters still fit; this needs n >= 1, which IndexOfIgnoreCase
    // checks before calling.
    for (int p = from; p <= length - n; ++p)
        if (Text::CompareIgnoreCase(text + p, sub, n) == 0) return p;
    return -1;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Numbers to strings.

String String::CreateFromValue(bool value, bool asDigit) {
    if (asDigit) return String(value ? '1' : '0');
    return String(value ? "true" : "false");
}

// Both short types widen to int, and every unsigned short value is positive in it, so the signed
// formatter prints it correctly.
String String::CreateFromValue(short value) { return IntegerString(int(value)); }
String String::CreateFromValue(unsigned short value) { return IntegerString(int(value)); }
String String::CreateFromValue(int value) { return IntegerString(value); }
// Widening to unsigned long formats through the same overload as the unsigned long version and
// keeps values above INT_MAX positive.
String String::CreateFromValue(unsigned int value) { return IntegerString(static_cast<unsigned long>(value)); }
String String::CreateFromValue(long value) { return IntegerString(value); }
String String::CreateFromValue(unsigned long value) { return IntegerString(value); }
String String::CreateFromValue(long long value) { return IntegerString(value); }
String String::CreateFromValue(unsigned long long value) { return IntegerString(value); }

String String::CreateFromValue(float value, int digits) { return CreateFromValue(double(value), digits); }

String String::CreateFromValue(double value, int digits) {
    // DoubleText applies the digits rule and answers the character count.
    char text[kDoubleBufferSize];
    return String(text, DoubleText(value, digits, text));
}

// Negative values print in two's complement at the type's width: -1 gives "ffffffff" here, 16 'f's
// through the long casts, and "ffff" for short.
String String::CreateHexString(int value) { return HexText(static_cast<uint32_t>(value)); }
String String::CreateHexString(unsigned int value) { return HexText(value); }
String String::CreateHexString(long value) { return HexText(static_cast<uint64_t>(value)); }
String String::CreateHexString(unsigned long value) { return HexText(value); }
String String::CreateHexString(long long value) { return HexText(static_cast<uint64_t>(value)); }
String String::CreateHexString(unsigned long long value) { return HexText(value); }
String String::CreateHexString(short value) { return HexText(static_cast<uint16_t>(value)); }

String String::CreateHexString(unsigned char const* bytes, int n, int group) {
    if (!bytes || n < 1) return String();
    static constexpr char kDigits[] = "0123456789abcdef";
    // A space falls before each group after the first. Example: n = 5 and group = 2 give (5 - 1) /
    // 2 = 2 spaces, "0102 0304 05", 10 + 2 = 12 characters.
    int64_t const spaces = group > 0 ? (n - 1) / group : 0;
    // The total is computed in 64 bits and clamped so that it cannot wrap when converted to int;
    // an oversized total stays above kMaxLength.
    String r(int(std::min<int64_t>(int64_t(n) * 2 + spaces, kMaxLength + int64_t(1))), 0);
    char* out = Chars(r.m_data);
    for (int i = 0; i < n; ++i) {
        // i > 0 keeps a space off the front, and since spaces precede bytes, none is left at the
        // end.
        if (group > 0 && i > 0 && i % group == 0) *out++ = ' ';
        *out++ = kDigits[bytes[i] >> 4];
        *out++ = kDigits[bytes[i] & 15];
    }
    *out = 0;
    return r;
}

// ---------------------------------------------------------------------------------------
// Strings to numbers.

bool String::ValueBool() const { return Text::ValueBool(Chars(m_data)); }
// Parses as 32-bit and keeps the low 16 bits: "70000" gives 70000 - 65536 = 4464.
int16_t String::ValueInt16() const { return static_cast<int16_t>(ValueInt32()); }
uint16_t String::ValueUInt16() const { return static_cast<uint16_t>(ValueUInt32() & 0xFFFF); }
long String::ValueLong() const { return Text::ValueLong(Chars(m_data)); }
unsigned long String::ValueULong() const { return Text::ValueULong(Chars(m_data)); }
int32_t String::ValueInt32() const { return Text::ValueInt32(Chars(m_data)); }
uint32_t String::ValueUInt32() const { return Text::ValueUInt32(Chars(m_data)); }
long long String::ValueInt64() const { return Text::ValueInt64(Chars(m_data)); }
unsigned long long String::ValueUInt64() const { return Text::ValueUInt64(Chars(m_data)); }
float String::ValueFloat() const { return Text::ValueFloat(Chars(m_data)); }
double String::ValueDouble() const { return Text::ValueDouble(Chars(m_data)); }

// Keeps the low 32 bits, that is the last 8 digits read.
uint32_t String::ValueHexValue32() const { return static_cast<uint32_t>(ValueHexValue64()); }

// Each shift drops the top digit once more than 16 have been read. Example: "0x1F" gives digit 0,
// skips 'x', then 1 and 15, so 0x1F = 31.
uint64_t String::ValueHexValue64() const {
    uint64_t v = 0;
    for (char const* p = Chars(m_data); *p; ++p) {
        char const c = AsciiLower(*p);
        if (IsDigit(c))
            v = (v << 4) | uint64_t(c - '0');
        else if (c >= 'a' && c <= 'f')
            v = (v << 4) | uint64_t(c - 'a' + 10);
    }
    return v;
}

// ---------------------------------------------------------------------------------------
// Search.

int String::IndexOfCharacter(char c) const {
    // strchr also finds the terminator, which is why c = 0 answers the length.
    char const* text = Chars(m_data);
    char const* hit = std::strchr(text, c);
    return hit ? int(hit - text) : -1;
}

int String::IndexOfCharacter(int start, char c) const {
    char const* text = Chars(m_data);
    int const length = GetLength();
    if (start >= length) return -1;
    if (start < 0) start = 0;
    // Start is known to be within the text here, so with c = 0 this answers the length.
    char const* hit = std::strchr(text + start, c);
    return hit ? int(hit - text) : -1;
}

int String::IndexOf(char const* sub) const {
    if (!sub) return -1;
    char const* text = Chars(m_data);
    // strstr finds an empty sub at the text's start, so it answers 0.
    char const* hit = std::strstr(text, sub);
    return hit ? int(hit - text) : -1;
}

int String::IndexOf(int start, char const* sub) const {
    if (!sub) return -1;
    if (start < 0) start = 0;
    return FindAt(Chars(m_data), GetLength(), start, sub, 0, false);
}

int String::IndexOfIgnoreCase(char const* sub) const { return IndexOfIgnoreCase(0, sub); }

int String::IndexOfIgnoreCase(int start, char const* sub) const {
    // The empty check is needed because FindAt's ignore-case scan requires a sub of at least one
    // character.
    if (!sub || !*sub) return -1;
    if (start < 0) start = 0;
    return FindAt(Chars(m_data), GetLength(), start, sub, Text::Length(sub), true);
}

int String::LastIndexOfCharacter(char c) const {
    // strrchr would find the terminator for c = 0; this guard answers -1 instead.
    if (c == 0) return -1;
    char const* text = Chars(m_data);
    char const* hit = std::strrchr(text, c);
    return hit ? int(hit - text) : -1;
}

namespace {

int LastIndexIn(char const* text, int length, char const* sub, bool ignoreCase) {
    if (!sub || !*sub) return -1;
    int const n = Text::Length(sub);
    // The scan starts at the last position where sub fits and walks back, so the first hit is the
    // last occurrence; when sub is longer than the text the loop never runs. Example: "abcabc" and
    // "bc" start at 4 and match there.
    for (int p = length - n; p >= 0; --p)
        if ((ignoreCase ? Text::CompareIgnoreCase(text + p, sub, n) : Text::Compare(text + p, sub, n)) == 0) return p;
    return -1;
}

bool EndsWithIn(char const* text, int length, char const* sub, bool ignoreCase) {
    if (!sub) return false;
    int const n = Text::Length(sub);
    // This check also keeps the comparison from starting before the text.
    if (n > length) return false;
    return (ignoreCase ? Text::CompareIgnoreCase(text + length - n, sub) : Text::Compare(text + length - n, sub)) == 0;
}

}  // namespace

int String::LastIndexOf(char const* sub) const { return LastIndexIn(Chars(m_data), GetLength(), sub, false); }
int String::LastIndexOfIgnoreCase(char const* sub) const {
    return LastIndexIn(Chars(m_data), GetLength(), sub, true);
}

// The terminator is read for an empty string, so c = 0 matches it.
bool String::StartsWithCharacter(char c) const { return Chars(m_data)[0] == c; }

bool String::StartsWith(char const* sub) const {
    // An empty sub compares zero characters and so matches any string.
    return sub && Text::Compare(Chars(m_data), sub, Text::Length(sub)) == 0;
}

bool String::StartsWithIgnoreCase(char const* sub) const {
    return sub && Text::CompareIgnoreCase(Chars(m_data), sub, Text::Length(sub)) == 0;
}

bool String::EndsWithCharacter(char c) const { return !IsEmpty() && GetLastCharacter() == c; }
bool String::EndsWith(char const* sub) const { return EndsWithIn(Chars(m_data), GetLength(), sub, false); }
bool String::EndsWithIgnoreCase(char const* sub) const { return EndsWithIn(Chars(m_data), GetLength(), sub, true); }

// c = 0 answers true without a search, since every text has a terminator.
bool String::ContainsCharacter(char c) const { return c == 0 || std::strchr(Chars(m_data), c) != nullptr; }
bool String::Contains(char const* sub) const { return sub && std::strstr(Chars(m_data), sub) != nullptr; }
// IndexOfIgnoreCase answers -1 for an empty sub, so this answers false where Contains answers
// true.
bool String::ContainsIgnoreCase(char const* sub) const { return IndexOfIgnoreCase(sub) >= 0; }

bool String::ContainsOnly(char const* set) const {
    if (IsEmpty()) return true;
    if (!set || !*set) return false;
    // strspn counts the leading characters that are in the set; the count equals the length only
    // if every character is.
    return std::strspn(Chars(m_data), set) == std::strlen(Chars(m_data));
}

bool String::ContainsAnyOf(char const* set) const {
    if (IsEmpty() || !set) return false;
    // strpbrk with an empty set finds nothing, so an empty set answers false.
    return std::strpbrk(Chars(m_data), set) != nullptr;
}

// ---------------------------------------------------------------------------------------
// Editing.

String String::Substring(int start) const {
    // A start of 0 or less means the whole text, which is shared without copying.
    if (start <= 0) return *this;
    return Substring(start, GetLength());
}

String String::Substring(int start, int end) const {
    int const length = GetLength();
    if (start < 0) start = 0;
    if (end > length) end = length;
    // Covers start beyond the length, end at or below 0, and end before start. Example: "hello"
    // with (2, 10) clamps end to 5 and copies "llo".
    if (start >= end) return String();
    if (start == 0 && end == length) return *this;
    return FromBytes(Chars(m_data) + start, end - start);
}

String String::RemoveLastCharacters(int n) const {
    if (n <= 0) return *this;
    // When n exceeds the length the end goes negative and Substring answers empty.
    return Substring(0, GetLength() - n);
}

String String::RemoveCharacters(char const* set) const {
    if (IsEmpty()) return String();
    if (!set || !*set) return *this;
    CharacterSet const remove(set);
    char const* text = Chars(m_data);
    int const length = GetLength();
    int kept = 0;
    // A first pass counts the survivors so the result block gets exactly that capacity.
    for (int i = 0; i < length; ++i) kept += !remove.Has(text[i]);
    if (kept == length) return *this;
    String r(kept, 0);
    char* out = Chars(r.m_data);
    for (int i = 0; i < length; ++i)
        if (!remove.Has(text[i])) *out++ = text[i];
    *out = 0;
    // When every character was removed, the private block is dropped for the shared empty string.
    return r.IsEmpty() ? String() : r;
}

String String::ReplaceCharacter(char from, char to) const {
    // from = 0 is excluded because strchr would match the terminator and report a hit.
    if (from == 0 || !std::strchr(Chars(m_data), from)) return *this;
    String r = FromBytes(Chars(m_data), GetLength());
    for (char* p = Chars(r.m_data); *p; ++p) {
        if (*p != from) continue;
        *p = to;
        // A 0 written into the text ends it there, so later matches no longer matter.
        if (to == 0) break;
    }
    return r.IsEmpty() ? String() : r;
}

String String::ReplaceSection(int start, int count, char const* text) const {
    int64_t const length = GetLength();
    // 64-bit arithmetic keeps start + count from overflowing. Example: "hello" with start 3, count
    // 10 and "X" clamps to s = 3, c = 2 and gives "helX"; a start beyond the end appends the text.
    int64_t s = start < 0 ? 0 : start;
    int64_t c = count < 0 ? 0 : count;
    if (s + c > length) {
        s = std::min(s, length);
        c = length - s;
    }
    int64_t const inserted = text ? int64_t(std::strlen(text)) : 0;
    int64_t const total = length - c + inserted;
    if (total <= 0) return String();
    String r(NewBlock(total));
    // Copies three pieces in order, the head, the inserted text and the tail, then terminates
    // after the last.
    char* out = Put(Chars(r.m_data), Chars(m_data), s);
    out = Put(out, text, inserted);
    *Put(out, Chars(m_data) + s + c, length - s - c) = 0;
    return r;
}

String String::Replace(char const* search, char const* replacement, bool ignoreCase) const {
    if (!search || !*search) return *this;
    if (!replacement) replacement = "";
    char const* text = Chars(m_data);
    int const length = GetLength();
    int const n = Text::Length(search);
    int64_t const m = Text::Length(replacement);
    // The search resumes after each inserted replacement, that is after each match in the
    // original text: count the matches first, then build the result once.
    int matches = 0;
    // Both loops run the same searches over the unchanged source, so they visit the same matches.
    // Matches never overlap: "aaa" with "aa" matches only at 0 and resumes at 2.
    for (int p = FindAt(text, length, 0, search, n, ignoreCase); p >= 0;
         p = FindAt(text, length, p + n, search, n, ignoreCase))
        ++matches;
    if (matches == 0) return *this;
    // m is 64-bit, so the product is too. Example: "aXbXc" with "X" to "--" gives 5 + 2 * (2 - 1)
    // = 7, "a--b--c".
    int64_t const total = length + matches * (m - n);
    if (total <= 0) return String();
    String r(NewBlock(total));
    char* out = Chars(r.m_data);
    int done = 0;
    for (int p = FindAt(text, length, 0, search, n, ignoreCase); p >= 0;
         p = FindAt(text, length, p + n, search, n, ignoreCase)) {
        // Copies the text between the previous match and this one, then the replacement; done
        // moves past the matched search text.
        out = Put(Put(out, text + done, p - done), replacement, m);
        done = p + n;
    }
    *Put(out, text + done, length - done) = 0;
    return r;
}

String String::TrimStart() const {
    char const* text = Chars(m_data);
    int start = 0;
    while (IsSpace(text[start])) ++start;
    // Substring shares the block when nothing was skipped and answers empty when everything was.
    return Substring(start);
}

String String::TrimEnd() const {
    char const* text = Chars(m_data);
    int end = GetLength();
    while (end > 0 && IsSpace(text[end - 1])) --end;
    // The loop stops at 0, so an all-space string becomes empty.
    return Substring(0, end);
}

String String::Trim() const {
    char const* text = Chars(m_data);
    int start = 0;
    while (IsSpace(text[start])) ++start;
    int end = GetLength();
    while (end > start && IsSpace(text[end - 1])) --end;
    // The end > start bound keeps the backward scan from crossing the spaces already skipped at
    // the front.
    return Substring(start, end);
}

bool String::IsQuotedString() const {
    char const* text = Chars(m_data);
    while (IsSpace(*text)) ++text;
    // Only the first non-space character is checked; no closing quote is required.
    return IsQuote(*text);
}

String String::Unquoted() const {
    char const* text = Chars(m_data);
    int start = 0;
    int end = GetLength();
    // The two quotes need not match, and leading space is not skipped as in IsQuotedString. A lone
    // quote is removed by the front check; the back check then finds nothing left.
    if (end > start && IsQuote(text[start])) ++start;
    if (end > start && IsQuote(text[end - 1])) --end;
    return Substring(start, end);
}

String String::Quoted(char q) const {
    if (q == 0) return *this;
    // For an empty string the first character is the terminator, which differs from q, so a front
    // quote is added.
    bool const front = GetFirstCharacter() != q;
    // The IsEmpty test also adds the back quote for an empty string, giving q q. A string that is
    // just q counts as both starting and ending with it and is returned as it stands.
    bool const back = IsEmpty() || GetLastCharacter() != q;
    if (!front && !back) return *this;
    int const length = GetLength();
    // Exact capacity up front, so the appends below never have to grow the block.
    String r(length + front + back, 0);
    if (front) r.AppendStorage(&q, 1);
    r.AppendStorage(Chars(m_data), length);
    if (back) r.AppendStorage(&q, 1);
    return r;
}

namespace {

template <char (*map)(char)>
String MapCharacters(String const& s) {
    char const* text = s;
    char const* p = text;
    while (*p && map(*p) == *p) ++p;
    // Nothing the map would change: the input is shared unchanged.
    if (!*p) return s;
    // The copy shares the block until the first write through the non-const operator[], which
    // unshares it. Mapping starts at the first changed character, since the earlier ones map to
    // themselves.
    String r = s;
    for (int i = int(p - text); r[i]; ++i) r[i] = map(r[i]);
    return r;
}

// These wrappers give the mapping functions the exact char(char) type the template parameter
// needs.
char Upper(char c) { return AsciiUpper(c); }
char Lower(char c) { return AsciiLower(c); }

}  // namespace

String String::ToUpperCase() const { return MapCharacters<Upper>(*this); }
String String::ToLowerCase() const { return MapCharacters<Lower>(*this); }

// ---------------------------------------------------------------------------------------
// Encodings.

void* String::FormArea(int64_t bytes) const {
    auto* self = const_cast<String*>(this);
    // The block is unshared first, because reallocating it would otherwise pull it away from other
    // strings that refer to it.
    self->ReferencedStorage();
    // The form starts after the text area and its terminator, rounded up to a multiple of 4.
    // Example: an 8-byte head and capacity 5 give 8 + 5 + 1 = 14, rounded to 16.
    size_t const offset = (sizeof(Block) + size_t(m_data->capacity) + 1 + 3) & ~size_t(3);
    // Reallocation can move the block, so the start is computed from m_data after this call.
    self->Reallocate(offset + size_t(bytes));
    return reinterpret_cast<char*>(m_data) + offset;
}

String::operator wchar_t const*() const {
    // An empty string answers a literal, so the shared empty block is never written.
    if (IsEmpty()) return L"";
    int64_t const length = GetLength();
    auto* wide = static_cast<wchar_t*>(FormArea((length + 1) * int64_t(sizeof(wchar_t))));
    // The text pointer is read only after FormArea, since the block may have moved.
    char const* text = Chars(m_data);
    // Going through unsigned char maps 0xE9 to U+00E9 rather than a sign-extended negative value;
    // i <= length also copies the terminator.
    for (int64_t i = 0; i <= length; ++i) wide[i] = wchar_t(static_cast<unsigned char>(text[i]));
    return wide;
}

char const* String::ToUTF8() const {
    if (IsEmpty()) return "";
    // Each Latin-1 character takes at most two UTF-8 bytes, plus one for the terminator.
    auto* utf8 = static_cast<unsigned char*>(FormArea(int64_t(GetLength()) * 2 + 1));
    Text::CopyToUTF8(utf8, Chars(m_data));
    return reinterpret_cast<char const*>(utf8);
}

int String::CopyTo(char* dst, int max) const {
    if (!dst || max < 0) return 0;
    int const n = std::min(GetLength(), max);
    // dst must hold max + 1 characters, because the terminator is written at index n.
    std::memcpy(dst, Chars(m_data), size_t(n));
    dst[n] = 0;
    return n;
}

int String::CopyTo(wchar_t* dst, int max) const {
    if (!dst || max < 0) return 0;
    int const n = std::min(GetLength(), max);
    char const* text = Chars(m_data);
    for (int i = 0; i < n; ++i) dst[i] = wchar_t(static_cast<unsigned char>(text[i]));
    dst[n] = 0;
    return n;
}

int String::CopyToUTF8(unsigned char* dst) const { return Text::CopyToUTF8(dst, Chars(m_data)); }

namespace {

// Whether a well-formed sequence of m bytes carries its code point in the shortest form, and
// that code point is a character (no surrogate, at most U+10FFFF).
bool IsShortestCharacter(uint32_t cp, int m) {
    // An overlong form fails here: C1 81 decodes to 0x41 in 2 bytes, where the shortest form is 1
    // byte.
    int const shortest = cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
    return m == shortest && !(cp >= 0xD800 && cp <= 0xDFFF) && cp <= 0x10FFFF;
}

// UTF-8 to Latin-1 over n bytes with no 0 among them; returns the characters written (at
// most n). See String::CreateFromUTF8 for the rule. `wide` notes each character above
// U+00FF written as '?'.
int DecodeUtf8(unsigned char const* in, int n, char* out, std::vector<text_detail::WideCharacter>* wide = nullptr) {
    int o = 0;
    for (int i = 0; i < n;) {
        unsigned const b = in[i];
        // The count of leading one bits gives the sequence length: 0xC3 gives 2 and 0xE2 gives 3.
        // A continuation byte (10xxxxxx) also gives 1 and is copied as itself by the branch below.
        int const m = b < 0x80 ? 1 : std::countl_one(static_cast<unsigned char>(b));
        if (m == 1) {
            out[o++] = char(b);
            ++i;
            continue;
        }
        // m <= n - i keeps the whole sequence inside the input; 0xFE and 0xFF give 7 and 8 and
        // fail here.
        bool wellFormed = m >= 2 && m <= 6 && m <= n - i;
        // 0x7F >> m keeps the lead byte's payload bits. Example: C3 A9 gives 0x03, then (0x03 <<
        // 6) | 0x29 = 0xE9.
        uint32_t cp = b & (0x7Fu >> m);
        for (int k = 1; wellFormed && k < m; ++k) {
            unsigned const c = in[i + k];
            wellFormed = (c & 0xC0) == 0x80;
            cp = (cp << 6) | (c & 0x3F);
        }
        if (!wellFormed) {
            // A stray continuation byte, 0xFE, 0xFF, or a lead byte whose sequence is cut
            // or broken: the byte stands for itself, the next one starts afresh.
            out[o++] = char(b);
            ++i;
            continue;
        }
        // Only a two-byte form can carry U+0080 ... U+00FF; everything else well-formed (a
        // code point above 0xFF, an overlong form, a surrogate) is not Latin-1.
        bool const latin1 = m == 2 && cp >= 0x80 && cp <= 0xFF;
        // Only shortest-form real characters are noted, each at the output index of its '?'.
        if (!latin1 && wide && IsShortestCharacter(cp, m)) wide->push_back({o, char32_t(cp)});
        out[o++] = latin1 ? char(cp) : '?';
        i += m;
    }
    return o;
}

// UTF-16 units to Latin-1, stopping at a 0 unit; `unit(i)` reads unit i of n.
template <typename Unit>
int DecodeUtf16(int n, Unit unit, char* out, std::vector<text_detail::WideCharacter>* wide = nullptr) {
    int o = 0;
    for (int i = 0; i < n; ++i) {
        uint32_t const u = unit(i);
        // A 0 unit ends the text even if more units follow.
        if (u == 0) break;
        if (u <= 0xFF) {
            out[o++] = char(u);
            continue;
        }
        // A surrogate pair is one code point: one '?'.
        uint32_t cp = (u >= 0xD800 && u <= 0xDFFF) ? 0 : u;
        // i + 1 < n keeps the pair check from reading past the last unit. A high surrogate with no
        // low one, or a lone low one, keeps cp = 0: it still gives '?' but is not noted in wide.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n) {
            uint32_t const next = unit(i + 1);
            if (next >= 0xDC00 && next <= 0xDFFF) {
                cp = 0x10000 + ((u - 0xD800) << 10) + (next - 0xDC00);
                ++i;
            }
        }
        // Example: D83D DE00 combines to 0x1F600, which is noted once and gives one '?'.
        if (wide && cp != 0) wide->push_back({o, char32_t(cp)});
        out[o++] = '?';
    }
    return o;
}

// The decoding of String::CreateFromData into `out` (which holds size + 1 characters),
// noting the characters it holds as '?'; answers the length.
int DecodeDataInto(unsigned char const* bytes, long long size, char* out, std::vector<text_detail::WideCharacter>* wide) {
    // size is at least 1 here, since DecodeData returns early for smaller sizes; bytes[1] is read
    // only from the next line on, when at least two bytes exist.
    if (size == 1) {
        out[0] = char(bytes[0]);
        return bytes[0] ? 1 : 0;
    }
    bool const little = bytes[0] == 0xFF && bytes[1] == 0xFE;
    bool const big = bytes[0] == 0xFE && bytes[1] == 0xFF;
    if (!little && !big) {
        // The UTF-8 path reads only up to the first 0 byte.
        int const n = int(strnlen(reinterpret_cast<char const*>(bytes), size_t(std::min<long long>(size, 0x7FFFFFFF))));
        return DecodeUtf8(bytes, n, out, wide);
    }
    // The units after the two-byte mark; an odd trailing byte is dropped. Example: size 7 gives 7
    // / 2 - 1 = 2 units.
    int const n = int(std::min<long long>(size / 2 - 1, String::kMaxLength - 2));
    unsigned char const* units = bytes + 2;
    return little ? DecodeUtf16(n, [units](int i) { return uint32_t(units[2 * i] | units[2 * i + 1] << 8); }, out, wide)
                  : DecodeUtf16(n, [units](int i) { return uint32_t(units[2 * i] << 8 | units[2 * i + 1]); }, out, wide);
}

}  // namespace

String String::CreateFromUTF8(unsigned char const* data, int size) {
    if (!data) return String();
    // A negative size limits the scan only by the first 0 byte, up to INT_MAX bytes.
    size_t const limit = size < 0 ? size_t(0x7FFFFFFF) : size_t(size);
    int const n = int(strnlen(reinterpret_cast<char const*>(data), limit));
    if (n == 0) return String();
    // DecodeUtf8 writes at most one character per input byte, so n characters and the terminator
    // fit in this block.
    String r(NewBlock(int64_t(n) + 1));
    char* out = Chars(r.m_data);
    out[DecodeUtf8(data, n, out)] = 0;
    return r;
}

String String::CreateFromData(void const* data, long long size) {
    if (!data || size <= 0) return String();
    auto const* bytes = static_cast<unsigned char const*>(data);
    if (size == 1) return bytes[0] ? String(char(bytes[0])) : String();
    bool const little = bytes[0] == 0xFF && bytes[1] == 0xFE;
    bool const big = bytes[0] == 0xFE && bytes[1] == 0xFF;
    // The size is clamped to the int range that CreateFromUTF8 takes.
    if (!little && !big) return CreateFromUTF8(bytes, int(std::min<long long>(size, 0x7FFFFFFF)));
    int const n = int(std::min<long long>(size / 2 - 1, kMaxLength - 2));
    // UTF-16 decoding writes at most one character per unit, so n units and the terminator fit.
    String r(NewBlock(int64_t(n) + 2));
    char* out = Chars(r.m_data);
    unsigned char const* units = bytes + 2;
    int const length = little ? DecodeUtf16(n, [units](int i) { return uint32_t(units[2 * i] | units[2 * i + 1] << 8); }, out)
                              : DecodeUtf16(n, [units](int i) { return uint32_t(units[2 * i] << 8 | units[2 * i + 1]); }, out);
    out[length] = 0;
    // A mark with no text, or a first unit of 0, gives the shared empty string; the unused block
    // is released with r.
    return length ? r : String();
}

namespace text_detail {

std::string DecodeData(void const* data, long long size, std::vector<WideCharacter>& wide) {
    // wide is cleared first, so an early return leaves it empty.
    wide.clear();
    if (!data || size <= 0 || size > String::kMaxLength - 2) return {};
    // size + 1 bytes cover every decoding path: UTF-8 writes at most size characters, UTF-16 at
    // most size / 2 - 1, one byte writes one.
    std::string text(size_t(std::min<long long>(size, String::kMaxLength - 2)) + 1, '\0');
    // The string is cut down to the decoded length.
    text.resize(size_t(DecodeDataInto(static_cast<unsigned char const*>(data), size, text.data(), &wide)));
    return text;
}

}  // namespace text_detail

// ---------------------------------------------------------------------------------------
// Formatting.

String& String::FormattedList(char const* format, va_list args) {
    if (!format) return *this = String();
    char local[256];
    va_list first;
    // A va_list may be used up by one pass, so each pass formats from its own copy and args stays
    // usable for a second pass.
    va_copy(first, args);
    int const n = Text::FormattedList(local, int(sizeof local), format, first);
    va_end(first);
    String made;
    // n is taken as the full formatted length; a text fits the local buffer only when n < 256
    // leaves room for the terminator. n <= 0 leaves made empty.
    if (n > 0 && n < int(sizeof local)) {
        made = FromBytes(local, n);
    } else if (n > 0) {
        String whole(n, 0);
        va_list again;
        va_copy(again, args);
        // The second pass gets exactly n + 1 bytes. Example: a 300-character result fails the
        // 256-byte try and is formatted into a block of capacity 300.
        int const m = Text::FormattedList(Chars(whole.m_data), n + 1, format, again);
        va_end(again);
        // A failure on the second pass leaves made empty.
        if (m >= 0) made = std::move(whole);
    }
    // The arguments may be this string's own text: the old content goes only now.
    return *this = std::move(made);
}

String& String::Printf(char const* format, ...) {
    va_list args;
    va_start(args, format);
    FormattedList(format, args);
    va_end(args);
    return *this;
}

String String::Formatted(char const* format, ...) {
    // r starts on the shared empty block; FormattedList replaces it with a block of its own when
    // the text is not empty.
    String r;
    va_list args;
    va_start(args, format);
    r.FormattedList(format, args);
    va_end(args);
    return r;
}

}  // namespace vok
