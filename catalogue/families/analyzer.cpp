// Registrations of the VOK_ANALYZER family (the analyser), in catalogue order.
#include "catalogue/families/families.h"

namespace vok::catalogue::families {

Family Analyzer() { return {"VOK_ANALYZER", {}}; }

}  // namespace vok::catalogue::families
