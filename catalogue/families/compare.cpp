// Registrations of the VOK_COMPARE family (compare modules), in catalogue order.
#include "catalogue/registration.h"

namespace {

[[maybe_unused]] bool const kRegistered = vok::catalogue::RegisterFamily("VOK_COMPARE", {});

}  // namespace
