#include "modules/arrays/patch_memory.h"

#include <cmath>

namespace vok {

float PatchMemoryTransitionSamples(int32_t smoothing, float sampleRate) {
    switch (smoothing) {
        case 1: return 4.0f;
        case 2: return sampleRate * 20.0f / 1000.0f;
        case 3: return sampleRate * 30.0f / 1000.0f;
        case 4: return sampleRate * 40.0f / 1000.0f;
        case 5: return sampleRate * 50.0f / 1000.0f;
        default: return 0.0f;  // the output's minimum of one sample applies
    }
}

}  // namespace vok

SemPatchMemoryAudio::SemPatchMemoryAudio(gmpi::IMpUnknown* host) : MpBase(host) {
    initializePin(kPatchValue, PatchValue);
    initializePin(kAudio, Audio);
    initializePin(kSmoothing, Smoothing);
}

void SemPatchMemoryAudio::onSetPins() {
    // The time first, so that a value arriving with a new choice glides with it.
    if (Smoothing.isUpdated()) {
        Audio.setTransitionTime(vok::PatchMemoryTransitionSamples(Smoothing, getHost()->getSampleRate()));
    }
    if (PatchValue.isUpdated()) {
        float const level = PatchValue.getValue() * 0.1f;  // volts to audio units
        if (std::isfinite(level)) Audio.setValue(level);
    }
    setSubProcess(&SemPatchMemoryAudio::subProcess);
}

void SemPatchMemoryAudio::subProcess(int32_t bufferOffset, int32_t sampleFrames) {
    Audio.subProcess(bufferOffset, sampleFrames);
}
