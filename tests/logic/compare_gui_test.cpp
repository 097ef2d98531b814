// The GUI compare modules, all 20, on hosts with and without echo (the module must transmit the
// same either way): the chosen value on both outputs, the linked outputs and WriteBack, the busy
// flag, whole texts and blobs.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "compare_kinds.h"
#include "modules/logic/compare_gui.h"
#include "gui_both_ways.h"
#include "support/hosts.h"
#include "value_kinds.h"

namespace {

using vok::host::Bytes;
using vok::host::GuiHost;
using vok::host::Transmit;
using vokt::Wire;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

template <typename In, typename Value>
using GuiCompare = std::conditional_t<std::is_same_v<In, std::wstring>, SemCompareGuiString<Value>, SemCompareGui<In, Value>>;

template <typename T>
class CompareGui : public ::testing::Test {};
TYPED_TEST_SUITE(CompareGui, vokt::AllValueTypes);

template <typename In, typename Value>
void expectChosenValuesOnBothOutputs() {
    using S = GuiCompare<In, Value>;
    std::wstring const id = vokt::CompareId<In, Value>(L"VokCompareGui");
    SCOPED_TRACE(std::string(id.begin(), id.end()));
    In const lo = vokt::CompareOperand<In>::lo(), hi = vokt::CompareOperand<In>::hi();
    Value const x = vokt::ValueKind<Value>::x(), y = vokt::ValueKind<Value>::y();
    auto transmits = vokt::RunBothWays(id, [&](GuiHost& host) {
        host.set(S::kTrueValue, x);
        host.set(S::kFalseValue, y);
        host.set(S::kOperator, int(vok::kCompareLess));
        host.set(S::kB, hi);
        host.set(S::kA, lo);           // holds: x
        host.set(S::kA, hi);           // fails, UseFalse clear: kept
        host.set(S::kUseFalse, true);  // y
        host.set(S::kFalseValue, x);   // x
        host.set(S::kUseFalse, false);
        host.set(S::kFalseValue, y);   // not in force
        host.set(S::kOperator, 7);     // fails
        host.set(S::kOperator, int(vok::kCompareGreaterOrEqual));  // holds: x, held already
        host.set(S::kTrueValue, y);    // in force: y
        host.set(S::kUnusedText, std::wstring(L"ignored"));
    });
    std::vector<Bytes> const want = Wire(std::vector<Value>{x, y, x, y});
    EXPECT_EQ(vokt::BytesOn(transmits, S::kValueOutLeft), want);
    EXPECT_EQ(vokt::BytesOn(transmits, S::kValueOutRight), want);
    EXPECT_EQ(transmits.size(), 2 * want.size());  // nothing else, WriteBack being clear
    // Left first, then right.
    for (size_t i = 0; i + 1 < transmits.size(); i += 2) {
        EXPECT_EQ(transmits[i].pin, S::kValueOutLeft);
        EXPECT_EQ(transmits[i + 1].pin, S::kValueOutRight);
    }
}

TYPED_TEST(CompareGui, EveryOperandTypePassesTheChosenValueToBothOutputs) {
    expectChosenValuesOnBothOutputs<float, TypeParam>();
    expectChosenValuesOnBothOutputs<int, TypeParam>();
    expectChosenValuesOnBothOutputs<bool, TypeParam>();
    expectChosenValuesOnBothOutputs<std::wstring, TypeParam>();
}

// A value written into either output from outside reaches the other whole; with WriteBack set it
// also becomes the chosen value the stored result names.
TYPED_TEST(CompareGui, AnOutputSetFromOutsideReachesTheOtherAndWithWriteBackTheChosenValue) {
    using Value = TypeParam;
    using S = SemCompareGui<int, Value>;
    Value const x = vokt::ValueKind<Value>::x(), y = vokt::ValueKind<Value>::y();
    auto transmits = vokt::RunBothWays(vokt::CompareId<int, Value>(L"VokCompareGui"), [&](GuiHost& host) {
        host.set(S::kA, 0);              // 0 == 0 holds: TrueValue, the zero value, held already
        host.set(S::kValueOutRight, x);  // WriteBack clear: Left only
        host.set(S::kValueOutLeft, y);   // Right
        host.set(S::kWriteBack, true);
        host.set(S::kValueOutLeft, x);   // Right, and TrueValue
        host.set(S::kA, 1);              // fails, UseFalse clear: outputs kept
        host.set(S::kValueOutRight, x);  // Left holds it already: nothing; FalseValue though UseFalse is clear
        EXPECT_FALSE(host.module<S>()->lastResult());
    });
    EXPECT_EQ(vokt::BytesOn(transmits, S::kValueOutLeft), Wire(std::vector<Value>{x}));
    EXPECT_EQ(vokt::BytesOn(transmits, S::kValueOutRight), Wire(std::vector<Value>{y, x}));
    EXPECT_EQ(vokt::BytesOn(transmits, S::kTrueValue), Wire(std::vector<Value>{x}));
    EXPECT_EQ(vokt::BytesOn(transmits, S::kFalseValue), Wire(std::vector<Value>{x}));
}

TEST(CompareGui, FloatOperandsPassTrueThenFalseValue) {
    using S = SemCompareGui<float, float>;
    auto host = vokt::Gui(L"VokCompareGuiFloat", {.echo = true});
    host.set(S::kOperator, 2);
    host.set(S::kA, 1.0f);
    host.set(S::kB, 2.0f);
    host.set(S::kTrueValue, 10.0f);
    EXPECT_EQ(host.value<float>(S::kValueOutLeft), 10.0f);
    host.set(S::kA, 3.0f);
    EXPECT_EQ(host.value<float>(S::kValueOutRight), 10.0f);
    host.set(S::kFalseValue, 20.0f);
    host.set(S::kUseFalse, true);
    EXPECT_EQ(host.value<float>(S::kValueOutLeft), 20.0f);
    EXPECT_EQ(host.value<float>(S::kValueOutRight), 20.0f);
    host.set(S::kValueOutRight, 5.0f);  // WriteBack clear: the chosen values stay
    EXPECT_EQ(host.value<float>(S::kValueOutLeft), 5.0f);
    EXPECT_TRUE(host.transmits(S::kFalseValue).empty());
}

// The operand orders and the codes without a relation.
TEST(CompareGui, OperandsOrderAsTheOperatorsSay) {
    using F = SemCompareGui<float, int>;
    using I = SemCompareGui<int, int>;
    using B = SemCompareGui<bool, int>;
    using T = SemCompareGuiString<int>;
    struct Case {
        std::wstring id;
        std::function<void(GuiHost&)> operands;
        int op;
        bool holds;
    };
    std::vector<Case> const cases = {
        {L"VokCompareGuiInt", [](GuiHost& h) { h.set(I::kA, -1); h.set(I::kB, 1); }, 2, true},
        {L"VokCompareGuiBoolInt", [](GuiHost& h) { h.set(B::kB, true); }, 2, true},
        {L"VokCompareGuiFloatInt", [](GuiHost& h) { h.set(F::kA, kNaN); }, 2, false},
        {L"VokCompareGuiFloatInt", [](GuiHost& h) { h.set(F::kB, kNaN); }, 1, true},
        {L"VokCompareGuiFloatInt", [](GuiHost& h) { h.set(F::kA, -0.0f); }, 0, true},
        {L"VokCompareGuiFloatInt", [](GuiHost&) {}, 6, false},
        {L"VokCompareGuiFloatInt", [](GuiHost&) {}, -1, false},
        {L"VokCompareGuiStringInt", [](GuiHost& h) { h.set(T::kA, L"abc"); h.set(T::kB, L"ABC"); }, 0, false},
        {L"VokCompareGuiStringInt",
         [](GuiHost& h) { h.set(T::kA, L"abc"); h.set(T::kB, L"ABC"); h.set(T::kIgnoreCase, true); }, 0, true},
        {L"VokCompareGuiStringInt", [](GuiHost& h) { h.set(T::kA, L"B"); h.set(T::kB, L"a"); }, 2, true},
        {L"VokCompareGuiStringInt",
         [](GuiHost& h) { h.set(T::kA, L"B"); h.set(T::kB, L"a"); h.set(T::kIgnoreCase, true); }, 3, true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.id.begin(), c.id.end()) + " op " + std::to_string(c.op));
        auto host = vokt::Gui(c.id, {.echo = true});
        int32_t const first = c.id == L"VokCompareGuiStringInt" ? int32_t(T::kTrueValue) : int32_t(F::kTrueValue);
        host.set(first, 1);             // TrueValue
        host.set(first + 1, 2);         // FalseValue
        host.set(first + 2, true);      // UseFalse
        host.set(F::kOperator, c.op);   // pin 2 in both forms
        c.operands(host);
        EXPECT_EQ(host.value<int>(first + 4), c.holds ? 1 : 2);  // ValueOutLeft
        EXPECT_EQ(host.value<int>(first + 5), c.holds ? 1 : 2);  // ValueOutRight
    }
}

