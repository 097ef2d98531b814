// Two small audio-rate modules that gate a signal in time.
//
// SemSampleHold ("VokSampleHold") holds the signal's value from each rising edge of its trigger
// (a sample above 0 after one that was not) until the next one.
//
// SemInterrupter ("VokInterrupter") chops a signal: it passes the input for an on time and
// writes zeros for an off time, repeating, with both times as audio inputs (one unit is 10
// seconds). A phase of length L lasts L + 2 samples: the sample at which the counter passes L
// still belongs to it.
#pragma once

#include <cstdint>

#include "platform/gmpi/mp_base.h"

namespace vok {

// Interrupter phase length in samples for a time value: trunc(value x 10 x sampleRate) in single
// precision, NaN giving 0, saturated below INT32_MAX so the phase counter never overflows.
int32_t InterrupterLength(float time, float sampleRate);

}  // namespace vok

class SemSampleHold : public MpBase {
public:
    // Pins, in declaration order: the signal, the trigger (high above 0), the held value.
    enum Pin : int32_t { kSignal, kTrigger, kOutput, kPinCount };

    explicit SemSampleHold(gmpi::IMpUnknown* host);

    void onSetPins() override;
    void subProcess(int32_t bufferOffset, int32_t sampleFrames);

private:
    AudioInPin Signal;
    AudioInPin Trigger;
    AudioOutPin Output;

    float held_ = 0.0f;
    bool triggerHigh_ = true;  // the trigger at the previous sample
};

class SemInterrupter : public MpBase {
public:
    // Pins, in declaration order: the signal, on time and off time (one unit is 10 seconds), run
    // with a constant signal (the output streams and the module runs even while the signal does
    // not stream), the chopped signal.
    enum Pin : int32_t { kSignal, kOnTime, kOffTime, kRunConstant, kOutput, kPinCount };

    explicit SemInterrupter(gmpi::IMpUnknown* host);

    int32_t open() override;
    void onSetPins() override;

    void subProcess(int32_t bufferOffset, int32_t sampleFrames);       // times per sample
    void subProcessFixed(int32_t bufferOffset, int32_t sampleFrames);  // stored lengths

private:
    template <bool kStreamingTimes>
    void process(int32_t bufferOffset, int32_t sampleFrames);

    AudioInPin Signal;
    AudioInPin OnTime;
    AudioInPin OffTime;
    BoolInPin RunConstant;
    AudioOutPin Output;

    float sampleRate_ = 44100.0f;
    int32_t onLength_ = 0;
    int32_t offLength_ = 0;
    int32_t counter_ = 0;
    bool passing_ = true;
};
