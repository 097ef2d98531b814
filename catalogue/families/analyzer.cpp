// Registrations of the VOK_ANALYZER family (the analyser), in catalogue order.
#include "catalogue/registration.h"

namespace {

[[maybe_unused]] bool const kRegistered = vok::catalogue::RegisterFamily("VOK_ANALYZER", {});

}  // namespace
