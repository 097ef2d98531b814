// Registrations of the VOK_CONVERT family (audio, DSP and GUI value conversions, pitch, note,
// position and colour conversions), in catalogue order.
#include "catalogue/families/families.h"
#include "modules/conversion/audio_to_dsp.h"
#include "modules/conversion/dsp_to_audio.h"
#include "modules/conversion/dsp_type_conversions.h"
#include "modules/conversion/gui_color_conversions.h"
#include "modules/conversion/gui_pitch_conversions.h"
#include "modules/conversion/gui_position_conversions.h"
#include "modules/conversion/gui_type_conversions.h"
#include "modules/conversion/pitch_conversions.h"

namespace vok::catalogue::families {

namespace {

// Forty-nine entries, DSP first, then GUI. The DSP run starts with audio to float, int, bool and
// string. Then each source type, in the order float, int, bool, string, lists its targets in the
// order audio, float, int, bool, string, skipping itself; only int also converts to a list. Float
// and int reach bool through the one template SemDspTypeToDspBool. The pitch conversions follow.
// SemDspNoteToHz is registered as VokConvertNoteToHz, without the Dsp its neighbours' ids carry,
// so search by the id as written. The GUI run keeps the same source and target order without
// audio, then adds pitch, note-name, position and colour conversions.
constexpr Registration kParts[] = {
    Dsp<SemAudioToDspFloat>(L"VokConvertAudioToDspFloat"),
    Dsp<SemAudioToDspInt>(L"VokConvertAudioToDspInt"),
    Dsp<SemAudioToDspBool>(L"VokConvertAudioToDspBool"),
    Dsp<SemAudioToDspString>(L"VokConvertAudioToDspString"),
    Dsp<SemDspFloatToAudio>(L"VokConvertDspFloatToAudio"),
    Dsp<SemDspFloatToDspInt>(L"VokConvertDspFloatToDspInt"),
    Dsp<SemDspTypeToDspBool<float>>(L"VokConvertDspFloatToDspBool"),
    Dsp<SemDspFloatToDspString>(L"VokConvertDspFloatToDspString"),
    Dsp<SemDspIntToAudio>(L"VokConvertDspIntToAudio"),
    Dsp<SemDspIntToDspFloat>(L"VokConvertDspIntToDspFloat"),
    Dsp<SemDspTypeToDspBool<int>>(L"VokConvertDspIntToDspBool"),
    Dsp<SemDspIntToDspString>(L"VokConvertDspIntToDspString"),
    Dsp<SemDspIntToDspList>(L"VokConvertDspIntToDspList"),
    Dsp<SemDspBoolToAudio>(L"VokConvertDspBoolToAudio"),
    Dsp<SemDspBoolToDspFloat>(L"VokConvertDspBoolToDspFloat"),
    Dsp<SemDspBoolToDspInt>(L"VokConvertDspBoolToDspInt"),
    Dsp<SemDspBoolToDspString>(L"VokConvertDspBoolToDspString"),
    Dsp<SemDspStringToAudio>(L"VokConvertDspStringToAudio"),
    Dsp<SemDspStringToDspFloat>(L"VokConvertDspStringToDspFloat"),
    Dsp<SemDspStringToDspInt>(L"VokConvertDspStringToDspInt"),
    Dsp<SemDspStringToDspBool>(L"VokConvertDspStringToDspBool"),
    Dsp<SemDspHzToVolts>(L"VokConvertDspHzToVolts"),
    Dsp<SemDspVoltsToHz>(L"VokConvertDspVoltsToHz"),
    Dsp<SemDspHzToNote>(L"VokConvertDspHzToNote"),
    Dsp<SemDspNoteToHz>(L"VokConvertNoteToHz"),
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
    Gui<SemGuiHzToFloat>(L"VokConvertGuiHzToFloat"),
    Gui<SemGuiFloatToHz>(L"VokConvertGuiFloatToHz"),
    Gui<SemGuiHzToNote>(L"VokConvertGuiHzToNote"),
    Gui<SemGuiNoteToHz>(L"VokConvertGuiNoteToHz"),
    Gui<SemGuiNoteToName>(L"VokConvertGuiNoteToName"),
    Gui<SemGuiNameToNote>(L"VokConvertGuiNameToNote"),
    Gui<SemFrameIndexToPosition>(L"VokConvertFrameIndexToPosition"),
    Gui<SemDBToPosition>(L"VokConvertDBToPosition"),
    Gui<SemFloatARGBToColor>(L"VokConvertFloatARGBToColor"),
    Gui<SemToColorFloatARGB>(L"VokConvertColorToFloatARGB"),
    Gui<SemIntARGBToColor>(L"VokConvertIntARGBToColor"),
    Gui<SemToColorIntARGB>(L"VokConvertColorToIntARGB"),
};

}  // namespace

// Convert() is third in RegisterBundle's list, after Filters and before Modifiers. Its table is
// constexpr, so it is complete before the static kRegistered in bundle_entry.cpp calls
// RegisterBundle while the bundle loads.
Family Convert() { return {"VOK_CONVERT", kParts}; }

}  // namespace vok::catalogue::families
