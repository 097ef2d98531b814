// Small helpers every sound module shares.
//
//   vok::WrapPhase       a phase into [0, 1), whatever finite value it had; NaN and inf give 0.
//   vok::SleepCountdown  the countdown that spaces a module's "may I sleep?" checks.
//
// Threads: plain functions and a plain value type, one owner at a time.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "foundation/numeric.h"

namespace vok {

// Reduces a phase into [0, 1): increments of 1 or more and negative ones land inside too.
// NaN and +-inf give 0, so a phase never stays broken. Never answers 1.0, also where the exact
// result lies a hair below 1 and would round to it (-1e-20 gives 0, not 1 - 1e-20 = 1.0).
// The usual case, a phase that has just passed 1 by less than 1, costs two compares.
inline double WrapPhase(double phase) {
    if (phase >= 0.0 && phase < 1.0) return phase;
    if (phase >= 1.0 && phase < 2.0) return phase - 1.0;  // exact: never reaches 1
    if (!std::isfinite(phase)) return 0.0;
    double const r = phase - std::floor(phase);
    return r < 1.0 ? r : 0.0;
}

// Spaces the sleep checks of a module: Due() is asked after every processed span, and the
// check runs when it answers true; the check then sets the countdown again, usually with
// SetPerSecond (about one check a second). Starts at 0, so the second span checks.
class SleepCountdown {
public:
    // Decrements and answers whether the count was negative before.
    bool Due() {
        bool const due = count_ < 0;
        if (count_ > std::numeric_limits<int32_t>::min()) --count_;
        return due;
    }
    void Set(int32_t n) { count_ = n; }
    // trunc(sampleRate) / max(span, 1): about one check a second for spans of that length.
    void SetPerSecond(double sampleRate, int32_t span) { count_ = TruncateToInt32(sampleRate) / std::max(span, 1); }
    // The count becomes at least n.
    void RaiseTo(int32_t n) { count_ = std::max(count_, n); }
    int32_t Count() const { return count_; }

private:
    int32_t count_ = 0;
};

}  // namespace vok
