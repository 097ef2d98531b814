// Audio-rate math: nineteen DSP modules that apply an operation to audio signals sample by sample.
// The operations are in volts: a sample s stands for 10 s volts and a result of r volts is written
// as r x 0.1, so each computes f(10 a, 10 b) x 0.1; linear ones and selections use the samples as
// they are.
//
// Fourteen operations also have a vector form (vec(), four samples at a time, built on vec4.h),
// chosen once in open where the processor has SSE or SSE2 as the operation asks; it gives the
// per-sample results, exactly where the operation is exact and within the approximations of
// vec4.h for Log, Exp, Sin, Cos and Pow. Those modules declare their output streaming after every
// batch of events and look every 0.15 s whether an input still streams, declaring the output
// static when none does. The other five follow their inputs' streaming at once and ask to sleep
// when none streams.
//
//   Subtract, Multiply, Divide, Pow   A, B, Out        periodic check
//   Log, Exp, Sin, Cos, Sqrt, Floor,
//   Ceil, Nearest, Abs                In, Out          periodic check
//   Wrap                              In, Divisor, Modulus, Out   periodic check
//   Limit                             In, Low, High, Out   follows its inputs
//   Within                            In, Centre, Width, Out   follows its inputs
//   Min, Max                          Out, A, B        follows its inputs
//   Invert                            In, Out          follows its inputs
//
// Divide has no guard (b = 0 gives an infinity, or NaN for 0 / 0); Limit lets the upper bound
// win when Low is above High; Wrap floors the divisor and the modulus at 1e-4. The control-rate
// flavour (math_operations.h) differs in all three.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include "modules/common/vec4.h"
#include "modules/common/sound_helpers.h"
#include "platform/gmpi/mp_base.h"

