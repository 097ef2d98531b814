// Module registration: each family source holds one ordered table of (kind, identifier, create
// function) and registers it, once, from its static initialiser. The factory keeps the parts; the
// catalogue also remembers which family registered what, for the catalogue's own checks.
// Ownership: tables and identifiers are static. Threading: registration runs while the bundle
// loads; the family list is read afterwards.
#pragma once

#include <cstdint>
#include <span>
#include <type_traits>
#include <vector>

#include "platform/gmpi/factory.h"
#include "platform/gmpi/gui_base.h"
#include "platform/gmpi/mp_base.h"

namespace vok::catalogue {

struct Registration {
    int32_t kind;        // 0 DSP part, 1 pin-based GUI part, 2 graphics GUI part
    wchar_t const* id;   // a literal: lives as long as the bundle
    gmpi::CreateFunction create;
};

// Create functions: kind 0 and 1 parts get a null host pointer, kind 2 parts no argument. If the
// constructor throws, the allocation is freed and the exception passes on to the factory.
template <class Part>
gmpi::IMpUnknown* CreateWithNullHost() {
    return static_cast<gmpi::IMpUnknown*>(new Part(nullptr));
}
template <class Part>
gmpi::IMpUnknown* CreateWithoutArguments() {
    return static_cast<gmpi::IMpUnknown*>(new Part());
}

// Table entries, checked against the part's base at compile time.
template <class Part>
constexpr Registration Dsp(wchar_t const* id) {
    static_assert(std::is_base_of_v<MpBase, Part>, "a DSP part derives from MpBase");
    return {gmpi::MP_KIND_DSP, id, &CreateWithNullHost<Part>};
}
template <class Part>
constexpr Registration Gui(wchar_t const* id) {
    static_assert(std::is_base_of_v<MpGuiBase, Part>, "a pin-based GUI part derives from MpGuiBase");
    return {gmpi::MP_KIND_GUI, id, &CreateWithNullHost<Part>};
}
template <class Part>
constexpr Registration Graphics(wchar_t const* id) {
    return {gmpi::MP_KIND_GRAPHICS, id, &CreateWithoutArguments<Part>};
}

struct Family {
    char const* name;  // "VOK_ARRAY", "VOK_FILTERS", ...
    std::span<Registration const> parts;
};

// Registers every part of the table with the process-wide factory, in table order, and notes the
// family. Returns true (a value for the family source's static initialiser).
bool RegisterFamily(char const* name, std::span<Registration const> parts);

// The families registered so far, in load order.
std::vector<Family> Families();

}  // namespace vok::catalogue
