// The increment steppers: a button pin that turns true steps a value once, and while it is held
// with AutoRepeat set a periodic timer on the user-interface thread's run loop steps it again,
// first after AutoDelay ticks, then once per tick of AutoSpeed milliseconds, until the release.
// - SemIncrementGuiList steps Choice through the item ids of ItemList (a list text: items with
//   optional "=id", or "range lo,hi", which is stepped arithmetically): up to the id after the
//   first item holding Choice, down to the one before; at the ends it stays or, with Wrap,
//   wraps; a Choice no item holds goes to the first item (up) or the last (down).
// - SemIncrementGuiType<T> (float or int) steps Position through n = max(Count, 2) positions
//   from Minimum in steps of (Maximum - Minimum) / (n - 1), keeping Value = Minimum + Position x
//   step; the wrap down lands on Maximum itself. Position is stepped as it stands, unclamped.
//   A Value set from outside moves Position to the first position whose value reaches it; a
//   Position set from outside sets Value. Its own writes run under a busy flag, so reports of
//   them coming back are stored, not acted on.
// Int sums, differences and products wrap (32-bit two's complement); the int step divides
// truncating toward zero.
// Threading: the user-interface thread; timer ticks arrive on its run loop.
#pragma once

#include <cstdint>
#include <type_traits>

#include "foundation/numeric.h"
#include "foundation/timer.h"
#include "modules/logic/gui_switches.h"
#include "platform/gmpi/gui_base.h"

namespace vok {

// Step arithmetic of the typed stepper in T.
template <typename T>
struct StepMath;

template <>
struct StepMath<float> {
    static float step(float lo, float hi, int32_t n) { return (hi - lo) / float(n - 1); }
    static float term(float lo, int32_t i, float s) { return lo + float(i) * s; }
};

template <>
struct StepMath<int> {
    static int step(int lo, int hi, int32_t n) { return TruncDivide(WrapSubtract(hi, lo), n - 1); }
    static int term(int lo, int32_t i, int s) { return WrapAdd(lo, WrapMultiply(i, s)); }
};

// The first position in [lo, hi] whose term reaches value, given that "term(i) >= value" turns
// at most once along the span (false then true, or true then false): hi + 1 when none does.
// Evaluates the term at most 2 + log2(hi - lo + 1) times.
template <typename T, class Term>
int64_t FirstReachingIn(int64_t lo, int64_t hi, T value, Term const& term) {
    if (lo > hi) return hi + 1;
    if (term(int32_t(lo)) >= value) return lo;
    // From here the span is false up to its first true position (if any): a binary search.
    int64_t a = lo + 1, b = hi + 1;
    while (a < b) {
        int64_t const mid = a + (b - a) / 2;
        if (term(int32_t(mid)) >= value)
            b = mid;
        else
            a = mid + 1;
    }
    return a;
}

// The smallest i in 0 .. n - 1 with term(i) >= value, where term(i) = lo + i x s in T; -1 when
// none. The same answer as trying every i in turn, in bounded work: the float terms are monotone
// from i = 1 on (term(0) stands apart, since 0 x inf is NaN), and the wrapped int terms are
// monotone on each side of the one point where lo + i x s leaves the int range (|i x s| never
// exceeds 2^31, so it leaves at most once).
template <typename T, class Term>
int32_t FirstReaching(int32_t n, T lo, T s, T value, Term const& term) {
    if (n < 1) return -1;
    int64_t const last = n - 1;
    int64_t found = last + 1;
    if constexpr (std::is_same_v<T, float>) {
        (void)lo;
        (void)s;
        found = FirstReachingIn<T>(0, 0, value, term);
        if (found > 0) found = FirstReachingIn<T>(1, last, value, term);
    } else {
        // The first position where the exact sum leaves the int range, or n.
        int64_t split = last + 1;
        int64_t const base = lo, step = s;
        if (step > 0) split = (int64_t(INT32_MAX) - base) / step + 1;
        if (step < 0) split = (base - int64_t(INT32_MIN)) / -step + 1;
        if (split > last + 1) split = last + 1;
        found = FirstReachingIn<T>(0, split - 1, value, term);
        if (found > split - 1) found = FirstReachingIn<T>(split, last, value, term);
    }
    return found > last ? -1 : int32_t(found);
}

// What both steppers share: the timer, the direction of the last press and the tick count.
class StepperRepeat : public MMTimer {
protected:
    // A press: steps once at once and, with auto repeat, starts the periodic timer.
    void pressButton(bool up, bool autoRepeat);
    // A release with auto repeat: stops the timer and counts ticks from 0 again.
    void releaseButton(bool autoRepeat);
    // A new AutoSpeed: the next interval, at once when the timer repeats.
    void setSpeed(int32_t ms);
    // Each tick: counts the delay, then steps.
    void tick(int32_t delayTicks);

    virtual void nextValue(bool up) = 0;

    bool up_ = false;
    int32_t ticks_ = 0;
};

}  // namespace vok

class SemIncrementGuiList : public MpGuiBase, public vok::StepperRepeat {
public:
    // No pin 2 is declared.
    enum Pin : int32_t {
        kChoice = 0,
        kItemList = 1,
        kIncrement = 3,
        kDecrement,
        kWrap,
        kAutoRepeat,
        kAutoSpeed,
        kAutoDelay,
        kPinCount
    };

