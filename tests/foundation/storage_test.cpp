/*
 * Tests the growable blocks of foundation/storage.h. Storage holds a capacity grown by a rule with
 * a step, ValArray keeps a count of values, PtrArray holds pointers it can delete, and Buffer adds
 * a size and a write position. The growth rule is checked through Storage and directly through
 * storage_detail::GrowthCapacity, whose 64-bit result is clamped to INT32_MAX or is -1 for a
 * request past it. A growing call that cannot be met must return false and leave block, capacity
 * and contents as they were, but Buffer's sized constructor ends the process instead. Tracked
 * objects log the owning array's count and capacity when deleted, which shows the order of
 * removals and shrinks.
 */
#include "foundation/storage.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

namespace {

template <typename T>
std::vector<T> Contents(vok::ValArray<T> const& a) {
    return std::vector<T>(a.begin(), a.end());
}

vok::ValArray<int> MakeArray(std::vector<int> const& values) {
    vok::ValArray<int> a;
    for (int v : values) a.Add(v);
    return a;
}

// An element large enough that a capacity near INT32_MAX is beyond any block we ask for.
struct Kilo {
    // At 1024 bytes, INT32_MAX elements would need about 2^41 bytes, so the byte size is what
    // fails, not the element count.
    char bytes[1024];
};

// ---------------------------------------------------------------------------------------
// Growth

TEST(Storage, GrowthRuleCapacities) {
    struct Case { int growBy; int64_t n; int64_t capacity; };
    // With a step of 8, up to 64 steps, the capacity is the next multiple of the step above n, (n
    // / 8 + 1) * 8. So 1 gives 8, 8 gives 16, 100 gives 104 and 512 gives 520. Past 64 steps a
    // larger spare is added, so 513 jumps to 840.
    Case const cases[] = {
        {8, 1, 8}, {8, 8, 16}, {8, 100, 104}, {8, 512, 520}, {8, 513, 840}, {8, 1000, 1384}, {8, 2000, 2768},
        {1, 8, 9}, {1, 100, 233}, {1, 1000, 2065}, {4, 3, 4}, {0, 8, 9} /* a step below 1 counts as 1 */,
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::to_string(c.growBy) + " / " + std::to_string(c.n));
        vok::Storage<int> s(c.growBy);
        ASSERT_TRUE(s.IncreaseAllocatedStorage(c.n));
        EXPECT_EQ(s.Capacity(), c.capacity);
        EXPECT_NE(s.Items(), nullptr);
        // Enough already: nothing changes.
        int* items = s.Items();
        EXPECT_TRUE(s.IncreaseAllocatedStorage(c.n));
        EXPECT_EQ(s.Capacity(), c.capacity);
        EXPECT_EQ(s.Items(), items);
    }
}

