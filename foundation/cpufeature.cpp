/*
 * Fills CpuFeature's instruction-feature record from CPUID answers, obtained through an injectable
 * query function so the parsing can also run on supplied answers; the process-wide record is built
 * by an early static initialiser. Random is a shared linear congruential generator advanced with
 * an atomic compare-and-swap. Log formats printf-style lines to stderr or to a replaceable debug
 * sink.
 */
#include "foundation/cpufeature.h"

#include "foundation/storage.h"
#include "foundation/string.h"
#include "platform/system/cpuid.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace vok {

namespace {

CpuFeature::CPUID QueryThisProcessor(uint32_t leaf) {
    sys::CpuidRegisters const r = sys::QueryCpuid(leaf);
    return {r.eax, r.ebx, r.ecx, r.edx};
}

// Queries leaves first ... last (at most kMaxLeaves of them) and keeps the answers in order.
void QueryRange(CpuFeature::Query query, uint32_t first, uint32_t last, ValArray<CpuFeature::CPUID>& answers) {
    // The span is computed in 64 bits, so first 0 with last 0xFFFFFFFF gives 2^32 instead of
    // wrapping to 0; the count is then capped at kMaxLeaves.
    uint64_t const wanted = uint64_t(last) - first + 1;
    uint32_t const limit = CpuFeature::InstructionFeature::kMaxLeaves;
    uint32_t const count = wanted > limit ? limit : uint32_t(wanted);
    answers.IncreaseAllocatedStorage(count);
    for (uint32_t i = 0; i < count; ++i) answers.Add(query(first + i));
}

}  // namespace

CpuFeature::InstructionFeature::InstructionFeature() : InstructionFeature(&QueryThisProcessor) {}

CpuFeature::InstructionFeature::InstructionFeature(Query query) {
    ValArray<CPUID> basic(16);
    // Leaf 0's eax is the highest basic leaf, and answers start at leaf 0, so basic[i] is leaf i.
    QueryRange(query, 0, query(0).eax, basic);
    CPUID const leaf0 = basic[0];
    uint32_t const highest = leaf0.eax;

    char vendor[13] = {};
    // The vendor name is the twelve bytes of ebx, edx and ecx in that order; the thirteenth byte
    // stays 0 as the terminator.
    std::memcpy(vendor + 0, &leaf0.ebx, 4);
    std::memcpy(vendor + 4, &leaf0.edx, 4);
    std::memcpy(vendor + 8, &leaf0.ecx, 4);
    if (std::strcmp(vendor, "GenuineIntel") == 0)
        isIntel = 1;
    else if (std::strcmp(vendor, "AuthenticAMD") == 0)
        isAMD = 1;

    if (highest >= 1) {
        basicFeaturesC = basic[1].ecx;
        basicFeaturesD = basic[1].edx;
    }
    // The count check covers the case where the kMaxLeaves cap stopped the query before leaf 7.
    if (highest >= 7 && basic.Count() > 7) extendedFeaturesB = basic[7].ebx;

    uint32_t const highestExtended = query(0x80000000u).eax;
    // Only an answer with its top bit set is taken as the highest extended leaf; extended[1] is
    // then leaf 0x80000001.
    if (highestExtended & 0x80000000u) {
        ValArray<CPUID> extended(16);
        QueryRange(query, 0x80000000u, highestExtended, extended);
        if (highestExtended > 0x80000000u) extendedFeaturesD = extended[1].edx;
    }
}

// Filled before every ordinary static initialiser of the program (priority 101 is the first
// one open to programs); until then the record reads as all zero: no vector routine.
CpuFeature::InstructionFeature CpuFeature::_info __attribute__((init_priority(101)));

// ---------------------------------------------------------------------------------------

Random& Random::GetInstance() {
    static Random instance(1);
    return instance;
}

uint32_t Random::Next() {
    uint64_t seed = seed_.load(std::memory_order_relaxed);
    uint64_t next = 0;
    do {
        next = (seed * 0x5DEECE66Dull + 11) & kMask;
    } while (!seed_.compare_exchange_weak(seed, next, std::memory_order_relaxed));
    // The result is bits 16 and up of the new state, truncated to 32 bits.
    return uint32_t(next >> 16);
}

// ---------------------------------------------------------------------------------------

void Log::Output(char const* format, ...) {
    String line;
    va_list args;
    va_start(args, format);
    line.FormattedList(format, args);
    va_end(args);
    // The newline is appended before the single fwrite, so each line goes out in one call.
    line += '\n';
    std::fwrite(static_cast<char const*>(line), 1, size_t(line.GetLength()), stderr);
}

std::atomic<Log::DebugSink> Log::debugSink_{nullptr};

void Log::Debug(char const* format, ...) {
    DebugSink const sink = debugSink_.load(std::memory_order_acquire);
    // A missing sink or format returns before any formatting work.
    if (!sink || !format) return;
    String line;
    va_list args;
    va_start(args, format);
    line.FormattedList(format, args);
    va_end(args);
    sink(line);
}

// Returns the previous sink; the acq_rel exchange pairs with the acquire load in Debug.
Log::DebugSink Log::SetDebugSink(DebugSink sink) { return debugSink_.exchange(sink, std::memory_order_acq_rel); }

}  // namespace vok
