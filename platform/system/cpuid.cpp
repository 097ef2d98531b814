#include "platform/system/cpuid.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace vok::sys {

CpuidRegisters QueryCpuid(uint32_t leaf) {
    CpuidRegisters r;
#if defined(__x86_64__) || defined(__i386__)
    // __get_cpuid_max answers 0 when the instruction itself is missing (old 32-bit parts).
    if (__get_cpuid_max(0, nullptr) != 0) __cpuid_count(leaf, 0, r.eax, r.ebx, r.ecx, r.edx);
#else
    (void)leaf;
#endif
    return r;
}

}  // namespace vok::sys
