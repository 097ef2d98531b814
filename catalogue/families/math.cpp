// Registrations of the VOK_MATH family (math modules in their audio, DSP and GUI flavours), in catalogue order.
#include "catalogue/families/families.h"

namespace vok::catalogue::families {

Family Math() { return {"VOK_MATH", {}}; }

}  // namespace vok::catalogue::families
