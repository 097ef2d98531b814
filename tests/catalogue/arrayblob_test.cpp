// Array blobs: byte images against python's struct module, the conversion matrix between item
// and element types, and the blobs a reader must refuse whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "blobjudge.h"
#include "modules/types/arrayblob.h"

// Every storage block the arrays ask for passes through realloc. This test program is
// linked with --wrap=realloc (tests/CMakeLists.txt), so that the tests can see the largest
// block asked for while they watch, whether or not the allocator could give it.
namespace {
// Per thread, so realloc calls made on other threads do not enter the record.
thread_local bool watching = false;
thread_local std::size_t largestRequest = 0;
}  // namespace

// The linker's --wrap makes __real_realloc the allocator's own realloc, while every realloc call
// in the program lands in __wrap_realloc.
extern "C" void* __real_realloc(void* block, std::size_t size);
extern "C" void* __wrap_realloc(void* block, std::size_t size) {
    // Only the size is recorded, before the call, so a request the allocator fails still counts.
    if (watching) largestRequest = std::max(largestRequest, size);
    return __real_realloc(block, size);
}

namespace {

// The largest storage block asked for while f() runs.
template <typename F>
std::size_t LargestRequest(F&& f) {
    // The record is reset at each start, so nested calls would lose the outer maximum; watching is
    // cleared after f.
    watching = true;
    largestRequest = 0;
    f();
    watching = false;
    return largestRequest;
}

using namespace blobt;

template <typename T>
std::vector<std::string> Shown(std::vector<T> const& items) {
    // Each overload turns items into their Show texts, and ExpectRead compares these text lists
    // rather than the items.
    std::vector<std::string> out;
    for (auto const& v : items) out.push_back(Show(v));
    return out;
}
template <typename T>
std::vector<std::string> Shown(vok::ValArray<T> const& items) {
    std::vector<std::string> out;
    for (T v : items) out.push_back(Show(v));
    return out;
}
template <typename T>
std::vector<std::string> Shown(vok::PtrArray<T> const& items) {
    std::vector<std::string> out;
    // Each entry is dereferenced, so this overload expects no null pointers.
    for (T const* v : items) out.push_back(Show(*v));
    return out;
}

template <typename T>
ValueArrayString Strings(std::vector<T> const& items) {
    ValueArrayString array;
    // Every item is a new heap copy added to the array.
    for (auto const& s : items) array.Add(new std::wstring(s));
    return array;
}
ValueArrayBlob Blobs(std::vector<MpBlob> const& items) {
    ValueArrayBlob array;
    for (auto const& b : items) array.Add(new MpBlob(b));
    return array;
}

// Arrays that already hold something: a reader must leave them with exactly its result.
template <typename Array>
Array Prefilled();
template <>
ValueArrayType<float> Prefilled() {
    // Each target starts with one item, so a read that appends instead of replacing, or a refusal
    // that leaves old contents, is caught.
    ValueArrayType<float> a;
    a.Add(9.0f);
    return a;
}
template <>
ValueArrayType<int> Prefilled() {
    ValueArrayType<int> a;
    a.Add(9);
    return a;
}
template <>
ValueArrayType<bool> Prefilled() {
    ValueArrayType<bool> a;
    a.Add(true);
    return a;
}
template <>
ValueArrayString Prefilled() { return Strings(std::vector<std::wstring>{L"old"}); }
template <>
ValueArrayBlob Prefilled() { return Blobs({Blob({1, 2})}); }

// Reads the blob into a filled array of the type; `want` absent means the blob is refused.
template <typename Array, typename T>
void ExpectRead(MpBlob const& blob, std::optional<std::vector<T>> const& want, char const* target) {
    SCOPED_TRACE(target);
    Array out = Prefilled<Array>();
    // The result must be true exactly when a list is wanted, and the target must then hold that
    // list, or be empty when refused.
    EXPECT_EQ(BlobArrayData::GetArrayType(blob, &out), want.has_value());
    EXPECT_EQ(Shown(out), Shown(want.value_or(std::vector<T>{})));
}

template <typename T>
using Want = std::optional<std::vector<T>>;
// Accepted, no items.
template <typename T>
Want<T> NoItems() {
    return std::vector<T>{};
}

struct MatrixRow {
    char const* name;
    MpBlob blob;
    Want<float> asFloat;
    Want<int> asInt;
    Want<bool> asBool;
    Want<std::wstring> asText;
    Want<MpBlob> asBlob;
};

void ExpectRow(MatrixRow const& row) {
    SCOPED_TRACE(row.name);
    ExpectRead<ValueArrayType<float>>(row.blob, row.asFloat, "float target");
    ExpectRead<ValueArrayType<int>>(row.blob, row.asInt, "int target");
    ExpectRead<ValueArrayType<bool>>(row.blob, row.asBool, "bool target");
    ExpectRead<ValueArrayString>(row.blob, row.asText, "text target");
    ExpectRead<ValueArrayBlob>(row.blob, row.asBlob, "blob target");
}

// A 16-byte header: the tag, the word 8, the type code and the item count.
Bytes Header(int32_t type, int32_t n) { return Cat({Chars("ARAY"), Le32(8), Le32(uint32_t(type)), Le32(uint32_t(n))}); }

std::vector<float> const kFloats = {0.0f, -0.0f, 1.5f, -2.5f, 1e-7f, std::numeric_limits<float>::max(),
                                    std::numeric_limits<float>::denorm_min(), kInf, -kInf, kNaN};
std::vector<int> const kInts = {0, -1, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), 123456};
std::vector<std::wstring> const kTexts = {L"", L"abc", L"\u00e9\u20ac", std::wstring(L"a\0b", 3), L"\U0001F600"};
// The non-BMP character comes back as its low 16 bits, which is why this list differs from kTexts
// in its last item.
std::vector<std::wstring> const kTextsRead = {L"", L"abc", L"\u00e9\u20ac", std::wstring(L"a\0b", 3), L"\uF600"};

