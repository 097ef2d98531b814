/*
 * Implements a stereo detuner on a shared ring, plus the table and helper functions it and the
 * unison use. onOpen sizes the ring and window buffers to 4096 floats and fills the first 256
 * window entries. onControls caches the pitch step and gains, and refills the window only when its
 * size changes. render writes the mixed input into the ring and reads it back through two heads,
 * keeping the write index and head positions in members between blocks. reach bounds the ring
 * entries that the quiet test and the sleep-time clearing look at.
 */
#include "modules/sound/detune.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "foundation/curves.h"

namespace vok {

namespace {

// 1.0594631^(i x 0.005859375): i x 3/512 semitones.
std::array<float, 512> const& Pow3Table() {
    static std::array<float, 512> const table = [] {
        std::array<float, 512> t{};
        // 1.0594631 is the equal-tempered semitone ratio; i = 511 is 2.994 semitones, a ratio of
        // 1.1888.
        for (size_t i = 0; i < t.size(); ++i) t[i] = float(std::pow(double(1.0594631f), double(i) * 0.005859375));
        return t;
    }();
    return table;
}

}  // namespace

float DetuneRatio(float detune) {
    float const d = SafeClamp(detune, 0, 1);
    // The cube gives fine steps near 0: d = 0.5 gives 0.125 x 511 ≈ 63.9, which is entry 64, or
    // 0.375 semitones.
    return Pow3Table()[size_t(UnitToIndex(double(d * d * d), 512))];
}

PitchStep DetuneStep(float detune) {
    float const ratio = DetuneRatio(detune);
    return {ratio, 1.0f / ratio};
}

// v = 0.5 gives index 2, so W = 1 << 10 = 1024.
int32_t PitchWindowSize(float window) { return int32_t(1) << (8 + UnitToIndex(double(window), 5)); }

void FillHann(float* table, int32_t n) {
    if (table == nullptr) return;
    // Entry 0 is 0 and entry n/2 is 1.
    for (int32_t i = 0; i < n; ++i) table[i] = float(0.5 - 0.5 * std::cos(double(i) * 6.28318530718 / double(n)));
}

WetDry PitchGains(float mix, float level) {
    float const m = SafeClamp(mix, 0, 1);
    float const g = LevelGain(level);
    // m = 0 gives the dry gain g alone, m = 1 gives the wet gain g alone, and m = 0.5 gives 0.75 g
    // for each.
    return {g * m * (2.0f - m), g * (1.0f - m * m)};
}

bool AllFinite(float const* samples, int32_t count) {
    for (int32_t i = 0; i < count; ++i)
        if (!std::isfinite(samples[i])) return false;
    return true;
}

bool RingQuietBelow(EffectBuffer const& ring, int32_t reach, float threshold) {
    return !AnyAbove(ring.Data(), std::clamp(reach, 0, ring.Size()), threshold);
}

void ClearRingFrom(EffectBuffer& ring, int32_t reach) {
    int32_t const from = std::clamp(reach, 0, ring.Size());
    if (from < ring.Size()) std::memset(ring.Data() + from, 0, size_t(ring.Size() - from) * sizeof(float));
}

}  // namespace vok

SemDetune::SemDetune(gmpi::IMpUnknown* host) : Effect(host) {
    initializePin(kLeft, Left);
    initializePin(kRight, Right);
    initializePin(kOn, On);
    initializePin(kDetune, Detune);
    initializePin(kWindow, Window);
    initializePin(kMix, Mix);
    initializePin(kLevel, Level);
    initializePin(kOutLeft, OutLeft);
    initializePin(kOutRight, OutRight);
    onPin(On);
    path(Left, OutLeft);
    path(Right, OutRight);
    controls({&Detune, &Window, &Mix, &Level});
}

void SemDetune::onOpen() {
    vok::VuravidarCurve::BuildTableDbAdj();
    vok::DetuneRatio(0.0f);  // the ratio table, before the audio starts
    // Both buffers get 4096 floats, enough for the largest window; only the first size_ window
    // entries are filled.
    ring_.Resize(vok::kPitchRing);
    window_.Resize(vok::kPitchRing);
    size_ = vok::kPitchWindowStart;
    vok::FillHann(window_.Data(), size_);
    write_ = 0;
    left_ = right_ = 0.0f;
}

