// Registrations of the VOK_CONVERT family (audio, DSP and GUI value conversions, pitch, note,
// position and colour conversions), in catalogue order.
#include "catalogue/families/families.h"
#include "modules/conversion/gui_type_conversions.h"

namespace vok::catalogue::families {

namespace {

constexpr Registration kParts[] = {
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

}  // namespace

Family Convert() { return {"VOK_CONVERT", kParts}; }

}  // namespace vok::catalogue::families
