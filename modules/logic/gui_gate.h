// SemLogicGateGui<T> (T float, int or bool): tests every input against CompareValue with the
// compare operator, combines the tests with Logic and passes TrueValue or FalseValue to Result.
// - test(k): input k as A, CompareValue as B, by the operator codes of the compare modules (a
//   code outside their table makes every test false).
// - The tests combine as a chain of two-input gates, first to last: r = test(1), then for each
//   further input r = r AND t (Logic 0), r OR t (1), NOT (r OR t) (2), NOT (r AND t) (3); any
//   other Logic makes that step false. With one input no step runs, whatever Logic holds.
// - Inputs are made as the host reports their indices; a stored input value recomputes, as do
//   reports of Logic, Operator, CompareValue, TrueValue and FalseValue. No inputs: nothing.
// Result has no handler, so a report of it coming back runs nothing.
// Threading: the user-interface thread, one call at a time.
#pragma once

#include <cstdint>

#include "foundation/storage.h"
#include "modules/logic/compare.h"
#include "modules/logic/gui_inputs.h"
#include "platform/gmpi/gui_base.h"

namespace vok {

// Logic codes of the gate.
enum GateLogic : int32_t { kGateAnd, kGateOr, kGateNor, kGateNand };

// One step of the chain: the running result combined with the next test.
constexpr bool CombineGate(int32_t logic, bool r, bool t) {
    switch (logic) {
        case kGateAnd: return r && t;
        case kGateOr: return r || t;
        case kGateNor: return !(r || t);
        case kGateNand: return !(r && t);
        default: return false;
    }
}

}  // namespace vok

template <typename T>
class SemLogicGateGui : public MpGuiBase {
public:
    // Pins: the result, the combining code, the operator, the right operand, the two values
    // passed on; input k (from 1) follows as pin kFirstInput + k - 1.
    enum Pin : int32_t { kResult, kLogic, kOperator, kCompareValue, kTrueValue, kFalseValue, kPinCount };
    static constexpr int32_t kFirstInput = kPinCount;

    explicit SemLogicGateGui(gmpi::IMpUnknown* host) : MpGuiBase(host) {
        initializePin(kResult, Result);
        initializePin(kLogic, Logic, &SemLogicGateGui::calcGate);
        initializePin(kOperator, Operator, &SemLogicGateGui::calcGate);
        initializePin(kCompareValue, CompareValue, &SemLogicGateGui::calcGate);
        initializePin(kTrueValue, TrueValue, &SemLogicGateGui::calcGate);
        initializePin(kFalseValue, FalseValue, &SemLogicGateGui::calcGate);
    }

    gmpi::ReturnCode setPin(int32_t pinId, int32_t voice, int32_t size, void const* data) override {
        vok::AddGuiInputsUpTo(*this, In, kFirstInput, pinId);
        gmpi::ReturnCode const result = GuiPinOwner::setPin(pinId, voice, size, data);
        if (pinId >= kFirstInput) calcGate();
        return result;
    }

    void calcGate() {
        if (inputCount() == 0) return;
        bool r = test(0);
        for (int32_t k = 1; k < inputCount(); ++k) r = vok::CombineGate(Logic, r, test(k));
        Result = r ? TrueValue.getValue() : FalseValue.getValue();
    }

    int32_t inputCount() const { return In.Count(); }

private:
    bool test(int32_t k) const { return vok::Compare<T>(Operator, In[k]->getValue(), CompareValue); }

    MpGuiPin<T> Result;
    IntGuiPin Logic;
    IntGuiPin Operator;
    MpGuiPin<T> CompareValue;
    MpGuiPin<T> TrueValue;
    MpGuiPin<T> FalseValue;
    vok::PtrArray<MpGuiPin<T>> In{8};
};
