/*
 * Unit tests for StrArray and StrPairArray. They fix how out-of-range indices, negative counts and
 * null entries are tolerated, and how searching, removal and sorting treat letter case. They also
 * cover how Merge and Unmerge join and split text, and how the pair array's lookups follow its
 * case flag. Make and Items convert between std::vector and the arrays so every expectation
 * compares plain std::string lists. Each test builds its own arrays, so nothing carries over
 * between tests.
 */
#include "foundation/strarray.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using vok::StrArray;
using vok::StrPairArray;
using vok::String;

// Passes the vector's pointer with an explicit count, so the list length comes from the vector and
// not from a terminating null.
StrArray Make(std::vector<char const*> texts) { return StrArray(texts.data(), int(texts.size())); }

std::vector<std::string> Items(StrArray const& a) {
    std::vector<std::string> out;
    // Reads each element through Get and its char const* conversion, so the comparisons rest on
    // content and not on String's own equality.
    for (int i = 0; i < a.GetCount(); ++i) out.emplace_back(static_cast<char const*>(a.Get(i)));
    return out;
}

using Texts = std::vector<std::string>;

TEST(StrArrayTest, ConstructionCopyAndReads) {
    // With a count of 3, the middle null becomes an empty string. Without a count, the constructor
    // stops at the first null.
    char const* texts[] = {"a", nullptr, "c", nullptr};
    EXPECT_EQ(Items(StrArray(texts, 3)), (Texts{"a", "", "c"}));
    EXPECT_EQ(Items(StrArray(texts)), (Texts{"a"}));  // up to the first null
    // A negative count and a null source both produce an empty array instead of failing.
    EXPECT_TRUE(StrArray(texts, -1).IsEmpty());
    EXPECT_TRUE(StrArray(static_cast<char const**>(nullptr), 4).IsEmpty());

    StrArray a = Make({"x", "y"});
    StrArray b(a);
    b.Set(0, "changed");
    EXPECT_EQ(a.Get(0), "x");  // copies own their strings
    b = a;
    EXPECT_EQ(b, a);
    StrArray& same = b;
    b = same;  // assigning a list to itself keeps everything
    EXPECT_EQ(Items(b), (Texts{"x", "y"}));
    // Indexing outside 0..count-1 answers an empty string on either side, e.g. -1 and 2 on a
    // two-item list.
    EXPECT_EQ(a[-1], "");
    EXPECT_EQ(a[2], "");
    a.Clear();
    EXPECT_TRUE(a.IsEmpty());
    EXPECT_EQ(a.GetCount(), 0);
}

TEST(StrArrayTest, InsertSetSwapMoveAndRemoveByIndex) {
    StrArray a = Make({"a", "b"});
    // An index past the end appends at the next free place (here 2) instead of padding the list. A
    // negative index is ignored.
    a.Set(10, "s");  // beyond the end: appended
    a.Set(-1, "never");
    EXPECT_EQ(Items(a), (Texts{"a", "b", "s"}));
    // Both -1 and an index past the end append. Inserting at 0 shifts every item up by one.
    a.Insert(-1, "end");
    a.Insert(100, "end2");
    a.Insert(0, "first");
    EXPECT_EQ(Items(a), (Texts{"first", "a", "b", "s", "end", "end2"}));
    // Swapping 0 and 5 exchanges "first" and "end2". Index 6 and index -1 lie outside the six
    // items, so those two calls change nothing.
    a.Swap(0, 5);
    a.Swap(0, 6);  // out of range: nothing
    a.Swap(-1, 0);
    EXPECT_EQ(Items(a), (Texts{"end2", "a", "b", "s", "end", "first"}));
    // Trace: removing "end2" and reinserting it at 2 gives {a,b,end2,s,end,first}. Then Move(1,-1)
    // takes "b" to the end.
    a.Move(0, 2);
    a.Move(1, -1);  // to the last place
    EXPECT_EQ(Items(a), (Texts{"a", "end2", "s", "end", "first", "b"}));
    // Only Remove(1) is in range; it drops "end2".
    a.Remove(-1);
    a.Remove(6);
    a.Remove(1);
    EXPECT_EQ(Items(a), (Texts{"a", "s", "end", "first", "b"}));
}

