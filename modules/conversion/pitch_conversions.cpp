/*
 * Works out the shared factors for the four-lane pitch formulas once. Then, for each of the four
 * conversions, it defines how open picks the per-sample or four-at-a-time routine, which
 * processing calls with the span's offset and the Mode value.
 */
#include "modules/conversion/pitch_conversions.h"

#include "foundation/cpufeature.h"

namespace vok {

PitchConstants const& PitchFactors() {
    // Built once on first use with ln4 rather than the C library's logarithm, so the factors agree
    // with the four-lane formulas that use them.
    static PitchConstants const constants = [] {
        float ln2[4];
        store4(ln2, ln4(splat4(2.0f)));
        return PitchConstants{ln2[0], 1.0f / ln2[0], ln2[0] / 12.0f};
    }();
    return constants;
}

}  // namespace vok

template <class Formula>
int32_t DspPitchConversion<Formula>::open() {
    // The choice holds for the life of the instance; subProcess handles every span the same way
    // either way.
    vector_ = (vok::CpuFeature::_info.basicFeaturesD & vok::CpuFeature::kSSE2) != 0;
    if (vector_) {
        setSubProcess(&DspPitchConversion::subProcessSSE2);
    } else {
        setSubProcess(&DspPitchConversion::subProcess);
    }
    return MpBase::open();
}

template <class Formula>
void DspPitchConversion<Formula>::subProcess(int32_t bufferOffset, int32_t sampleFrames) {
    vok::ConvertSpan<Formula>(In.getBuffer() + bufferOffset, Out.getBuffer() + bufferOffset, sampleFrames, mode());
}

template <class Formula>
void DspPitchConversion<Formula>::subProcessSSE2(int32_t bufferOffset, int32_t sampleFrames) {
    vok::ConvertSpan4<Formula>(In.getBuffer() + bufferOffset, Out.getBuffer() + bufferOffset, sampleFrames, mode());
}

template class DspPitchConversion<vok::HzToVolts>;
template class DspPitchConversion<vok::VoltsToHz>;
template class DspPitchConversion<vok::HzToNote>;
template class DspPitchConversion<vok::NoteToHz>;
