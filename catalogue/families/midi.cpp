// Registrations of the VOK_MIDI family (MIDI modules), in catalogue order.
#include "catalogue/families/families.h"
#include "modules/graphics/midi_keyboard_display.h"
#include "modules/midi/midi_arpeggiator.h"
#include "modules/midi/midi_chords.h"
#include "modules/midi/midi_filter.h"
#include "modules/midi/midi_key_link.h"
#include "modules/midi/midi_keyboard.h"
#include "modules/midi/midi_tuner.h"

namespace vok::catalogue::families {

namespace {

// Twelve entries. Six DSP-only MIDI processors come first. Then come two ids that share
// SemMidiKeyboardXP on the DSP side: VokMidiKeyboard has a Graphics side and VokMidiKeyController
// a Gui side. The GUI key links for float and bool come last.
constexpr Registration kParts[] = {
    Dsp<SemMidiArpeggiator>(L"VokMidiArpeggiator"),
    Dsp<SemMidiChords>(L"VokMidiChords"),
    Dsp<SemMidiFilter>(L"VokMidiFilter"),
    Dsp<SemMidiTransposer>(L"VokMidiTransposer"),
    Dsp<SemMidiTuner>(L"VokMidiTuner"),
    Dsp<SemMidiKeySplitter>(L"VokMidiKeySplitter"),
    Dsp<SemMidiKeyboardXP>(L"VokMidiKeyboard"),
    Graphics<SemMidiKeyboardXPGui>(L"VokMidiKeyboard"),
    Dsp<SemMidiKeyboardXP>(L"VokMidiKeyController"),
    Gui<SemMidiKeyController>(L"VokMidiKeyController"),
    Gui<SemMidiKeyLink<float>>(L"VokMidiKeyLinkFloat"),
    Gui<SemMidiKeyLink<bool>>(L"VokMidiKeyLinkBool"),
};

}  // namespace

// Midi() is twelfth in RegisterBundle's list, between Controls and File.
Family Midi() { return {"VOK_MIDI", kParts}; }

}  // namespace vok::catalogue::families
