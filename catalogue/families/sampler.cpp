// Registrations of the VOK_SAMPLER family (sample player, sample information and display), in catalogue order.
#include "catalogue/families/families.h"
#include "modules/graphics/sample_display.h"
#include "modules/graphics/sample_point_overlay.h"

namespace vok::catalogue::families {

namespace {

constexpr Registration kParts[] = {
    Graphics<SemSampleDisplayXP>(L"VokSampleDisplay"),
    Graphics<SemSamplePointOverlayXP>(L"VokSamplePointOverlay"),
};

}  // namespace

Family Sampler() { return {"VOK_SAMPLER", kParts}; }

}  // namespace vok::catalogue::families
