// Audio-to-DSP value conversion: four modules that watch an audio signal and report its level on
// a value pin, as a float, an int, a bool or a text. At a take rate of 5 to 40 per second (the
// Rate index) they read the last sample of a span, convert its level to volts (sample x 10) and
// then to the output type, and assign the output, which sends only when the value changed (a NaN
// level is sent at every take). Once the input stops streaming, and a take has shown the pins'
// present values, they ask the host to let them sleep, and wake with the next pin event.
//
//   "VokConvertAudioToDspFloat"   In, Rate, Out (float)
//   "VokConvertAudioToDspInt"     In, Rounding, Rate, Out (int: 1 floor, 2 ceiling, else nearest)
//   "VokConvertAudioToDspBool"    In, Threshold, Invert, Rate, Out (bool), EqualMode
//   "VokConvertAudioToDspString"  In, Decimals, Rate, Out (text)
#pragma once

#include <cstdint>
#include <string>

#include "platform/gmpi/mp_base.h"

template <typename T>
class AudioToDspTypeBase : public MpBase {
public:
    explicit AudioToDspTypeBase(gmpi::IMpUnknown* host) : MpBase(host) {}

    int32_t open() override;
    void onSetPins() override;

    // The conversion of a level in volts; each module overrides the one of its output type.
    virtual void convert(float&, float) {}
    virtual void convert(int&, float) {}
    virtual void convert(bool&, float) {}
    virtual void convert(std::wstring&, float) {}

    // Counts the span down to the next take; takes the span's last sample when it runs out.
    void subProcess(int32_t bufferOffset, int32_t sampleFrames);

protected:
    AudioInPin In;
    IntInPin Rate;
    ValueOutPin<T> Out;

private:
    void doSleepCheck(int32_t sampleFrames);

    int32_t takeCountdown_ = 0;   // samples left until the next take
    int32_t takePeriod_ = 1;      // samples between takes, at least 1 (10 per second until Rate)
    int32_t sleepCountdown_ = 0;  // process calls left until the next sleep check
    bool sleepRequested_ = false;
    bool takenSinceSetPins_ = false;  // a take has run since the last batch of pin events
    float sampleRate_ = 44100.0f;
};

class SemAudioToDspFloat final : public AudioToDspTypeBase<float> {
public:
    enum Pin : int32_t { kIn, kRate, kOut, kPinCount };
    explicit SemAudioToDspFloat(gmpi::IMpUnknown* host);
    using AudioToDspTypeBase::convert;
    void convert(float& out, float volts) override { out = volts; }
};

class SemAudioToDspInt final : public AudioToDspTypeBase<int> {
public:
    enum Pin : int32_t { kIn, kRounding, kRate, kOut, kPinCount };
    explicit SemAudioToDspInt(gmpi::IMpUnknown* host);
    using AudioToDspTypeBase::convert;
    void convert(int& out, float volts) override;

private:
    IntInPin Rounding;
};

class SemAudioToDspBool final : public AudioToDspTypeBase<bool> {
public:
    enum Pin : int32_t { kIn, kThreshold, kInvert, kRate, kOut, kEqualMode, kPinCount };
    explicit SemAudioToDspBool(gmpi::IMpUnknown* host);
    // Reads the threshold (its sample at the event, x 10) here only, not at each take.
    void onSetPins() override;
    using AudioToDspTypeBase::convert;
    void convert(bool& out, float volts) override;

private:
    AudioInPin Threshold;
    BoolInPin Invert;
    BoolInPin EqualMode;
    float thresholdLevel_ = 1.0f;  // volts
};

class SemAudioToDspString final : public AudioToDspTypeBase<std::wstring> {
public:
    enum Pin : int32_t { kIn, kDecimals, kRate, kOut, kPinCount };
    explicit SemAudioToDspString(gmpi::IMpUnknown* host);
    using AudioToDspTypeBase::convert;
    void convert(std::wstring& out, float volts) override;

private:
    IntInPin Decimals;
};
