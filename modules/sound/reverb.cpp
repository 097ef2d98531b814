/*
 * Runs a stereo reverberator. Each channel's input is scaled down, summed through eight parallel
 * damped feedback combs, passed through four all-passes in series and then a pre-delay line, and
 * the two wet signals are cross-mixed with the dry inputs. The delay lines and comb states live in
 * SemReverb members. render copies them into local Line and Comb records for the span, runs every
 * sample through Channel, then writes positions and states back. onControls recomputes feedback,
 * damping, mix and level and resizes lines when size or pre-delay change; the full render variant
 * recomputes those four per sample instead.
 */
#include "modules/sound/reverb.h"

#include <cmath>

#include "foundation/curves.h"
#include "foundation/numeric.h"

namespace vok {

namespace {

// ReverbSizeFactor multiplies the chosen entry by sampleRate/1000, so preset 2 at 48000 Hz gives
// 0.768 and the first left comb becomes trunc(1116 x 0.768) = 857 samples.
constexpr std::array<float, 5> kSizePresets = {0.004f, 0.008f, 0.016f, 0.024f, 0.048f};
constexpr float kInputGain = 0.015f;
constexpr float kAllpassFeedback = 0.5f;

// A record's fields for the length of a span.
struct Line {
    // The same slot is read and then overwritten each step, so one index serves as both read and
    // write position.
    float* data;
    int32_t size;
    int32_t index;
};

// A comb's line plus its low-pass state, copied from a ReverbComb for a span and written back
// after it.
struct Comb {
    Line line;
    float state;
};

// One comb: the value written size samples ago comes out; its low-passed copy feeds back.
// A comb without samples passes its input.
inline float CombStep(Comb& c, float x, float feedback, float damp1, float damp2) {
    if (c.line.size == 0) return x;
    float const o = c.line.data[c.line.index];
    // One-pole low-pass of the read value: with damp1 0.2 and damp2 0.8, a read of 1 from a zero
    // state gives 0.8.
    c.state = c.state * damp1 + o * damp2;
    // The slot just read takes the new value, so each value comes out exactly size calls later.
    c.line.data[c.line.index] = x + c.state * feedback;
    if (++c.line.index == c.line.size) c.line.index = 0;
    return o;
}

// Stores the input plus half the delayed value and returns the delayed value minus the input; an
// empty line passes its input.
inline float AllpassStep(Line& a, float s) {
    if (a.size == 0) return s;
    float const b = a.data[a.index];
    a.data[a.index] = s + b * kAllpassFeedback;
    if (++a.index == a.size) a.index = 0;
    return b - s;
}

// A plain delay of size samples; with pre-delay 0 the line is empty and the sample passes straight
// through.
inline float DelayStep(Line& d, float s) {
    if (d.size == 0) return s;
    float const out = d.data[d.index];
    d.data[d.index] = s;
    if (++d.index == d.size) d.index = 0;
    return out;
}

// Open copies a ReverbLine's storage and position into a local Line; Keep stores only the advanced
// position back, because the samples were written through the shared pointer.
Line Open(ReverbLine& r) { return {r.buffer.Data(), r.buffer.Size(), r.index}; }
void Keep(ReverbLine& r, Line const& l) { r.index = l.index; }

// One channel's sample through its combs, all-passes and pre-delay.
inline float Channel(Comb (&combs)[kReverbCombs], Line (&allpasses)[kReverbAllpasses], Line& preDelay, float input,
                     float feedback, float damp1, float damp2) {
    float const x = input * kInputGain;
    float s = 0.0f;
    // Every comb receives the same scaled input and their outputs are summed before the all-passes
    // run in series.
    for (Comb& c : combs) s += CombStep(c, x, feedback, damp1, damp2);
    for (Line& a : allpasses) s = AllpassStep(a, s);
    return DelayStep(preDelay, s);
}

}  // namespace

float ReverbSizeFactor(int32_t preset, float sampleRate) {
    // Presets outside 0..4 take the nearest end, so -3 reads 0.004 and 9 reads 0.048.
    int32_t const p = preset < 0 ? 0 : (preset > 4 ? 4 : preset);
    return kSizePresets[size_t(p)] * sampleRate / 1000.0f;
}

int32_t ReverbLength(int32_t base, float factor) {
    // The right channel's first comb at factor 0.768 gets trunc(1139 x 0.768) = 874 samples;
    // results are held to 0..kMaxSize.
    return TruncateTo<int32_t>(double(float(base) * factor), 0, int32_t(EffectBuffer::kMaxSize));
}

// Room 0.5 gives 0.84.
float ReverbFeedback(float room) { return 0.7f + 0.28f * SafeClamp(room, 0, 1); }

ReverbMix ReverbMixGains(float width, float mix) {
    float const m = SafeClamp(mix, 0, 1);
    float const w = SafeClamp(width, 0, 1);
    // Mix 0.5 with width 1 gives wet1 1.5, wet2 0 and dry 0.5; width 0 splits the wet evenly at
    // 0.75 each, so both outputs get the same wet sum.
    float const wet = 3.0f * m;
    return {wet * (0.5f + 0.5f * w), wet * 0.5f * (1.0f - w), 1.0f - m};
}

}  // namespace vok

