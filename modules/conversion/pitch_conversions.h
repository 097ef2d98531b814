// DSP pitch conversions: four audio-rate modules between a frequency in Hz, a pitch voltage (1 V
// per octave, 5 V at 440 Hz) and a MIDI note number (69 at 440 Hz), every sample. Signals use the
// signal scale (a sample of 1.0 stands for 10 Hz, 10 V or 10 notes). Each has a per-sample routine
// on the C library's logarithm and power and, chosen in open where the processor has SSE2, a
// routine that converts four samples at a time with the approximations of vec4.h. The output
// streams exactly when the input streams.
//
//   "VokConvertDspHzToVolts"  In (Hz), Mode (1: 1 V per kHz), Out (volts); 0 V below 1e-6 Hz
//   "VokConvertDspVoltsToHz"  In (volts), Mode (1: 1 kHz per volt), Out (Hz); volts held to +-20
//   "VokConvertDspHzToNote"   In (Hz), Out (whole notes 0..127)
//   "VokConvertNoteToHz"      In (note, rounded to whole and held to 0..127), Out (Hz)
//
// NaN in gives NaN out on all four; rounding to whole notes stays in float.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "modules/common/vec4.h"
#include "platform/gmpi/mp_base.h"

namespace vok {

// What the groups of four share, worked out once: ln 2 as ln4 gives it, and the factors built on it.
struct PitchConstants {
    float ln2;        // ln4 of 2.0
    float invLn2;     // 1 / ln2: a division by ln 2 as a product
    float ln2Over12;  // a semitone's exponent
};
PitchConstants const& PitchFactors();

// The formulas on samples: sample() converts one (the C library's logarithm and power), group()
// four (the approximations of vec4.h, with divisions by constants taken as products). Mode 1 is
// the linear scale where a module has one (kHasMode), linearGroup() its four-lane form.
struct HzToVolts {
    static float sample(float s, int32_t mode) {
        if (mode == 1) return s * 0.001f;
        float x = s * 10.0f;
        if (x < 1e-6f) return 0.0f;
        return (std::log(x / 440.0f) / 0.6931472f + 5.0f) * 0.1f;
    }
    static constexpr bool kHasMode = true;
    static VOK_VEC4_INLINE Float4 linearGroup(Float4 s) { return s * splat4(0.001f); }
    static VOK_VEC4_INLINE Float4 group(Float4 s, PitchConstants const& k) {
        Float4 x = s * splat4(10.0f);
        Float4 v = (ln4(x * splat4(1.0f / 440.0f)) * splat4(k.invLn2) + splat4(5.0f)) * splat4(0.1f);
        return andNot4(less4(x, splat4(1e-6f)), v);  // 0 V below 1e-6 Hz
    }
};

struct VoltsToHz {
    static float sample(float s, int32_t mode) {
        if (mode == 1) return s * 1000.0f;
        float x = s * 10.0f;
        float e = x < -20.0f ? -25.0f : std::min(x, 20.0f) - 5.0f;
        return std::pow(2.0f, e) * 440.0f * 0.1f;
    }
    static constexpr bool kHasMode = true;
    static VOK_VEC4_INLINE Float4 linearGroup(Float4 s) { return s * splat4(1000.0f); }
    static VOK_VEC4_INLINE Float4 group(Float4 s, PitchConstants const& k) {
        Float4 x = clamp4(s * splat4(10.0f), splat4(-20.0f), splat4(20.0f));
        return exp4((x - splat4(5.0f)) * splat4(k.ln2)) * splat4(44.0f);  // 440 Hz x 0.1
    }
};

struct HzToNote {
    static float sample(float s, int32_t) {
        float x = s * 10.0f;
        float r = x < 8.176f ? 0.0185818169f : std::min(x, 12543.855f) / 440.0f;
        return (69.0f + std::nearbyint(12.0f * std::log2(r))) * 0.1f;
    }
    static constexpr bool kHasMode = false;
    static VOK_VEC4_INLINE Float4 group(Float4 s, PitchConstants const&) {
        Float4 x = s * splat4(10.0f);
        // Held to 8.176 .. 12543.855 Hz as a ratio to 440 Hz (a NaN lane stays NaN); the
        // semitones then lie within +-69, where the short rounding holds.
        Float4 r = max4(splat4(0.0185818169f), min4(splat4(12543.855f), x) * splat4(1.0f / 440.0f));
        return (splat4(69.0f) + nearestSmall4(splat4(12.0f) * log2fast4(r))) * splat4(0.1f);
    }
};

struct NoteToHz {
    static float sample(float s, int32_t) {
        float n = std::nearbyint(s * 10.0f);
        if (n >= 128.0f) n = 127.0f;
        if (n < 0.0f) n = 0.0f;
        return std::pow(2.0f, (n - 69.0f) / 12.0f) * 440.0f * 0.1f;
    }
    static constexpr bool kHasMode = false;
    static VOK_VEC4_INLINE Float4 group(Float4 s, PitchConstants const& k) {
        // Holding to the whole bounds first gives the same whole note as rounding first, and
        // leaves the short rounding enough.
        Float4 n = nearestSmall4(clamp4(s * splat4(10.0f), splat4(0.0f), splat4(127.0f)));
        return exp4((n - splat4(69.0f)) * splat4(k.ln2Over12)) * splat4(44.0f);  // 440 Hz x 0.1
    }
};

// A span, sample by sample.
template <class Formula>
void ConvertSpan(float const* in, float* out, int32_t count, int32_t mode) {
    for (int32_t i = 0; i < count; ++i) out[i] = Formula::sample(in[i], mode);
}

// A span in groups of four (unaligned), the rest sample by sample. The mode is settled before
// the loop, so that the loop holds one formula and its constants.
template <class Formula>
void ConvertSpan4(float const* in, float* out, int32_t count, int32_t mode) {
    int32_t const grouped = count - count % 4;
    bool linear = false;
    if constexpr (Formula::kHasMode) linear = mode == 1;
    if (linear) {
        if constexpr (Formula::kHasMode)
            for (int32_t i = 0; i < grouped; i += 4) store4(out + i, Formula::linearGroup(load4(in + i)));
    } else {
        PitchConstants const k = PitchFactors();
        for (int32_t i = 0; i < grouped; i += 4) store4(out + i, Formula::group(load4(in + i), k));
    }
    for (int32_t i = grouped; i < count; ++i) out[i] = Formula::sample(in[i], mode);
}

}  // namespace vok

