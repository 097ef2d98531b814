// Registrations of the VOK_EFFECTS family (effects), in catalogue order.
#include "catalogue/families/families.h"
#include "modules/sound/compressor.h"
#include "modules/sound/deess.h"
#include "modules/sound/echo.h"
#include "modules/sound/flanger.h"
#include "modules/sound/limiter.h"
#include "modules/sound/phaser.h"
#include "modules/sound/reverb.h"
#include "modules/sound/transient.h"

namespace vok::catalogue::families {

namespace {

constexpr Registration kParts[] = {
    Dsp<SemCompressor>(L"VokFxCompressor"),
    Dsp<SemDeess>(L"VokFxDeess"),
    Dsp<SemEcho>(L"VokFxEcho"),
    Dsp<SemFlanger>(L"VokFxFlanger"),
    Dsp<SemLimiter>(L"VokFxLimiter"),
    Dsp<SemPhaser>(L"VokFxPhaser"),
    Dsp<SemReverb>(L"VokFxReverb"),
    Dsp<SemTransient>(L"VokFxTransient"),
};

}  // namespace

Family Effects() { return {"VOK_EFFECTS", kParts}; }

}  // namespace vok::catalogue::families
