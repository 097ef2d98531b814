// vok::String: the system's text type. One pointer to a shared, reference-counted block of
// 8-bit Latin-1 characters, copied on write, so strings pass and return by value cheaply.
//
// Block layout (C allocator): int32 reference count (changed atomically), int32 capacity
// (characters the text area holds, terminator not counted), then the text and its 0 byte.
// The length is the number of characters before the first 0 byte; it is never stored.
// Capacity is exact after construction and concatenation (appending one character at a
// time reallocates every time: call PreAllocateStorage before building long texts).
//
// The shared empty block is constant-initialised (valid before any static initialiser
// runs) and never counted or freed: every string operation compares the pointer and leaves
// it alone. Most empty strings refer to it; IsEmpty looks only at the first character.
//
// The wide form (operator wchar_t const*) and the UTF-8 form (ToUTF8) are built inside the
// string's own block after its text area, on every request; the pointer stays valid until
// the string is changed, destroyed or asked again for either form.
//
// Threads: blocks shared by several strings may be used from different threads (counts
// change atomically). One String object is not safe for concurrent use, and asking a const
// String for its wide or UTF-8 form changes that object (it unshares its block).
//
// Numbers are formatted and parsed in the "C" form whatever locale the host sets.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

namespace vok {

class String {
public:
    // Head of a text block; the text follows it.
    struct Block {
        int32_t refs;
        int32_t capacity;
    };
    // The static empty block: a head and a terminator.
    struct EmptyBlock {
        Block head;
        char text[4];
    };

    // Count of the empty block; it never changes.
    static constexpr int32_t kEmptyBlockCount = 0x3FFFFFFF;
    // Longest text a block holds; longer requests end the process with a message.
    static constexpr int32_t kMaxLength = 0x7FFFFFFF - 64;

    // A process-wide empty string (refers to the empty block).
    static const String Empty;

    // --- Construction ----------------------------------------------------------------
    constexpr String() noexcept : m_data(const_cast<Block*>(&_emptystrdata.head)) {}
    String(String const& other) noexcept;
    String(String&& other) noexcept : m_data(other.m_data) { other.m_data = const_cast<Block*>(&_emptystrdata.head); }
    // Null or empty text: the empty block. Otherwise capacity = length.
    String(char const* text);
    String(std::nullptr_t) noexcept : String() {}
    // Up to n characters, stopping at a 0 byte; n < 1 or a text starting with 0: empty.
    String(char const* text, int n);
    String(char c);
    // Latin-1: the text ends before the first code point above 0xFF; capacity = wide length
    // (counted form: the characters up to n or the first 0).
    String(wchar_t const* text);
    String(wchar_t const* text, int n);
    String(wchar_t c);
    // A private block of the given capacity with an empty text (the int is ignored).
    String(int capacity, int);
    ~String() { FreeStorage(); }

    // --- Assignment --------------------------------------------------------------------
    String& operator=(String const& other) noexcept;
    String& operator=(String&& other) noexcept;
    // Reuses an unshared block when length <= capacity and length > capacity / 2; the text
    // may lie in this string's own block.
    String& operator=(char const* text);

    // --- Access ------------------------------------------------------------------------
    operator char const*() const noexcept { return Chars(m_data); }
    bool IsEmpty() const noexcept { return Chars(m_data)[0] == 0; }
    int GetLength() const noexcept;
    // No range check: callers keep i within 0 ... length.
    char operator[](int i) const noexcept { return Chars(m_data)[i]; }
    // Unshares the block first.
    char& operator[](int i);
    char GetFirstCharacter() const noexcept { return Chars(m_data)[0]; }
    char GetLastCharacter() const noexcept;

    // Capacity of the block and its reference count (the empty block answers
    // kEmptyBlockCount); for tests and diagnostics.
    int GetCapacity() const noexcept { return m_data->capacity; }
    int GetReferenceCount() const noexcept;

    // --- Block management ----------------------------------------------------------------
    // Copy-on-write step: a block shared with another string is replaced by a private copy
    // of the same capacity.
    void ReferencedStorage();
    // Capacity below n: unshares and enlarges to n, keeping the text; otherwise nothing.
    void PreAllocateStorage(int n);
    // Appends n bytes (n <= 0: nothing); the bytes may lie in this string's own text.
    // An unshared block grows to exactly the new length when needed; a shared one is
    // replaced by a private block of exactly the new length.
    void AppendStorage(char const* text, int n);

