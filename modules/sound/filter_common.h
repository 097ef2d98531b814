// What the filters and the equaliser share: the frequency scales of their frequency pins, the
// sample rate their formulas can work with, the test that their output has stopped moving, and
// the spacing of their sleep checks and the binding of a coefficient table shared by every
// instance at one sample rate.
//
// Threads: plain functions; the registry binding locks (shared_tables.h).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "foundation/numeric.h"
#include "modules/sound/shared_tables.h"
#include "modules/common/sound_helpers.h"

namespace vok {

// Values of the frequency-scale pins: the pitch scale, 440 x 2^(10v - 4) Hz (27.5 Hz at 0);
// 10 kHz per unit; 10 Hz per unit (every other value too).
inline constexpr int32_t kFilterScalePitch = 0;
inline constexpr int32_t kFilterScaleLinear10kHz = 1;
inline constexpr int32_t kFilterScaleLinear10Hz = 2;

// The pitch-scale tables of the one-pole and state-variable filters: entry i is for
// 440 x 2^(10 i / 512 - 4) Hz; entries 512 and 513 lie beyond what a control reaches.
inline constexpr int32_t kFilterTableEntries = 514;
inline constexpr float kFilterTwoPi = 6.2831855f;

// A sample rate the coefficient formulas can use: the host's when finite and positive, else
// 44100 (a host that reports none must not turn every coefficient into NaN).
inline float FilterSampleRate(float hostRate) {
    return std::isfinite(hostRate) && hostRate > 0.0f ? hostRate : 44100.0f;
}

// The index of a control value v in a pitch-scale table: nearest(clamp(v, 0, 1) x 511); NaN
// gives 0, the lowest frequency.
inline int32_t FilterPitchIndex(float v) { return UnitToIndex(double(v), 512); }

// Hz of a control value in the linear scales: 10 kHz per unit up to 1 (scale 1), 10 Hz per
// unit up to 20 kHz (any other scale); negative values and NaN give 0.
inline float LinearScaleHz(float v, int32_t scale) {
    if (scale == kFilterScaleLinear10kHz) return SafeClamp(v, 0.0f, 1.0f) * 10000.0f;
    return SafeClamp(v * 10.0f, 0.0f, 20000.0f);
}

// Hz of the biquad's and the equaliser's frequency pin: in the pitch scale 440 x 2^e with
// e = 10 min(v, 0.933) - 4 (27.5 Hz up to about 17.7 kHz), e = -3.999 below 0.0001 (NaN too);
// the linear scales as LinearScaleHz. In double precision: a notch or a resonant peak moves
// with every digit of its frequency.
inline double BiquadScaleHz(float v, int32_t scale) {
    if (scale != kFilterScalePitch) return LinearScaleHz(v, scale);
    double const clamped = SafeClamp(v, 0.0f, 0.933f);
    double const e = clamped < 0.0001 ? -3.999 : 10.0 * clamped - 4.0;
    return 440.0 * std::exp2(e);
}

// The lowest angular frequency of the biquad and the equaliser (radians per sample): below it
// their poles come too close to z = 1 for their arithmetic.
inline constexpr double kFilterMinOmega = 5e-4;

// Radians per sample of frequencies at one sample rate, capped at 0.495 x the rate (no pole
// pair may pass half the sample rate) and floored at kFilterMinOmega.
class FilterOmega {
public:
    explicit FilterOmega(double sampleRate) : top_(0.495 * sampleRate), perHz_(2.0 * std::numbers::pi / sampleRate) {}
    double operator()(double hz) const { return std::max(std::min(hz, top_) * perHz_, kFilterMinOmega); }

private:
    double top_;
    double perHz_;
};

// Whether an output has stopped moving: its sample at `position` equals the one before it (the
// buffer's last sample, from the block before, for position 0). False for a position outside
// the block.
inline bool OutputRepeats(float const* out, int32_t position, int32_t blockSize) {
    if (out == nullptr || blockSize < 1 || position < 0 || position >= blockSize) return false;
    int32_t const before = position == 0 ? blockSize - 1 : position - 1;
    return out[position] == out[before];
}

// Sets the countdown after a sleep check: the next check comes 50 spans later while an input or
// a control streams, else within the next two spans.
inline void RearmFilterCheck(SleepCountdown& countdown, bool streaming) {
    if (streaming)
        countdown.Set(50);
    else
        countdown.RaiseTo(1);
}

// Binds the table of one sample rate from a registry of rate tables (entries with a float
// `sampleRate`): the first entry built for exactly that rate, else a new one that fill(entry)
// completes before any other instance can find it. Null only when memory runs out.
template <class Entry, class Fill>
Entry* AcquireRateTable(SharedTableRegistry<Entry>& registry, float sampleRate, Fill&& fill) {
    return registry.Acquire([sampleRate](Entry const& entry) { return entry.sampleRate == sampleRate; },
                            [&]() -> Entry* {
                                auto* entry = new Entry;
                                entry->sampleRate = sampleRate;
                                fill(*entry);
                                return entry;
                            });
}

}  // namespace vok
