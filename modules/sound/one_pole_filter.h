// SemFilter1Pole ("VokFilter1Pole"): a one-pole low-pass or high-pass filter whose cutoff is an
// audio input, read per sample while it streams. In the pitch scale the pole coefficient comes
// from a table of 514 entries that depends only on the sample rate, built once per rate and
// shared by every instance at that rate. With a constant input the output settles; the filter
// then holds the settled value and lets the host put it to sleep.
//
// Threads: each instance runs on its engine's audio thread; binding and releasing the shared
// table lock the registry, so engines at different rates may start and stop at once.
#pragma once

#include <array>
#include <cstdint>

#include "foundation/refobject.h"
#include "modules/sound/filter_common.h"
#include "modules/common/sound_helpers.h"
#include "platform/gmpi/mp_base.h"

namespace vok {

// Entry i of the pitch-scale table: exp(-2 pi / sampleRate x min(0.495 sampleRate,
// 440 x 2^(10 i / 512 - 4))), in single precision, for i = 0 .. 513.
void FillOnePoleTable(float sampleRate, float* table);

// The pole coefficient of a cutoff value v: in the pitch scale table[FilterPitchIndex(v)];
// in the linear scales exp(-2 pi / sampleRate x min(0.495 sampleRate, LinearScaleHz(v))).
// Always in (0, 1]; NaN gives the lowest frequency of the scale.
float OnePoleCoefficient(float v, int32_t scale, float sampleRate, float const* table);

// One step with input x and coefficient c: the state moves toward x.
inline float OnePoleStep(float& y, float x, float c) {
    y = (y - x) * c + x;
    return y;
}

}  // namespace vok

class SemFilter1Pole : public MpBase {
public:
    // Pins, in declaration order: the signal, the type (0 low-pass, any other high-pass), the
    // cutoff (scale set by the scale pin), the output, the cutoff scale.
    enum Pin : int32_t { kInput, kType, kCutoff, kOutput, kScale, kPinCount };
    static constexpr int32_t kLowPass = 0, kHighPass = 1;  // values of the type pin
    static constexpr int32_t kPitch = vok::kFilterScalePitch;  // values of the scale pin
    static constexpr int32_t kLinear10kHz = vok::kFilterScaleLinear10kHz;
    static constexpr int32_t kLinear10Hz = vok::kFilterScaleLinear10Hz;

    // The pitch-scale table of one sample rate, shared by the instances at that rate.
    struct SharedTable : vok::RefObject {
        float sampleRate = 0.0f;
        std::array<float, vok::kFilterTableEntries> coefficients{};
    };

    explicit SemFilter1Pole(gmpi::IMpUnknown* host);
    ~SemFilter1Pole() override;

    int32_t open() override;
    void onSetPins() override;

    void subProcessLoPass(int32_t bufferOffset, int32_t sampleFrames);       // cutoff per sample
    void subProcessHiPass(int32_t bufferOffset, int32_t sampleFrames);
    void subProcessLoPassFixed(int32_t bufferOffset, int32_t sampleFrames);  // the stored coefficient
    void subProcessHiPassFixed(int32_t bufferOffset, int32_t sampleFrames);
    void subProcessStatic(int32_t bufferOffset, int32_t sampleFrames);       // the settled output

    // The number of shared tables in the process (one per sample rate in use).
    static int32_t SharedTableCount();

private:
    template <bool kHighPass, bool kStreaming>
    void filter(int32_t bufferOffset, int32_t sampleFrames);
    void doCheck(int32_t position);

    AudioInPin Input;
    IntInPin Type;
    AudioInPin Cutoff;
    AudioOutPin Output;
    IntInPin Scale;

    float sampleRate_ = 44100.0f;
    SharedTable* table_ = nullptr;  // one reference held
    float y_ = 0.0f;
    float c_ = 1.0f;
    bool highPass_ = false;  // the type the running routine filters with
    bool static_ = false;
    vok::SleepCountdown sleep_;
};
