// The GUI compare modules: compare A with B by the operator (numbers and switches, or texts
// exactly or ignoring case) and pass TrueValue, or FalseValue with UseFalse set, to two linked
// outputs, ValueOutLeft and ValueOutRight.
// - A change of an operand, Operator or IgnoreCase compares again and applies the result; a
//   change of TrueValue, FalseValue or UseFalse applies the stored result. A failed comparison
//   with UseFalse clear leaves the outputs as they are.
// - A value written into either output from outside goes to the other and, with WriteBack set,
//   into the chosen value the stored result names (FalseValue for a false result, whether
//   UseFalse is set or not), so that a control linked to an output edits the value in force.
// The module writes its pins under a busy flag: a report of its own writes that the host sends
// back meanwhile is stored, not acted on. The comparison itself is not guarded; a report of an
// operand meanwhile updates the stored result, and the outputs follow at the next apply.
// Pin 3 is a text pin that is declared and never used.
// Threading: the user-interface thread, one call at a time.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>

#include "modules/logic/compare.h"
#include "modules/logic/gui_switches.h"
#include "platform/gmpi/gui_base.h"

namespace vok {

// The operands of a GUI compare module, its first pins: A and B (float, int, bool or text),
// Operator, and the unused text pin. A change of any but the last runs onCompareValue.
template <typename In>
class CompareGuiOperands : public MpGuiBase {
public:
    enum OperandPin : int32_t { kA, kB, kOperator, kUnusedText, kOperandCount };

    virtual void onCompareValue() = 0;

protected:
    explicit CompareGuiOperands(gmpi::IMpUnknown* host) : MpGuiBase(host) {
        initializePin(kA, A, &CompareGuiOperands::onCompareValue);
        initializePin(kB, B, &CompareGuiOperands::onCompareValue);
        initializePin(kOperator, Operator, &CompareGuiOperands::onCompareValue);
        initializePin(kUnusedText, UnusedText);
    }

    virtual bool compareNow() const {
        if constexpr (std::is_same_v<In, std::wstring>) {
            return CompareStr(Operator, A, B, false);
        } else {
            return Compare(Operator.getValue(), A.getValue(), B.getValue());
        }
    }

    MpGuiPin<In> A;
    MpGuiPin<In> B;
    IntGuiPin Operator;
    TextGuiPin UnusedText;
};

// The text form: IgnoreCase follows, and chooses the comparison.
class TextCompareGuiOperands : public CompareGuiOperands<std::wstring> {
public:
    enum OperandPin : int32_t { kIgnoreCase = CompareGuiOperands::kOperandCount, kOperandCount };

protected:
    explicit TextCompareGuiOperands(gmpi::IMpUnknown* host) : CompareGuiOperands(host) {
        initializePin(kIgnoreCase, IgnoreCase, &CompareGuiOperands::onCompareValue);
    }

    bool compareNow() const override { return CompareStr(Operator, A, B, IgnoreCase); }

    BoolGuiPin IgnoreCase;
};

// The GUI compare modules over their operands' form; Value is the type of the chosen values and
// of the outputs.
template <class Operands, typename Value>
class CompareGuiBody : public Operands {
public:
    enum Pin : int32_t {
        kTrueValue = Operands::kOperandCount,
        kFalseValue,
        kUseFalse,
        kWriteBack,
        kValueOutLeft,
        kValueOutRight,
        kPinCount
    };

    explicit CompareGuiBody(gmpi::IMpUnknown* host) : Operands(host) {
        this->initializePin(kTrueValue, TrueValue, &CompareGuiBody::onValueIn);
        this->initializePin(kFalseValue, FalseValue, &CompareGuiBody::onValueIn);
        this->initializePin(kUseFalse, UseFalse, &CompareGuiBody::onValueIn);
        this->initializePin(kWriteBack, WriteBack);
        this->initializePin(kValueOutLeft, ValueOutLeft, &CompareGuiBody::onValueOutLeft);
        this->initializePin(kValueOutRight, ValueOutRight, &CompareGuiBody::onValueOutRight);
    }

    // The comparison, also while busy; then the apply step.
    void onCompareValue() override {
        lastResult_ = this->compareNow();
        onValueIn();
    }
    // The apply step: the chosen value to both outputs.
    void onValueIn() {
        if (busy_) return;
        OwnWriteScope busy(busy_);
        if (!lastResult_ && !UseFalse) return;
        Value const chosen = lastResult_ ? TrueValue.getValue() : FalseValue.getValue();
        ValueOutLeft = chosen;
        ValueOutRight = chosen;
    }
    void onValueOutLeft() { relay(ValueOutLeft, ValueOutRight); }
    void onValueOutRight() { relay(ValueOutRight, ValueOutLeft); }

    bool lastResult() const { return lastResult_; }

private:
    // A value set on one output from outside: to the other output, and with WriteBack set into
    // the chosen value the stored result names.
    void relay(MpGuiPin<Value> const& from, MpGuiPin<Value>& to) {
        if (busy_) return;
        OwnWriteScope busy(busy_);
        Value const v = from.getValue();
        to = v;
        if (WriteBack) (lastResult_ ? TrueValue : FalseValue) = v;
    }

    MpGuiPin<Value> TrueValue;
    MpGuiPin<Value> FalseValue;
    BoolGuiPin UseFalse;
    BoolGuiPin WriteBack;
    MpGuiPin<Value> ValueOutLeft;
    MpGuiPin<Value> ValueOutRight;
    bool lastResult_ = false;
    bool busy_ = false;
};

}  // namespace vok

template <typename In, typename Value>
class SemCompareGui : public vok::CompareGuiBody<vok::CompareGuiOperands<In>, Value> {
public:
    using vok::CompareGuiBody<vok::CompareGuiOperands<In>, Value>::CompareGuiBody;
};

template <typename Value>
class SemCompareGuiString : public vok::CompareGuiBody<vok::TextCompareGuiOperands, Value> {
public:
    using vok::CompareGuiBody<vok::TextCompareGuiOperands, Value>::CompareGuiBody;
};
