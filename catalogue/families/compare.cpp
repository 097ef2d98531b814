// Registrations of the VOK_COMPARE family (compare modules), in catalogue order.
#include "catalogue/families/families.h"
#include "modules/logic/compare_gui.h"
#include "modules/logic/compare_routes.h"
#include "modules/logic/compare_values.h"

namespace vok::catalogue::families {

namespace {

// Fifty-five entries in three runs. The audio run is SemCompareAudio, then SemCompareAudioDspOut
// for the five value types, then the MIDI variant. The DSP run has one group per first type:
// float, int and bool, then string through SemCompareDspString. Each group gives the five value
// types, then the MIDI and audio variants. The GUI run repeats the float, int, bool and string
// groups with the value types only. Within a group the same-type pairing comes first and its id
// names one type, so VokCompareDspFloat is <float, float>. The others add the second type, as in
// VokCompareDspFloatInt.
constexpr Registration kParts[] = {
    Dsp<SemCompareAudio>(L"VokCompareAudio"),
    Dsp<SemCompareAudioDspOut<float>>(L"VokCompareAudioFloat"),
    Dsp<SemCompareAudioDspOut<int>>(L"VokCompareAudioInt"),
    Dsp<SemCompareAudioDspOut<bool>>(L"VokCompareAudioBool"),
    Dsp<SemCompareAudioDspOut<std::wstring>>(L"VokCompareAudioString"),
    Dsp<SemCompareAudioDspOut<MpBlob>>(L"VokCompareAudioBlob"),
    Dsp<SemCompareAudioMidiOut>(L"VokCompareAudioMidi"),
    Dsp<SemCompareDsp<float, float>>(L"VokCompareDspFloat"),
    Dsp<SemCompareDsp<float, int>>(L"VokCompareDspFloatInt"),
    Dsp<SemCompareDsp<float, bool>>(L"VokCompareDspFloatBool"),
    Dsp<SemCompareDsp<float, std::wstring>>(L"VokCompareDspFloatString"),
    Dsp<SemCompareDsp<float, MpBlob>>(L"VokCompareDspFloatBlob"),
    Dsp<SemCompareDspMidiOut<float>>(L"VokCompareDspFloatMidi"),
    Dsp<SemCompareDspAudioOut<float>>(L"VokCompareDspFloatAudio"),
    Dsp<SemCompareDsp<int, int>>(L"VokCompareDspInt"),
    Dsp<SemCompareDsp<int, float>>(L"VokCompareDspIntFloat"),
    Dsp<SemCompareDsp<int, bool>>(L"VokCompareDspIntBool"),
    Dsp<SemCompareDsp<int, std::wstring>>(L"VokCompareDspIntString"),
    Dsp<SemCompareDsp<int, MpBlob>>(L"VokCompareDspIntBlob"),
    Dsp<SemCompareDspMidiOut<int>>(L"VokCompareDspIntMidi"),
    Dsp<SemCompareDspAudioOut<int>>(L"VokCompareDspIntAudio"),
    Dsp<SemCompareDsp<bool, bool>>(L"VokCompareDspBool"),
    Dsp<SemCompareDsp<bool, float>>(L"VokCompareDspBoolFloat"),
    Dsp<SemCompareDsp<bool, int>>(L"VokCompareDspBoolInt"),
    Dsp<SemCompareDsp<bool, std::wstring>>(L"VokCompareDspBoolString"),
    Dsp<SemCompareDsp<bool, MpBlob>>(L"VokCompareDspBoolBlob"),
    Dsp<SemCompareDspMidiOut<bool>>(L"VokCompareDspBoolMidi"),
    Dsp<SemCompareDspAudioOut<bool>>(L"VokCompareDspBoolAudio"),
    Dsp<SemCompareDspString<std::wstring>>(L"VokCompareDspString"),
    Dsp<SemCompareDspString<float>>(L"VokCompareDspStringFloat"),
    Dsp<SemCompareDspString<int>>(L"VokCompareDspStringInt"),
    Dsp<SemCompareDspString<bool>>(L"VokCompareDspStringBool"),
    Dsp<SemCompareDspString<MpBlob>>(L"VokCompareDspStringBlob"),
    Dsp<SemCompareDspStringMidiOut>(L"VokCompareDspStringMidi"),
    Dsp<SemCompareDspStringAudioOut>(L"VokCompareDspStringAudio"),
    Gui<SemCompareGui<float, float>>(L"VokCompareGuiFloat"),
    Gui<SemCompareGui<float, int>>(L"VokCompareGuiFloatInt"),
    Gui<SemCompareGui<float, bool>>(L"VokCompareGuiFloatBool"),
    Gui<SemCompareGui<float, std::wstring>>(L"VokCompareGuiFloatString"),
    Gui<SemCompareGui<float, MpBlob>>(L"VokCompareGuiFloatBlob"),
    Gui<SemCompareGui<int, int>>(L"VokCompareGuiInt"),
    Gui<SemCompareGui<int, float>>(L"VokCompareGuiIntFloat"),
    Gui<SemCompareGui<int, bool>>(L"VokCompareGuiIntBool"),
    Gui<SemCompareGui<int, std::wstring>>(L"VokCompareGuiIntString"),
    Gui<SemCompareGui<int, MpBlob>>(L"VokCompareGuiIntBlob"),
    Gui<SemCompareGui<bool, bool>>(L"VokCompareGuiBool"),
    Gui<SemCompareGui<bool, float>>(L"VokCompareGuiBoolFloat"),
    Gui<SemCompareGui<bool, int>>(L"VokCompareGuiBoolInt"),
    Gui<SemCompareGui<bool, std::wstring>>(L"VokCompareGuiBoolString"),
    Gui<SemCompareGui<bool, MpBlob>>(L"VokCompareGuiBoolBlob"),
    Gui<SemCompareGuiString<std::wstring>>(L"VokCompareGuiString"),
    Gui<SemCompareGuiString<float>>(L"VokCompareGuiStringFloat"),
    Gui<SemCompareGuiString<int>>(L"VokCompareGuiStringInt"),
    Gui<SemCompareGuiString<bool>>(L"VokCompareGuiStringBool"),
    Gui<SemCompareGuiString<MpBlob>>(L"VokCompareGuiStringBlob"),
};

}  // namespace

// Compare() is eighth in RegisterBundle's list, after Memory and before Math. The name literal and
// the constexpr table are static, so each call returns the same pair and nothing waits on runtime
// initialisation.
Family Compare() { return {"VOK_COMPARE", kParts}; }

}  // namespace vok::catalogue::families
