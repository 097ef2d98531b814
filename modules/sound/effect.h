// vok::Effect<Module>: the skeleton every effect module is built on (reverb, flanger, echo,
// phaser, compressor, limiter, de-esser, transient shaper, and the vocoder, detune, degrade,
// stereo imager, distortion, unison and rotary speaker).
//
// An effect has an on pin, signal paths (an audio input and the output it reaches; several
// outputs may take one input), side outputs (a second output that carries a control signal
// such as the gain reduction) and controls (audio inputs whose streaming calls for the full
// routine). The skeleton owns the four routines and the sleep check:
//
//   full         a control streams: the module reads its controls per sample
//   fixed        controls constant: the module uses the values onControls stored
//   pass-through the on pin is off: every path copies its input bit for bit, side outputs carry
//                0 and do not stream, and a path's output streams exactly when a signal
//                input streams
//   static       the module slept: every output carries zeros and does not stream
//
// and chooses among them after every pin change: onSetPins calls the module's onControls (it
// recomputes what the changed pins derive), then picks the routine. A pin change always restarts
// a static module; its state is kept.
//
// Span end: the full and fixed routines run the module's render, which ends with the module's
// own flushes; then the sleep countdown (vok::SleepCountdown, about one check a second) decides
// whether the check runs. The check, for spans of at least one sample: unless a signal input
// streams, the module sleeps when no path output of the span has a magnitude above the settle
// threshold (5e-6 unless the module sets another) and the module's memoryQuiet (rings and delay
// lines that still hold sound) agrees; the module's onSleep runs and the outputs then stop
// streaming at the span's last sample. Magnitudes, not signed values, are compared: a negative
// tail or a constant negative output is sound.
//
// Denormals: the process entry runs with flush-to-zero and denormals-are-zero; an effect's
// recursive states (filter states, feedback values) are still set to 0 below kEffectTiny at the
// end of each span, so a decaying tail costs nothing on hosts that do not set those modes.
//
// A module:
//
//   class SemFoo : public vok::Effect<SemFoo> {
//   public:
//       enum Pin : int32_t { kInput, kOn, kAmount, kOutput, kPinCount };
//       explicit SemFoo(gmpi::IMpUnknown* host);     // initializePin..., then
//                                                   // onPin(On); path(Input, Output); controls({&Amount});
//   private:
//       friend vok::Effect<SemFoo>;
//       void onOpen();                                 // after the sample rate is read
//       void onControls();                             // the pins that changed
//       template <bool kFull> void render(int32_t first, int32_t count);
//       bool memoryQuiet(float threshold) const;       // optional: true when nothing is held
//       void onCheck();                                // optional: repairs at every sleep check
//       void onSleep();                                // optional: as the module goes to sleep
//   };
//
// Threads: the host's audio thread, one call at a time.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>

#include "foundation/curves.h"
#include "foundation/numeric.h"
#include "modules/common/sound_helpers.h"
#include "platform/gmpi/mp_base.h"

