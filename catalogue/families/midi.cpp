// Registrations of the VOK_MIDI family (MIDI modules), in catalogue order.
#include "catalogue/families/families.h"

namespace vok::catalogue::families {

Family Midi() { return {"VOK_MIDI", {}}; }

}  // namespace vok::catalogue::families
