// Registrations of the VOK_SAMPLER family (sample player, sample information and display), in catalogue order.
#include "catalogue/registration.h"

namespace {

[[maybe_unused]] bool const kRegistered = vok::catalogue::RegisterFamily("VOK_SAMPLER", {});

}  // namespace
