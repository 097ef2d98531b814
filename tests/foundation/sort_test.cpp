#include "foundation/sort.h"
#include "foundation/strarray.h"

#include "support/support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Orders ints and counts the comparisons it was asked for.
struct CountingCompare {
    int calls = 0;
    int operator()(int a, int b) {
        ++calls;
        return a < b ? -1 : (a > b ? 1 : 0);
    }
};

// Orders (key, tag) pairs by key only, so equal keys show what the sort did with them.
struct KeyCompare {
    int operator()(std::pair<int, int> const& a, std::pair<int, int> const& b) const { return a.first - b.first; }
};

std::vector<int> Pattern(std::string const& name, int n) {
    std::vector<int> v(static_cast<size_t>(n));
    std::mt19937 rng(uint32_t(n) * 7919u);
    for (int i = 0; i < n; ++i) {
        if (name == "sorted") v[size_t(i)] = i;
        else if (name == "reversed") v[size_t(i)] = n - i;
        else if (name == "equal") v[size_t(i)] = 42;
        else if (name == "organ") v[size_t(i)] = std::min(i, n - i);
        else if (name == "few") v[size_t(i)] = int(rng() % 3);
        else v[size_t(i)] = int(rng() % 1000);
    }
    return v;
}

TEST(SorterTest, EmptyAndInvertedRangesAreNotCompared) {
    int items[3] = {3, 1, 2};
    CountingCompare compare;
    for (auto [lo, hi] : std::vector<std::pair<int, int>>{{0, 0}, {2, 2}, {2, 0}, {1, -5}}) {
        for (bool simple : {false, true}) vok::Sorter::Sort(compare, items, lo, hi, simple);
    }
    EXPECT_EQ(compare.calls, 0);
    EXPECT_EQ(items[0], 3);
    EXPECT_EQ(items[1], 1);
    int* none = nullptr;
    vok::Sorter::Sort(compare, none, 0, 10, false);  // no array: nothing to do
    EXPECT_EQ(compare.calls, 0);
}

TEST(SorterTest, SortsEveryPatternAndSize) {
    // Sizes around the selection-sort threshold and larger ones; the patterns include the
    // long runs of equal and already sorted items that stress the partition and the stacks.
    for (std::string pattern : {"sorted", "reversed", "equal", "organ", "few", "random"}) {
        for (int n : {1, 2, 7, 8, 9, 10, 17, 100, 1000, 10000}) {
            for (bool simple : {false, true}) {
                if (simple && n > 1000) continue;
                SCOPED_TRACE(pattern + " n=" + std::to_string(n) + (simple ? " simple" : " quick"));
                std::vector<int> v = Pattern(pattern, n);
                std::vector<int> expected = v;
                std::sort(expected.begin(), expected.end());
                CountingCompare compare;
                vok::Sorter::Sort(compare, v.data(), 0, n - 1, simple);
                EXPECT_EQ(v, expected);
            }
        }
    }
}

TEST(SorterTest, EightItemsTakeSelectionSortAlone) {
    // Selection sort of n items compares n(n-1)/2 times whatever the order.
    std::vector<int> v = {5, 3, 8, 1, 7, 2, 6, 4};
    CountingCompare compare;
    vok::Sorter::Sort(compare, v.data(), 0, 7, false);
    EXPECT_EQ(compare.calls, 28);
    EXPECT_TRUE(std::is_sorted(v.begin(), v.end()));

    // Among equal items the first one found stays the largest and goes to the end.
    std::vector<std::pair<int, int>> tagged = {{1, 0}, {1, 1}, {0, 2}};
    KeyCompare byKey;
    vok::Sorter::Sort(byKey, tagged.data(), 0, 2, false);
    EXPECT_EQ(tagged, (std::vector<std::pair<int, int>>{{0, 2}, {1, 1}, {1, 0}}));
}

TEST(SorterTest, SortsOnlyTheGivenRange) {
    std::vector<int> v = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, -1};
    CountingCompare compare;
    vok::Sorter::Sort(compare, v.data(), 1, 19, false);
    EXPECT_EQ(v.front(), 9);
    EXPECT_EQ(v.back(), -1);
    EXPECT_TRUE(std::is_sorted(v.begin() + 1, v.end() - 1));
}

TEST(SorterTest, GnomeSortIsStable) {
    std::vector<std::pair<int, int>> v = {{2, 0}, {1, 1}, {2, 2}, {0, 3}, {1, 4}};
    KeyCompare byKey;
    vok::Sorter::Sort(byKey, v.data(), 0, 4, true);
    EXPECT_EQ(v, (std::vector<std::pair<int, int>>{{0, 3}, {1, 1}, {1, 4}, {2, 0}, {2, 2}}));
}

// ---------------------------------------------------------------------------------------
// The depth bound. The middle-item quicksort as it was before ranges carried a depth, kept
// here as the reference, reports the deepest partition it made; wherever that stays within
// 2 x floor(log2(n)) the sort must give exactly its result, equal items in the same order.

