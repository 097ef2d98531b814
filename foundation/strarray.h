// Lists of strings.
//
//   vok::StrArray      an ordered list of vok::String with search, removal of duplicates and
//                      empties, joining (Merge), splitting with quote protection (Unmerge)
//                      and sorting.
//   vok::StrPairArray  a list of key and value strings (two parallel StrArrays) whose key
//                      matching may ignore case.
//
// A StrArray owns its strings: each is a heap copy of the string given (sharing its text
// block) and is deleted by the array. Reads (Get, operator[]) hand out copies, so no caller
// ever holds a reference into the list. Indices outside the list read as the empty string
// and make removals do nothing.
//
// Case rules: "ignoring case" is vok::String's rule (ASCII letters folded).
//
// Ownership and threads: one owner, one thread at a time; nothing locks.
#pragma once

#include "foundation/storage.h"
#include "foundation/string.h"

namespace vok {

class StrArray {
public:
    StrArray() = default;
    StrArray(StrArray const& other);
    StrArray& operator=(StrArray const& other);
    // The n texts, each made a string (a null text gives an empty string); n < 1 or null
    // texts: empty.
    StrArray(char const** texts, int n);
    // The texts up to the first null pointer (null texts: empty).
    StrArray(char const** texts);
    ~StrArray() { Clear(); }

    // Deletes the strings from the last to the first and frees the pointer block.
    void Clear();
    int GetCount() const { return strings_.Count(); }
    bool IsEmpty() const { return strings_.Count() == 0; }

    void Add(String const& s);
    // Copies of other's strings from max(start, 0); count < 0 means to the end, and the
    // count is cut to what other holds. The other array may be this one.
    void AddArray(StrArray const& other, int start = 0, int count = -1);
    // Negative index appends; a larger index is clamped to the count.
    void Insert(int index, String const& s);
    // Negative index: nothing; index >= count: appended; otherwise assigned.
    void Set(int index, String const& s);
    // A copy of the string at index; out of range: the empty string.
    String Get(int index) const;
    String operator[](int index) const { return Get(index); }

    // First index at or after max(start, 0) holding a string equal to s; -1 when there is
    // none (also when start >= count).
    int IndexOf(String const& s, bool ignoreCase = false, int start = 0) const;
    bool Contains(String const& s, bool ignoreCase = false) const;

    // Out of range: nothing. The list shrinks first, then the string is deleted.
    void Remove(int index);
    // Removes every string equal to s.
    void RemoveString(String const& s, bool ignoreCase = false);
    // Keeps the first occurrence of each text, in its place; later equal ones are removed.
    void RemoveDuplicates(bool ignoreCase = false);
    // Removes the empty strings; with `trimmed` also those made only of white space.
    void RemoveEmptyStrings(bool trimmed = false);

    // The string at `from` moves to `to` (the others shift); from out of range or equal to
    // to: nothing; to out of range: the last place.
    void Move(int from, int to);
    // Exchanges two strings when both indices lie within the list.
    void Swap(int a, int b);

    // Equal counts and equal strings at every index (case-sensitive).
    bool operator==(StrArray const& other) const;
    bool operator!=(StrArray const& other) const { return !(*this == other); }

    // The strings first ... end - 1 with the separator between each two, where first =
    // max(start, 0) and end = the count when count < 0, else min(start + count, the count).
    // No string in that span: empty; one: that string itself (sharing its block).
    String Merge(String const& separator, int start = 0, int count = -1) const;

    // Splits text at every character of `separators` outside quotes and appends the pieces
    // (the list is not cleared); answers the number appended. A character of `quotes` opens
    // a quoted span that only the same character closes; quotes stay in the pieces. Two
    // separators in a row give an empty piece, and the piece after the last separator is
    // always appended (empty, or with its quotes left open). An empty text appends nothing.
    // Null separators or quotes count as none.
    int Unmerge(String const& text, char const* separators, char const* quotes);

    // Sorts with vok::Sorter: byte order, or ignoring case. Not stable.
    void Sort(bool ignoreCase);

private:
    String* At(int index) const { return strings_.Item(index); }
    // Takes a heap copy at index (negative: append); deletes it when the list cannot grow.
    void InsertCopy(int index, String const& s);

    ValArray<String*> strings_{8};
};

// Keys and values by index, in two parallel arrays.
class StrPairArray {
public:
    explicit StrPairArray(bool ignoreCase = false) : ignoreCase_(ignoreCase) {}
    StrPairArray(StrPairArray const& other) = default;
    // Copies both arrays; the case rule stays this array's own.
    StrPairArray& operator=(StrPairArray const& other);
    ~StrPairArray() = default;

    void Clear();
    int GetCount() const { return keys_.GetCount(); }
    bool IgnoresCase() const { return ignoreCase_; }

    // Index of the first key equal to `key` by the case rule, or -1.
    int IndexOf(String const& key) const { return keys_.IndexOf(key, ignoreCase_, 0); }
    bool Contains(String const& key) const { return keys_.Contains(key, ignoreCase_); }

    // The value of the key; absent: empty, or the fallback.
    String operator[](String const& key) const { return Get(key, String()); }
    String Get(String const& key, String const& fallback) const;
    // The value (or key) at an index; empty out of range.
    String Get(int index) const { return values_.Get(index); }
    String GetKey(int index) const { return keys_.Get(index); }

    // Appends without looking for the key.
    void Add(String const& key, String const& value);
    // Replaces the value of an existing key, or appends the pair.
    void Set(String const& key, String const& value);
    // Replaces the value of an existing key; an absent key does nothing.
    void SetValue(String const& key, String const& value);
    // Set for each pair of other, in order.
    void AddArray(StrPairArray const& other);

    void Remove(String const& key);
    void Remove(int index);

    // Moves the pair of `key` to the place of `target`, both found case-sensitively: an
    // absent key does nothing, an absent target means the last place.
    void Move(String const& key, String const& target);

    // True when every pair of this array finds the same value under its key in the other
    // array (by the other's case rule, an absent key reading as empty). Keys that only the
    // other array holds are not looked at.
    bool operator==(StrPairArray const& other) const;
    bool operator!=(StrPairArray const& other) const { return !(*this == other); }

    StrArray const& Keys() const { return keys_; }
    StrArray const& Values() const { return values_; }

private:
    bool ignoreCase_;
    StrArray keys_;
    StrArray values_;
};

}  // namespace vok

// The string comparators of StrArray::Sort: items are pointers to strings.
struct VokStrArrayComparator {
    int operator()(vok::String const* a, vok::String const* b) const { return a->Compare(*b); }
};
struct VokStrArrayInsensitiveComparator {
    int operator()(vok::String const* a, vok::String const* b) const { return a->CompareIgnoreCase(*b); }
};
