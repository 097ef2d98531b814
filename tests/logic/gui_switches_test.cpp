// The GUI switches, once per value type: selection, inputs made on demand, write-back, defaults,
// and the busy flag that keeps a host's reports of the module's own writes from looping.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "modules/logic/gui_switches.h"
#include "gui_both_ways.h"
#include "support/hosts.h"
#include "value_kinds.h"

namespace {

using vok::host::GuiHost;
using vokt::Wire;

template <typename T>
class GuiSwitches : public ::testing::Test {};
TYPED_TEST_SUITE(GuiSwitches, vokt::AllValueTypes);

// --- input switch ------------------------------------------------------------------------------

TYPED_TEST(GuiSwitches, InputSwitchClampsTheChoice) {
    using T = TypeParam;
    using S = SemSwitchInGui<T>;
    T const x = vokt::ValueKind<T>::x(), y = vokt::ValueKind<T>::y();
    auto transmits = vokt::RunBothWays(vokt::TypedId<T>(L"VokSwitchInGui"), [&](GuiHost& host) {
        host.set(S::kFirstInput + 2, y);  // makes inputs 0, 1 and 2
        host.set(S::kFirstInput + 0, x);
        host.set(S::kChoice, -3);  // input 0
        host.set(S::kChoice, 7);   // input 2 of 3
    });
    EXPECT_EQ(vokt::BytesOn(transmits, S::kOut), Wire(std::vector<T>{x, y}));
}

TYPED_TEST(GuiSwitches, InputSwitchMakesInputsUpToTheReportedPin) {
    using T = TypeParam;
    using S = SemSwitchInGui<T>;
    T const x = vokt::ValueKind<T>::x();
    GuiHost host = vokt::Gui(vokt::TypedId<T>(L"VokSwitchInGui"));
    auto* module = host.module<S>();
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->inputCount(), 0);
    EXPECT_EQ(host.set(S::kChoice, 3), gmpi::MP_OK);  // pins 0 and 1 make nothing
    EXPECT_EQ(module->inputCount(), 0);
    EXPECT_EQ(host.set(S::kFirstInput + 3, x), gmpi::MP_OK);  // pin 5 first: inputs at pins 2 .. 5
    EXPECT_EQ(module->inputCount(), 4);
    EXPECT_EQ(module->getPinSlots(), S::kFirstInput + 4);
    EXPECT_EQ(host.value<T>(S::kOut), x);  // input 3 is selected: the value was stored before the copy
    EXPECT_EQ(host.set(S::kFirstInput + 1, x), gmpi::MP_OK);
    EXPECT_EQ(module->inputCount(), 4);
    // An index no pin base takes makes nothing and finds no pin.
    EXPECT_EQ(host.set(std::numeric_limits<int32_t>::max(), x), gmpi::MP_UNHANDLED);
    EXPECT_EQ(host.set(-5, x), gmpi::MP_UNHANDLED);
    EXPECT_EQ(module->inputCount(), 4);
}

TYPED_TEST(GuiSwitches, InputSwitchPassesOnlyTheSelectedInput) {
    using T = TypeParam;
    using S = SemSwitchInGui<T>;
    T const x = vokt::ValueKind<T>::x(), y = vokt::ValueKind<T>::y();
    auto transmits = vokt::RunBothWays(vokt::TypedId<T>(L"VokSwitchInGui"), [&](GuiHost& host) {
        host.set(S::kChoice, 1);
        host.set(S::kFirstInput + 1, x);  // selected: copied to Out
        host.set(S::kFirstInput + 0, y);  // only stored
        host.set(S::kChoice, 0);          // now input 0's value
    });
    EXPECT_EQ(vokt::BytesOn(transmits, S::kOut), Wire(std::vector<T>{x, y}));
    EXPECT_EQ(transmits.size(), 2u);
}

TYPED_TEST(GuiSwitches, InputSwitchWritesOutBackIntoTheSelectedInput) {
    using T = TypeParam;
    using S = SemSwitchInGui<T>;
    T const x = vokt::ValueKind<T>::x();
    auto transmits = vokt::RunBothWays(vokt::TypedId<T>(L"VokSwitchInGui"), [&](GuiHost& host) {
        host.set(S::kOut, x);  // no inputs yet: nothing
        host.set(S::kFirstInput + 2, vokt::Zero<T>());
        host.set(S::kChoice, 1);  // Out := input 1 (zero)
        host.set(S::kOut, x);     // into input 1
        host.set(S::kOut, x);     // unchanged: nothing more
    });
    EXPECT_EQ(vokt::BytesOn(transmits, S::kOut), Wire(std::vector<T>{vokt::Zero<T>()}));
    EXPECT_EQ(vokt::BytesOn(transmits, S::kFirstInput + 1), Wire(std::vector<T>{x}));
    EXPECT_EQ(transmits.size(), 2u);
}

