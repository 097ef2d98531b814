// The work one fuzz input may make a host do, so that no input nears the timeout however it
// picks its settings.
//
//   Budget  DSP parts: so many samples and so many blocks, whichever runs out first. Samples
//           alone do not bound the work: an input that picks one-sample blocks runs as many
//           blocks as samples, and then the cost of a block (events, buffers, the part's call)
//           is what counts. A target asks before each run of blocks and runs what it allows;
//           once the budget is spent, the input's walk ends.
//   Ticks   GUI parts: the timer ticks of the run loop, pumped on a manual clock. A timer may
//           tick every millisecond or more often, so pumped time alone does not bound them; the
//           loop is pumped in slices until the ticks are spent, and idle time stays free (a
//           one-off timer far ahead still fires).
#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/system/runloop.h"

namespace fuzzwork {

class Budget {
public:
    constexpr Budget(int64_t samples, int64_t blocks) : samples_(samples), blocks_(blocks) {}

    bool spent() const { return samples_ <= 0 || blocks_ <= 0; }

    // How much of a run of `samples` in blocks of `blockSize` the budget allows, charged to it: a
    // run ends in a short block, so each run costs its blocks rounded up.
    int64_t take(int64_t samples, int32_t blockSize) {
        int64_t const block = std::max<int32_t>(blockSize, 1);
        int64_t const allowed = std::max<int64_t>(0, std::min({samples, samples_, blocks_ * block}));
        samples_ -= allowed;
        blocks_ -= (allowed + block - 1) / block;
        return allowed;
    }

    // One block of `blockSize` samples, when the budget still holds it.
    bool takeBlock(int32_t blockSize) { return take(blockSize, blockSize) > 0; }

private:
    int64_t samples_;
    int64_t blocks_;
};

class Ticks {
public:
    explicit constexpr Ticks(int64_t ticks) : left_(ticks) {}

    // Pumps the current thread's run loop for `ms` milliseconds, or until the ticks are spent;
    // once they are, it only serves what is due without moving the clock.
    void runFor(double ms) {
        constexpr double kSliceMs = 8.0;
        double done = 0.0;
        do {
            double const slice = left_ > 0 ? std::min(kSliceMs, ms - done) : 0.0;
            left_ -= vok::sys::RunLoop::Current()->RunFor(slice);
            done += slice;
        } while (done < ms && left_ > 0);
    }

private:
    int64_t left_;
};

}  // namespace fuzzwork
