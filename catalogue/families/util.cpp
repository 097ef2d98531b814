// Registrations of the VOK_UTIL family (utility modules), in catalogue order.
#include "catalogue/families/families.h"

namespace vok::catalogue::families {

Family Util() { return {"VOK_UTIL", {}}; }

}  // namespace vok::catalogue::families
