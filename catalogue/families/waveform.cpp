// Registrations of the VOK_WAVEFORM family (oscillator, LFO, waveform editor and generators), in catalogue order.
#include "catalogue/registration.h"

namespace {

[[maybe_unused]] bool const kRegistered = vok::catalogue::RegisterFamily("VOK_WAVEFORM", {});

}  // namespace
