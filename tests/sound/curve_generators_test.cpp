// Curve generators: each type's 512 points against the curve tables, the type limits, the blob
// layout, and one send per distinct curve.
#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "modules/types/curveblobs.h"
#include "foundation/curves.h"
#include "modules/sound/curve_generators.h"
#include "support/hosts.h"

namespace {

using enum SemCurveMode::Pin;
using Curve = vok::VuravidarCurve;

// Bit patterns rather than floats, so the comparisons are exact and tell −0 from +0, which float
// equality would not.
std::vector<uint32_t> Bits(float const* v, int n) {
    std::vector<uint32_t> bits;
    for (int i = 0; i < n; ++i) bits.push_back(std::bit_cast<uint32_t>(v[i]));
    return bits;
}

// Fails the current test when the blob cannot be read, then returns the bits of the decoded
// points.
std::vector<uint32_t> Decoded(MpBlob const& blob) {
    vok::Buffer<float> values;
    EXPECT_TRUE(BlobCurve::Read(blob, &values));
    return Bits(values.Items(), values.Size());
}

// Entries 0 .. 511 of a table, built first.
std::vector<uint32_t> TableEntries(void (*build)(), Curve::LookupTable const& table) {
    // The table is filled by its builder, so build must run before the entries are read.
    build();
    return Bits(table.Items(), vok::kCurvePoints);
}

TEST(CurveGenerators, EachTypeCopiesItsTableEntriesBitForBit) {
    std::vector<float> ramp;
    // The reference ramp is k/512 (0.001953125 is 1/512), so the last of the 512 points is
    // 511/512.
    for (int k = 0; k < vok::kCurvePoints; ++k) ramp.push_back(float(k) * 0.001953125f);
    std::vector<uint32_t> const linear = Bits(ramp.data(), vok::kCurvePoints);
    std::vector<uint32_t> const sqrt = TableEntries(&Curve::BuildTableSqr, Curve::LookupTableSqr);
    struct Case {
        int32_t type;
        std::vector<uint32_t> points;
    };
    // Types 0 to 4 each have their own curve; the type numbers above 4 in these cases (5, 7 and
    // INT_MAX) must give the square-root table and the negative ones the linear ramp.
    Case const cases[] = {
        {0, linear},
        {1, TableEntries(&Curve::BuildTableExp, Curve::LookupTableExp)},
        {2, TableEntries(&Curve::BuildTableDb, Curve::LookupTableDb)},
        {3, TableEntries(&Curve::BuildTableDbAdj, Curve::LookupTableDbAdj)},
        {4, TableEntries(&Curve::BuildTableSin, Curve::LookupTableSin)},
        {5, sqrt},
        {7, sqrt},
        {INT_MAX, sqrt},
        {-3, linear},
        {INT_MIN, linear},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.type);
        auto host = vokt::Gui(L"VokCurveMode", {.echo = true});
        host.set(kCurveType, c.type);
        std::vector<MpBlob> const sent = host.transmitted<MpBlob>(kCurve);
        ASSERT_EQ(sent.size(), 1u);
        // 2060 bytes is a 12-byte header plus 512 floats of 4 bytes each (2048).
        ASSERT_EQ(sent[0].getSize(), 2060);
        unsigned char const* bytes = sent[0].getData();
        EXPECT_EQ(std::string(reinterpret_cast<char const*>(bytes), 4), "CRVE");
        // The header's second and third words are read as little-endian 32-bit integers; the third
        // is the point count, 512.
        EXPECT_EQ(bytes[4] | bytes[5] << 8 | bytes[6] << 16 | bytes[7] << 24, 8);
        EXPECT_EQ(bytes[8] | bytes[9] << 8 | bytes[10] << 16 | bytes[11] << 24, 512);
        EXPECT_EQ(Decoded(sent[0]), c.points);
        // The transmitted blob must also equal what BuildCurveToBlob builds for the same type,
        // whatever the type clamps to.
        EXPECT_EQ(sent[0], vok::BuildCurveToBlob(c.type));
    }
}

TEST(CurveGenerators, TheCurvesKeepTheirQuirkyEnds) {
    float v[vok::kCurvePoints];
    vok::BuildCurve(vok::kCurveLinear, v);
    EXPECT_EQ(v[511], 0.998046875f);  // the ramp never reaches 1
    vok::BuildCurve(vok::kCurveDbAdj, v);
    // 10^(2·0/512 − 1) = 0.1, the first point of the same formula as the last.
    EXPECT_FLOAT_EQ(v[0], 0.1f);
    EXPECT_NEAR(v[511], 9.91f, 0.01f);  // 10^(2 x 511/512 - 1)
    vok::BuildCurve(vok::kCurveDb, v);
    EXPECT_EQ(v[0], 0.0f);
}

// A blob is sent only when the resulting curve changes: a repeated type, or a different type that
// clamps to the curve already sent, sends nothing.
TEST(CurveGenerators, TheModeSendsOncePerDistinctCurve) {
    auto host = vokt::Gui(L"VokCurveMode", {.echo = true});
    for (int32_t type : {2, 2, 3, 9, 5, 2, -1, 0}) host.set(kCurveType, type);
    std::vector<MpBlob> const sent = host.transmitted<MpBlob>(kCurve);
    // 2, 3, 9 (square root), 5 (the same), 2, -1 (the ramp), 0 (the same).
    ASSERT_EQ(sent.size(), 5u);
    EXPECT_EQ(sent[0], vok::BuildCurveToBlob(2));
    EXPECT_EQ(sent[1], vok::BuildCurveToBlob(3));
    EXPECT_EQ(sent[2], vok::BuildCurveToBlob(5));
    EXPECT_EQ(sent[3], vok::BuildCurveToBlob(2));
    EXPECT_EQ(sent[4], vok::BuildCurveToBlob(0));
}

}  // namespace