TYPED_TEST(GuiSwitches, InputSwitchInitializeCopiesTheSelectedInput) {
    using T = TypeParam;
    using S = SemSwitchInGui<T>;
    T const x = vokt::ValueKind<T>::x();
    GuiHost host = vokt::Gui(vokt::TypedId<T>(L"VokSwitchInGui"));
    host.initialize();  // no inputs: nothing
    EXPECT_TRUE(host.transmits().empty());
    host.set(S::kChoice, 1);
    host.set(S::kFirstInput + 1, vokt::Zero<T>());  // selected, and Out holds zero already
    host.set(S::kFirstInput + 0, x);                // not selected: stored only
    EXPECT_TRUE(host.transmits().empty());
    // The host stores a new Choice without notifying the module; initialize then selects.
    auto* ui = dynamic_cast<gmpi::IMpUserInterface*>(host.part());
    int32_t const zero = 0;
    ui->setPin(S::kChoice, 0, sizeof zero, &zero);
    EXPECT_TRUE(host.transmits().empty());
    host.initialize();
    EXPECT_EQ(host.transmitted<T>(S::kOut), std::vector<T>{x});
}

// --- output switch -----------------------------------------------------------------------------

TYPED_TEST(GuiSwitches, OutputSwitchWithoutDefaultLeavesTheOldOutput) {
    using T = TypeParam;
    using S = SemSwitchOutGui<T>;
    T const x = vokt::ValueKind<T>::x(), y = vokt::ValueKind<T>::y();
    auto transmits = vokt::RunBothWays(vokt::TypedId<T>(L"VokSwitchOutGui"), [&](GuiHost& host) {
        host.set(S::kValue, x);
        host.set(S::kDefault, y);
        host.initialize();         // output 0 gets Value
        host.set(S::kChoice, 1);   // output 1 gets Value, output 0 keeps it
        host.set(S::kValue, y);    // only output 1
        host.set(S::kChoice, -3);  // output 0 gets y
    }, S::kFirstOutput + 3);
    EXPECT_EQ(vokt::BytesOn(transmits, S::kFirstOutput + 0), Wire(std::vector<T>{x, y}));
    EXPECT_EQ(vokt::BytesOn(transmits, S::kFirstOutput + 1), Wire(std::vector<T>{x, y}));
    EXPECT_TRUE(vokt::BytesOn(transmits, S::kFirstOutput + 2).empty());
}

TYPED_TEST(GuiSwitches, OutputSwitchWithDefaultFillsTheOthers) {
    using T = TypeParam;
    using S = SemSwitchOutGui<T>;
    T const x = vokt::ValueKind<T>::x(), y = vokt::ValueKind<T>::y();
    GuiHost host = vokt::Gui(vokt::TypedId<T>(L"VokSwitchOutGui"), {.pinCount = S::kFirstOutput + 3});
    host.set(S::kValue, x);
    host.initialize();  // output 0 gets x; UseDefault clear: nothing else
    EXPECT_EQ(host.transmits().size(), 1u);
    host.set(S::kDefault, y);  // UseDefault clear: nothing
    EXPECT_EQ(host.transmits().size(), 1u);
    host.clearTransmits();
    host.set(S::kUseDefault, true);  // Default into outputs 1 and 2 (transmitted where it differs)
    for (int32_t k : {1, 2}) EXPECT_EQ(host.value<T>(S::kFirstOutput + k), y) << k;
    EXPECT_TRUE(host.transmits(S::kFirstOutput + 0).empty());
    host.set(S::kChoice, 1);  // output 0 gets Default, output 1 Value
    EXPECT_EQ(host.value<T>(S::kFirstOutput + 0), y);
    EXPECT_EQ(host.value<T>(S::kFirstOutput + 1), x);
    host.set(S::kUseDefault, false);  // clearing writes nothing
    host.clearTransmits();
    host.set(S::kDefault, x);
    EXPECT_TRUE(host.transmits().empty());
}

TYPED_TEST(GuiSwitches, OutputSwitchWritesNothingWhileTheSelectionStays) {
    using T = TypeParam;
    using S = SemSwitchOutGui<T>;
    T const x = vokt::ValueKind<T>::x();
    GuiHost host = vokt::Gui(vokt::TypedId<T>(L"VokSwitchOutGui"), {.pinCount = S::kFirstOutput + 3});
    host.set(S::kChoice, 9);
    host.set(S::kValue, x);
    host.initialize();
    host.set(S::kUseDefault, true);
    host.clearTransmits();
    host.set(S::kChoice, 8);  // still output 2
    EXPECT_TRUE(host.transmits().empty());
    EXPECT_EQ(host.value<T>(S::kFirstOutput + 2), x);
}

