// Registrations of the VOK_FILE family (file and directory modules), in catalogue order.
#include "catalogue/registration.h"

namespace {

[[maybe_unused]] bool const kRegistered = vok::catalogue::RegisterFamily("VOK_FILE", {});

}  // namespace