TEST(StrArrayTest, AddArraySpans) {
    struct Case {
        int start, count;
        Texts expected;
    };
    // A negative start counts as 0 and a count of -1 means "to the end". A count running past the
    // end is cut to the items left, so start 2 with the largest int yields only "r".
    std::vector<Case> cases = {
        {0, -1, {"p", "q", "r"}}, {-5, -1, {"p", "q", "r"}}, {1, 1, {"q"}},  {1, 100, {"q", "r"}},
        {3, -1, {}},              {0, 0, {}},                 {2, 2147483647, {"r"}},
    };
    StrArray const other = Make({"p", "q", "r"});
    for (auto const& c : cases) {
        SCOPED_TRACE("start " + std::to_string(c.start) + " count " + std::to_string(c.count));
        StrArray a;
        a.AddArray(other, c.start, c.count);
        EXPECT_EQ(Items(a), c.expected);
    }
    StrArray self = Make({"1", "2"});
    // Only the two items present when the call starts are appended, so the copy does not chase its
    // own growth.
    self.AddArray(self);  // from itself: the strings present at the start
    EXPECT_EQ(Items(self), (Texts{"1", "2", "1", "2"}));
}

TEST(StrArrayTest, SearchAndRemovalRules) {
    StrArray a = Make({"x", "Y", "x", "y"});
    // The third argument is the start index. -3 acts as 0, and a start equal to the count finds
    // nothing. With case ignored, "y" stops at "Y" (index 1); an exact search passes it and stops
    // at index 3.
    EXPECT_EQ(a.IndexOf("x", false, -3), 0);
    EXPECT_EQ(a.IndexOf("x", false, 1), 2);
    EXPECT_EQ(a.IndexOf("x", false, a.GetCount()), -1);
    EXPECT_EQ(a.IndexOf("y", false, 0), 3);
    EXPECT_EQ(a.IndexOf("y", true, 0), 1);
    EXPECT_TRUE(a.Contains("Y", false));
    EXPECT_FALSE(a.Contains("X", false));
    EXPECT_TRUE(a.Contains("X", true));

    // Ignoring case removes both "Y" and "y", leaving the two "x".
    a.RemoveString("Y", true);
    EXPECT_EQ(Items(a), (Texts{"x", "x"}));

    StrArray dup = Make({"A", "b", "a", "B", "c"});
    StrArray exact = dup;
    // Ignoring case, the first member of each folded group survives: "A" before "a", "b" before
    // "B". The exact pass finds no repeats, so it keeps all five.
    dup.RemoveDuplicates(true);
    EXPECT_EQ(Items(dup), (Texts{"A", "b", "c"}));
    exact.RemoveDuplicates(false);
    EXPECT_EQ(Items(exact), (Texts{"A", "b", "a", "B", "c"}));
    // Repeats are removed wherever they occur, not only in adjacent runs. The first "z" and the
    // first "a" stay, in their original order.
    StrArray runs = Make({"z", "z", "z", "a", "z", "a"});
    runs.RemoveDuplicates(false);
    EXPECT_EQ(Items(runs), (Texts{"z", "a"}));

    StrArray empties = Make({"x", "", "  ", "\t\n", ""});
    StrArray trimmed = empties;
    // Without trimming, only zero-length strings go. With trimming, strings made only of
    // whitespace go too.
    empties.RemoveEmptyStrings(false);
    EXPECT_EQ(Items(empties), (Texts{"x", "  ", "\t\n"}));
    trimmed.RemoveEmptyStrings(true);
    EXPECT_EQ(Items(trimmed), (Texts{"x"}));
}

TEST(StrArrayTest, EqualityIsCaseSensitiveAndOrdered) {
    // Equality compares item by item, so case, order and count all matter.
    EXPECT_EQ(Make({"a", "b"}), Make({"a", "b"}));
    EXPECT_NE(Make({"a", "b"}), Make({"a", "B"}));
    EXPECT_NE(Make({"a", "b"}), Make({"b", "a"}));
    EXPECT_NE(Make({"a"}), Make({"a", "a"}));
    EXPECT_EQ(StrArray(), StrArray());
}

TEST(StrArrayTest, Merge) {
    struct Case {
        char const* separator;
        int start, count;
        char const* expected;
    };
    // With a positive count, the span is measured from the negative start and then cut at 0. Start
    // -1 with count 2 covers only index 0 ("a"), and with count 1 covers nothing. A count of -1
    // runs to the end from index 0.
    std::vector<Case> cases = {
        {", ", 0, -1, "a, b, c"}, {", ", 1, 1, "b"},   {", ", 3, -1, ""},      {", ", 1, -1, "b, c"},
        {"", 0, -1, "abc"},       {"-", -1, 2, "a"},   {"-", -1, 1, ""},       {"-", 0, 10, "a-b-c"},
        {"-", 2, 0, ""},          {"-", -5, -1, "a-b-c"}, {"-", 2, 2147483647, "c"},
    };
    StrArray const a = Make({"a", "b", "c"});
    for (auto const& c : cases) {
        SCOPED_TRACE(std::string("sep '") + c.separator + "' start " + std::to_string(c.start) + " count " +
                     std::to_string(c.count));
        EXPECT_EQ(a.Merge(c.separator, c.start, c.count), c.expected);
    }
    // A lone string is shared, not copied.
    StrArray one = Make({"only"});
    String merged = one.Merge("+");
    EXPECT_EQ(merged, "only");
    // Two references means the array and merged share one string; a copy would have a count of 1.
    EXPECT_EQ(merged.GetReferenceCount(), 2);
    // The whole text is allocated once, at its exact length.
    EXPECT_EQ(a.Merge(", ").GetCapacity(), 7);
}

