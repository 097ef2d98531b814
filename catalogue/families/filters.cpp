// Registrations of the VOK_FILTERS family (filters and the parametric equaliser), in catalogue order.
#include "catalogue/registration.h"

namespace {

[[maybe_unused]] bool const kRegistered = vok::catalogue::RegisterFamily("VOK_FILTERS", {});

}  // namespace
