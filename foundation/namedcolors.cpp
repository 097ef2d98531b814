/*
 * Builds the colour database from the VOK_NAMED_COLORS rows as name and value entries, and finds
 * an entry by a linear scan that answers the first match, by name ignoring case or by exact value.
 */
#include "foundation/namedcolors.h"

namespace vok::ColorTag {

namespace {

struct NamedValue {
    char const* name;
    uint32_t value;
};

constexpr NamedValue kNamedColors[] = {
#define VOK_COLOR_ROW(name, value) {#name, value},
    VOK_NAMED_COLORS(VOK_COLOR_ROW)
#undef VOK_COLOR_ROW
};

// Stops the build when the row count and kCount disagree.
static_assert(sizeof kNamedColors / sizeof kNamedColors[0] == Database::kCount);

}  // namespace

void Database::Load() {
    if (!IsEmpty()) return;
    IncreaseAllocatedStorage(kCount);
    for (NamedValue const& c : kNamedColors) {
        auto* entry = new NamedColor{String(c.name), c.value};
        // An entry the list does not take is deleted here.
        if (!Add(entry)) delete entry;
    }
}

int Database::IndexOf(String const& name) const {
    for (int i = 0; i < Count(); ++i)
        if (Item(i)->name.EqualsIgnoreCase(name)) return i;
    return -1;
}

int Database::IndexOf(unsigned long value) const {
    for (int i = 0; i < Count(); ++i)
        if (Item(i)->value == value) return i;
    return -1;
}

}  // namespace vok::ColorTag
