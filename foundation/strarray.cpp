/*
 * Keeps strings as heap copies behind pointers in strings_: every insertion goes through
 * InsertCopy, and every removal or Clear deletes the pointer it takes out, so the array alone owns
 * each String. Searches, removals and Merge work by index through At, and Sort reorders the
 * pointers rather than the strings. StrPairArray holds keys_ and values_ as two StrArrays kept the
 * same length by adding to and removing from both together. A pair is found by searching keys_
 * under ignoreCase_ and reading values_ at that same index.
 */
#include "foundation/strarray.h"

#include "foundation/sort.h"

#include <cstring>

namespace vok {

namespace {

bool SameText(String const& a, String const& b, bool ignoreCase) {
    return ignoreCase ? a.EqualsIgnoreCase(b) : a == b;
}

// Whether c is one of the characters of set (a null set holds none; c is never 0 here).
bool InSet(char const* set, char c) { return set && std::strchr(set, c) != nullptr; }

}  // namespace

// ---------------------------------------------------------------------------------------
// StrArray

StrArray::StrArray(StrArray const& other) { AddArray(other); }

// Without the self check, Clear would delete the very strings AddArray is about to copy.
StrArray& StrArray::operator=(StrArray const& other) {
    if (this != &other) {
        Clear();
        AddArray(other);
    }
    return *this;
}

StrArray::StrArray(char const** texts, int n) {
    if (!texts) return;
    for (int i = 0; i < n; ++i) Add(String(texts[i]));
}

StrArray::StrArray(char const** texts) {
    if (!texts) return;
    for (; *texts; ++texts) Add(String(*texts));
}

void StrArray::Clear() {
    // The strings are deleted before the pointer block is emptied, since At reads through
    // strings_.
    for (int i = strings_.Count() - 1; i >= 0; --i) delete At(i);
    strings_.Clear();
}

void StrArray::InsertCopy(int index, String const& s) {
    auto* copy = new String(s);
    // When the list cannot take the pointer, the copy is deleted here, as nothing else would ever
    // free it.
    if (!strings_.Insert(index, copy)) delete copy;
}

void StrArray::Add(String const& s) { InsertCopy(-1, s); }

void StrArray::AddArray(StrArray const& other, int start, int count) {
    int const available = other.GetCount();
    if (start < 0) start = 0;
    if (start >= available) return;
    // Example with 5 strings available and start 2: count 10 (or -1) gives end 5; count 2 gives
    // end 4; count 0 gives end 2, which returns below.
    int const end = (count < 0 || count >= available - start) ? available : start + count;
    if (end <= start) return;
    // Reserves once for all new pointers, summed in 64 bits so that a large count cannot overflow
    // int.
    strings_.IncreaseAllocatedStorage(int64_t(GetCount()) + (end - start));
    // Indices, not pointers, are read each time: `other` may be this very list.
    for (int i = start; i < end; ++i) Add(*other.At(i));
}

void StrArray::Insert(int index, String const& s) { InsertCopy(index, s); }

void StrArray::Set(int index, String const& s) {
    if (index < 0) return;
    if (index >= GetCount())
        Add(s);
    else
        *At(index) = s;
}

String StrArray::Get(int index) const {
    String const* s = At(index);
    return s ? *s : String();
}

int StrArray::IndexOf(String const& s, bool ignoreCase, int start) const {
    if (start < 0) start = 0;
    for (int i = start; i < GetCount(); ++i)
        if (SameText(*At(i), s, ignoreCase)) return i;
    return -1;
}

bool StrArray::Contains(String const& s, bool ignoreCase) const {
    for (int i = GetCount() - 1; i >= 0; --i)
        if (SameText(*At(i), s, ignoreCase)) return true;
    return false;
}

void StrArray::Remove(int index) {
    if (index < 0 || index >= GetCount()) return;
    // The list's Remove hands back the pointer it took out, so the list shrinks before the string
    // is deleted.
    delete strings_.Remove(index);
}

void StrArray::RemoveString(String const& s, bool ignoreCase) {
    // Walking backwards keeps the indices not yet visited from shifting when one is removed.
    for (int i = GetCount() - 1; i >= 0; --i)
        if (SameText(*At(i), s, ignoreCase)) Remove(i);
}

void StrArray::RemoveDuplicates(bool ignoreCase) {
    for (int i = 0; i < GetCount() - 1; ++i) {
        // After Remove(j) the next string has moved into j, so the search resumes at j itself.
        // Example [a,b,a,a]: j=2 is removed, the search finds 2 again and removes it, leaving
        // [a,b].
        for (int j = IndexOf(*At(i), ignoreCase, i + 1); j >= 0; j = IndexOf(*At(i), ignoreCase, j))
            Remove(j);
    }
}

void StrArray::RemoveEmptyStrings(bool trimmed) {
    for (int i = GetCount() - 1; i >= 0; --i) {
        String const& s = *At(i);
        if (s.IsEmpty() || (trimmed && s.Trim().IsEmpty())) Remove(i);
    }
}

void StrArray::Move(int from, int to) { strings_.Move(from, to); }

void StrArray::Swap(int a, int b) {
    int const n = GetCount();
    if (a < 0 || a >= n || b < 0 || b >= n || a == b) return;
    // Only the two pointers change places; no string is copied.
    String** items = strings_.Items();
    String* t = items[a];
    items[a] = items[b];
    items[b] = t;
}

bool StrArray::operator==(StrArray const& other) const {
    if (GetCount() != other.GetCount()) return false;
    for (int i = 0; i < GetCount(); ++i)
        if (*At(i) != *other.At(i)) return false;
    return true;
}

String StrArray::Merge(String const& separator, int start, int count) const {
    int64_t const n = GetCount();
    // The end is counted from start as given, in 64 bits. Example: start -2, count 3 gives end 1
    // and first 0, so only string 0 is kept.
    int64_t end = count < 0 ? n : int64_t(start) + count;
    if (end > n) end = n;
    int const first = start < 0 ? 0 : start;
    if (end <= first) return String();
    if (end == first + 1) return *At(first);

    int64_t const separatorLength = separator.GetLength();
    // There is one separator for each gap, so three strings with ", " add 4 bytes.
    int64_t length = separatorLength * (end - first - 1);
    for (int i = first; i < end; ++i) length += At(i)->GetLength();
    String result;
    // A text beyond the longest string is left to AppendStorage, which ends the process
    // with its message, as for any other string that cannot be had.
    if (length <= String::kMaxLength) result.PreAllocateStorage(int(length));
    for (int i = first; i < end; ++i) {
        if (i > first) result.AppendStorage(separator, int(separatorLength));
        result.AppendStorage(*At(i), At(i)->GetLength());
    }
    return result;
}

int StrArray::Unmerge(String const& text, char const* separators, char const* quotes) {
    if (text.IsEmpty()) return 0;
    char const* chars = text;
    int const length = text.GetLength();
    int appended = 0;
    int pieceStart = 0;
    char openQuote = 0;  // 0: outside quotes
    // One pass over the text, where openQuote remembers the quote character that opened the
    // current span.
    for (int i = 0; i < length; ++i) {
        char const c = chars[i];
        if (openQuote) {
            // Inside a quoted span, separators and other quote characters count as plain text.
            if (c == openQuote) openQuote = 0;
        } else if (InSet(separators, c)) {
            // Example: "a,'b,c'" with separators "," and quotes "'" gives "a", then "'b,c'" at the
            // end.
            Add(text.Substring(pieceStart, i));
            ++appended;
            pieceStart = i + 1;
        } else if (InSet(quotes, c)) {
            openQuote = c;
        }
    }
    Add(text.Substring(pieceStart, length));
    // The final piece is always added, so the result is one more than the separators found.
    return appended + 1;
}

void StrArray::Sort(bool ignoreCase) {
    if (ignoreCase) {
        VokStrArrayInsensitiveComparator compare;
        Sorter::Sort(compare, strings_.Items(), 0, GetCount() - 1, false);
    } else {
        VokStrArrayComparator compare;
        Sorter::Sort(compare, strings_.Items(), 0, GetCount() - 1, false);
    }
}

// ---------------------------------------------------------------------------------------
// StrPairArray

StrPairArray& StrPairArray::operator=(StrPairArray const& other) {
    keys_ = other.keys_;
    values_ = other.values_;
    return *this;
}

void StrPairArray::Clear() {
    keys_.Clear();
    values_.Clear();
}

String StrPairArray::Get(String const& key, String const& fallback) const {
    int const i = IndexOf(key);
    // The value comes from the same index as the key, which holds because keys_ and values_ change
    // together.
    return i >= 0 ? values_.Get(i) : fallback;
}

void StrPairArray::Add(String const& key, String const& value) {
    keys_.Add(key);
    values_.Add(value);
}

// Only the first matching key is updated; any duplicates left by Add keep their values.
void StrPairArray::Set(String const& key, String const& value) {
    int const i = IndexOf(key);
    if (i >= 0)
        values_.Set(i, value);
    else
        Add(key, value);
}

void StrPairArray::SetValue(String const& key, String const& value) {
    int const i = IndexOf(key);
    if (i >= 0) values_.Set(i, value);
}

void StrPairArray::AddArray(StrPairArray const& other) {
    int const n = other.GetCount();
    // Set, not Add, so a key this array already holds under its own case rule is overwritten
    // instead of duplicated.
    for (int i = 0; i < n; ++i) Set(other.keys_.Get(i), other.values_.Get(i));
}

// An absent key gives -1, which Remove(int) ignores.
void StrPairArray::Remove(String const& key) { Remove(IndexOf(key)); }

void StrPairArray::Remove(int index) {
    if (index < 0 || index >= GetCount()) return;
    keys_.Remove(index);
    values_.Remove(index);
}

void StrPairArray::Move(String const& key, String const& target) {
    // These lookups are case-sensitive whatever ignoreCase_ says. Moving both arrays with the same
    // indices keeps each pair aligned.
    int const from = keys_.IndexOf(key, false, 0);
    int const to = keys_.IndexOf(target, false, 0);
    keys_.Move(from, to);
    values_.Move(from, to);
}

bool StrPairArray::operator==(StrPairArray const& other) const {
    // Only this array's pairs are checked, each through the other's operator[] and so the other's
    // case rule.
    for (int i = 0; i < GetCount(); ++i)
        if (other[keys_.Get(i)] != values_.Get(i)) return false;
    return true;
}

}  // namespace vok
