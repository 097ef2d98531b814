// Registrations of the VOK_MIDI family (MIDI modules), in catalogue order.
#include "catalogue/families/families.h"
#include "modules/graphics/midi_keyboard_display.h"

namespace vok::catalogue::families {

namespace {

constexpr Registration kParts[] = {
    Graphics<SemMidiKeyboardXPGui>(L"VokMidiKeyboard"),
};

}  // namespace

Family Midi() { return {"VOK_MIDI", kParts}; }

}  // namespace vok::catalogue::families
