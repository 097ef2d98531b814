// Registrations of the VOK_SWITCHES family (switches), in catalogue order.
#include "catalogue/registration.h"

namespace {

[[maybe_unused]] bool const kRegistered = vok::catalogue::RegisterFamily("VOK_SWITCHES", {});

}  // namespace
