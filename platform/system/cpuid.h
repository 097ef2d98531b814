// The processor's identification instruction, one query at a time. Plain types only: this
// layer sits below the foundation library.
//
// On an x86 build each query runs the instruction with the given leaf and sub-leaf 0; on
// any other processor, or an x86 one without the instruction, every register answers 0.
#pragma once

#include <cstdint>

namespace vok::sys {

struct CpuidRegisters {
    uint32_t eax = 0;
    uint32_t ebx = 0;
    uint32_t ecx = 0;
    uint32_t edx = 0;
};

// The four registers for `leaf`, sub-leaf 0.
CpuidRegisters QueryCpuid(uint32_t leaf);

}  // namespace vok::sys