SemReverb::SemReverb(gmpi::IMpUnknown* host) : Effect(host) {
    initializePin(kLeft, Left);
    initializePin(kRight, Right);
    initializePin(kOn, On);
    initializePin(kSize, Size);
    initializePin(kRoom, Room);
    initializePin(kWidth, Width);
    initializePin(kDamping, Damping);
    initializePin(kPreDelay, PreDelay);
    initializePin(kMix, Mix);
    initializePin(kLevel, Level);
    initializePin(kOutLeft, OutLeft);
    initializePin(kOutRight, OutRight);
    onPin(On);
    path(Left, OutLeft);
    path(Right, OutRight);
    controls({&Room, &Width, &Damping, &Mix, &Level});
}

void SemReverb::onOpen() { vok::VuravidarCurve::BuildTableDbAdj(); }

void SemReverb::setFactor(float factor) {
    for (int32_t ch = 0; ch < 2; ++ch) {
        int32_t const spread = ch == 0 ? 0 : vok::kReverbStereoSpread;
        // The right channel adds kReverbStereoSpread to each base length before scaling.
        for (size_t k = 0; k < combs_[0].size(); ++k) {
            vok::ReverbComb& c = combs_[size_t(ch)][k];
            c.buffer.Resize(vok::ReverbLength(vok::kReverbCombLengths[k] + spread, factor));
            // The position restarts at 0 so that it lies inside the resized buffer.
            c.index = 0;
        }
        for (size_t k = 0; k < allpasses_[0].size(); ++k) {
            vok::ReverbLine& a = allpasses_[size_t(ch)][k];
            a.buffer.Resize(vok::ReverbLength(vok::kReverbAllpassLengths[k] + spread, factor));
            a.index = 0;
        }
    }
}

void SemReverb::mute() {
    // Clears comb and all-pass samples only; comb low-pass states and the pre-delay lines are left
    // untouched.
    for (Combs& channel : combs_)
        for (vok::ReverbComb& c : channel) c.buffer.Clear();
    for (Allpasses& channel : allpasses_)
        for (vok::ReverbLine& a : channel) a.buffer.Clear();
}

bool SemReverb::memoryQuiet(float threshold) const {
    // The comb test is written as !(fabs <= threshold) so that a NaN state counts as not quiet.
    auto quiet = [threshold](vok::EffectBuffer const& b) { return !vok::AnyAbove(b.Data(), b.Size(), threshold); };
    for (Combs const& channel : combs_)
        for (vok::ReverbComb const& c : channel)
            if (!quiet(c.buffer) || !(std::fabs(c.state) <= threshold)) return false;
    for (Allpasses const& channel : allpasses_)
        for (vok::ReverbLine const& a : channel)
            if (!quiet(a.buffer)) return false;
    for (vok::ReverbLine const& d : preDelay_)
        if (!quiet(d.buffer)) return false;
    return true;
}

void SemReverb::setDamping(float damping) {
    // damp1 weights the previous state and damp2 the new read; damping 0.2 gives 0.2 and 0.8, and
    // the two always sum to 1.
    damp1_ = vok::SafeClamp(damping, 0, 1);
    damp2_ = 1.0f - damp1_;
}

