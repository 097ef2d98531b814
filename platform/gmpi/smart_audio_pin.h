// SmartAudioPin: an audio output that glides linearly to each new value and holds it.
// Ownership: a member of its module, like any pin. Threading: the audio thread.
#pragma once

#include <cstdint>

#include "platform/gmpi/dsp_pins.h"

class SmartAudioPin : public AudioOutPin {
public:
    // The length of later glides in samples; below 1 (or NaN) counts as 1. 40 at first.
    // A glide under way keeps its per-sample step.
    void setTransitionTime(float samples);
    float getTransitionTime() const { return transitionTime_; }

    // Glides from the present level to target: each sample adds (target - start) / time until the
    // first sample that reaches or passes the target, which holds it exactly. A target set before
    // the pin's first span is taken at once; a new target mid-glide glides from where it is; a
    // target equal to the present level holds it; a present level that is NaN or infinite gives
    // way to the target at once. Streams while gliding, not while holding.
    void setValue(float target, int32_t blockPosition = -1);
    // Takes the value at once (no glide); reports a streaming stop when the value changes.
    void setValueInstant(float value, int32_t blockPosition = -1);

    // Writes the span's samples from the pin's own state; the module calls it from its routine.
    void subProcess(int32_t bufferOffset, int32_t sampleFrames);

private:
    float transitionTime_ = 40.0f;
    float level_ = 0.0f;
    float target_ = 0.0f;
    double start_ = 0.0;
    double step_ = 0.0;
    double stepsTaken_ = 0.0;
    double steps_ = 0.0;  // the sample of the glide that lands on the target at the latest
    bool gliding_ = false;
    bool started_ = false;
};