TEST(Storage, GrowthRuleNearTheInt32Limit) {
    // Computed in 64 bits: where the rule passes INT32_MAX the capacity is cut to it, and a
    // request above INT32_MAX has no capacity at all.
    struct Case { int64_t n; int32_t growBy; int64_t capacity; };
    // 1,800,000,000 plus an eighth is 2,025,000,000, still below INT32_MAX. 1,910,000,000 plus an
    // eighth is 2,148,750,000, which is past it, so it is clamped. -1 marks a request above
    // INT32_MAX.
    Case const cases[] = {
        {2'000'000'000, 8, INT32_MAX}, {INT32_MAX, 8, INT32_MAX}, {INT32_MAX, 1, INT32_MAX},
        {int64_t(INT32_MAX) + 1, 8, -1}, {INT64_MAX, 8, -1}, {1, INT32_MAX, INT32_MAX},
        {1'800'000'000, 8, 2'025'000'520}, {1'910'000'000, 8, INT32_MAX}, {1'000'000'000, 8, 1'125'000'520},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(vok::storage_detail::GrowthCapacity(c.n, c.growBy), c.capacity);
    }
}

TEST(Storage, AllocateAndDecreaseRules) {
    vok::Storage<int> s(8);
    ASSERT_TRUE(s.AllocateStorage(5));
    EXPECT_EQ(s.Capacity(), 5);
    // The value at index 4 shows whether later reallocations keep the leading elements.
    s.Items()[4] = 44;
    ASSERT_TRUE(s.AllocateStorage(40));  // keeps the leading elements
    EXPECT_EQ(s.Items()[4], 44);
    s.DecreaseAllocatedStorage(10);  // (10 / 8 + 1) * 8 = 16 < 40
    EXPECT_EQ(s.Capacity(), 16);
    EXPECT_EQ(s.Items()[4], 44);
    s.DecreaseAllocatedStorage(20);  // 24 is not smaller: nothing
    EXPECT_EQ(s.Capacity(), 16);
    // Decreasing to 0 frees the block.
    s.DecreaseAllocatedStorage(0);
    EXPECT_EQ(s.Capacity(), 0);
    EXPECT_EQ(s.Items(), nullptr);
    ASSERT_TRUE(s.AllocateStorage(3));
    // A negative count succeeds and frees the block, as 0 does.
    ASSERT_TRUE(s.AllocateStorage(-1));
    EXPECT_EQ(s.Capacity(), 0);
    EXPECT_EQ(s.Items(), nullptr);
}

TEST(Storage, UnrepresentableRequestsFailAndChangeNothing) {
    vok::ValArray<int> a = MakeArray({1, 2, 3});
    int* const items = a.Items();
    int const capacity = a.Capacity();
    // After each refused call, the block pointer, capacity and values must be the same as before.
    auto unchanged = [&] {
        EXPECT_EQ(a.Items(), items);
        EXPECT_EQ(a.Capacity(), capacity);
        EXPECT_EQ(Contents(a), (std::vector<int>{1, 2, 3}));
    };
    // A count above INT32_MAX has no capacity at all, matching the -1 from GrowthCapacity.
    EXPECT_FALSE(a.IncreaseAllocatedStorage(int64_t(INT32_MAX) + 1));
    unchanged();
    EXPECT_FALSE(a.IncreaseAllocatedStorage(INT64_MAX));
    unchanged();
    // count + n passes INT32_MAX: refused before a value is read.
    EXPECT_FALSE(a.AddArray(items, INT32_MAX));
    unchanged();

    // A byte size beyond the largest block we ask for: refused, not truncated.
    vok::Storage<Kilo> s(8);
    // Both are refused before any block exists, so capacity and items keep their empty values.
    EXPECT_FALSE(s.AllocateStorage(INT32_MAX));
    EXPECT_FALSE(s.IncreaseAllocatedStorage(2'000'000'000));
    EXPECT_EQ(s.Capacity(), 0);
    EXPECT_EQ(s.Items(), nullptr);

    // Size 4 at step 1, with a 7 marking the first element through the refused calls.
    vok::Buffer<int> b(4, 1);
    b.Items()[0] = 7;
    EXPECT_FALSE(b.EnsureSize(int64_t(INT32_MAX) + 5));
    EXPECT_FALSE(b.Resize(int64_t(1) << 40));
    EXPECT_EQ(b.Size(), 4);
    EXPECT_EQ(b.Capacity(), 4);
    EXPECT_EQ(b.Item(0), 7);
}

TEST(Storage, RefusedGrowthLeavesEveryArrayEmptyAndReportsIt) {
    // With this growth step the first block would be INT32_MAX kilobytes: every growing
    // operation must answer false and leave the array as it was.
    Kilo const k{};
    vok::ValArray<Kilo> a(INT32_MAX);
    EXPECT_FALSE(a.Add(k));
    EXPECT_FALSE(a.Insert(0, k));
    // On an empty array, Set(0) appends at count, so it needs growth and is refused like Add.
    EXPECT_FALSE(a.Set(0, k));
    EXPECT_FALSE(a.AddArray(&k, 1));
    // No partial state is left: count, capacity and block stay empty after all four refusals.
    EXPECT_EQ(a.Count(), 0);
    EXPECT_EQ(a.Capacity(), 0);
    EXPECT_EQ(a.Items(), nullptr);

    // With size 0 and a step of INT32_MAX, every growing Buffer call meets the same refusal.
    vok::Buffer<Kilo> b(0, INT32_MAX);
    EXPECT_FALSE(b.Add(k));
    EXPECT_FALSE(b.AddArray(&k, 1));
    EXPECT_FALSE(b.EnsureSize(1));
    EXPECT_EQ(b.Size(), 0);
    EXPECT_EQ(b.Capacity(), 0);
}

TEST(StorageDeathTest, BufferThatCannotBeAllocatedStopsWithAMessage) {
    // The sized constructor has no result through which to report failure. The test expects the
    // process to end with this message, which EXPECT_DEATH checks in a child process.
    EXPECT_DEATH({ vok::Buffer<Kilo> b(INT32_MAX, 1); }, "cannot allocate 2147483647 elements of 1024 bytes");
}

// ---------------------------------------------------------------------------------------
// ValArray

TEST(ValArray, InsertSetAndAppendIndexRules) {
    struct Case { char const* name; void (*op)(vok::ValArray<int>&); std::vector<int> expected; };
    // Insert clamps its index into 0..count, so -1 and 10 both append. Set overwrites inside the
    // array, appends when the index is at or past count, and ignores negative indexes.
    Case const cases[] = {
        {"Insert(-1) appends", [](vok::ValArray<int>& a) { a.Insert(-1, 9); }, {1, 2, 3, 9}},
        {"Insert(10) lands at count", [](vok::ValArray<int>& a) { a.Insert(10, 9); }, {1, 2, 3, 9}},
        {"Insert(0)", [](vok::ValArray<int>& a) { a.Insert(0, 9); }, {9, 1, 2, 3}},
        {"Insert(1)", [](vok::ValArray<int>& a) { a.Insert(1, 9); }, {1, 9, 2, 3}},
        {"Set(5) appends at count", [](vok::ValArray<int>& a) { a.Set(5, 9); }, {1, 2, 3, 9}},
        {"Set(1) overwrites", [](vok::ValArray<int>& a) { a.Set(1, 9); }, {1, 9, 3}},
        {"Set(-1) does nothing", [](vok::ValArray<int>& a) { a.Set(-1, 9); }, {1, 2, 3}},
        {"AddArray", [](vok::ValArray<int>& a) { int v[] = {7, 8}; a.AddArray(v, 2); }, {1, 2, 3, 7, 8}},
        {"AddArray(0)", [](vok::ValArray<int>& a) { a.AddArray(nullptr, 0); }, {1, 2, 3}},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        vok::ValArray<int> a = MakeArray({1, 2, 3});
        c.op(a);
        EXPECT_EQ(Contents(a), c.expected);
        EXPECT_EQ(a.Count(), int(c.expected.size()));
    }
}

TEST(ValArray, MoveRules) {
    struct Case { int from, to; std::vector<int> expected; };
    // A from outside the array (-1 or 3) does nothing. A to past the end or below 0 puts the item
    // last, so 0 -> 99 and 0 -> -5 both give {2, 3, 1}.
    Case const cases[] = {
        {0, 99, {2, 3, 1}}, {2, 0, {3, 1, 2}}, {3, 0, {1, 2, 3}}, {-1, 0, {1, 2, 3}},
        {1, 1, {1, 2, 3}}, {0, -5, {2, 3, 1}}, {0, 1, {2, 1, 3}}, {1, 0, {2, 1, 3}}, {2, 2, {1, 2, 3}},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
        vok::ValArray<int> a = MakeArray({1, 2, 3});
        a.Move(c.from, c.to);
        EXPECT_EQ(Contents(a), c.expected);
    }
}

TEST(ValArray, RemoveAndShrink) {
    vok::ValArray<int> a = MakeArray({1, 2, 3});
    // Remove returns the removed value, or 0 for an index outside the array.
    EXPECT_EQ(a.Remove(-1), 0);
    EXPECT_EQ(a.Remove(3), 0);
    EXPECT_EQ(Contents(a), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(a.Remove(1), 2);
    EXPECT_EQ(Contents(a), (std::vector<int>{1, 3}));

    vok::ValArray<void*> p;
    int x = 0, y = 0;
    p.Add(&x);
    p.Add(&y);
    p.Add(&x);
    p.RemoveObject(&y);
    p.RemoveObject(&y);  // absent: nothing
    // Of the two entries for x, only the first goes, leaving the later one at index 0.
    p.RemoveObject(&x);  // first match only
    ASSERT_EQ(p.Count(), 1);
    EXPECT_EQ(p[0], &x);
    // Indexing past the count reads nullptr.
    EXPECT_EQ(p[5], nullptr);

    // Two items in a capacity of 16 (growth step 8): removing one leaves 8, removing the
    // last frees the block.
    vok::ValArray<float> f;
    // (9 / 8 + 1) * 8 = 16.
    ASSERT_TRUE(f.IncreaseAllocatedStorage(9));
    ASSERT_EQ(f.Capacity(), 16);
    f.Add(1.5f);
    f.Add(2.5f);
    EXPECT_EQ(f.Remove(0), 1.5f);
    // One item in 16 is under half the capacity, so the block shrinks to (1 / 8 + 1) * 8 = 8.
    EXPECT_EQ(f.Capacity(), 8);
    EXPECT_EQ(f.Item(0), 2.5f);
    f.Remove(0);
    EXPECT_EQ(f.Capacity(), 0);
    EXPECT_EQ(f.Items(), nullptr);
    // An empty array reads 0 for any index.
    EXPECT_EQ(f.Item(0), 0.0f);

    vok::ValArray<bool> b;
    b.Add(true);
    // Past the count, Item reads false, the zero of bool.
    EXPECT_FALSE(b.Item(1));
    b.Clear();
    EXPECT_EQ(b.Count(), 0);
    // Clear frees the block as well as emptying the array.
    EXPECT_EQ(b.Capacity(), 0);
}

TEST(ValArray, GrowsByTheRuleWhileAppending) {
    vok::ValArray<int> a;
    std::vector<int> capacities;
    for (int i = 0; i < 1000; ++i) {
        ASSERT_TRUE(a.Add(i));
        if (capacities.empty() || capacities.back() != a.Capacity()) capacities.push_back(a.Capacity());
    }
    // One step of 8 at a time up to 64 steps, then a spare of an eighth plus 32 steps.
    std::vector<int> expected;
    // Capacities 8, 16, ... 512 come one step at a time. The 513th Add passes 512 and the 841st
    // passes 840, each time taking the larger spare.
    for (int c = 8; c <= 512; c += 8) expected.push_back(c);
    expected.push_back(840);
    expected.push_back(1208);
    EXPECT_EQ(capacities, expected);
    // Every value survives all the growths.
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(a[i], i);
}

TEST(ValArray, AddArrayFromItsOwnItems) {
    // The source lies in the block that the growth moves.
    vok::ValArray<int> a = MakeArray({1, 2, 3, 4, 5, 6, 7});
    ASSERT_EQ(a.Capacity(), 8);
    // The source is the array's own block, which growing from 8 to 16 replaces; the test still
    // expects all seven values copied intact.
    ASSERT_TRUE(a.AddArray(a.Items(), a.Count()));
    EXPECT_EQ(Contents(a), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 1, 2, 3, 4, 5, 6, 7}));
    // With 14 items in 16 no growth happens, and indexes 12 and 13 hold 6 and 7.
    ASSERT_TRUE(a.AddArray(a.Items() + 12, 2));
    EXPECT_EQ(a.Count(), 16);
    EXPECT_EQ(a[14], 6);
    EXPECT_EQ(a[15], 7);
}

TEST(ValArray, MoveConstructionTakesTheBlock) {
    vok::ValArray<int> a = MakeArray({1, 2});
    vok::ValArray<int> b(std::move(a));
    EXPECT_EQ(Contents(b), (std::vector<int>{1, 2}));
    // The moved-from array is left empty without a block, and it can take b's contents back.
    EXPECT_EQ(a.Count(), 0);
    EXPECT_EQ(a.Items(), nullptr);
    a = std::move(b);
    EXPECT_EQ(Contents(a), (std::vector<int>{1, 2}));
}

// ---------------------------------------------------------------------------------------
// PtrArray

// Records, when deleted, its id and what the owning array looked like at that moment.
struct Tracked {
    struct Seen { int id, count, capacity; };
    Tracked(int id, vok::PtrArray<Tracked> const* array, std::vector<Seen>* log) : id(id), array(array), log(log) {}
    // Logs the owner's count and capacity at deletion, or -1 for both when no owner is set.
    virtual ~Tracked() { log->push_back({id, array ? array->Count() : -1, array ? array->Capacity() : -1}); }
    int id;
    vok::PtrArray<Tracked> const* array;
    std::vector<Tracked::Seen>* log;
};

std::vector<int> Ids(std::vector<Tracked::Seen> const& log) {
    std::vector<int> ids;
    for (auto const& s : log) ids.push_back(s.id);
    return ids;
}

TEST(PtrArray, ClearDeletesLastToFirstWithTheCountAlreadyDecreased) {
    std::vector<Tracked::Seen> log;
    vok::PtrArray<Tracked> a;
    for (int i = 0; i < 4; ++i) a.Add(new Tracked(i, &a, &log));
    a.Insert(1, nullptr);  // null entries are skipped
    // The array is {0, null, 1, 2, 3}, and entries go from the back. Each deletion runs after the
    // count drops, so item 3 sees 4. The skipped null also lowers the count, so item 0 sees 0.
    a.Clear(true);
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(Ids(log), (std::vector<int>{3, 2, 1, 0}));
    int expectedCount[] = {4, 3, 2, 0};  // the null entry sits at index 1
    for (size_t i = 0; i < log.size(); ++i) EXPECT_EQ(log[i].count, expectedCount[i]) << "item " << log[i].id;
    EXPECT_EQ(a.Count(), 0);
    EXPECT_EQ(a.Capacity(), 0);
}

TEST(PtrArray, RemoveDeletesAfterTheArrayHasShrunk) {
    std::vector<Tracked::Seen> log;
    vok::PtrArray<Tracked> a;
    for (int i = 0; i < 9; ++i) a.Add(new Tracked(i, &a, &log));
    ASSERT_EQ(a.Capacity(), 16);
    a.RemoveLast(2, true);  // 8 left: no shrink (16 = 8 * 2); 7 left: shrinks to 8 first
    a.Remove(0, true);
    ASSERT_EQ(log.size(), 3u);
    // Remove(0) deletes item 0 after the count has dropped to 6.
    EXPECT_EQ(Ids(log), (std::vector<int>{8, 7, 0}));
    EXPECT_EQ(log[0].count, 8);
    EXPECT_EQ(log[0].capacity, 16);
    EXPECT_EQ(log[1].count, 7);
    EXPECT_EQ(log[1].capacity, 8);
    EXPECT_EQ(log[2].count, 6);
    EXPECT_EQ(a[0]->id, 1);

    Tracked* kept = a[0];
    a.Remove(0, false);  // not deleted: the caller kept it
    EXPECT_EQ(log.size(), 3u);
    EXPECT_FALSE(a.Contains(kept));
    // Without an owner, the destructor logs -1 instead of reading the array.
    kept->array = nullptr;
    delete kept;

    // Indexes outside the array and counts of 0 or less remove nothing.
    a.Remove(-1, true);
    a.Remove(a.Count(), true);
    a.RemoveLast(0, true);
    a.RemoveLast(-3, true);
    EXPECT_EQ(a.Count(), 5);
    EXPECT_EQ(log.size(), 4u);

    a.RemoveLast(50, true);  // more than held: everything, block freed
    EXPECT_EQ(a.Count(), 0);
    EXPECT_EQ(a.Capacity(), 0);
    // The five left are deleted, bringing the log to nine entries.
    EXPECT_EQ(log.size(), 9u);
}

TEST(PtrArray, RemoveLastOfMoreThanHeldDeletesAll) {
    std::vector<Tracked::Seen> log;
    {
        vok::PtrArray<Tracked> a;
        for (int i = 0; i < 3; ++i) a.Add(new Tracked(i, &a, &log));
        // All three are deleted from the back, and the block is freed.
        a.RemoveLast(5, true);
        EXPECT_EQ(Ids(log), (std::vector<int>{2, 1, 0}));
        EXPECT_EQ(a.Capacity(), 0);
        a.Add(new Tracked(7, &a, &log));
    }
    EXPECT_EQ(Ids(log), (std::vector<int>{2, 1, 0, 7}));  // the destructor deletes what is left
}

TEST(PtrArray, IdentityMoveAndNullEntries) {
    std::vector<Tracked::Seen> log;
    Tracked* t[3];
    {
        vok::PtrArray<Tracked> a;
        for (int i = 0; i < 3; ++i) a.Add(t[i] = new Tracked(i, nullptr, &log));
        Tracked other(1, nullptr, &log);
        EXPECT_TRUE(a.Contains(t[1]));
        EXPECT_FALSE(a.Contains(&other));  // equal content, other object
        // Moving to past the end puts t[0] last and shifts the others down.
        a.Move(0, 99);
        EXPECT_EQ(a[0], t[1]);
        EXPECT_EQ(a[2], t[0]);
        EXPECT_EQ(a[3], nullptr);
        EXPECT_EQ(a[-1], nullptr);
        // Null entries at both ends raise the count to 5 but are never deleted.
        a.Add(nullptr);
        a.Insert(0, nullptr);
        EXPECT_EQ(a.Count(), 5);
        vok::PtrArray<Tracked> b(std::move(a));  // the moved-from array deletes nothing
        EXPECT_EQ(a.Count(), 0);
        EXPECT_EQ(b.Count(), 5);
        log.clear();
    }
    // b, declared after other, is destroyed first. It deletes from the back of {null, t1, t2, t0,
    // null}, giving t0, t2, t1. Then other is destroyed, and the moved-from a deletes nothing.
    EXPECT_EQ(Ids(log), (std::vector<int>{0, 2, 1, 1}));  // `other` last, at the end of the block
}

// ---------------------------------------------------------------------------------------
// Buffer

TEST(Buffer, Construction) {
    // A size of 0 allocates no block.
    vok::Buffer<unsigned char> empty(0, 1);
    EXPECT_EQ(empty.Capacity(), 0);
    EXPECT_EQ(empty.Items(), nullptr);
    EXPECT_EQ(empty.Size(), 0);

    vok::Buffer<float> sixteen(16, 1);
    EXPECT_EQ(sixteen.Capacity(), 16);
    EXPECT_EQ(sixteen.Size(), 16);
    EXPECT_EQ(sixteen.Position(), 0);
    // GrowBy reports the step given at construction.
    EXPECT_EQ(sixteen.GrowBy(), 1);

    // A negative size is taken as 0.
    vok::Buffer<char> negative(-4, 8);
    EXPECT_EQ(negative.Size(), 0);
    EXPECT_EQ(negative.Capacity(), 0);

    unsigned char const bytes[] = {1, 2, 3, 250};
    vok::Buffer<unsigned char> copy(bytes, 4, 1);
    EXPECT_EQ(copy.Size(), 4);
    EXPECT_EQ(std::vector<unsigned char>(copy.Items(), copy.Items() + 4), std::vector<unsigned char>(bytes, bytes + 4));
    // Item past the size reads 0.
    EXPECT_EQ(copy.Item(4), 0);
    // A null source with a length gives that many zeroed elements.
    vok::Buffer<unsigned char> fromNull(nullptr, 3, 1);
    EXPECT_EQ(fromNull.Size(), 3);
    EXPECT_EQ(fromNull.Item(2), 0);
    vok::Buffer<unsigned char> noBytes(bytes, 0, 1);
    // A zero length allocates no block, even with a source.
    EXPECT_EQ(noBytes.Capacity(), 0);
}

TEST(Buffer, WritingAtAnAdvancingPosition) {
    // What a Base64 encoder does: size at least position + 1 before each write.
    vok::Buffer<char> out(0, 1);
    std::string const text = "hello, growing buffer";
    for (char c : text) {
        ASSERT_TRUE(out.EnsureSize(int64_t(out.Position()) + 1));
        out.Items()[out.Position()] = c;
        out.SetPosition(out.Position() + 1);
    }
    EXPECT_EQ(out.Size(), int(text.size()));
    EXPECT_EQ(out.Position(), int(text.size()));
    EXPECT_EQ(std::string(out.Items(), size_t(out.Size())), text);
    EXPECT_GE(out.Capacity(), out.Size());
}

TEST(Buffer, SizeRules) {
    vok::Buffer<int> b(0, 8);
    ASSERT_TRUE(b.EnsureSize(3));
    EXPECT_EQ(b.Size(), 3);
    // (3 / 8 + 1) * 8 = 8, with only the first 3 counted in the size.
    EXPECT_EQ(b.Capacity(), 8);
    EXPECT_EQ(b.Item(2), 0);  // new elements are zeroed
    b.Items()[0] = 5;
    ASSERT_TRUE(b.EnsureSize(2));  // never shrinks the size
    EXPECT_EQ(b.Size(), 3);
    // Resize lowers the size without freeing capacity.
    ASSERT_TRUE(b.Resize(1));
    EXPECT_EQ(b.Size(), 1);
    EXPECT_EQ(b.Capacity(), 8);
    ASSERT_TRUE(b.Resize(3));
    // Index 2 reads 0 after the size grows back past it.
    EXPECT_EQ(b.Item(2), 0);
    b.SetSize(100);  // never claims more than the capacity
    EXPECT_EQ(b.Size(), 8);
    // A negative size is clamped to 0.
    b.SetSize(-1);
    EXPECT_EQ(b.Size(), 0);
    ASSERT_TRUE(b.Add(4));
    int const more[] = {6, 7};
    ASSERT_TRUE(b.AddArray(more, 2));
    // Add and AddArray append after the size: first 4, then 6 and 7.
    EXPECT_EQ(b.Size(), 3);
    EXPECT_EQ(b.Item(0), 4);
    EXPECT_EQ(b.Item(2), 7);
    ASSERT_TRUE(b.AllocateStorage(2));  // the size follows a smaller block
    EXPECT_EQ(b.Size(), 2);
    EXPECT_EQ(b.Capacity(), 2);
    // A capacity of 0 frees the block and takes the size to 0.
    ASSERT_TRUE(b.AllocateStorage(0));
    EXPECT_EQ(b.Size(), 0);
    EXPECT_EQ(b.Items(), nullptr);
}

}  // namespace
