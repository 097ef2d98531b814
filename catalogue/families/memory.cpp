// Registrations of the VOK_MEMORY family (patch memories, patch information and patch-change trigger), in catalogue order.
#include <string>

#include "catalogue/families/families.h"
#include "modules/arrays/patch_change_trigger.h"
#include "modules/arrays/patch_info.h"
#include "modules/arrays/patch_memory.h"
#include "modules/arrays/patch_memory_list.h"

namespace vok::catalogue::families {

namespace {

// Twenty-seven entries, mostly a Dsp row and a Gui row sharing one id; VokPatchInfo has only the
// Gui row. The GUI side of VokMemoryAudio is the same SemPatchMemoryGui<float> that VokMemoryFloat
// uses. For MpBlob and wstring the Gui rows switch to the SB variants (SemPatchMemorySBGui,
// SemPatchMemoryOutSBGui), while their Dsp rows keep the common templates.
constexpr Registration kParts[] = {
    Gui<SemPatchInfo>(L"VokPatchInfo"),
    Dsp<SemPatchChangeToTrigger>(L"VokPatchChangeToTrigger"),
    Gui<SemPatchChangeToTriggerGui>(L"VokPatchChangeToTrigger"),
    Dsp<SemPatchMemoryAudio>(L"VokMemoryAudio"),
    Gui<SemPatchMemoryGui<float>>(L"VokMemoryAudio"),
    Dsp<SemPatchMemoryDsp<float>>(L"VokMemoryFloat"),
    Gui<SemPatchMemoryGui<float>>(L"VokMemoryFloat"),
    Dsp<SemPatchMemoryDsp<int>>(L"VokMemoryInt"),
    Gui<SemPatchMemoryGui<int>>(L"VokMemoryInt"),
    Dsp<SemPatchMemoryDsp<bool>>(L"VokMemoryBool"),
    Gui<SemPatchMemoryGui<bool>>(L"VokMemoryBool"),
    Dsp<SemPatchMemoryDsp<MpBlob>>(L"VokMemoryBlob"),
    Gui<SemPatchMemorySBGui<MpBlob>>(L"VokMemoryBlob"),
    Dsp<SemPatchMemoryDsp<std::wstring>>(L"VokMemoryString"),
    Gui<SemPatchMemorySBGui<std::wstring>>(L"VokMemoryString"),
    Dsp<SemPatchMemoryListDsp>(L"VokMemoryList"),
    Gui<SemPatchMemoryListGui>(L"VokMemoryList"),
    Dsp<SemPatchMemoryOutDsp<float>>(L"VokMemoryOutFloat"),
    Gui<SemPatchMemoryOutGui<float>>(L"VokMemoryOutFloat"),
    Dsp<SemPatchMemoryOutDsp<int>>(L"VokMemoryOutInt"),
    Gui<SemPatchMemoryOutGui<int>>(L"VokMemoryOutInt"),
    Dsp<SemPatchMemoryOutDsp<bool>>(L"VokMemoryOutBool"),
    Gui<SemPatchMemoryOutGui<bool>>(L"VokMemoryOutBool"),
    Dsp<SemPatchMemoryOutDsp<MpBlob>>(L"VokMemoryOutBlob"),
    Gui<SemPatchMemoryOutSBGui<MpBlob>>(L"VokMemoryOutBlob"),
    Dsp<SemPatchMemoryOutDsp<std::wstring>>(L"VokMemoryOutString"),
    Gui<SemPatchMemoryOutSBGui<std::wstring>>(L"VokMemoryOutString"),
};

}  // namespace

// Memory() is seventh in RegisterBundle's list, between Sampler and Compare. Its constexpr table
// is ready before the registration that runs while the bundle loads.
Family Memory() { return {"VOK_MEMORY", kParts}; }

}  // namespace vok::catalogue::families
