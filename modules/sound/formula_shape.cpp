/*
 * Turns formula text into the 512 points of a wave-shape blob, sent from one audio-side module and
 * two GUI-side modules. The wide text is narrowed to 8 bits, parsed once into a FormulaProgram,
 * then run over x from -5 to just under 5 in runs of 64 points. Each result, with NaN taken as 0,
 * is scaled by 0.1.
 */
#include "modules/sound/formula_shape.h"

#include <cmath>

#include "modules/types/curveblobs.h"
#include "modules/types/formula.h"

namespace vok {

// Ties the text buffer's size to the evaluator's formula size plus one.
static_assert(kShapeFormulaTextSize == Evaluator::kFormulaSize + 1);

int ShapeFormulaText(wchar_t const* formula, char* out, int size) {
    if (out == nullptr || size < 1) return 0;
    int n = 0;
    if (formula != nullptr) {
        // The test n + 1 < size keeps one slot for the terminator: with size 513, at most 512
        // characters are copied.
        for (; n + 1 < size && formula[n] != 0; ++n) {
            uint32_t const c = uint32_t(formula[n]);
            // The cast to uint32_t comes first, so a negative wchar_t becomes a large value and
            // turns into '?'.
            out[n] = c <= 0xFF ? char(c) : '?';
        }
    }
    out[n] = '\0';
    return n;
}

void ComputeShapeFormula(wchar_t const* formula, float* values, FormulaProgram& program) {
    if (values == nullptr) return;
    char text[kShapeFormulaTextSize];
    ShapeFormulaText(formula, text, sizeof text);
    program.Parse(text);
    // In runs of a few points, to keep the stack small on the audio thread.
    constexpr int kRun = 64;
    // Eight runs of 64 cover the 512 points exactly, so there is no partial run.
    static_assert(kShapePoints % kRun == 0);
    int const x = program.Variable("x");
    for (int first = 0; first < kShapePoints; first += kRun) {
        double xs[kRun], results[kRun];
        // 0.001953125 is 1/512: point 0 is x = -5, point 256 is x = 0 and point 511 is x =
        // 4.98046875.
        for (int i = 0; i < kRun; ++i) xs[i] = ((first + i) * 0.001953125 - 0.5) * 10;
        program.RunAt(x, xs, results, kRun);
        for (int i = 0; i < kRun; ++i) {
            double const result = std::isnan(results[i]) ? 0 : results[i];
            // A result of 3 volts stores 0.3; an infinite result stays infinite.
            values[first + i] = float(result * 0.1);
        }
    }
}

void ComputeShapeFormula(wchar_t const* formula, float* values) {
    FormulaProgram program;
    ComputeShapeFormula(formula, values, program);
}

MpBlob ShapeFormulaBlob(std::wstring const& formula, FormulaProgram& program) {
    float values[kShapePoints];
    ComputeShapeFormula(formula.c_str(), values, program);
    return BlobWaveshape::Create(values, kShapePoints);
}

MpBlob ShapeFormulaBlob(std::wstring const& formula) {
    FormulaProgram program;
    return ShapeFormulaBlob(formula, program);
}

}  // namespace vok

// --- DSP part -----------------------------------------------------------------------------

SemFormulaToShapeDsp::SemFormulaToShapeDsp(gmpi::IMpUnknown* host) : MpBase(host) {
    initializePin(kFormula, Formula);
    initializePin(kShape, Shape);
}

void SemFormulaToShapeDsp::onSetPins() {
    // Only a formula update in this batch recomputes, and program_ is reused across updates.
    if (Formula.isUpdated()) Shape = vok::ShapeFormulaBlob(Formula, program_);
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
    // With auto off, a formula change waits for a trigger.
    if (Auto) send();
}

// Auto or trigger changed: auto true computes; else a trigger that is true; both false, nothing.
void SemFormulaToShapeBGui::onTriggerChanged() {
    if (Auto || Trigger) send();
}

// Uses a fresh FormulaProgram for each send.
void SemFormulaToShapeBGui::send() { Shape = vok::ShapeFormulaBlob(Formula); }