// The four modules share everything but their formula and whether they have a Mode pin.
template <class Formula>
class DspPitchConversion : public MpBase {
public:
    explicit DspPitchConversion(gmpi::IMpUnknown* host) : MpBase(host) {}

    // Picks the routine for the life of the instance: four at a time where the processor has SSE2.
    int32_t open() override;
    // The output streams exactly when the input does.
    void onSetPins() override { Out.setStreaming(In.isStreaming(), -1); }

    void subProcess(int32_t bufferOffset, int32_t sampleFrames);
    void subProcessSSE2(int32_t bufferOffset, int32_t sampleFrames);

    bool usesVectorRoutine() const { return vector_; }

protected:
    int32_t mode() const { return modePin_ != nullptr ? modePin_->getValue() : 0; }

    AudioInPin In;
    AudioOutPin Out;
    IntInPin const* modePin_ = nullptr;

private:
    bool vector_ = false;
};

// In, Mode, Out: the two conversions with a linear scale (Mode 1).
template <class Formula>
class DspPitchWithMode : public DspPitchConversion<Formula> {
public:
    enum Pin : int32_t { kIn, kMode, kOut, kPinCount };
    static constexpr int32_t kLinear = 1;  // Mode: 1 V per kHz, or 1 kHz per volt
    explicit DspPitchWithMode(gmpi::IMpUnknown* host) : DspPitchConversion<Formula>(host) {
        this->initializePin(kIn, this->In);
        this->initializePin(kMode, Mode);
        this->initializePin(kOut, this->Out);
        this->modePin_ = &Mode;
    }

private:
    IntInPin Mode;
};

// In, Out: the note conversions.
template <class Formula>
class DspPitchPlain : public DspPitchConversion<Formula> {
public:
    enum Pin : int32_t { kIn, kOut, kPinCount };
    explicit DspPitchPlain(gmpi::IMpUnknown* host) : DspPitchConversion<Formula>(host) {
        this->initializePin(kIn, this->In);
        this->initializePin(kOut, this->Out);
    }
};

class SemDspHzToVolts final : public DspPitchWithMode<vok::HzToVolts> {
public:
    using DspPitchWithMode::DspPitchWithMode;
};

class SemDspVoltsToHz final : public DspPitchWithMode<vok::VoltsToHz> {
public:
    using DspPitchWithMode::DspPitchWithMode;
};

class SemDspHzToNote final : public DspPitchPlain<vok::HzToNote> {
public:
    using DspPitchPlain::DspPitchPlain;
};

class SemDspNoteToHz final : public DspPitchPlain<vok::NoteToHz> {
public:
    using DspPitchPlain::DspPitchPlain;
};
