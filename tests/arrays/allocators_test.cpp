// The fixed and dynamic array allocators: fitting to the item count, the caps, and the commands,
// for all five members on a quiet and an echoing host.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "tests/arrays/array_support.h"

namespace {

using namespace arrayt;
using vok::host::GuiHost;

// Empty typed fixture; the suite line below runs every TYPED_TEST of it once for each type in
// Members, with test names from MemberNames.
template <typename T>
class FixedAllocator : public ::testing::Test {};
TYPED_TEST_SUITE(FixedAllocator, Members, MemberNames);

// The arrays the module sent on its array pin, decoded.
template <typename T>
std::vector<std::vector<T>> SentArrays(GuiHost const& host, int32_t pin) {
    // One entry per transmission on the pin, in the order sent.
    std::vector<std::vector<T>> sent;
    // A blob that ItemsOf cannot decode becomes an empty vector, so here an undecodable send looks
    // the same as a sent empty array.
    for (MpBlob const& blob : host.transmitted<MpBlob>(pin)) sent.push_back(ItemsOf<T>(blob).value_or(std::vector<T>{}));
    return sent;
}

// Only the arrival of an array is measured: default and count are set first, then the transmit log
// is cleared, so each expected list holds just what the arriving array caused.
TYPED_TEST(FixedAllocator, FitsWhatArrivesToTheItemCount) {
    using T = TypeParam;
    using P = Fixed<T>;
    // The padding value; the undecodable cases expect count copies of it.
    T const d = Member<T>::Default();
    struct Case {
        char const* name;
        int32_t count;
        MpBlob arriving;
        std::vector<std::vector<T>> sent;  // what the array pin sends, in order
    };
    // With count 4: six arriving items send the first four; two arriving items send those two plus
    // two defaults; four send nothing, as does a decodable empty array, which is left unpadded; a
    // count of -2 sends one empty array.
    std::vector<Case> cases = {
        {"longer: cut", 4, ArrayOf(Take<T>(6)), {Take<T>(4)}},
        {"shorter: padded", 4, ArrayOf(Take<T>(2)), {[&] { auto v = Take<T>(2); v.push_back(d); v.push_back(d); return v; }()}},
        {"exactly the count: nothing", 4, ArrayOf(Take<T>(4)), {}},
        {"valid and empty: not padded", 4, ArrayOf<T>({}), {}},
        {"negative count: empty", -2, ArrayOf(Take<T>(5)), {{}}},
    };
    // One case per blob from Undecodable(); with count 3 each sends exactly one array of three
    // defaults.
    for (MpBlob const& bad : Undecodable()) cases.push_back({"undecodable: defaults", 3, bad, {{d, d, d}}});
    for (bool echo : kEchoModes) {
        for (Case const& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (echo ? ", echo" : ""));
            // A new host per case and mode, so no working copy carries over from the previous
            // case.
            GuiHost host = vokt::Gui(Id<T>(L"VokArrayAllocatorGui"), {.echo = echo});
            host.set(P::kDefault, d);
            host.set(P::kItemCount, c.count);
            // Clearing after kItemCount drops the padded array that setting the count may already
            // have sent.
            host.clearTransmits();
            host.set(P::kArray, c.arriving);
            EXPECT_EQ(SentArrays<T>(host, P::kArray), c.sent);
            // Equal counts prove that no pin other than kArray transmitted anything.
            EXPECT_EQ(host.transmits().size(), c.sent.size());  // nothing but the array pin
        }
    }
}

