// The five response curves against their formulas at every index (evaluated here in double
// precision), their safe lookups, and their one-time, thread-safe construction.
#include "foundation/curves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <thread>
#include <vector>

namespace {

using vok::VuravidarCurve;
using Table = VuravidarCurve::LookupTable;

// Each entry ties a table to its builder and to the double-precision formula it is checked
// against.
struct Curve {
    char const* name;
    Table& table;
    void (*build)();
    double (*formula)(int i);
};

// In every formula, i / 512 maps the index onto the 0..1 input. Entries past 512 continue the
// curve.
double ExpFormula(int i) { return 1.0 - (1.0 - std::exp(-3.0 * (1.0 - i / 512.0))) * 1.0523957; }
double DbFormula(int i) {
    // Entry 0 is pinned to 0. Below v = -3.5 the slope doubles. For i = 1: v = -3.8813, bent to 2
    // x (-0.3813) - 3.5 = -4.2626, which gives 10^-2.1313 = 0.0074.
    if (i == 0) return 0.0;
    double v = (i / 512.0 - 1.0) * 3.8888888;
    if (v < -3.5) v = 2.0 * (v + 3.5) - 3.5;
    return std::pow(10.0, v / 2.0);
}
double DbAdjFormula(int i) { return std::pow(10.0, 2.0 * i / 512.0 - 1.0); }
double SqrFormula(int i) { return std::sqrt(i / 512.0); }
double SinFormula(int i) { return std::sin(i * 1.5707964 / 512.0); }

std::vector<Curve> Curves() {
    return {{"Exp", VuravidarCurve::LookupTableExp, VuravidarCurve::BuildTableExp, ExpFormula},
            {"Db", VuravidarCurve::LookupTableDb, VuravidarCurve::BuildTableDb, DbFormula},
            {"DbAdj", VuravidarCurve::LookupTableDbAdj, VuravidarCurve::BuildTableDbAdj, DbAdjFormula},
            {"Sqr", VuravidarCurve::LookupTableSqr, VuravidarCurve::BuildTableSqr, SqrFormula},
            {"Sin", VuravidarCurve::LookupTableSin, VuravidarCurve::BuildTableSin, SinFormula}};
}

// The first entry that strays from the formula by more than single-precision evaluation can
// (a few float roundings of the value and of the constants), or -1.
int FirstMismatch(Curve const& c) {
    // A table that is unbuilt or the wrong size reports entry 0 as its mismatch, so it fails
    // without reading past its storage.
    if (!c.table.IsInitialized() || c.table.Size() != VuravidarCurve::kEntries) return 0;
    for (int i = 0; i < VuravidarCurve::kEntries; ++i) {
        double const want = c.formula(i);
        // The tolerance is relative 4e-6 plus absolute 2e-7, so entries near zero, such as Exp at
        // 0, are not held to a relative bound they cannot meet.
        if (std::fabs(c.table.Items()[i] - want) > 4e-6 * std::fabs(want) + 2e-7) return i;
    }
    return -1;
}

bool MatchesFormula(Curve const& c) {
    int const i = FirstMismatch(c);
    if (i < 0) return true;
    // The message reports both the table's value and the formula's value at the first bad entry.
    ADD_FAILURE() << c.name << "[" << i << "] = " << c.table.Item(i) << ", formula gives " << c.formula(i);
    return false;
}

TEST(Curves, EveryEntryFollowsItsFormula) {
    for (auto const& c : Curves()) {
        SCOPED_TRACE(c.name);
        c.build();
        ASSERT_TRUE(c.table.IsInitialized());
        ASSERT_EQ(c.table.Size(), VuravidarCurve::kEntries);
        EXPECT_TRUE(MatchesFormula(c));
    }
}

TEST(Curves, LandmarksUsersRelyOn) {
    for (auto const& c : Curves()) c.build();
    float const* exp = VuravidarCurve::LookupTableExp.Items();
    float const* db = VuravidarCurve::LookupTableDb.Items();
    float const* adj = VuravidarCurve::LookupTableDbAdj.Items();
    EXPECT_NEAR(exp[0], 0.0f, 1e-6f);
    EXPECT_EQ(exp[512], 1.0f);
    EXPECT_NEAR(exp[256], 0.1824f, 1e-4f);
    EXPECT_NEAR(exp[511], 0.99385f, 1e-5f);
    EXPECT_EQ(db[0], 0.0f);
    EXPECT_EQ(db[512], 1.0f);
    EXPECT_NEAR(db[256], 0.1066f, 1e-4f);
    EXPECT_NEAR(db[1], 0.0074f, 1e-4f);
    // Db must rise strictly from entry 1 on; entry 0 is the pinned zero.
    for (int i = 2; i < VuravidarCurve::kEntries; ++i) ASSERT_GT(db[i], db[i - 1]) << i;
    EXPECT_NEAR(adj[0], 0.1f, 1e-7f);
    EXPECT_NEAR(adj[256], 1.0f, 1e-6f);
    EXPECT_NEAR(adj[511], 9.91f, 0.01f);
    EXPECT_NEAR(adj[512], 10.0f, 1e-5f);  // the last two entries continue the curve
    EXPECT_NEAR(adj[513], 10.09f, 0.01f);
    EXPECT_EQ(VuravidarCurve::LookupTableSqr.Items()[128], 0.5f);
    EXPECT_EQ(VuravidarCurve::LookupTableSin.Items()[512], 1.0f);
}

TEST(Curves, BuildingAgainChangesNothing) {
    VuravidarCurve::BuildTableSin();
    float const* before = VuravidarCurve::LookupTableSin.Items();
    std::vector<float> const copy(before, before + VuravidarCurve::kEntries);
    VuravidarCurve::BuildTableSin();
    // Building again must keep both the same storage and the same values, so pointers taken
    // earlier stay valid.
    EXPECT_EQ(VuravidarCurve::LookupTableSin.Items(), before);
    EXPECT_EQ(std::vector<float>(before, before + VuravidarCurve::kEntries), copy);
}

TEST(Curves, LookupsClampAndTakeNaNAsZero) {
    double const nan = std::numeric_limits<double>::quiet_NaN();
    double const inf = std::numeric_limits<double>::infinity();
    struct Case {
        double v;
        int index;
    };
    // Index scales v by 512 and clamps the result to 0..511. So 0.5 gives 256, 1.0 and above give
    // 511, NaN of either sign gives 0, and infinities go to their ends.
    Case const cases[] = {{0.0, 0},   {1.0, 511},  {1.3, 511}, {-0.2, 0},    {0.5, 256},
                          {nan, 0},   {-nan, 0},   {inf, 511}, {-inf, 0},    {1e300, 511}};
    VuravidarCurve::BuildTableDbAdj();
    for (auto const& c : cases) {
        SCOPED_TRACE(c.v);
        EXPECT_EQ(VuravidarCurve::Index(c.v), c.index);
        // Lookup must return exactly the entry that Index selects.
        EXPECT_EQ(VuravidarCurve::LookupTableDbAdj.Lookup(c.v), VuravidarCurve::LookupTableDbAdj.Items()[c.index]);
    }
}

// In a fresh process (the threadsafe death-test style runs this test alone in a new copy of the
// program), eight threads ask for every table at the same moment: each must come back to a
// complete table, built once.
TEST(Curves, FirstUseFromManyThreadsSeesCompleteTables) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::vector<Curve> const curves = Curves();
            for (auto const& c : curves)
                if (c.table.IsInitialized()) std::exit(2);  // not a first use after all
            std::vector<int> good(8, 0);
            std::vector<std::thread> threads;
            for (int t = 0; t < 8; ++t) {
                // Thread t starts at table t % 5, so all five tables get first calls from several
                // threads at once.
                threads.emplace_back([&curves, &good, t] {
                    bool ok = true;
                    for (int k = 0; k < 5; ++k) {
                        Curve const& c = curves[size_t((k + t) % 5)];
                        c.build();
                        // The whole table is checked as soon as build returns. A build that
                        // returned before another thread finished writing would fail here.
                        ok = ok && FirstMismatch(c) < 0;
                    }
                    // Each thread writes only its own slot, and join makes those writes visible
                    // before the main thread reads them.
                    good[size_t(t)] = ok;
                });
            }
            for (auto& th : threads) th.join();
            bool all = true;
            for (int g : good) all = all && g;
            std::exit(all ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
