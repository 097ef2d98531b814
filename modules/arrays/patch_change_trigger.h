// The patch change trigger ("VokPatchChangeToTrigger"): a change of the host's current program
// becomes a rectangular pulse on an audio output, to restart envelopes when another program is
// loaded. The GUI part watches the program and sends true then false on its trigger; the host's
// module description connects that pin to the DSP part's trigger input, where every value that
// arrives (but those of the first batch) starts a pulse.
#pragma once

#include <cstdint>

#include "platform/gmpi/gui_base.h"
#include "platform/gmpi/mp_base.h"
#include "platform/gmpi/patch_parameters.h"

namespace vok {

// The pulse length L in samples of a length in milliseconds: (sampleRate / 1000) x ms in single
// precision, truncated toward zero; NaN gives 0, and L stays below INT32_MAX so that the sample
// counter, which runs to L + 1, never overflows. The pulse lasts L + 2 samples (1 when L < 0).
int32_t PatchTriggerPulseSamples(float sampleRate, float milliseconds);

}  // namespace vok

class SemPatchChangeToTriggerGui : public MpGuiBase {
public:
    enum Pin : int32_t { kPatchProgram, kTrigger, kPinCount };
    // Pin 0 carries the host's program; pin 1 is connected to the DSP part's trigger (connection 0).
    static constexpr gmpi::PatchPin kPatchPins[] = {
        gmpi::PatchInfoPin(kPatchProgram, gmpi::PatchInfoField::kProgram, gmpi::PatchFlow::kHostToModule),
        gmpi::ConnectionPin(kTrigger, 0, gmpi::PatchFlow::kModuleToHost),
    };

    explicit SemPatchChangeToTriggerGui(gmpi::IMpUnknown* host);

    // A program other than the last one seen sends true, then false.
    void onPatchProgramChoice();

private:
    IntGuiPin PatchProgram;
    BoolGuiPin Trigger;
    int32_t lastProgram_ = -1;  // so that the first program always triggers
};

class SemPatchChangeToTrigger : public MpBase {
public:
    // Trigger (every value event starts a pulse), invert, pulse length in ms, the pulse.
    enum Pin : int32_t { kTrigger, kInvert, kLength, kPulse, kPinCount };
    static constexpr gmpi::PatchPin kPatchPins[] = {
        gmpi::ConnectionPin(kTrigger, 0, gmpi::PatchFlow::kHostToModule),
    };

    explicit SemPatchChangeToTrigger(gmpi::IMpUnknown* host);

    void onSetPins() override;

    void subProcess(int32_t bufferOffset, int32_t sampleFrames);        // pulse or idle, then the check
    void subProcessStatic(int32_t bufferOffset, int32_t sampleFrames);  // the idle level

private:
    float idleLevel() const { return Invert.getValue() ? 1.0f : 0.0f; }

    BoolInPin Trigger;
    BoolInPin Invert;
    FloatInPin Length;
    AudioOutPin Pulse;

    int32_t pulseSamples_ = 0;  // L
    int32_t counter_ = 0;
    int32_t checkCountdown_ = 0;  // in process calls
    bool active_ = false;
    bool started_ = false;  // after the first onSetPins
};
