/*
 * Runs a mono de-esser whose controls arrive as audio-rate pins. onOpen builds both lookup tables
 * ahead of the audio. onControls converts only updated pin values into the cached threshold_,
 * split_, band_ and level_ members, and render<false> uses those cached values. render<true>
 * instead converts each sample through a HeldConversion and writes the last results back. Filter
 * and envelope states live in members between blocks and are loaded into locals for each span.
 */
#include "modules/sound/deess.h"

#include <array>
#include <cmath>

#include "foundation/curves.h"
#include "foundation/numeric.h"

namespace vok {

namespace {
constexpr float kAttack = 0.01f;
constexpr float kRelease = 0.992f;
}  // namespace

float const* DeessThresholdTable() {
    static std::array<float, kDeessThresholdEntries> const table = [] {
        std::array<float, kDeessThresholdEntries> t{};
        for (int32_t i = 0; i < kDeessThresholdEntries; ++i)
            t[size_t(i)] = std::pow(10.0f, float(i) * 0.001953125f * 3.0f - 3.0f);
        return t;
    }();
    return table.data();
}

float DeessThreshold(float v) { return DeessThresholdTable()[UnitToIndex(v, kDeessThresholdEntries)]; }

float DeessSplit(float v) {
    float const c = SafeClamp(v, 0, 1);
    // v = 0 gives 0.05, 0.5 gives 0.285, and 1 gives 0.99.
    return 0.94f * c * c + 0.05f;
}

}  // namespace vok

SemDeess::SemDeess(gmpi::IMpUnknown* host) : Effect(host) {
    initializePin(kInput, Input);
    initializePin(kOn, On);
    initializePin(kThreshold, Threshold);
    initializePin(kSplit, Split);
    initializePin(kSensitivity, Sensitivity);
    initializePin(kLevel, Level);
    initializePin(kOutput, Output);
    onPin(On);
    path(Input, Output);
    controls({&Threshold, &Split, &Sensitivity, &Level});
}

void SemDeess::onOpen() {
    // Building both tables here keeps their one-time construction out of render.
    vok::VuravidarCurve::BuildTableDbAdj();
    vok::DeessThresholdTable();
}

void SemDeess::onControls() {
    if (Threshold.isUpdated()) threshold_ = vok::DeessThreshold(Threshold.getValue());
    if (Split.isUpdated()) split_ = vok::DeessSplit(Split.getValue());
    if (Sensitivity.isUpdated()) band_ = vok::LevelGain(Sensitivity.getValue());
    if (Level.isUpdated()) level_ = vok::LevelGain(Level.getValue());
}

template <bool kFull>
void SemDeess::render(int32_t first, int32_t count) {
    using namespace vok;
    float const* in = Input.getBuffer() + first;
    float const* thresholdIn = Threshold.getBuffer() + first;
    float const* splitIn = Split.getBuffer() + first;
    float const* bandIn = Sensitivity.getBuffer() + first;
    float const* levelIn = Level.getBuffer() + first;
    float* out = Output.getBuffer() + first;

    float lp1 = lp1_, lp2 = lp2_, env = envelope_;
    float threshold = threshold_, a = split_, bandGain = band_, level = level_;
    for (int32_t i = 0; i < count; ++i) {
        if constexpr (kFull) {
            threshold = thresholdHeld_(thresholdIn[i], DeessThreshold);
            a = splitHeld_(splitIn[i], DeessSplit);
            bandGain = bandHeld_(bandIn[i], LevelGain);
            level = levelHeld_(levelIn[i], LevelGain);
        }
        float const h = in[i] * 0.5f;
        lp1 = a * h + (1.0f - a) * lp1;
        float const r = h - lp1;
        lp2 = a * r + (1.0f - a) * lp2;
        // lp1 + lp2 + (r - lp2) equals h, so a band left untouched at gain 1 restores the halved
        // input exactly.
        float band = (r - lp2) * bandGain;
        // Only a band above the envelope raises it, by 1% of the gap; a smaller or negative band
        // lets it decay by 0.992 per sample.
        env = band > env ? env + (band - env) * kAttack : env * kRelease;
        // Example: an envelope of 0.2 over a threshold of 0.1 halves the band.
        if (env > threshold) band = band * threshold / env;
        out[i] = (lp1 + lp2 + band) * level;
    }
    // Both low-pass states are dropped together once lp1 has decayed below kEffectTiny.
    if (std::fabs(lp1) < kEffectTiny) lp1 = lp2 = 0.0f;
    env = FlushTiny(env);
    if (!(std::isfinite(lp1) && std::isfinite(lp2) && std::isfinite(env))) lp1 = lp2 = env = 0.0f;  // after a non-finite input
    lp1_ = lp1;
    lp2_ = lp2;
    envelope_ = env;
    // render<false> leaves the cached values as onControls set them.
    if constexpr (kFull) {
        split_ = a;
        threshold_ = threshold;
        band_ = bandGain;
        level_ = level;
    }
}

template void SemDeess::render<true>(int32_t, int32_t);
template void SemDeess::render<false>(int32_t, int32_t);
