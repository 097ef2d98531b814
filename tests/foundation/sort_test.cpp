#include "foundation/sort.h"
#include "foundation/strarray.h"

#include "support/support.h"

#include <gtest/gtest.h>

#include <algorithm>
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
