/*
 * Reads list texts one item at a time. The constructor detects the range form once. First and Next
 * move current_ forward, using next_ as the cursor into the text. readItem cuts out one
 * comma-separated item and gives it an id from the previous one. size and ItemAt follow the same
 * rules, a range by arithmetic and a plain list by reading again from the start, so their answers
 * match a walk.
 */
#include "platform/gmpi/enum_list.h"

#include <algorithm>
#include <limits>

namespace {

bool isBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r' || c == L'\v' || c == L'\f'; }

std::wstring_view trim(std::wstring_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

// A whole text (blanks around it allowed) read as a decimal integer with an optional sign,
// saturated to 32 bits; false when it is anything else.
bool parseInteger(std::wstring_view text, int64_t& out) {
    text = trim(text);
    bool negative = false;
    if (!text.empty() && (text.front() == L'-' || text.front() == L'+')) {
        negative = text.front() == L'-';
        text.remove_prefix(1);
    }
    if (text.empty()) return false;
    int64_t magnitude = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9') return false;
        // Capping the magnitude at 2^32 stops int64 overflow on long digit strings while still
        // passing the int32 range, so the clamp saturates: "99999999999" gives 2147483647.
        magnitude = std::min<int64_t>(magnitude * 10 + (c - L'0'), int64_t(1) << 32);
    }
    int64_t value = negative ? -magnitude : magnitude;
    out = std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
    return true;
}

std::wstring decimal(int64_t value) {
    std::wstring digits;
    // Negating in unsigned arithmetic keeps the lowest int64 value from overflowing.
    uint64_t magnitude = value < 0 ? uint64_t(0) - uint64_t(value) : uint64_t(value);
    do {
        // Digits come out least significant first, so each one is put in front; the do-loop makes
        // 0 give "0".
        digits.insert(digits.begin(), wchar_t(L'0' + magnitude % 10));
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) digits.insert(digits.begin(), L'-');
    return digits;
}

int32_t nextId(int32_t previous) {
    // Saturates: an item without "=" after "x=2147483647" repeats that id instead of wrapping.
    return previous == std::numeric_limits<int32_t>::max() ? previous : previous + 1;
}

}  // namespace

it_enum_list::it_enum_list(std::wstring text) : text_(std::move(text)) {
    // "range lo,hi": the word, a blank, two integers with a comma between them.
    std::wstring_view whole = trim(text_);
    constexpr std::wstring_view kRange = L"range";
    // The blank after the word is required, so "ranger 1,2" or a lone "range" stays a plain list.
    if (whole.size() > kRange.size() && whole.substr(0, kRange.size()) == kRange && isBlank(whole[kRange.size()])) {
        std::wstring_view bounds = whole.substr(kRange.size());
        size_t comma = bounds.find(L',');
        int64_t lo = 0, hi = 0;
        // A malformed range such as "range 1" or "range 1,2,3" is read as a plain list instead.
        if (comma != std::wstring_view::npos && parseInteger(bounds.substr(0, comma), lo) &&
            parseInteger(bounds.substr(comma + 1), hi)) {
            isRange_ = true;
            rangeLo_ = lo;
            rangeHi_ = hi;
        }
    }
    First();
}

void it_enum_list::First() {
    current_ = enum_entry{};
    current_.value = -1;  // so that the first item without "=" takes 0
    next_ = 0;
    if (isRange_) {
        // An inverted range such as "range 5,1" has no items, so the walk is done at once.
        if (rangeLo_ <= rangeHi_) {
            current_ = enum_entry{0, int32_t(rangeLo_), decimal(rangeLo_)};
        } else {
            current_ = enum_entry{};
        }
        return;
    }
    // A blank text has no items; without this check, readItem would yield one empty item.
    if (trim(text_).empty()) {
        current_ = enum_entry{};
        return;
    }
    readItem(text_, next_, current_);
    current_.index = 0;
}

void it_enum_list::Next() {
    if (IsDone()) return;
    // Ends the walk rather than let index + 1 overflow.
    if (current_.index == std::numeric_limits<int32_t>::max()) {
        current_ = enum_entry{};
        return;
    }
    int32_t position = current_.index + 1;
    if (isRange_) {
        int64_t id = rangeLo_ + position;
        if (id > rangeHi_) {
            current_ = enum_entry{};
        } else {
            current_ = enum_entry{position, int32_t(id), decimal(id)};
        }
        return;
    }
    // next_ at size + 1 means the last item had no comma after it, so the walk ends. A trailing
    // comma, as in "a,", leaves next_ at size and yields one more empty item.
    if (next_ > text_.size()) {
        current_ = enum_entry{};
        return;
    }
    readItem(text_, next_, current_);
    current_.index = position;
}

void it_enum_list::readItem(std::wstring_view text, size_t& next, enum_entry& current) {
    std::wstring_view rest = text.substr(next);
    size_t comma = rest.find(L',');
    std::wstring_view item = rest.substr(0, comma);
    // Without a comma this is the last item, so next goes one past the end; Next can then tell it
    // apart from a trailing comma.
    next = comma == std::wstring_view::npos ? text.size() + 1 : next + comma + 1;

    item = trim(item);
    int64_t id = 0;
    // The last "=" splits the text from the id, so "a=b=3" has the text "a=b" and id 3. A tail
    // that is not a number, as in "x=y", keeps the whole item as text and takes the previous id
    // plus 1.
    size_t equals = item.rfind(L'=');
    if (equals != std::wstring_view::npos && parseInteger(item.substr(equals + 1), id)) {
        current.value = int32_t(id);
        item = trim(item.substr(0, equals));
    } else {
        current.value = nextId(current.value);
    }
    current.text.assign(item);
}

int32_t it_enum_list::size() const {
    // A range is counted by arithmetic, capped at INT32_MAX, since -2147483648 to 2147483647 would
    // be 2^32 items.
    if (isRange_) return rangeLo_ <= rangeHi_ ? int32_t(std::min<int64_t>(rangeHi_ - rangeLo_ + 1, INT32_MAX)) : 0;
    // A plain list is counted by a full walk on a copy, so this iterator's position is left as it
    // was.
    it_enum_list walker(text_);
    int32_t count = 0;
    for (walker.First(); !walker.IsDone(); walker.Next()) ++count;
    return count;
}

it_enum_list::enum_entry it_enum_list::ItemAt(int32_t position) const {
    if (position < 0) return {};
    if (isRange_) {
        // 64 bits: lo + position never overflows, and the item exists while it stays within hi.
        int64_t id = rangeLo_ + int64_t(position);
        if (id > rangeHi_) return {};
        return enum_entry{position, int32_t(id), decimal(id)};
    }
    // Matches First: a blank text has no item at any position.
    if (trim(text_).empty()) return {};
    // Ids follow from the items before, so a plain list is read from its first item.
    enum_entry item;
    item.value = -1;  // so that the first item without "=" takes 0
    size_t next = 0;
    // Each pass reads one item. Position 2 of "Off,Low=5,High" reads Off (0), Low (5), then High
    // (6).
    for (int64_t k = 0; k <= position; ++k) {
        // Running out of text before the position gives the empty entry.
        if (next > text_.size()) return {};
        readItem(text_, next, item);
    }
    item.index = position;
    return item;
}
