/*
 * A mono feedback delay on one ring. onOpen and onControls size the ring from the maximum time,
 * turn the time pin into the read offset D and convert the other controls, and render picks a
 * loop. Each loop writes the input plus the fed-back last read into the ring at the write index,
 * then reads at write + D, wrapped, and crossfades that read with the input. The ring, the
 * indices, the last read and the filter history persist across spans.
 */
#include "modules/sound/echo.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/curves.h"
#include "foundation/numeric.h"
#include "modules/common/vec4.h"

namespace vok {

// Example: 2.5 s at 48000 Hz gives 120000 samples, and 12 s at 44100 Hz passes 441000 so it is cut
// to 441000. Zero, negative or NaN seconds give 1.
int32_t EchoRingSize(float seconds, float sampleRate) {
    float const samples = seconds * sampleRate;
    double size = samples >= 1.0f ? double(samples) : 1.0;  // NaN too
    if (size > 10.0 * double(sampleRate)) size = 10.0 * double(TruncateToInt32(sampleRate));
    return TruncateTo<int32_t>(size, 1, int32_t(EffectBuffer::kMaxSize));
}

int32_t EchoReadOffset(float time, int32_t mode, int32_t size) {
    double const k = mode == 0 ? 0.5 : 1.0;
    // Example in mode 0 with size 48000: time 0.25 gives D = 12000, an echo 36000 samples late,
    // and time 0 gives 24000. Time 0.5 would give 0, which is held to 1, the longest echo at size
    // - 1 samples.
    return RoundTo<int32_t>(double(size) * (k - double(time)), 1, std::max(size, 1));
}

float EchoFilterFrequency(float v, float sampleRate) {
    // The exponent is min(v, 0.933) x 10 - 4. For example, v = 0.5 gives 2^1 x 440 = 880 Hz, and v
    // = 0.933 gives about 17.7 kHz, which at 22050 Hz is cut to 10914.75 Hz.
    float const e = v >= 0.0001f ? std::min(v, 0.933f) * 10.0f + 1.0f - 5.0f : -3.999f;
    float const f = std::exp2(e) * 440.0f;
    float const limit = 0.495f * sampleRate;
    return f < limit ? f : limit;
}

EchoFilter EchoFilterCoefficients(float v, float sampleRate) {
    float const omega = 6.2831855f * EchoFilterFrequency(v, sampleRate) / sampleRate;
    // alpha = sin(omega) / (2 x 0.3). With b1 = 0 and b2 = -b0, the numerator has zeros at DC and
    // at Nyquist.
    float const alpha = std::sin(omega) / 0.6f;
    float const a0 = 1.0f + alpha;
    EchoFilter c{alpha / a0, 0.0f, -alpha / a0, -2.0f * std::cos(omega) / a0, (1.0f - alpha) / a0};
    if (!(std::isfinite(c.b0) && std::isfinite(c.a1) && std::isfinite(c.a2))) c = EchoFilter{};  // no sample rate
    return c;
}

}  // namespace vok

namespace {
uint32_t Bits(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}
}  // namespace

SemEcho::SemEcho(gmpi::IMpUnknown* host) : Effect(host) {
    initializePin(kInput, Input);
    initializePin(kOn, On);
    initializePin(kTime, Time);
    initializePin(kFeedback, Feedback);
    initializePin(kFilterOn, FilterOn);
    initializePin(kFilterAmount, FilterAmount);
    initializePin(kFilterFrequency, FilterFrequency);
    initializePin(kMix, Mix);
    initializePin(kLevel, Level);
    initializePin(kMaxTime, MaxTime);
    initializePin(kTimeMode, TimeMode);
    initializePin(kOutput, Output);
    onPin(On);
    path(Input, Output);
    controls({&Time, &Feedback, &FilterAmount, &FilterFrequency, &Mix, &Level});
}

void SemEcho::onOpen() {
    x1_ = x2_ = y1_ = y2_ = 0.0f;
    vok::VuravidarCurve::BuildTableSin();
    vok::VuravidarCurve::BuildTableDbAdj();
    if (ring_.Size() == 0) createBuffer();
}

