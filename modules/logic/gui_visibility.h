// Panel helpers for showing controls and bringing them to rest:
// - SemVisibilityTrigger follows any number of bool inputs (pins from kFirstInput on, taken as
//   they arrive, no pin objects) and drives Visible: at once, or with DelayedHide set, true at
//   once and false only Duration seconds after the last false, when no input has turned true
//   since. Index names the input that last turned true. The delay runs on a one-shot timer of
//   the user-interface thread's run loop (periodic until initialize, as the timer starts out);
//   a change of Duration restarts a held timer with the new delay.
// - SemSpring sets Value to RestValue when MouseDown falls (true, then false), once per release.
// - SemNotch snaps Value to a notch when MouseDown falls with Value strictly within Range of it.
//   Every comma-separated entry of Notches is a notch (blanks trimmed, empty entries skipped,
//   each read as a leading decimal number, 0 when it holds none; a text without a comma is one
//   entry as it stands); of the notches within Range the nearest to Value wins, the earlier on
//   a tie.
// Threading: the user-interface thread; timer ticks arrive on its run loop.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/timer.h"
#include "platform/gmpi/gui_base.h"

namespace vok {

// The delay of Duration seconds in whole milliseconds, truncated (NaN gives 0, beyond the int
// range saturates; the run loop takes 0 or less as its shortest interval).
int32_t DurationToMilliseconds(float seconds);

// The notches of a Notches text, in text order.
std::vector<float> ParseNotches(std::wstring const& text);

// The notch value snaps to: the nearest notch strictly within range of it (the earlier on a
// tie); false when none is.
bool NearestNotch(std::vector<float> const& notches, float value, float range, float& notch);

}  // namespace vok

class SemVisibilityTrigger : public MpGuiBase, public vok::MMTimer {
public:
    enum Pin : int32_t { kDelayedHide, kDuration, kIndex, kVisible, kPinCount };
    static constexpr int32_t kFirstInput = kPinCount;

    explicit SemVisibilityTrigger(gmpi::IMpUnknown* host);
    ~SemVisibilityTrigger() override;

    gmpi::ReturnCode initialize() override;
    gmpi::ReturnCode setPin(int32_t pinId, int32_t voice, int32_t size, void const* data) override;
    void onDurationTimeChanged();
    void OnTimerCallback() override;

private:
    void onInput(int32_t input, bool value);

    BoolGuiPin DelayedHide;
    FloatGuiPin Duration;
    IntGuiPin Index;
    BoolGuiPin Visible;
    bool lastInput_ = false;
};

class SemSpring : public MpGuiBase {
public:
    enum Pin : int32_t { kValue, kRestValue, kMouseDown, kPinCount };

    explicit SemSpring(gmpi::IMpUnknown* host);
    void onMouseDown();

private:
    FloatGuiPin Value;
    FloatGuiPin RestValue;
    BoolGuiPin MouseDown;
    bool wasDown_ = false;
};

class SemNotch : public MpGuiBase {
public:
    enum Pin : int32_t { kValue, kRange, kNotches, kMouseDown, kPinCount };

    explicit SemNotch(gmpi::IMpUnknown* host);
    void onMouseDown();

private:
    FloatGuiPin Value;
    FloatGuiPin Range;
    StringGuiPin Notches;
    BoolGuiPin MouseDown;
    bool wasDown_ = false;
};
