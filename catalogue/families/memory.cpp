// Registrations of the VOK_MEMORY family (patch memories, patch information and patch-change trigger), in catalogue order.
#include "catalogue/families/families.h"

namespace vok::catalogue::families {

Family Memory() { return {"VOK_MEMORY", {}}; }

}  // namespace vok::catalogue::families
