/*
 * Maps the shaper's controls to follower and filter coefficients and runs the shaper. onControls
 * converts only the pins that changed. render copies those values and the follower states into
 * locals, runs every sample through four peak followers and a one-pole tone filter, and writes the
 * states back, so blocks join without a seam. Only its full form converts tone and level per
 * sample.
 */
#include "modules/sound/transient.h"

#include <cmath>

#include "foundation/curves.h"
#include "foundation/numeric.h"

namespace vok {

TransientPair TransientAttack(float amount) {
    float const p = SafeClamp(amount + 0.5f, 0, 1);
    // Above p = 0.5 the second attack follower slows, down to A2 = 1e-4 at p = 1, so e1 - e2 rises
    // at onsets. Below it the first follower slows instead, to A1 = 1e-4 at p = 0, and e1 - e2
    // turns negative.
    if (p > 0.5f) return {0.031622775f, std::pow(10.0f, 1.0f - 5.0f * p)};
    return {std::pow(10.0f, 5.0f * p - 4.0f), 0.031622775f};
}

TransientPair TransientSustain(float amount) {
    float const p = SafeClamp(amount + 0.5f, 0, 1);
    // Above p = 0.5, e4 releases faster (R4 = 1 - 10^-3.15 at p = 1), so e3 - e4 stays positive on
    // tails. Below it, e3 releases faster (R3 = 1 - 10^-3.15 at p = 0), making it negative.
    if (p > 0.5f) return {0.99996835f, 1.0f - std::pow(10.0f, 2.7f * p - 5.85f)};
    return {1.0f - std::pow(10.0f, -2.7f * p - 3.15f), 1.0f - 3.1622778e-5f};
}

// v = 0 gives 0.99 and v = 1 gives 1 - 1e-6, so a higher setting holds the attack peaks longer.
float TransientAttackRelease(float v) { return 1.0f - std::pow(10.0f, SafeClamp(v, 0, 1) * -4.0f - 2.0f); }

// v = 0 gives 1, so e3 and e4 jump to each new peak; v = 1 gives 1e-4.
float TransientSustainAttack(float v) { return std::pow(10.0f, SafeClamp(v, 0, 1) * -4.0f); }

TransientTone TransientToneCoefficients(float tone) {
    float const p = SafeClamp(tone, 0, 1);
    // At tone 1, k1 = -0.8, k2 = 0.2 and k3 = 1, so at DC k3 x + y = x - 0.8x / 0.8 = 0, a
    // high-pass. At tone 0, k1 = 0.1 and k2 = 0.9, a low-pass with unit DC gain. At 0.5, k1 = 1
    // and k2 = 0 pass x unchanged.
    if (p > 0.5f) {
        float const k1 = 0.8f - 1.6f * p;
        return {k1, k1 + 1.0f, 1.0f};
    }
    float const k1 = 1.8f * p + 0.1f;
    return {k1, 1.0f - k1, 0.0f};
}

}  // namespace vok

SemTransient::SemTransient(gmpi::IMpUnknown* host) : Effect(host) {
    initializePin(kInput, Input);
    initializePin(kOn, On);
    initializePin(kAttack, Attack);
    initializePin(kSustain, Sustain);
    initializePin(kAttackRelease, AttackRelease);
    initializePin(kSustainAttack, SustainAttack);
    initializePin(kTone, Tone);
    initializePin(kLevel, Level);
    initializePin(kOutput, Output);
    initializePin(kModulation, Modulation);
    onPin(On);
    path(Input, Output);
    sideOutput(Modulation);
    controls({&Tone, &Level});
    setSettleThreshold(vok::kTransientSettled);
}

void SemTransient::onOpen() {
    y_ = e1_ = e2_ = e3_ = e4_ = 0.0f;
    vok::VuravidarCurve::BuildTableDbAdj();
}

void SemTransient::onControls() {
    if (Attack.isUpdated()) attack_ = vok::TransientAttack(Attack.getValue());
    if (Sustain.isUpdated()) sustain_ = vok::TransientSustain(Sustain.getValue());
    if (AttackRelease.isUpdated()) r12_ = vok::TransientAttackRelease(AttackRelease.getValue());
    if (SustainAttack.isUpdated()) a34_ = vok::TransientSustainAttack(SustainAttack.getValue());
    if (Tone.isUpdated()) tone_ = vok::TransientToneCoefficients(Tone.getValue());
    if (Level.isUpdated()) level_ = vok::LevelGain(Level.getValue());
}

namespace {
// A peak follower: up by `up` of the distance, or down by the factor `down`.
inline float Follow(float e, float a, float up, float down) { return a > e ? e + (a - e) * up : e * down; }
}  // namespace

template <bool kFull>
void SemTransient::render(int32_t first, int32_t count) {
    using namespace vok;
    float const* in = Input.getBuffer() + first;
    float const* toneIn = Tone.getBuffer() + first;
    float const* levelIn = Level.getBuffer() + first;
    float* out = Output.getBuffer() + first;
    float* modulation = Modulation.getBuffer() + first;

    float const a1 = attack_.first, a2 = attack_.second, r12 = r12_;
    float const r3 = sustain_.first, r4 = sustain_.second, a34 = a34_;
    TransientTone tone = tone_;
    float level = level_;
    float y = y_, e1 = e1_, e2 = e2_, e3 = e3_, e4 = e4_;
    for (int32_t i = 0; i < count; ++i) {
        if constexpr (kFull) {
            tone = toneHeld_(toneIn[i], TransientToneCoefficients);
            level = levelHeld_(levelIn[i], LevelGain);
        }
        float const x = in[i];
        float const a = std::fabs(x);
        e1 = Follow(e1, a, a1, r12);
        y = y * tone.k2 + tone.k1 * x;
        e2 = Follow(e2, a, a2, r12);
        e3 = Follow(e3, a, a34, r3);
        e4 = Follow(e4, a, a34, r4);
        // When each pair's followers move alike, d is 0 and the output is x times level.
        float const d = e1 - e2 + e3 - e4;
        out[i] = (x + (tone.k3 * x + y) * d) * level;
        modulation[i] = d;
    }
    bool const finite = std::isfinite(y) && std::isfinite(e1) && std::isfinite(e2) && std::isfinite(e3) && std::isfinite(e4);
    // The negated test also catches a NaN e1; once e1 falls below kEffectTiny, or any state is
    // non-finite, all five states restart from 0.
    if (!(e1 >= kEffectTiny) || !finite) y = e1 = e2 = e3 = e4 = 0.0f;
    y_ = y;
    e1_ = e1;
    e2_ = e2;
    e3_ = e3;
    e4_ = e4;
    // The plain routine then continues from the last tone and level the full routine converted.
    if constexpr (kFull) {
        tone_ = tone;
        level_ = level;
    }
}

template void SemTransient::render<true>(int32_t, int32_t);
template void SemTransient::render<false>(int32_t, int32_t);
