// Registrations of the VOK_CONTROLS family (drawn panel controls), in catalogue order.
#include "catalogue/registration.h"

namespace {

[[maybe_unused]] bool const kRegistered = vok::catalogue::RegisterFamily("VOK_CONTROLS", {});

}  // namespace
