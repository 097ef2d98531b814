// For the tests of modules with vector routines: forcing the per-sample routine.
//
//   auto host = vokt::DspPerSample(L"VokConvertDspHzToVolts");     // made and opened without SSE
//   { vokt::PerSampleRoutines scalar; auto other = vokt::Dsp(...); } // the same, by scope
//
// Modules pick their routine once, in open, from vok::CpuFeature::_info; the helper clears the SSE
// and SSE2 bits of that record for its lifetime and puts them back after. vokt::Dsp opens the part
// when it makes it, so the part must be made while the helper lives. Tests run one at a time in a
// test program, so nothing else reads the record meanwhile.
#pragma once

#include <cstdint>
#include <string_view>

#include "foundation/cpufeature.h"
#include "support/hosts.h"

namespace vokt {

class PerSampleRoutines {
public:
    PerSampleRoutines() : saved_(vok::CpuFeature::_info.basicFeaturesD) {
        vok::CpuFeature::_info.basicFeaturesD &= ~(vok::CpuFeature::kSSE | vok::CpuFeature::kSSE2);
    }
    ~PerSampleRoutines() { vok::CpuFeature::_info.basicFeaturesD = saved_; }
    PerSampleRoutines(PerSampleRoutines const&) = delete;
    PerSampleRoutines& operator=(PerSampleRoutines const&) = delete;

private:
    uint64_t saved_;
};

// Whether this processor offers the vector routines at all.
inline bool HaveSse2() { return (vok::CpuFeature::_info.basicFeaturesD & vok::CpuFeature::kSSE2) != 0; }

// vokt::Dsp with the per-sample routines.
inline vok::host::DspHost DspPerSample(std::wstring_view id, vok::host::DspHostOptions options = {}) {
    PerSampleRoutines scalar;
    return Dsp(id, std::move(options));
}

}  // namespace vokt
