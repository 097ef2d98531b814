/*
 * Exercises the reference counting of foundation/refobject.h: direct AddRef and Release,
 * QueryInterface, RefPtr assignment and moves, and RefObjArray, which holds one reference per
 * non-null entry. The counted type Table bumps a shared atomic counter in its destructor. Given a
 * log, it also records its id and the registry's count at that moment, so tests can check when
 * releases delete and in what order. The last test drives the counts from eight threads to show
 * that no update is lost and that a single release deletes.
 */
#include "foundation/refobject.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Counts its deletions and records, when deleted, its id and the registry's count.
struct Table : vok::RefObject {
    explicit Table(int id, std::vector<int>* log = nullptr, vok::RefObjArray<Table> const* registry = nullptr)
        : id(id), log(log), registry(registry) {}
    // With a registry, the logged value is id * 100 + entries left, so table 9 deleted while 6
    // entries remain logs 906.
    ~Table() override {
        ++deleted;
        if (log) log->push_back(registry ? id * 100 + registry->Count() : id);
    }
    int id;
    std::vector<int>* log;
    vok::RefObjArray<Table> const* registry;
    // Atomic because worker threads delete in the threaded test; SetUp resets it before each test.
    static inline std::atomic<int> deleted{0};
};

class RefObjectTest : public ::testing::Test {
protected:
    void SetUp() override { Table::deleted = 0; }
};

TEST_F(RefObjectTest, ReleaseWithoutAddRefDeletes) {
    auto* t = new Table(1);
    EXPECT_EQ(t->RefCount(), 0);
    // A new object starts at 0; Release without an AddRef takes it to -1 and still deletes it.
    EXPECT_EQ(t->Release(), -1);
    EXPECT_EQ(Table::deleted, 1);

    t = new Table(2);
    EXPECT_EQ(t->AddRef(), 1);
    EXPECT_EQ(t->AddRef(), 2);
    EXPECT_EQ(t->Release(), 1);
    EXPECT_EQ(Table::deleted, 0 + 1);
    EXPECT_EQ(t->Release(), 0);
    EXPECT_EQ(Table::deleted, 2);
}

TEST_F(RefObjectTest, QueryInterface) {
    vok::RefPtr<Table> t(new Table(1));
    ASSERT_EQ(t->RefCount(), 1);
    EXPECT_EQ(t->GetObjectId(), vok::kRefObjectId);

    vok::RefObjectId const others[] = {
        {{0, 0, 0}}, {{0, 0xC0000000u, 0}}, {{1, 0xC0000000u, 0x46000000u}}, {{0, 0xC0000000u, 0x46000001u}},
        {{0x46000000u, 0xC0000000u, 0}},
    };
    for (auto const& id : others) {
        SCOPED_TRACE(id.words[0] * 3 + id.words[2]);
        // out starts non-null so the test can see a refused query clear it.
        vok::RefObject* out = t.Get();
        EXPECT_EQ(t->QueryInterface(id, &out), vok::kRefNoInterface);
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(t->RefCount(), 1);
    }
    EXPECT_EQ(vok::kRefNoInterface, int32_t(0x80000004u));

    vok::RefObject* out = nullptr;
    EXPECT_EQ(t->QueryInterface(vok::kRefObjectId, &out), vok::kRefOk);
    EXPECT_EQ(out, t.Get());
    EXPECT_EQ(t->RefCount(), 2);
    out->Release();
    // A null out pointer is refused, and no reference is taken.
    EXPECT_EQ(t->QueryInterface(vok::kRefObjectId, nullptr), vok::kRefNoInterface);
    EXPECT_EQ(t->RefCount(), 1);
}

TEST_F(RefObjectTest, RefPtrAssignments) {
    auto* a = new Table(1);
    auto* b = new Table(2);
    {
        vok::RefPtr<Table> p(a);
        vok::RefPtr<Table> q;
        EXPECT_FALSE(q);
        vok::RefPtr<Table> const& same = p;
        p = same;  // self-assignment: no count changes
        EXPECT_EQ(a->RefCount(), 1);
        p = a;  // the same object through a plain pointer: taken before dropped
        EXPECT_EQ(a->RefCount(), 1);
        // Reassigning p its own raw pointer must keep a alive, since p holds a's only reference.
        p = p.Get();
        EXPECT_EQ(Table::deleted, 0);

        q = p;
        EXPECT_EQ(a->RefCount(), 2);
        q = b;
        EXPECT_EQ(a->RefCount(), 1);
        EXPECT_EQ(b->RefCount(), 1);
        p = q;  // drops a's last reference
        EXPECT_EQ(Table::deleted, 1);
        EXPECT_EQ(b->RefCount(), 2);

        // Moving leaves q empty and takes over its reference, so b's count stays at 2.
        vok::RefPtr<Table> r(std::move(q));
        EXPECT_FALSE(q);
        EXPECT_EQ(b->RefCount(), 2);
        r = nullptr;
        EXPECT_EQ(b->RefCount(), 1);
        EXPECT_EQ((*p).id, 2);
    }
    EXPECT_EQ(Table::deleted, 2);
}

// The registry life cycle of a shared table: each bound instance holds one reference and the
// registry one; the instance whose release leaves the count at 1 removes the entry.
struct Instance {
    // Static so every Instance shares the registry the test installs; the test sets it back to
    // null at the end.
    static inline vok::RefObjArray<Table>* registry = nullptr;
    Table* table = nullptr;

