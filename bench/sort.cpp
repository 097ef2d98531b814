// Sorting string lists (file names), with std::sort over the same string pointers and the
// same comparison as the peer, ignoring case as a folder listing is sorted.
//
//   Sort/<who>/<order>/<count>   order: random; folded (already sorted ignoring case);
//                                bytes (sorted by bytes, upper-case names first: the order a
//                                case-sensitive listing gives, which the middle-item pivot
//                                splits badly).
//
// After the run, the time ratio ours / std::sort of each pair is printed.
#include "foundation/sort.h"
#include "foundation/strarray.h"

#include "peer_ratio.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

enum Order { kRandom, kFolded, kBytes };
char const* const kOrderNames[] = {"random", "folded", "bytes"};

std::vector<vok::String> Names(int n, Order order) {
    std::mt19937 rng(42);
    std::vector<vok::String> names;
    for (int i = 0; i < n; ++i)
        names.push_back(vok::String::Formatted("Sample %c%06u.wav", "aAbB"[rng() % 4], unsigned(rng() % 1000000)));
    if (order == kFolded)
        std::sort(names.begin(), names.end(), [](auto const& a, auto const& b) { return a.CompareIgnoreCase(b) < 0; });
    if (order == kBytes) std::sort(names.begin(), names.end(), [](auto const& a, auto const& b) { return a.Compare(b) < 0; });
    return names;
}

// Sorts fresh copies of the same pointer list with `sort(items, compare)`.
template <typename SortFn>
void SortStrings(benchmark::State& state, int n, Order order, SortFn sort) {
    auto const names = Names(n, order);
    std::vector<vok::String const*> items;
    VokStrArrayInsensitiveComparator compare;
    for (auto _ : state) {
        state.PauseTiming();
        items.clear();
        for (auto const& s : names) items.push_back(&s);
        state.ResumeTiming();
        sort(items, compare);
        benchmark::DoNotOptimize(items.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void Ours(benchmark::State& state, int n, Order order) {
    SortStrings(state, n, order, [](auto& items, auto& compare) {
        vok::Sorter::Sort(compare, items.data(), 0, int(items.size()) - 1, false);
    });
}

void StdSort(benchmark::State& state, int n, Order order) {
    SortStrings(state, n, order, [](auto& items, auto& compare) {
        std::sort(items.begin(), items.end(), [&](auto a, auto b) { return compare(a, b) < 0; });
    });
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    struct Case {
        Order order;
        int n;
    };
    for (Case c : {Case{kRandom, 1000}, Case{kRandom, 100000}, Case{kFolded, 100000}, Case{kBytes, 10000},
                   Case{kBytes, 100000}}) {
        std::string const tail = std::string(kOrderNames[c.order]) + "/" + std::to_string(c.n);
        benchmark::RegisterBenchmark(("Sort/ours/" + tail).c_str(), Ours, c.n, c.order);
        benchmark::RegisterBenchmark(("Sort/std::sort/" + tail).c_str(), StdSort, c.n, c.order);
    }
    benchpeer::RatioReporter reporter({"std::sort"});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