int ReferenceQuickSort(KeyCompare& compare, std::pair<int, int>* items, int lo, int hi) {
    auto exchange = [&](int a, int b) { std::swap(items[a], items[b]); };
    int lows[64], highs[64], depths[64];
    int pending = 0, depth = 0, deepest = 0;
    for (;;) {
        int const size = hi - lo + 1;
        if (size <= 8) {
            for (int top = hi; top > lo; --top) {
                int largest = lo;
                for (int i = lo + 1; i <= top; ++i)
                    if (compare(items[i], items[largest]) > 0) largest = i;
                exchange(largest, top);
            }
        } else {
            deepest = std::max(deepest, depth);
            exchange(lo + size / 2, lo);
            int low = lo, high = hi + 1;
            for (;;) {
                do ++low;
                while (low <= hi && compare(items[low], items[lo]) <= 0);
                do --high;
                while (high > lo && compare(items[high], items[lo]) >= 0);
                if (high < low) break;
                exchange(low, high);
            }
            exchange(lo, high);
            ++depth;
            bool next = false;
            if (high - 1 - lo >= hi - low) {
                if (lo + 1 < high) lows[pending] = lo, highs[pending] = high - 1, depths[pending++] = depth;
                if (low < hi) lo = low, next = true;
            } else {
                if (low < hi) lows[pending] = low, highs[pending] = hi, depths[pending++] = depth;
                if (lo + 1 < high) hi = high - 1, next = true;
            }
            if (next) continue;
        }
        if (pending == 0) return deepest;
        --pending;
        lo = lows[pending], hi = highs[pending], depth = depths[pending];
    }
}

TEST(SorterTest, GivesTheMiddlePivotResultWhereverTheDepthBoundIsNotReached) {
    struct Case {
        char const* pattern;
        int largest;  // the reference is quadratic on few distinct keys and on organ pipes
        int seeds;
    };
    int same = 0, bounded = 0;
    for (Case c : {Case{"random", 100000, 3}, Case{"sorted", 100000, 1}, Case{"reversed", 100000, 1},
                   Case{"few", 10000, 2}, Case{"organ", 10000, 1}}) {
        std::string const pattern = c.pattern;
        for (int n : {9, 10, 100, 1000, 10000, 100000}) {
            if (n > c.largest) break;
            for (uint32_t seed = 1; seed <= uint32_t(c.seeds); ++seed) {
                SCOPED_TRACE(pattern + " n=" + std::to_string(n) + " seed " + std::to_string(seed));
                // Keys with many repeats, each tagged with its first position.
                std::mt19937 rng(seed * 7919u + uint32_t(n));
                std::vector<int> keys = Pattern(pattern, n);
                if (pattern == "random" || pattern == "few") {
                    for (int& k : keys) k = int(rng() % uint32_t(pattern == "few" ? 3 : n / 4 + 1));
                }
                std::vector<std::pair<int, int>> input;
                for (int i = 0; i < n; ++i) input.push_back({keys[size_t(i)], i});
                std::vector<std::pair<int, int>> reference = input, ours = input;
                KeyCompare byKey;
                int const deepest = ReferenceQuickSort(byKey, reference.data(), 0, n - 1);
                vok::Sorter::Sort(byKey, ours.data(), 0, n - 1, false);
                int bits = 0;
                while ((2 << bits) <= n) ++bits;
                // Sorted and reversed lists split evenly: they never reach the bound.
                if (pattern == "sorted" || pattern == "reversed") {
                    EXPECT_LE(deepest, 2 * bits);
                }
                if (deepest <= 2 * bits) {
                    ++same;
                    ASSERT_EQ(ours, reference);
                } else {
                    // Only here may equal keys come out in another order.
                    ++bounded;
                    ASSERT_TRUE(std::is_sorted(ours.begin(), ours.end(), [](auto a, auto b) { return a.first < b.first; }));
                    std::sort(ours.begin(), ours.end());
                    std::sort(input.begin(), input.end());
                    ASSERT_EQ(ours, input);
                }
            }
        }
    }
    // Both kinds occurred: large random lists pass the bound in a few small ranges, and few
    // distinct keys split the middle pivot badly.
    EXPECT_GE(same, 20);
    EXPECT_GE(bounded, 5);
}

