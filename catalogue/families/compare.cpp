// Registrations of the VOK_COMPARE family (compare modules), in catalogue order.
#include "catalogue/families/families.h"

namespace vok::catalogue::families {

Family Compare() { return {"VOK_COMPARE", {}}; }

}  // namespace vok::catalogue::families
