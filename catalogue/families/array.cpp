// Registrations of the VOK_ARRAY family (array modules, array files and clipboard, extra values), in catalogue order.
#include "catalogue/families/families.h"

namespace vok::catalogue::families {

Family Array() { return {"VOK_ARRAY", {}}; }

}  // namespace vok::catalogue::families
