// Registrations of the VOK_SWITCHES family (switches), in catalogue order.
#include "catalogue/families/families.h"

namespace vok::catalogue::families {

Family Switches() { return {"VOK_SWITCHES", {}}; }

}  // namespace vok::catalogue::families
