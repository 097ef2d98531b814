#include "modules/sound/formula_shape.h"

#include <cmath>
#include <cstring>

#include "catalogue/curveblobs.h"
#include "catalogue/formula.h"

namespace vok {

namespace {

static_assert(kShapeFormulaTextSize == Evaluator::kFormulaSize + 1);

// Whether an error met at one point comes back at every later one. The parse takes the same path
// at every point (nothing in the grammar depends on a value) and the variable names only grow
// along it (a variable is cleared only where the text ends, after which nothing can fail), so a
// syntax error, an unknown name (4) or a full variable table (5) is met again at the same place,
// unless a division by zero (3), the one error that depends on values, stops the point sooner.
// Either way each later point is 0.
bool Recurs(int code) { return code != 0 && code != 3; }

}  // namespace

int ShapeFormulaText(wchar_t const* formula, char* out, int size) {
    if (out == nullptr || size < 1) return 0;
    int n = 0;
    if (formula != nullptr) {
        for (; n + 1 < size && formula[n] != 0; ++n) {
            uint32_t const c = uint32_t(formula[n]);
            out[n] = c <= 0xFF ? char(c) : '?';
        }
    }
    out[n] = '\0';
    return n;
}

void ComputeShapeFormula(wchar_t const* formula, float* values) {
    if (values == nullptr) return;
    char text[kShapeFormulaTextSize];
    ShapeFormulaText(formula, text, sizeof text);
    Evaluator evaluator;
    evaluator.ClearAllVars();
    for (int i = 0; i < kShapePoints; ++i) {
        double x = (i * 0.001953125 - 0.5) * 10;
        evaluator.SetValue("x", &x);
        double result = 0;
        int const code = evaluator.Evaluate(text, &result, nullptr);
        if (std::isnan(result)) result = 0;
        values[i] = float(result * 0.1);
        if (Recurs(code)) {
            std::memset(values + i, 0, sizeof(float) * size_t(kShapePoints - i));
            return;
        }
    }
}

MpBlob ShapeFormulaBlob(std::wstring const& formula) {
    float values[kShapePoints];
    ComputeShapeFormula(formula.c_str(), values);
    return BlobWaveshape::Create(values, kShapePoints);
}

}  // namespace vok

// --- DSP part -----------------------------------------------------------------------------

SemFormulaToShapeDsp::SemFormulaToShapeDsp(gmpi::IMpUnknown* host) : MpBase(host) {
    initializePin(kFormula, Formula);
    initializePin(kShape, Shape);
}

void SemFormulaToShapeDsp::onSetPins() {
    if (Formula.isUpdated()) Shape = vok::ShapeFormulaBlob(Formula);
}

// --- GUI parts ----------------------------------------------------------------------------

SemFormulaToShapeGui::SemFormulaToShapeGui(gmpi::IMpUnknown* host) : MpGuiBase(host) {
    initializePin(kFormula, Formula, &SemFormulaToShapeGui::onFormulaChanged);
    initializePin(kShape, Shape);
}

void SemFormulaToShapeGui::onFormulaChanged() { Shape = vok::ShapeFormulaBlob(Formula); }

SemFormulaToShapeBGui::SemFormulaToShapeBGui(gmpi::IMpUnknown* host) : MpGuiBase(host) {
    initializePin(kFormula, Formula, &SemFormulaToShapeBGui::onFormulaChanged);
    initializePin(kShape, Shape);
    initializePin(kAuto, Auto, &SemFormulaToShapeBGui::onTriggerChanged);
    initializePin(kTrigger, Trigger, &SemFormulaToShapeBGui::onTriggerChanged);
}

void SemFormulaToShapeBGui::onFormulaChanged() {
    if (Auto) send();
}

// Auto or trigger changed: auto true computes; else a trigger that is true; both false, nothing.
void SemFormulaToShapeBGui::onTriggerChanged() {
    if (Auto || Trigger) send();
}

void SemFormulaToShapeBGui::send() { Shape = vok::ShapeFormulaBlob(Formula); }