namespace vok::audio_math {

// The vector routine an operation has, and so its streaming policy: none (the output follows the
// inputs' streaming), or one chosen where the processor has SSE or SSE2 (the periodic check).
enum class Vector { kNone, kSse, kSse2 };

inline constexpr float kVolts = 10.0f;   // volts per sample
inline constexpr float kSample = 0.1f;   // samples per volt

struct Subtract {
    static constexpr Vector kVector = Vector::kSse;
    static float scalar(float a, float b) { return a - b; }
    static VOK_VEC4_INLINE Float4 vec(Float4 a, Float4 b) { return a - b; }
};

// 1 V x 2 V = 2 V: (10 a x 10 b) x 0.1, computed as 10 a x b.
struct Multiply {
    static constexpr Vector kVector = Vector::kSse;
    static float scalar(float a, float b) { return kVolts * a * b; }
    static VOK_VEC4_INLINE Float4 vec(Float4 a, Float4 b) { return splat4(kVolts) * a * b; }
};

// (10 a / 10 b) x 0.1 = a / (10 b); no guard.
struct Divide {
    static constexpr Vector kVector = Vector::kSse;
    static float scalar(float a, float b) { return a / (kVolts * b); }
    static VOK_VEC4_INLINE Float4 vec(Float4 a, Float4 b) { return a / (splat4(kVolts) * b); }
};

// powf(10 a, 10 b) x 0.1. The vector form takes e^(y ln |x|) and gives each lane powf's class: a
// zero base gives 0 for a positive power and +inf for a negative one, a negative base to an
// integral power the magnitude with the sign of x for odd powers (|y| >= 2^24 is even), to any
// other power NaN (-inf: the magnitude); x^0 = 1 and 1^y = 1 even for NaN, and (-1)^(+-inf) = 1. Where powf overflows,
// the lane keeps exp4's finite ceiling (about 2.41e38 before the 0.1).
struct Pow {
    static constexpr Vector kVector = Vector::kSse2;
    static float scalar(float a, float b) { return std::pow(kVolts * a, kVolts * b) * kSample; }
    static VOK_VEC4_INLINE Float4 vec(Float4 a, Float4 b) {
        Float4 const zero = splat4(0.0f);
        Float4 const one = splat4(1.0f);
        Float4 const infinity = splat4(std::numeric_limits<float>::infinity());
        Float4 const x = splat4(kVolts) * a;
        Float4 const y = splat4(kVolts) * b;
        Float4 const ax = abs4(x);

        Float4 magnitude = exp4(y * ln4(ax));
        // A zero base: 0 for y > 0, +inf for y < 0 (a NaN y stays NaN, y = 0 is settled below).
        Float4 const zeroBase = andNot4(isNaN4(y), equal4(ax, zero));
        magnitude = select4(zeroBase, and4(less4(y, zero), infinity), magnitude);

        // Integral powers; odd ones below 2^24 (beyond, every float is even; NaN converts to an
        // even int too).
        Float4 const integral = equal4(nearest4(y), y);
        Float4 const odd = and4(integral, fromBits4(shiftLeft4i<31>(truncToInt4(y))));
        Float4 const finiteNegative = and4(less4(x, zero), greater4(x, splat4(-std::numeric_limits<float>::infinity())));
        Float4 const negativeNonIntegral = andNot4(integral, finiteNegative);
        Float4 r = or4(or4(magnitude, and4(odd, signOf4(x))), negativeNonIntegral);

        Float4 const unit =
            or4(or4(equal4(y, zero), equal4(x, one)), and4(equal4(ax, one), equal4(abs4(y), infinity)));
        return select4(unit, one, r) * splat4(kSample);
    }
};

// logf(10 a) x 0.1: 0 gives -inf, negatives and NaN NaN.
struct Log {
    static constexpr Vector kVector = Vector::kSse2;
    static float scalar(float a) { return std::log(kVolts * a) * kSample; }
    static VOK_VEC4_INLINE Float4 vec(Float4 a) {
        Float4 const x = splat4(kVolts) * a;
        Float4 const r = select4(equal4(x, splat4(0.0f)), splat4(-std::numeric_limits<float>::infinity()), ln4(x));
        return r * splat4(kSample);
    }
};

// expf(10 a) x 0.1; the vector form stays finite (about 2.41e37) where expf overflows.
struct Exp {
    static constexpr Vector kVector = Vector::kSse2;
    static float scalar(float a) { return std::exp(kVolts * a) * kSample; }
    static VOK_VEC4_INLINE Float4 vec(Float4 a) { return exp4(splat4(kVolts) * a) * splat4(kSample); }
};

// sinf and cosf of 10 a (radians) x 0.1.
struct Sin {
    static constexpr Vector kVector = Vector::kSse2;
    static float scalar(float a) { return std::sin(kVolts * a) * kSample; }
    static VOK_VEC4_INLINE Float4 vec(Float4 a) { return sin4(splat4(kVolts) * a) * splat4(kSample); }
};
struct Cos {
    static constexpr Vector kVector = Vector::kSse2;
    static float scalar(float a) { return std::cos(kVolts * a) * kSample; }
    static VOK_VEC4_INLINE Float4 vec(Float4 a) { return cos4(splat4(kVolts) * a) * splat4(kSample); }
};

struct Sqrt {
    static constexpr Vector kVector = Vector::kSse2;
    static float scalar(float a) { return std::sqrt(kVolts * a) * kSample; }
    static VOK_VEC4_INLINE Float4 vec(Float4 a) { return sqrt4(splat4(kVolts) * a) * splat4(kSample); }
};

// floorf, ceilf and the nearest integer (halves to even) of 10 a, x 0.1; lanes of 2^23 and more,
// infinities and NaN are integral already and pass.
struct Floor {
    static constexpr Vector kVector = Vector::kSse2;
    static float scalar(float a) { return std::floor(kVolts * a) * kSample; }
    static VOK_VEC4_INLINE Float4 vec(Float4 a) { return floor4(splat4(kVolts) * a) * splat4(kSample); }
};
struct Ceil {
    static constexpr Vector kVector = Vector::kSse2;
    static float scalar(float a) { return std::ceil(kVolts * a) * kSample; }
    static VOK_VEC4_INLINE Float4 vec(Float4 a) { return ceil4(splat4(kVolts) * a) * splat4(kSample); }
};
struct Nearest {
    static constexpr Vector kVector = Vector::kSse2;
    static float scalar(float a) { return std::nearbyint(kVolts * a) * kSample; }
    static VOK_VEC4_INLINE Float4 vec(Float4 a) { return nearest4(splat4(kVolts) * a) * splat4(kSample); }
};

// -a when a < 0, else a (-0 and NaN pass as they are).
struct Abs {
    static constexpr Vector kVector = Vector::kSse;
    static float scalar(float a) { return a < 0.0f ? -a : a; }
    static VOK_VEC4_INLINE Float4 vec(Float4 a) { return xor4(a, and4(less4(a, splat4(0.0f)), splat4(-0.0f))); }
};

// fmodf(q, m') with q = 0.1 x (10 in) / max(10 d, 1e-4) and m' = max(m, 1e-4), a NaN divisor or
// modulus counting as the floor. The vector form takes r = q - trunc(q / m') m'. The rounded
// quotient is the whole one or, where q / m' lies just below a whole number, one more; then r
// lands within about an ULP of q around 0 where fmodf gives nearly m'. So a group goes through
// fmodf sample by sample where a lane's r lies against the sign of q, within 2^-22 |q| of 0, or
// not below m', or q / m' is no finite number below 2^23; the others are within an ULP of q of
// fmodf.
struct Wrap {
    static constexpr Vector kVector = Vector::kSse2;
    static constexpr float kFloor = 1e-4f;
    static float atLeastFloor(float x) { return x > kFloor ? x : kFloor; }
    static float scalar(float in, float divisor, float modulus) {
        float const q = kSample * (kVolts * in) / atLeastFloor(kVolts * divisor);
        return std::fmod(q, atLeastFloor(modulus));
    }
    static VOK_VEC4_INLINE Float4 vec(Float4 in, Float4 divisor, Float4 modulus) {
        Float4 const floor = splat4(kFloor);
        Float4 const q = splat4(kSample) * (splat4(kVolts) * in) / max4(splat4(kVolts) * divisor, floor);
        Float4 const m = max4(modulus, floor);  // the floor wherever modulus is NaN
        Float4 const ratio = q / m;
        Float4 const r = q - toFloat4(truncToInt4(ratio)) * m;
        Float4 const sign = signOf4(q);
        // |q / m'| >= 2^23 or NaN; |r| >= m' or NaN (an infinite m'); r near 0 (q = 0 excepted,
        // where r is q); r against the sign of q.
        Float4 const outside = or4(or4(notGreater4(splat4(8388608.0f), abs4(ratio)), notGreater4(m, abs4(r))),
                                   or4(less4(abs4(r), abs4(q) * splat4(0x1p-22f)), less4(xor4(r, sign), splat4(0.0f))));
        if (any4(outside)) [[unlikely]] {
            alignas(16) float qs[4], ms[4];
            store4(qs, q);
            store4(ms, m);
            return set4(std::fmod(qs[0], ms[0]), std::fmod(qs[1], ms[1]), std::fmod(qs[2], ms[2]),
                        std::fmod(qs[3], ms[3]));
        }
        return or4(r, sign);  // a zero result takes the sign of q, as fmodf's
    }
};

// Per sample only.

// hi when in > hi, else lo when lo > in, else in: with lo above hi the upper bound wins between
// the two; a NaN input passes.
struct Limit {
    static constexpr Vector kVector = Vector::kNone;
    static float scalar(float in, float lo, float hi) {
        if (in > hi) return hi;
        if (lo > in) return lo;
        return in;
    }
};
// b when b < a (b > a), else a: a NaN on either side gives a.
struct Min {
    static constexpr Vector kVector = Vector::kNone;
    static float scalar(float a, float b) { return b < a ? b : a; }
};
struct Max {
    static constexpr Vector kVector = Vector::kNone;
    static float scalar(float a, float b) { return b > a ? b : a; }
};
struct Invert {
    static constexpr Vector kVector = Vector::kNone;
    static float scalar(float a) { return -a; }
};
// 1.0 (10 V) when c - w < in < c + w, both strict; else (NaN too) 0.0.
struct Within {
    static constexpr Vector kVector = Vector::kNone;
    static float scalar(float in, float c, float w) { return c - w < in && in < c + w ? 1.0f : 0.0f; }
};

// A span sample by sample: out[i] = Op::scalar(in[i]...).
template <class Op, class... In>
void ComputeSpan(int32_t count, float* out, In const*... in) {
    for (int32_t i = 0; i < count; ++i) out[i] = Op::scalar(in[i]...);
}

// A span in groups of four (unaligned loads and stores), the 0 to 3 samples left one by one.
// Four groups at a time where the span allows, and the compiler asked to schedule before
// register allocation: the groups' long dependency chains (the polynomials of Log, Exp, Sin, Cos
// and Pow) then overlap instead of waiting on one another. Scheduling moves no arithmetic, so the
// results are those of one group after another.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC push_options
#pragma GCC optimize("schedule-insns", "sched-pressure")
#endif
template <class Op, class... In>
void ComputeSpan4(int32_t count, float* out, In const*... in) {
    int32_t const grouped = count - count % 4;
    int32_t i = 0;
    for (; i + 16 <= grouped; i += 16) {
        Float4 const r0 = Op::vec(load4(in + i)...);
        Float4 const r1 = Op::vec(load4(in + i + 4)...);
        Float4 const r2 = Op::vec(load4(in + i + 8)...);
        Float4 const r3 = Op::vec(load4(in + i + 12)...);
        store4(out + i, r0);
        store4(out + i + 4, r1);
        store4(out + i + 8, r2);
        store4(out + i + 12, r3);
    }
    for (; i < grouped; i += 4) store4(out + i, Op::vec(load4(in + i)...));
    for (; i < count; ++i) out[i] = Op::scalar(in[i]...);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC pop_options
#endif

// The periodic streaming check: after every span the countdown steps; when it has run out
// (0.15 s of spans of that length, 103 spans of 64 at 44.1 kHz) the next look at the inputs is
// due, and the output is to be declared static when none streams and it is not static already.
// Every batch of events restarts it (the output streams again then).
class PeriodicCheck {
public:
    void setSampleRate(float sampleRate) { sampleRate_ = sampleRate; }
    void restart() { outputStopped_ = false; }
    // True when the output becomes static from the last sample of this span.
    template <class AnyInputStreams>
    bool stopsAfter(int32_t sampleFrames, AnyInputStreams anyInputStreams) {
        if (!countdown_.Due() || sampleFrames < 1) return false;
        countdown_.SetPerSecond(double(sampleRate_) * 0.15, sampleFrames);
        if (outputStopped_ || anyInputStreams()) return false;
        outputStopped_ = true;
        return true;
    }

private:
    SleepCountdown countdown_;   // spans until the next look
    bool outputStopped_ = false;  // declared static, and no batch of events since
    float sampleRate_ = 0.0f;
};

}  // namespace vok::audio_math

// The skeleton of all nineteen: Inputs audio inputs and Out, declared by the layouts below; the
// routine chosen in open; the streaming policy the operation's vector routine implies.
template <class Op, int32_t Inputs>
class AudioMath : public MpBase {
public:
    static constexpr bool kPeriodicCheck = Op::kVector != vok::audio_math::Vector::kNone;

