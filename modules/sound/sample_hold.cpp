/*
 * Holds a signal at trigger rises and gates a signal on and off in timed periods. SemSampleHold
 * copies the signal into its held value on each trigger rise, keeps that value and the last
 * trigger level across spans, and stops output streaming once the held value matches a constant
 * signal. SemInterrupter alternates between passing the signal and outputting 0, switching after
 * sample counts from InterrupterLength. It uses a per-sample routine when either time pin streams
 * and a fixed-length one otherwise.
 */
#include "modules/sound/sample_hold.h"

#include <limits>

#include "foundation/numeric.h"

namespace vok {

// Time 0.1 at 48000 Hz gives 48000 samples; the cap at INT32_MAX - 1 lets process's counter still
// reach length + 1 without overflow.
int32_t InterrupterLength(float time, float sampleRate) {
    return TruncateTo<int32_t>(time * 10.0f * sampleRate, std::numeric_limits<int32_t>::min(),
                               std::numeric_limits<int32_t>::max() - 1);
}

}  // namespace vok

// ---------------------------------------------------------------------------------------
// SemSampleHold

SemSampleHold::SemSampleHold(gmpi::IMpUnknown* host) : MpBase(host) {
    initializePin(kSignal, Signal);
    initializePin(kTrigger, Trigger);
    initializePin(kOutput, Output);
}

void SemSampleHold::onSetPins() {
    // A constant signal still reaches the output at the trigger's next rise, unless the held
    // value is that constant already. The module stays awake while the trigger streams, so that
    // it always knows the trigger's last level.
    bool const streaming = Signal.isStreaming() || (Trigger.isStreaming() && !(held_ == Signal.getValue()));
    Output.setStreaming(streaming);
    setSleep(!Signal.isStreaming() && !Trigger.isStreaming());
    setSubProcess(&SemSampleHold::subProcess);
}

void SemSampleHold::subProcess(int32_t bufferOffset, int32_t sampleFrames) {
    float const* signal = Signal.getBuffer() + bufferOffset;
    float const* trigger = Trigger.getBuffer() + bufferOffset;
    float* out = Output.getBuffer() + bufferOffset;
    float held = held_;
    bool wasHigh = triggerHigh_;
    for (int32_t i = 0; i < sampleFrames; ++i) {
        bool const high = trigger[i] > 0.0f;
        // A rise is a sample above 0 after one at or below 0; triggerHigh_ carries the level
        // across spans, so a rise at a span boundary is taken once.
        if (high && !wasHigh) held = signal[i];
        wasHigh = high;
        out[i] = held;
    }
    bool const settled = !Signal.isStreaming() && Output.isStreaming() && held == signal[0];
    if (settled && !(held_ == held)) {
        // The held value has taken the constant signal: the output stays there from the rise.
        int32_t rise = 0;
        while (!(out[rise] == held)) ++rise;
        Output.setStreaming(false, bufferOffset + rise);
    }
    held_ = held;
    triggerHigh_ = wasHigh;
}

// ---------------------------------------------------------------------------------------
// SemInterrupter

SemInterrupter::SemInterrupter(gmpi::IMpUnknown* host) : MpBase(host) {
    initializePin(kSignal, Signal);
    initializePin(kOnTime, OnTime);
    initializePin(kOffTime, OffTime);
    initializePin(kRunConstant, RunConstant);
    initializePin(kOutput, Output);
}

int32_t SemInterrupter::open() {
    sampleRate_ = getHost()->getSampleRate();
    setSubProcess(&SemInterrupter::subProcessFixed);
    return MpBase::open();
}

void SemInterrupter::onSetPins() {
    if (OnTime.isUpdated()) onLength_ = vok::InterrupterLength(OnTime.getValue(), sampleRate_);
    if (OffTime.isUpdated()) offLength_ = vok::InterrupterLength(OffTime.getValue(), sampleRate_);
    bool const streaming = Signal.isStreaming() || RunConstant;
    Output.setStreaming(streaming);
    setSleep(!streaming);
    if (OnTime.isStreaming() || OffTime.isStreaming())
        setSubProcess(&SemInterrupter::subProcess);
    else
        setSubProcess(&SemInterrupter::subProcessFixed);
}

template <bool kStreamingTimes>
void SemInterrupter::process(int32_t bufferOffset, int32_t sampleFrames) {
    float const* signal = Signal.getBuffer() + bufferOffset;
    float const* onTime = OnTime.getBuffer() + bufferOffset;
    float const* offTime = OffTime.getBuffer() + bufferOffset;
    float* out = Output.getBuffer() + bufferOffset;
    int32_t c = counter_;
    bool passing = passing_;
    for (int32_t i = 0; i < sampleFrames; ++i) {
        int32_t length;
        if constexpr (kStreamingTimes)
            length = vok::InterrupterLength(passing ? onTime[i] : offTime[i], sampleRate_);
        else
            length = passing ? onLength_ : offLength_;
        out[i] = passing ? signal[i] : 0.0f;
        // The output is written before the switch, so each period covers length + 2 samples:
        // length 0 passes 2 samples then mutes 2, and a negative length switches every sample.
        if (c > length) {
            passing = !passing;
            c = 0;
        } else {
            ++c;
        }
    }
    counter_ = c;
    passing_ = passing;
}

void SemInterrupter::subProcess(int32_t bufferOffset, int32_t sampleFrames) { process<true>(bufferOffset, sampleFrames); }

void SemInterrupter::subProcessFixed(int32_t bufferOffset, int32_t sampleFrames) {
    process<false>(bufferOffset, sampleFrames);
}