namespace vok {

// An output whose samples all stay at or below this in magnitude has settled.
inline constexpr float kEffectSettled = 5e-6f;
// States below this in magnitude are set to 0 at the end of a span.
inline constexpr float kEffectTiny = 1e-10f;

// 0 for a state whose magnitude is below kEffectTiny (NaN is kept: the caller's own rule).
inline float FlushTiny(float v) { return std::fabs(v) < kEffectTiny ? 0.0f : v; }

// A control the module uses without bounds: a NaN counts as 0.
inline float NanToZero(float v) { return v == v ? v : 0.0f; }

// Whether any of the samples has a magnitude above the threshold; a NaN counts as sound.
bool AnyAbove(float const* samples, int32_t count, float threshold);

// The sine-law crossfade of a mix control: wet = LookupTableSin at clamp(mix), dry = at
// 1 - clamp(mix) (NaN counts as 0). The caller has built the sine table.
struct SineMix {
    float wet, dry;
};
inline SineMix SineMixGains(float mix) {
    float const m = SafeClamp(mix, 0, 1);
    return {VuravidarCurve::LookupTableSin.Lookup(m), VuravidarCurve::LookupTableSin.Lookup(1.0f - m)};
}
// The adjusted-dB gain of a level control, 0.1 .. 9.91 (1.0 at 0.5). The caller has built the
// table.
inline float LevelGain(float level) { return VuravidarCurve::LookupTableDbAdj.Lookup(level); }

// The last conversion of a streamed control, reused while the control repeats the value it came
// from (compared bit for bit, so a repeated NaN is reused too): a control that streams a held
// value costs a comparison per sample, not a conversion. Forget() after anything else the
// conversion depends on changes.
template <class T>
class HeldConversion {
public:
    template <class Convert>
    T const& operator()(float v, Convert&& convert) {
        uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        if (!known_ || bits != bits_) {
            value_ = convert(v);
            bits_ = bits;
            known_ = true;
        }
        return value_;
    }
    void Forget() { known_ = false; }

private:
    T value_{};
    uint32_t bits_ = 0;
    bool known_ = false;
};

// A float block an effect owns (a ring, a comb, a delay line): allocated without throwing,
// zeroed. A request that cannot be had (beyond kMaxSize, or refused by the allocator) leaves
// it empty: size 0, no data.
class EffectBuffer {
public:
    static constexpr int64_t kMaxSize = int64_t(1) << 24;

    // Size n (0 for n <= 0), zeroed; false when the block could not be had.
    bool Resize(int64_t n);
    void Clear();
    float* Data() { return data_.get(); }
    float const* Data() const { return data_.get(); }
    int32_t Size() const { return size_; }

private:
    std::unique_ptr<float[]> data_;
    int32_t size_ = 0;
};

template <class Module>
class Effect : public MpBase {
public:
    explicit Effect(gmpi::IMpUnknown* host) : MpBase(host) {}

    int32_t open() override {
        sampleRate_ = getHost()->getSampleRate();
        module().onOpen();
        return MpBase::open();
    }

    void onSetPins() override {
        module().onControls();
        chooseRoutine();
    }

    void subProcessAll(int32_t first, int32_t count) {
        module().template render<true>(first, count);
        spanEnd(first, count);
    }
    void subProcessFixed(int32_t first, int32_t count) {
        module().template render<false>(first, count);
        spanEnd(first, count);
    }
    void subProcessPassThru(int32_t first, int32_t count) {
        for (int32_t p = 0; p < paths_; ++p) {
            float const* in = pathIn_[size_t(p)]->getBuffer() + first;
            float* out = pathOut_[size_t(p)]->getBuffer() + first;
            if (in != out) std::memmove(out, in, size_t(count) * sizeof(float));
        }
        for (int32_t s = 0; s < sides_; ++s) zero(*side_[size_t(s)], first, count);
    }
    void subProcessStatic(int32_t first, int32_t count) {
        for (int32_t p = 0; p < paths_; ++p) zero(*pathOut_[size_t(p)], first, count);
        for (int32_t s = 0; s < sides_; ++s) zero(*side_[size_t(s)], first, count);
    }

    bool isStatic() const { return static_; }

protected:
    static constexpr int32_t kMaxPaths = 4;
    static constexpr int32_t kMaxSides = 4;
    static constexpr int32_t kMaxControls = 16;

    // The constructor's declarations, after initializePin.
    void onPin(BoolInPin& on) { on_ = &on; }
    // A signal path: in pass-through the input is copied to the output.
    void path(AudioInPin& in, AudioOutPin& out) {
        if (paths_ < kMaxPaths) {
            pathIn_[size_t(paths_)] = &in;
            pathOut_[size_t(paths_++)] = &out;
        }
    }
    void sideOutput(AudioOutPin& out) {
        if (sides_ < kMaxSides) side_[size_t(sides_++)] = &out;
    }
    // A signal input that reaches no output of its own (a vocoder's modulator): while it
    // streams the module stays awake.
    void signalInput(AudioInPin& in) {
        if (inputs_ < kMaxPaths) input_[size_t(inputs_++)] = &in;
    }
    // A module without an on pin: it always processes (there is no pass-through).
    void alwaysOn() { alwaysOn_ = true; }
    void controls(std::initializer_list<AudioInPin*> pins) {
        for (AudioInPin* pin : pins)
            if (controls_ < kMaxControls) control_[size_t(controls_++)] = pin;
    }
    void setSettleThreshold(float threshold) { settled_ = threshold; }

