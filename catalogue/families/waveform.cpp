// Registrations of the VOK_WAVEFORM family (oscillator, LFO, waveform editor and generators), in catalogue order.
#include "catalogue/families/families.h"
#include "modules/graphics/waveform_editor.h"
#include "modules/sound/lfo.h"
#include "modules/sound/oscillator.h"
#include "modules/sound/wave_loader.h"
#include "modules/sound/waveform_generators.h"

namespace vok::catalogue::families {

namespace {

constexpr Registration kParts[] = {
    Dsp<SemOscillator>(L"VokOscillator"),
    Dsp<SemLFO>(L"VokLFO"),
    Graphics<SemWaveCtrlXP>(L"VokWaveCtrl"),
    Gui<SemWaveGen>(L"VokWaveGen"),
    Gui<SemWaveMode>(L"VokWaveMode"),
    Gui<SemGuiWaveLoader>(L"VokWaveLoaderGui"),
};

}  // namespace

Family Waveform() { return {"VOK_WAVEFORM", kParts}; }

}  // namespace vok::catalogue::families
