// Registrations of the VOK_EFFECTS family (effects), in catalogue order.
#include "catalogue/registration.h"

namespace {

[[maybe_unused]] bool const kRegistered = vok::catalogue::RegisterFamily("VOK_EFFECTS", {});

}  // namespace
