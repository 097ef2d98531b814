/*
 * Computes evenly spaced values between two ends and fills the audio part's outputs with them.
 * FloatRange and IntRange fix a step from the ends and the count, then give value k on demand. The
 * audio part declares its outputs in open, flags them not streaming in onSetPins, and refills them
 * each block from the current From and To.
 */
#include "modules/logic/fixed_ranges.h"

#include <algorithm>
#include <cmath>

#include "foundation/numeric.h"

namespace vok {

FloatRange::FloatRange(float from, float to, int32_t n)
    : from(from), step(n > 1 ? std::fabs(to - from) / float(n - 1) : 0.0f), rising(to > from) {}

float FloatRange::operator()(int32_t k) const { return rising ? float(k) * step + from : from - float(k) * step; }

IntRange::IntRange(int32_t from, int32_t to, int32_t n) : from(from), to(to), n(n), step(0.0f), rising(from < to) {
    if (n > 1) {
        int64_t distance = int64_t(to) - int64_t(from);
        step = float(distance < 0 ? -distance : distance) / float(n - 1);
    }
}

int32_t IntRange::operator()(int32_t k) const {
    if (n > 1 && k == n - 1) return to;
    // k * step stays below 2^33 (k < 2^16, step < 2^32 / (n - 1)): exact in 64 bits.
    int64_t t = TruncateToInt64(double(float(k) * step));
    if (rising) return int32_t(std::min(int64_t(from) + t, int64_t(to)));
    return int32_t(std::max(int64_t(from) - t, int64_t(to)));
}

}  // namespace vok

SemFixedRangeAudio::SemFixedRangeAudio(gmpi::IMpUnknown* host) : MpBase(host) {
    initializePin(kFrom, From);
    initializePin(kTo, To);
}

int32_t SemFixedRangeAudio::open() {
    MpBase::open();
    // The outputs are declared only while Out is still null, so a second open keeps the outputs
    // and count made by the first.
    if (!Out) outputCount_ = vok::DeclareSwitchedPins(*this, Out, kFirstOutput);
    return gmpi::MP_OK;
}

// Every output is a constant from here on; the host lets the part sleep once they are filled.
void SemFixedRangeAudio::onSetPins() {
    for (int32_t k = 0; k < outputCount_; ++k) Out[size_t(k)].setStreaming(false, -1);
    setSubProcess(&SemFixedRangeAudio::subProcess);
}

void SemFixedRangeAudio::subProcess(int32_t bufferOffset, int32_t sampleFrames) {
    // The range is rebuilt in each block, so a new From or To shows in the next block; each value
    // is scaled by 0.1 before it fills the buffer.
    vok::FloatRange range(From, To, outputCount_);
    for (int32_t k = 0; k < outputCount_; ++k)
        std::fill_n(Out[size_t(k)].getBuffer() + bufferOffset, sampleFrames, range(k) * 0.1f);
}