// An empty array tagged with a different item type comes back once, as an empty array of the
// member's own type.
TYPED_TEST(FixedAllocator, AnEmptyArrayOfAnotherTypeIsSentBackInTheMembersType) {
    using T = TypeParam;
    using P = Fixed<T>;
    // The Blob member is skipped entirely.
    if (std::is_same_v<T, MpBlob>) return;  // the Blob member takes no other type
    // Picks a type that differs from T: float arrays for the string member, string arrays for
    // every other member.
    MpBlob const foreign = std::is_same_v<T, std::wstring> ? ArrayOf<float>({}) : ArrayOf<std::wstring>({});
    for (bool echo : kEchoModes) {
        SCOPED_TRACE(echo);
        GuiHost host = vokt::Gui(Id<T>(L"VokArrayAllocatorGui"), {.echo = echo});
        host.set(P::kItemCount, 4);
        host.clearTransmits();
        host.set(P::kArray, foreign);
        // ASSERT stops the test at the first failing echo mode.
        ASSERT_EQ(host.transmitted<MpBlob>(P::kArray), std::vector<MpBlob>{ArrayOf<T>({})});
    }
}

// Trace: default d, count 2 sends {d,d}; the new default e alone sends nothing; count 3 keeps the
// two d items and appends e; a repeated 3 sends nothing; 1 and 0 cut to {d} and {}.
TYPED_TEST(FixedAllocator, TheCountRefitsTheWorkingCopyAndANewDefaultOnlyReachesNewItems) {
    using T = TypeParam;
    using P = Fixed<T>;
    T const d = Member<T>::Default(), e = Member<T>::Other();
    for (bool echo : kEchoModes) {
        SCOPED_TRACE(echo);
        GuiHost host = vokt::Gui(Id<T>(L"VokArrayAllocatorGui"), {.echo = echo});
        host.set(P::kDefault, d);
        host.set(P::kItemCount, 2);  // the empty working copy padded
        host.set(P::kDefault, e);    // alone: nothing
        host.set(P::kItemCount, 3);
        host.set(P::kItemCount, 3);  // unchanged: nothing
        host.set(P::kItemCount, 1);
        host.set(P::kItemCount, 0);
        // Four arrays for six sets, so the default change and the repeated count both stayed
        // silent.
        EXPECT_EQ(SentArrays<T>(host, P::kArray), (std::vector<std::vector<T>>{{d, d}, {d, d, e}, {d}, {}}));
    }
}

// Only the float member is used here.
TEST(FixedAllocatorCaps, AHugeCountStopsAtTheItemCap) {
    using P = Fixed<float>;
    for (bool echo : kEchoModes) {
        SCOPED_TRACE(echo);
        GuiHost host = vokt::Gui(L"VokArrayAllocatorGuiFloat", {.echo = echo});
        host.set(P::kDefault, 0.5f);
        // INT_MAX cannot be allocated in full; the array stops at vok::kMaxArrayItems items, each
        // the default 0.5.
        host.set(P::kItemCount, INT_MAX);
        auto items = ItemsOf<float>(host.value<MpBlob>(P::kArray));
        ASSERT_TRUE(items.has_value());
        EXPECT_EQ(items->size(), size_t(vok::kMaxArrayItems));
        EXPECT_EQ(items->back(), 0.5f);
        // The transmit log was not cleared, so the single entry is the one sent for INT_MAX.
        host.set(P::kItemCount, INT_MAX - 1);  // differs from the count, but nothing more fits
        EXPECT_EQ(host.transmits(P::kArray).size(), 1u);
        host.set(P::kItemCount, 3);
        // Shrinking from the cap back to 3 still works and keeps the default values.
        EXPECT_EQ(ItemsOf<float>(host.value<MpBlob>(P::kArray)), (std::vector<float>{0.5f, 0.5f, 0.5f}));
    }
}

TEST(FixedAllocatorCaps, LargeDefaultsStopAtTheSizeCap) {
    using P = Fixed<MpBlob>;
    // 1 MiB (2^20 bytes) per default blob, so the byte cap is hit long before the million-item
    // count.
    std::string const mebibyte(size_t(1) << 20, 'x');
    GuiHost host = vokt::Gui(L"VokArrayAllocatorGuiBlob");
    host.set(P::kDefault, BlobOf(mebibyte));
    host.set(P::kItemCount, 1000000);
    MpBlob const sent = host.value<MpBlob>(P::kArray);
    auto items = ItemsOf<MpBlob>(sent);
    ASSERT_TRUE(items.has_value());
    // 63 items of 1 MiB + 4 bytes fit in 64 MiB with the header; a 64th would not.
    EXPECT_EQ(items->size(), 63u);
    // Together with the next check, the sent array fits in kMaxArrayBytes, yet one more item (1
    // MiB plus its 4 bytes) would overflow it.
    EXPECT_LE(sent.getSize(), vok::kMaxArrayBytes);
    EXPECT_GT(sent.getSize() + int64_t(mebibyte.size()) + 4, vok::kMaxArrayBytes);
    // Cut items are full copies of the default, not shortened ones.
    EXPECT_EQ(items->front(), BlobOf(mebibyte));
}

