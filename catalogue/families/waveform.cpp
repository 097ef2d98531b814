// Registrations of the VOK_WAVEFORM family (oscillator, LFO, waveform editor and generators), in catalogue order.
#include "catalogue/families/families.h"

namespace vok::catalogue::families {

Family Waveform() { return {"VOK_WAVEFORM", {}}; }

}  // namespace vok::catalogue::families
