/*
 * Tests vok::ByteBuffer's typed puts and gets: ints, floats, bools, text units and four-byte
 * markers, singly and as arrays, in both byte orders. Helpers write one value into a fresh empty
 * buffer and copy out its bytes, so expectations compare whole byte images. Hex turns those images
 * into strings that can be matched against python's struct output from vokt::RunPython. Later
 * cases pin down how the size grows for writes at or past the end, that puts never move the
 * cursor, and that bad offsets, counts or null arrays are refused or read as zero while the output
 * is left untouched.
 */
#include "foundation/bytebuffer.h"

#include "foundation/string.h"
#include "pyjudge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Copies only the first Size() bytes, so spare capacity never shows up in a comparison.
Bytes Contents(vok::ByteBuffer const& b) { return Bytes(b.Items(), b.Items() + b.Size()); }

std::string Hex(Bytes const& bytes) {
    // The FloatImagesMatchPythonStruct test compares this text with python's bytes.hex(), so it
    // relies on plain hex digits with no separators.
    return static_cast<char const*>(vok::String::CreateHexString(bytes.data(), int(bytes.size()), 0));
}

// Returns exactly the four bytes PutFloat writes at offset 0 in the given order.
Bytes PutFloatBytes(float v, int order) {
    vok::ByteBuffer b(0, 1);
    b.SetByteOrder(order);
    b.PutFloat(0, v);
    return Contents(b);
}

// Does the same through PutFloatArray with a count of one. Its image differs from PutFloat's only
// for negative zero.
Bytes PutFloatArrayBytes(float v, int order) {
    vok::ByteBuffer b(0, 1);
    b.SetByteOrder(order);
    EXPECT_TRUE(b.PutFloatArray(0, &v, 1));
    return Contents(b);
}

// ---------------------------------------------------------------------------------------
// Byte orders

TEST(ByteBuffer, IntsAndMarkersInBothByteOrders) {
    // Each case pairs a byte order with the bytes that 0x01020304 must produce in it.
    struct Case { int order; Bytes intBytes; };
    Case const cases[] = {
        {vok::ByteBuffer::kLittleEndian, {0x04, 0x03, 0x02, 0x01}},
        {vok::ByteBuffer::kBigEndian, {0x01, 0x02, 0x03, 0x04}},
        {7, {0x01, 0x02, 0x03, 0x04}},  // any order but 0 is big-endian
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.order);
        vok::ByteBuffer b(0, 1);
        b.SetByteOrder(c.order);
        b.PutInt(0, 0x01020304);
        EXPECT_EQ(Contents(b), c.intBytes);
        EXPECT_EQ(b.GetInt(0), 0x01020304);
        // A negative value checks that the sign survives when the bytes are put back together.
        b.PutInt(0, -2);
        EXPECT_EQ(b.GetInt(0), -2);
        // Markers are written in reading order whatever the byte order.
        b.PutMarker4(4, 0x59415241);
        EXPECT_EQ(Bytes(b.Items() + 4, b.Items() + 8), (Bytes{'A', 'R', 'A', 'Y'}));
        // The marker at offset 4 starts exactly at the old size, so it grows the buffer from 4 to
        // 8.
        EXPECT_EQ(b.Size(), 8);
    }
}

TEST(ByteBuffer, TextUnitsAreTheLow16BitsInTheByteOrder) {
    vok::ByteBuffer b(0, 1);
    // The third unit does not fit in 16 bits, so only its low half 0xF600 is stored.
    wchar_t const text[] = {L'A', L'B', wchar_t(0x1F600)};
    ASSERT_TRUE(b.PutText(0, text, 3));
    // With the default order each unit is written low byte first, so 0xF600 becomes 00 F6.
    EXPECT_EQ(Contents(b), (Bytes{0x41, 0x00, 0x42, 0x00, 0x00, 0xF6}));
    wchar_t back[3] = {};
    ASSERT_TRUE(b.GetText(0, back, 3));
    EXPECT_EQ(back[0], L'A');
    EXPECT_EQ(back[2], wchar_t(0xF600));  // zero-extended unit, not the original character

    vok::ByteBuffer big(0, 1);
    big.SetByteOrder(vok::ByteBuffer::kBigEndian);
    ASSERT_TRUE(big.PutText(0, text, 2));
    EXPECT_EQ(Contents(big), (Bytes{0x00, 0x41, 0x00, 0x42}));
}

