// IMpPlugin: what the host calls on a DSP part (kind 0), and the events of one audio block.
// Ownership: the host holds the part's reference; buffers and event data belong to the host and
// stay valid for the call that hands them over. Threading: the host's audio thread, one call at a time.
#pragma once

#include <cstdint>

#include "platform/gmpi/unknown.h"

namespace gmpi {

// Event types of a block.
inline constexpr int32_t EVENT_PIN_SET = 100;              // a value for an input pin (its bytes)
inline constexpr int32_t EVENT_PIN_STREAMING_START = 101;  // an audio input starts changing
inline constexpr int32_t EVENT_PIN_STREAMING_STOP = 102;   // an audio input holds a constant from here
inline constexpr int32_t EVENT_MIDI = 103;                 // one MIDI message for a MIDI input (its bytes)
inline constexpr int32_t EVENT_GRAPH_START = 104;          // processing starts (first block only)

struct MpEvent {
    int32_t timeDelta;   // sample position within the block
    int32_t eventType;
    int32_t pinIndex;    // -1 for EVENT_GRAPH_START
    int32_t size;        // bytes at data
    void const* data;
};

// What a part says about a pin it declared (lets a host give buffers and check value sizes).
struct PinInfo {
    int32_t direction;  // MP_IN or MP_OUT
    int32_t datatype;   // MP_ENUM .. MP_BLOB
};

class IMpPlugin : public IMpUnknown {
public:
    // The host arrives here after creation; the part keeps a reference to its IMpAudioHost.
    virtual ReturnCode setHost(IMpUnknown* host) = 0;
    // One persistent buffer of the host's block size per audio pin.
    virtual ReturnCode setBuffer(int32_t pinIndex, float* buffer) = 0;
    // Once, after the buffers of the declared pins are given and before the first block.
    virtual ReturnCode open() = 0;
    // One block of sampleFrames samples with its events in time order.
    virtual void process(int32_t sampleFrames, MpEvent const* events, int32_t eventCount) = 0;
    // One more than the highest pin index declared so far, and each declared pin's description.
    virtual int32_t getPinSlots() = 0;
    virtual ReturnCode getPinInfo(int32_t pinIndex, PinInfo* info) = 0;

protected:
    ~IMpPlugin() = default;
};

}  // namespace gmpi
