/*
 * Turns a position pin into a pair of gains through a shared law object and renders them for two
 * modules. SemPan splits one signal into left and right, and SemMix blends two inputs into one
 * output. CrossfadeLaw holds the law, the curve it reads and two stored gains. onSetPins updates
 * the law, decides whether the outputs stream, and picks one of four routines through PickRoutine.
 * The linear and curve routines recompute the gains per sample from the streaming position, using
 * SSE2 on blocks of four where available and a scalar loop for the rest; the fixed routine applies
 * the stored gains to the whole block.
 */
#include "modules/sound/pan_mix.h"

#include <algorithm>
#include <cstring>

#include "foundation/curves.h"
#include "modules/sound/gain_blocks.h"

namespace vok {

void CrossfadeLaw::SetLaw(int32_t law, bool useCustom, MpBlob const& blob) {
    // Out-of-range law values are pulled to the nearest end of kLinear..kSquareRoot.
    law_ = std::clamp(law, kLinear, kSquareRoot);
    useCustom_ = useCustom;
    // A custom blob replaces the built-in tables; otherwise kSine reads LookupTableSin and every
    // other law, linear included, reads LookupTableSqr, so the linear law also has a curve for
    // Pick's validity check.
    if (useCustom_)
        curve_.UseCustom(blob);
    else
        curve_.UseTable(law_ == kSine ? VuravidarCurve::LookupTableSin : VuravidarCurve::LookupTableSqr);
}

void CrossfadeLaw::SetGains(float x) {
    // Linear law: x = 0.25 gives gain1 = 0.25 and gain2 = 0.75. A curve law whose curve is not
    // valid keeps the previous gains.
    if (Linear()) {
        gain1 = x;
        gain2 = 1.0f - x;
    } else if (curve_.Valid()) {
        CurveGains(x, gain1, gain2);
    }
}

void CrossfadeLaw::Update(bool lawChanged, bool gainsChanged, int32_t law, bool useCustom, MpBlob const& blob, float x) {
    if (lawChanged) SetLaw(law, useCustom, blob);
    // A law change also recomputes the gains, because the same x gives different gains under
    // another law.
    if (lawChanged || gainsChanged) SetGains(x);
}

CrossfadeLaw::Routine CrossfadeLaw::Pick(bool positionStreams) const {
    // An invalid curve silences the module under every law, linear included, because this check
    // comes first.
    if (!curve_.Valid()) return Routine::kSilent;
    // A still position uses the stored gains for the whole block.
    if (!positionStreams) return Routine::kFixed;
    return Linear() ? Routine::kLinear : Routine::kCurve;
}

}  // namespace vok

namespace {

using vok::CrossfadeLaw;

// Works for any module that has the four subProcess names; SemPan and SemMix both do.
template <class Module>
void PickRoutine(Module& module, CrossfadeLaw const& law, bool positionStreams) {
    switch (law.Pick(positionStreams)) {
        case CrossfadeLaw::Routine::kSilent: module.setSubProcess(&Module::subProcessSilent); break;
        case CrossfadeLaw::Routine::kLinear: module.setSubProcess(&Module::subProcessLinear); break;
        case CrossfadeLaw::Routine::kCurve: module.setSubProcess(&Module::subProcessCurve); break;
        case CrossfadeLaw::Routine::kFixed: module.setSubProcess(&Module::subProcessFixed); break;
    }
}

void Zero(float* out, int32_t count) { std::memset(out, 0, size_t(count) * sizeof(float)); }

#if defined(__SSE2__)
// The curve's gains at four fractions x (g1) and 1 - x (g2): CurveGains of each.
void CurveGains4(vok::ResponseCurve const& curve, __m128 x, __m128& g1, __m128& g2) {
    // The first lookup gives g1 at x and the second gives g2 at the mirrored 1 - x, so x = 0.25
    // reads the curve at 0.25 and at 0.75.
    alignas(16) int32_t index[4];
    vok::CurveIndex4(x, curve.Last(), index);
    g1 = vok::Gather4(curve.Points(), index);
    vok::CurveIndex4(_mm_sub_ps(_mm_set1_ps(1.0f), x), curve.Last(), index);
    g2 = vok::Gather4(curve.Points(), index);
}

// 1 for a nonzero range and 0.5 for range 0; Fraction4 combines this base with each position.
__m128 Base4(int32_t range) { return _mm_set1_ps(range != 0 ? 1.0f : 0.5f); }
#endif

// Both built-in tables are built in each module's open, before SetLaw can point the curve at them.
void BuildTables() {
    vok::VuravidarCurve::BuildTableSqr();
    vok::VuravidarCurve::BuildTableSin();
}

}  // namespace

// ---------------------------------------------------------------------------------------
// SemPan

SemPan::SemPan(gmpi::IMpUnknown* host) : MpBase(host) {
    initializePin(kSignal, Signal);
    initializePin(kPosition, Position);
    initializePin(kRange, Range);
    initializePin(kLaw, Law);
    initializePin(kLeft, Left);
    initializePin(kRight, Right);
    initializePin(kUseCurve, UseCurve);
    initializePin(kCurve, Curve);
}