TEST(ArrayBlob, ByteImagesMatchPythonStructBothWays) {
    bool const bools[] = {true, false, true};
    std::vector<MpBlob> const blobItems = {MpBlob(), Blob({0, 255, 1}), BlobArrayData::CreateBlob(bools, 3)};
    ValueArrayString const texts = Strings(kTexts);
    ValueArrayBlob const blobs = Blobs(blobItems);

    // The type codes run 1 float, 2 int, 3 bool, 4 text, 5 blob.
    std::vector<std::string> cases = {
        blobt::JudgeCase("ARAY", 1, "[]"),
        blobt::JudgeCase("ARAY", 1, blobt::Json(kFloats)),
        blobt::JudgeCase("ARAY", 2, blobt::Json(kInts)),
        blobt::JudgeCase("ARAY", 3, "[true,false,true]"),
        blobt::JudgeCase("ARAY", 4, blobt::Json(kTexts)),
        blobt::JudgeCase("ARAY", 5, blobt::Json(blobItems)),
    };
    std::vector<std::string> lines;
    // Python must give one hex line per case, in order, and our blob for case i must match line i.
    BLOBT_PACK_WITH_PYTHON(cases, lines);

    MpBlob const ours[] = {
        BlobArrayData::CreateBlob(static_cast<float const*>(nullptr), 0),
        BlobArrayData::CreateBlob(kFloats.data(), int(kFloats.size())),
        BlobArrayData::CreateBlob(kInts.data(), int(kInts.size())),
        BlobArrayData::CreateBlob(bools, 3),
        BlobArrayData::CreateBlob(&texts, texts.Count()),
        BlobArrayData::CreateBlob(&blobs, blobs.Count()),
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i]);
        EXPECT_EQ(blobt::Hex(ours[i]), lines[i]);
    }

    // Python's bytes read back into each type's own array.
    auto theirs = [&](size_t i) { return Blob(blobt::FromHex(lines[i])); };
    ExpectRead<ValueArrayType<float>>(theirs(0), NoItems<float>(), "empty");
    ExpectRead<ValueArrayType<float>>(theirs(1), Want<float>{kFloats}, "floats");
    ExpectRead<ValueArrayType<int>>(theirs(2), Want<int>{kInts}, "ints");
    ExpectRead<ValueArrayType<bool>>(theirs(3), Want<bool>{{true, false, true}}, "bools");
    ExpectRead<ValueArrayString>(theirs(4), Want<std::wstring>{kTextsRead}, "texts");
    ExpectRead<ValueArrayBlob>(theirs(5), Want<MpBlob>{blobItems}, "blobs");
}

TEST(ArrayBlob, EmptyArrayIsTheHeaderAlone) {
    MpBlob const blob = BlobArrayData::CreateBlob(static_cast<float const*>(nullptr), 0);
    // The empty array is just the 16-byte header: tag, 8, type 1 and count 0.
    EXPECT_EQ(blobt::Hex(blob), "41524159" "08000000" "01000000" "00000000");
    ExpectRow({"empty float array", blob, NoItems<float>(), NoItems<int>(), NoItems<bool>(), NoItems<std::wstring>(),
               std::nullopt});
    ValueArrayBlob none;
    ExpectRead<ValueArrayBlob>(BlobArrayData::CreateBlob(&none, 0), NoItems<MpBlob>(), "empty blob array");
}

