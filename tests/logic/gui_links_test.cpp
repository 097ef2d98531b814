// Redirects, mergers, the logic gate and the value triggers, on hosts with and without echo.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "gui_both_ways.h"
#include "modules/logic/gui_gate.h"
#include "modules/logic/gui_redirects.h"
#include "modules/logic/gui_triggers.h"
#include "value_kinds.h"

namespace {

using vok::host::GuiHost;
using vokt::BytesOn;
using vokt::RunBothWays;
using vokt::Wire;

// A quiet NaN never compares equal to itself, so the cases below show whether a module treats a
// repeated NaN as unchanged or keeps passing it on.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

template <typename T>
class GuiLinks : public ::testing::Test {};
// Each TYPED_TEST in this suite runs once for every type in vokt::AllValueTypes, with x and y
// taken from vokt::ValueKind for that type.
TYPED_TEST_SUITE(GuiLinks, vokt::AllValueTypes);

// --- redirect ----------------------------------------------------------------------------------

TYPED_TEST(GuiLinks, RedirectPassesChangesTheWaysDirectionAllows) {
    using T = TypeParam;
    using S = SemRedirect<T>;
    T const x = vokt::ValueKind<T>::x();
    struct Case {
        int direction;
        bool aToB, bToA;
    };
    // Direction 0 passes both ways, 1 only A to B, 2 only B to A, and 3 passes nothing; -1 is
    // outside that range and is expected to pass nothing as well.
    for (Case c : {Case{0, true, true}, Case{1, true, false}, Case{2, false, true}, Case{3, false, false},
                   Case{-1, false, false}}) {
        // The Left and Right modules are held to the same table.
        for (wchar_t const* side : {L"Left", L"Right"}) {
            SCOPED_TRACE(c.direction);
            std::wstring const id = vokt::TypedId<T>(std::wstring(L"VokRedirect") + side + L"Gui");
            auto fromA = RunBothWays(id, [&](GuiHost& host) {
                host.set(S::kDirection, c.direction);
                host.set(S::kA, x);
            });
            // A permitted copy reaches B exactly once, holding x, and the pin that was set is
            // never written back to.
            EXPECT_EQ(BytesOn(fromA, S::kB), c.aToB ? Wire(std::vector<T>{x}) : std::vector<vok::host::Bytes>{});
            EXPECT_TRUE(BytesOn(fromA, S::kA).empty());
            auto fromB = RunBothWays(id, [&](GuiHost& host) {
                host.set(S::kDirection, c.direction);
                host.set(S::kB, x);
            });
            EXPECT_EQ(BytesOn(fromB, S::kA), c.bToA ? Wire(std::vector<T>{x}) : std::vector<vok::host::Bytes>{});
            EXPECT_TRUE(BytesOn(fromB, S::kB).empty());
        }
    }
}

TYPED_TEST(GuiLinks, RedirectDirectionChangeCopiesNothing) {
    using T = TypeParam;
    using S = SemRedirect<T>;
    T const x = vokt::ValueKind<T>::x();
    // With direction 2, setting A is blocked; when the direction is switched to 0 afterwards, the
    // empty result shows that the held A value is not pushed across.
    auto transmits = RunBothWays(vokt::TypedId<T>(L"VokRedirectLeftGui"), [&](GuiHost& host) {
        host.set(S::kDirection, 2);
        host.set(S::kA, x);  // not passed
        host.set(S::kDirection, 0);
    });
    EXPECT_TRUE(transmits.empty());
}

TEST(GuiRedirect, NaNCopiedOnceWithEcho) {
    using S = SemRedirect<float>;
    auto transmits = RunBothWays(L"VokRedirectLeftGuiFloat", [&](GuiHost& host) {
        host.set(S::kA, kNaN);
        host.set(S::kB, kNaN);  // A already holds a NaN
        host.set(S::kB, 2.0f);
    });
    // A's NaN reaches B once. Setting B to NaN then sends nothing to A, even though NaN != NaN,
    // and the later 2.0 on B is copied to A.
    EXPECT_EQ(BytesOn(transmits, S::kB), Wire(std::vector<float>{kNaN}));
    EXPECT_EQ(BytesOn(transmits, S::kA), Wire(std::vector<float>{2.0f}));
}

// --- merger ------------------------------------------------------------------------------------

TYPED_TEST(GuiLinks, MergerSharesOneValue) {
    using T = TypeParam;
    using S = SemMerger<T>;
    T const x = vokt::ValueKind<T>::x(), y = vokt::ValueKind<T>::y();
    std::wstring const id = vokt::TypedId<T>(L"VokMergerGui");
    // The first report is for input 3: inputs 1 and 2 are made and, with Out, take its value.
    auto transmits = RunBothWays(id, [&](GuiHost& host) {
        host.set(S::kFirstInput + 2, x);
        EXPECT_EQ(host.module<S>()->inputCount(), 3);
        host.set(S::kFirstInput + 1, y);  // inputs 1 and 3 and Out
        host.set(S::kFirstInput + 1, y);  // every pin holds it: nothing
        host.set(S::kOut, x);             // every input
    });
    // Trace: input 3 set to x creates inputs 1 and 2, so inputs 1 and 2 and Out each get x. Input
    // 2 set to y sends y to inputs 1 and 3 and to Out, and repeating y sends nothing. Out set to x
    // sends x to all three inputs. That gives input 1 {x,y,x}, input 2 {x,x}, input 3 {y,x} and
    // Out {x,y}.
    EXPECT_EQ(BytesOn(transmits, S::kFirstInput), Wire(std::vector<T>{x, y, x}));
    EXPECT_EQ(BytesOn(transmits, S::kFirstInput + 1), Wire(std::vector<T>{x, x}));
    EXPECT_EQ(BytesOn(transmits, S::kFirstInput + 2), Wire(std::vector<T>{y, x}));
    EXPECT_EQ(BytesOn(transmits, S::kOut), Wire(std::vector<T>{x, y}));
}

TEST(GuiMerger, OutWithoutInputsSendsNothing) {
    using S = SemMerger<int>;
    auto transmits = RunBothWays(L"VokMergerGuiInt", [&](GuiHost& host) {
        // Out is accepted but creates no inputs. A negative pin is rejected with MP_UNHANDLED, and
        // the count stays at 0.
        EXPECT_EQ(host.set(S::kOut, 2), gmpi::MP_OK);
        EXPECT_EQ(host.set(-3, 2), gmpi::MP_UNHANDLED);
        EXPECT_EQ(host.module<S>()->inputCount(), 0);
    });
    EXPECT_TRUE(transmits.empty());
}

TEST(GuiMerger, TextIsNotWrittenBackToItsInput) {
    using S = SemMerger<std::wstring>;
    auto transmits = RunBothWays(L"VokMergerGuiString", [&](GuiHost& host) {
        host.set(S::kFirstInput + 1, std::wstring(L"b"));
        host.set(S::kFirstInput + 0, std::wstring(L"a"));
        // Only the final set is checked. Input 2 changing to "x" updates input 1 and Out, and
        // input 2 itself is not written.
        host.clearTransmits();
        host.set(S::kFirstInput + 1, std::wstring(L"x"));
    });
    EXPECT_EQ(BytesOn(transmits, S::kFirstInput), Wire(std::vector<std::wstring>{L"x"}));
    EXPECT_EQ(BytesOn(transmits, S::kOut), Wire(std::vector<std::wstring>{L"x"}));
    EXPECT_TRUE(BytesOn(transmits, S::kFirstInput + 1).empty());
}

// A NaN never equals itself on the wire: with a host that reports writes back, the merger's
// own writes must not be passed on again.
TEST(GuiMerger, NaNWithEchoEnds) {
    using S = SemMerger<float>;
    // On an echo host, every write the merger sends is reported back to it as a new set.
    auto host = vokt::Gui(L"VokMergerGuiFloat", {.echo = true});
    host.set(S::kFirstInput + 3, 1.0f);
    host.set(S::kFirstInput + 0, kNaN);
    host.set(S::kOut, kNaN);
    // -NaN has the opposite sign bit, so its bytes differ from those of kNaN. The test expects the
    // echoed writes to stop without errors, leaving every pin from Out through input 4 holding
    // some NaN.
    host.set(S::kOut, -kNaN);
    EXPECT_TRUE(host.errors().empty());
    for (int32_t pin = S::kOut; pin <= S::kFirstInput + 3; ++pin) EXPECT_TRUE(std::isnan(host.value<float>(pin))) << pin;
}

// --- logic gate --------------------------------------------------------------------------------

// The chain of two-input gates the gate stands for.
bool chainReference(int logic, std::vector<bool> const& tests) {
    // Folds the tests from left to right with two-input gates: logic 2 gives NOR(NOR(a,b),c)
    // rather than a many-input NOR. Unknown logic gives false once a second input exists. With one
    // input, the loop never runs, so that input is returned whatever the logic is. Example: logic
    // 2 with {false,false,false} gives r=true after the second input and false after the third.
    bool r = tests[0];
    for (size_t k = 1; k < tests.size(); ++k) {
        bool const t = tests[k];
        switch (logic) {
            case 0: r = r && t; break;
            case 1: r = r || t; break;
            case 2: r = !(r || t); break;
            case 3: r = !(r && t); break;
            default: r = false; break;
        }
    }
    return r;
}

TEST(GuiLogicGate, EveryOutcomeOfOneToFourInputsMatchesTheChain) {
    using S = SemLogicGateGui<int>;
    for (int logic : {0, 1, 2, 3, 9}) {
        for (int n = 1; n <= 4; ++n) {
            // There are 5 logic values × (2+4+8+16) patterns, so 150 fresh hosts in all. Each
            // input is 1 or 0 against an equality test with 1, so bit k of bits is exactly the
            // outcome of input k.
            for (int bits = 0; bits < (1 << n); ++bits) {
                SCOPED_TRACE(testing::Message() << "logic " << logic << ", " << n << " inputs, tests " << bits);
                std::vector<bool> tests;
                auto host = vokt::Gui(L"VokLogicGateGuiInt", {.echo = true});
                host.set(S::kTrueValue, 10);
                host.set(S::kFalseValue, 20);
                host.set(S::kLogic, logic);
                host.set(S::kOperator, int(vok::kCompareEqual));
                host.set(S::kCompareValue, 1);
                for (int k = 0; k < n; ++k) {
                    bool const pass = (bits >> k & 1) != 0;
                    tests.push_back(pass);
                    host.set(S::kFirstInput + k, pass ? 1 : 0);
                }
                // The true value is 10 and the false value is 20, so the result shows which branch
                // the gate picked.
                EXPECT_EQ(host.value<int>(S::kResult), chainReference(logic, tests) ? 10 : 20);
                EXPECT_TRUE(host.errors().empty());
            }
        }
    }
}

TEST(GuiLogicGate, NoInputsWriteNothing) {
    using S = SemLogicGateGui<float>;
    auto host = vokt::Gui(L"VokLogicGateGuiFloat");
    host.set(S::kTrueValue, 1.0f);
    host.set(S::kOperator, 1);
    host.set(S::kFalseValue, 2.0f);
    // Values and an operator are set, but no input is, so the gate is expected to write no result.
    EXPECT_TRUE(host.transmits().empty());
}

TEST(GuiLogicGate, FloatTestsFollowTheCompareRules) {
    using S = SemLogicGateGui<float>;
    struct Case {
        int op;
        float input, compare;
        bool pass;
    };
    // Operator codes 7 and -1 always fail. -0.0 and 0.0 pass code 0. The NaN rows pin down each
    // code's result when either side is NaN.
    for (Case c : {Case{0, kNaN, kNaN, false}, Case{1, kNaN, kNaN, true}, Case{1, 1.0f, kNaN, true},
                   Case{2, 1.0f, kNaN, false}, Case{5, kNaN, 1.0f, false}, Case{0, -0.0f, 0.0f, true},
                   Case{4, -1.0f, 1.0f, true}, Case{7, 1.0f, 1.0f, false}, Case{-1, 1.0f, 1.0f, false}}) {
        SCOPED_TRACE(testing::Message() << "op " << c.op << " " << c.input << " vs " << c.compare);
        auto host = vokt::Gui(L"VokLogicGateGuiFloat");
        host.set(S::kTrueValue, 1.0f);
        host.set(S::kFalseValue, 2.0f);
        host.set(S::kOperator, c.op);
        host.set(S::kCompareValue, c.compare);
        host.set(S::kFirstInput, c.input);
        EXPECT_EQ(host.value<float>(S::kResult), c.pass ? 1.0f : 2.0f);
    }
}

TEST(GuiLogicGate, WorkedCases) {
    using S = SemLogicGateGui<float>;
    auto host = vokt::Gui(L"VokLogicGateGuiFloat");
    host.set(S::kTrueValue, 5.0f);
    host.set(S::kFalseValue, 6.0f);
    host.set(S::kCompareValue, 1.0f);
    // Setting input 2 first leaves input 1 at 0. With the compare value 1, the results go 0,1 → 6,
    // then 1,1 → 5, then 1,1,0 → 6.
    host.set(S::kFirstInput + 1, 1.0f);  // makes inputs 1 and 2; input 1 holds 0
    EXPECT_EQ(host.module<S>()->inputCount(), 2);
    EXPECT_EQ(host.value<float>(S::kResult), 6.0f);
    host.set(S::kFirstInput, 1.0f);
    EXPECT_EQ(host.value<float>(S::kResult), 5.0f);
    host.set(S::kFirstInput + 2, 0.0f);
    EXPECT_EQ(host.value<float>(S::kResult), 6.0f);

    // Int tests are signed; bool false is below true.
    auto ints = vokt::Gui(L"VokLogicGateGuiInt");
    ints.set(SemLogicGateGui<int>::kTrueValue, 1);
    ints.set(SemLogicGateGui<int>::kOperator, int(vok::kCompareLess));
    // -1 passes kCompareLess against the compare value, which is never set here.
    ints.set(SemLogicGateGui<int>::kFirstInput, -1);
    EXPECT_EQ(ints.value<int>(SemLogicGateGui<int>::kResult), 1);
    auto bools = vokt::Gui(L"VokLogicGateGuiBool");
    bools.set(SemLogicGateGui<bool>::kTrueValue, true);
    bools.set(SemLogicGateGui<bool>::kOperator, int(vok::kCompareLess));
    bools.set(SemLogicGateGui<bool>::kCompareValue, true);
    bools.set(SemLogicGateGui<bool>::kFirstInput, false);
    EXPECT_TRUE(bools.value<bool>(SemLogicGateGui<bool>::kResult));
}

// --- value trigger -----------------------------------------------------------------------------

TEST(GuiValueTrigger, EdgeTable) {
    using S = SemValueTriggerGui<int>;
    // Each step: a pin set, and the value Out is expected to be sent (or none, -1).
    struct Step {
        int pin;
        int value;
        int sent;
    };
    struct Case {
        char const* name;
        std::vector<Step> steps;
    };
    std::vector<Case> const cases = {
        {"rise copies, fall does not, In alone does not",
         {{S::kIn, 5, -1}, {S::kTrigger, 1, 5}, {S::kTrigger, 0, -1}, {S::kIn, 6, -1}, {S::kTrigger, 1, 6}}},
        {"rise while the other is already true", {{S::kIn, 3, -1}, {S::kTrigger2, 1, 3}, {S::kIn, 4, -1}, {S::kTrigger, 1, 4}}},
        {"Invert is never an edge; then the falling edge copies",
         {{S::kIn, 7, -1}, {S::kInvert, 1, -1}, {S::kTrigger, 1, -1}, {S::kTrigger, 0, 7}}},
        {"an unchanged copy sends nothing", {{S::kIn, 7, -1}, {S::kTrigger, 1, 7}, {S::kTrigger, 0, -1}, {S::kTrigger, 1, -1}}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // Each step clears the transmits first, so the expectation covers only what that one step
        // sent. Trigger pins are set as bool and In as int.
        auto host = vokt::Gui(L"VokValueTriggerGuiInt", {.echo = true});
        for (size_t i = 0; i < c.steps.size(); ++i) {
            Step const& s = c.steps[i];
            host.clearTransmits();
            if (s.pin == S::kIn)
                host.set(s.pin, s.value);
            else
                host.set(s.pin, s.value != 0);
            std::vector<int> const expected = s.sent < 0 ? std::vector<int>{} : std::vector<int>{s.sent};
            // In the third case, Invert turning on is not an edge. The trigger's rise becomes a
            // falling level, and its fall becomes the copying edge. In the last case, Out already
            // holds 7 on the echo host, so the second rise sends nothing.
            EXPECT_EQ(host.transmitted<int>(S::kOut), expected) << "step " << i;
        }
    }
}

// Invert stored but not yet reported, and both triggers stored before either is reported.
TEST(GuiValueTrigger, LevelsAreTakenWhenReported) {
    using S = SemValueTriggerGui<std::wstring>;
    auto host = vokt::Gui(L"VokValueTriggerGuiString");
    auto* part = host.module<S>();
    ASSERT_NE(part, nullptr);
    host.set(S::kIn, L"held");
    bool const on = true, off = false;
    // setPin stores the value without the host reporting it, so the module only sees Invert when
    // Trigger is reported.
    part->setPin(S::kInvert, 0, 1, &on);  // stored, not reported
    host.set(S::kTrigger, off);           // level after Invert: true, remembered false: copies
    EXPECT_EQ(host.transmitted<std::wstring>(S::kOut), std::vector<std::wstring>{L"held"});

    auto both = vokt::Gui(L"VokValueTriggerGuiString");
    auto* twin = both.module<S>();
    both.set(S::kIn, L"once");
    twin->setPin(S::kTrigger, 0, 1, &on);
    twin->setPin(S::kTrigger2, 0, 1, &on);
    both.set(S::kTrigger, on);
    both.set(S::kIn, L"twice");
    // Reporting Trigger takes in both stored levels. Trigger2's later report is therefore no rise,
    // and "twice" is never copied.
    both.set(S::kTrigger2, on);
    EXPECT_EQ(both.transmitted<std::wstring>(S::kOut), std::vector<std::wstring>{L"once"});
}

TYPED_TEST(GuiLinks, ValueTriggerCopiesWholeValues) {
    using T = TypeParam;
    using S = SemValueTriggerGui<T>;
    T const x = vokt::ValueKind<T>::x();
    auto transmits = RunBothWays(vokt::TypedId<T>(L"VokValueTriggerGui"), [&](GuiHost& host) {
        host.set(S::kIn, x);
        host.set(S::kTrigger, true);
    });
    // The whole value of each type arrives on Out in one transmission, byte for byte.
    EXPECT_EQ(BytesOn(transmits, S::kOut), Wire(std::vector<T>{x}));
}

}  // namespace
