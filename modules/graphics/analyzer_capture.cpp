/*
 * Runs the analyser's DSP part as routines swapped with setRoutine. When a routine finishes
 * mid-span, it hands the rest of that span to the next routine at once through runRoutine.
 * onSetPins refreshes rate, mode and streaming flags and puts back capture or waveform. countdown_
 * times both the period and the trigger time-out, and sleepCountdown_ counts results before sleep.
 */
#include "modules/graphics/analyzer_capture.h"

#include <algorithm>

#include "foundation/numeric.h"

SemAnalyzerXP::SemAnalyzerXP(gmpi::IMpUnknown* host) : MpBase(host) {
    initializePin(kCaptureBlob, CaptureBlob);
    initializePin(kMode, Mode);
    initializePin(kPolyphonic, Polyphonic);
    initializePin(kVoiceActive, VoiceActive);
    initializePin(kInput1, Input1);
    initializePin(kInput2, Input2);
    initializePin(kRate, Rate);
    initializePin(kForceBoth, ForceBoth);
    // A type's place in the list is its mode.
    types_.Add(new AudioScopeXP());
    types_.Add(new AudioFrequencyXP(AudioFrequencyXP::kLinear));
    types_.Add(new AudioFrequencyXP(AudioFrequencyXP::kLogarithmic));
    types_.Add(new AudioWaveformXP());
}

int32_t SemAnalyzerXP::open() {
    int32_t const result = MpBase::open();
    gmpi::IMpAudioHost* host = getHost();
    sampleRate_ = host != nullptr ? host->getSampleRate() : 44100.0f;
    setRoutine(&SemAnalyzerXP::subProcess);
    present1_ = present2_ = false;
    for (AnalyzerTypeXPDsp* type : types_) type->onInitialize(sampleRate_);
    CaptureBlob.sendPinUpdate(-1);
    int32_t flag = 0;
    if (host != nullptr) host->getIntFlag(flag);
    Polyphonic = flag != 0;
    setSleep(false);
    return result;
}

// At 44100 Hz and the default rate of 25, one period is 1764 samples.
int32_t SemAnalyzerXP::period() const { return vok::TruncateToInt32(sampleRate_) / rate_; }

AnalyzerTypeXPDsp* SemAnalyzerXP::engaged() const { return typeIndex_ >= 0 ? types_[typeIndex_] : nullptr; }

AnalyzerTypeXPDsp::processInfo SemAnalyzerXP::info(int32_t bufferOffset) const {
    return {Input1.getBuffer() + bufferOffset, Input2.getBuffer() + bufferOffset, present1_, present2_,
            ForceBoth.getValue()};
}

// routine_ keeps the current routine so runRoutine can call it again within the same span.
void SemAnalyzerXP::setRoutine(Routine routine) {
    routine_ = routine;
    setSubProcess(routine);
}

void SemAnalyzerXP::runRoutine(int32_t bufferOffset, int32_t sampleFrames) {
    // Skipping empty spans keeps a routine that ended on the span's last sample from running on
    // nothing.
    if (sampleFrames > 0) (this->*routine_)(bufferOffset, sampleFrames);
}

void SemAnalyzerXP::goIdle() {
    setRoutine(&MpPluginBase::subProcessNothing);
    setSleep(true);
}

void SemAnalyzerXP::countDownToSleep() {
    // -1 never counts down; from 2, the second call idles the part.
    if (sleepCountdown_ > 0 && --sleepCountdown_ == 0) goIdle();
}

void SemAnalyzerXP::onSetPins() {
    setSleep(false);
    // Index 0..7 maps to 5 to 40 results a second: index 4 gives 5 x 5 = 25.
    if (Rate.isUpdated()) rate_ = 5 * (std::clamp(Rate.getValue(), 0, 7) + 1);
    if (Mode.isUpdated()) {
        // The old type is disengaged before the new one is engaged; because the mode is clamped to
        // 0..3, engaged() is non-null from here on.
        if (AnalyzerTypeXPDsp* old = engaged()) old->onDisengage();
        typeIndex_ = std::clamp(Mode.getValue(), kScope, kWaveform);
        if (typeIndex_ == kWaveform) countdown_ = period();
        engaged()->onEngage();
    }
    present1_ = Input1.isStreaming();
    present2_ = Input2.isStreaming();
    // -1 keeps the part awake; 2 allows two more results while nothing streams.
    sleepCountdown_ = present1_ || present2_ ? -1 : 2;
    setRoutine(typeIndex_ == kWaveform ? &SemAnalyzerXP::subProcessWaveform : &SemAnalyzerXP::subProcess);
    if (VoiceActive.isUpdated()) {
        int32_t flag = 0;
        if (getHost() != nullptr) getHost()->getIntFlag(flag);
        // The voice ends only on a zero value while the host flag is nonzero. An already empty
        // blob is sent again as it is; any other value is replaced by an empty blob.
        if (VoiceActive.getValue() == 0.0f && flag != 0) {
            // The voice has ended: the display forgets it.
            if (CaptureBlob.getValue().isEmpty())
                CaptureBlob.sendPinUpdate(-1);
            else
                CaptureBlob.setValue(MpBlob(), -1);
            goIdle();
        }
    }
}