// --- Dynamic allocator -------------------------------------------------------------------------

template <typename T>
class DynamicAllocator : public ::testing::Test {
protected:
    using P = Dynamic<T>;

    // Host for the dynamic allocator built for the member's id, in the requested echo mode.
    static GuiHost make(bool echo) { return vokt::Gui(Id<T>(L"VokArrayDynamicAllocatorGui"), {.echo = echo}); }
    // The host's module holds the first n values; transmissions cleared.
    static void hold(GuiHost& host, size_t n = 3) {
        // initialize runs before the array arrives, and the cleared log hides both from every test
        // that uses hold.
        host.initialize();
        host.set(P::kArray, ArrayOf(Take<T>(n)));
        host.clearTransmits();
    }
    // Index goes first because setting kCommand is what runs the command, using whatever index the
    // host holds.
    static void command(GuiHost& host, int32_t command, int32_t index) {
        host.set(P::kIndex, index);
        host.set(P::kCommand, command);
    }
};
TYPED_TEST_SUITE(DynamicAllocator, Members, MemberNames);

// Each case starts from the three items v and a held value x, and runs one command at one index.
TYPED_TEST(DynamicAllocator, CommandsEditTheArrayAndReportCountAndIndex) {
    using T = TypeParam;
    using P = Dynamic<T>;
    std::vector<T> const v = Take<T>(3);
    T const x = Member<T>::Other();
    struct Case {
        char const* name;
        int32_t command;
        int32_t index;
        std::vector<T> array;  // published; empty optional-like: unchanged when `changes` is false
        bool changes;
        int32_t count;
        int32_t indexAfter;
    };
    // Traces: Add appends x whatever the index and moves the index to the new last item (3);
    // Insert at 1 shifts v[1..] right; out-of-range inserts append and keep the index; Delete 5
    // leaves the array but moves the index to the last item (2); Clear leaves index -1; Move Up 2
    // swaps items 1 and 2 and the index follows to 1; Move Up 0 and Move Down at the last do
    // nothing; 9 and 0 are not commands.
    std::vector<Case> const cases = {
        {"Add", P::kAdd, 1, {v[0], v[1], v[2], x}, true, 4, 3},
        {"Insert at 1", P::kInsert, 1, {v[0], x, v[1], v[2]}, true, 4, 1},
        {"Insert at -1 appends", P::kInsert, -1, {v[0], v[1], v[2], x}, true, 4, -1},
        {"Insert at 10 appends", P::kInsert, 10, {v[0], v[1], v[2], x}, true, 4, 10},
        {"Delete 1", P::kDelete, 1, {v[0], v[2]}, true, 2, 1},
        {"Delete the last index", P::kDelete, 2, {v[0], v[1]}, true, 2, 1},
        {"Delete 5 removes nothing", P::kDelete, 5, v, true, 3, 2},
        {"Delete -1 keeps the index", P::kDelete, -1, v, true, 3, -1},
        {"Clear", P::kClear, 1, {}, true, 0, -1},
        {"Move Up 2", P::kMoveUp, 2, {v[0], v[2], v[1]}, true, 3, 1},
        {"Move Up 0", P::kMoveUp, 0, v, false, 3, 0},
        {"Move Down 0", P::kMoveDown, 0, {v[1], v[0], v[2]}, true, 3, 1},
        {"Move Down the last", P::kMoveDown, 2, v, false, 3, 2},
        {"no command", 9, 1, v, false, 3, 1},
        {"zero", 0, 1, v, false, 3, 1},
    };
    for (bool echo : kEchoModes) {
        for (Case const& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (echo ? ", echo" : ""));
            GuiHost host = TestFixture::make(echo);
            TestFixture::hold(host);
            // x is the value that Add and Insert put into the array.
            host.set(P::kValue, x);
            TestFixture::command(host, c.command, c.index);
            EXPECT_EQ(ItemsOf<T>(host.value<MpBlob>(P::kArray)), c.array);
            EXPECT_EQ(host.value<int32_t>(P::kItemCount), c.count);
            EXPECT_EQ(host.value<int32_t>(P::kIndex), c.indexAfter);
            // Every command, even an unknown one, ends with the command pin set back to -1.
            EXPECT_EQ(host.value<int32_t>(P::kCommand), -1);
            // Order: array, count, index, then the command pin back to -1; unchanged pins stay quiet.
            std::vector<int32_t> pins;
            for (auto const& t : host.transmits()) pins.push_back(t.pin);
            std::vector<int32_t> expected;
            // An unchanged array, a count still 3 and an index still as set are expected to send
            // nothing; the command reset is always sent, and always last.
            if (c.changes && c.array != v) expected.push_back(P::kArray);
            if (c.count != 3) expected.push_back(P::kItemCount);
            if (c.changes && c.indexAfter != c.index) expected.push_back(P::kIndex);
            expected.push_back(P::kCommand);
            EXPECT_EQ(pins, expected);
        }
    }
}

