/*
 * Builds and reads single-value blobs. Each CreateBlob overload passes Value the stored type, the
 * value's byte count and a lambda that writes the value. Value hands Encode the total length and
 * writes the header ahead of the lambda. Each GetValueType overload goes through Decode. Decode
 * checks the header and asks ItemDecoder whether the target takes the stored type. It then reads
 * into a local, which is moved into the target only when the whole read succeeds.
 */
#include "modules/types/valueblob.h"

#include "modules/types/blobcodec.h"

#include <utility>

namespace {

using namespace vok::blobcodec;

constexpr uint32_t kTag = Tag("VALE");
constexpr int32_t kWord = 4;
// The tag, the word and the type are three 4-byte ints, so a float blob is 12 + 4 = 16 bytes and a
// bool blob is 12 + 1 = 13.
constexpr int64_t kHeaderBytes = 12;

// Header, then `fill` writes the value of `valueBytes` bytes.
template <typename Fill>
MpBlob Value(int32_t type, int64_t valueBytes, Fill&& fill) {
    // A negative value size returns the empty blob without calling Encode.
    if (valueBytes < 0) return {};
    return Encode(kHeaderBytes + valueBytes, [&](BlobWriter& w) {
        // The tag and word go first, then the type, so a reader can reject a blob before it
        // reaches the value.
        w.Header(kTag, kWord);
        w.Int(type);
        fill(w);
    });
}

// The converted value goes into a local first: `value` changes only on success (and a blob
// target may be the blob being read).
template <typename T>
bool Decode(MpBlob const& blob, T& value) {
    BlobReader in(blob.getData(), blob.getSize());
    int32_t type = 0;
    // The length check comes before Header, so a blob shorter than 12 bytes (the empty blob
    // included) is rejected without reading.
    if (in.Remaining() < kHeaderBytes || !in.Header(kTag, kWord) || !in.Int(type)) return false;
    // A stored type the target cannot take fails before any value byte is read.
    if (!ItemDecoder::Takes<T>(type)) return false;
    T converted{};
    ItemDecoder decoder(in, ItemDecoder::Form::kSingleValue);
    if (!decoder.Read(type, converted)) return false;
    // The move comes only after a successful read, which is what lets the target be the blob held
    // in `blob`.
    value = std::move(converted);
    return true;
}

}  // namespace

MpBlob BlobValue::CreateBlob(float value) {
    return Value(kTypeFloat, 4, [&](BlobWriter& w) { w.Float(value); });
}
MpBlob BlobValue::CreateBlob(int value) {
    return Value(kTypeInt, 4, [&](BlobWriter& w) { w.Int(value); });
}
MpBlob BlobValue::CreateBlob(bool value) {
    // The bool is stored as a single byte, 1 or 0.
    return Value(kTypeBool, 1, [&](BlobWriter& w) { w.Byte(value ? 1 : 0); });
}
MpBlob BlobValue::CreateBlob(std::wstring const& value) {
    // ItemBytes sizes the length prefix plus the characters: for a text of 3 characters, 4 + 2·3 =
    // 10 value bytes, 22 in all.
    return Value(kTypeText, ItemBytes(value), [&](BlobWriter& w) { w.Item(value); });
}
MpBlob BlobValue::CreateBlob(MpBlob const& value) {
    return Value(kTypeBlob, ItemBytes(value), [&](BlobWriter& w) { w.Item(value); });
}

bool BlobValue::GetValueType(MpBlob const& blob, float& value) { return Decode(blob, value); }
bool BlobValue::GetValueType(MpBlob const& blob, int& value) { return Decode(blob, value); }
bool BlobValue::GetValueType(MpBlob const& blob, bool& value) { return Decode(blob, value); }
bool BlobValue::GetValueType(MpBlob const& blob, std::wstring& value) { return Decode(blob, value); }
bool BlobValue::GetValueType(MpBlob const& blob, MpBlob& value) { return Decode(blob, value); }