// Value goes to the output that last received it: a Choice the host stores without notifying
// the module selects nothing yet.
TYPED_TEST(GuiSwitches, OutputSwitchSendsValueWhereItWentLast) {
    using T = TypeParam;
    using S = SemSwitchOutGui<T>;
    T const x = vokt::ValueKind<T>::x();
    GuiHost host = vokt::Gui(vokt::TypedId<T>(L"VokSwitchOutGui"), {.pinCount = S::kFirstOutput + 3});
    host.initialize();  // output 0
    auto* ui = dynamic_cast<gmpi::IMpUserInterface*>(host.part());
    int32_t const two = 2;
    ui->setPin(S::kChoice, 0, sizeof two, &two);
    host.set(S::kValue, x);
    EXPECT_EQ(host.transmitted<T>(S::kFirstOutput + 0), std::vector<T>{x});
    EXPECT_TRUE(host.transmits(S::kFirstOutput + 2).empty());
}

TYPED_TEST(GuiSwitches, OutputSwitchTakesTheSelectedOutputBackIntoValue) {
    using T = TypeParam;
    using S = SemSwitchOutGui<T>;
    T const x = vokt::ValueKind<T>::x(), y = vokt::ValueKind<T>::y();
    auto transmits = vokt::RunBothWays(vokt::TypedId<T>(L"VokSwitchOutGui"), [&](GuiHost& host) {
        host.set(S::kFirstOutput + 1, x);  // before initialize: no such pin yet
        host.set(S::kChoice, 1);
        host.initialize();                 // output 1 gets Value (zero): it holds zero already
        host.set(S::kFirstOutput + 2, x);  // not selected: stored only
        host.set(S::kFirstOutput + 1, x);  // selected: Value takes it
        host.set(S::kFirstOutput + 1, y);
        host.set(S::kValue, x);            // back to output 1
    }, S::kFirstOutput + 3);
    EXPECT_EQ(vokt::BytesOn(transmits, S::kValue), Wire(std::vector<T>{x, y}));
    EXPECT_EQ(vokt::BytesOn(transmits, S::kFirstOutput + 1), Wire(std::vector<T>{x}));
    EXPECT_EQ(transmits.size(), 3u);
}

TYPED_TEST(GuiSwitches, OutputSwitchWithoutOutputsWritesNothing) {
    using T = TypeParam;
    using S = SemSwitchOutGui<T>;
    T const x = vokt::ValueKind<T>::x();
    for (int32_t pinCount : {int32_t(S::kPinCount), 2, 0}) {
        SCOPED_TRACE(pinCount);
        GuiHost host = vokt::Gui(vokt::TypedId<T>(L"VokSwitchOutGui"), {.pinCount = pinCount});
        host.set(S::kValue, x);
        host.set(S::kUseDefault, true);
        host.set(S::kDefault, x);
        host.initialize();
        host.set(S::kChoice, 2);
        host.set(S::kValue, vokt::ValueKind<T>::y());
        EXPECT_TRUE(host.transmits().empty());
        EXPECT_EQ(host.module<S>()->outputCount(), 0);
    }
}

// --- the busy flag -----------------------------------------------------------------------------

// The busy flag ends every report of the module's own writes; and a GUI pin counts a NaN that
// meets a NaN as unchanged, so writing one back onto a pin that holds one sends nothing.
TEST(GuiSwitchesNaN, AnEchoingHostEndsAfterOneRoundOnTheInputSwitch) {
    using S = SemSwitchInGui<float>;
    float const nan = std::numeric_limits<float>::quiet_NaN();
    GuiHost host = vokt::Gui(L"VokSwitchInGuiFloat", {.echo = true});
    host.set(S::kFirstInput + 1, 0.0f);
    host.set(S::kFirstInput + 0, nan);  // selected: Out := NaN, reported back, stored only
    host.set(S::kOut, nan);             // into input 0, which holds a NaN already: nothing sent
    host.set(S::kChoice, 1);
    host.set(S::kChoice, 0);
    std::vector<int32_t> pins;
    for (auto const& t : host.transmits()) pins.push_back(t.pin);
    EXPECT_EQ(pins, (std::vector<int32_t>{S::kOut, S::kOut, S::kOut}));
    EXPECT_TRUE(std::isnan(host.value<float>(S::kOut)));
}

TEST(GuiSwitchesNaN, AnEchoingHostEndsAfterOneRoundOnTheOutputSwitch) {
    using S = SemSwitchOutGui<float>;
    float const nan = std::numeric_limits<float>::quiet_NaN();
    GuiHost host = vokt::Gui(L"VokSwitchOutGuiFloat", {.pinCount = S::kFirstOutput + 2, .echo = true});
    host.set(S::kUseDefault, true);
    host.set(S::kDefault, nan);
    host.set(S::kValue, nan);
    host.initialize();                  // output 0 := NaN, output 1 := NaN
    host.set(S::kFirstOutput, nan);     // the selected output: Value holds a NaN already
    host.set(S::kValue, 2.0f);
    std::vector<int32_t> pins;
    for (auto const& t : host.transmits()) pins.push_back(t.pin);
    EXPECT_EQ(pins, (std::vector<int32_t>{S::kFirstOutput, S::kFirstOutput + 1, S::kFirstOutput}));
}

}  // namespace
