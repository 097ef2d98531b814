// Registrations of the VOK_CONVERT family (audio, DSP and GUI value conversions, pitch, note,
// position and colour conversions), in catalogue order.
#include "catalogue/registration.h"
#include "modules/conversion/gui_type_conversions.h"

namespace {

using vok::catalogue::Gui;

constexpr vok::catalogue::Registration kParts[] = {
    Gui<SemGuiFloatToGuiInt>(L"VokConvertGuiFloatToGuiInt"),
    Gui<SemGuiFloatToGuiBool>(L"VokConvertGuiFloatToGuiBool"),
    Gui<SemGuiFloatToGuiString>(L"VokConvertGuiFloatToGuiString"),
    Gui<SemGuiIntToGuiFloat>(L"VokConvertGuiIntToGuiFloat"),
    Gui<SemGuiIntToGuiBool>(L"VokConvertGuiIntToGuiBool"),
    Gui<SemGuiIntToGuiString>(L"VokConvertGuiIntToGuiString"),
    Gui<SemGuiBoolToGuiFloat>(L"VokConvertGuiBoolToGuiFloat"),
    Gui<SemGuiBoolToGuiInt>(L"VokConvertGuiBoolToGuiInt"),
    Gui<SemGuiBoolToGuiString>(L"VokConvertGuiBoolToGuiString"),
    Gui<SemGuiStringToGuiFloat>(L"VokConvertGuiStringToGuiFloat"),
    Gui<SemGuiStringToGuiInt>(L"VokConvertGuiStringToGuiInt"),
    Gui<SemGuiStringToGuiBool>(L"VokConvertGuiStringToGuiBool"),
};

[[maybe_unused]] bool const kRegistered = vok::catalogue::RegisterFamily("VOK_CONVERT", kParts);

}  // namespace