TEST(ArrayBlob, ConversionMatrix) {
    float const floats[] = {2.5f, 3.5f, -2.5f, 0.49f, 0.1f, 0.09f, -1.0f, 0.5f, 1e-7f, kNaN, kInf, -kInf, 3e9f};
    int const ints[] = {0, 1, -1, 7, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()};
    std::vector<std::wstring> const texts = {L"1.5", L"abc", L"", L"TRUE", L"1", L"yes", L" -7.9",
                                             std::wstring(L"2\0x", 3), L"1e3"};
    ValueArrayString const textArray = Strings(texts);
    ValueArrayBlob const blobArray = Blobs({MpBlob(), Blob({1, 2, 3})});
    constexpr int kMax = std::numeric_limits<int>::max(), kMin = std::numeric_limits<int>::min();

    MatrixRow const rows[] = {
        {"float items", BlobArrayData::CreateBlob(floats, 13),
         Want<float>{{2.5f, 3.5f, -2.5f, 0.49f, 0.1f, 0.09f, -1.0f, 0.5f, 1e-7f, kNaN, kInf, -kInf, 3e9f}},
         Want<int>{{2, 4, -2, 0, 0, 0, -1, 0, 0, 0, kMax, kMin, kMax}},  // halves to even; NaN 0; saturated
         Want<bool>{{true, true, false, true, true, false, false, true, false, false, true, false, true}},
         Want<std::wstring>{{L"2.5", L"3.5", L"-2.5", L"0.49", L"0.1", L"0.09", L"-1", L"0.5", L"1e-07", L"nan",
                             L"inf", L"-inf", L"3e+09"}},
         std::nullopt},
        {"int items", BlobArrayData::CreateBlob(ints, 6), Want<float>{{0.0f, 1.0f, -1.0f, 7.0f, -2147483648.0f,
                                                                       2147483648.0f}},
         Want<int>{{0, 1, -1, 7, kMin, kMax}}, Want<bool>{{false, true, false, true, false, true}},
         Want<std::wstring>{{L"0", L"1", L"-1", L"7", L"-2147483648", L"2147483647"}}, std::nullopt},
        // The writer only makes 0 and 1; any other byte counts as false.
        {"bool bytes 1 2 0", Blob(Cat({Header(3, 3), {1, 2, 0}})), Want<float>{{1.0f, 0.0f, 0.0f}},
         Want<int>{{1, 0, 0}}, Want<bool>{{true, false, false}}, Want<std::wstring>{{L"true", L"false", L"false"}},
         std::nullopt},
        {"text items", BlobArrayData::CreateBlob(&textArray, textArray.Count()),
         Want<float>{{1.5f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, -7.9f, 2.0f, 1000.0f}},
         Want<int>{{1, 0, 0, 0, 1, 0, -7, 2, 1}},
         Want<bool>{{false, false, false, true, true, false, false, false, false}}, Want<std::wstring>{texts},
         std::nullopt},
        {"blob items", BlobArrayData::CreateBlob(&blobArray, 2), std::nullopt, std::nullopt, std::nullopt,
         std::nullopt, Want<MpBlob>{{MpBlob(), Blob({1, 2, 3})}}},
        {"type 0", Blob(Header(0, 0)), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"type 6", Blob(Header(6, 0)), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    for (auto const& row : rows) ExpectRow(row);
}

// Every reader refuses these whole: false, and the array it was given ends empty.
TEST(ArrayBlob, MalformedBlobsAreRefusedWhole) {
    struct Case {
        char const* name;
        Bytes bytes;
    };
    // One float, 4 bytes, so the count cases have some data after the header but not enough.
    Bytes const oneFloat = Le32(0x3F800000);
    Case const cases[] = {
        {"empty", {}},
        {"15 bytes", blobt::Cut(Header(1, 0), 15)},
        {"another tag", Cat({Chars("ARAX"), Le32(8), Le32(1), Le32(0)})},
        {"word 4 after the tag", Cat({Chars("ARAY"), Le32(4), Le32(1), Le32(0)})},
        {"word 9 after the tag", Cat({Chars("ARAY"), Le32(9), Le32(2), Le32(0)})},
        {"negative count", Cat({Header(2, -1), oneFloat})},
        {"count past the end", Cat({Header(1, 2), oneFloat})},
        {"huge count", Header(2, 0x7FFFFFFF)},
        {"bool count past the end", Cat({Header(3, 3), {1, 0}})},
        {"negative text length", Cat({Header(4, 1), Le32(uint32_t(-1))})},
        {"text units past the end", Cat({Header(4, 1), Le32(3), {'a', 0, 'b', 0}})},
        {"second text cut short", Cat({Header(4, 2), Le32(1), {'a', 0}, Le32(2), {'b', 0}})},
        {"huge text length", Cat({Header(4, 1), Le32(0x7FFFFFFF), {'a', 0}})},
        {"negative blob size", Cat({Header(5, 1), Le32(uint32_t(-5))})},
        {"blob bytes past the end", Cat({Header(5, 1), Le32(4), {1, 2, 3}})},
    };
    for (auto const& c : cases) {
        MpBlob const blob = Blob(c.bytes);
        // A refused blob asks for no storage beyond what its own bytes could fill (a count
        // taken on trust would ask for gigabytes, which the allocator may even grant).
        std::size_t const largest =
            LargestRequest([&] { ExpectRow({c.name, blob, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}); });
        // For example, a 16-byte blob may ask for at most 1024 + 256 bytes, far below what a count
        // of 0x7FFFFFFF items would need.
        EXPECT_LE(largest, 1024u + 16u * std::size_t(blob.getSize())) << c.name;
    }
    // The watch sees the storage of an accepted blob: 10,000 floats ask for 40,000 bytes at least.
    std::vector<float> const many(10000, 0.5f);
    MpBlob const large = BlobArrayData::CreateBlob(many.data(), int(many.size()));
    ValueArrayType<float> out;
    // The watch is checked against a blob it must see, so the bound above cannot pass just because
    // nothing was recorded.
    EXPECT_GE(LargestRequest([&] { EXPECT_TRUE(BlobArrayData::GetArrayType(large, &out)); }), 40000u);
    EXPECT_EQ(out.Count(), 10000);
}

TEST(ArrayBlob, LongTextAndNonBmpCharactersRoundTrip) {
    std::wstring long1000;
    // The characters stay within 0x20..0xFFDF, all below 0x10000, so every one must round-trip
    // unchanged.
    for (int i = 0; i < 1000; ++i) long1000 += wchar_t(0x20 + (i * 37) % 0xFFC0);
    ValueArrayString const texts = Strings(std::vector<std::wstring>{long1000, L"x\U0001F600y"});
    MpBlob const blob = BlobArrayData::CreateBlob(&texts, 2);
    // Header 16, then per text a 4-byte length and 2 bytes per unit: 1000 units give 2000 bytes,
    // and "x", the emoji and "y" give 3 units, 6 bytes.
    EXPECT_EQ(blob.getSize(), 16 + (4 + 2000) + (4 + 6));
    // Characters above U+FFFF keep their low 16 bits.
    ExpectRead<ValueArrayString>(blob, Want<std::wstring>{{long1000, L"x\uF600y"}}, "texts");
}

TEST(ArrayBlob, WriterTakesTheFirstNItemsAndNullEntriesAsEmpty) {
    ValueArrayString texts = Strings(std::vector<std::wstring>{L"a", L"b", L"c"});
    // After the insert the array is "a", null, "b", "c".
    texts.Insert(1, nullptr);
    ExpectRead<ValueArrayString>(BlobArrayData::CreateBlob(&texts, 3), Want<std::wstring>{{L"a", L"", L"b"}}, "n 3");
    // A count past the array's size writes every item and no more.
    ExpectRead<ValueArrayString>(BlobArrayData::CreateBlob(&texts, 99), Want<std::wstring>{{L"a", L"", L"b", L"c"}},
                                 "n beyond the count");
    ValueArrayBlob blobs;
    blobs.Add(nullptr);
    // A null blob entry is written as an empty blob.
    ExpectRead<ValueArrayBlob>(BlobArrayData::CreateBlob(&blobs, 1), Want<MpBlob>{{MpBlob()}}, "null blob");
}

// The blob read may be one of the target's own items: it must stay alive until it is read.
TEST(ArrayBlob, TargetMayHoldTheBlobBeingRead) {
    ValueArrayBlob const inner = Blobs({Blob({7}), Blob({8, 9})});
    ValueArrayBlob self = Blobs({BlobArrayData::CreateBlob(&inner, 2), Blob({1})});
    // Item 0 is read into the array that holds it; the result replaces both items with the two
    // inner blobs.
    EXPECT_TRUE(BlobArrayData::GetArrayType(*self.Item(0), &self));
    EXPECT_EQ(Shown(self), Shown(std::vector<MpBlob>{Blob({7}), Blob({8, 9})}));

    EXPECT_FALSE(BlobArrayData::GetArrayType(*self.Item(1), &self));  // "\x08\x09" is no array
    // The refused read still empties the target, though the blob lived in it.
    EXPECT_EQ(self.Count(), 0);
}

}  // namespace
