// What the switches and ranges share about their autoduplicated pins: how many the host gives
// them, making them, and which one a choice selects.
// Threading: pure functions, or a query of the caller's host on the caller's thread.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/gmpi/audio_host.h"
#include "platform/gmpi/mp_base.h"
#include "platform/gmpi/user_interface.h"

namespace vok {

// The pin bases take indices below this; a count beyond it (a forged one) is cut there, so that
// no part allocates or sends for pins that cannot exist.
inline constexpr int32_t kMaxPinCount = 1 << 16;

// The instance's pin count as the host reports it: 0 without a host or without a pin iterator.
inline int32_t HostPinCount(gmpi::IMpAudioHost* host) {
    gmpi::IMpPinIterator* iterator = nullptr;
    if (host == nullptr || host->createPinIterator(&iterator) != gmpi::MP_OK || iterator == nullptr) return 0;
    int32_t count = 0;
    if (iterator->getCount(count) != gmpi::MP_OK) count = 0;
    iterator->release();
    return count;
}
inline int32_t HostPinCount(gmpi::IMpUserInterfaceHost* host) {
    int32_t count = 0;
    if (host == nullptr || host->getPinCount(count) != gmpi::MP_OK) return 0;
    return count;
}

// How many switched pins follow the fixed ones: 0 when the count leaves none.
inline int32_t SwitchedPinCount(int32_t pinCount, int32_t fixedPins) {
    return std::clamp(pinCount, fixedPins, kMaxPinCount) - fixedPins;
}

// Makes the DSP part's switched pins (in open): as many as the host's pin count leaves
// after the first fixed ones, pin k declared under first + k. Answers how many were declared.
template <class Pin>
int32_t DeclareSwitchedPins(MpPluginBase& module, std::unique_ptr<Pin[]>& pins, int32_t first) {
    int32_t n = SwitchedPinCount(HostPinCount(module.getHost()), first);
    pins = std::make_unique<Pin[]>(size_t(n));
    int32_t declared = 0;
    while (declared < n && module.initializePin(first + declared, pins[size_t(declared)]) == gmpi::MP_OK) ++declared;
    return declared;
}

// The switched pin a choice selects among n > 0: 0 below 0, the last one above it.
inline int32_t SelectedIndex(int32_t choice, int32_t n) { return choice < 0 ? 0 : std::min(choice, n - 1); }

}  // namespace vok
