// Registrations of the VOK_MATH family (math modules in their audio, DSP and GUI flavours), in catalogue order.
#include "catalogue/families/families.h"
#include "modules/conversion/audio_math.h"
#include "modules/conversion/dsp_math.h"

namespace vok::catalogue::families {

namespace {

// Fifty-one DSP entries, one block per operation, in catalogue order. A block lists the audio form
// first, then the DSP forms for float and int; add has no audio form. Pow, log, exp, sin, cos,
// sqrt, floor, ceil and nearest use a single non-template class for float, so their blocks hold
// just the Audio and DspFloat rows. Invert also covers bool. Ids are "VokMath" plus the operation
// and Audio, DspFloat, DspInt or DspBool.
constexpr Registration kParts[] = {
    Dsp<SemDspMathAdd<float>>(L"VokMathAddDspFloat"),
    Dsp<SemDspMathAdd<int>>(L"VokMathAddDspInt"),
    Dsp<SemAudioMathSubtract>(L"VokMathSubtractAudio"),
    Dsp<SemDspMathSubtract<float>>(L"VokMathSubtractDspFloat"),
    Dsp<SemDspMathSubtract<int>>(L"VokMathSubtractDspInt"),
    Dsp<SemAudioMathMultiply>(L"VokMathMultiplyAudio"),
    Dsp<SemDspMathMultiply<float>>(L"VokMathMultiplyDspFloat"),
    Dsp<SemDspMathMultiply<int>>(L"VokMathMultiplyDspInt"),
    Dsp<SemAudioMathDivide>(L"VokMathDivideAudio"),
    Dsp<SemDspMathDivide<float>>(L"VokMathDivideDspFloat"),
    Dsp<SemDspMathDivide<int>>(L"VokMathDivideDspInt"),
    Dsp<SemAudioMathPow>(L"VokMathPowAudio"),
    Dsp<SemDspMathPow>(L"VokMathPowDspFloat"),
    Dsp<SemAudioMathLog>(L"VokMathLogAudio"),
    Dsp<SemDspMathLog>(L"VokMathLogDspFloat"),
    Dsp<SemAudioMathExp>(L"VokMathExpAudio"),
    Dsp<SemDspMathExp>(L"VokMathExpDspFloat"),
    Dsp<SemAudioMathSin>(L"VokMathSinAudio"),
    Dsp<SemDspMathSin>(L"VokMathSinDspFloat"),
    Dsp<SemAudioMathCos>(L"VokMathCosAudio"),
    Dsp<SemDspMathCos>(L"VokMathCosDspFloat"),
    Dsp<SemAudioMathSqrt>(L"VokMathSqrtAudio"),
    Dsp<SemDspMathSqrt>(L"VokMathSqrtDspFloat"),
    Dsp<SemAudioMathFloor>(L"VokMathFloorAudio"),
    Dsp<SemDspMathFloor>(L"VokMathFloorDspFloat"),
    Dsp<SemAudioMathCeil>(L"VokMathCeilAudio"),
    Dsp<SemDspMathCeil>(L"VokMathCeilDspFloat"),
    Dsp<SemAudioMathNearest>(L"VokMathNearestAudio"),
    Dsp<SemDspMathNearest>(L"VokMathNearestDspFloat"),
    Dsp<SemAudioMathLimit>(L"VokMathLimitAudio"),
    Dsp<SemDspMathLimit<float>>(L"VokMathLimitDspFloat"),
    Dsp<SemDspMathLimit<int>>(L"VokMathLimitDspInt"),
    Dsp<SemAudioMathMin>(L"VokMathMinAudio"),
    Dsp<SemDspMathMin<float>>(L"VokMathMinDspFloat"),
    Dsp<SemDspMathMin<int>>(L"VokMathMinDspInt"),
    Dsp<SemAudioMathMax>(L"VokMathMaxAudio"),
    Dsp<SemDspMathMax<float>>(L"VokMathMaxDspFloat"),
    Dsp<SemDspMathMax<int>>(L"VokMathMaxDspInt"),
    Dsp<SemAudioMathAbs>(L"VokMathAbsAudio"),
    Dsp<SemDspMathAbs<float>>(L"VokMathAbsDspFloat"),
    Dsp<SemDspMathAbs<int>>(L"VokMathAbsDspInt"),
    Dsp<SemAudioMathInvert>(L"VokMathInvertAudio"),
    Dsp<SemDspMathInvert<float>>(L"VokMathInvertDspFloat"),
    Dsp<SemDspMathInvert<int>>(L"VokMathInvertDspInt"),
    Dsp<SemDspMathInvert<bool>>(L"VokMathInvertDspBool"),
    Dsp<SemAudioMathWrap>(L"VokMathWrapAudio"),
    Dsp<SemDspMathWrap<float>>(L"VokMathWrapDspFloat"),
    Dsp<SemDspMathWrap<int>>(L"VokMathWrapDspInt"),
    Dsp<SemAudioMathWithin>(L"VokMathWithinAudio"),
    Dsp<SemDspMathWithin<float>>(L"VokMathWithinDspFloat"),
    Dsp<SemDspMathWithin<int>>(L"VokMathWithinDspInt"),
};

}  // namespace

// Math() is ninth in RegisterBundle's list, after Compare and before Switches. Its name literal
// and constexpr table are static, so each call returns the same pair.
Family Math() { return {"VOK_MATH", kParts}; }

}  // namespace vok::catalogue::families
