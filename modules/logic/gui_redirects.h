// GUI links without computation, one class template each over the value type (float, int, bool,
// text, blob):
// - SemRedirect<T>: two linked pins, A and B. A change of one is copied to the other in the
//   directions Direction allows: 0 both ways, 1 A to B only, 2 B to A only, anything else
//   neither. Changing Direction copies nothing; the next change obeys it. The Left and Right
//   identifiers build the same module (the host's description tells them apart).
// - SemMerger<T>: one output and any number of inputs sharing one value. A value stored on an
//   input goes to every other input and to Out; a change of Out goes to every input. Inputs are
//   made as the host reports their indices.
// Both write their own pins under a busy flag: a report of their own writes that the host sends
// back meanwhile is stored, not passed on (a NaN, never equal to itself on the wire, would
// otherwise bounce between the pins until the stack ran out).
// Threading: the user-interface thread, one call at a time.
#pragma once

#include <cstdint>

#include "foundation/storage.h"
#include "modules/logic/gui_inputs.h"
#include "modules/logic/gui_switches.h"
#include "platform/gmpi/gui_base.h"

template <typename T>
class SemRedirect : public MpGuiBase {
public:
    enum Pin : int32_t { kA, kB, kDirection, kPinCount };
    // Direction values.
    enum Way : int32_t { kBothWays, kAToB, kBToA };

    explicit SemRedirect(gmpi::IMpUnknown* host) : MpGuiBase(host) {
        initializePin(kA, A, &SemRedirect::onValueAChanged);
        initializePin(kB, B, &SemRedirect::onValueBChanged);
        initializePin(kDirection, Direction);
    }

    void onValueAChanged() {
        if (busy_) return;
        vok::OwnWriteScope busy(busy_);
        if (Direction.getValue() == kBothWays || Direction.getValue() == kAToB) B = A.getValue();
    }
    void onValueBChanged() {
        if (busy_) return;
        vok::OwnWriteScope busy(busy_);
        if (Direction.getValue() == kBothWays || Direction.getValue() == kBToA) A = B.getValue();
    }

private:
    MpGuiPin<T> A;
    MpGuiPin<T> B;
    IntGuiPin Direction;
    bool busy_ = false;
};

template <typename T>
class SemMerger : public MpGuiBase {
public:
    // Pins: the merged value; input k (from 1) follows as pin k.
    enum Pin : int32_t { kOut, kPinCount };
    static constexpr int32_t kFirstInput = kPinCount;

    explicit SemMerger(gmpi::IMpUnknown* host) : MpGuiBase(host) { initializePin(kOut, Out, &SemMerger::onOutputChanged); }

    // Makes the missing inputs up to the reported pin, stores the value and, for an input, hands
    // it to every other input and to Out (every value stored, changed or not).
    gmpi::ReturnCode setPin(int32_t pinId, int32_t voice, int32_t size, void const* data) override {
        vok::AddGuiInputsUpTo(*this, In, kFirstInput, pinId);
        gmpi::ReturnCode const result = GuiPinOwner::setPin(pinId, voice, size, data);
        if (busy_ || pinId < kFirstInput || pinId - kFirstInput >= inputCount()) return result;
        vok::OwnWriteScope busy(busy_);
        int32_t const from = pinId - kFirstInput;
        T const value = In[from]->getValue();  // a copy: the writes below may not alter it
        for (int32_t k = 0; k < inputCount(); ++k)
            if (k != from) *In[k] = value;
        Out = value;
        return result;
    }

    void onOutputChanged() {
        if (busy_) return;
        vok::OwnWriteScope busy(busy_);
        T const value = Out.getValue();
        for (int32_t k = 0; k < inputCount(); ++k) *In[k] = value;
    }

    int32_t inputCount() const { return In.Count(); }

private:
    MpGuiPin<T> Out;
    vok::PtrArray<MpGuiPin<T>> In{8};
    bool busy_ = false;
};
