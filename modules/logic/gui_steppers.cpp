/*
 * Implements the shared press, release and timer stepping of StepperRepeat and the list stepper's
 * search for its next item id. A press steps once through the subclass's nextValue and, with auto
 * repeat, starts the timer. Each tick first counts up to the delay, then steps in the direction of
 * the last press. SemIncrementGuiList parses ItemList afresh at every step and hands the current
 * Choice to NextListId.
 */
#include "modules/logic/gui_steppers.h"

#include "platform/gmpi/enum_list.h"

namespace vok {

void StepperRepeat::pressButton(bool up, bool autoRepeat) {
    up_ = up;
    nextValue(up);
    if (autoRepeat) StartTimer();
}

void StepperRepeat::releaseButton(bool autoRepeat) {
    if (!autoRepeat) return;
    StopTimer();
    // Resetting the count makes the next press wait the full delay again.
    ticks_ = 0;
}

void StepperRepeat::setSpeed(int32_t ms) {
    SetInterval(ms);
    // Restarts only when HasTimer reports a timer, so the new interval takes effect at once.
    if (HasTimer()) StartTimer();
}

void StepperRepeat::tick(int32_t delayTicks) {
    // With AutoDelay 3, the first three ticks only count and the fourth steps; ticks_ then stays
    // at 3, so every later tick steps.
    if (ticks_ < delayTicks) {
        ++ticks_;
        return;
    }
    nextValue(up_);
}

namespace {

// The id the list stepper moves to from c, or c itself when it stays.
int32_t NextListId(it_enum_list& list, int32_t c, bool up, bool wrap) {
    if (list.IsRange()) {
        // Ids lo .. hi in order, each once: stepped arithmetically.
        int32_t const lo = list.RangeLow(), hi = list.RangeHigh();
        if (up) {
            // With "range 1,128", up from 128 stays or wraps to 1, and up from 200 (outside the
            // range) goes to 1.
            if (c == hi) return wrap ? lo : c;
            return c >= lo && c < hi ? c + 1 : lo;
        }
        if (c == lo) return wrap ? hi : c;
        return c > lo && c <= hi ? c - 1 : hi;
    }
    // A plain list: one walk, as long as the text.
    list.First();
    // Needs a non-empty list; nextValue returns before calling on an empty one.
    int32_t const first = list.CurrentItem()->value;
    int32_t previous = 0, last = first;
    bool matched = false, matchedFirst = false, haveNext = false;
    int32_t before = 0, after = 0;
    for (; !list.IsDone(); list.Next()) {
        int32_t const id = list.CurrentItem()->value;
        if (matched && !haveNext) {
            after = id;
            haveNext = true;
        }
        if (!matched && id == c) {
            matched = true;
            matchedFirst = list.CurrentItem()->index == 0;
            before = previous;
        }
        previous = id;
        last = id;
    }
    // With ids 0, 5, 6: up from 5 gives 6, up from 6 stays or wraps to 0, up from 3 gives 0, and
    // down from 3 gives 6.
    if (up) {
        if (!matched) return first;
        if (!haveNext) return wrap ? first : c;
        return after;
    }
    if (!matched) return last;
    if (matchedFirst) return wrap ? last : c;
    return before;
}

}  // namespace

}  // namespace vok

SemIncrementGuiList::SemIncrementGuiList(gmpi::IMpUnknown* host) : MpGuiBase(host) {
    initializePin(kChoice, Choice);
    initializePin(kItemList, ItemList);
    initializePin(kIncrement, Increment, &SemIncrementGuiList::onSetIncrement);
    initializePin(kDecrement, Decrement, &SemIncrementGuiList::onSetDecrement);
    initializePin(kWrap, Wrap);
    initializePin(kAutoRepeat, AutoRepeat);
    initializePin(kAutoSpeed, AutoSpeed, &SemIncrementGuiList::onAutoSpeed);
    initializePin(kAutoDelay, AutoDelay);
}

SemIncrementGuiList::~SemIncrementGuiList() { StopTimer(); }

void SemIncrementGuiList::onSetIncrement() {
    if (Increment)
        pressButton(true, AutoRepeat);
    else
        releaseButton(AutoRepeat);
}

void SemIncrementGuiList::onSetDecrement() {
    if (Decrement)
        pressButton(false, AutoRepeat);
    else
        releaseButton(AutoRepeat);
}

void SemIncrementGuiList::nextValue(bool up) {
    it_enum_list list(ItemList.getValue());
    // An empty list leaves Choice as it is.
    if (list.IsDone()) return;  // no items
    Choice = vok::NextListId(list, Choice, up, Wrap);
}