void SemEcho::createBuffer() {
    // If the full size cannot be allocated, a one-sample ring is tried; if that fails too, the
    // ring stays empty and the loops use oneSample_ as a ring of size 1.
    if (!ring_.Resize(vok::EchoRingSize(MaxTime, sampleRate()))) ring_.Resize(1);
    oneSample_ = 0.0f;
    write_ = 0;
    offsetHeld_.Forget();
}

void SemEcho::calcTime(float time) {
    offset_ = vok::EchoReadOffset(time, TimeMode, std::max(ring_.Size(), 1));
}

void SemEcho::onControls() {
    if (TimeMode.isUpdated()) offsetHeld_.Forget();
    if (TimeMode.isUpdated()) calcTime(Time.getValue());
    if (MaxTime.isUpdated()) {
        // A new ring changes the size, and a D left over from the old size could put write + D
        // past a single wrap, so D is recomputed for the new ring.
        createBuffer();
        calcTime(Time.getValue());
    }
    if (Time.isUpdated()) calcTime(Time.getValue());
    if (Feedback.isUpdated()) feedback_ = vok::NanToZero(Feedback.getValue());
    if (FilterFrequency.isUpdated()) {
        lastFrequencyBits_ = Bits(FilterFrequency.getValue());
        filter_ = vok::EchoFilterCoefficients(FilterFrequency.getValue(), sampleRate());
    }
    if (FilterAmount.isUpdated()) amount_ = vok::NanToZero(FilterAmount.getValue());
    if (Mix.isUpdated()) mix_ = vok::SineMixGains(Mix.getValue());
    if (Level.isUpdated()) level_ = vok::LevelGain(Level.getValue());
}

template <bool kFull>
void SemEcho::render(int32_t first, int32_t count) {
    // The vectorised runPlain runs only with fixed controls and the filter off; every other case
    // uses the per-sample loop.
    if (FilterOn)
        run<kFull, true>(first, count);
    else if (kFull)
        run<kFull, false>(first, count);
    else
        runPlain(first, count);
}

namespace {
VOK_VEC4_INLINE vok::Float4 RingValue4(vok::Float4 v) {
    using namespace vok;
    v = andNot4(isNaN4(v), v);
    return min4(max4(v, splat4(-kEchoRingLimit)), splat4(kEchoRingLimit));
}
}  // namespace

// The fixed routine without the filter, four samples at a time wherever neither index wraps and
// a read never meets a write of the same group (the echo at least four samples late): the
// samples come out as the one-at-a-time loop makes them.
void SemEcho::runPlain(int32_t first, int32_t count) {
    using namespace vok;
    float const* in = Input.getBuffer() + first;
    float* out = Output.getBuffer() + first;
    float* ring = ring_.Size() > 0 ? ring_.Data() : &oneSample_;
    int32_t const size = std::max(ring_.Size(), 1);
    int32_t const d = offset_;
    // Grouping needs the echo delay size - D to be at least 4. With size 10 and D 8 the delay is
    // 2, so a group's third sample would have to read what its first sample writes, but a group
    // reads before it writes.
    bool const grouped = size - d >= 4;
    float const feedback = feedback_, wet = mix_.wet, dry = mix_.dry, level = level_;
    Float4 const feedback4 = splat4(feedback), wet4 = splat4(wet), dry4 = splat4(dry), level4 = splat4(level);
    Float4 const tiny = splat4(1e-18f);
    int32_t w = write_;
    float z = z_;
    for (int32_t i = 0; i < count;) {
        int32_t r = w + d;
        if (r >= size) r -= size;
        int32_t const n = std::min({count - i, size - w, size - r});
        int32_t j = 0;
        if (grouped) {
            for (; j + 4 <= n; j += 4) {
                float read[4];
                store4(read, (load4(ring + r + j) + tiny) - tiny);
                Float4 const x = load4(in + i + j);
                // Each lane feeds back the read of the lane before it, and the first lane takes z
                // from the previous group, just as the scalar loop carries z forward.
                store4(ring + w + j, RingValue4(set4(z, read[0], read[1], read[2]) * feedback4 + x));
                store4(out + i + j, (x * dry4 + load4(read) * wet4) * level4);
                z = read[3];
            }
        }
        for (; j < n; ++j) {
            float const x = in[i + j];
            ring[w + j] = EchoRingValue(z * feedback + x);
            z = ring[r + j];
            z = z + 1e-18f - 1e-18f;
            out[i + j] = (x * dry + z * wet) * level;
        }
        i += n;
        w += n;
        if (w == size) w = 0;
    }
    write_ = w;
    z_ = z;
}

