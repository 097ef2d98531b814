// Three small process-wide services:
//
//   vok::CpuFeature  what the processor reports about itself, recorded once at load in
//                    vok::CpuFeature::_info, so that DSP modules can pick a vector routine by
//                    testing its bits directly (SSE: basicFeaturesD & kSSE, SSE2: & kSSE2).
//   vok::Random      the one shared 48-bit linear congruential generator.
//   vok::Log         diagnostic lines: Output to standard error, Debug to nowhere unless a
//                    sink is set (tests set one to read the lines).
//
// Threads: _info is written once, before any ordinary static initialiser of the program or
// bundle runs, and only read afterwards. Random::Next may be called from any thread; each
// draw replaces the seed in one atomic step. Log::Output writes each line in one call.
#pragma once

#include <atomic>
#include <cstdint>

namespace vok {

class CpuFeature {
public:
    // The four registers one query of the identification instruction answers.
    struct CPUID {
        uint32_t eax = 0;
        uint32_t ebx = 0;
        uint32_t ecx = 0;
        uint32_t edx = 0;
    };
    // Answers one leaf (sub-leaf 0). Tests pass a made-up processor.
    using Query = CPUID (*)(uint32_t leaf);

    // Bits of the record that modules test.
    static constexpr uint64_t kSSE = uint64_t(1) << 25;   // basicFeaturesD
    static constexpr uint64_t kSSE2 = uint64_t(1) << 26;  // basicFeaturesD

    // Every field is 0 where the processor does not offer the leaf.
    struct InstructionFeature {
        // Fills the record from this processor.
        InstructionFeature();
        // Fills the record from the given query.
        explicit InstructionFeature(Query query);

        uint8_t isIntel = 0;              // vendor text "GenuineIntel"
        uint8_t isAMD = 0;                // vendor text "AuthenticAMD"
        uint64_t basicFeaturesC = 0;      // leaf 1, ECX
        uint64_t basicFeaturesD = 0;      // leaf 1, EDX
        uint64_t extendedFeaturesB = 0;   // leaf 7, EBX
        uint64_t extendedFeaturesD = 0;   // leaf 0x80000001, EDX

        // At most this many answers of each range (basic, extended) are queried; a processor
        // or hypervisor reporting more leaves than that is not walked further.
        static constexpr uint32_t kMaxLeaves = 256;
    };

    // The process-wide record, filled at load.
    static InstructionFeature _info;
};

class Random {
public:
    // The shared generator; its seed is 1 before the first draw.
    static Random& GetInstance();

    explicit Random(uint64_t seed = 1) : seed_(seed & kMask) {}
    Random(Random const&) = delete;
    Random& operator=(Random const&) = delete;

    // seed := (seed * 0x5DEECE66D + 11) mod 2^48; answers bits 16 ... 47 of the new seed.
    uint32_t Next();

private:
    static constexpr uint64_t kMask = (uint64_t(1) << 48) - 1;
    std::atomic<uint64_t> seed_;
};

class Log {
public:
    Log() = delete;
    // The formatted text (vok::String::FormattedList) and a line feed, to standard error.
    static void Output(char const* format, ...) __attribute__((format(printf, 1, 2)));
    // Every diagnostic line of the system goes here. Without a sink (the default) it writes
    // nothing and formats nothing; with one, the formatted line (no line feed) goes to it on
    // the calling thread.
    static void Debug(char const* format, ...) __attribute__((format(printf, 1, 2)));
    // The sink of Debug lines (null: none); answers the sink it replaces.
    using DebugSink = void (*)(char const* line);
    static DebugSink SetDebugSink(DebugSink sink);

private:
    static std::atomic<DebugSink> debugSink_;
};

}  // namespace vok
