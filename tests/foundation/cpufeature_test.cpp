/*
 * Tests vok::CpuFeature's feature record, the vok::Random generator and vok::Log output. The live
 * record is compared with the vendor and flags the kernel lists in /proc/cpuinfo. A fake query
 * function, backed by the gLeaves map, then drives InstructionFeature through chosen leaf layouts
 * and logs every leaf it is asked for in gAsked. Tests therefore set gLeaves, and clear gAsked
 * where it is counted, before constructing a record. Random is checked for its seed-one sequence
 * and for handing out each value once across concurrent draws. Log is checked for what reaches
 * standard error.
 */
#include "foundation/cpufeature.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// The vendor and the feature flags of the first processor in /proc/cpuinfo.
struct CpuInfo {
    std::string vendor;
    std::set<std::string> flags;
};

// Only the first vendor_id line and the first flags line are kept, so the values come from the
// first processor listed.
CpuInfo ReadCpuInfo() {
    CpuInfo info;
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line)) {
        auto const colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string key = line.substr(0, colon);
        // Trailing spaces and tabs are trimmed from the key, since cpuinfo pads keys before the
        // colon.
        key.erase(key.find_last_not_of(" \t") + 1);
        std::istringstream value(line.substr(colon + 1));
        if (key == "vendor_id" && info.vendor.empty()) value >> info.vendor;
        if (key == "flags" && info.flags.empty())
            for (std::string flag; value >> flag;) info.flags.insert(flag);
    }
    return info;
}

// The features the kernel lists by these names, with the record field and bit they come from.
TEST(CpuFeature, RecordAgreesWithProcCpuinfo) {
    CpuInfo const info = ReadCpuInfo();
    // An empty set means the file could not be read or had no flags line, so no comparison below
    // would mean anything.
    ASSERT_FALSE(info.flags.empty()) << "/proc/cpuinfo lists no flags";
#if defined(__x86_64__) || defined(__i386__)
    // _info is the process-wide record, filled during static initialisation.
    auto const& record = vok::CpuFeature::_info;
    EXPECT_EQ(record.isIntel, info.vendor == "GenuineIntel" ? 1 : 0) << info.vendor;
    EXPECT_EQ(record.isAMD, info.vendor == "AuthenticAMD" ? 1 : 0) << info.vendor;
    EXPECT_EQ((record.basicFeaturesD & vok::CpuFeature::kSSE) != 0, info.flags.count("sse") != 0);
    EXPECT_EQ((record.basicFeaturesD & vok::CpuFeature::kSSE2) != 0, info.flags.count("sse2") != 0);

    struct Flag { char const* name; uint64_t const* field; int bit; };
    // Each kernel flag name is paired with the record field and bit index that must match it.
    Flag const flags[] = {
        {"fpu", &record.basicFeaturesD, 0},     {"tsc", &record.basicFeaturesD, 4},
        {"cx8", &record.basicFeaturesD, 8},     {"cmov", &record.basicFeaturesD, 15},
        {"mmx", &record.basicFeaturesD, 23},    {"fxsr", &record.basicFeaturesD, 24},
        {"pni", &record.basicFeaturesC, 0},     {"ssse3", &record.basicFeaturesC, 9},
        {"sse4_1", &record.basicFeaturesC, 19}, {"sse4_2", &record.basicFeaturesC, 20},
        {"popcnt", &record.basicFeaturesC, 23}, {"aes", &record.basicFeaturesC, 25},
        {"bmi1", &record.extendedFeaturesB, 3}, {"avx2", &record.extendedFeaturesB, 5},
        {"bmi2", &record.extendedFeaturesB, 8}, {"lm", &record.extendedFeaturesD, 29},
    };
    for (auto const& f : flags) {
        SCOPED_TRACE(f.name);
        // The field's bit is shifted to position 0 and compared with whether the kernel lists the
        // flag.
        EXPECT_EQ((*f.field >> f.bit) & 1, info.flags.count(f.name) ? 1u : 0u);
    }
#else
    // On other architectures the record is expected to hold zeros.
    auto const& record = vok::CpuFeature::_info;
    EXPECT_EQ(record.basicFeaturesD, 0u);
    EXPECT_EQ(record.extendedFeaturesB, 0u);
#endif
}

