// Registrations of the VOK_EFFECTS family (effects), in catalogue order.
#include "catalogue/families/families.h"
#include "modules/sound/compressor.h"
#include "modules/sound/deess.h"
#include "modules/sound/degrade.h"
#include "modules/sound/detune.h"
#include "modules/sound/distortion.h"
#include "modules/sound/echo.h"
#include "modules/sound/flanger.h"
#include "modules/sound/limiter.h"
#include "modules/sound/phaser.h"
#include "modules/sound/reverb.h"
#include "modules/sound/rotary.h"
#include "modules/sound/stereo_imager.h"
#include "modules/sound/transient.h"
#include "modules/sound/unison.h"
#include "modules/sound/vocoder.h"

namespace vok::catalogue::families {

namespace {

// Fifteen DSP-only effects, sorted by id from VokFxCompressor to VokFxVocoder. Ids follow the
// class names, not the headers: SemLeslie from rotary.h is VokFxLeslie, and SemImager from
// stereo_imager.h is VokFxImager.
constexpr Registration kParts[] = {
    Dsp<SemCompressor>(L"VokFxCompressor"),
    Dsp<SemDeess>(L"VokFxDeess"),
    Dsp<SemDegrade>(L"VokFxDegrade"),
    Dsp<SemDetune>(L"VokFxDetune"),
    Dsp<SemDistort>(L"VokFxDistort"),
    Dsp<SemEcho>(L"VokFxEcho"),
    Dsp<SemFlanger>(L"VokFxFlanger"),
    Dsp<SemImager>(L"VokFxImager"),
    Dsp<SemLeslie>(L"VokFxLeslie"),
    Dsp<SemLimiter>(L"VokFxLimiter"),
    Dsp<SemPhaser>(L"VokFxPhaser"),
    Dsp<SemReverb>(L"VokFxReverb"),
    Dsp<SemTransient>(L"VokFxTransient"),
    Dsp<SemUnison>(L"VokFxUnison"),
    Dsp<SemVocoder>(L"VokFxVocoder"),
};

}  // namespace

// Effects() is fifteenth of the sixteen families in RegisterBundle's list, just before Analyzer.
Family Effects() { return {"VOK_EFFECTS", kParts}; }

}  // namespace vok::catalogue::families
