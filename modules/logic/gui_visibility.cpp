/*
 * Supplies the helpers and handlers for three GUI modules. A visibility trigger shows Visible
 * while an input is true and can hide it after a one-off delay. A spring returns Value to
 * RestValue when the mouse is released. A notch snaps Value on release to the nearest listed notch
 * within Range, parsing the text with ParseNotches and searching it with NearestNotch. The spring
 * and the notch both detect a release as a change of MouseDown from true to false, remembered in
 * wasDown_.
 */
#include "modules/logic/gui_visibility.h"

#include <cmath>
#include <string_view>

#include "foundation/numeric.h"
#include "foundation/text.h"
#include "modules/logic/gui_index_triggers.h"

namespace vok {

// For example, a duration of 0.25 seconds gives 250 milliseconds.
int32_t DurationToMilliseconds(float seconds) { return TruncateToInt32(seconds * 1000.0f); }

namespace {

bool isBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r' || c == L'\v' || c == L'\f'; }

}  // namespace

std::vector<float> ParseNotches(std::wstring const& text) {
    std::vector<float> notches;
    if (text.empty()) return notches;
    // A text without a comma is read whole as one value, untrimmed.
    if (text.find(L',') == std::wstring::npos) {
        notches.push_back(Text::ValueFloat(text.c_str()));
        return notches;
    }
    std::wstring_view rest(text);
    while (true) {
        size_t const comma = rest.find(L',');
        std::wstring_view entry = rest.substr(0, comma);
        while (!entry.empty() && isBlank(entry.front())) entry.remove_prefix(1);
        while (!entry.empty() && isBlank(entry.back())) entry.remove_suffix(1);
        if (!entry.empty()) notches.push_back(Text::ValueFloat(std::wstring(entry).c_str()));
        if (comma == std::wstring_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    return notches;
}

bool NearestNotch(std::vector<float> const& notches, float value, float range, float& notch) {
    bool found = false;
    float best = 0.0f;
    for (float n : notches) {
        // The window is open: a value exactly Range away from a notch misses it, a Range of 0 or
        // less matches nothing, and a NaN value matches nothing.
        if (!(value > n - range && value < n + range)) continue;
        float const distance = std::fabs(value - n);
        // A tie keeps the earlier notch: for notches {0, 1}, value 0.5 and range 0.6, the result
        // is 0.
        if (!found || distance < best) {
            found = true;
            best = distance;
            notch = n;
        }
    }
    return found;
}

}  // namespace vok

// --- visibility trigger ------------------------------------------------------------------------

SemVisibilityTrigger::SemVisibilityTrigger(gmpi::IMpUnknown* host) : MpGuiBase(host) {
    initializePin(kDelayedHide, DelayedHide);
    initializePin(kDuration, Duration, &SemVisibilityTrigger::onDurationTimeChanged);
    initializePin(kIndex, Index);
    initializePin(kVisible, Visible);
}

SemVisibilityTrigger::~SemVisibilityTrigger() { StopTimer(); }

gmpi::ReturnCode SemVisibilityTrigger::initialize() {
    // A one-off timer fires once per StartTimer, giving one delayed hide.
    SetOneOff(true);
    return gmpi::MP_OK;
}

gmpi::ReturnCode SemVisibilityTrigger::setPin(int32_t pinId, int32_t voice, int32_t size, void const* data) {
    gmpi::ReturnCode const result = GuiPinOwner::setPin(pinId, voice, size, data);
    // Every pin from kFirstInput up is an input, and its truth is read from the raw bytes.
    if (pinId >= kFirstInput) onInput(pinId - kFirstInput, vok::RawValueIsTrue(size, data));
    return result;
}

void SemVisibilityTrigger::onInput(int32_t input, bool value) {
    lastInput_ = value;
    if (DelayedHide) {
        if (value) {
            Visible = true;
        } else {
            // A false input only arms the delayed hide; the callback decides whether it still
            // applies.
            StartTimer();
        }
    } else {
        Visible = value;
    }
    // Index moves only to an input that turns true.
    if (value) Index = input;
}

void SemVisibilityTrigger::onDurationTimeChanged() {
    SetInterval(vok::DurationToMilliseconds(Duration));
    if (HasTimer()) StartTimer();
}

void SemVisibilityTrigger::OnTimerCallback() {
    // A true input arriving during the delay cancels the hide.
    if (!lastInput_) Visible = false;
}

// --- spring ------------------------------------------------------------------------------------

SemSpring::SemSpring(gmpi::IMpUnknown* host) : MpGuiBase(host) {
    initializePin(kValue, Value);
    initializePin(kRestValue, RestValue);
    initializePin(kMouseDown, MouseDown, &SemSpring::onMouseDown);
}

void SemSpring::onMouseDown() {
    // For example, MouseDown going true and then false sets Value to RestValue once, at the false.
    bool const released = wasDown_ && !MouseDown;
    wasDown_ = MouseDown;
    if (released) Value = RestValue.getValue();
}

// --- notch -------------------------------------------------------------------------------------

SemNotch::SemNotch(gmpi::IMpUnknown* host) : MpGuiBase(host) {
    initializePin(kValue, Value);
    initializePin(kRange, Range);
    initializePin(kNotches, Notches);
    initializePin(kMouseDown, MouseDown, &SemNotch::onMouseDown);
}

void SemNotch::onMouseDown() {
    bool const released = wasDown_ && !MouseDown;
    wasDown_ = MouseDown;
    float notch = 0.0f;
    // Snaps only on release, and only when some notch lies within Range.
    if (released && vok::NearestNotch(vok::ParseNotches(Notches), Value, Range, notch)) Value = notch;
}
