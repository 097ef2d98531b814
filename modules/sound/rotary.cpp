/*
 * Simulates a rotary loudspeaker on a mono input. onOpen sizes the Doppler ring from the sample
 * rate. onControls turns pin values into rotor target speeds, smoothing coefficients, the
 * crossover coefficient, the level, depths, widths and the Doppler depth. render splits each
 * sample into bass and treble, modulates the bass by the drum and the treble by the horn, delays
 * the horn through the ring, and pans both bands in opposite directions. Rotor phases and speeds,
 * filter states and the write position persist in members between spans; the full variant
 * recomputes the controls per sample and stores them back.
 */
#include "modules/sound/rotary.h"

#include <algorithm>
#include <cmath>

#include "foundation/numeric.h"

namespace vok {

namespace {
// Speeds are smoothed and the oscillators re-aimed once per step; within a step the cos and sin
// values advance linearly.
constexpr int32_t kStep = 32;  // samples per rotor control step
constexpr float kTwoPi = 6.2831855f;
}  // namespace

RotorSetting RotorRow(int32_t speed) {
    // Rows are stop, slow and fast, each giving horn speed, horn time constant, drum speed and
    // drum time constant.
    static constexpr RotorSetting kRows[] = {
        {0.0f, 0.10f, 0.0f, 0.12f},
        {0.66f, 0.18f, 0.49f, 0.27f},
        {6.4f, 0.09f, 5.31f, 0.14f},
    };
    return kRows[std::clamp(speed, 0, 2)];
}

int32_t DopplerPositions(float sampleRate) {
    // At 48000 Hz ceil(126.3) + 1 = 128, so the floor of 201 applies; at 96000 Hz the ring gets
    // 254 positions.
    int32_t const reach = TruncateTo<int32_t>(std::ceil(2.0 * double(sampleRate) / 760.0), 0, 1 << 24);
    return std::max(201, reach + 1);
}

float LeslieCrossover(float v) {
    float const c = SafeClamp(v, 0, 1);
    // v 0 gives k of about 0.988 and v 1 about 0.354; a larger k keeps more of the previous state,
    // lowering the split point.
    return 1.0f - std::pow(10.0f, (-0.54f * c + 2.27f) * c - 1.92f);
}

// v 0, 0.5 and 1 give 0.04, 0.4 and 4.
float LeslieLevel(float v) { return 0.4f * std::pow(10.0f, 2.0f * SafeClamp(v, 0, 1) - 1.0f); }

float LeslieSquare(float v) {
    float const c = SafeClamp(v, 0, 1);
    return c * c;
}

}  // namespace vok

SemLeslie::SemLeslie(gmpi::IMpUnknown* host) : Effect(host) {
    initializePin(kInput, Input);
    initializePin(kOn, On);
    initializePin(kSpeed, Speed);
    initializePin(kScale, Scale);
    initializePin(kDrumWidth, DrumWidth);
    initializePin(kDrumDepth, DrumDepth);
    initializePin(kHornWidth, HornWidth);
    initializePin(kDoppler, Doppler);
    initializePin(kHornDepth, HornDepth);
    initializePin(kCrossover, Crossover);
    initializePin(kLevel, Level);
    initializePin(kOutLeft, OutLeft);
    initializePin(kOutRight, OutRight);
    onPin(On);
    path(Input, OutLeft);
    path(Input, OutRight);
    controls({&DrumWidth, &DrumDepth, &HornWidth, &Doppler, &HornDepth, &Crossover, &Level});
}

void SemLeslie::onOpen() {
    positions_ = vok::DopplerPositions(sampleRate());
    ring_.Resize(positions_);
    write_ = 0;
}