void SemDetune::onControls() {
    if (Detune.isUpdated()) step_ = vok::DetuneStep(Detune.getValue());
    if (Mix.isUpdated() || Level.isUpdated()) gains_ = vok::PitchGains(Mix.getValue(), Level.getValue());
    if (Window.isUpdated()) {
        int32_t const size = vok::PitchWindowSize(Window.getValue());
        // The heads read only the first W window entries through the mask, so the table needs
        // refilling only when W changes.
        if (size != size_) {
            size_ = size;
            vok::FillHann(window_.Data(), size_);
        }
    }
}

template <bool kFull>
void SemDetune::render(int32_t first, int32_t count) {
    using namespace vok;
    float const* inL = Left.getBuffer() + first;
    float const* inR = Right.getBuffer() + first;
    float const* detune = Detune.getBuffer() + first;
    float const* mixIn = Mix.getBuffer() + first;
    float const* levelIn = Level.getBuffer() + first;
    float* outL = OutLeft.getBuffer() + first;
    float* outR = OutRight.getBuffer() + first;
    float* ring = ring_.Data();
    float const* window = window_.Data();
    PitchStep step = step_;
    WetDry gains = gains_;
    if (ring == nullptr || window == nullptr) {  // no ring could be had: the dry signal alone
        for (int32_t i = 0; i < count; ++i) {
            if constexpr (kFull) gains = PitchGains(mixIn[i], levelIn[i]);
            outL[i] = inL[i] * gains.dry;
            outR[i] = inR[i] * gains.dry;
        }
        return;
    }

    int32_t const n = size_;
    // W is a power of two, so n - 1 wraps indices by masking.
    uint32_t const mask = uint32_t(n - 1);
    uint32_t const half = uint32_t(n / 2);
    uint32_t w = write_;
    float p = left_;
    float q = right_;
    for (int32_t i = 0; i < count; ++i) {
        if constexpr (kFull) {
            step = stepHeld_(detune[i], DetuneStep);
            float const m = SafeClamp(mixIn[i], 0, 1);
            float const g = levelHeld_(levelIn[i], LevelGain);
            gains = {g * m * (2.0f - m), g * (1.0f - m * m)};
        }
        float const l = inL[i], r = inR[i];
        // The write index moves down one entry per sample, the same direction StepHead moves the
        // heads. A step below 1 therefore lags it (the left head, lower pitch), and a step above 1
        // gains on it (the right head, higher pitch).
        w = (w - 1u) & mask;
        p = StepHead(p, step.inverse, n);
        // The wet gain is applied on writing, so a mix change reaches the delayed signal only as
        // new samples pass through.
        ring[w] = (l + r) * gains.wet;
        // The head reads after the write, so the entry at w already holds this sample.
        outL[i] = TwoTapHead(ring, window, p, w, mask, half) + l * gains.dry;
        q = StepHead(q, step.ratio, n);
        outR[i] = TwoTapHead(ring, window, q, w, mask, half) + r * gains.dry;
    }
    write_ = w;
    left_ = p;
    right_ = q;
    if constexpr (kFull) {
        step_ = step;
        gains_ = gains;
    }
}

template void SemDetune::render<true>(int32_t, int32_t);
template void SemDetune::render<false>(int32_t, int32_t);

// Each head's reach is at least W, and extends to any position a larger window left it at.
int32_t SemDetune::reach() const { return std::max(vok::HeadReach(left_, size_), vok::HeadReach(right_, size_)); }

// Only what the heads can still read decides: sound left beyond a window that shrank would
// otherwise keep the module awake for good.
bool SemDetune::memoryQuiet(float threshold) const { return vok::RingQuietBelow(ring_, reach(), threshold); }

// What the check skipped must not come back through a larger window once the module wakes.
void SemDetune::onSleep() { vok::ClearRingFrom(ring_, reach()); }

void SemDetune::onCheck() {
    // A non-finite input leaves its mark in the ring, also beyond a smaller window where the write
    // head no longer passes: start the ring again.
    if (!vok::AllFinite(ring_.Data(), ring_.Size())) ring_.Clear();
}