// Read by this file's own static initialiser, which runs after the record's.
uint64_t const gFeaturesSeenAtLoad = vok::CpuFeature::_info.basicFeaturesD;

TEST(CpuFeature, RecordIsFilledBeforeOtherStaticInitialisers) {
    // Equal values show the record was already filled when this file's initialiser read it.
    EXPECT_EQ(gFeaturesSeenAtLoad, vok::CpuFeature::_info.basicFeaturesD);
#if defined(__x86_64__)
    EXPECT_NE(gFeaturesSeenAtLoad & vok::CpuFeature::kSSE2, 0u);  // every x86-64 processor has SSE2
#endif
}

// A made-up processor: the leaves it answers, everything else zero.
std::map<uint32_t, vok::CpuFeature::CPUID> gLeaves;
std::vector<uint32_t> gAsked;

// Logs the leaf, then answers from gLeaves, returning an all-zero result for any leaf not listed
// there.
vok::CpuFeature::CPUID FakeQuery(uint32_t leaf) {
    gAsked.push_back(leaf);
    auto it = gLeaves.find(leaf);
    return it == gLeaves.end() ? vok::CpuFeature::CPUID{} : it->second;
}

// Builds leaf 0: the highest basic leaf in eax and twelve vendor characters split across ebx, edx
// and ecx in that order. The vendor text must hold at least 12 characters.
vok::CpuFeature::CPUID VendorLeaf(uint32_t highest, char const* vendor) {
    vok::CpuFeature::CPUID r{highest, 0, 0, 0};
    std::memcpy(&r.ebx, vendor, 4);
    std::memcpy(&r.edx, vendor + 4, 4);
    std::memcpy(&r.ecx, vendor + 8, 4);
    return r;
}

TEST(CpuFeature, FillsOnlyTheLeavesTheProcessorOffers) {
    struct Case {
        char const* name;
        std::map<uint32_t, vok::CpuFeature::CPUID> leaves;
        vok::CpuFeature::InstructionFeature expected;
    };
    // Builds an expected record with a query that answers zeros everywhere, then overwrites its
    // fields with the wanted values.
    auto expect = [](uint8_t intel, uint8_t amd, uint64_t c, uint64_t d, uint64_t b7, uint64_t d81) {
        vok::CpuFeature::InstructionFeature e(+[](uint32_t) { return vok::CpuFeature::CPUID{}; });
        e.isIntel = intel, e.isAMD = amd, e.basicFeaturesC = c, e.basicFeaturesD = d;
        e.extendedFeaturesB = b7, e.extendedFeaturesD = d81;
        return e;
    };
    vok::CpuFeature::CPUID const leaf1{0, 0, 0x11, 0x6000000};
    vok::CpuFeature::CPUID const leaf7{0, 0x128, 0, 0};
    vok::CpuFeature::CPUID const ext1{0, 0, 0, 0x20000000};
    // The first case lists leaf 7 but caps the basic range at 5, so it must not be read. The third
    // case caps the extended range at 0x80000000, so leaf 0x80000001 is skipped. A vendor that
    // matches neither name sets neither flag.
    std::vector<Case> const cases = {
        {"highest basic leaf 5: no leaf 7", {{0, VendorLeaf(5, "AuthenticAMD")}, {1, leaf1}, {7, leaf7}},
         expect(0, 1, 0x11, 0x6000000, 0, 0)},
        {"leaf 7 and the extended range", {{0, VendorLeaf(7, "GenuineIntel")}, {1, leaf1}, {7, leaf7},
          {0x80000000u, {0x80000001u, 0, 0, 0}}, {0x80000001u, ext1}},
         expect(1, 0, 0x11, 0x6000000, 0x128, 0x20000000)},
        {"extended range without leaf 0x80000001", {{0, VendorLeaf(1, "SomeOtherCPU")}, {1, leaf1},
          {0x80000000u, {0x80000000u, 0, 0, 0}}, {0x80000001u, ext1}},
         expect(0, 0, 0x11, 0x6000000, 0, 0)},
        {"no leaf beyond 0", {{0, VendorLeaf(0, "GenuineIntel")}, {1, leaf1}}, expect(1, 0, 0, 0, 0, 0)},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        // FakeQuery reads the global, so it is replaced before each record is constructed.
        gLeaves = c.leaves;
        vok::CpuFeature::InstructionFeature const r(&FakeQuery);
        EXPECT_EQ(r.isIntel, c.expected.isIntel);
        EXPECT_EQ(r.isAMD, c.expected.isAMD);
        EXPECT_EQ(r.basicFeaturesC, c.expected.basicFeaturesC);
        EXPECT_EQ(r.basicFeaturesD, c.expected.basicFeaturesD);
        EXPECT_EQ(r.extendedFeaturesB, c.expected.extendedFeaturesB);
        EXPECT_EQ(r.extendedFeaturesD, c.expected.extendedFeaturesD);
    }
}

