// The auto and trigger rules shared by the curve generator, the waveform generator and the
// second formula shape: a value change sends only while auto is true; a change of auto or
// trigger sends while either is true; a trigger falling with auto false sends nothing.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "modules/sound/curve_generators.h"
#include "modules/sound/formula_shape.h"
#include "modules/sound/waveform_generators.h"
#include "support/hosts.h"

namespace {

// One generator: its pins, and how step n changes its value (each n a distinct value) and what
// it then sends.
struct Generator {
    wchar_t const* id;
    int32_t autoPin, triggerPin, outPin;
    std::function<void(vok::host::GuiHost&, int)> setValue;
    std::function<MpBlob(int)> blobFor;  // the blob for the value of step n
};

// Ops: a new value, the last value again, and auto or trigger set.
enum Op { kNewValue, kSameValue, kAutoOn, kAutoOff, kTriggerOn, kTriggerOff };

struct Step {
    Op op;
    bool sends;
};

struct Case {
    char const* name;
    std::vector<Step> steps;
};

std::vector<Generator> Generators() {
    std::wstring const formulas[] = {L"0", L"x", L"x*x/5", L"sin(x)", L"abs(x)-2.5", L"tanh(x)", L"-x", L"x/2"};
    return {
        {L"VokCurveGen", SemCurveGen::kAuto, SemCurveGen::kTrigger, SemCurveGen::kCurve,
         [](vok::host::GuiHost& h, int n) { h.set(SemCurveGen::kCurveType, n % 6); },
         [](int n) { return vok::BuildCurveToBlob(n % 6); }},
        // The wave generator alternates between a new type and a new amplitude (sine .. square).
        {L"VokWaveGen", SemWaveGen::kAuto, SemWaveGen::kTrigger, SemWaveGen::kWaveform,
         [](vok::host::GuiHost& h, int n) {
             if (n % 2 == 0) {
                 h.set(SemWaveGen::kWaveType, n / 2 % 5);
             } else {
                 h.set(SemWaveGen::kAmplitude, float(n));
             }
         },
         [](int n) { return vok::BuildWaveformToBlob(n / 2 % 5, n % 2 == 0 ? float(n - 1) : float(n)); }},
        {L"VokFormulaToShapeBGui", SemFormulaToShapeBGui::kAuto, SemFormulaToShapeBGui::kTrigger,
         SemFormulaToShapeBGui::kShape,
         [formulas](vok::host::GuiHost& h, int n) { h.set(SemFormulaToShapeBGui::kFormula, formulas[n % 8]); },
         [formulas](int n) { return vok::ShapeFormulaBlob(formulas[n % 8]); }},
    };
}

TEST(GeneratorTriggers, AutoAndTriggerRules) {
    Case const cases[] = {
        {"auto false: a value change sends nothing", {{kNewValue, false}, {kNewValue, false}}},
        {"auto false: the trigger rising sends the current value", {{kNewValue, false}, {kTriggerOn, true}}},
        {"the trigger falling sends nothing", {{kNewValue, false}, {kTriggerOn, true}, {kTriggerOff, false}}},
        {"a held trigger does not stand in for auto",
         {{kTriggerOn, true}, {kNewValue, false}, {kNewValue, false}, {kTriggerOff, false}, {kTriggerOn, true}}},
        {"auto rising sends; then every value change",
         {{kNewValue, false}, {kAutoOn, true}, {kNewValue, true}, {kNewValue, true}}},
        {"auto true: the same value again sends nothing new",
         {{kAutoOn, true}, {kNewValue, true}, {kSameValue, false}}},
        {"auto true: trigger changes send only what changed",
         {{kAutoOn, true}, {kTriggerOn, false}, {kNewValue, true}, {kTriggerOff, false}}},
        {"auto falling sends nothing new, and stops the value changes",
         {{kAutoOn, true}, {kNewValue, true}, {kAutoOff, false}, {kNewValue, false}, {kTriggerOn, true}}},
        {"auto falling with the trigger true rebuilds the same: nothing new",
         {{kTriggerOn, true}, {kNewValue, false}, {kAutoOn, true}, {kNewValue, true}, {kAutoOff, false}}},
    };
    for (Generator const& g : Generators()) {
        for (Case const& c : cases) {
            std::wstring const id = g.id;
            SCOPED_TRACE(testing::Message() << std::string(id.begin(), id.end()) << ": " << c.name);
            auto host = vokt::Gui(g.id, {.echo = true});
            ASSERT_TRUE(host.ok());
            int value = 0;  // the step whose value the generator holds
            size_t sent = 0;
            for (size_t i = 0; i < c.steps.size(); ++i) {
                Step const& step = c.steps[i];
                switch (step.op) {
                    case kNewValue: g.setValue(host, ++value); break;
                    case kSameValue: g.setValue(host, value); break;
                    case kAutoOn: host.set(g.autoPin, true); break;
                    case kAutoOff: host.set(g.autoPin, false); break;
                    case kTriggerOn: host.set(g.triggerPin, true); break;
                    case kTriggerOff: host.set(g.triggerPin, false); break;
                }
                std::vector<MpBlob> const blobs = host.transmitted<MpBlob>(g.outPin);
                ASSERT_EQ(blobs.size(), sent + (step.sends ? 1 : 0)) << "step " << i;
                if (step.sends) {
                    EXPECT_EQ(blobs.back(), g.blobFor(value)) << "step " << i;
                }
                sent = blobs.size();
            }
        }
    }
}

}  // namespace
