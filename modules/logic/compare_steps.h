// What the DSP compare modules share:
// - CompareOperands: the two operands and the operator code, declared first by every DSP compare
//   module (A, B, Operator; the text form adds IgnoreCase), with the comparison step and its
//   stored last result.
// - ApplyResult: the step that writes the chosen value to a value output.
// - RateScan: the countdown that lets the audio-operand modules compare only a few times a second.
// - CompareMidiRoute: the notes a MIDI-routing compare module let through, and ending them.
// - CompareSamples and the span routines: audio samples compared and selected at audio rate.
//
// Audio samples compare with the processor's own float compares, so in a part's process (which
// counts denormals as zero) a denormal sample compares as 0; DSP values compare exactly by
// vok::Compare (compare.h).
// Threading: the host's audio thread, one call at a time per module.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>

#include "foundation/numeric.h"
#include "modules/logic/compare.h"
#include "modules/logic/held_notes.h"
#include "platform/gmpi/mp_base.h"

namespace vok {

// The relation of two audio samples under the code, by the processor's float compares.
inline bool CompareSamples(int32_t op, float a, float b) {
    switch (op) {
        case kCompareEqual: return a == b;
        case kCompareNotEqual: return !(a == b);
        case kCompareLess: return a < b;
        case kCompareGreater: return a > b;
        case kCompareLessOrEqual: return a <= b;
        case kCompareGreaterOrEqual: return a >= b;
        default: return false;
    }
}

// The span routines work in groups of eight samples where the processor has AVX2 (found once, on
// first use), else of four; the results are the same.
// out[i] = t[i] where a[i] relates to b[i] under the code, else f[i]; n samples.
void SelectSpan(int32_t op, float const* a, float const* b, float const* t, float const* f, float* out, int32_t n);
// out[i] = t[i] where a[i] relates to b[i] under the code, else the sample written last (held
// before the first). Answers the sample written last (held when n < 1).
float HoldSpan(int32_t op, float const* a, float const* b, float const* t, float* out, int32_t n, float held);
// For tests: whether the span routines may take groups of eight; answers the setting before.
bool AllowWideSpans(bool allow);

// The operands of a DSP compare module, its first pins: A and B (In is a value pin of float, int
// or bool, a text pin, or an audio input, whose current samples are compared) and Operator, with
// the comparison step and its stored result (false until the first comparison).
template <class In>
class CompareOperands : public MpBase {
public:
    enum OperandPin : int32_t { kA, kB, kOperator, kOperandCount };

    bool lastResult() const { return lastResult_; }

protected:
    explicit CompareOperands(gmpi::IMpUnknown* host) : MpBase(host) {
        initializePin(kA, A);
        initializePin(kB, B);
        initializePin(kOperator, Operator);
    }

    // Whether an operand pin had an event in this group (for audio operands, a streaming start or
    // stop).
    virtual bool operandsUpdated() const { return A.isUpdated() || B.isUpdated() || Operator.isUpdated(); }
    virtual bool compareNow() const {
        if constexpr (std::is_same_v<In, AudioInPin>) {
            return CompareSamples(Operator, A.getValue(), B.getValue());
        } else if constexpr (std::is_same_v<In, TextInPin>) {
            return CompareStr(Operator, A, B, false);
        } else {
            return Compare(Operator.getValue(), A.getValue(), B.getValue());
        }
    }
    // The comparison step: after an operand event, compares again and stores the result. True
    // when it changed.
    bool updateResult() { return operandsUpdated() && storeResult(compareNow()); }
    // Stores a result; true when it differs from the one stored before.
    bool storeResult(bool result) {
        bool const changed = result != lastResult_;
        lastResult_ = result;
        return changed;
    }

    In A;
    In B;
    IntInPin Operator;

private:
    bool lastResult_ = false;
};

// The text form: IgnoreCase follows, and chooses the comparison.
class TextCompareOperands : public CompareOperands<TextInPin> {
public:
    enum OperandPin : int32_t { kIgnoreCase = CompareOperands::kOperandCount, kOperandCount };

protected:
    explicit TextCompareOperands(gmpi::IMpUnknown* host) : CompareOperands(host) { initializePin(kIgnoreCase, IgnoreCase); }

