// In-place sorting of an array range with a comparator object.
//
//   vok::Sorter::Sort(compare, items, lo, hi, simple)
//
// sorts items[lo] ... items[hi] (both inclusive) into ascending order. `compare(a, b)` is
// called with two items and answers an int whose sign alone counts (negative: a before b).
// Items are exchanged with each other by value and never copied anywhere else, so the
// intended items are cheap handles (pointers). Nothing happens when hi <= lo or items is
// null; otherwise the caller keeps lo ... hi inside the array.
//
// simple = false (the path every caller takes): an iterative quicksort. The middle item is
// the pivot; ranges of 8 items or fewer are finished by selection sort. The larger part of
// each partition is put aside and the smaller one sorted first, so at most log2(count)
// ranges wait at any time: the bound stacks of 32 entries in the sort's own frame cover
// every int count, and nothing is allocated. Not stable: equal items may change order.
//
// The middle-item pivot splits some orders badly (names sorted by bytes and then sorted
// ignoring case form interleaved runs), which would make the sort quadratic. So every range
// carries its depth, the number of partitions above it, and a range deeper than
// 2 x floor(log2(count)) is finished by an introsort instead (the median of three or nine
// spread items as the pivot, heapsort for a range that again goes too deep, insertion sort for small ones):
// the worst case stays within n log n comparisons. Where no range gets that deep, the result
// is exactly that of the middle-item quicksort alone; equal items may come out in another
// order only in a range that went that deep.
//
// The scans of a partition compare item after item with the pivot; items that are handles
// to text elsewhere (strings, files) would make each comparison wait for memory. For those
// item types a SortAhead specialisation names what to fetch: Far(item) some sixteen items
// ahead of a scan (the object the handle points to), Near(item) eight items ahead (the text
// that object points to), so the text is in the cache when the scan reaches it. Fetching
// changes nothing but the time; item types without a specialisation fetch nothing.
//
// simple = true: a gnome sort (stable, quadratic), for tiny ranges.
#pragma once

#include "foundation/file.h"
#include "foundation/string.h"

#include <utility>

namespace vok {

// (Always inlined: a call that only fetches has no effect the optimiser can see, and a call
// of it would be dropped.)
#define VOK_SORT_AHEAD inline __attribute__((always_inline))

template <typename T>
struct SortAhead {
    static constexpr bool kFetches = false;
    static void Far(T const&) {}
    static void Near(T const&) {}
};

template <>
struct SortAhead<String const*> {
    static constexpr bool kFetches = true;
    VOK_SORT_AHEAD static void Far(String const* s) { __builtin_prefetch(s); }
    VOK_SORT_AHEAD static void Near(String const* s) { __builtin_prefetch(static_cast<char const*>(*s)); }
};

template <>
struct SortAhead<String*> : SortAhead<String const*> {};

template <>
struct SortAhead<File const*> {
    static constexpr bool kFetches = true;
    VOK_SORT_AHEAD static void Far(File const* f) { __builtin_prefetch(f); }
    VOK_SORT_AHEAD static void Near(File const* f) { __builtin_prefetch(static_cast<char const*>(f->GetFullPath())); }
};

template <>
struct SortAhead<File*> : SortAhead<File const*> {};

struct Sorter {
    template <typename T, typename Cmp>
    static void Sort(Cmp& compare, T* items, int lo, int hi, bool simple) {
        if (!items || hi <= lo) return;
        if (simple)
            GnomeSort(compare, items, lo, hi);
        else
            QuickSort(compare, items, lo, hi);
    }

private:
    static constexpr int kStackDepth = 32;
    static constexpr int kSelectionSortSize = 8;
    static constexpr int kInsertionSortSize = 16;
    static constexpr int kNintherSize = 128;

    template <typename T>
    static void Exchange(T* items, int a, int b) {
        T t = std::move(items[a]);
        items[a] = std::move(items[b]);
        items[b] = std::move(t);
    }

