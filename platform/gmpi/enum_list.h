// it_enum_list: walks the items of a list text such as "Off,Low=5,High" or "range 1,128".
// Items are separated by ","; each item's text has the white space around it removed; an item
// "text = number" takes that number as its id, any other item the previous id plus 1 (from 0).
// A text "range lo,hi" stands for the ids lo to hi, each with its decimal number as its text.
// Ownership: the iterator keeps its own copy of the text. Threading: one thread at a time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The most items a menu or list walks of one list text: a walk stops there, so that a text such
// as "range 0,2000000000" cannot stall the user-interface thread. The iterator itself walks on.
inline constexpr int32_t kMaxEnumListWalk = 65536;

class it_enum_list {
public:
    struct enum_entry {
        int32_t index = -1;  // the item's position from 0; -1 when there is no item
        int32_t value = 0;   // the item's id
        std::wstring text;
    };

    explicit it_enum_list(std::wstring text);

    // To the first item.
    void First();
    // To the next item.
    void Next();
    // True once the walk has passed the last item (at once for an empty text).
    bool IsDone() const { return current_.index < 0; }
    // The current item; its index is -1 when the walk is done.
    enum_entry const* CurrentItem() const { return &current_; }
    // The number of items.
    int32_t size() const;
    // The item at a position from 0, as the walk yields it there (index -1 when the list has no
    // such item). A range answers at once, whatever the position; a plain list reads its text up
    // to that item.
    enum_entry ItemAt(int32_t position) const;
    // Whether the text is the "range lo,hi" form, and its bounds (each 0 otherwise): a range
    // can be stepped through by arithmetic instead of a walk.
    bool IsRange() const { return isRange_; }
    int32_t RangeLow() const { return int32_t(rangeLo_); }
    int32_t RangeHigh() const { return int32_t(rangeHi_); }

private:
    // Reads the item whose text starts at next in text into current, whose value holds the id
    // of the item before, and moves next past it.
    static void readItem(std::wstring_view text, size_t& next, enum_entry& current);

    std::wstring text_;
    bool isRange_ = false;
    int64_t rangeLo_ = 0;
    int64_t rangeHi_ = 0;
    size_t next_ = 0;  // where the next item's text begins
    enum_entry current_;
};