void SemAnalyzerXP::subProcess(int32_t bufferOffset, int32_t sampleFrames) {
    AnalyzerTypeXPDsp* type = engaged();
    if (type == nullptr) return;
    int32_t const need = type->getSamplesNeeded();
    // After a change to a type that needs fewer samples than were collected, n is negative: the
    // type copies nothing and the result goes out at once.
    int32_t const n = std::min(sampleFrames, need - collected_);
    type->onProcess(n, collected_, info(bufferOffset));
    collected_ += n;
    if (collected_ < need) return;
    // The result goes out at the span's start, and cruise takes the rest. For example, with need
    // 100, collected 80 and a 64-sample span, n is 20 and cruise gets the last 44 samples.
    type->onResult(&CaptureBlob, bufferOffset);
    countdown_ = period();
    setRoutine(&SemAnalyzerXP::subProcessCruise);
    countDownToSleep();
    int32_t const used = std::max(n, 0);
    runRoutine(bufferOffset + used, sampleFrames - used);
}

void SemAnalyzerXP::subProcessCruise(int32_t, int32_t sampleFrames) {
    countdown_ -= sampleFrames;
    if (countdown_ < 0) {
        // The time-out counts from the end of cruise: a third of a second, 14700 samples at 44100
        // Hz.
        countdown_ = vok::TruncateToInt32(sampleRate_) / 3;  // the trigger's time-out
        setRoutine(&SemAnalyzerXP::waitForTrigger1);
    }
}

void SemAnalyzerXP::waitForTrigger1(int32_t bufferOffset, int32_t sampleFrames) {
    float const* in1 = Input1.getBuffer() + bufferOffset;
    float const* in2 = Input2.getBuffer() + bufferOffset;
    for (int32_t i = 0; i < sampleFrames; ++i) {
        // A fall to or below zero on either input arms the trigger, and the rise is looked for
        // from that same sample.
        if (in1[i] <= 0.0f || in2[i] <= 0.0f) {
            collected_ = 0;
            setRoutine(&SemAnalyzerXP::waitForTrigger2);
            runRoutine(bufferOffset + i, sampleFrames - i);
            return;
        }
    }
    countdown_ -= sampleFrames;
    // With no fall before the time-out, the rise is awaited from the next span. Since countdown_
    // is already negative, the wait times out at the end of that span if no rise comes.
    if (countdown_ < 0) setRoutine(&SemAnalyzerXP::waitForTrigger2);
}

void SemAnalyzerXP::waitForTrigger2(int32_t bufferOffset, int32_t sampleFrames) {
    float const* in1 = Input1.getBuffer() + bufferOffset;
    float const* in2 = Input2.getBuffer() + bufferOffset;
    for (int32_t i = 0; i < sampleFrames; ++i) {
        if (in1[i] > 0.0f || in2[i] > 0.0f) {
            collected_ = 0;
            setRoutine(&SemAnalyzerXP::subProcess);
            runRoutine(bufferOffset + i, sampleFrames - i);
            return;
        }
    }
    countdown_ -= sampleFrames;
    if (countdown_ < 0) {
        collected_ = 0;
        setRoutine(&SemAnalyzerXP::subProcess);
    }
}

void SemAnalyzerXP::subProcessWaveform(int32_t bufferOffset, int32_t sampleFrames) {
    AnalyzerTypeXPDsp* type = engaged();
    if (type == nullptr) return;
    type->onProcess(sampleFrames, 0, info(bufferOffset));
    countdown_ -= sampleFrames;
    if (countdown_ < 0) {
        type->onResult(&CaptureBlob, bufferOffset);
        countdown_ = period();
        // Counts toward sleep only when not both inputs stream; sleepCountdown_ stays -1 while
        // either one streams.
        if (!(present1_ && present2_)) countDownToSleep();
    }
}
