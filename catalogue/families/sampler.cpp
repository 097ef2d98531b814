// Registrations of the VOK_SAMPLER family (sample player, sample information and display), in catalogue order.
#include "catalogue/families/families.h"
#include "modules/graphics/sample_display.h"
#include "modules/graphics/sample_point_overlay.h"
#include "modules/sound/sample_info.h"
#include "modules/sound/sample_player.h"

namespace vok::catalogue::families {

namespace {

constexpr Registration kParts[] = {
    Gui<SemSampleInfoGui>(L"VokSampleInfoGui"),
    Dsp<SemSampleInfoDsp>(L"VokSampleInfoDsp"),
    Dsp<SemSamplePlayer>(L"VokSamplePlayer"),
    Graphics<SemSampleDisplayXP>(L"VokSampleDisplay"),
    Graphics<SemSamplePointOverlayXP>(L"VokSamplePointOverlay"),
};

}  // namespace

Family Sampler() { return {"VOK_SAMPLER", kParts}; }

}  // namespace vok::catalogue::families
