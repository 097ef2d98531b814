// Registrations of the VOK_EFFECTS family (effects), in catalogue order.
#include "catalogue/families/families.h"

namespace vok::catalogue::families {

Family Effects() { return {"VOK_EFFECTS", {}}; }

}  // namespace vok::catalogue::families
