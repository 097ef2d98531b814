// Registrations of the VOK_SWITCHES family (switches), in catalogue order.
#include "catalogue/families/families.h"
#include "modules/logic/dsp_switches.h"
#include "modules/logic/fixed_ranges.h"
#include "modules/logic/fixed_values.h"
#include "modules/logic/gui_switches.h"
#include "modules/logic/midi_audio_switches.h"

namespace vok::catalogue::families {

namespace {

// An "L" identifier is one more entry naming its twin's class.
constexpr Registration kParts[] = {
    Gui<SemSwitchInGui<float>>(L"VokSwitchInGuiFloat"),
    Gui<SemSwitchInGui<int>>(L"VokSwitchInGuiInt"),
    Gui<SemSwitchInGui<bool>>(L"VokSwitchInGuiBool"),
    Gui<SemSwitchInGui<std::wstring>>(L"VokSwitchInGuiString"),
    Gui<SemSwitchInGui<MpBlob>>(L"VokSwitchInGuiBlob"),
    Gui<SemSwitchOutGui<float>>(L"VokSwitchOutGuiFloat"),
    Gui<SemSwitchOutGui<int>>(L"VokSwitchOutGuiInt"),
    Gui<SemSwitchOutGui<bool>>(L"VokSwitchOutGuiBool"),
    Gui<SemSwitchOutGui<std::wstring>>(L"VokSwitchOutGuiString"),
    Gui<SemSwitchOutGui<MpBlob>>(L"VokSwitchOutGuiBlob"),
    Dsp<SemSwitchInDsp<float>>(L"VokSwitchInDspFloat"),
    Dsp<SemSwitchInDsp<int>>(L"VokSwitchInDspInt"),
    Dsp<SemSwitchInDsp<bool>>(L"VokSwitchInDspBool"),
    Dsp<SemSwitchInDsp<std::wstring>>(L"VokSwitchInDspString"),
    Dsp<SemSwitchInDsp<MpBlob>>(L"VokSwitchInDspBlob"),
    Dsp<SemSwitchInMidi>(L"VokSwitchInMidi"),
    Dsp<SemSwitchInAudio>(L"VokSwitchInAudio"),
    Dsp<SemSwitchInDsp<float>>(L"VokSwitchInLDspFloat"),
    Dsp<SemSwitchInDsp<int>>(L"VokSwitchInLDspInt"),
    Dsp<SemSwitchInDsp<bool>>(L"VokSwitchInLDspBool"),
    Dsp<SemSwitchInDsp<std::wstring>>(L"VokSwitchInLDspString"),
    Dsp<SemSwitchInDsp<MpBlob>>(L"VokSwitchInLDspBlob"),
    Dsp<SemSwitchInMidi>(L"VokSwitchInLMidi"),
    Dsp<SemSwitchInAudio>(L"VokSwitchInLAudio"),
    Dsp<SemSwitchOutDsp<float>>(L"VokSwitchOutDspFloat"),
    Dsp<SemSwitchOutDsp<int>>(L"VokSwitchOutDspInt"),
    Dsp<SemSwitchOutDsp<bool>>(L"VokSwitchOutDspBool"),
    Dsp<SemSwitchOutDsp<std::wstring>>(L"VokSwitchOutDspString"),
    Dsp<SemSwitchOutDsp<MpBlob>>(L"VokSwitchOutDspBlob"),
    Dsp<SemSwitchOutMidi>(L"VokSwitchOutMidi"),
    Dsp<SemSwitchOutAudio>(L"VokSwitchOutAudio"),
    Dsp<SemSwitchOutDsp<float>>(L"VokSwitchOutLDspFloat"),
    Dsp<SemSwitchOutDsp<int>>(L"VokSwitchOutLDspInt"),
    Dsp<SemSwitchOutDsp<bool>>(L"VokSwitchOutLDspBool"),
    Dsp<SemSwitchOutDsp<std::wstring>>(L"VokSwitchOutLDspString"),
    Dsp<SemSwitchOutDsp<MpBlob>>(L"VokSwitchOutLDspBlob"),
    Dsp<SemSwitchOutMidi>(L"VokSwitchOutLMidi"),
    Dsp<SemSwitchOutAudio>(L"VokSwitchOutLAudio"),
    Gui<SemFixedValueGui<float>>(L"VokFixedValueGuiFloat"),
    Gui<SemFixedValueGui<int>>(L"VokFixedValueGuiInt"),
    Gui<SemFixedValueGui<bool>>(L"VokFixedValueGuiBool"),
    Gui<SemFixedValueGui<std::wstring>>(L"VokFixedValueGuiString"),
    Dsp<SemFixedValueDsp<float>>(L"VokFixedValueDspFloat"),
    Dsp<SemFixedValueDsp<int>>(L"VokFixedValueDspInt"),
    Dsp<SemFixedValueDsp<bool>>(L"VokFixedValueDspBool"),
    Dsp<SemFixedValueDsp<std::wstring>>(L"VokFixedValueDspString"),
    Gui<SemFixedRangeGui<float>>(L"VokFixedRangeGuiFloat"),
    Gui<SemFixedRangeGui<int>>(L"VokFixedRangeGuiInt"),
    Dsp<SemFixedRangeDsp<float>>(L"VokFixedRangeDspFloat"),
    Dsp<SemFixedRangeDsp<int>>(L"VokFixedRangeDspInt"),
    Dsp<SemFixedRangeAudio>(L"VokFixedRangeAudio"),
};

}  // namespace

// Pairs the family name with a span over the 51-entry static table, so the Family can be copied
// into the registered list and its parts stay valid as long as the bundle is loaded.
// RegisterFamilies registers the entries in table order. Every entry here is made by Gui or Dsp,
// so each gets the kind-1 or kind-0 code and a create function that passes a null host; none are
// graphics parts. The fixed values have no blob variant, and the fixed ranges cover only float,
// int and audio.
Family Switches() { return {"VOK_SWITCHES", kParts}; }

}  // namespace vok::catalogue::families
