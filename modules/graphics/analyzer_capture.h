// SemAnalyzerXP ("VokAnalyzer", the DSP part): watches two audio inputs and, a number of times
// per second, sends the display one result block on its blob output (analyzer_blob.h). The mode
// picks the type that fills the block (analyzer_types.h): scope, linear or logarithmic spectrum,
// or scrolling waveform.
//
// Modes 0 to 2 are triggered: after each result the rest of the period passes (cruise), then the
// part waits for either input to fall to or below zero and then for either to rise above it, and
// captures from that sample on; a third of a second without such a crossing starts the capture
// anyway. Mode 3 hands every sample to the waveform and sends a result every period. Once
// neither input streams, two more results go out and the part sleeps; in polyphonic use a
// voice-active value of 0 sends an empty blob and sleeps at once.
//
// Routines and what ends them (each receives the block position of its span's first sample):
//   capture           the type has its samples: result at the span's start, then cruise runs
//                     over the rest of the span
//   cruise            the period has passed: waitForTrigger1 from the next span
//   waitForTrigger1   a sample <= 0 on either input: waitForTrigger2 from that sample; time-out:
//                     waitForTrigger2 from the next span
//   waitForTrigger2   a sample > 0 on either input: capture from that sample; time-out: capture
//                     from the next span
//   waveform          every sample to the type; a result each period
// Every onSetPins puts back capture (waveform in mode 3); the collected count carries on.
// Until the mode's first value has engaged a type every routine does nothing.
#pragma once

#include <cstdint>

#include "foundation/storage.h"
#include "modules/graphics/analyzer_types.h"
#include "platform/gmpi/mp_base.h"

class SemAnalyzerXP : public MpBase {
public:
    enum Pin : int32_t {
        kCaptureBlob,  // blob out: the engaged type's block; empty until the first result
        kMode,         // int: 0 scope, 1 linear spectrum, 2 logarithmic spectrum, 3 waveform (clamped)
        kPolyphonic,   // bool out: the host's int flag is nonzero
        kVoiceActive,  // float: 0 in polyphonic use ends the voice
        kInput1,       // audio
        kInput2,       // audio
        kRate,         // int: index 0..7 (clamped) for 5, 10 ... 40 results per second
        kForceBoth,    // bool: every block marks both channels present
        kPinCount
    };
    static constexpr int32_t kScope = 0, kLinearSpectrum = 1, kLogSpectrum = 2, kWaveform = 3;  // modes

    explicit SemAnalyzerXP(gmpi::IMpUnknown* host);

    int32_t open() override;
    void onSetPins() override;

    void subProcess(int32_t bufferOffset, int32_t sampleFrames);  // capture
    void subProcessCruise(int32_t bufferOffset, int32_t sampleFrames);
    void waitForTrigger1(int32_t bufferOffset, int32_t sampleFrames);
    void waitForTrigger2(int32_t bufferOffset, int32_t sampleFrames);
    void subProcessWaveform(int32_t bufferOffset, int32_t sampleFrames);

    // State, for tests.
    int32_t typeIndex() const { return typeIndex_; }
    int32_t rate() const { return rate_; }
    int32_t collected() const { return collected_; }
    // Samples between results: the sample rate truncated, divided by the rate.
    int32_t period() const;

private:
    using Routine = void (SemAnalyzerXP::*)(int32_t, int32_t);

    void setRoutine(Routine routine);
    // Runs the current routine at once over a span (nothing for an empty one).
    void runRoutine(int32_t bufferOffset, int32_t sampleFrames);
    AnalyzerTypeXPDsp* engaged() const;
    AnalyzerTypeXPDsp::processInfo info(int32_t bufferOffset) const;
    // One more result sent while nothing streams: idle and asleep after the last.
    void countDownToSleep();
    void goIdle();

    AnalyzerBlobPin CaptureBlob;
    IntInPin Mode;
    BoolOutPin Polyphonic;
    FloatInPin VoiceActive;
    AudioInPin Input1;
    AudioInPin Input2;
    IntInPin Rate;
    BoolInPin ForceBoth;

    vok::PtrArray<AnalyzerTypeXPDsp> types_;
    int32_t typeIndex_ = -1;
    int32_t rate_ = 25;
    bool present1_ = false;
    bool present2_ = false;
    float sampleRate_ = 44100.0f;
    int32_t collected_ = 0;
    int64_t countdown_ = 0;
    int32_t sleepCountdown_ = -1;
    Routine routine_ = &MpPluginBase::subProcessNothing;  // idle
};