template <bool kFull, bool kFilter>
void SemEcho::run(int32_t first, int32_t count) {
    using namespace vok;
    float const* in = Input.getBuffer() + first;
    float const* timeIn = Time.getBuffer() + first;
    float const* feedbackIn = Feedback.getBuffer() + first;
    float const* amountIn = FilterAmount.getBuffer() + first;
    float const* frequencyIn = FilterFrequency.getBuffer() + first;
    float const* mixIn = Mix.getBuffer() + first;
    float const* levelIn = Level.getBuffer() + first;
    float* out = Output.getBuffer() + first;

    float* ring = ring_.Size() > 0 ? ring_.Data() : &oneSample_;
    int32_t const size = std::max(ring_.Size(), 1);
    int32_t const mode = TimeMode;
    int32_t w = write_;
    int32_t d = offset_;
    float z = z_;
    float feedback = feedback_, amount = amount_;
    SineMix mix = mix_;
    float level = level_;
    float x1 = x1_, x2 = x2_, y1 = y1_, y2 = y2_;
    EchoFilter c = filter_;
    for (int32_t i = 0; i < count; ++i) {
        if constexpr (kFull) {
            // The offset is converted again only when the time value's bits change; createBuffer
            // and a mode change drop the cached value.
            d = offsetHeld_(timeIn[i], [&](float v) { return EchoReadOffset(v, mode, size); });
            if constexpr (kFilter) {
                if (uint32_t const bits = Bits(frequencyIn[i]); bits != lastFrequencyBits_) {
                    lastFrequencyBits_ = bits;
                    c = EchoFilterCoefficients(frequencyIn[i], sampleRate());
                }
            }
            amount = NanToZero(amountIn[i]);
            feedback = NanToZero(feedbackIn[i]);
            mix = mixHeld_(mixIn[i], SineMixGains);
            level = levelHeld_(levelIn[i], LevelGain);
        }
        float back = z;
        if constexpr (kFilter) {
            // The filter runs on z, the echo read on the previous sample, so the value fed back is
            // one sample older than the current read; this is the extra sample each repeat adds.
            float const y = c.b0 * z + c.b1 * x1 + c.b2 * x2 - c.a1 * y1 - c.a2 * y2;
            x2 = x1;
            x1 = z;
            y2 = y1;
            y1 = y;
            back = (1.0f - amount) * z + amount * y;
        }
        float const x = in[i];
        // Because the write comes before the read, D = size reads back the value just written,
        // which is an echo with no delay.
        ring[w] = EchoRingValue(back * feedback + x);
        int32_t r = w + d;
        if (r >= size) r -= size;
        z = ring[r];
        z = z + 1e-18f - 1e-18f;  // flushes what is too small to hear
        out[i] = (x * mix.dry + z * mix.wet) * level;
        if (++w == size) w = 0;
    }
    write_ = w;
    z_ = z;
    x1_ = x1;
    x2_ = x2;
    y1_ = y1;
    y2_ = y2;
    if constexpr (kFull) {
        // These are kept so a following fixed span goes on with the last streamed values until
        // onControls replaces them.
        offset_ = d;
        filter_ = c;
        feedback_ = feedback;
        amount_ = amount;
        mix_ = mix;
        level_ = level;
    }
}

// render is defined here but called from Effect's templates in the header, so both forms are
// instantiated here for the linker.
template void SemEcho::render<true>(int32_t, int32_t);
template void SemEcho::render<false>(int32_t, int32_t);

void SemEcho::onCheck() {
    for (float* v : {&x1_, &x2_, &y1_, &y2_})
        if (!std::isfinite(*v)) *v = 0.0f;
}

// An empty ring counts as quiet, and a NaN counts as sound.
bool SemEcho::memoryQuiet(float threshold) const { return !vok::AnyAbove(ring_.Data(), ring_.Size(), threshold); }
