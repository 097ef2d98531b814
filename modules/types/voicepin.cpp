#include "modules/types/voicepin.h"

// The two per-voice pins the displays hold, compiled once here.
template class MpGuiArrayPin<MpBlob, 128>;
template class MpGuiArrayPin<float, 128>;
