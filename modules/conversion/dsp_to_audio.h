// DSP value-to-audio conversion: four modules that turn a value pin (float, int, bool or text)
// into a constant audio signal on the signal scale (the value in volts x 0.1). A change of the
// value glides the output linearly to the new level over the Transition time, through the gliding
// audio output (SmartAudioPin), which streams only while it moves.
//
//   "VokConvertDspFloatToAudio"   In (float), Transition, Out
//   "VokConvertDspIntToAudio"     In (int), Transition, Out
//   "VokConvertDspBoolToAudio"    In (bool), Level, Invert, Transition, Out
//   "VokConvertDspStringToAudio"  In (text, its leading number), Transition, Out
//
// Transition: 1 four samples, 2 to 5 that many tens of milliseconds (20 to 50 ms), anything
// else no glide (one sample). Only a change of In moves the output: Level and Invert wait for it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/gmpi/mp_base.h"
#include "platform/gmpi/smart_audio_pin.h"

namespace vok {
// The glide in samples for a Transition code at a sample rate (0: none, which the pin takes as one
// sample): code 1 gives 4, codes 2 to 5 sampleRate x (10 x code) / 1000 in single precision.
float GlideSamples(int32_t transition, float sampleRate);
}  // namespace vok

template <typename T>
class DspTypeToAudioBase : public MpBase {
public:
    explicit DspTypeToAudioBase(gmpi::IMpUnknown* host) : MpBase(host) {}

    // Sets the glide when Transition changed (first), then the new target when In changed.
    void onSetPins() override;
    // The level in volts of a bool value: 1 for true, 0 for false (the bool module overrides it).
    virtual float convert(bool b) const { return b ? 1.0f : 0.0f; }

    void subProcess(int32_t bufferOffset, int32_t sampleFrames) { Out.subProcess(bufferOffset, sampleFrames); }

protected:
    ValueInPin<T> In;
    IntInPin Transition;
    SmartAudioPin Out;
};

class SemDspFloatToAudio final : public DspTypeToAudioBase<float> {
public:
    enum Pin : int32_t { kIn, kTransition, kOut, kPinCount };
    explicit SemDspFloatToAudio(gmpi::IMpUnknown* host);
};

class SemDspIntToAudio final : public DspTypeToAudioBase<int> {
public:
    enum Pin : int32_t { kIn, kTransition, kOut, kPinCount };
    explicit SemDspIntToAudio(gmpi::IMpUnknown* host);
};

class SemDspBoolToAudio final : public DspTypeToAudioBase<bool> {
public:
    enum Pin : int32_t { kIn, kLevel, kInvert, kTransition, kOut, kPinCount };
    explicit SemDspBoolToAudio(gmpi::IMpUnknown* host);
    // Level for true and 0 for false; the other way round when inverted.
    float convert(bool b) const override;

private:
    FloatInPin Level;
    BoolInPin Invert;
};

class SemDspStringToAudio final : public DspTypeToAudioBase<std::wstring> {
public:
    enum Pin : int32_t { kIn, kTransition, kOut, kPinCount };
    explicit SemDspStringToAudio(gmpi::IMpUnknown* host);
};
