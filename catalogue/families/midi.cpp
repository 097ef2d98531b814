// Registrations of the VOK_MIDI family (MIDI modules), in catalogue order.
#include "catalogue/registration.h"

namespace {

[[maybe_unused]] bool const kRegistered = vok::catalogue::RegisterFamily("VOK_MIDI", {});

}  // namespace
