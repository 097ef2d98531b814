// IMpUserInterface: what the host calls on a pin-based GUI part (kind 1), and IMpUserInterfaceHost,
// the services the part asks of the host. Ownership: the host holds the part's reference, the part
// one reference to its host; value bytes belong to the caller. Threading: the user-interface thread.
#pragma once

#include <cstdint>

#include "platform/gmpi/plugin.h"
#include "platform/gmpi/unknown.h"

namespace gmpi {

class IMpUserInterface : public IMpUnknown {
public:
    virtual ReturnCode setHost(IMpUnknown* host) = 0;
    // Once, after the host has set the first pin values.
    virtual ReturnCode initialize() = 0;
    // Stores a value in the pin of that index: MP_OK, or MP_UNHANDLED when there is no such pin.
    virtual ReturnCode setPin(int32_t pinIndex, int32_t voice, int32_t size, void const* data) = 0;
    // Runs the pin's handler, after setPin, with the new value already stored.
    virtual ReturnCode notifyPin(int32_t pinIndex, int32_t voice) = 0;
    // One more than the highest pin index declared so far, and each declared pin's description.
    virtual int32_t getPinSlots() = 0;
    virtual ReturnCode getPinInfo(int32_t pinIndex, PinInfo* info) = 0;

protected:
    ~IMpUserInterface() = default;
};

class IMpUserInterfaceHost : public IMpUnknown {
public:
    // A value the part sends on a pin (also an index without a pin object). The host may report
    // it back at once through setPin and notifyPin.
    virtual ReturnCode pinTransmit(int32_t pinIndex, int32_t size, void const* data, int32_t voice) = 0;
    // The instance's pin count, autoduplicated pins included.
    virtual ReturnCode getPinCount(int32_t& count) = 0;
    // As IMpAudioHost::resolveFilename.
    virtual ReturnCode resolveFilename(wchar_t const* shortName, int32_t maxChars, wchar_t* returnFullName) = 0;
    // The full path of a resource of the patch or skin: a UTF-8 name and a type ("Image",
    // "Audio", ...) in; MP_OK with the NUL-terminated UTF-8 path in at most maxBytes bytes, else
    // MP_FAIL with the buffer untouched (also when the path does not fit).
    virtual ReturnCode resolveResource(char const* resourceName, char const* resourceType, int32_t maxBytes,
                                       char* returnPath) = 0;

protected:
    ~IMpUserInterfaceHost() = default;
};

}  // namespace gmpi
