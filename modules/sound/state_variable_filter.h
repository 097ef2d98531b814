// SemFilter2Pole ("VokFilter2Pole"): a two-pole state-variable filter of the Chamberlin kind
// (low-pass, high-pass, band-pass or notch output) with resonance, and up to three further
// identical stages in series. Frequency and resonance are audio inputs, read per sample while
// they stream. The pitch-scale frequency coefficients and the upper limit of the coefficient at
// each resonance, which keeps the recursion stable, come from tables built once per sample rate
// and shared by every instance at that rate. With a constant input the output settles; the
// filter then holds the settled value and lets the host put it to sleep.
//
// Threads: as the one-pole filter (one_pole_filter.h).
#pragma once

#include <array>
#include <cstdint>

#include "foundation/refobject.h"
#include "modules/sound/filter_common.h"
#include "modules/common/sound_helpers.h"
#include "platform/gmpi/mp_base.h"

namespace vok {

// The types of the state-variable filter: the output each stage gives.
inline constexpr int32_t kSvfLowPass = 0;
inline constexpr int32_t kSvfHighPass = 1;
inline constexpr int32_t kSvfBandPass = 2;
inline constexpr int32_t kSvfNotch = 3;

// The tables of one sample rate, for i = 0 .. 513 in single precision:
//   frequency[i] = min(0.5 sampleRate, 440 x 2^(10 i / 512 - 4)) x 2 pi / sampleRate;
//   limit[i] = (2.5e-5 i^2 + 0.009 i + 7.8) x 0.1, from 0.78 up to about 1.89 at 511.
void FillStateVariableTables(float sampleRate, float* frequency, float* limit);

// The frequency coefficient of a control value v: frequency[FilterPitchIndex(v)] in the pitch
// scale; in the linear scales max(1e-5, min(0.5 sampleRate, LinearScaleHz(v)) x 2 pi / sampleRate).
// Without a table the entry is computed.
float SvfFrequency(float v, int32_t scale, float sampleRate, float const* frequencyTable);
// The damping of a resonance r: 2 - 2 clamp(r, 0, 0.9992) (2 for negative r and NaN).
inline float SvfDamping(float r) { return 2.0f - 2.0f * SafeClamp(r, 0.0f, 0.9992f); }
// The largest frequency coefficient that stays stable at resonance r: limit[nearest(clamp(r, 0,
// 0.9992) x 511)]. Without a table the entry is computed.
float SvfLimit(float r, float const* limitTable);

// One stage's state and step: f the frequency coefficient, q the damping.
struct SvfStage {
    float low = 0.0f;
    float band = 0.0f;

    template <int32_t kType>
    float step(float x, float f, float q) {
        low += f * band;
        float const high = x - q * band - low;
        band += f * high;
        if constexpr (kType == kSvfLowPass) return low;
        if constexpr (kType == kSvfHighPass) return high;
        if constexpr (kType == kSvfBandPass) return band;
        return high + low;
    }
};

}  // namespace vok

class SemFilter2Pole : public MpBase {
public:
    // Pins, in declaration order: the signal, the type (0 to 3; other values keep the type),
    // the extra stages (0 to 3), the frequency (scale set by the scale pin), the resonance
    // (0 to 1), the output, the frequency scale.
    enum Pin : int32_t { kInput, kType, kStages, kFrequency, kResonance, kOutput, kScale, kPinCount };
    static constexpr int32_t kLowPass = vok::kSvfLowPass, kHighPass = vok::kSvfHighPass;  // types
    static constexpr int32_t kBandPass = vok::kSvfBandPass, kNotch = vok::kSvfNotch;
    static constexpr int32_t kPitch = vok::kFilterScalePitch;  // values of the scale pin
    static constexpr int32_t kLinear10kHz = vok::kFilterScaleLinear10kHz;
    static constexpr int32_t kLinear10Hz = vok::kFilterScaleLinear10Hz;
    static constexpr int32_t kMaxStages = 4;

    // The tables of one sample rate, shared by the instances at that rate.
    struct SharedTable : vok::RefObject {
        float sampleRate = 0.0f;
        std::array<float, vok::kFilterTableEntries> frequency{};
        std::array<float, vok::kFilterTableEntries> limit{};
    };

    explicit SemFilter2Pole(gmpi::IMpUnknown* host);
    ~SemFilter2Pole() override;

    int32_t open() override;
    void onSetPins() override;

    // Frequency and resonance per sample.
    void subProcessLoPass(int32_t bufferOffset, int32_t sampleFrames);
    void subProcessHiPass(int32_t bufferOffset, int32_t sampleFrames);
    void subProcessBandPass(int32_t bufferOffset, int32_t sampleFrames);
    void subProcessNotch(int32_t bufferOffset, int32_t sampleFrames);
    // The stored coefficients.
    void subProcessLoPassFixed(int32_t bufferOffset, int32_t sampleFrames);
    void subProcessHiPassFixed(int32_t bufferOffset, int32_t sampleFrames);
    void subProcessBandPassFixed(int32_t bufferOffset, int32_t sampleFrames);
    void subProcessNotchFixed(int32_t bufferOffset, int32_t sampleFrames);
    // The settled output.
    void subProcessStatic(int32_t bufferOffset, int32_t sampleFrames);

    // The number of shared tables in the process (one per sample rate in use).
    static int32_t SharedTableCount();

private:
    template <int32_t kType, bool kStreaming>
    void filter(int32_t bufferOffset, int32_t sampleFrames);
    template <int32_t kType, int32_t kStages, bool kStreaming>
    void run(int32_t bufferOffset, int32_t count);
    void chooseRoutine();
    void doCheck(int32_t position);

    AudioInPin Input;
    IntInPin Type;
    IntInPin Stages;
    AudioInPin Frequency;
    AudioInPin Resonance;
    AudioOutPin Output;
    IntInPin Scale;

    float sampleRate_ = 44100.0f;
    SharedTable* table_ = nullptr;  // one reference held
    float frequency_ = 0.0f;  // the frequency's coefficient before the limit
    float f_ = 0.0f;          // min(fmax_, frequency_)
    float q_ = 2.0f;
    float fmax_ = 0.78f;
    int32_t type_ = kLowPass;  // the type the routines filter with: low-pass until a valid one
    int32_t stages_ = 1;
    std::array<vok::SvfStage, kMaxStages> stage_{};
    bool static_ = false;
    vok::SleepCountdown sleep_;
};