    // Shares an existing table with a matching id. Otherwise it creates one whose count ends at 2:
    // one from this instance's AddRef and one taken by Add.
    void Bind(int id) {
        for (int i = 0; i < registry->Count(); ++i) {
            if (registry->Item(i)->id == id) {
                table = registry->Item(i);
                table->AddRef();
                return;
            }
        }
        table = new Table(id);
        table->AddRef();
        ASSERT_TRUE(registry->Add(table));
    }
    void Unbind() {
        // Release returns the new count. A result of 1 means only the registry's reference is
        // left, and RemoveObject drops it, which deletes the table.
        if (table->Release() == 1) registry->RemoveObject(table);
        table = nullptr;
    }
};

TEST_F(RefObjectTest, RegistryLifeCycle) {
    vok::RefObjArray<Table> registry;
    Instance::registry = &registry;
    Instance one, two, three;
    one.Bind(7);
    EXPECT_EQ(one.table->RefCount(), 2);
    two.Bind(7);
    three.Bind(9);
    EXPECT_EQ(registry.Count(), 2);
    EXPECT_EQ(one.table, two.table);
    EXPECT_EQ(one.table->RefCount(), 3);

    Table stranger(5);
    registry.RemoveObject(&stranger);  // not held: nothing, nothing released
    EXPECT_EQ(registry.Count(), 2);
    // The count staying at 0 shows RemoveObject released nothing it does not hold; a Release here
    // would delete a stack object.
    EXPECT_EQ(stranger.RefCount(), 0);

    one.Unbind();
    EXPECT_EQ(registry.Count(), 2);
    EXPECT_EQ(Table::deleted, 0);
    two.Unbind();
    EXPECT_EQ(registry.Count(), 1);
    EXPECT_EQ(Table::deleted, 1);
    EXPECT_EQ(registry[0]->id, 9);
    // Indexing past Count reads nullptr.
    EXPECT_EQ(registry[1], nullptr);
    three.Unbind();
    EXPECT_EQ(registry.Count(), 0);
    // Removing the last entry frees the block.
    EXPECT_EQ(registry.Capacity(), 0);
    EXPECT_EQ(Table::deleted, 2);
    Instance::registry = nullptr;
}

TEST_F(RefObjectTest, RegistryRemoveAndClearOrder) {
    std::vector<int> log;
    {
        vok::RefObjArray<Table> registry;
        // Nine Adds grow the capacity in steps of 8 up to 16, and the null tenth entry still fits.
        for (int i = 1; i <= 9; ++i) registry.Add(new Table(i, &log, &registry));
        registry.Add(nullptr);  // a null entry is released by nobody
        ASSERT_EQ(registry.Capacity(), 16);
        vok::RefPtr<Table> kept(registry[3]);
        registry.Remove(3);  // the registry's reference goes, the object stays with `kept`
        EXPECT_TRUE(log.empty());
        EXPECT_EQ(kept->RefCount(), 1);
        // Indexes outside 0..Count-1 change nothing.
        registry.Remove(-1);
        registry.Remove(registry.Count());
        registry.Remove(0);  // 8 left in 16 (8 * 2 == 16): no shrink
        // Table 1 was deleted with 8 entries left, so it logs 108.
        EXPECT_EQ(log, (std::vector<int>{1 * 100 + 8}));
        EXPECT_EQ(registry.Capacity(), 16);
        registry.Remove(registry.Count() - 1);  // the null entry; 7 left: shrinks to 8
        EXPECT_EQ(registry.Capacity(), 8);
        log.clear();
        registry.Clear();  // last entry first, the count already decreased
        // After the removals, tables 2, 3, 5, 6, 7, 8 and 9 are left. Each logs the count after
        // its own removal, from 6 for table 9 down to 0 for table 2.
        EXPECT_EQ(log, (std::vector<int>{906, 805, 704, 603, 502, 301, 200}));
        EXPECT_EQ(registry.Capacity(), 0);
        registry.Add(kept.Get());
        EXPECT_EQ(kept->RefCount(), 2);
        log.clear();
    }
    // `kept` went first; the registry's destructor then released the last reference.
    EXPECT_EQ(log, (std::vector<int>{400}));
    // All nine tables are gone: eight through the registry, and table 4 when kept and then the
    // registry left scope.
    EXPECT_EQ(Table::deleted, 9);
}

TEST_F(RefObjectTest, CountsChangeAtomicallyAcrossThreads) {
    constexpr int kThreads = 8;
    constexpr int kRounds = 50000;
    auto* t = new Table(1);
    t->AddRef();
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        // Each round takes and drops two references, one plain and one through RefPtr. The AddRef
        // above keeps the count at 1 or more, so a lost update shows up as a wrong final count or
        // an early deletion.
        threads.emplace_back([t] {
            for (int r = 0; r < kRounds; ++r) {
                t->AddRef();
                vok::RefPtr<Table> p(t);
                p = nullptr;
                t->Release();
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(t->RefCount(), 1);
    EXPECT_EQ(Table::deleted, 0);

    // Every thread drops one of the references at once: the object goes exactly once.
    for (int i = 1; i < kThreads; ++i) t->AddRef();
    ASSERT_EQ(t->RefCount(), kThreads);
    std::atomic<bool> go{false};
    std::atomic<int> zeros{0};
    threads.clear();
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&] {
            while (!go.load()) std::this_thread::yield();
            // Only the Release that returns 0 has deleted; counting those checks that exactly one
            // thread saw the last reference.
            if (t->Release() == 0) ++zeros;
        });
    }
    go = true;
    for (auto& th : threads) th.join();
    EXPECT_EQ(zeros, 1);
    EXPECT_EQ(Table::deleted, 1);
}

}  // namespace
