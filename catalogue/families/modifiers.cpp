// Registrations of the VOK_MODIFIERS family (level, pan and mix, envelopes, sample-and-hold,
// waveshaping and their editors), in catalogue order.
#include "catalogue/families/families.h"
#include "modules/graphics/adsr_display.h"
#include "modules/graphics/curve_editor.h"
#include "modules/graphics/shape_editor.h"
#include "modules/sound/adsr.h"
#include "modules/sound/curve_generators.h"
#include "modules/sound/envelope_follower.h"
#include "modules/sound/formula_shape.h"
#include "modules/sound/level_vca.h"
#include "modules/sound/pan_mix.h"
#include "modules/sound/sample_hold.h"
#include "modules/sound/waveshaper.h"

namespace vok::catalogue::families {

namespace {

// Seventeen entries using all three registration kinds. Dsp is used for the audio modules. Gui
// covers the curve generator, the curve mode and two formula-to-shape variants. Graphics covers
// the curve, ADSR and waveshape editors. Unlike the memory and MIDI pairs, each editor has its own
// id, such as VokADSRDisplay beside VokADSR, and the three formula-to-shape forms carry three
// separate ids.
constexpr Registration kParts[] = {
    Dsp<SemLevelAdj>(L"VokLevelAdj"),
    Dsp<SemVCA>(L"VokVCA"),
    Dsp<SemPan>(L"VokPan"),
    Dsp<SemMix>(L"VokMix"),
    Graphics<SemCurveCtrlXP>(L"VokCurveCtrl"),
    Gui<SemCurveGen>(L"VokCurveGen"),
    Gui<SemCurveMode>(L"VokCurveMode"),
    Dsp<SemSampleHold>(L"VokSampleHold"),
    Dsp<SemInterrupter>(L"VokInterrupter"),
    Dsp<SemADSR>(L"VokADSR"),
    Graphics<SemADSRDisplayXP>(L"VokADSRDisplay"),
    Dsp<SemEnvelopeFollower>(L"VokEnvelopeFollower"),
    Dsp<SemWaveshaper>(L"VokWaveshaper"),
    Dsp<SemFormulaToShapeDsp>(L"VokFormulaToShapeDsp"),
    Gui<SemFormulaToShapeGui>(L"VokFormulaToShapeGui"),
    Gui<SemFormulaToShapeBGui>(L"VokFormulaToShapeBGui"),
    Graphics<SemShapeCtrlXP>(L"VokWaveshapeCtrl"),
};

}  // namespace

// Modifiers() is fourth in RegisterBundle's list, after Convert and before Waveform.
Family Modifiers() { return {"VOK_MODIFIERS", kParts}; }

}  // namespace vok::catalogue::families