TEST(CpuFeature, AProcessorClaimingHugeLeafRangesIsNotWalkedToTheEnd) {
    // Both ranges claim 0xFFFFFFFF as their highest leaf.
    gLeaves = {{0, VendorLeaf(0xFFFFFFFFu, "GenuineIntel")}, {1, {0, 0, 0, 0x2000000}},
               {0x80000000u, {0xFFFFFFFFu, 0, 0, 0}}, {0x80000001u, {0, 0, 0, 1}}};
    gAsked.clear();
    vok::CpuFeature::InstructionFeature const r(&FakeQuery);
    EXPECT_EQ(r.basicFeaturesD, 0x2000000u);
    EXPECT_EQ(r.extendedFeaturesD, 1u);
    // The kMaxLeaves bound limits the queries to a small count instead of walking billions of
    // leaves.
    EXPECT_LE(gAsked.size(), 2 + 2 * size_t(vok::CpuFeature::InstructionFeature::kMaxLeaves));
}

// ---------------------------------------------------------------------------------------

TEST(Random, DrawsTheSequenceOfSeedOne) {
    vok::Random r;
    // A default Random starts from seed one, and these are its first three draws.
    EXPECT_EQ(r.Next(), 384748u);
    EXPECT_EQ(r.Next(), 3143714957u);
    EXPECT_EQ(r.Next(), 3745583449u);
    // GetInstance returns the same object on every call.
    EXPECT_EQ(&vok::Random::GetInstance(), &vok::Random::GetInstance());
}

// Concurrent draws never share a seed: together they are exactly the first N values.
TEST(Random, ConcurrentDrawsTakeEverySeedOnce) {
    constexpr int kThreads = 4, kDraws = 20000;
    vok::Random shared;
    std::vector<std::vector<uint32_t>> drawn(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // Each thread pushes into its own vector, so only shared.Next() is contended.
            for (int i = 0; i < kDraws; ++i) drawn[t].push_back(shared.Next());
        });
    for (auto& t : threads) t.join();
    // Multisets ignore order but keep duplicates, so a value drawn twice or never drawn makes the
    // sets differ.
    std::multiset<uint32_t> got, want;
    for (auto const& d : drawn) got.insert(d.begin(), d.end());
    vok::Random sequential;
    for (int i = 0; i < kThreads * kDraws; ++i) want.insert(sequential.Next());
    EXPECT_EQ(got, want);
}

// ---------------------------------------------------------------------------------------

TEST(Log, OutputWritesOneLineToStandardErrorAndDebugNothing) {
    testing::internal::CaptureStderr();
    vok::Log::Output("value %d: %s", 42, "ok");
    // Debug is expected to write nothing to standard error.
    vok::Log::Debug("value %d: %s", 42, "hidden");
    // An empty message still ends its line, which gives the second newline.
    vok::Log::Output("%s", "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "value 42: ok\n\n");
}

}  // namespace
