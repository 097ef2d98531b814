// Registrations of the VOK_UTIL family (utility modules), in catalogue order.
#include "catalogue/registration.h"

namespace {

[[maybe_unused]] bool const kRegistered = vok::catalogue::RegisterFamily("VOK_UTIL", {});

}  // namespace