TEST(StrArrayTest, Unmerge) {
    struct Case {
        char const* text;
        char const* separators;
        char const* quotes;
        Texts expected;
    };
    // Quoted parts keep their separators and their quote marks. Adjacent separators give an empty
    // piece, and a trailing separator gives an empty last piece. Each character in the separator
    // string splits on its own. With null separators nothing splits. With an empty quote string,
    // quote marks are ordinary characters. Bytes above 0x7F split like any other.
    std::vector<Case> cases = {
        {"a,\"b,c\",,d", ",", "\"", {"a", "\"b,c\"", "", "d"}},
        {"no separator here", ",", "\"", {"no separator here"}},
        {"a,b,", ",", nullptr, {"a", "b", ""}},
        {",", ",", nullptr, {"", ""}},
        {"x;y z", "; ", nullptr, {"x", "y", "z"}},
        // Only the opening quote closes; the other kind is an ordinary character inside.
        {"'a\"b,c' ,\"d'e,f\"", ",", "'\"", {"'a\"b,c' ", "\"d'e,f\""}},
        // Quotes left open: the rest is one piece.
        {"a,'b,c", ",", "'", {"a", "'b,c"}},
        {"a,b", nullptr, nullptr, {"a,b"}},
        {"a\"b,c", ",", "", {"a\"b", "c"}},
        {"\xe9,\xff", ",", nullptr, {"\xe9", "\xff"}},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        StrArray a = Make({"kept"});
        // The return value counts only the pieces added. The earlier "kept" stays in front.
        EXPECT_EQ(a.Unmerge(c.text, c.separators, c.quotes), int(c.expected.size()));
        Texts expected = c.expected;
        expected.insert(expected.begin(), "kept");  // appended, never cleared
        EXPECT_EQ(Items(a), expected);
    }
    StrArray a;
    // Empty text adds no pieces at all, unlike "," which yields two empty ones.
    EXPECT_EQ(a.Unmerge("", ",", "\""), 0);
    EXPECT_TRUE(a.IsEmpty());
}

TEST(StrArrayTest, SortByBytesOrIgnoringCase) {
    StrArray a = Make({"b", "B", "a", "A"});
    // Sorting by bytes puts every ASCII capital before every lowercase letter. The case-ignoring
    // sort leaves the order inside each folded pair open, so only folded equality is checked.
    a.Sort(false);
    EXPECT_EQ(Items(a), (Texts{"A", "B", "a", "b"}));
    a.Sort(true);
    EXPECT_TRUE(a.Get(0).EqualsIgnoreCase("a") && a.Get(1).EqualsIgnoreCase("a"));
    EXPECT_TRUE(a.Get(2).EqualsIgnoreCase("b") && a.Get(3).EqualsIgnoreCase("b"));
    StrArray empty;
    empty.Sort(true);
    EXPECT_TRUE(empty.IsEmpty());
}

// ---------------------------------------------------------------------------------------

TEST(StrPairArrayTest, KeysFollowTheCaseRule) {
    // Set looks the key up under the array's case rule and replaces the value, so "KEY" overwrites
    // the "Key" entry and the count stays 1.
    StrPairArray folded(true);
    folded.Set("Key", "1");
    folded.Set("KEY", "2");
    EXPECT_EQ(folded.GetCount(), 1);
    EXPECT_EQ(folded["key"], "2");
    folded.Add("KEY", "3");  // Add never looks
    EXPECT_EQ(folded.GetCount(), 2);
    EXPECT_EQ(folded["key"], "2");  // the first match wins
    EXPECT_EQ(folded.Get(1), "3");

    // Without case folding, "KEY" is a different key, so Set appends a second pair and "key"
    // matches neither.
    StrPairArray exact(false);
    exact.Set("Key", "1");
    exact.Set("KEY", "2");
    EXPECT_EQ(exact.GetCount(), 2);
    EXPECT_EQ(exact.IndexOf("key"), -1);
    EXPECT_FALSE(exact.Contains("key"));
    EXPECT_TRUE(folded.Contains("kEy"));
}