void SemReverb::onControls() {
    if (Size.isUpdated()) {
        // Every comb and all-pass is resized and then cleared, so no old samples are heard at the
        // new lengths.
        setFactor(vok::ReverbSizeFactor(Size, sampleRate()));
        mute();
    }
    if (Room.isUpdated()) feedback_ = vok::ReverbFeedback(Room.getValue());
    if (Width.isUpdated() || Mix.isUpdated()) mix_ = vok::ReverbMixGains(Width.getValue(), Mix.getValue());
    if (Damping.isUpdated()) setDamping(Damping.getValue());
    if (PreDelay.isUpdated()) {
        // The pin's 0..1 maps to 0..250 ms: 0.4 at 48000 Hz gives 100 ms, 4800 samples, for both
        // channels.
        float const samples = vok::SafeClamp(PreDelay.getValue(), 0, 1) * 250.0f * sampleRate() / 1000.0f;
        int32_t const length = vok::TruncateTo<int32_t>(double(samples), 0, int32_t(vok::EffectBuffer::kMaxSize));
        for (vok::ReverbLine& d : preDelay_) {
            d.buffer.Resize(length);
            d.index = 0;
        }
    }
    if (Level.isUpdated()) level_ = vok::LevelGain(Level.getValue());
}

template <bool kFull>
void SemReverb::render(int32_t first, int32_t count) {
    using namespace vok;
    float const* inL = Left.getBuffer() + first;
    float const* inR = Right.getBuffer() + first;
    float const* room = Room.getBuffer() + first;
    float const* width = Width.getBuffer() + first;
    float const* damping = Damping.getBuffer() + first;
    float const* mixIn = Mix.getBuffer() + first;
    float const* levelIn = Level.getBuffer() + first;
    float* outL = OutLeft.getBuffer() + first;
    float* outR = OutRight.getBuffer() + first;

    Comb combs[2][kReverbCombs];
    Line allpasses[2][kReverbAllpasses];
    Line preDelay[2];
    for (size_t ch = 0; ch < 2; ++ch) {
        for (size_t k = 0; k < size_t(kReverbCombs); ++k) {
            ReverbComb& c = combs_[ch][k];
            combs[ch][k] = {{c.buffer.Data(), c.buffer.Size(), c.index}, c.state};
        }
        for (size_t k = 0; k < size_t(kReverbAllpasses); ++k) allpasses[ch][k] = Open(allpasses_[ch][k]);
        preDelay[ch] = Open(preDelay_[ch]);
    }

    ReverbMix const mix = mix_;  // width and mix changes reach the output from the next span
    float feedback = feedback_;
    float level = level_;
    for (int32_t i = 0; i < count; ++i) {
        if constexpr (kFull) {
            // setDamping and mix_ update members at once, while feedback and level stay local
            // until after the loop.
            feedback = ReverbFeedback(room[i]);
            setDamping(damping[i]);
            mix_ = ReverbMixGains(width[i], mixIn[i]);
            level = LevelGain(levelIn[i]);
        }
        // With nothing of the read value passing (damping 1) the states stay at 0.
        float const damp2 = damp2_;
        float const damp1 = damp2 == 0.0f ? 0.0f : damp1_;
        float const l = inL[i], r = inR[i];
        float const wetL = Channel(combs[0], allpasses[0], preDelay[0], l, feedback, damp1, damp2);
        float const wetR = Channel(combs[1], allpasses[1], preDelay[1], r, feedback, damp1, damp2);
        // Each output takes its own channel's wet times wet1 and the other channel's times wet2;
        // at width 1, wet2 is 0 and the channels stay apart.
        outL[i] = (l * mix.dry + wetL * mix.wet1 + wetR * mix.wet2) * level;
        outR[i] = (r * mix.dry + wetL * mix.wet2 + wetR * mix.wet1) * level;
    }
    feedback_ = feedback;
    level_ = level;

    bool finite = true;
    for (size_t ch = 0; ch < 2; ++ch) {
        for (size_t k = 0; k < size_t(kReverbCombs); ++k) {
            ReverbComb& c = combs_[ch][k];
            c.index = combs[ch][k].line.index;
            c.state = FlushTiny(combs[ch][k].state);
            // Only the comb low-pass states are tested for finiteness; the buffers themselves are
            // not scanned.
            finite = finite && std::isfinite(c.state);
        }
        for (size_t k = 0; k < size_t(kReverbAllpasses); ++k) Keep(allpasses_[ch][k], allpasses[ch][k]);
        Keep(preDelay_[ch], preDelay[ch]);
    }
    if (!finite) {  // a non-finite input went round the combs: start the memory again
        mute();
        // mute leaves the comb states and the pre-delay lines alone, so both are reset here.
        for (Combs& channel : combs_)
            for (ReverbComb& c : channel) c.state = 0.0f;
        for (ReverbLine& d : preDelay_) d.buffer.Clear();
    }
}

template void SemReverb::render<true>(int32_t, int32_t);
template void SemReverb::render<false>(int32_t, int32_t);
