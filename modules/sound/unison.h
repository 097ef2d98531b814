// SemUnison ("VokFxUnison"): thickens a mono signal with 4, 8, 16 or 32 slightly detuned
// copies of it. Every copy is read from one shared 4096-float ring (its first N entries in use)
// by the two-tap shifter of the detuner (detune.h): each voice's head moves a little slower than
// the write head, lowering its pitch, and its two taps half a window apart are crossfaded with a
// Hann window of N points. Voice 0 is not detuned; the voices are summed without scaling.
//
// Controls: voices 0..3 for 4, 8, 16, 32 (any other value 4); detune 0..1, voice i reading at
// rate 1 - i (v + 0.05) 0.05 / voices; window 0..1 for N = 256 .. 4096 (taken at pin changes
// only); mix 0..1 for wet g m (2 - m) and dry g (1 - m^2); level 0..1 on the adjusted-dB curve.
#pragma once

#include <array>
#include <cstdint>

#include "modules/sound/detune.h"
#include "modules/sound/effect.h"

namespace vok {

inline constexpr int32_t kUnisonMaxVoices = 32;

// 4, 8, 16, 32 for 0 .. 3; 4 for anything else.
int32_t UnisonVoices(int32_t setting);

using UnisonRates = std::array<float, kUnisonMaxVoices>;
// Rate of voice i < voices: 1 - i (clamp(detune) + 0.05) 0.05 / voices; the others 1.
UnisonRates UnisonRateTable(float detune, int32_t voices);

}  // namespace vok

class SemUnison : public vok::Effect<SemUnison> {
public:
    // Pins, in declaration order: input, on, voices, detune, window, mix, level, output.
    enum Pin : int32_t { kInput, kOn, kVoices, kDetune, kWindow, kMix, kLevel, kOutput, kPinCount };

    explicit SemUnison(gmpi::IMpUnknown* host);

private:
    friend vok::Effect<SemUnison>;

    void onOpen();
    void onControls();
    template <bool kFull>
    void render(int32_t first, int32_t count);
    int32_t reach() const;  // HeadReach of the voices in use
    bool memoryQuiet(float threshold) const;
    void onCheck();
    void onSleep();

    AudioInPin Input;
    BoolInPin On;
    IntInPin Voices;
    AudioInPin Detune;
    AudioInPin Window;
    AudioInPin Mix;
    AudioInPin Level;
    AudioOutPin Output;

    vok::EffectBuffer ring_;
    vok::EffectBuffer window_;
    int32_t voices_ = 4;
    int32_t size_ = vok::kPitchWindowStart;  // N
    uint32_t write_ = 0;
    std::array<float, vok::kUnisonMaxVoices> position_{};
    vok::UnisonRates rate_{};
    vok::WetDry gains_{0.0f, 0.0f};
    vok::HeldConversion<vok::UnisonRates> ratesHeld_;  // the full routine's conversions
    vok::HeldConversion<float> levelHeld_;
};
