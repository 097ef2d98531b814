// Registrations of the VOK_MATH family (math modules in their audio, DSP and GUI flavours), in catalogue order.
#include "catalogue/registration.h"

namespace {

[[maybe_unused]] bool const kRegistered = vok::catalogue::RegisterFamily("VOK_MATH", {});

}  // namespace
