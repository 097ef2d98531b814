// Shared by the transform tests: running a check on both vector paths of the FFT kernel.
#pragma once

#include "foundation/fftkernel.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace vokt {

// Runs a check on the plain vector path and, where the processor has it, the wide one.
template <typename Check>
void OnBothVectorPaths(Check check) {
    for (bool wide : {false, true}) {
        SCOPED_TRACE(wide ? "wide vectors" : "plain vectors");
        bool const before = vok::fftkernel::AllowWideVectors(wide);
        check();
        vok::fftkernel::AllowWideVectors(before);
    }
}

// A count as a size, for vectors and indices.
inline std::size_t Sz(long long n) { return static_cast<std::size_t>(n); }

}  // namespace vokt
