// Module registration: each family source holds one ordered table of (kind, identifier, create
// function) and hands it out through its family function (catalogue/families/families.h). The
// bundle's entry registers the sixteen families from one list, in catalogue order, once; the
// factory keeps the parts, and the catalogue also remembers which family registered what, for the
// catalogue's own checks.
// Ownership: tables and identifiers are static. Threading: registration runs once, while the
// bundle loads (or at the first factory request, whichever comes first); lists are read afterwards.
#pragma once

#include <cstdint>
#include <span>
#include <type_traits>
#include <vector>

#include "platform/gmpi/factory.h"
#include "platform/gmpi/gfx_base.h"
#include "platform/gmpi/gui_base.h"
#include "platform/gmpi/mp_base.h"

namespace vok::catalogue {

struct Registration {
    int32_t kind;        // 0 DSP part, 1 pin-based GUI part, 2 graphics GUI part
    wchar_t const* id;   // a literal: lives as long as the bundle
    gmpi::CreateFunction create;
    int32_t pinCount;    // the class's kPinCount (pins its constructor declares); -1 without one
};

// The pin count a module class names with its pin enum, or -1.
template <class Part>
constexpr int32_t DeclaredPinCount() {
    if constexpr (requires { Part::kPinCount; }) {
        static_assert(int32_t(Part::kPinCount) > 0, "a pin enum ends in its count");
        return int32_t(Part::kPinCount);
    } else {
        return -1;
    }
}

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
    return {gmpi::MP_KIND_DSP, id, &CreateWithNullHost<Part>, DeclaredPinCount<Part>()};
}
template <class Part>
constexpr Registration Gui(wchar_t const* id) {
    static_assert(std::is_base_of_v<MpGuiBase, Part>, "a pin-based GUI part derives from MpGuiBase");
    return {gmpi::MP_KIND_GUI, id, &CreateWithNullHost<Part>, DeclaredPinCount<Part>()};
}
template <class Part>
constexpr Registration Graphics(wchar_t const* id) {
    static_assert(std::is_base_of_v<gmpi_gui::MpGuiGfxBase, Part>, "a graphics part derives from MpGuiGfxBase");
    return {gmpi::MP_KIND_GRAPHICS, id, &CreateWithoutArguments<Part>, DeclaredPinCount<Part>()};
}

struct Family {
    char const* name;  // "VOK_ARRAY", "VOK_FILTERS", ...
    std::span<Registration const> parts;
};

// Registers every part of every family with the process-wide factory, families in the order
// given and parts in table order, and notes the families. Only the first call registers.
void RegisterFamilies(std::span<Family const> families);

// The families registered, in registration order.
std::vector<Family> Families();

}  // namespace vok::catalogue
