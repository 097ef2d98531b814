// vok::String: the block, the shared empty block, construction, assignment, access,
// comparison and concatenation. Numbers, search, editing and encodings are in
// string_text.cpp.
#include "foundation/string.h"

#include "foundation/storage.h"
#include "foundation/text.h"
#include "foundation/text_detail.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace vok {

// The shared empty block holds the kEmptyBlockCount marker and zeroed text, so every default
// string reads as "" without allocating.
constinit const String::EmptyBlock String::_emptystrdata = {{kEmptyBlockCount, 0}, {0, 0, 0, 0}};
constinit const String String::Empty;

namespace {

// The count is a plain int32_t inside malloc'd memory, and atomic_ref gives it atomic updates
// without changing the block layout that realloc moves.
std::atomic_ref<int32_t> Count(String::Block* b) { return std::atomic_ref<int32_t>(b->refs); }

// Header, capacity characters, and one byte for the terminator: capacity 5 needs sizeof(Block) +
// 6.
size_t BlockBytes(int64_t capacity) { return sizeof(String::Block) + size_t(capacity) + 1; }

// Latin-1 byte of a wide character; 0 for a code point above 0xFF (where the text ends).
char Latin1(wchar_t c) {
    auto const u = static_cast<uint32_t>(c);
    // Returning 0 for a code point above 0xFF makes wide-to-narrow loops stop there.
    return u <= 0xFF ? char(u) : char(0);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Blocks.

String::Block* String::NewBlock(int64_t capacity) {
    if (capacity < 0) capacity = 0;
    // Capacity is checked before the int32_t store below, so it cannot be truncated.
    if (capacity > kMaxLength) storage_detail::OutOfStorage("String", capacity, 1);
    auto* b = static_cast<Block*>(std::malloc(BlockBytes(capacity)));
    if (!b) storage_detail::OutOfStorage("String", capacity, 1);
    // The text bytes are left uninitialised, so every caller writes at least the terminator before
    // the block is used.
    b->refs = 1;
    b->capacity = int32_t(capacity);
    return b;
}

String String::FromBytes(char const* text, int64_t n) {
    // A zero or negative count gives the shared empty string without allocating.
    if (n <= 0) return String();
    Block* b = NewBlock(n);
    std::memcpy(Chars(b), text, size_t(n));
    Chars(b)[n] = 0;
    return String(b);
}

void String::FreeStorage() noexcept {
    if (IsStatic(m_data)) return;
    // fetch_sub returns the count before the decrement, so 1 means this was the last holder;
    // static blocks are never counted or freed.
    if (Count(m_data).fetch_sub(1, std::memory_order_acq_rel) <= 1) std::free(m_data);
}

void String::Reallocate(size_t bytes) {
    // Callers unshare the block first, so realloc never moves memory that another string still
    // points at.
    void* p = std::realloc(m_data, bytes);
    if (!p) storage_detail::OutOfStorage("String", int64_t(bytes), 1);
    m_data = static_cast<Block*>(p);
}

void String::AllocateStorage(int n) {
    m_data = NewBlock(n);
    Chars(m_data)[0] = 0;
}

void String::ReferencedStorage() {
    // Copy-on-write: a block held only here is kept, while a shared or static one is copied before
    // any change.
    if (!IsStatic(m_data) && Count(m_data).load(std::memory_order_acquire) < 2) return;
    Block* b = NewBlock(m_data->capacity);
    // Only the text up to its terminator is copied, but the capacity stays the same.
    std::memcpy(Chars(b), Chars(m_data), std::strlen(Chars(m_data)) + 1);
    FreeStorage();
    m_data = b;
}

void String::PreAllocateStorage(int n) {
    if (m_data->capacity >= n) return;
    if (n > kMaxLength) storage_detail::OutOfStorage("String", n, 1);
    // Unsharing first keeps the realloc below from moving a block other strings hold.
    ReferencedStorage();
    Reallocate(BlockBytes(n));
    m_data->capacity = n;
}

void String::AppendStorage(char const* text, int n) {
    if (n <= 0 || !text) return;
    char* const old = Chars(m_data);
    // The length comes from the terminator, not the capacity, so spare room is reused.
    int64_t const length = int64_t(std::strlen(old));
    int64_t const total = length + n;
    if (total > kMaxLength) storage_detail::OutOfStorage("String", total, 1);
    // Shared or static text gets a fresh block of exactly the total, leaving other holders
    // untouched.
    if (IsStatic(m_data) || Count(m_data).load(std::memory_order_acquire) >= 2) {
        Block* b = NewBlock(total);
        std::memcpy(Chars(b), old, size_t(length));
        std::memcpy(Chars(b) + length, text, size_t(n));
        Chars(b)[total] = 0;
        FreeStorage();
        m_data = b;
        return;
    }
    if (total > m_data->capacity) {
        // The appended bytes may be this very text: find them again after the move.
        auto const at = reinterpret_cast<uintptr_t>(text);
        auto const begin = reinterpret_cast<uintptr_t>(old);
        // The range includes the terminator slot, so text pointing anywhere in the old block is
        // caught. Example: appending the tail of "abc" to itself re-points text at the same offset
        // in the moved block.
        bool const inside = at >= begin && at <= begin + uintptr_t(m_data->capacity);
        Reallocate(BlockBytes(total));
        m_data->capacity = int32_t(total);
        if (inside) text = Chars(m_data) + (at - begin);
    }
    // memmove because text may lie inside this block.
    std::memmove(Chars(m_data) + length, text, size_t(n));
    Chars(m_data)[total] = 0;
}

// ---------------------------------------------------------------------------------------
// Construction and assignment.

String::String(String const& other) noexcept : m_data(other.m_data) {
    // The relaxed increment is enough, since the caller already holds a reference that keeps the
    // block alive.
    if (!IsStatic(m_data)) Count(m_data).fetch_add(1, std::memory_order_relaxed);
}

String::String(char const* text) : String() {
    if (text && *text) *this = FromBytes(text, int64_t(std::strlen(text)));
}

String::String(char const* text, int n) : String() {
    // strnlen stops at n or at the first NUL, whichever comes first.
    if (text && n >= 1 && *text) *this = FromBytes(text, int64_t(strnlen(text, size_t(n))));
}

String::String(char c) : m_data(NewBlock(1)) {
    Chars(m_data)[0] = c;
    Chars(m_data)[1] = 0;
}

// The length is clamped to kMaxLength so it fits the int argument.
String::String(wchar_t const* text) : String(text, text ? int(std::min<size_t>(std::wcslen(text), kMaxLength)) : 0) {}

String::String(wchar_t const* text, int n) : String() {
    if (!text || n < 1 || !*text) return;
    int64_t const length = int64_t(wcsnlen(text, size_t(n)));
    Block* b = NewBlock(length);
    char* out = Chars(b);
    int64_t i = 0;
    // The block is sized for the full wide length, but copying stops at the first character above
    // 0xFF: L"ab" followed by U+20AC gives "ab".
    for (; i < length && (out[i] = Latin1(text[i])) != 0; ++i) {
    }
    out[i] = 0;
    m_data = b;
}

String::String(wchar_t c) : m_data(NewBlock(1)) {
    // A code point above 0xFF yields a one-byte block holding empty text.
    Chars(m_data)[0] = Latin1(c);
    Chars(m_data)[1] = 0;
}

String::String(int capacity, int) { AllocateStorage(capacity); }

String& String::operator=(String const& other) noexcept {
    // Returning on the same block avoids dropping and retaking a reference to it.
    if (m_data == other.m_data) return *this;
    // The new reference is taken before the old one is dropped.
    if (!IsStatic(other.m_data)) Count(other.m_data).fetch_add(1, std::memory_order_relaxed);
    FreeStorage();
    m_data = other.m_data;
    return *this;
}

String& String::operator=(String&& other) noexcept {
    if (this == &other) return *this;
    FreeStorage();
    m_data = other.m_data;
    // The moved-from string is left on the empty block, so its destructor and later use stay
    // valid.
    other.m_data = const_cast<Block*>(&_emptystrdata.head);
    return *this;
}

String& String::operator=(char const* text) {
    if (!text || !*text) {
        FreeStorage();
        m_data = const_cast<Block*>(&_emptystrdata.head);
        return *this;
    }
    int64_t const length = int64_t(std::strlen(text));
    int64_t const capacity = m_data->capacity;
    bool const unshared = !IsStatic(m_data) && Count(m_data).load(std::memory_order_acquire) < 2;
    // An unshared block is reused only if the text fills more than half of it: with capacity 10,
    // lengths 6 to 10 reuse it, and 5 or less gets a right-sized block.
    if (unshared && length <= capacity && length > capacity / 2) {
        // The move includes the terminator, and memmove allows text lying inside this block.
        std::memmove(Chars(m_data), text, size_t(length) + 1);
        return *this;
    }
    String fresh = FromBytes(text, length);  // made before the old block goes: text may lie in it
    return *this = std::move(fresh);
}

// ---------------------------------------------------------------------------------------
// Access.

int String::GetLength() const noexcept { return int(std::strlen(Chars(m_data))); }

char& String::operator[](int i) {
    // Writing through the returned reference must not change other holders, so the block is
    // unshared first. The index is not checked.
    ReferencedStorage();
    return Chars(m_data)[i];
}

char String::GetLastCharacter() const noexcept {
    size_t const n = std::strlen(Chars(m_data));
    return n ? Chars(m_data)[n - 1] : char(0);
}

int String::GetReferenceCount() const noexcept {
    // Static blocks report the marker constant rather than their stored count.
    return IsStatic(m_data) ? kEmptyBlockCount : Count(m_data).load(std::memory_order_relaxed);
}

// ---------------------------------------------------------------------------------------
// Comparison.

bool String::Equals(String const& other) const noexcept {
    return m_data == other.m_data || std::strcmp(Chars(m_data), Chars(other.m_data)) == 0;
}

bool String::Equals(char const* text) const noexcept {
    // A null text equals only an empty string.
    return text ? std::strcmp(Chars(m_data), text) == 0 : IsEmpty();
}

bool String::EqualsIgnoreCase(String const& other) const noexcept {
    return m_data == other.m_data || Text::CompareIgnoreCase(Chars(m_data), Chars(other.m_data)) == 0;
}

bool String::EqualsIgnoreCase(char const* text) const noexcept {
    return text ? Text::CompareIgnoreCase(Chars(m_data), text) == 0 : IsEmpty();
}

int String::Compare(char const* text) const noexcept { return Text::Compare(Chars(m_data), text ? text : ""); }

int String::CompareIgnoreCase(char const* text) const noexcept {
    return Text::CompareIgnoreCase(Chars(m_data), text ? text : "");
}

// ---------------------------------------------------------------------------------------
// Concatenation and appending.

namespace {

// A new string of exactly a + b.
String Join(String const& a, char const* b, int64_t bLength) {
    int64_t const aLength = a.GetLength();
    // Clamping to kMaxLength + 1 lets NewBlock's length check fire instead of letting an int
    // overflow wrap the capacity.
    String r(int(std::min<int64_t>(aLength + bLength, String::kMaxLength + int64_t(1))), 0);
    r.AppendStorage(a, int(aLength));
    r.AppendStorage(b, int(bLength));
    return r;
}

}  // namespace

String String::operator+(char c) const {
    // A NUL character would end the text, so the copy comes back unchanged.
    if (c == 0) return *this;
    return Join(*this, &c, 1);
}

String String::operator+(String const& other) const {
    if (other.IsEmpty()) return *this;
    // Either side empty returns the other by sharing its block, with no copy.
    if (IsEmpty()) return other;
    return Join(*this, other, other.GetLength());
}

String String::operator+(char const* text) const {
    if (!text || !*text) return *this;
    return Join(*this, text, int64_t(std::strlen(text)));
}

String operator+(char const* text, String const& s) {
    String r(text);
    r += s;
    return r;
}

String operator+(wchar_t const* text, String const& s) {
    String r(text);
    r += s;
    return r;
}

String& String::operator+=(char c) {
    AppendStorage(&c, 1);
    return *this;
}

String& String::operator+=(wchar_t c) {
    // Wide characters above 0xFF are dropped without appending anything.
    if (static_cast<uint32_t>(c) <= 0xFF) {
        char const b = char(c);
        AppendStorage(&b, 1);
    }
    return *this;
}

String& String::operator+=(String const& other) {
    // An empty string takes over other's block by reference instead of copying it.
    if (IsEmpty()) return *this = other;
    AppendStorage(other, other.GetLength());
    return *this;
}

String& String::operator+=(char const* text) {
    // The clamp keeps strlen within int, so AppendStorage's total check reports overlong text.
    if (text) AppendStorage(text, int(std::min<size_t>(std::strlen(text), kMaxLength + size_t(1))));
    return *this;
}

String& String::operator<<(wchar_t const* text) { return *this += String(text); }

namespace {

template <typename Int>
String& AppendInteger(String& s, Int value) {
    char text[Text::kIntegerTextSize];
    // FromValue's return value is the count passed on, and the buffer is sized by
    // Text::kIntegerTextSize.
    s.AppendStorage(text, Text::FromValue(value, text));
    return s;
}

String& AppendGeneral(String& s, double value) {
    char text[text_detail::kDoubleBufferSize];
    s.AppendStorage(text, text_detail::GeneralText(value, text));
    return s;
}

}  // namespace

String& String::operator<<(short value) { return AppendInteger(*this, int(value)); }
String& String::operator<<(int value) { return AppendInteger(*this, value); }
// unsigned int is widened to unsigned long, so values above INT_MAX print unsigned.
String& String::operator<<(unsigned int value) { return AppendInteger(*this, static_cast<unsigned long>(value)); }
String& String::operator<<(long value) { return AppendInteger(*this, value); }
String& String::operator<<(unsigned long value) { return AppendInteger(*this, value); }
String& String::operator<<(long long value) { return AppendInteger(*this, value); }
String& String::operator<<(unsigned long long value) { return AppendInteger(*this, value); }
String& String::operator<<(float value) { return AppendGeneral(*this, double(value)); }
String& String::operator<<(double value) { return AppendGeneral(*this, value); }

}  // namespace vok