    explicit AudioMath(gmpi::IMpUnknown* host) : MpBase(host) {}

    // Periodic-check modules: reads the sample rate and fixes the routine for the instance's
    // life, the vector one where the processor has the operation's feature.
    int32_t open() override;
    // Periodic check: the output streams again from here. Otherwise: the output streams, and the
    // module stays awake, exactly while an input streams.
    void onSetPins() override;

    void subProcess(int32_t bufferOffset, int32_t sampleFrames);
    void subProcessVector(int32_t bufferOffset, int32_t sampleFrames);  // SSE or SSE2

    bool usesVectorRoutine() const { return vector_; }

protected:
    // Declares the inputs (in the operation's operand order) and Out at their pin indices; the
    // layouts call it with their pin enum.
    void declarePins(std::array<int32_t, Inputs> const& inputs, int32_t out);

private:
    template <size_t... I>
    void compute(std::index_sequence<I...>, bool vector, int32_t bufferOffset, int32_t sampleFrames);
    bool anyInputStreams() const;
    // After every span: the periodic check's step.
    void afterSpan(int32_t bufferOffset, int32_t sampleFrames);

    std::array<AudioInPin, size_t(Inputs)> In;
    AudioOutPin Out;
    vok::audio_math::PeriodicCheck check_;  // periodic-check modules only
    bool vector_ = false;
};

// The layouts: which pin is which.
template <class Op>
class AudioMathOneInput : public AudioMath<Op, 1> {
public:
    enum Pin : int32_t { kIn, kOut, kPinCount };
    explicit AudioMathOneInput(gmpi::IMpUnknown* host) : AudioMath<Op, 1>(host) { this->declarePins({kIn}, kOut); }
};

template <class Op>
class AudioMathTwoInputs : public AudioMath<Op, 2> {
public:
    enum Pin : int32_t { kA, kB, kOut, kPinCount };
    explicit AudioMathTwoInputs(gmpi::IMpUnknown* host) : AudioMath<Op, 2>(host) { this->declarePins({kA, kB}, kOut); }
};

// Min and Max: the output first, as in their other flavours.
template <class Op>
class AudioMathOutputFirst : public AudioMath<Op, 2> {
public:
    enum Pin : int32_t { kOut, kA, kB, kPinCount };
    explicit AudioMathOutputFirst(gmpi::IMpUnknown* host) : AudioMath<Op, 2>(host) { this->declarePins({kA, kB}, kOut); }
};

// In and two parameters; each module names the parameters in its own enum.
template <class Op>
class AudioMathWithParameters : public AudioMath<Op, 3> {
public:
    enum Layout : int32_t { kInPin, kFirstParameter, kSecondParameter, kOutPin, kLayoutPinCount };
    explicit AudioMathWithParameters(gmpi::IMpUnknown* host) : AudioMath<Op, 3>(host) {
        this->declarePins({kInPin, kFirstParameter, kSecondParameter}, kOutPin);
    }
};

// The modules under their catalogue names.
class SemAudioMathSubtract final : public AudioMathTwoInputs<vok::audio_math::Subtract> {
public:
    using AudioMathTwoInputs::AudioMathTwoInputs;
};
class SemAudioMathMultiply final : public AudioMathTwoInputs<vok::audio_math::Multiply> {
public:
    using AudioMathTwoInputs::AudioMathTwoInputs;
};
class SemAudioMathDivide final : public AudioMathTwoInputs<vok::audio_math::Divide> {
public:
    using AudioMathTwoInputs::AudioMathTwoInputs;
};
class SemAudioMathPow final : public AudioMathTwoInputs<vok::audio_math::Pow> {
public:
    using AudioMathTwoInputs::AudioMathTwoInputs;
};
class SemAudioMathLog final : public AudioMathOneInput<vok::audio_math::Log> {
public:
    using AudioMathOneInput::AudioMathOneInput;
};
class SemAudioMathExp final : public AudioMathOneInput<vok::audio_math::Exp> {
public:
    using AudioMathOneInput::AudioMathOneInput;
};
class SemAudioMathSin final : public AudioMathOneInput<vok::audio_math::Sin> {
public:
    using AudioMathOneInput::AudioMathOneInput;
};
class SemAudioMathCos final : public AudioMathOneInput<vok::audio_math::Cos> {
public:
    using AudioMathOneInput::AudioMathOneInput;
};
class SemAudioMathSqrt final : public AudioMathOneInput<vok::audio_math::Sqrt> {
public:
    using AudioMathOneInput::AudioMathOneInput;
};
class SemAudioMathFloor final : public AudioMathOneInput<vok::audio_math::Floor> {
public:
    using AudioMathOneInput::AudioMathOneInput;
};
class SemAudioMathCeil final : public AudioMathOneInput<vok::audio_math::Ceil> {
public:
    using AudioMathOneInput::AudioMathOneInput;
};
class SemAudioMathNearest final : public AudioMathOneInput<vok::audio_math::Nearest> {
public:
    using AudioMathOneInput::AudioMathOneInput;
};
class SemAudioMathAbs final : public AudioMathOneInput<vok::audio_math::Abs> {
public:
    using AudioMathOneInput::AudioMathOneInput;
};
class SemAudioMathWrap final : public AudioMathWithParameters<vok::audio_math::Wrap> {
public:
    enum Pin : int32_t { kIn = kInPin, kDivisor = kFirstParameter, kModulus = kSecondParameter, kOut = kOutPin, kPinCount = kLayoutPinCount };
    using AudioMathWithParameters::AudioMathWithParameters;
};
class SemAudioMathLimit final : public AudioMathWithParameters<vok::audio_math::Limit> {
public:
    enum Pin : int32_t { kIn = kInPin, kLow = kFirstParameter, kHigh = kSecondParameter, kOut = kOutPin, kPinCount = kLayoutPinCount };
    using AudioMathWithParameters::AudioMathWithParameters;
};
class SemAudioMathMin final : public AudioMathOutputFirst<vok::audio_math::Min> {
public:
    using AudioMathOutputFirst::AudioMathOutputFirst;
};
class SemAudioMathMax final : public AudioMathOutputFirst<vok::audio_math::Max> {
public:
    using AudioMathOutputFirst::AudioMathOutputFirst;
};
class SemAudioMathInvert final : public AudioMathOneInput<vok::audio_math::Invert> {
public:
    using AudioMathOneInput::AudioMathOneInput;
};
class SemAudioMathWithin final : public AudioMathWithParameters<vok::audio_math::Within> {
public:
    enum Pin : int32_t { kIn = kInPin, kCentre = kFirstParameter, kWidth = kSecondParameter, kOut = kOutPin, kPinCount = kLayoutPinCount };
    using AudioMathWithParameters::AudioMathWithParameters;
};
