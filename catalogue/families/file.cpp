// Registrations of the VOK_FILE family (file and directory modules), in catalogue order.
#include "catalogue/families/families.h"

namespace vok::catalogue::families {

Family File() { return {"VOK_FILE", {}}; }

}  // namespace vok::catalogue::families
