// Registrations of the VOK_FILTERS family (filters and the parametric equaliser), in catalogue order.
#include "catalogue/families/families.h"

namespace vok::catalogue::families {

Family Filters() { return {"VOK_FILTERS", {}}; }

}  // namespace vok::catalogue::families
