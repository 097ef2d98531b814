#include "modules/conversion/audio_to_dsp.h"

#include "foundation/numeric.h"
#include "modules/conversion/value_rules.h"

namespace {
constexpr int32_t kDefaultRateIndex = -1;  // any index outside 0..7: 10 takes per second
constexpr float kVoltsPerUnit = 10.0f;     // an audio sample of 1.0 stands for 10 V
}  // namespace

template <typename T>
int32_t AudioToDspTypeBase<T>::open() {
    sampleRate_ = getHost()->getSampleRate();
    takePeriod_ = vok::RateInterval(sampleRate_, kDefaultRateIndex);
    return MpBase::open();
}

template <typename T>
void AudioToDspTypeBase<T>::onSetPins() {
    if (Rate.isUpdated()) takePeriod_ = vok::RateInterval(sampleRate_, Rate);  // the countdown runs on
    sleepRequested_ = false;
    takenSinceSetPins_ = false;
    setSleep(false);
    setSubProcess(&AudioToDspTypeBase::subProcess);
}

template <typename T>
void AudioToDspTypeBase<T>::subProcess(int32_t bufferOffset, int32_t sampleFrames) {
    takeCountdown_ -= sampleFrames;
    // The period is at least one sample, so this ends within sampleFrames rounds.
    while (takeCountdown_ < 0) {
        float volts = In.getBuffer()[bufferOffset + sampleFrames - 1] * kVoltsPerUnit;
        T value = gmpi::PinTraits<T>::zero();
        convert(value, volts);
        Out = value;
        takeCountdown_ += takePeriod_;
        takenSinceSetPins_ = true;
    }
    if (sleepCountdown_-- < 0) doSleepCheck(sampleFrames);
}

template <typename T>
void AudioToDspTypeBase<T>::doSleepCheck(int32_t sampleFrames) {
    sleepCountdown_ = vok::TruncateToInt32(sampleRate_) / sampleFrames;  // about a second of spans
    // Sleep only once the output shows what the pins now say: a check that comes before the first
    // take after an event would leave Out at a level In no longer has.
    if (!sleepRequested_ && !In.isStreaming() && takenSinceSetPins_) {
        sleepRequested_ = true;
        setSleep(true);
    }
}

template class AudioToDspTypeBase<float>;
template class AudioToDspTypeBase<int>;
template class AudioToDspTypeBase<bool>;
template class AudioToDspTypeBase<std::wstring>;

SemAudioToDspFloat::SemAudioToDspFloat(gmpi::IMpUnknown* host) : AudioToDspTypeBase(host) {
    initializePin(kIn, In);
    initializePin(kRate, Rate);
    initializePin(kOut, Out);
}

SemAudioToDspInt::SemAudioToDspInt(gmpi::IMpUnknown* host) : AudioToDspTypeBase(host) {
    initializePin(kIn, In);
    initializePin(kRounding, Rounding);
    initializePin(kRate, Rate);
    initializePin(kOut, Out);
}

void SemAudioToDspInt::convert(int& out, float volts) { out = vok::FloatToInt(volts, Rounding); }

SemAudioToDspBool::SemAudioToDspBool(gmpi::IMpUnknown* host) : AudioToDspTypeBase(host) {
    initializePin(kIn, In);
    initializePin(kThreshold, Threshold);
    initializePin(kInvert, Invert);
    initializePin(kRate, Rate);
    initializePin(kOut, Out);
    initializePin(kEqualMode, EqualMode);
}

void SemAudioToDspBool::onSetPins() {
    thresholdLevel_ = Threshold.getValue(-1) * kVoltsPerUnit;
    AudioToDspTypeBase::onSetPins();
}

void SemAudioToDspBool::convert(bool& out, float volts) {
    out = vok::NumberToBool(volts, thresholdLevel_, EqualMode, Invert);
}

SemAudioToDspString::SemAudioToDspString(gmpi::IMpUnknown* host) : AudioToDspTypeBase(host) {
    initializePin(kIn, In);
    initializePin(kDecimals, Decimals);
    initializePin(kRate, Rate);
    initializePin(kOut, Out);
}

void SemAudioToDspString::convert(std::wstring& out, float volts) { out = vok::FloatToText(volts, Decimals); }
