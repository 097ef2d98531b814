// Sorting string lists (file names), with std::sort over the same string pointers and the
// same comparison as the peer.
#include "foundation/sort.h"
#include "foundation/strarray.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

// order 0: random; 1: already sorted ignoring case; 2: sorted by bytes (upper-case names
// first), the order a case-sensitive listing gives.
std::vector<vok::String> Names(int n, int order) {
    std::mt19937 rng(42);
    std::vector<vok::String> names;
    for (int i = 0; i < n; ++i)
        names.push_back(vok::String::Formatted("Sample %c%06u.wav", "aAbB"[rng() % 4], unsigned(rng() % 1000000)));
    if (order == 1)
        std::sort(names.begin(), names.end(), [](auto const& a, auto const& b) { return a.CompareIgnoreCase(b) < 0; });
    if (order == 2) std::sort(names.begin(), names.end(), [](auto const& a, auto const& b) { return a.Compare(b) < 0; });
    return names;
}

// Sorts fresh copies of the same pointer list with `sort(items, compare)`.
template <typename SortFn>
void SortStrings(benchmark::State& state, SortFn sort) {
    auto const names = Names(int(state.range(0)), int(state.range(1)));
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
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_SorterStrings(benchmark::State& state) {
    SortStrings(state, [](auto& items, auto& compare) {
        vok::Sorter::Sort(compare, items.data(), 0, int(items.size()) - 1, false);
    });
}

void BM_StdSortStrings(benchmark::State& state) {
    SortStrings(state, [](auto& items, auto& compare) {
        std::sort(items.begin(), items.end(), [&](auto a, auto b) { return compare(a, b) < 0; });
    });
}

// range(0): item count; range(1): input order (see Names).
BENCHMARK(BM_SorterStrings)->Args({1000, 0})->Args({100000, 0})->Args({100000, 1})->Args({10000, 2})->Args({100000, 2});
BENCHMARK(BM_StdSortStrings)->Args({1000, 0})->Args({100000, 0})->Args({100000, 1})->Args({10000, 2})->Args({100000, 2});

}  // namespace

BENCHMARK_MAIN();
