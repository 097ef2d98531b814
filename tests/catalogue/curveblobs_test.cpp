// Curve, waveform and wave-shape blobs: byte images against python's struct module, the wave
// shape's extra entries, the byte-buffer cursor, and forged blobs that must leave the float
// buffer exactly as it was.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "blobjudge.h"
#include "modules/types/curveblobs.h"

namespace {

using namespace blobt;

// Builds a float buffer holding the given values, so each test starts from known contents.
vok::Buffer<float> BufferOf(std::vector<float> const& values) {
    return vok::Buffer<float>(values.data(), int(values.size()), 8);
}

// Compares bit patterns rather than floats, so that 0.0 and -0.0 differ and NaNs compare by their
// payloads, which float equality cannot do.
std::vector<uint32_t> Images(vok::Buffer<float> const& b) {
    std::vector<uint32_t> out;
    for (int i = 0; i < b.Size(); ++i) out.push_back(std::bit_cast<uint32_t>(b.Items()[i]));
    return out;
}
std::vector<uint32_t> Images(std::vector<float> const& v) {
    std::vector<uint32_t> out;
    for (float f : v) out.push_back(std::bit_cast<uint32_t>(f));
    return out;
}

// The three kinds side by side, for tests that hold for each.
struct Kind {
    char const* tag;
    // The number of entries the reader adds beyond the blob's count: a read buffer's size is the
    // count plus this value, 2 for the wave shape.
    int extra;
    // The two Create overloads; the pointer types here choose which one KindOf takes.
    MpBlob (*create)(float const*, int);
    MpBlob (*createFromBuffer)(vok::Buffer<float> const*);
    bool (*write)(vok::ByteBuffer&, float const*, int);
    bool (*read)(MpBlob const&, vok::Buffer<float>*);
    // The cursor form reads at the byte buffer's position.
    bool (*readAt)(vok::ByteBuffer&, vok::Buffer<float>*);
};
// Taking the address of the overloaded Create and Read resolves against the field types of Kind,
// so one template fills both forms of each.
template <typename C>
Kind KindOf(char const* tag, int extra) {
    return {tag, extra, &C::Create, &C::Create, &C::Write, &C::Read, &C::Read};
}
std::vector<Kind> const kKinds = {KindOf<BlobCurve>("CRVE", 0), KindOf<BlobWaveform>("WAVE", 0),
                                  KindOf<BlobWaveshape>("WSHP", 2)};

// Tag, the little-endian word 8, then the count: Header("CRVE", 0) gives 43525645 08000000
// 00000000, the 12 bytes the empty curve test expects.
Bytes Header(char const* tag, int32_t n) { return Cat({Chars(tag), Le32(8), Le32(uint32_t(n))}); }

TEST(CurveBlobs, ByteImagesMatchPythonStructBothWays) {
    // Each float's own four bytes, the sign of a zero and NaN payloads included.
    std::vector<float> const values = {0.0f, -0.0f, 1.0f, -0.5f, 1e-7f, std::numeric_limits<float>::max(),
                                       std::numeric_limits<float>::denorm_min(), kInf, -kInf,
                                       std::numeric_limits<float>::quiet_NaN()};
    std::vector<std::string> cases;
    for (auto const& k : kKinds) {
        cases.push_back(blobt::JudgeCase(k.tag, 0, "[]"));
        cases.push_back(blobt::JudgeCase(k.tag, 0, blobt::Json(values)));
    }
    std::vector<std::string> lines;
    BLOBT_PACK_WITH_PYTHON(cases, lines);

    for (size_t i = 0; i < kKinds.size(); ++i) {
        Kind const& k = kKinds[i];
        SCOPED_TRACE(k.tag);
        EXPECT_EQ(blobt::Hex(k.create(nullptr, 0)), lines[2 * i]);
        EXPECT_EQ(blobt::Hex(k.create(values.data(), int(values.size()))), lines[2 * i + 1]);

        // The buffer starts with one value, so the size check shows that the read replaced the old
        // contents rather than appending to them.
        vok::Buffer<float> read = BufferOf({5.0f});
        ASSERT_TRUE(k.read(Blob(blobt::FromHex(lines[2 * i + 1])), &read));
        ASSERT_EQ(read.Size(), int(values.size()) + k.extra);
        std::vector<uint32_t> got = Images(read);
        // Drops the extra entries before comparing, since they are not part of the sent values.
        got.resize(values.size());
        EXPECT_EQ(got, Images(values));
    }
}

// A count of zero still makes a 12-byte header; reading it succeeds and empties a buffer that held
// two values.
TEST(CurveBlobs, EmptyCurve) {
    MpBlob const blob = BlobCurve::Create(nullptr, 0);
    EXPECT_EQ(blobt::Hex(blob), "43525645" "08000000" "00000000");
    vok::Buffer<float> buffer = BufferOf({1.0f, 2.0f});
    EXPECT_TRUE(BlobCurve::Read(blob, &buffer));
    EXPECT_EQ(buffer.Size(), 0);
}

TEST(CurveBlobs, WaveShapeCarriesAllButTheTwoExtraEntries) {
    std::vector<float> shape(512);
    for (int i = 0; i < 512; ++i) shape[size_t(i)] = float(i) / 512.0f - 0.5f;
    vok::Buffer<float> const buffer = BufferOf(shape);
    // From a buffer the wave shape sends size minus 2 values: 510 × 4 + 12 = 2052 bytes, while the
    // plain form below sends all 512 for 2060.
    MpBlob const blob = BlobWaveshape::Create(&buffer);
    ASSERT_EQ(blob.getSize(), 2052);
    EXPECT_EQ(blobt::Hex(blob).substr(0, 24), "57534850" "08000000" "fe010000");  // 510 values

    vok::Buffer<float> read;
    ASSERT_TRUE(BlobWaveshape::Read(blob, &read));
    ASSERT_EQ(read.Size(), 512);
    EXPECT_EQ(std::memcmp(read.Items(), shape.data(), 510 * sizeof(float)), 0);
    // The reader does not write the extra entries: a fresh buffer holds zeros there.
    EXPECT_EQ(read.Items()[510], 0.0f);
    EXPECT_EQ(read.Items()[511], 0.0f);

    // From plain values all n are sent.
    EXPECT_EQ(BlobWaveshape::Create(shape.data(), 512).getSize(), 2060);

    // A wave-shape buffer too small for its extra entries sends no values.
    for (int size : {0, 1, 2}) {
        // Sizes 0 to 2 leave no values once the two extra entries are set aside, so each sends a
        // count of zero.
        vok::Buffer<float> small(size);
        EXPECT_EQ(blobt::Hex(BlobWaveshape::Create(&small)), "57534850" "08000000" "00000000") << size;
    }
    EXPECT_EQ(blobt::Hex(BlobWaveshape::Create(static_cast<vok::Buffer<float> const*>(nullptr))),
              "57534850" "08000000" "00000000");
}

// Whatever is wrong, the buffer keeps its size, capacity and values.
TEST(CurveBlobs, RefusedBlobsLeaveTheBufferAlone) {
    // Two four-byte values, enough to complete the cases whose count is 2.
    Bytes const twoFloats = Cat({Le32(0x3F800000), Le32(0x40000000)});
    for (auto const& k : kKinds) {
        SCOPED_TRACE(k.tag);
        struct Case {
            char const* name;
            Bytes bytes;
        };
        // The tag of a different kind, never equal to the one under test.
        char const* other = std::strcmp(k.tag, "WAVE") == 0 ? "CRVE" : "WAVE";
        // Each case is wrong in one way: for example, a count of 0x7FFFFFFF plus 2 extra entries
        // passes the int32 range, and 0x40000000 values would need 4 GiB behind a 12-byte header.
        Case const cases[] = {
            {"empty", {}},
            {"8 bytes with the right tag", Cat({Chars(k.tag), Le32(8)})},
            {"11 bytes", blobt::Cut(Header(k.tag, 0), 11)},
            {"another kind's tag", Cat({Header(other, 2), twoFloats})},
            {"word 9", Cat({Chars(k.tag), Le32(9), Le32(2), twoFloats})},
            {"negative count", Cat({Header(k.tag, -1), twoFloats})},
            {"count past the end", Cat({Header(k.tag, 3), twoFloats})},
            {"count that would overflow with the extra entries", Cat({Header(k.tag, 0x7FFFFFFF), twoFloats})},
            {"huge count", Header(k.tag, 0x40000000)},
        };
        for (auto const& c : cases) {
            SCOPED_TRACE(c.name);
            // The capacity is recorded so the test can show that no refused read reallocates the
            // buffer before checking the blob.
            vok::Buffer<float> buffer = BufferOf({1.0f, 2.0f, 3.0f});
            int const capacity = buffer.Capacity();
            EXPECT_FALSE(k.read(Blob(c.bytes), &buffer));
            EXPECT_EQ(Images(buffer), Images({1.0f, 2.0f, 3.0f}));
            EXPECT_EQ(buffer.Capacity(), capacity);

            // The same bytes through the cursor form must also fail without moving the position
            // from 0.
            vok::ByteBuffer bytes(c.bytes.data(), int(c.bytes.size()), 8);
            EXPECT_FALSE(k.readAt(bytes, &buffer));
            EXPECT_EQ(bytes.Position(), 0);
            EXPECT_EQ(Images(buffer), Images({1.0f, 2.0f, 3.0f}));
        }
        // The same valid blob read into an empty buffer succeeds, so the failures above come from
        // the forged bytes; a null destination is refused.
        vok::Buffer<float> buffer;
        EXPECT_TRUE(k.read(Blob(Cat({Header(k.tag, 2), twoFloats})), &buffer));
        EXPECT_FALSE(k.read(Blob(Cat({Header(k.tag, 2), twoFloats})), nullptr));
    }
}

// Encodings back to back in one byte buffer: each write and read starts at the position and
// moves it past the encoding; a failed read leaves the position.
TEST(CurveBlobs, ByteBufferFormsFollowThePosition) {
    for (auto const& k : kKinds) {
        SCOPED_TRACE(k.tag);
        float const a[] = {1.0f, 2.0f}, b[] = {3.0f};
        // Starts empty and grows as each encoding is written at the position.
        vok::ByteBuffer bytes(0, 8);
        bytes.SetByteOrder(vok::ByteBuffer::kBigEndian);  // blobs stay little-endian regardless
        ASSERT_TRUE(k.write(bytes, a, 2));
        // 12 header bytes plus 2 × 4 gives 20; the second encoding adds 12 + 4, reaching 36.
        EXPECT_EQ(bytes.Position(), 20);
        ASSERT_TRUE(k.write(bytes, b, 1));
        EXPECT_EQ(bytes.Position(), 36);
        EXPECT_EQ(bytes.Size(), 36);
        EXPECT_EQ(bytes.GetByteOrder(), vok::ByteBuffer::kBigEndian);
        // The second encoding in the shared buffer matches the bytes of a blob created on its own.
        EXPECT_EQ(blobt::Hex(bytes.Items() + 20, 16), blobt::Hex(k.create(b, 1)));

        vok::Buffer<float> read;
        // Rewinds so that both encodings are read back in the order they were written.
        bytes.SetPosition(0);
        ASSERT_TRUE(k.readAt(bytes, &read));
        EXPECT_EQ(bytes.Position(), 20);
        EXPECT_EQ(read.Size(), 2 + k.extra);
        EXPECT_EQ(read.Item(1), 2.0f);
        ASSERT_TRUE(k.readAt(bytes, &read));
        EXPECT_EQ(bytes.Position(), 36);
        EXPECT_EQ(read.Size(), 1 + k.extra);
        EXPECT_EQ(read.Item(0), 3.0f);

        for (int at : {36, 37, -1, 30}) {  // at the end, beyond it, negative, inside a value
            bytes.SetPosition(at);
            EXPECT_FALSE(k.readAt(bytes, &read)) << at;
            EXPECT_EQ(bytes.Position(), at);
        }
        // A write at a negative position fails and leaves the size at 36.
        bytes.SetPosition(-4);
        EXPECT_FALSE(k.write(bytes, a, 2));
        EXPECT_EQ(bytes.Size(), 36);
    }
}

// The waveform's buffer form sends every entry: 12 + 3 × 4 = 24 bytes, with no entries held back
// as the wave shape does.
TEST(CurveBlobs, BufferFormSendsTheBufferValues) {
    vok::Buffer<float> const buffer = BufferOf({0.25f, -0.75f, 4.0f});
    MpBlob const wave = BlobWaveform::Create(&buffer);
    EXPECT_EQ(wave.getSize(), 24);
    vok::Buffer<float> read;
    ASSERT_TRUE(BlobWaveform::Read(wave, &read));
    EXPECT_EQ(Images(read), Images({0.25f, -0.75f, 4.0f}));
}

}  // namespace