// A value the module writes comes back at once as a change of an operand (a host joined an output
// to A): the comparison runs and stores its result, but the apply step, busy, does nothing; the
// outputs stay equal.
TEST(CompareGui, AComparisonWhileBusyOnlyStoresTheResult) {
    using S = SemCompareGui<float, float>;
    auto host = vokt::Gui(L"VokCompareGuiFloat", {.echo = true});
    vok::host::GuiPinDelivery::Join(host.pins(), S::kValueOutLeft, host.pins(), S::kA);
    host.set(S::kOperator, 2);
    host.set(S::kB, 10.0f);
    host.set(S::kTrueValue, 20.0f);  // 0 < 10: Left 20, which becomes A: 20 < 10 fails meanwhile
    EXPECT_FALSE(host.module<S>()->lastResult());
    EXPECT_EQ(host.value<float>(S::kValueOutLeft), 20.0f);
    EXPECT_EQ(host.value<float>(S::kValueOutRight), 20.0f);
    EXPECT_EQ(host.transmits(S::kValueOutLeft).size(), 1u);
}

TEST(CompareGui, BlobsAndTextsPassWhole) {
    using S = SemCompareGuiString<MpBlob>;
    std::vector<unsigned char> bytes(1000);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i * 7);
    MpBlob const big(int32_t(bytes.size()), bytes.data());
    auto host = vokt::Gui(L"VokCompareGuiStringBlob", {.echo = true});
    host.set(S::kValueOutLeft, big);
    EXPECT_EQ(host.value<MpBlob>(S::kValueOutRight), big);
    host.set(S::kValueOutLeft, MpBlob());
    EXPECT_TRUE(host.value<MpBlob>(S::kValueOutRight).isEmpty());

    using T = SemCompareGui<bool, std::wstring>;
    std::wstring const text = std::wstring(L"a\0b", 3) + L"\U0001F600" + std::wstring(5000, L'x');
    auto textHost = vokt::Gui(L"VokCompareGuiBoolString", {.echo = true});
    textHost.set(T::kOperator, 0);  // false == false holds
    textHost.set(T::kTrueValue, text);
    EXPECT_TRUE(textHost.value<std::wstring>(T::kValueOutRight) == text);
    EXPECT_TRUE(textHost.value<std::wstring>(T::kValueOutLeft) == text);
}

}  // namespace