    float sampleRate() const { return sampleRate_; }

    // Hooks the module may hide.
    void onOpen() {}
    void onCheck() {}  // at every sleep check, before anything else is looked at
    bool memoryQuiet(float /*threshold*/) const { return true; }
    // Once the check has found the module quiet, just before it sleeps: memory that the check
    // did not look at because it cannot reach the outputs may be let go here.
    void onSleep() {}

private:
    Module& module() { return static_cast<Module&>(*this); }

    static void zero(AudioOutPin& out, int32_t first, int32_t count) {
        std::memset(out.getBuffer() + first, 0, size_t(count) * sizeof(float));
    }

    bool anySignalStreams() const {
        for (int32_t p = 0; p < paths_; ++p)
            if (pathIn_[size_t(p)]->isStreaming()) return true;
        for (int32_t k = 0; k < inputs_; ++k)
            if (input_[size_t(k)]->isStreaming()) return true;
        return false;
    }

    void chooseRoutine() {
        if (!alwaysOn_ && (on_ == nullptr || !on_->getValue())) {
            bool const streams = anySignalStreams();
            for (int32_t p = 0; p < paths_; ++p) pathOut_[size_t(p)]->setStreaming(streams);
            for (int32_t s = 0; s < sides_; ++s) side_[size_t(s)]->setStreaming(false);
            static_ = false;
            setSubProcess(&Effect::subProcessPassThru);
            return;
        }
        for (int32_t p = 0; p < paths_; ++p) pathOut_[size_t(p)]->setStreaming(true);
        for (int32_t s = 0; s < sides_; ++s) side_[size_t(s)]->setStreaming(true);
        static_ = false;
        bool full = false;
        for (int32_t c = 0; c < controls_; ++c) full = full || control_[size_t(c)]->isStreaming();
        if (full)
            setSubProcess(&Effect::subProcessAll);
        else
            setSubProcess(&Effect::subProcessFixed);
    }

    void spanEnd(int32_t first, int32_t count) {
        if (count < 1) return;  // a span without samples neither counts nor checks
        if (sleep_.Due()) doCheck(first, count);
    }

    void doCheck(int32_t first, int32_t count) {
        sleep_.SetPerSecond(sampleRate_, count);
        module().onCheck();
        if (static_ || anySignalStreams()) return;
        for (int32_t p = 0; p < paths_; ++p)
            if (AnyAbove(pathOut_[size_t(p)]->getBuffer() + first, count, settled_)) return;
        if (!module().memoryQuiet(settled_)) return;
        module().onSleep();
        static_ = true;
        setSubProcess(&Effect::subProcessStatic);
        for (int32_t p = 0; p < paths_; ++p) pathOut_[size_t(p)]->setStreaming(false, first + count - 1);
        for (int32_t s = 0; s < sides_; ++s) side_[size_t(s)]->setStreaming(false, first + count - 1);
    }

    BoolInPin* on_ = nullptr;
    std::array<AudioInPin*, kMaxPaths> pathIn_{};
    std::array<AudioOutPin*, kMaxPaths> pathOut_{};
    std::array<AudioOutPin*, kMaxSides> side_{};
    std::array<AudioInPin*, kMaxPaths> input_{};
    std::array<AudioInPin*, kMaxControls> control_{};
    int32_t paths_ = 0;
    int32_t sides_ = 0;
    int32_t inputs_ = 0;
    int32_t controls_ = 0;
    float settled_ = kEffectSettled;
    float sampleRate_ = 44100.0f;
    bool alwaysOn_ = false;
    bool static_ = false;
    SleepCountdown sleep_;
};

}  // namespace vok
