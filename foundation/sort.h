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
// ranges wait at any time: the two bound stacks of 32 entries in the sort's own frame cover
// every int count, and nothing is allocated. Not stable: equal items may change order.
//
// simple = true: a gnome sort (stable, quadratic), for tiny ranges.
#pragma once

#include <utility>

namespace vok {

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

    template <typename T>
    static void Exchange(T* items, int a, int b) {
        T t = std::move(items[a]);
        items[a] = std::move(items[b]);
        items[b] = std::move(t);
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

    template <typename T, typename Cmp>
    static void QuickSort(Cmp& compare, T* items, int lo, int hi) {
        int lowStack[kStackDepth];
        int highStack[kStackDepth];
        int pending = 0;
        for (;;) {
            int const size = hi - lo + 1;
            if (size <= kSelectionSortSize) {
                SelectionSort(compare, items, lo, hi);
            } else {
                // The middle item becomes the pivot at items[lo].
                Exchange(items, lo + size / 2, lo);
                int low = lo;
                int high = hi + 1;
                for (;;) {
                    do ++low;
                    while (low <= hi && compare(items[low], items[lo]) <= 0);
                    do --high;
                    while (high > lo && compare(items[high], items[lo]) >= 0);
                    if (high < low) break;
                    Exchange(items, low, high);
                }
                Exchange(items, lo, high);
                // [lo, high - 1] holds items not after the pivot, [low, hi] items not
                // before it; whatever lies between them equals the pivot and is in place.
                bool next = false;
                if (high - 1 - lo >= hi - low) {
                    if (lo + 1 < high) Push(lowStack, highStack, pending, lo, high - 1);
                    if (low < hi) {
                        lo = low;
                        next = true;
                    }
                } else {
                    if (low < hi) Push(lowStack, highStack, pending, low, hi);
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
        }
    }

    // Only the larger part of a range is ever pushed, so the depth stays below log2(count)
    // and the stacks cannot fill for any int count.
    static void Push(int* lows, int* highs, int& pending, int lo, int hi) {
        lows[pending] = lo;
        highs[pending] = hi;
        ++pending;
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

}  // namespace vok