int32_t SemPan::open() {
    BuildTables();
    // Plays silence until the first onSetPins picks a routine.
    setSubProcess(&SemPan::subProcessSilent);
    return MpBase::open();
}

void SemPan::onSetPins() {
    // The fraction comes from the position's current value and the range, so the stored gains
    // follow the latest position even when it does not stream.
    law_.Update(Law.isUpdated() || UseCurve.isUpdated() || Curve.isUpdated(),
                Position.isUpdated() || Range.isUpdated(), Law, UseCurve, Curve,
                CrossfadeLaw::Fraction(Position.getValue(), Range));
    // A constant signal other than 0 still follows a moving position.
    bool const streaming = Signal.isStreaming() || (Position.isStreaming() && Signal.getValue() != 0.0f);
    Left.setStreaming(streaming);
    Right.setStreaming(streaming);
    // When neither condition holds, both outputs are constant, so the module sleeps.
    setSleep(!streaming);
    // A streaming position selects a per-sample routine; a still one uses the stored gains.
    PickRoutine(*this, law_, Position.isStreaming());
}

void SemPan::subProcessLinear(int32_t bufferOffset, int32_t sampleFrames) {
    float const* signal = Signal.getBuffer() + bufferOffset;
    float const* position = Position.getBuffer() + bufferOffset;
    float* left = Left.getBuffer() + bufferOffset;
    float* right = Right.getBuffer() + bufferOffset;
    int32_t const range = Range;
    int32_t i = 0;
#if defined(__SSE2__)
    __m128 const base = Base4(range), one = _mm_set1_ps(1.0f);
    // Whole blocks of four go through SSE2 and the loop below takes the rest: 10 frames give two
    // blocks and 2 scalar samples, or all 10 scalar without SSE2.
    for (; i + 4 <= sampleFrames; i += 4) {
        __m128 const x = vok::Fraction4(base, _mm_loadu_ps(position + i)), s = _mm_loadu_ps(signal + i);
        _mm_storeu_ps(left + i, _mm_mul_ps(s, x));
        _mm_storeu_ps(right + i, _mm_mul_ps(s, _mm_sub_ps(one, x)));
    }
#endif
    for (; i < sampleFrames; ++i) {
        float const x = CrossfadeLaw::Fraction(position[i], range);
        // Left receives x of the signal and right 1 - x, so x = 1 sends everything to the left
        // output.
        left[i] = signal[i] * x;
        right[i] = signal[i] * (1.0f - x);
    }
}

void SemPan::subProcessCurve(int32_t bufferOffset, int32_t sampleFrames) {
    float const* signal = Signal.getBuffer() + bufferOffset;
    float const* position = Position.getBuffer() + bufferOffset;
    float* left = Left.getBuffer() + bufferOffset;
    float* right = Right.getBuffer() + bufferOffset;
    int32_t const range = Range;
    int32_t i = 0;
#if defined(__SSE2__)
    __m128 const base = Base4(range);
    for (; i + 4 <= sampleFrames; i += 4) {
        __m128 g1, g2;
        // Each lane's gains come from the curve at its fraction and at the mirrored fraction.
        CurveGains4(law_.Curve(), vok::Fraction4(base, _mm_loadu_ps(position + i)), g1, g2);
        __m128 const s = _mm_loadu_ps(signal + i);
        _mm_storeu_ps(left + i, _mm_mul_ps(s, g1));
        _mm_storeu_ps(right + i, _mm_mul_ps(s, g2));
    }
#endif
    // The scalar loop covers the samples left after the SSE2 blocks, or the whole block without
    // SSE2.
    float g1, g2;
    for (; i < sampleFrames; ++i) {
        law_.CurveGains(CrossfadeLaw::Fraction(position[i], range), g1, g2);
        left[i] = signal[i] * g1;
        right[i] = signal[i] * g2;
    }
    // The last sample's gains are kept.
    if (sampleFrames > 0)
        law_.CurveGains(CrossfadeLaw::Fraction(position[sampleFrames - 1], range), law_.gain1, law_.gain2);
}

void SemPan::subProcessFixed(int32_t bufferOffset, int32_t sampleFrames) {
    // gain1 scales the signal into the left output and gain2 into the right, using the gains from
    // SetGains or from the curve routine's last sample.
    vok::ScaleBlockTwice(Signal.getBuffer() + bufferOffset, law_.gain1, Left.getBuffer() + bufferOffset, law_.gain2,
                         Right.getBuffer() + bufferOffset, sampleFrames);
}

void SemPan::subProcessSilent(int32_t bufferOffset, int32_t sampleFrames) {
    // Both outputs are zeroed, which is what an invalid curve calls for.
    Zero(Left.getBuffer() + bufferOffset, sampleFrames);
    Zero(Right.getBuffer() + bufferOffset, sampleFrames);
}

