// Registrations of the VOK_SAMPLER family (sample player, sample information and display), in catalogue order.
#include "catalogue/families/families.h"

namespace vok::catalogue::families {

Family Sampler() { return {"VOK_SAMPLER", {}}; }

}  // namespace vok::catalogue::families