    // floor(log2(n)) for n >= 1.
    static int FloorLog2(unsigned n) {
        int bits = 0;
        while (n >>= 1) ++bits;
        return bits;
    }

    // Repeatedly moves the largest item of [lo, hi] to the end; among equal items the first
    // one found stays the largest.
    template <typename T, typename Cmp>
    static void SelectionSort(Cmp& compare, T* items, int lo, int hi) {
        while (hi > lo) {
            int largest = lo;
            for (int i = lo + 1; i <= hi; ++i)
                if (compare(items[i], items[largest]) > 0) largest = i;
            Exchange(items, largest, hi);
            --hi;
        }
    }

    // Partitions [lo, hi] (at least 2 items) around the pivot at items[lo], which lands at
    // `high`: [lo, high - 1] then holds items not after it and [low, hi] items not before it;
    // whatever lies between equals the pivot and is in place.
    template <typename T, typename Cmp>
    static void Partition(Cmp& compare, T* items, int lo, int hi, int& low, int& high) {
        low = lo;
        high = hi + 1;
        // A small range's items stay in the cache from one partition to the next: fetching
        // ahead would only cost.
        bool const fetch = hi - lo >= kFetchFrom;
        for (;;) {
            do {
                ++low;
                if (fetch) FetchAhead(items, low + kNear, low + kFar, lo, hi);
            } while (low <= hi && compare(items[low], items[lo]) <= 0);
            do {
                --high;
                if (fetch) FetchAhead(items, high - kNear, high - kFar, lo, hi);
            } while (high > lo && compare(items[high], items[lo]) >= 0);
            if (high < low) break;
            Exchange(items, low, high);
        }
        Exchange(items, lo, high);
    }

    // Distances, in items, at which a scan fetches (see SortAhead), and the range size from
    // which it does.
    static constexpr int kNear = 8;
    static constexpr int kFar = 16;
    static constexpr int kFetchFrom = 2048;

    template <typename T>
    VOK_SORT_AHEAD static void FetchAhead(T* items, int near, int far, int lo, int hi) {
        if constexpr (SortAhead<T>::kFetches) {
            if (far >= lo && far <= hi) SortAhead<T>::Far(items[far]);
            if (near >= lo && near <= hi) SortAhead<T>::Near(items[near]);
        }
    }

    template <typename T, typename Cmp>
    static void QuickSort(Cmp& compare, T* items, int lo, int hi) {
        int lowStack[kStackDepth];
        int highStack[kStackDepth];
        int depthStack[kStackDepth];
        int pending = 0;
        int const maxDepth = 2 * FloorLog2(unsigned(hi - lo) + 1u);
        int depth = 0;
        for (;;) {
            int const size = hi - lo + 1;
            if (size <= kSelectionSortSize) {
                SelectionSort(compare, items, lo, hi);
            } else if (depth > maxDepth) {
                IntroSort(compare, items, lo, hi, 2 * FloorLog2(unsigned(size)));
            } else {
                // The middle item becomes the pivot at items[lo].
                Exchange(items, lo + size / 2, lo);
                int low = 0;
                int high = 0;
                Partition(compare, items, lo, hi, low, high);
                ++depth;
                bool next = false;
                if (high - 1 - lo >= hi - low) {
                    if (lo + 1 < high) Push(lowStack, highStack, depthStack, pending, lo, high - 1, depth);
                    if (low < hi) {
                        lo = low;
                        next = true;
                    }
                } else {
                    if (low < hi) Push(lowStack, highStack, depthStack, pending, low, hi, depth);
                    if (lo + 1 < high) {
                        hi = high - 1;
                        next = true;
                    }
                }
                if (next) continue;
            }
            if (pending == 0) return;
            --pending;
            lo = lowStack[pending];
            hi = highStack[pending];
            depth = depthStack[pending];
        }
    }