    // --- Comparison (unsigned byte order; ignoring case: ASCII letters) ----------------
    bool operator==(String const& other) const noexcept { return Equals(other); }
    bool operator!=(String const& other) const noexcept { return !Equals(other); }
    bool operator==(char const* text) const noexcept { return Equals(text); }
    bool operator!=(char const* text) const noexcept { return !Equals(text); }
    bool Equals(String const& other) const noexcept;
    // A null text equals an empty string only.
    bool Equals(char const* text) const noexcept;
    bool EqualsIgnoreCase(String const& other) const noexcept;
    bool EqualsIgnoreCase(char const* text) const noexcept;
    // Negative, 0 or positive; a null text compares as the empty text.
    int Compare(char const* text) const noexcept;
    int CompareIgnoreCase(char const* text) const noexcept;
    bool operator<(String const& other) const noexcept { return Compare(other) < 0; }
    bool operator>(String const& other) const noexcept { return Compare(other) > 0; }
    bool operator<=(String const& other) const noexcept { return Compare(other) <= 0; }
    bool operator>=(String const& other) const noexcept { return Compare(other) >= 0; }
    bool operator<(char const* text) const noexcept { return Compare(text) < 0; }
    bool operator>(char const* text) const noexcept { return Compare(text) > 0; }
    bool operator<=(char const* text) const noexcept { return Compare(text) <= 0; }
    bool operator>=(char const* text) const noexcept { return Compare(text) >= 0; }

    // --- Concatenation (new strings, exact capacity) -------------------------------------
    String operator+(char c) const;
    String operator+(String const& other) const;
    String operator+(char const* text) const;

    // --- Appending in place --------------------------------------------------------------
    String& operator+=(char c);
    String& operator+=(wchar_t c);
    String& operator+=(String const& other);
    String& operator+=(char const* text);
    String& operator<<(char c) { return *this += c; }
    String& operator<<(wchar_t c) { return *this += c; }
    String& operator<<(String const& other) { return *this += other; }
    String& operator<<(char const* text) { return *this += text; }
    String& operator<<(wchar_t const* text);
    String& operator<<(short value);
    String& operator<<(int value);
    String& operator<<(unsigned int value);
    String& operator<<(long value);
    String& operator<<(unsigned long value);
    String& operator<<(long long value);
    String& operator<<(unsigned long long value);
    // The "%g" form.
    String& operator<<(float value);
    String& operator<<(double value);

    // --- Numbers to strings ----------------------------------------------------------------
    // asDigit: "1" / "0"; otherwise "true" / "false".
    static String CreateFromValue(bool value, bool asDigit);
    static String CreateFromValue(short value);
    static String CreateFromValue(unsigned short value);
    static String CreateFromValue(int value);
    static String CreateFromValue(unsigned int value);
    static String CreateFromValue(long value);
    static String CreateFromValue(unsigned long value);
    static String CreateFromValue(long long value);
    static String CreateFromValue(unsigned long long value);
    // Text::FromValue(double, digits): the "%g" form for digits < 1 or |value| >= 1e20,
    // otherwise exactly `digits` fraction digits.
    static String CreateFromValue(float value, int digits = -1);
    static String CreateFromValue(double value, int digits = -1);

    // Lower-case hexadecimal without leading zeros of the value taken as unsigned 32-bit,
    // 64-bit and 16-bit ("0" for zero).
    static String CreateHexString(int value);
    static String CreateHexString(unsigned int value);
    static String CreateHexString(long value);
    static String CreateHexString(unsigned long value);
    static String CreateHexString(long long value);
    static String CreateHexString(unsigned long long value);
    static String CreateHexString(short value);
    // Two lower-case digits per byte; with group > 0 a space after every complete group of
    // `group` bytes but the last. n < 1 or null bytes: empty.
    static String CreateHexString(unsigned char const* bytes, int n, int group);

    // --- Strings to numbers (the Text parsers of the same names) ---------------------------
    bool ValueBool() const;
    int16_t ValueInt16() const;
    uint16_t ValueUInt16() const;
    long ValueLong() const;
    unsigned long ValueULong() const;
    int32_t ValueInt32() const;
    uint32_t ValueUInt32() const;
    long long ValueInt64() const;
    unsigned long long ValueUInt64() const;
    float ValueFloat() const;
    double ValueDouble() const;
    // Every hexadecimal digit shifts the result left by 4 and adds its value; every other
    // character is skipped. Keeps the last 8 (16) digits.
    uint32_t ValueHexValue32() const;
    uint64_t ValueHexValue64() const;

    // --- Search (indices; -1 when not found) ------------------------------------------------
    // c = 0 gives the length.
    int IndexOfCharacter(char c) const;
    // start >= length: -1; negative start counts as 0.
    int IndexOfCharacter(int start, char c) const;
    // Empty sub: 0; null: -1.
    int IndexOf(char const* sub) const;
    // Null: -1; start >= length: -1 (also for an empty sub); negative start counts as 0.
    int IndexOf(int start, char const* sub) const;
    // Null or empty: -1.
    int IndexOfIgnoreCase(char const* sub) const;
    int IndexOfIgnoreCase(int start, char const* sub) const;
    // c = 0: -1.
    int LastIndexOfCharacter(char c) const;
    // Null or empty: -1.
    int LastIndexOf(char const* sub) const;
    int LastIndexOfIgnoreCase(char const* sub) const;
    // c = 0 is true for an empty string.
    bool StartsWithCharacter(char c) const;
    // Null: false; empty sub: true.
    bool StartsWith(char const* sub) const;
    bool StartsWithIgnoreCase(char const* sub) const;
    // Empty string: false.
    bool EndsWithCharacter(char c) const;
    // Null or longer than the string: false; empty sub: true.
    bool EndsWith(char const* sub) const;
    bool EndsWithIgnoreCase(char const* sub) const;
    // c = 0: true.
    bool ContainsCharacter(char c) const;
    // Empty sub: true; null: false.
    bool Contains(char const* sub) const;
    // Empty or null sub: false.
    bool ContainsIgnoreCase(char const* sub) const;
    // Empty string: true; otherwise an empty or null set: false.
    bool ContainsOnly(char const* set) const;
    // Empty string or empty set: false.
    bool ContainsAnyOf(char const* set) const;