void SemLeslie::onControls() {
    using namespace vok;
    float const rate = sampleRate();
    if (Speed.isUpdated() || Scale.isUpdated()) {
        RotorSetting const row = RotorRow(Speed);
        // Turns rotations per second into radians per sample: at scale 0.5 the factor is 2π/rate,
        // so fast horn 6.4 at 48000 Hz targets about 0.000838.
        float const scale = 2.0f * SafeClamp(Scale.getValue(), 0, 1) * kTwoPi / rate;
        horn_.target = row.horn * scale;
        // With fast horn tau 0.09 at 48000 Hz this is 10^(-1/4320), about 0.99947.
        horn_.smoothing = std::pow(10.0f, -1.0f / (rate * row.hornTau));
        drum_.target = row.drum * scale;
        drum_.smoothing = std::pow(10.0f, -1.0f / (rate * row.drumTau));
    }
    if (Crossover.isUpdated()) k_ = LeslieCrossover(Crossover.getValue());
    if (Level.isUpdated() || DrumDepth.isUpdated() || HornDepth.isUpdated()) {
        level_ = LeslieLevel(Level.getValue());
        // Both depths are 0.9 x level x v^2, so level minus depth times an oscillator in -1..1
        // stays between 0.1 and 1.9 times the level.
        drumDepth_ = 0.9f * level_ * LeslieSquare(DrumDepth.getValue());
        hornDepth_ = 0.9f * level_ * LeslieSquare(HornDepth.getValue());
    }
    if (DrumWidth.isUpdated()) drumWidth_ = LeslieSquare(DrumWidth.getValue());
    if (HornWidth.isUpdated()) hornWidth_ = LeslieSquare(HornWidth.getValue());
    // v 1 at 48000 Hz gives about 63.2 samples of Doppler depth.
    if (Doppler.isUpdated()) doppler_ = LeslieSquare(Doppler.getValue()) * rate / 760.0f;
}

