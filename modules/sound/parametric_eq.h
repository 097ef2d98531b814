// SemParametricEQ ("VokParametricEQ"): a stereo one-band equaliser, a biquad per channel with
// shared coefficients, as a peaking band or one of two shelves, with gain, frequency and
// bandwidth as audio inputs. Switched off, the signal passes unchanged. Each channel notices on
// its own when its output has settled, holds it and stops streaming; with both settled the
// module may sleep.
//
// Coefficients and histories are double precision (biquad_filter.h): the shelves' poles sit close
// to z = 1 at low frequencies, where single precision would put them outside the unit circle.
//
// Threads: the host's audio thread; nothing is shared between instances.
#pragma once

#include <cstdint>

#include "modules/sound/biquad_filter.h"
#include "modules/sound/filter_common.h"
#include "modules/common/sound_helpers.h"
#include "platform/gmpi/mp_base.h"

namespace vok {

// The types of the equaliser; every value other than 1 and 2 is the peaking band.
inline constexpr int32_t kEqPeaking = 0;
inline constexpr int32_t kEqLowShelf = 1;
inline constexpr int32_t kEqHighShelf = 2;

// The design at w radians per sample (FilterOmega), with A = 9^gain (NaN gain: 0, unity) and
// bw = clamp(bandwidth, 0.002, 1) (NaN: 0.002), s = sin w, c = cos w:
//   peaking: alpha = s sinh(ln 2 / 2 x bw x w / s); b = (1 + A alpha, -2c, 1 - A alpha),
//            a = (1 + alpha / A, -2c, 1 - alpha / A): A^2 at the centre, bw octaves wide;
//   low shelf: k = sqrt(A) s sqrt((1/bw - 1)(A + 1/A) + 2);
//            b = A ((A+1) - (A-1)c + k, 2((A-1) - (A+1)c), (A+1) - (A-1)c - k),
//            a = ((A+1) + (A-1)c + k, -2((A-1) + (A+1)c), (A+1) + (A-1)c - k);
//   high shelf: k = s sinh(A) / bw;
//            b = A ((A+1) + (A-1)c + k, -2((A-1) + (A+1)c), (A+1) + (A-1)c - k),
//            a = ((A+1) - (A-1)c + k, 2((A-1) - (A+1)c), (A+1) - (A-1)c - k).
// False, leaving `out` as it was, for a gain whose A is 0 or infinite in double precision, and
// when a coefficient is not finite (the high shelf's sinh(A) overflows from a gain of about 3).
bool EqDesign(int32_t type, double w, float gain, float bandwidth, BiquadCoefficients& out);

}  // namespace vok

class SemParametricEQ : public MpBase {
public:
    // Pins, in declaration order: the left and right inputs, on (off passes the inputs
    // through), the type (1 low shelf, 2 high shelf, every other value peaking), the gain (the
    // factor 9^value), the frequency (scale set by the scale pin), the bandwidth in octaves
    // (peaking) or the slope (shelves), 0.002 to 1, the left and right outputs, the scale.
    enum Pin : int32_t {
        kLeftInput,
        kRightInput,
        kOn,
        kType,
        kGain,
        kFrequency,
        kBandwidth,
        kLeftOutput,
        kRightOutput,
        kScale,
        kPinCount
    };
    static constexpr int32_t kPeaking = vok::kEqPeaking, kLowShelf = vok::kEqLowShelf;  // types
    static constexpr int32_t kHighShelf = vok::kEqHighShelf;
    static constexpr int32_t kPitch = vok::kFilterScalePitch;  // values of the scale pin
    static constexpr int32_t kLinear10kHz = vok::kFilterScaleLinear10kHz;
    static constexpr int32_t kLinear10Hz = vok::kFilterScaleLinear10Hz;

    explicit SemParametricEQ(gmpi::IMpUnknown* host);

    int32_t open() override;
    void onSetPins() override;

    void subProcess(int32_t bufferOffset, int32_t sampleFrames);        // coefficients per sample
    void subProcessFixed(int32_t bufferOffset, int32_t sampleFrames);   // the stored coefficients
    void subProcessBypass(int32_t bufferOffset, int32_t sampleFrames);  // inputs to outputs
    void subProcessStatic(int32_t bufferOffset, int32_t sampleFrames);  // the settled outputs

private:
    template <bool kStreaming>
    void filter(int32_t bufferOffset, int32_t sampleFrames);
    void design(float gain, float frequency, float bandwidth);
    void doCheck(int32_t position);
    bool settle(AudioInPin const& input, AudioOutPin& output, vok::BiquadHistory& channel, int32_t position,
                int32_t blockSize);

    AudioInPin LeftInput;
    AudioInPin RightInput;
    BoolInPin On;
    IntInPin Type;
    AudioInPin Gain;
    AudioInPin Frequency;
    AudioInPin Bandwidth;
    AudioOutPin LeftOutput;
    AudioOutPin RightOutput;
    IntInPin Scale;

    float sampleRate_ = 44100.0f;
    vok::FilterOmega omega_{44100.0};
    vok::BiquadCoefficients coefficients_;
    vok::BiquadHistory left_;
    vok::BiquadHistory right_;
    bool leftActive_ = false;
    bool rightActive_ = false;
    bool static_ = false;
    vok::SleepCountdown sleep_;
};
