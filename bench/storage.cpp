// Appending to the growable arrays, with std::vector as the peer.
#include "foundation/storage.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Each iteration builds a fresh array from empty, so every timed pass pays for all its growth from
// nothing as well as the appends; DoNotOptimize on Items() keeps the adds from being optimised
// away.
void BM_ValArrayAdd(benchmark::State& state) {
    int const n = int(state.range(0));
    for (auto _ : state) {
        vok::ValArray<int> a;
        for (int i = 0; i < n; ++i) a.Add(i);
        benchmark::DoNotOptimize(a.Items());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// The peer: the same fresh-per-iteration pattern with std::vector push_back, at the same counts.
void BM_VectorPushBack(benchmark::State& state) {
    int const n = int(state.range(0));
    for (auto _ : state) {
        std::vector<int> v;
        for (int i = 0; i < n; ++i) v.push_back(i);
        benchmark::DoNotOptimize(v.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_BufferBytePerByte(benchmark::State& state) {
    // The Base64 pattern: size at least position + 1 before each write, growth step 1.
    int const n = int(state.range(0));
    for (auto _ : state) {
        vok::Buffer<char> b(0, 1);
        for (int i = 0; i < n; ++i) {
            b.EnsureSize(int64_t(b.Position()) + 1);
            // This write through Items() at Position() depends on the EnsureSize call just above
            // having made that index valid.
            b.Items()[b.Position()] = char(i);
            b.SetPosition(b.Position() + 1);
        }
        benchmark::DoNotOptimize(b.Items());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

}  // namespace

BENCHMARK(BM_ValArrayAdd)->Arg(100)->Arg(100000);
BENCHMARK(BM_VectorPushBack)->Arg(100)->Arg(100000);
// The byte-per-byte buffer runs only at 100000, with no small count.
BENCHMARK(BM_BufferBytePerByte)->Arg(100000);
BENCHMARK_MAIN();