// ---------------------------------------------------------------------------------------
// SemMix

SemMix::SemMix(gmpi::IMpUnknown* host) : MpBase(host) {
    initializePin(kInputA, InputA);
    initializePin(kInputB, InputB);
    initializePin(kPosition, Position);
    initializePin(kRange, Range);
    initializePin(kLaw, Law);
    initializePin(kOutput, Output);
    initializePin(kUseCurve, UseCurve);
    initializePin(kCurve, Curve);
}

int32_t SemMix::open() {
    BuildTables();
    // Plays silence until the first onSetPins picks a routine.
    setSubProcess(&SemMix::subProcessSilent);
    return MpBase::open();
}

void SemMix::onSetPins() {
    law_.Update(Law.isUpdated() || UseCurve.isUpdated() || Curve.isUpdated(),
                Position.isUpdated() || Range.isUpdated(), Law, UseCurve, Curve,
                CrossfadeLaw::Fraction(Position.getValue(), Range));
    // Constant inputs still follow a moving position unless both are 0.
    bool const silentInputs = InputA.getValue() == 0.0f && InputB.getValue() == 0.0f;
    // For example, two constant zero inputs with a moving position give a constant zero, so the
    // output does not stream and the module sleeps.
    bool const streaming =
        InputA.isStreaming() || InputB.isStreaming() || (Position.isStreaming() && !silentInputs);
    Output.setStreaming(streaming);
    setSleep(!streaming);
    // A streaming position selects a per-sample routine; a still one uses the stored gains.
    PickRoutine(*this, law_, Position.isStreaming());
}

void SemMix::subProcessLinear(int32_t bufferOffset, int32_t sampleFrames) {
    float const* a = InputA.getBuffer() + bufferOffset;
    float const* b = InputB.getBuffer() + bufferOffset;
    float const* position = Position.getBuffer() + bufferOffset;
    float* out = Output.getBuffer() + bufferOffset;
    int32_t const range = Range;
    int32_t i = 0;
#if defined(__SSE2__)
    __m128 const base = Base4(range), one = _mm_set1_ps(1.0f);
    for (; i + 4 <= sampleFrames; i += 4) {
        // Each lane computes a * x + b * (1 - x), so x = 1 passes only input A and x = 0 only
        // input B.
        __m128 const x = vok::Fraction4(base, _mm_loadu_ps(position + i));
        _mm_storeu_ps(out + i, _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(a + i), x),
                                          _mm_mul_ps(_mm_loadu_ps(b + i), _mm_sub_ps(one, x))));
    }
#endif
    for (; i < sampleFrames; ++i) {
        float const x = CrossfadeLaw::Fraction(position[i], range);
        out[i] = a[i] * x + b[i] * (1.0f - x);
    }
}

void SemMix::subProcessCurve(int32_t bufferOffset, int32_t sampleFrames) {
    float const* a = InputA.getBuffer() + bufferOffset;
    float const* b = InputB.getBuffer() + bufferOffset;
    float const* position = Position.getBuffer() + bufferOffset;
    float* out = Output.getBuffer() + bufferOffset;
    int32_t const range = Range;
    int32_t i = 0;
#if defined(__SSE2__)
    __m128 const base = Base4(range);
    for (; i + 4 <= sampleFrames; i += 4) {
        __m128 g1, g2;
        // Input A is weighted by the curve at x and input B by the curve at 1 - x.
        CurveGains4(law_.Curve(), vok::Fraction4(base, _mm_loadu_ps(position + i)), g1, g2);
        _mm_storeu_ps(out + i, _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(a + i), g1), _mm_mul_ps(_mm_loadu_ps(b + i), g2)));
    }
#endif
    // The scalar loop covers the samples left after the SSE2 blocks, or the whole block without
    // SSE2.
    float g1, g2;
    for (; i < sampleFrames; ++i) {
        law_.CurveGains(CrossfadeLaw::Fraction(position[i], range), g1, g2);
        out[i] = a[i] * g1 + b[i] * g2;
    }
    // The last sample's gains are kept.
    if (sampleFrames > 0)
        law_.CurveGains(CrossfadeLaw::Fraction(position[sampleFrames - 1], range), law_.gain1, law_.gain2);
}

void SemMix::subProcessFixed(int32_t bufferOffset, int32_t sampleFrames) {
    // Each output sample is A times gain1 plus B times gain2, with the gains fixed for the block.
    vok::CrossfadeBlock(InputA.getBuffer() + bufferOffset, law_.gain1, InputB.getBuffer() + bufferOffset, law_.gain2,
                        Output.getBuffer() + bufferOffset, sampleFrames);
}

void SemMix::subProcessSilent(int32_t bufferOffset, int32_t sampleFrames) {
    // Zeroes the output, which is what an invalid curve calls for.
    Zero(Output.getBuffer() + bufferOffset, sampleFrames);
}
