// Registrations of the VOK_UTIL family (utility modules), in catalogue order.
#include "catalogue/families/families.h"
#include "modules/logic/gui_colour_shade.h"
#include "modules/logic/gui_gate.h"
#include "modules/logic/gui_index_triggers.h"
#include "modules/logic/gui_lists.h"
#include "modules/logic/gui_polyphony.h"
#include "modules/logic/gui_redirects.h"
#include "modules/logic/gui_steppers.h"
#include "modules/logic/gui_triggers.h"
#include "modules/logic/gui_visibility.h"
#include "modules/logic/transport_tuner.h"

namespace vok::catalogue::families {

namespace {

// Holds 39 entries: TransportInfo and Tuner are DSP parts and the rest are pin-based GUI parts.
// Each Gui<> or Dsp<> call checks the class's base with static_assert, so an entry under the wrong
// kind stops the build. Each Left/Right redirect pair uses the same SemRedirect instantiation, so
// the factory gets two identifiers with one create function and one pin count. Which side a module
// takes can therefore only come from its identifier, not its class.
constexpr Registration kParts[] = {
    Gui<SemRedirect<float>>(L"VokRedirectLeftGuiFloat"),
    Gui<SemRedirect<float>>(L"VokRedirectRightGuiFloat"),
    Gui<SemRedirect<int>>(L"VokRedirectLeftGuiInt"),
    Gui<SemRedirect<int>>(L"VokRedirectRightGuiInt"),
    Gui<SemRedirect<bool>>(L"VokRedirectLeftGuiBool"),
    Gui<SemRedirect<bool>>(L"VokRedirectRightGuiBool"),
    Gui<SemRedirect<std::wstring>>(L"VokRedirectLeftGuiString"),
    Gui<SemRedirect<std::wstring>>(L"VokRedirectRightGuiString"),
    Gui<SemRedirect<MpBlob>>(L"VokRedirectLeftGuiBlob"),
    Gui<SemRedirect<MpBlob>>(L"VokRedirectRightGuiBlob"),
    Gui<SemMerger<float>>(L"VokMergerGuiFloat"),
    Gui<SemMerger<int>>(L"VokMergerGuiInt"),
    Gui<SemMerger<bool>>(L"VokMergerGuiBool"),
    Gui<SemMerger<std::wstring>>(L"VokMergerGuiString"),
    Gui<SemMerger<MpBlob>>(L"VokMergerGuiBlob"),
    Gui<SemLogicGateGui<float>>(L"VokLogicGateGuiFloat"),
    Gui<SemLogicGateGui<int>>(L"VokLogicGateGuiInt"),
    Gui<SemLogicGateGui<bool>>(L"VokLogicGateGuiBool"),
    Gui<SemValueTriggerGui<float>>(L"VokValueTriggerGuiFloat"),
    Gui<SemValueTriggerGui<int>>(L"VokValueTriggerGuiInt"),
    Gui<SemValueTriggerGui<bool>>(L"VokValueTriggerGuiBool"),
    Gui<SemValueTriggerGui<std::wstring>>(L"VokValueTriggerGuiString"),
    Gui<SemValueTriggerGui<MpBlob>>(L"VokValueTriggerGuiBlob"),
    Gui<SemColorBrighten>(L"VokColorBrighten"),
    Gui<SemColorDarken>(L"VokColorDarken"),
    Gui<SemAutoList>(L"VokGuiAutoList"),
    Gui<SemGuiNumberList>(L"VokGuiNumberList"),
    Gui<SemGuiNoteList>(L"VokGuiNoteList"),
    Gui<SemListTrigger>(L"VokListTrigger"),
    Gui<SemIndexTrigger>(L"VokIndexTrigger"),
    Gui<SemVisibilityTrigger>(L"VokVisibilityTrigger"),
    Gui<SemSpring>(L"VokGuiSpring"),
    Gui<SemNotch>(L"VokGuiNotch"),
    Gui<SemIncrementGuiList>(L"VokIncrementGuiList"),
    Gui<SemIncrementGuiType<float>>(L"VokIncrementGuiFloat"),
    Gui<SemIncrementGuiType<int>>(L"VokIncrementGuiInt"),
    Dsp<SemTransportInfo>(L"VokTransportInfo"),
    Gui<SemPolyControl>(L"VokPolyControl"),
    Dsp<SemTuner>(L"VokTuner"),
};

}  // namespace

// Returns the family name and a span over kParts; both refer to static storage, so the span never
// dangles wherever the Family is copied.
Family Util() { return {"VOK_UTIL", kParts}; }

}  // namespace vok::catalogue::families
