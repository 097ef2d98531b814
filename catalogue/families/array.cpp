// Registrations of the VOK_ARRAY family (array modules, array files and clipboard, extra values), in catalogue order.
#include "catalogue/registration.h"

namespace {

[[maybe_unused]] bool const kRegistered = vok::catalogue::RegisterFamily("VOK_ARRAY", {});

}  // namespace