// ---------------------------------------------------------------------------------------
// Float images

TEST(ByteBuffer, FloatImagesOfTheListedValues) {
    // Order 0 is little-endian, so each image lists its least significant byte first.
    EXPECT_EQ(PutFloatBytes(1.0f, 0), (Bytes{0x00, 0x00, 0x80, 0x3F}));
    EXPECT_EQ(PutFloatBytes(-2.5f, 0), (Bytes{0x00, 0x00, 0x20, 0xC0}));
    EXPECT_EQ(PutFloatBytes(1e10f, 0), (Bytes{0xF9, 0x02, 0x15, 0x50}));
    EXPECT_EQ(PutFloatBytes(-0.0f, 0), (Bytes{0x00, 0x00, 0x00, 0x00}));  // the sign of a zero is dropped

    struct Case { Bytes image; float value; };
    Case const reads[] = {
        {{0x00, 0x00, 0x80, 0x3F}, 1.0f}, {{0xF9, 0x02, 0x15, 0x50}, 1e10f},
        {{0x3F, 0xED, 0xA4, 0x2F}, 3e-10f}, {{0x00, 0x00, 0x00, 0x80}, 0.0f},
    };
    for (auto const& c : reads) {
        SCOPED_TRACE(Hex(c.image));
        // The buffer wraps the four image bytes and reads them in the default little-endian order.
        vok::ByteBuffer b(c.image.data(), 4, 1);
        float const v = b.GetFloat(0);
        // Bits are compared rather than floats, because float equality would treat -0 and +0 as
        // equal.
        EXPECT_EQ(std::bit_cast<uint32_t>(v), std::bit_cast<uint32_t>(c.value));  // +0 for 00 00 00 80
    }
}

// Every image PutFloat and PutFloatArray write matches python's struct.pack in both byte
// orders (but for PutFloat's zero sign), and GetFloat / GetFloatArray read the value back.
TEST(ByteBuffer, FloatImagesMatchPythonStruct) {
    // Covers normal values, both zeros, the extremes, subnormals, both infinities and NaN.
    float const values[] = {
        1.0f, -2.5f, 1e10f, 3e-10f, 0.1f, -123456.789f, 0.0f, -0.0f,
        std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
        std::numeric_limits<float>::min(),                       // smallest normal
        std::numeric_limits<float>::denorm_min(), -1e-40f,       // subnormals
        std::bit_cast<float>(0x007FFFFFu),                       // largest subnormal
        std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
        std::numeric_limits<float>::quiet_NaN(),
    };
    std::vector<std::string> args;
    // The script parses each argument with float.fromhex, or with float() for inf, -inf and nan,
    // so every value reaches python without decimal rounding.
    for (float v : values) args.push_back(vokt::ExactText(v));
    vokt::CommandResult const judged = vokt::RunPython(
        "import struct, sys\n"
        "for t in sys.argv[1:]:\n"
        "    v = float(t) if t in ('inf', '-inf', 'nan') else float.fromhex(t)\n"
        "    print(struct.pack('<f', v).hex(), struct.pack('>f', v).hex())\n",
        args);
    // If python did not run, the test stops here instead of comparing against empty output.
    ASSERT_EQ(judged.status, 0) << "the judge " << vokt::kPython << " (struct) did not run";
    std::istringstream lines(judged.out);
    for (float v : values) {
        SCOPED_TRACE(vokt::ExactText(v));
        std::string little, big;
        // The script prints one line per argument, in argument order: the little-endian image,
        // then the big-endian one.
        ASSERT_TRUE(lines >> little >> big);
        // PutFloat writes negative zero as the all-zero image, so this is the one value whose
        // expectation departs from struct.pack.
        bool const negativeZero = v == 0.0f && std::signbit(v);
        EXPECT_EQ(Hex(PutFloatBytes(v, 0)), negativeZero ? "00000000" : little);
        EXPECT_EQ(Hex(PutFloatBytes(v, 1)), negativeZero ? "00000000" : big);
        EXPECT_EQ(Hex(PutFloatArrayBytes(v, 0)), little);
        EXPECT_EQ(Hex(PutFloatArrayBytes(v, 1)), big);

        for (int order : {0, 1}) {
            vok::ByteBuffer b(0, 1);
            b.SetByteOrder(order);
            b.PutFloat(0, v);
            // The array form goes at offset 4, so one buffer holds both writes. Reading it back
            // must reproduce every bit, NaN included.
            b.PutFloatArray(4, &v, 1);
            float back = 0;
            ASSERT_TRUE(b.GetFloatArray(4, &back, 1));
            EXPECT_EQ(std::bit_cast<uint32_t>(back), std::bit_cast<uint32_t>(v));
            EXPECT_EQ(std::bit_cast<uint32_t>(b.GetFloat(0)), negativeZero ? 0u : std::bit_cast<uint32_t>(v));
        }
    }
}

