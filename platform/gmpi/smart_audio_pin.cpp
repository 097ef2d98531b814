/*
 * Produces a pin's samples that ramp linearly from the present level to a target and then hold it.
 * setValue and setValueInstant set the glide state, and subProcess walks it one sample at a time,
 * writing each level into the pin's buffer. Streaming is reported on when a glide starts, and off
 * when it lands or is cancelled, at the sample where that happens.
 */
#include "platform/gmpi/smart_audio_pin.h"

#include <cmath>

void SmartAudioPin::setTransitionTime(float samples) {
    transitionTime_ = samples >= 1.0f ? samples : 1.0f;
}

void SmartAudioPin::setValue(float target, int32_t blockPosition) {
    // Before the first span, or from a level that is not finite (a glide from an infinity would
    // write NaN for its whole length), the target is taken at once.
    if (!started_ || !std::isfinite(level_)) {
        setValueInstant(target, blockPosition);
        return;
    }
    if (target == level_) {
        if (gliding_) {
            gliding_ = false;
            setStreaming(false, blockPosition);
        }
        return;
    }
    start_ = level_;
    target_ = target;
    // Worked case: from 0 to 1 with a time of 40, the step is 0.025, and sample 40 computes 1.0
    // and takes target_ exactly.
    step_ = (double(target) - start_) / double(transitionTime_);
    // A fractional time rounds up: with 2.5, the glide ends by its third sample at the latest.
    steps_ = std::ceil(double(transitionTime_));
    stepsTaken_ = 0.0;
    gliding_ = true;
    setStreaming(true, blockPosition);
}

void SmartAudioPin::setValueInstant(float value, int32_t blockPosition) {
    bool changed = gliding_ || !(value == level_);
    gliding_ = false;
    level_ = value;
    target_ = value;
    if (changed) setStreaming(false, blockPosition);
}

void SmartAudioPin::subProcess(int32_t bufferOffset, int32_t sampleFrames) {
    started_ = true;
    float* out = getBuffer();
    if (out == nullptr || bufferOffset < 0 || sampleFrames <= 0) return;
    out += bufferOffset;
    for (int32_t i = 0; i < sampleFrames; ++i) {
        if (gliding_) {
            stepsTaken_ += 1.0;
            double v = start_ + stepsTaken_ * step_;
            bool reached = step_ > 0.0 ? v >= double(target_) : step_ < 0.0 ? v <= double(target_) : true;
            if (reached || stepsTaken_ >= steps_) {
                level_ = target_;
                gliding_ = false;
                setStreaming(false, bufferOffset + i);
            } else {
                level_ = float(v);
            }
        }
        out[i] = level_;
    }
}