    bool operandsUpdated() const override { return CompareOperands::operandsUpdated() || IgnoreCase.isUpdated(); }
    bool compareNow() const override { return CompareStr(Operator, A, B, IgnoreCase); }

    BoolInPin IgnoreCase;
};

template <typename In>
using TypedCompareOperands = CompareOperands<ValueInPin<In>>;
using AudioCompareOperands = CompareOperands<AudioInPin>;

// The apply step: the true value when the result holds, the false value when it fails and
// useFalse is set, nothing otherwise; the output sends only a change, at the block position.
template <typename T>
void ApplyResult(ValueOutPin<T>& out, bool result, bool useFalse, T const& trueValue, T const& falseValue,
                 int32_t blockPosition = -1) {
    if (result) {
        out.setValue(trueValue, blockPosition);
    } else if (useFalse) {
        out.setValue(falseValue, blockPosition);
    }
}

// The rate scan's countdown: a span is scanned when the countdown runs out within it, after
// which the interval is added until the countdown is back at zero or more. The interval is never
// below one sample, so the countdown always comes back: before a rate index arrives it is the
// table's 10 checks per second.
class RateScan {
public:
    // The index of no rate: the table's other entry, 10 checks per second.
    static constexpr int32_t kNoRate = -1;

    // The interval of a rate index at the host's sample rate (none without a host); the countdown
    // stays.
    void setRate(gmpi::IMpAudioHost* host, int32_t rateIndex) {
        interval_ = RateInterval(host != nullptr ? host->getSampleRate() : 0.0f, rateIndex);
    }
    // Counts a span of count samples off: true when it is to be scanned (then call rearm after).
    bool due(int32_t count) {
        countdown_ -= count;
        return countdown_ < 0;
    }
    // The interval, as many times as it takes to bring the countdown back to zero or more.
    void rearm() {
        if (countdown_ >= 0) return;
        int64_t const behind = -int64_t(countdown_);
        int64_t const rounds = (behind + interval_ - 1) / interval_;
        countdown_ = int32_t(int64_t(countdown_) + rounds * interval_);
    }

    int32_t interval() const { return interval_; }
    int32_t countdown() const { return countdown_; }

private:
    int32_t countdown_ = 0;
    int32_t interval_ = 1;
};

// The MIDI side of a compare module that routes MIDI: which input the route selects, the notes
// that went out on it and have not been ended (the held-note list), and ending them. A message
// from the true input passes while the result holds, one from the false input while it fails and
// UseFalse is set. Whenever the selection changes (a new result; or UseFalse while the result
// fails) every held note is ended, last to first, with a note-off of velocity 0, so that no note
// is left sounding: the change is seen in onSetPins, and also by a message that arrives after a
// new UseFalse value in the same group of events, before the notes of the new selection pass.
// Nothing here allocates.
class CompareMidiRoute {
public:
    // Passes the message when the route selects the input it came from: notes it, then sends its
    // bytes unchanged at the current block position.
    void offer(MidiOutPin& out, bool fromTrueInput, bool result, bool useFalse, unsigned char const* bytes,
               int32_t size);
    // Follows the selection of the result and UseFalse: when it is not the one the held notes went
    // out on, ends them at the block position (-1: the current one).
    void follow(MidiOutPin& out, bool result, bool useFalse, int32_t blockPosition);

    HeldNotes const& heldNotes() const { return held_; }

private:
    enum class Input : uint8_t { kNone, kTrue, kFalse };
    static Input Selected(bool result, bool useFalse) {
        return result ? Input::kTrue : (useFalse ? Input::kFalse : Input::kNone);
    }
    void endHeld(MidiOutPin& out, int32_t blockPosition);

    HeldNotes held_;
    Input selected_ = Input::kNone;  // the input the held notes went out on
};

}  // namespace vok