// Add and Insert refuse to grow past kMaxCount, and lowering the maximum shortens the working copy
// without sending anything.
TYPED_TEST(DynamicAllocator, TheMaximumStopsAddAndInsertAndCutsTheWorkingCopySilently) {
    using T = TypeParam;
    using P = Dynamic<T>;
    std::vector<T> const v = Take<T>(5);
    for (bool echo : kEchoModes) {
        SCOPED_TRACE(echo);
        {
            GuiHost host = TestFixture::make(echo);
            TestFixture::hold(host, 3);
            // The maximum equals the three held items, so neither Add nor Insert can add one.
            host.set(P::kMaxCount, 3);
            host.set(P::kValue, Member<T>::Other());
            TestFixture::command(host, P::kAdd, 0);
            TestFixture::command(host, P::kInsert, 0);
            // Only the two command resets were sent: neither array, count nor index changed.
            EXPECT_EQ(host.transmitted<int32_t>(P::kCommand), (std::vector<int32_t>{-1, -1}));
            EXPECT_EQ(host.transmits().size(), 2u);
        }
        {
            GuiHost host = TestFixture::make(echo);
            // Five items are held, then the maximum drops to 2.
            TestFixture::hold(host, 5);
            host.set(P::kMaxCount, 2);
            EXPECT_TRUE(host.transmits().empty());  // nothing sent: pins keep the 5-item array
            EXPECT_EQ(ItemsOf<T>(host.value<MpBlob>(P::kArray)), v);
            TestFixture::command(host, P::kMoveDown, 0);
            // The next command acts on the working copy already cut to two items: Move Down 0
            // gives {v[1], v[0]}, and the count of 2 follows.
            EXPECT_EQ(ItemsOf<T>(host.value<MpBlob>(P::kArray)), (std::vector<T>{v[1], v[0]}));
            EXPECT_EQ(host.value<int32_t>(P::kItemCount), 2);
        }
        // -1 or less lifts the limit and cuts nothing.
        for (int32_t limit : {-1, -7}) {
            GuiHost host = TestFixture::make(echo);
            TestFixture::hold(host, 5);
            host.set(P::kMaxCount, 2);
            host.set(P::kMaxCount, limit);
            TestFixture::command(host, P::kAdd, 0);
            // Lifting the limit does not restore the cut items: the copy cut to 2 grows to 3 with
            // Add.
            EXPECT_EQ(host.value<int32_t>(P::kItemCount), 3);  // cut to 2 by the first, then grown
            host.set(P::kArray, ArrayOf(v));
            TestFixture::command(host, P::kAdd, 0);
            // With no limit, five arriving items plus Add give 6.
            EXPECT_EQ(host.value<int32_t>(P::kItemCount), 6);
        }
        // An arriving array is not cut to the maximum.
        {
            GuiHost host = TestFixture::make(echo);
            TestFixture::hold(host, 1);
            host.set(P::kMaxCount, 2);
            host.set(P::kArray, ArrayOf(v));
            // The arriving five items are kept although the maximum is 2, and the array is not
            // echoed back.
            EXPECT_EQ(host.value<int32_t>(P::kItemCount), 5);
            EXPECT_EQ(host.transmits(P::kArray).size(), 0u);
        }
    }
}

