/*
 * Maps the unison controls to a voice count and read rates, and runs the voices over one shared
 * ring. Each sample is written once, scaled by the wet gain, at a write index that moves
 * backwards. Every voice head then steps at its own rate and reads two Hann-weighted taps, and
 * those reads plus the dry share form the output. onControls rebuilds rates, gains and the window
 * on pin changes, and reach bounds the ring region that the sleep checks test and clear.
 */
#include "modules/sound/unison.h"

#include <algorithm>

#include "foundation/curves.h"
#include "foundation/numeric.h"

namespace vok {

// Setting 2 gives 4 << 2 = 16, while -1 or 4 give 4.
int32_t UnisonVoices(int32_t setting) { return setting >= 0 && setting <= 3 ? int32_t(4) << setting : 4; }

UnisonRates UnisonRateTable(float detune, int32_t voices) {
    UnisonRates rates;
    rates.fill(1.0f);
    // With detune 1 and 4 voices, spread = 1.05 x 0.05 / 4 = 0.013125, so voice 3 reads at
    // 0.960625. Detune 0 still spreads by 0.0025 / voices, and the slowest rate stays above 1 -
    // 0.0525.
    float const spread = (SafeClamp(detune, 0, 1) + 0.05f) * 0.05f / float(voices);
    // The loop also stops at the array's size; entries from index voices on keep the rate 1.
    for (int32_t i = 0; i < voices && i < kUnisonMaxVoices; ++i) rates[size_t(i)] = 1.0f - float(i) * spread;
    return rates;
}

}  // namespace vok

SemUnison::SemUnison(gmpi::IMpUnknown* host) : Effect(host) {
    initializePin(kInput, Input);
    initializePin(kOn, On);
    initializePin(kVoices, Voices);
    initializePin(kDetune, Detune);
    initializePin(kWindow, Window);
    initializePin(kMix, Mix);
    initializePin(kLevel, Level);
    initializePin(kOutput, Output);
    onPin(On);
    path(Input, Output);
    controls({&Detune, &Window, &Mix, &Level});
}

void SemUnison::onOpen() {
    vok::VuravidarCurve::BuildTableDbAdj();
    // Both buffers take the largest ring size, but the Hann window is filled for the first N
    // points only; rates start at detune 0.
    ring_.Resize(vok::kPitchRing);
    window_.Resize(vok::kPitchRing);
    size_ = vok::kPitchWindowStart;
    vok::FillHann(window_.Data(), size_);
    write_ = 0;
    position_.fill(0.0f);
    rate_ = vok::UnisonRateTable(0.0f, voices_);
}

void SemUnison::onControls() {
    if (Voices.isUpdated()) voices_ = vok::UnisonVoices(Voices);
    if (Mix.isUpdated() || Level.isUpdated()) gains_ = vok::PitchGains(Mix.getValue(), Level.getValue());
    // The rate table also depends on the voice count, so the held table, built for the old count,
    // is forgotten.
    if (Detune.isUpdated() || Voices.isUpdated()) {
        rate_ = vok::UnisonRateTable(Detune.getValue(), voices_);
        ratesHeld_.Forget();
    }
    if (Window.isUpdated()) {
        int32_t const size = vok::PitchWindowSize(Window.getValue());
        // Only a changed N refills the window; the ring and the voice heads are kept.
        if (size != size_) {
            size_ = size;
            vok::FillHann(window_.Data(), size_);
        }
    }
}

template <bool kFull>
void SemUnison::render(int32_t first, int32_t count) {
    using namespace vok;
    float const* in = Input.getBuffer() + first;
    float const* detune = Detune.getBuffer() + first;
    float const* mixIn = Mix.getBuffer() + first;
    float const* levelIn = Level.getBuffer() + first;
    float* out = Output.getBuffer() + first;
    float* ring = ring_.Data();
    float const* window = window_.Data();
    WetDry gains = gains_;
    if (ring == nullptr || window == nullptr) {  // no ring could be had: the dry signal alone
        for (int32_t i = 0; i < count; ++i) {
            if constexpr (kFull) gains = PitchGains(mixIn[i], levelIn[i]);
            out[i] = in[i] * gains.dry;
        }
        return;
    }

    int32_t const n = size_;
    int32_t const voices = voices_;
    // Indices wrap through this mask, which holds only while N is a power of two.
    uint32_t const mask = uint32_t(n - 1);
    uint32_t const half = uint32_t(n / 2);
    uint32_t w = write_;
    float position[kUnisonMaxVoices];
    for (int32_t v = 0; v < voices; ++v) position[v] = position_[size_t(v)];
    UnisonRates const* rates = &rate_;
    for (int32_t i = 0; i < count; ++i) {
        if constexpr (kFull) {
            rates = &ratesHeld_(detune[i], [voices](float d) { return UnisonRateTable(d, voices); });
            float const m = SafeClamp(mixIn[i], 0, 1);
            float const g = levelHeld_(levelIn[i], LevelGain);
            // With m = 0.5 and g = 1, wet and dry are both 0.75; with m = 1, wet is 1 and dry is
            // 0.
            gains = {g * m * (2.0f - m), g * (1.0f - m * m)};
        }
        float const x = in[i];
        // The write index steps backwards: with N = 256, w = 0 becomes 255.
        w = (w - 1u) & mask;
        // The ring holds the input already scaled by the wet gain, so the voice reads are summed
        // without further gain.
        ring[w] = gains.wet * x;
        float y = gains.dry * x;
        for (int32_t v = 0; v < voices; ++v) {
            float const p = StepHead(position[v], (*rates)[size_t(v)], n);
            position[v] = p;
            y += TwoTapHead(ring, window, p, w, mask, half);
        }
        out[i] = y;
    }
    write_ = w;
    for (int32_t v = 0; v < voices; ++v) position_[size_t(v)] = position[v];
    // The plain routine continues from the last rates and gains the full routine used.
    if constexpr (kFull) {
        rate_ = *rates;
        gains_ = gains;
    }
}

template void SemUnison::render<true>(int32_t, int32_t);
template void SemUnison::render<false>(int32_t, int32_t);

// The result is at least N, widened by how far each voice in use still reads.
int32_t SemUnison::reach() const {
    int32_t r = size_;
    for (int32_t v = 0; v < voices_ && v < vok::kUnisonMaxVoices; ++v) r = std::max(r, vok::HeadReach(position_[size_t(v)], size_));
    return r;
}

// Only what the voices in use can still read decides: sound left beyond a window that shrank
// would otherwise keep the module awake for good.
bool SemUnison::memoryQuiet(float threshold) const { return vok::RingQuietBelow(ring_, reach(), threshold); }

// What the check skipped must not come back through a larger window or more voices once the
// module wakes.
void SemUnison::onSleep() { vok::ClearRingFrom(ring_, reach()); }

void SemUnison::onCheck() {
    // A non-finite input leaves its mark in the ring, also beyond a smaller window where the write
    // head no longer passes: start the ring again.
    if (!vok::AllFinite(ring_.Data(), ring_.Size())) ring_.Clear();
}
