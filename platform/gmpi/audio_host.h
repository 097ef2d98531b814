// IMpAudioHost: the services a DSP part asks of its host, and the pin iterator.
// Ownership: the part holds one reference to its host; an iterator belongs to the part that asked
// for it until released. Threading: the audio thread, inside the part's calls.
#pragma once

#include <cstdint>

#include "platform/gmpi/unknown.h"

namespace gmpi {

class IMpPinIterator : public IMpUnknown {
public:
    // The instance's pin count, autoduplicated pins included.
    virtual ReturnCode getCount(int32_t& count) = 0;

protected:
    ~IMpPinIterator() = default;
};

class IMpAudioHost : public IMpUnknown {
public:
    // A value or MIDI message for an output at a position of the current block (0 .. block
    // size - 1): value bytes by pin type (float and int 4, bool 1, text 4 per character, blob its
    // bytes, MIDI the message). Also for a pin index without a pin object.
    virtual ReturnCode setPin(int32_t blockPosition, int32_t pinIndex, int32_t size, void const* data) = 0;
    // An audio output starts or stops changing at a block position; several calls at one position:
    // the last wins.
    virtual ReturnCode setPinStreaming(int32_t blockPosition, int32_t pinIndex, bool isStreaming) = 0;
    // True lets the host stop calling the part after one more block; any event wakes it.
    virtual ReturnCode setSleep(bool isOkToSleep) = 0;

    virtual float getSampleRate() = 0;
    virtual int32_t getBlockSize() = 0;
    // A number of the host's that tells this instance apart from others.
    virtual ReturnCode getHandle(int32_t& handle) = 0;
    // An integer flag of the host's (non-zero in polyphonic use).
    virtual ReturnCode getIntFlag(int32_t& flag) = 0;
    // MP_FAIL (and null) when the host cannot say: the part then has no extra pins.
    virtual ReturnCode createPinIterator(IMpPinIterator** iterator) = 0;
    // A block of size bytes shared by every instance that asks for the same name and sample rate
    // (-1: not tied to a rate); needsInitialise is 1 for the first asker only.
    virtual ReturnCode allocateSharedMemory(wchar_t const* name, void** returnPointer, float sampleRate,
                                            int32_t size, int32_t& needsInitialise) = 0;
    // The full name of a file; MP_OK with the NUL-terminated name in at most maxChars characters,
    // else MP_FAIL with the buffer untouched (also when the name does not fit).
    virtual ReturnCode resolveFilename(wchar_t const* shortName, int32_t maxChars, wchar_t* returnFullName) = 0;

protected:
    ~IMpAudioHost() = default;
};

}  // namespace gmpi