    // --- Editing (new strings; a result equal to the whole text shares the block) --------
    String Substring(int start) const;
    // Characters from max(start, 0) up to but not including min(end, length).
    String Substring(int start, int end) const;
    String RemoveLastCharacters(int n) const;
    // The characters that are not in the set; a null or empty set removes nothing.
    String RemoveCharacters(char const* set) const;
    // Every `from` replaced by `to` (a `to` of 0 ends the text there). from = 0 or absent:
    // the string itself.
    String ReplaceCharacter(char from, char to) const;
    // Text before start, then `text` (null: nothing), then the text after start + count.
    // Negative start and count count as 0; a section beyond the end is cut to it.
    String ReplaceSection(int start, int count, char const* text) const;
    // Every occurrence of search replaced left to right, the search resuming after the
    // inserted text. Null or empty search: the string itself; null replacement: empty.
    String Replace(char const* search, char const* replacement, bool ignoreCase = false) const;
    String TrimStart() const;
    String TrimEnd() const;
    String Trim() const;
    // The first character after leading white space is a single or double quote.
    bool IsQuotedString() const;
    // One leading and one trailing quote (single or double, either kind at either end).
    String Unquoted() const;
    // q in front unless the text starts with q, at the end unless it ends with q; an empty
    // string gives q q. q = 0: the string itself.
    String Quoted(char q = '"') const;
    String ToUpperCase() const;
    String ToLowerCase() const;

    // --- Encodings ---------------------------------------------------------------------------
    // One code point per character and a 0; see the header comment for the pointer's life.
    operator wchar_t const*() const;
    // The UTF-8 form (Latin-1 bytes 0x80 and above as two bytes); same pointer life.
    char const* ToUTF8() const;
    // min(length, max) characters and a terminator (dst holds max + 1); returns the number
    // copied. Null dst or max < 0: nothing written, 0.
    int CopyTo(char* dst, int max) const;
    int CopyTo(wchar_t* dst, int max) const;
    // Text::CopyToUTF8 of the text: bytes written including the terminator; null dst counts.
    int CopyToUTF8(unsigned char* dst) const;

    // UTF-8 to Latin-1. Reads up to `size` bytes (negative: up to the first 0 byte) and
    // stops at a 0 byte. A well-formed sequence for U+0080 ... U+00FF gives that character;
    // any other well-formed sequence (a code point above 0xFF, an overlong form, a
    // surrogate) gives '?'; a byte that starts no well-formed sequence (a stray continuation
    // byte, a cut or broken sequence, 0xFE, 0xFF) is taken as its own Latin-1 character.
    // A byte-order mark is not skipped.
    static String CreateFromUTF8(unsigned char const* data, int size);
    // Raw file content: FF FE / FE FF start UTF-16 little / big endian (units 0x01 ... 0xFF
    // give their character, a 0 unit ends the text, any other unit or surrogate pair gives
    // '?'); one byte gives that byte; anything else is CreateFromUTF8.
    static String CreateFromData(void const* data, long long size);

    // --- printf-style formatting (C library under the "C" locale) -------------------------
    // Replaces the content with the whole formatted text (any length); the arguments may
    // include this string's own text. A formatting error gives the empty string.
    String& FormattedList(char const* format, va_list args);
    String& Printf(char const* format, ...) __attribute__((format(printf, 2, 3)));
    static String Formatted(char const* format, ...) __attribute__((format(printf, 1, 2)));

private:
    // Read-only: nothing ever writes to it (a stray write faults instead of corrupting it).
    static const EmptyBlock _emptystrdata;

    static char* Chars(Block* b) noexcept { return reinterpret_cast<char*>(b) + sizeof(Block); }
    static bool IsStatic(Block const* b) noexcept { return b == &_emptystrdata.head; }
    // A new private block (count 1) of the given capacity; its text is not initialised.
    static Block* NewBlock(int64_t capacity);

    explicit String(Block* b) noexcept : m_data(b) {}
    // A string over a fresh private block of capacity n holding the n bytes at text and a
    // terminator (n <= 0: the empty block).
    static String FromBytes(char const* text, int64_t n);

    void FreeStorage() noexcept;
    // A new private block of capacity n with an empty text; the previous block is not
    // released (for strings under construction).
    void AllocateStorage(int n);
    // Reallocates this string's unshared block to `bytes` bytes in all (head included).
    void Reallocate(size_t bytes);
    // Room after the text area for a form of `bytes` bytes; returns its start.
    void* FormArea(int64_t bytes) const;

    mutable Block* m_data;
};

String operator+(char const* text, String const& s);
String operator+(wchar_t const* text, String const& s);

}  // namespace vok
