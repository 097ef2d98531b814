// SemValueTriggerGui<T> (T float, int, bool, text or blob): a GUI sample-and-hold. When either
// trigger rises (false to true after Invert is applied to it), the value In holds at that moment
// is copied to Out; between rises Out keeps what it took.
// - Each report of either trigger updates both remembered levels, so a trigger already true
//   when the other rises does not count again, and a rise copies once.
// - Changing Invert only takes the present levels as the remembered ones: it is never an edge.
// - The remembered levels start false: the first report of a trigger whose level (after Invert)
//   is true copies.
// Out has no handler, so a report of it coming back runs nothing.
// Threading: the user-interface thread, one call at a time.
#pragma once

#include <cstdint>

#include "platform/gmpi/gui_base.h"

template <typename T>
class SemValueTriggerGui : public MpGuiBase {
public:
    enum Pin : int32_t { kOut, kIn, kInvert, kTrigger, kTrigger2, kPinCount };

    explicit SemValueTriggerGui(gmpi::IMpUnknown* host) : MpGuiBase(host) {
        initializePin(kOut, Out);
        initializePin(kIn, In);
        initializePin(kInvert, Invert, &SemValueTriggerGui::onInvertTriggerChanged);
        initializePin(kTrigger, Trigger, &SemValueTriggerGui::onTriggerChanged);
        initializePin(kTrigger2, Trigger2, &SemValueTriggerGui::onTriggerChanged);
    }

    void onTriggerChanged() {
        bool const was1 = lastTrigger_, was2 = lastTrigger2_;
        onInvertTriggerChanged();
        if ((lastTrigger2_ && !was2) || (lastTrigger_ && !was1)) Out = In.getValue();
    }
    void onInvertTriggerChanged() {
        lastTrigger_ = Trigger.getValue() != Invert.getValue();
        lastTrigger2_ = Trigger2.getValue() != Invert.getValue();
    }

private:
    MpGuiPin<T> Out;
    MpGuiPin<T> In;
    BoolGuiPin Invert;
    BoolGuiPin Trigger;
    BoolGuiPin Trigger2;
    bool lastTrigger_ = false;
    bool lastTrigger2_ = false;
};