TYPED_TEST(DynamicAllocator, DeletingTheLastItemAndUndecodableArrays) {
    using T = TypeParam;
    using P = Dynamic<T>;
    for (bool echo : kEchoModes) {
        SCOPED_TRACE(echo);
        GuiHost host = TestFixture::make(echo);
        TestFixture::hold(host, 1);
        // Deleting the only item empties the array, sets count 0 and index -1.
        TestFixture::command(host, P::kDelete, 0);
        EXPECT_EQ(ItemsOf<T>(host.value<MpBlob>(P::kArray)), std::vector<T>{});
        EXPECT_EQ(host.value<int32_t>(P::kItemCount), 0);
        EXPECT_EQ(host.value<int32_t>(P::kIndex), -1);
        host.clearTransmits();
        // On an empty array Delete and Clear change nothing, so each sends only its command reset.
        TestFixture::command(host, P::kDelete, 0);  // empty: nothing but the reset
        TestFixture::command(host, P::kClear, 0);
        EXPECT_EQ(host.transmitted<int32_t>(P::kCommand), (std::vector<int32_t>{-1, -1}));
        EXPECT_EQ(host.transmits().size(), 2u);

        for (MpBlob const& bad : Undecodable()) {
            // A fresh host per undecodable blob, starting from four held items.
            GuiHost host = TestFixture::make(echo);
            TestFixture::hold(host, 4);
            host.set(P::kArray, bad);
            // An undecodable array sends a count of 0 once and is not sent back on kArray.
            EXPECT_EQ(host.transmitted<int32_t>(P::kItemCount), std::vector<int32_t>{0});
            EXPECT_EQ(host.transmits(P::kArray).size(), 0u);  // not sent back
            host.set(P::kValue, Member<T>::Other());
            TestFixture::command(host, P::kAdd, 0);  // Add starts from the empty working copy
            EXPECT_EQ(ItemsOf<T>(host.value<MpBlob>(P::kArray)), std::vector<T>{Member<T>::Other()});
        }
    }
}

// initialize alone, with no other pin set, writes the command list.
TEST(DynamicAllocatorMisc, WritesItsCommandListInInitialize) {
    using P = Dynamic<float>;
    GuiHost host = vokt::Gui(L"VokArrayDynamicAllocatorGuiFloat");
    host.initialize();
    EXPECT_EQ(host.value<std::wstring>(P::kCommandList), L"Add=1, Insert, Delete, Clear, Move Up, Move Down");
}

// Three Adds of a 25 MiB blob with the count limit lifted; commands run without an index being
// set.
TEST(DynamicAllocatorMisc, AddStopsAtTheSizeCap) {
    using P = Dynamic<MpBlob>;
    std::string const big(size_t(25) << 20, 'b');
    GuiHost host = vokt::Gui(L"VokArrayDynamicAllocatorGuiBlob");
    host.set(P::kMaxCount, -1);
    host.set(P::kValue, BlobOf(big));
    for (int i = 0; i < 3; ++i) host.set(P::kCommand, int32_t(P::kAdd));
    // Two items take 50 MiB; a third would make 75 MiB and exceed kMaxArrayBytes.
    EXPECT_EQ(host.value<int32_t>(P::kItemCount), 2);  // a third 25 MiB item would pass 64 MiB
    // The refused Add sends no array.
    EXPECT_EQ(host.transmits(P::kArray).size(), 2u);
}

}  // namespace