template <bool kFull>
void SemLeslie::render(int32_t first, int32_t count) {
    using namespace vok;
    float const* in = Input.getBuffer() + first;
    float const* drumWidthIn = DrumWidth.getBuffer() + first;
    float const* drumDepthIn = DrumDepth.getBuffer() + first;
    float const* hornWidthIn = HornWidth.getBuffer() + first;
    float const* dopplerIn = Doppler.getBuffer() + first;
    float const* hornDepthIn = HornDepth.getBuffer() + first;
    float const* crossoverIn = Crossover.getBuffer() + first;
    float const* levelIn = Level.getBuffer() + first;
    float* outL = OutLeft.getBuffer() + first;
    float* outR = OutRight.getBuffer() + first;
    float* ring = ring_.Data();
    int32_t const positions = positions_;
    float const dopplerScale = sampleRate() / 760.0f;
    float const blockLevel = level_;  // the depths are formed with the level the block starts with

    float k = k_, level = level_, hornDepth = hornDepth_, drumDepth = drumDepth_;
    float hornWidth = hornWidth_, drumWidth = drumWidth_, doppler = doppler_;
    float s1 = s1_, s2 = s2_;
    int32_t w = write_;

    // The rotor oscillators start from the stored phases.
    float hornStart = horn_.phase, drumStart = drum_.phase;  // start phases of the running step
    // The horn amplitude follows cos cubed; ch, sh, cd and sd are the running oscillator values.
    float const c0 = std::cos(hornStart);
    float ch = c0 * c0 * c0, sh = std::sin(hornStart), cd = std::cos(drumStart), sd = std::sin(drumStart);
    float dch = 0.0f, dsh = 0.0f, dcd = 0.0f, dsd = 0.0f;
    int32_t done = kStep;  // samples done in the running step; a step starts at the first sample
    for (int32_t i = 0; i < count; ++i) {
        if (done == kStep) {
            if (i > 0) {
                // The previous step's start moves on by 32 samples at the speed that step ran
                // with, before the speed is smoothed again.
                hornStart += float(kStep) * horn_.speed;
                drumStart += float(kStep) * drum_.speed;
            }
            horn_.speed = horn_.speed * horn_.smoothing + (1.0f - horn_.smoothing) * horn_.target;
            drum_.speed = drum_.speed * drum_.smoothing + (1.0f - drum_.smoothing) * drum_.target;
            float const hornEnd = hornStart + float(kStep) * horn_.speed;
            float const drumEnd = drumStart + float(kStep) * drum_.speed;
            float const c = std::cos(hornEnd);
            constexpr float kInverse = 1.0f / float(kStep);
            // Increments carry each running value from where it now is to its value at the step's
            // end phase.
            dch = (c * c * c - ch) * kInverse;
            dsh = (std::sin(hornEnd) - sh) * kInverse;
            dcd = (std::cos(drumEnd) - cd) * kInverse;
            dsd = (std::sin(drumEnd) - sd) * kInverse;
            done = 0;
        }
        if constexpr (kFull) {
            drumWidth = LeslieSquare(drumWidthIn[i]);
            hornWidth = LeslieSquare(hornWidthIn[i]);
            doppler = LeslieSquare(dopplerIn[i]) * dopplerScale;
            k = crossoverHeld_(crossoverIn[i], LeslieCrossover);
            level = levelHeld_(levelIn[i], LeslieLevel);
            drumDepth = 0.9f * blockLevel * LeslieSquare(drumDepthIn[i]);
            hornDepth = 0.9f * blockLevel * LeslieSquare(hornDepthIn[i]);
        }
        float const x = in[i];
        // Two cascaded one-pole low-passes with coefficient k; bass is their output and treble the
        // remainder, so bass + treble = x.
        s1 = x + k * (s1 - x);
        s2 = s1 + k * (s2 - s1);
        float const bass = s2;
        float const treble = x - s2;

        float const h = treble * (level - hornDepth * ch);
        float delayed = h;
        if (ring != nullptr) {
            // The write head moves down through the ring, so a position d above it holds the
            // sample from d samples ago.
            w = w == 0 ? positions - 1 : w - 1;
            ring[w] = h;
            // The offset (1 + cos^3) x doppler swings from 0 to twice the depth; w = 190 with
            // offset 40 gives p = 230, a = 29 and b = 30 in a 201-position ring.
            float const p = float(w) + (1.0f + ch) * doppler;
            int32_t const at = TruncateTo<int32_t>(p, 0, 2 * positions - 2);
            float const f = p - float(at);
            int32_t const a = at >= positions ? at - positions : at;
            int32_t const b = a + 1 == positions ? 0 : a + 1;
            delayed = ring[a] + f * (ring[b] - ring[a]);
        }
        // With no ring storage, delayed equals h and the horn band is simply doubled.
        float const horn = delayed + h;
        float const drum = bass * (level - drumDepth * cd);

        float const ph = sh * hornWidth * horn;
        float const pd = sd * drumWidth * drum;
        float const sum = drum + horn;
        // The pan terms enter the two outputs with opposite signs, so outL + outR is always 2 x
        // (drum + horn).
        outL[i] = pd - ph + sum;
        outR[i] = ph - pd + sum;

        ch += dch;
        sh += dsh;
        cd += dcd;
        sd += dsd;
        ++done;
    }
    // The phases the samples reached, within one turn.
    if (count > 0) {
        // done counts the samples of the last step, so this is the phase the oscillators reached,
        // wrapped by fmod.
        horn_.phase = std::fmod(hornStart + float(done) * horn_.speed, kTwoPi);
        drum_.phase = std::fmod(drumStart + float(done) * drum_.speed, kTwoPi);
    }
    write_ = w;
    if (std::isfinite(s1) && std::isfinite(s2)) {
        s1_ = std::fabs(s1) <= kEffectTiny ? 0.0f : s1;
        s2_ = std::fabs(s2) <= kEffectTiny ? 0.0f : s2;
    } else {  // a non-finite input went through: start the crossover and the Doppler line again
        s1_ = s2_ = 0.0f;
        ring_.Clear();
    }
    // Without kFull the locals never differ from the members, so only the full variant stores them
    // back.
    if constexpr (kFull) {
        k_ = k;
        level_ = level;
        hornDepth_ = hornDepth;
        drumDepth_ = drumDepth;
        hornWidth_ = hornWidth;
        drumWidth_ = drumWidth;
        doppler_ = doppler;
    }
}

template void SemLeslie::render<true>(int32_t, int32_t);
template void SemLeslie::render<false>(int32_t, int32_t);