    // Only the larger part of a range is ever pushed, so the stacks hold fewer than
    // log2(count) ranges and cannot fill for any int count.
    static void Push(int* lows, int* highs, int* depths, int& pending, int lo, int hi, int depth) {
        lows[pending] = lo;
        highs[pending] = hi;
        depths[pending] = depth;
        ++pending;
    }

    // The finish of a range that went too deep: quicksort with the median of the first, the
    // middle and the last item as the pivot, recursing into the smaller part (so at most
    // log2(count) calls deep); `budget` more partitions, then heapsort.
    template <typename T, typename Cmp>
    static void IntroSort(Cmp& compare, T* items, int lo, int hi, int budget) {
        while (hi - lo + 1 > kInsertionSortSize) {
            if (budget-- == 0) {
                HeapSort(compare, items, lo, hi);
                return;
            }
            int const size = hi - lo + 1;
            int const mid = lo + size / 2;
            if (size > kNintherSize) {
                // Tukey's ninther: the median of the medians of three spread triples.
                int const step = size / 8;
                MedianToMiddle(compare, items, lo, lo + step, lo + 2 * step);
                MedianToMiddle(compare, items, mid - step, mid, mid + step);
                MedianToMiddle(compare, items, hi - 2 * step, hi - step, hi);
                MedianToMiddle(compare, items, lo + step, mid, hi - step);
            } else {
                MedianToMiddle(compare, items, lo, mid, hi);
            }
            Exchange(items, lo, mid);
            int low = 0;
            int high = 0;
            Partition(compare, items, lo, hi, low, high);
            if (high - 1 - lo < hi - low) {
                IntroSort(compare, items, lo, high - 1, budget);
                lo = low;
            } else {
                IntroSort(compare, items, low, hi, budget);
                hi = high - 1;
            }
        }
        InsertionSort(compare, items, lo, hi);
    }

    // Orders items[a], items[b], items[c] so that the median of the three is at b.
    template <typename T, typename Cmp>
    static void MedianToMiddle(Cmp& compare, T* items, int a, int b, int c) {
        if (compare(items[b], items[a]) < 0) Exchange(items, a, b);
        if (compare(items[c], items[b]) < 0) {
            Exchange(items, b, c);
            if (compare(items[b], items[a]) < 0) Exchange(items, a, b);
        }
    }

    template <typename T, typename Cmp>
    static void InsertionSort(Cmp& compare, T* items, int lo, int hi) {
        for (int i = lo + 1; i <= hi; ++i)
            for (int j = i; j > lo && compare(items[j], items[j - 1]) < 0; --j) Exchange(items, j, j - 1);
    }

    // Heapsort of [lo, hi]: a max-heap over the range, then the largest moved to the end one
    // at a time.
    template <typename T, typename Cmp>
    static void HeapSort(Cmp& compare, T* items, int lo, int hi) {
        int const n = hi - lo + 1;
        T* base = items + lo;
        for (int root = n / 2 - 1; root >= 0; --root) SiftDown(compare, base, root, n);
        for (int end = n - 1; end > 0; --end) {
            Exchange(base, 0, end);
            SiftDown(compare, base, 0, end);
        }
    }

    // Moves base[root] down the heap of the first n items until neither child is larger.
    template <typename T, typename Cmp>
    static void SiftDown(Cmp& compare, T* base, int root, int n) {
        for (;;) {
            int child = 2 * root + 1;
            if (child >= n) return;
            if (child + 1 < n && compare(base[child + 1], base[child]) > 0) ++child;
            if (compare(base[child], base[root]) <= 0) return;
            Exchange(base, root, child);
            root = child;
        }
    }

    template <typename T, typename Cmp>
    static void GnomeSort(Cmp& compare, T* items, int lo, int hi) {
        int i = lo;
        while (i < hi) {
            if (compare(items[i], items[i + 1]) > 0) {
                Exchange(items, i, i + 1);
                if (i > lo)
                    --i;
                else
                    ++i;
            } else {
                ++i;
            }
        }
    }
};

#undef VOK_SORT_AHEAD

}  // namespace vok