// ---------------------------------------------------------------------------------------
// Size and cursor

TEST(ByteBuffer, PutsInsideTheSizeKeepItAndPutsAtTheEndGrowIt) {
    // The buffer starts with a size of 16. Position 3 is set so the last check can show that puts
    // leave it alone.
    vok::ByteBuffer b(16, 1);
    b.SetPosition(3);
    // These four ints lie wholly inside the size, so it stays 16.
    for (int offset : {0, 4, 8, 12}) b.PutInt(offset, offset);
    EXPECT_EQ(b.Size(), 16);
    // A put starting exactly at the size grows it by the 4 bytes written.
    b.PutInt(16, 16);
    EXPECT_EQ(b.Size(), 20);
    b.PutBool(20, true);
    // A bool inside the buffer leaves the size at 21.
    b.PutBool(0, true);
    EXPECT_EQ(b.Size(), 21);
    EXPECT_EQ(b.Items()[20], 1);
    EXPECT_EQ(b.Position(), 3);  // the buffer never moves the cursor
}

TEST(ByteBuffer, APutCountsOnlyTheBytesItWroteAndNeverLeavesAGap) {
    // Starting inside and running past the end: size = offset + k, not size + k.
    vok::ByteBuffer b(6, 1);
    // The size is 6 and the int covers bytes 4 to 7, so the new size is 4 + 4 = 8.
    b.PutInt(4, 0x01020304);
    EXPECT_EQ(b.Size(), 8);
    float const values[] = {1, 2, 3};
    // Three floats from offset 4 end at byte 16, which becomes the new size.
    ASSERT_TRUE(b.PutFloatArray(4, values, 3));
    EXPECT_EQ(b.Size(), 16);

    // Starting beyond the end: the bytes between are zero and counted.
    vok::ByteBuffer gap(4, 1);
    // Filling with 0xAA keeps the original bytes apart from the zeroed gap at bytes 4 to 7.
    std::fill(gap.Items(), gap.Items() + 4, 0xAA);
    gap.PutInt(8, -1);
    EXPECT_EQ(Contents(gap), (Bytes{0xAA, 0xAA, 0xAA, 0xAA, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST(ByteBuffer, ArrayFormsRoundTripAndRefuseEmptyOrInvalidRequests) {
    vok::ByteBuffer b(0, 1);
    int const ints[] = {1, -2, 0x7FFFFFFF};
    bool const bools[] = {true, false, true};
    // Three ints fill bytes 0 to 11. The bools take one byte each from offset 12, giving a size of
    // 15.
    ASSERT_TRUE(b.PutIntArray(0, ints, 3));
    ASSERT_TRUE(b.PutBoolArray(12, bools, 3));
    EXPECT_EQ(b.Size(), 15);
    // true is stored as 1 and false as 0.
    EXPECT_EQ(Bytes(b.Items() + 12, b.Items() + 15), (Bytes{1, 0, 1}));
    int back[3] = {};
    ASSERT_TRUE(b.GetIntArray(0, back, 3));
    EXPECT_EQ(std::vector<int>(back, back + 3), std::vector<int>(ints, ints + 3));

    // n < 1, a null array or a negative offset: false and nothing changes.
    wchar_t text[2] = {L'x', L'y'};
    float f = 1;
    EXPECT_FALSE(b.PutIntArray(0, ints, 0));
    EXPECT_FALSE(b.PutIntArray(15, ints, -1));
    EXPECT_FALSE(b.PutFloatArray(15, nullptr, 1));
    EXPECT_FALSE(b.PutBoolArray(-1, bools, 1));
    EXPECT_FALSE(b.PutText(15, text, 0));
    EXPECT_FALSE(b.PutFloatArray(15, &f, 0x40000000));  // 4 GiB: beyond any block
    // Single-value puts at negative offsets write nothing and report nothing.
    b.PutInt(-4, 1);
    b.PutFloat(-1, 1);
    b.PutMarker4(-8, 1);
    EXPECT_EQ(b.Size(), 15);
    // Bytes 0 to 3 still hold ints[0] in little-endian order, so none of the refused calls above
    // wrote anything.
    EXPECT_EQ(Bytes(b.Items(), b.Items() + 4), (Bytes{1, 0, 0, 0}));
}

TEST(ByteBuffer, GetsPastTheEndReadNothing) {
    unsigned char const data[] = {1, 0, 0, 0, 2, 0, 0};
    // Seven bytes give one whole int at offset 0 and only three bytes from offset 4.
    vok::ByteBuffer b(data, 7, 1);
    EXPECT_EQ(b.GetInt(0), 1);
    EXPECT_EQ(b.GetInt(4), 0);   // 3 bytes left
    // A negative offset reads as 0, not as an error.
    EXPECT_EQ(b.GetInt(-1), 0);
    EXPECT_EQ(b.GetFloat(4), 0.0f);
    // An offset near the int maximum must still count as out of range, which it would not if
    // offset + 4 wrapped.
    EXPECT_EQ(b.GetInt(0x7FFFFFFE), 0);

    int ints[2] = {-5, -5};
    float floats[1] = {-5};
    wchar_t text[4] = {L'z', L'z', L'z', L'z'};
    // Two ints need 8 bytes but only 7 exist, so the whole read fails.
    EXPECT_FALSE(b.GetIntArray(0, ints, 2));
    EXPECT_FALSE(b.GetIntArray(0, ints, 0));
    EXPECT_FALSE(b.GetFloatArray(4, floats, 1));
    // Four text units need 8 bytes, one more than the buffer holds.
    EXPECT_FALSE(b.GetText(0, text, 4));
    EXPECT_FALSE(b.GetText(6, text, 0x7FFFFFFF));  // n * 2 does not wrap
    EXPECT_FALSE(b.GetText(-2, text, 1));
    // Every failed array read left its destination exactly as it was.
    EXPECT_EQ(ints[0], -5);
    EXPECT_EQ(floats[0], -5);
    EXPECT_EQ(text[0], L'z');
    // One unit at offset 4 reads bytes 02 00, giving the value 2.
    EXPECT_TRUE(b.GetText(4, text, 1));
    EXPECT_EQ(text[0], L'\x02');

    // A default-constructed buffer has no bytes, so every read returns 0 or false.
    vok::ByteBuffer empty;
    EXPECT_EQ(empty.GetInt(0), 0);
    EXPECT_FALSE(empty.GetIntArray(0, ints, 1));
}

}  // namespace
