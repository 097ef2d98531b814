// The fuzz targets that run DSP parts under a work budget (fuzz/work_budget.h) stay within it.
// Each committed seed runs through the target's own entry (built into this program under the
// name FuzzEntry_<target>, see tests/CMakeLists.txt), and so does an input that asks for more
// blocks than the budget holds where no seed does; the blocks and samples the drivers ran
// meanwhile, by their own tally (DspDriver::totalWork), must stay within the target's bound
// below. A bound taken out of the budget or out of a target fails here by the work it lets
// through, not by its time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "budgeted_fuzz_targets.h"
#include "platform/host/dsp_driver.h"
#include "support/support.h"

using FuzzEntry = int (*)(uint8_t const*, size_t);
#define VOK_DECLARE_ENTRY(name) extern "C" int FuzzEntry_##name(uint8_t const*, size_t);
VOK_FUZZ_BUDGETED(VOK_DECLARE_ENTRY)

namespace {

using Bytes = std::vector<unsigned char>;

struct Target {
    std::string name;
    FuzzEntry entry;
};
void PrintTo(Target const& target, std::ostream* out) { *out << target.name; }

std::vector<Target> BudgetedTargets() {
#define VOK_TARGET(name) Target{#name, &FuzzEntry_##name},
    return {VOK_FUZZ_BUDGETED(VOK_TARGET)};
#undef VOK_TARGET
}

// What one input may make the drivers run: the target's budget, its blocks once for each part
// that runs a budgeted block, plus what the target runs outside the budget once the walk ends.
struct Bound {
    std::string_view target;
    int64_t samples;        // the budget's samples (the most any input asks for, where that is less)
    int64_t blocks;         // the budget's blocks
    int64_t parts;          // drivers that each run every budgeted block
    int64_t closingBlocks;  // over all parts, outside the budget
    int64_t closingSamples;
    std::string_view spendingSeed;  // a committed seed that spends the budget's blocks, or
    Bytes spender;                  // an input that asks for more blocks than the budget holds
};

Bytes Repeat(Bytes head, unsigned char byte, size_t count) {
    head.insert(head.end(), count, byte);
    return head;
}

std::vector<Bound> const& Bounds() {
    static std::vector<Bound> const bounds = {
        // One block of the input's block size after the walk (up to 600000 samples).
        {"analyzer_capture", 600000, 8000, 1, 1, 600000, "one_sample_blocks_long_spans", {}},
        // The schedule reaches 1 + 12 * (1 + 31 * 37) = 13777 samples, then 3000 more. Spender:
        // one-sample blocks, the latest schedule.
        {"sample_player", 16777, 8000, 1, 0, 0, {}, Repeat({0, 0}, 0xFF, 32)},
        // Seven parts in blocks of 16; after the walk each runs 32 samples, then 16. Spender:
        // nothing but blocks, as in the two below.
        {"midi_modules", 4096 * 16, 4096, 7, 7 * 3, 7 * 3 * 16, {}, Repeat({}, 3, 5000)},
        // Two parts in blocks of 16; a block after the walk and one after the releases.
        {"switch_midi", 4096 * 16, 4096, 2, 2 * 2, 2 * 2 * 16, {}, Repeat({}, 3, 5000)},
        // Three parts in blocks of 16; a block after the walk, the releases and the quiet route.
        {"compare_midi", 4096 * 16, 4096, 3, 3 * 3, 3 * 3 * 16, {}, Repeat({}, 5, 5000)},
    };
    return bounds;
}

Bound const* BoundOf(std::string_view target) {
    for (Bound const& b : Bounds())
        if (b.target == target) return &b;
    return nullptr;
}

vok::host::DspWork WorkOf(FuzzEntry entry, Bytes const& input) {
    vok::host::DspWork const before = vok::host::DspDriver::totalWork();
    entry(input.data(), input.size());
    vok::host::DspWork const after = vok::host::DspDriver::totalWork();
    return {after.blocks - before.blocks, after.samples - before.samples};
}

TEST(FuzzWorkBound, EveryBudgetedTargetHasABoundAndEveryBoundATarget) {
    std::vector<Target> const targets = BudgetedTargets();
    for (Target const& t : targets) EXPECT_NE(BoundOf(t.name), nullptr) << t.name << " has no bound here";
    for (Bound const& b : Bounds()) {
        EXPECT_TRUE(std::any_of(targets.begin(), targets.end(), [&](Target const& t) { return t.name == b.target; }))
            << b.target << " is no fuzz target under a budget";
    }
}

class FuzzWorkBoundOf : public testing::TestWithParam<Target> {};

TEST_P(FuzzWorkBoundOf, EveryInputRunsWithinTheBudget) {
    Target const& target = GetParam();
    Bound const* bound = BoundOf(target.name);
    ASSERT_NE(bound, nullptr);
    int64_t const mostBlocks = bound->blocks * bound->parts + bound->closingBlocks;
    int64_t const mostSamples = bound->samples * bound->parts + bound->closingSamples;

    std::vector<std::pair<std::string, Bytes>> inputs;
    std::filesystem::path const corpus = std::filesystem::path(VOK_FUZZ_CORPUS_DIR) / target.name;
    ASSERT_TRUE(std::filesystem::is_directory(corpus)) << corpus;
    for (auto const& file : std::filesystem::directory_iterator(corpus))
        inputs.emplace_back(file.path().filename().string(), vokt::readFile(file.path().string()));
    std::sort(inputs.begin(), inputs.end());
    ASSERT_FALSE(inputs.empty()) << "no seeds in " << corpus;
    std::string const spending = bound->spender.empty() ? std::string(bound->spendingSeed) : "(spender)";
    if (!bound->spender.empty()) inputs.emplace_back(spending, bound->spender);
    EXPECT_TRUE(std::any_of(inputs.begin(), inputs.end(), [&](auto const& input) { return input.first == spending; }))
        << "no seed " << spending;

    for (auto const& [name, bytes] : inputs) {
        SCOPED_TRACE(target.name + "/" + name);
        vok::host::DspWork const work = WorkOf(target.entry, bytes);
        EXPECT_LE(work.blocks, mostBlocks);
        EXPECT_LE(work.samples, mostSamples);
        if (name == spending) {
            EXPECT_GE(work.blocks, mostBlocks - mostBlocks / 20) << "no longer spends the budget";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(, FuzzWorkBoundOf, testing::ValuesIn(BudgetedTargets()),
                         [](testing::TestParamInfo<Target> const& info) { return info.param.name; });

}  // namespace
