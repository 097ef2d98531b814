// Single-value blobs: byte images against python's struct module, the conversion matrix, and
// the blobs a reader refuses without touching the value.
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "blobjudge.h"
#include "modules/types/valueblob.h"

namespace {

using namespace blobt;

constexpr int kMax = std::numeric_limits<int>::max(), kMin = std::numeric_limits<int>::min();

// Values a reader starts from; a refused blob leaves them as they are.
float Old(float*) { return 9.0f; }
// The overloads are picked by the type of a null pointer, so a template can ask for the starting
// value of any target T without holding one.
int Old(int*) { return 9; }
bool Old(bool*) { return true; }
std::wstring Old(std::wstring*) { return L"old"; }
MpBlob Old(MpBlob*) { return Blob({1, 2}); }

// Starts from Old, checks that GetValueType reports success exactly when a value is wanted, then
// compares through Show against the wanted value, or against Old again when the reader must
// refuse.
template <typename T>
void ExpectRead(MpBlob const& blob, std::optional<T> const& want, char const* target) {
    SCOPED_TRACE(target);
    T value = Old(static_cast<T*>(nullptr));
    EXPECT_EQ(BlobValue::GetValueType(blob, value), want.has_value());
    EXPECT_EQ(Show(value), Show(want.value_or(Old(static_cast<T*>(nullptr)))));
}

// Each optional is the expected result of reading the blob into that target type; nullopt means
// that reader must refuse and leave Old in place.
struct MatrixRow {
    char const* name;
    MpBlob blob;
    std::optional<float> asFloat;
    std::optional<int> asInt;
    std::optional<bool> asBool;
    std::optional<std::wstring> asText;
    std::optional<MpBlob> asBlob;
};

void ExpectRow(MatrixRow const& row) {
    SCOPED_TRACE(row.name);
    ExpectRead(row.blob, row.asFloat, "float target");
    ExpectRead(row.blob, row.asInt, "int target");
    ExpectRead(row.blob, row.asBool, "bool target");
    ExpectRead(row.blob, row.asText, "text target");
    ExpectRead(row.blob, row.asBlob, "blob target");
}

// The tag "VALE", a word 4, then the type code; the round-trip test uses 1 float, 2 int, 3 bool, 4
// text and 5 blob.
Bytes Header(int32_t type) { return Cat({Chars("VALE"), Le32(4), Le32(uint32_t(type))}); }
// A 32-bit unit count, then each unit as two little-endian bytes, so L"7" becomes 01000000 3700;
// bits above 16 are dropped.
Bytes Text(std::wstring const& text) {
    Bytes b = Le32(uint32_t(text.size()));
    for (wchar_t c : text) b.insert(b.end(), {uint8_t(c), uint8_t(uint32_t(c) >> 8)});
    return b;
}
constexpr std::nullopt_t no = std::nullopt;

TEST(ValueBlob, ByteImagesMatchPythonStructBothWays) {
    // (-0.0 is not among them: the single-value form writes it as 0, see below.)
    std::vector<float> const floats = {1.5f, -2.5f, 0.0f, 1e-7f, std::numeric_limits<float>::max(),
                                       std::numeric_limits<float>::denorm_min(), kInf, -kInf, kNaN};
    std::vector<int> const ints = {0, -1, kMin, kMax};
    std::vector<std::wstring> const texts = {L"", L"ab", L"\u00e9", std::wstring(L"a\0b", 3), L"\U0001F600"};
    std::vector<MpBlob> const blobs = {MpBlob(), Blob({1, 2, 3}), BlobValue::CreateBlob(7)};

    // cases and ours are filled in step, and judge walks them by one index i, so the judge loops
    // must list the values in the same order as the filling loops.
    std::vector<std::string> cases;
    std::vector<MpBlob> ours;
    for (float v : floats) cases.push_back(blobt::JudgeCase("VALE", 1, blobt::Json(v))), ours.push_back(BlobValue::CreateBlob(v));
    for (int v : ints) cases.push_back(blobt::JudgeCase("VALE", 2, blobt::Json(v))), ours.push_back(BlobValue::CreateBlob(v));
    for (bool v : {true, false}) cases.push_back(blobt::JudgeCase("VALE", 3, blobt::Json(v))), ours.push_back(BlobValue::CreateBlob(v));
    for (auto const& v : texts) cases.push_back(blobt::JudgeCase("VALE", 4, blobt::Json(v))), ours.push_back(BlobValue::CreateBlob(v));
    for (auto const& v : blobs) cases.push_back(blobt::JudgeCase("VALE", 5, blobt::Json(v))), ours.push_back(BlobValue::CreateBlob(v));
    std::vector<std::string> lines;
    BLOBT_PACK_WITH_PYTHON(cases, lines);

    size_t i = 0;
    // Each case is checked twice: our bytes against python's hex, then python's bytes read back
    // into the value.
    auto judge = [&](auto const& want) {
        SCOPED_TRACE(cases[i]);
        EXPECT_EQ(blobt::Hex(ours[i]), lines[i]);
        using T = std::decay_t<decltype(want)>;
        ExpectRead(Blob(blobt::FromHex(lines[i])), std::optional<T>(want), "python's bytes read back");
        ++i;
    };
    for (float v : floats) judge(v);
    for (int v : ints) judge(v);
    for (bool v : {true, false}) judge(v);
    // Where wchar_t holds U+1F600 as one unit, only its low 16 bits travel, so it reads back as
    // U+F600; a two-unit surrogate pair is expected unchanged.
    for (auto const& v : texts) judge(v.size() == 1 && v[0] > 0xFFFF ? std::wstring(L"\uF600") : v);
    for (auto const& v : blobs) judge(v);
}

// Every image is the tag bytes 56414c45, the word 4, the type word, then the payload: one byte for
// a bool, or a unit count and UTF-16LE units for text.
TEST(ValueBlob, HandComputedImages) {
    EXPECT_EQ(blobt::Hex(BlobValue::CreateBlob(true)), "56414c45" "04000000" "03000000" "01");
    EXPECT_EQ(blobt::Hex(BlobValue::CreateBlob(std::wstring(L"hi"))),
              "56414c45" "04000000" "04000000" "02000000" "6800" "6900");
    // Negative zero: four zero bytes out; its sign-bit image reads as +0.
    EXPECT_EQ(blobt::Hex(BlobValue::CreateBlob(-0.0f)), "56414c45" "04000000" "01000000" "00000000");
    // 0x80000000 is the sign bit alone, the image of -0.0.
    ExpectRead(Blob(Cat({Header(1), Le32(0x80000000u)})), std::optional<float>(0.0f), "image of -0");
}

TEST(ValueBlob, ConversionMatrix) {
    // Float rows: to int by truncation with saturation, so 3e9 gives kMax, -inf kMin and NaN 0; to
    // bool, 0.1 and 2.7 are true, while 0.09, 1e-7 and the negatives are false.
    auto f = [](float v) { return BlobValue::CreateBlob(v); };
    // Text rows: the int reading stops where an integer ends, so "1e3" is 1000 as a float but 1 as
    // an int; reading also stops at a NUL, and "TRUE" and "1" are the only true texts here.
    auto t = [](std::wstring const& v) { return BlobValue::CreateBlob(v); };
    // The int max row reads as the float 2147483648, the nearest float; a bool byte of 2 reads as
    // false; a blob payload reaches only the blob target; types 0 and 6 are refused everywhere.
    MatrixRow const rows[] = {
        // A float becomes an int by truncation toward zero (arrays round instead).
        {"2.7", f(2.7f), 2.7f, 2, true, L"2.7", no},
        {"-2.7", f(-2.7f), -2.7f, -2, false, L"-2.7", no},
        {"0.1", f(0.1f), 0.1f, 0, true, L"0.1", no},
        {"0.09", f(0.09f), 0.09f, 0, false, L"0.09", no},
        {"1e-7", f(1e-7f), 1e-7f, 0, false, L"1e-07", no},
        {"NaN", f(kNaN), kNaN, 0, false, L"nan", no},
        {"3e9", f(3e9f), 3e9f, kMax, true, L"3e+09", no},
        {"-inf", f(-kInf), -kInf, kMin, false, L"-inf", no},
        {"int -5", BlobValue::CreateBlob(-5), -5.0f, -5, false, L"-5", no},
        {"int max", BlobValue::CreateBlob(kMax), 2147483648.0f, kMax, true, L"2147483647", no},
        {"bool true", BlobValue::CreateBlob(true), 1.0f, 1, true, L"true", no},
        {"bool false", BlobValue::CreateBlob(false), 0.0f, 0, false, L"false", no},
        {"bool byte 2", Blob(Cat({Header(3), {2}})), 0.0f, 0, false, L"false", no},
        {"text 3.5", t(L"3.5"), 3.5f, 3, false, L"3.5", no},
        {"text abc", t(L"abc"), 0.0f, 0, false, L"abc", no},
        {"text TRUE", t(L"TRUE"), 0.0f, 0, true, L"TRUE", no},
        {"text 1", t(L"1"), 1.0f, 1, true, L"1", no},
        {"text  -7.9", t(L" -7.9"), -7.9f, -7, false, L" -7.9", no},
        {"text with a NUL", t(std::wstring(L"2\0x", 3)), 2.0f, 2, false, std::wstring(L"2\0x", 3), no},
        {"text 1e3", t(L"1e3"), 1000.0f, 1, false, L"1e3", no},
        {"blob", BlobValue::CreateBlob(Blob({5, 6})), no, no, no, no, Blob({5, 6})},
        {"empty blob", BlobValue::CreateBlob(MpBlob()), no, no, no, no, MpBlob()},
        {"type 0", Blob(Cat({Header(0), Le32(0)})), no, no, no, no, no},
        {"type 6", Blob(Cat({Header(6), Le32(0)})), no, no, no, no, no},
    };
    for (auto const& row : rows) ExpectRow(row);
}

// Refused by every reader, the value kept.
TEST(ValueBlob, MalformedBlobsLeaveTheValue) {
    struct Case {
        char const* name;
        Bytes bytes;
    };
    // Each case breaks one rule: the length of the 12-byte header, the VALE tag, the word 4, or a
    // payload shorter than its type or stated length needs.
    Case const cases[] = {
        {"empty", {}},
        {"11 bytes", Bytes(11, 0)},
        {"an array blob", Cat({Chars("ARAY"), Le32(8), Le32(1), Le32(0)})},
        {"word 8 after the tag", Cat({Chars("VALE"), Le32(8), Le32(2), Le32(1)})},
        {"float cut short", Cat({Header(1), {0, 0, 0x80}})},
        {"int missing", Header(2)},
        {"bool missing", Header(3)},
        {"text length missing", Cat({Header(4), {2, 0}})},
        {"negative text length", Cat({Header(4), Le32(uint32_t(-1))})},
        {"text units past the end", Cat({Header(4), Le32(2), {'a', 0, 'b'}})},
        {"huge text length", Cat({Header(4), Le32(0x7FFFFFFF)})},
        {"negative blob size", Cat({Header(5), Le32(uint32_t(-1)), {1}})},
        {"blob bytes past the end", Cat({Header(5), Le32(3), {1, 2}})},
    };
    // All five targets are nullopt, so every reader must refuse and keep Old.
    for (auto const& c : cases) ExpectRow({c.name, Blob(c.bytes), no, no, no, no, no});
}

TEST(ValueBlob, BytesAfterTheValueAreIgnored) {
    // A complete value followed by extra bytes still reads: 42 then FF FF gives 42.
    ExpectRow({"int and more", Blob(Cat({Header(2), Le32(42), {0xFF, 0xFF}})), 42.0f, 42, true, L"42", no});
    ExpectRow({"text and more", Blob(Cat({Header(4), Text(L"7"), Le32(5)})), 7.0f, 7, false, L"7", no});
}

// Reading a blob-typed value into the very blob that carries it.
TEST(ValueBlob, BlobTargetMayBeTheBlobRead) {
    MpBlob blob = BlobValue::CreateBlob(Blob({3, 4, 5}));
    // Reading into itself leaves the payload 030405 in the blob, not the wrapped image.
    EXPECT_TRUE(BlobValue::GetValueType(blob, blob));
    EXPECT_EQ(blobt::Hex(blob), "030405");
    MpBlob empty = BlobValue::CreateBlob(MpBlob());
    // An empty payload leaves the very blob empty.
    EXPECT_TRUE(BlobValue::GetValueType(empty, empty));
    EXPECT_TRUE(empty.isEmpty());
}

}  // namespace
