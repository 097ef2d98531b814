// Fixed ranges: N outputs (the host's pin count less From and To) whose values run in equal steps
// from From (the first) to To (the last):
// - SemFixedRangeGui<T> (float, int): transmits every output by pin index at initialize and on
//   every change of From or To, changed or not.
// - SemFixedRangeDsp<T> (float, int): sends every output by pin index at every onSetPins.
// - SemFixedRangeAudio: audio outputs carrying the values times 0.1 as constant signals, flagged
//   not streaming, so the host lets the part sleep once they are filled.
#pragma once

#include <cstdint>
#include <memory>
#include <type_traits>

#include "modules/common/switched_pins.h"
#include "platform/gmpi/gui_base.h"
#include "platform/gmpi/mp_base.h"

namespace vok {

// A range of n values from `from` to `to`: the step is |to - from| / (n - 1) in floats, value
// k is from + k * step while to lies above from, else from - k * step (also when either is NaN).
// One value (n <= 1) is from.
struct FloatRange {
    FloatRange(float from, float to, int32_t n);
    float operator()(int32_t k) const;

    float from;
    float step;
    bool rising;
};

// The same for ints: the distance is formed without overflow and turned into a float step;
// value k is from +/- (k * step, a float product, truncated toward zero), worked out in 64 bits
// and held between from and to; the last value is to. The float step rounds: k * step can pass
// the distance (2^24 + 3 becomes 2^24 + 4) or fall short of it (from 0 to 1 in 42 values the
// product ends at 0.99999994), so without the hold and the last value a range would overflow near
// the int limits, pass to, or end one short of it.
struct IntRange {
    IntRange(int32_t from, int32_t to, int32_t n);
    int32_t operator()(int32_t k) const;

    int32_t from;
    int32_t to;
    int32_t n;
    float step;
    bool rising;
};

template <typename T>
using Range = std::conditional_t<std::is_same_v<T, float>, FloatRange, IntRange>;

// Hands send(pin, value) every value of the range of n, pin first + k for value k, in ascending k.
template <typename T, class Send>
void SendRange(T from, T to, int32_t n, int32_t first, Send&& send) {
    Range<T> range(from, to, n);
    for (int32_t k = 0; k < n; ++k) send(first + k, T(range(k)));
}

}  // namespace vok

template <typename T>
class SemFixedRangeGui : public MpGuiBase {
public:
    // Pins: the first and last values; output k follows as pin kFirstOutput + k.
    enum Pin : int32_t { kFrom, kTo, kPinCount };
    static constexpr int32_t kFirstOutput = kPinCount;

    explicit SemFixedRangeGui(gmpi::IMpUnknown* host) : MpGuiBase(host) {
        initializePin(kFrom, From, &SemFixedRangeGui::onRangeChanged);
        initializePin(kTo, To, &SemFixedRangeGui::onRangeChanged);
    }

    gmpi::ReturnCode initialize() override {
        outputCount_ = vok::SwitchedPinCount(vok::HostPinCount(getHost()), kFirstOutput);
        onRangeChanged();
        return gmpi::MP_OK;
    }

    void onRangeChanged() {
        vok::SendRange<T>(From, To, outputCount_, kFirstOutput,
                          [this](int32_t pin, T value) { pinTransmit(pin, sizeof value, &value, 0); });
    }

private:
    MpGuiPin<T> From;
    MpGuiPin<T> To;
    int32_t outputCount_ = 0;
};

template <typename T>
class SemFixedRangeDsp : public MpBase {
public:
    // Pins: the first and last values; output k follows as pin kFirstOutput + k (sent by index).
    enum Pin : int32_t { kFrom, kTo, kPinCount };
    static constexpr int32_t kFirstOutput = kPinCount;

    explicit SemFixedRangeDsp(gmpi::IMpUnknown* host) : MpBase(host) {
        initializePin(kFrom, From);
        initializePin(kTo, To);
    }

    int32_t open() override {
        MpBase::open();
        outputCount_ = vok::SwitchedPinCount(vok::HostPinCount(getHost()), kFirstOutput);
        return gmpi::MP_OK;
    }

    void onSetPins() override {
        vok::SendRange<T>(From, To, outputCount_, kFirstOutput,
                          [this](int32_t pin, T value) { setPin(-1, pin, sizeof value, &value); });
    }

private:
    ValueInPin<T> From;
    ValueInPin<T> To;
    int32_t outputCount_ = 0;
};

class SemFixedRangeAudio : public MpBase {
public:
    // Pins: the first and last values (volts); audio output k follows as pin kFirstOutput + k.
    enum Pin : int32_t { kFrom, kTo, kPinCount };
    static constexpr int32_t kFirstOutput = kPinCount;

    explicit SemFixedRangeAudio(gmpi::IMpUnknown* host);

    int32_t open() override;
    void onSetPins() override;
    void subProcess(int32_t bufferOffset, int32_t sampleFrames);

    int32_t outputCount() const { return outputCount_; }

private:
    FloatInPin From;
    FloatInPin To;
    std::unique_ptr<AudioOutPin[]> Out;
    int32_t outputCount_ = 0;
};
