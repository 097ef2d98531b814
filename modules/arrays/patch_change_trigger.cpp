/*
 * Turns a patch program change into a pulse. The GUI module toggles its trigger pin true and then
 * false whenever the chosen program differs from the last one. The audio module restarts a pulse
 * on each later trigger update, writes the level opposite idleLevel() for about Length
 * milliseconds, and then returns to the idle level.
 */
#include "modules/arrays/patch_change_trigger.h"

#include <limits>

#include "foundation/numeric.h"

namespace vok {

int32_t PatchTriggerPulseSamples(float sampleRate, float milliseconds) {
    // 48000 Hz and 10 ms give 480 samples; the upper bound stays one below the int32 maximum
    // because counter_ climbs to pulseSamples_ + 1.
    float const samples = (sampleRate / 1000.0f) * milliseconds;
    return TruncateTo<int32_t>(samples, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max() - 1);
}

}  // namespace vok

SemPatchChangeToTriggerGui::SemPatchChangeToTriggerGui(gmpi::IMpUnknown* host) : MpGuiBase(host) {
    initializePin(kPatchProgram, PatchProgram, &SemPatchChangeToTriggerGui::onPatchProgramChoice);
    initializePin(kTrigger, Trigger);
}

void SemPatchChangeToTriggerGui::onPatchProgramChoice() {
    int32_t const program = PatchProgram.getValue();
    if (program == lastProgram_) return;
    lastProgram_ = program;
    // The true-then-false pair makes two changes, so the receiver sees an update even though the
    // pin ends where it started.
    Trigger = true;
    Trigger = false;
}

SemPatchChangeToTrigger::SemPatchChangeToTrigger(gmpi::IMpUnknown* host) : MpBase(host) {
    initializePin(kTrigger, Trigger);
    initializePin(kInvert, Invert);
    initializePin(kLength, Length);
    initializePin(kPulse, Pulse);
}

void SemPatchChangeToTrigger::onSetPins() {
    if (Length.isUpdated()) pulseSamples_ = vok::PatchTriggerPulseSamples(getHost()->getSampleRate(), Length);
    // The values of the first batch are the inputs' initial ones: no program changed.
    if (started_ && Trigger.isUpdated()) {
        active_ = true;
        counter_ = 0;  // a trigger during a pulse restarts it
    }
    Pulse.setStreaming(active_);
    setSubProcess(&SemPatchChangeToTrigger::subProcess);
    started_ = true;
}

void SemPatchChangeToTrigger::subProcess(int32_t bufferOffset, int32_t sampleFrames) {
    float* out = Pulse.getBuffer() + bufferOffset;
    float const idle = idleLevel();
    float const pulse = 1.0f - idle;
    for (int32_t i = 0; i < sampleFrames; ++i) {
        if (!active_) {
            out[i] = idle;
            continue;
        }
        out[i] = pulse;
        // A pulse lasts pulseSamples_ + 2 samples: counts 0 to pulseSamples_ each step on, and the
        // sample that finds the count above still writes the pulse level before ending it.
        if (counter_ > pulseSamples_) {
            active_ = false;
            counter_ = 0;
        } else {
            ++counter_;
        }
    }

    // Every few milliseconds of calls, fall back to the static fill once no pulse runs.
    if (checkCountdown_-- >= 0) return;
    // The countdown counts calls, not samples: at 48000 Hz it is set to 192, so the check runs
    // once every 194 calls.
    checkCountdown_ = vok::TruncateTo<int32_t>(getHost()->getSampleRate() * 0.004f, 0);
    if (!active_) {
        setSubProcess(&SemPatchChangeToTrigger::subProcessStatic);
        // Streaming stops at the last sample of this block, which already holds the idle level.
        Pulse.setStreaming(false, bufferOffset + sampleFrames - 1);
    }
}

void SemPatchChangeToTrigger::subProcessStatic(int32_t bufferOffset, int32_t sampleFrames) {
    float* out = Pulse.getBuffer() + bufferOffset;
    float const idle = idleLevel();
    for (int32_t i = 0; i < sampleFrames; ++i) out[i] = idle;
}
