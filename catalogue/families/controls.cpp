// Registrations of the VOK_CONTROLS family (drawn panel controls), in catalogue order.
#include "catalogue/families/families.h"

namespace vok::catalogue::families {

Family Controls() { return {"VOK_CONTROLS", {}}; }

}  // namespace vok::catalogue::families
