/*
 * Turns each batch of pin events into a target level for the gliding audio output: it updates the
 * glide length, converts In to volts by its type, scales by 0.1 and hands audio processing to the
 * pin; the four module constructors register their pins in enum order.
 */
#include "modules/conversion/dsp_to_audio.h"

#include <type_traits>

#include "modules/conversion/value_rules.h"

namespace vok {

float GlideSamples(int32_t transition, float sampleRate) {
    if (transition == 1) return 4.0f;
    // At 48000 Hz, code 3 gives 48000 x 30 / 1000 = 1440 samples.
    if (transition >= 2 && transition <= 5) return sampleRate * float(10 * transition) / 1000.0f;
    return 0.0f;
}

}  // namespace vok

template <typename T>
void DspTypeToAudioBase<T>::onSetPins() {
    // Set before the target below, so a new In in the same batch glides over the new time.
    if (Transition.isUpdated()) Out.setTransitionTime(vok::GlideSamples(Transition, getHost()->getSampleRate()));
    if (In.isUpdated()) {
        float volts = 0.0f;
        // Bool goes through the virtual convert so the bool module's Level and Invert apply.
        if constexpr (std::is_same_v<T, bool>) {
            volts = convert(In.getValue());
        } else if constexpr (std::is_same_v<T, std::wstring>) {
            volts = vok::TextToFloat(In.getValue());
        } else {
            volts = float(In.getValue());
        }
        // For example, an int In of 5 gives 5 V and a level of 0.5.
        Out.setValue(volts * 0.1f, -1);
    }
    setSubProcess(&DspTypeToAudioBase::subProcess);
}

// onSetPins is defined in this file, so each value type the modules use is instantiated here.
template class DspTypeToAudioBase<float>;
template class DspTypeToAudioBase<int>;
template class DspTypeToAudioBase<bool>;
template class DspTypeToAudioBase<std::wstring>;

SemDspFloatToAudio::SemDspFloatToAudio(gmpi::IMpUnknown* host) : DspTypeToAudioBase(host) {
    initializePin(kIn, In);
    initializePin(kTransition, Transition);
    initializePin(kOut, Out);
}

SemDspIntToAudio::SemDspIntToAudio(gmpi::IMpUnknown* host) : DspTypeToAudioBase(host) {
    initializePin(kIn, In);
    initializePin(kTransition, Transition);
    initializePin(kOut, Out);
}

SemDspBoolToAudio::SemDspBoolToAudio(gmpi::IMpUnknown* host) : DspTypeToAudioBase(host) {
    initializePin(kIn, In);
    initializePin(kLevel, Level);
    initializePin(kInvert, Invert);
    initializePin(kTransition, Transition);
    initializePin(kOut, Out);
}

float SemDspBoolToAudio::convert(bool b) const { return vok::BoolToNumber(b, Invert, Level.getValue()); }

SemDspStringToAudio::SemDspStringToAudio(gmpi::IMpUnknown* host) : DspTypeToAudioBase(host) {
    initializePin(kIn, In);
    initializePin(kTransition, Transition);
    initializePin(kOut, Out);
}
