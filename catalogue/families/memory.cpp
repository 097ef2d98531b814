// Registrations of the VOK_MEMORY family (patch memories, patch information and patch-change trigger), in catalogue order.
#include "catalogue/registration.h"

namespace {

[[maybe_unused]] bool const kRegistered = vok::catalogue::RegisterFamily("VOK_MEMORY", {});

}  // namespace