// Names in byte order sorted ignoring case form interleaved runs that split the middle
// pivot badly: the bound keeps the comparisons within a small multiple of n log2 n (the
// unbounded quicksort made 24 n log2 n at 100,000 names and grew faster than that).
TEST(SorterTest, ByteOrderedNamesStayWithinNLogNComparisons) {
    struct Counting {
        long long calls = 0;
        VokStrArrayInsensitiveComparator compare;
        int operator()(vok::String const* a, vok::String const* b) {
            ++calls;
            return compare(a, b);
        }
    };
    for (int n : {10000, 100000}) {
        SCOPED_TRACE(n);
        std::mt19937 rng(42);
        std::vector<vok::String> names;
        for (int i = 0; i < n; ++i)
            names.push_back(vok::String::Formatted("Sample %c%06u.wav", "aAbB"[rng() % 4], unsigned(rng() % 1000000)));
        std::sort(names.begin(), names.end(), [](auto const& a, auto const& b) { return a.Compare(b) < 0; });
        std::vector<vok::String const*> items;
        for (auto const& s : names) items.push_back(&s);
        Counting counting;
        vok::Sorter::Sort(counting, items.data(), 0, n - 1, false);
        EXPECT_TRUE(std::is_sorted(items.begin(), items.end(),
                                   [](auto a, auto b) { return a->CompareIgnoreCase(*b) < 0; }));
        EXPECT_LE(double(counting.calls), 4.0 * n * std::log2(double(n)));
    }
}

// ---------------------------------------------------------------------------------------
// String lists against the system interpreter's sorted(): case-sensitive results must match
// exactly; ignoring case only the keys must (equal keys may come in any order).

std::string Hex(std::string const& s) {
    std::string out;
    char buf[3];
    for (unsigned char c : s) {
        std::snprintf(buf, sizeof buf, "%02x", c);
        out += buf;
    }
    return out;
}

std::string AsciiLower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c + 32);
    return s;
}

std::vector<std::string> JudgeSorted(std::vector<std::string> const& items, bool ignoreCase) {
    std::string input;
    for (auto const& s : items) input += "x" + Hex(s) + "\n";  // "x": empty strings stay lines
    std::string const script =
        "import sys, string\n"
        "fold = str.maketrans(string.ascii_uppercase, string.ascii_lowercase)\n"
        "items = [bytes.fromhex(l[1:]).decode('latin-1') for l in sys.stdin.read().splitlines()]\n"
        "key = (lambda s: s.translate(fold)) if sys.argv[1] == '1' else None\n"
        "for s in sorted(items, key=key): print('x' + s.encode('latin-1').hex())\n";
    auto result = vokt::run({vokt::kPython, "-c", script, ignoreCase ? "1" : "0"}, input);
    EXPECT_EQ(result.status, 0);
    std::vector<std::string> sorted;
    std::istringstream lines(result.out);
    for (std::string line; std::getline(lines, line);) {
        std::string bytes;
        for (size_t i = 1; i + 1 < line.size(); i += 2) bytes += char(std::stoi(line.substr(i, 2), nullptr, 16));
        sorted.push_back(bytes);
    }
    return sorted;
}

TEST(SorterTest, StringListsMatchPythonSorted) {
    ASSERT_TRUE(std::filesystem::exists(vokt::kPython)) << "outside judge " << vokt::kPython << " is missing";
    std::mt19937 rng(2024);
    std::string const pool = "aAbBzZ_09~. \xe9\xc9\xff";
    std::vector<std::string> randomWords;
    for (int i = 0; i < 3000; ++i) {
        std::string w;
        int len = int(rng() % 7);
        for (int k = 0; k < len; ++k) w += pool[rng() % pool.size()];
        randomWords.push_back(w);
    }
    std::vector<std::string> numbered;
    for (int i = 0; i < 500; ++i) numbered.push_back("file" + std::to_string(i * 37 % 500) + ".WAV");
    struct Case {
        char const* name;
        std::vector<std::string> items;
    };
    std::vector<Case> cases = {
        {"case pairs", {"b", "B", "a", "A"}},
        {"prefixes and empty", {"abc", "ab", "", "a", "ABC", "Ab", "abcd"}},
        {"punctuation between cases", {"_x", "Ax", "ax", "[x", "`x", "Zx", "zx", "{x"}},
        {"latin-1 above ascii", {"\xe9t\xe9", "ete", "\xc9T\xc9", "zeta", "\xff", "\x80"}},
        {"nine items", {"i", "h", "G", "f", "E", "d", "C", "b", "A"}},
        {"numbered names", numbered},
        {"random words", randomWords},
    };
    for (auto const& c : cases) {
        for (bool ignoreCase : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (ignoreCase ? " ignoring case" : " by bytes"));
            vok::StrArray list;
            for (auto const& s : c.items) list.Add(vok::String(s.c_str()));
            list.Sort(ignoreCase);
            std::vector<std::string> judged = JudgeSorted(c.items, ignoreCase);
            ASSERT_EQ(int(judged.size()), list.GetCount());
            for (int i = 0; i < list.GetCount(); ++i) {
                std::string ours(static_cast<char const*>(list[i]));
                if (ignoreCase)
                    ASSERT_EQ(AsciiLower(ours), AsciiLower(judged[size_t(i)])) << "index " << i;
                else
                    ASSERT_EQ(ours, judged[size_t(i)]) << "index " << i;
            }
        }
    }
}

}  // namespace