    explicit SemIncrementGuiList(gmpi::IMpUnknown* host);
    ~SemIncrementGuiList() override;

    void onSetIncrement();
    void onSetDecrement();
    void onAutoSpeed() { setSpeed(AutoSpeed); }
    void OnTimerCallback() override { tick(AutoDelay); }
    void nextValue(bool up) override;

private:
    IntGuiPin Choice;
    StringGuiPin ItemList;
    BoolGuiPin Increment;
    BoolGuiPin Decrement;
    BoolGuiPin Wrap;
    BoolGuiPin AutoRepeat;
    IntGuiPin AutoSpeed;
    IntGuiPin AutoDelay;
};

template <typename T>
class SemIncrementGuiType : public MpGuiBase, public vok::StepperRepeat {
    using Math = vok::StepMath<T>;

public:
    enum Pin : int32_t {
        kValue,
        kMinimum,
        kMaximum,
        kCount,
        kPosition,
        kIncrement,
        kDecrement,
        kWrap,
        kAutoRepeat,
        kAutoSpeed,
        kAutoDelay,
        kPinCount
    };

    explicit SemIncrementGuiType(gmpi::IMpUnknown* host) : MpGuiBase(host) {
        initializePin(kValue, Value, &SemIncrementGuiType::onValue);
        initializePin(kMinimum, Minimum, &SemIncrementGuiType::onMinMaxRange);
        initializePin(kMaximum, Maximum, &SemIncrementGuiType::onMinMaxRange);
        initializePin(kCount, Count, &SemIncrementGuiType::onIndexCount);
        initializePin(kPosition, Position, &SemIncrementGuiType::onIndexPosition);
        initializePin(kIncrement, Increment, &SemIncrementGuiType::onSetIncrement);
        initializePin(kDecrement, Decrement, &SemIncrementGuiType::onSetDecrement);
        initializePin(kWrap, Wrap);
        initializePin(kAutoRepeat, AutoRepeat);
        initializePin(kAutoSpeed, AutoSpeed, &SemIncrementGuiType::onAutoSpeed);
        initializePin(kAutoDelay, AutoDelay);
    }
    ~SemIncrementGuiType() override { StopTimer(); }

    void onSetIncrement() { onButton(Increment, true); }
    void onSetDecrement() { onButton(Decrement, false); }
    void onAutoSpeed() { setSpeed(AutoSpeed); }
    void OnTimerCallback() override {
        vok::OwnWriteScope busy(busy_);
        tick(AutoDelay);
    }

    void onMinMaxRange() { step_ = Math::step(Minimum, Maximum, positions()); }
    void onValue() {
        if (busy_) return;
        vok::OwnWriteScope busy(busy_);
        T v = Value;
        if (v < Minimum.getValue()) v = Minimum;
        if (v > Maximum.getValue()) v = Maximum;
        T const lo = Minimum;
        T const s = Math::step(lo, Maximum, positions());
        int32_t const i = vok::FirstReaching<T>(positions(), lo, s, v, [&](int32_t k) { return Math::term(lo, k, s); });
        if (i >= 0) Position = i;
    }
    void onIndexPosition() {
        if (busy_) return;
        vok::OwnWriteScope busy(busy_);
        Value = valueAt(clampedPosition());
    }
    void onIndexCount() {
        onMinMaxRange();
        onValue();
        Value = valueAt(clampedPosition());
    }

    void nextValue(bool up) override {
        int32_t const p = Position, n = positions();
        if (up) {
            if (p < n - 1) {
                Position = p + 1;
                Value = valueAt(p + 1);
            } else if (Wrap) {
                Position = 0;
                Value = Minimum.getValue();
            }
        } else {
            if (p > 0) {
                Position = p - 1;
                Value = valueAt(p - 1);
            } else if (Wrap) {
                Position = n - 1;
                Value = Maximum.getValue();
            }
        }
    }

private:
    int32_t positions() const { return Count.getValue() > 1 ? Count.getValue() : 2; }
    int32_t clampedPosition() const {
        int32_t const p = Position;
        return p < 0 ? 0 : (p > positions() - 1 ? positions() - 1 : p);
    }
    T valueAt(int32_t k) const { return Math::term(Minimum, k, step_); }

    // The pressed branch only while no write of the module's own is under way.
    void onButton(BoolGuiPin const& button, bool up) {
        if (button.getValue() && !busy_) {
            vok::OwnWriteScope busy(busy_);
            pressButton(up, AutoRepeat);
        } else {
            releaseButton(AutoRepeat);
        }
    }

    MpGuiPin<T> Value;
    MpGuiPin<T> Minimum;
    MpGuiPin<T> Maximum;
    IntGuiPin Count;
    IntGuiPin Position;
    BoolGuiPin Increment;
    BoolGuiPin Decrement;
    BoolGuiPin Wrap;
    BoolGuiPin AutoRepeat;
    IntGuiPin AutoSpeed;
    IntGuiPin AutoDelay;
    bool busy_ = false;
    T step_ = T(1);
};