TEST(StrPairArrayTest, ValuesAndRemoval) {
    StrPairArray p(true);
    p.Add("a", "1");
    p.Add("b", "2");
    p.Add("c", "3");
    // A missing key reads as empty through operator[], as the given fallback through Get, and an
    // index out of range also reads as empty.
    EXPECT_EQ(p["missing"], "");
    EXPECT_EQ(p.Get("missing", "fallback"), "fallback");
    EXPECT_EQ(p.Get("B", "fallback"), "2");
    EXPECT_EQ(p.Get(7), "");
    p.SetValue("absent", "x");  // does nothing
    EXPECT_EQ(p.GetCount(), 3);
    // SetValue only changes an existing key, found here with case folded.
    p.SetValue("C", "33");
    EXPECT_EQ(p["c"], "33");
    // Removal by key folds case. An unknown key and index 9 are ignored.
    p.Remove("B");
    p.Remove("nothing");
    p.Remove(9);
    EXPECT_EQ(Items(p.Keys()), (Texts{"a", "c"}));
    EXPECT_EQ(Items(p.Values()), (Texts{"1", "33"}));
    p.Remove(0);
    EXPECT_EQ(Items(p.Keys()), (Texts{"c"}));
    p.Clear();
    EXPECT_EQ(p.GetCount(), 0);
}

TEST(StrPairArrayTest, MoveFindsKeysExactly) {
    StrPairArray p(true);
    // Each value is its key plus "!", so the checks can see that values travel with their keys.
    for (char const* k : {"a", "b", "c", "d"}) p.Add(k, String(k) + "!");
    // "a" ends up at the index "c" had before the move, matching the index Move(0, 2) of StrArray.
    p.Move("a", "c");
    EXPECT_EQ(Items(p.Keys()), (Texts{"b", "c", "a", "d"}));
    EXPECT_EQ(Items(p.Values()), (Texts{"b!", "c!", "a!", "d!"}));
    p.Move("B", "a");  // case-sensitive lookup: no key "B", nothing moves
    EXPECT_EQ(Items(p.Keys()), (Texts{"b", "c", "a", "d"}));
    p.Move("b", "none");  // absent target: the last place
    EXPECT_EQ(Items(p.Keys()), (Texts{"c", "a", "d", "b"}));
    EXPECT_EQ(Items(p.Values()), (Texts{"c!", "a!", "d!", "b!"}));
}

TEST(StrPairArrayTest, CopyAssignMergeAndCompare) {
    StrPairArray folded(true);
    folded.Add("X", "1");
    // Copy construction takes the source's case rule; assignment (below) copies the pairs but
    // keeps the target's rule.
    StrPairArray copy(folded);
    EXPECT_TRUE(copy.IgnoresCase());
    StrPairArray exact(false);
    exact = folded;
    EXPECT_FALSE(exact.IgnoresCase());  // the target keeps its own rule
    EXPECT_EQ(exact["X"], "1");

    StrPairArray extra(true);
    extra.Add("x", "2");
    extra.Add("y", "3");
    // "x" matches "X" under folding, so only the value changes and the existing spelling "X"
    // stays. "y" is new and is appended.
    folded.AddArray(extra);
    EXPECT_EQ(Items(folded.Keys()), (Texts{"X", "y"}));
    EXPECT_EQ(Items(folded.Values()), (Texts{"2", "3"}));
    // Merging an array into itself only rewrites existing keys, so the count stays 2.
    folded.AddArray(folded);
    EXPECT_EQ(folded.GetCount(), 2);

    // Only the left array's pairs are looked at, through the right array's case rule.
    StrPairArray small(false);
    small.Add("y", "3");
    // Each pair of the left array is looked up in the right array under the right array's rule.
    // "y" is in folded with value 3, but exact-case small has no "X", so the reverse comparison
    // fails.
    EXPECT_TRUE(small == folded);
    EXPECT_FALSE(folded == small);
    EXPECT_TRUE(folded != small);
    StrPairArray upper(false);
    upper.Add("Y", "3");
    EXPECT_TRUE(upper == folded);   // folded finds "Y"
    EXPECT_FALSE(folded == upper);  // upper finds no "X"
    StrPairArray emptyValue(false);
    emptyValue.Add("absent", "");
    EXPECT_TRUE(emptyValue == folded);  // an absent key reads as empty
}

}  // namespace
