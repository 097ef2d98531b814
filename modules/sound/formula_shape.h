// Formula shapes: a formula in x, typed as text, evaluated at 512 points into a wave shape
// ("WSHP") for the waveshaper. Point i is the result for x = (i / 512 - 0.5) x 10 volts, times
// 0.1, so x is the waveshaper's input in volts and the result its output in volts.
//
// - SemFormulaToShapeDsp ("VokFormulaToShapeDsp"): computes in onSetPins on the audio thread,
//   when the formula pin took a value in that batch of events.
// - SemFormulaToShapeGui ("VokFormulaToShapeGui"): computes on every change of the formula.
// - SemFormulaToShapeBGui ("VokFormulaToShapeBGui"): computes on a formula change while auto is
//   true, and on a change of auto or trigger while either is true; a trigger falling to false
//   computes nothing.
// All three send the same 2060-byte blob for one text, and only when it differs from the last.
// No module keeps state beyond its pins.
#pragma once

#include <cstdint>
#include <string>

#include "modules/types/formula_program.h"
#include "platform/gmpi/blob.h"
#include "platform/gmpi/gui_base.h"
#include "platform/gmpi/mp_base.h"

namespace vok {

inline constexpr int kShapePoints = 512;
// Room for the 8-bit form of a formula: one character more than the evaluator accepts, and the
// terminator. A longer text is cut there; the evaluator refuses the cut text as it would refuse
// the whole one, so the points are the same.
inline constexpr int kShapeFormulaTextSize = 513;

// The 8-bit form of a wide formula by the Latin-1 rule, whatever the process locale: U+0001 to
// U+00FF become their byte, anything else (above U+00FF, a surrogate, a value beyond U+10FFFF or
// a negative one) becomes '?'. The text ends at the first NUL and at most size - 1 characters
// are written, always terminated. Returns the characters written. A null formula is empty.
int ShapeFormulaText(wchar_t const* formula, char* out, int size);

// Fills values[0 .. 511] from the formula: the points of evaluating the text at every point with
// one evaluator, its variables cleared first and kept from point to point, so a formula that
// assigns a variable sees the previous point's value. A point whose evaluation fails is 0 (the
// evaluator's result after an error), a NaN result is 0, an infinite one (or one beyond the float
// range) stays infinite. The text is read once into the program given (or one of its own) and the
// program runs at each point: on the audio thread, nothing is allocated.
void ComputeShapeFormula(wchar_t const* formula, float* values, FormulaProgram& program);
void ComputeShapeFormula(wchar_t const* formula, float* values);

// The "WSHP" blob of the formula's 512 points.
MpBlob ShapeFormulaBlob(std::wstring const& formula, FormulaProgram& program);
MpBlob ShapeFormulaBlob(std::wstring const& formula);

}  // namespace vok

class SemFormulaToShapeDsp : public MpBase {
public:
    // Pins: the formula text and the shape it sends. The shape is an output that sends only a
    // changed blob (and, as every output, its empty starting value when processing starts).
    enum Pin : int32_t { kFormula, kShape, kPinCount };

    explicit SemFormulaToShapeDsp(gmpi::IMpUnknown* host);

    void onSetPins() override;

private:
    TextInPin Formula;
    BlobOutPin Shape;
    vok::FormulaProgram program_;  // room to read the formula in, made before processing starts
};

class SemFormulaToShapeGui : public MpGuiBase {
public:
    enum Pin : int32_t { kFormula, kShape, kPinCount };

    explicit SemFormulaToShapeGui(gmpi::IMpUnknown* host);

    void onFormulaChanged();

private:
    TextGuiPin Formula;
    BlobGuiPin Shape;
};

class SemFormulaToShapeBGui : public MpGuiBase {
public:
    // Pins: the formula, the shape, auto (compute on every formula change), trigger (compute now).
    enum Pin : int32_t { kFormula, kShape, kAuto, kTrigger, kPinCount };

    explicit SemFormulaToShapeBGui(gmpi::IMpUnknown* host);

    void onFormulaChanged();
    void onTriggerChanged();

private:
    void send();

    TextGuiPin Formula;
    BlobGuiPin Shape;
    BoolGuiPin Auto;
    BoolGuiPin Trigger;
};
