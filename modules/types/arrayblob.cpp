#include "modules/types/arrayblob.h"

#include "modules/types/blobcodec.h"

#include <memory>
#include <utility>

namespace {

using namespace vok::blobcodec;

constexpr uint32_t kTag = Tag("ARAY");
constexpr int32_t kWord = 8;
constexpr int64_t kHeaderBytes = 16;

// Header, then `fill` writes the n items of `itemBytes` bytes in all.
template <typename Fill>
MpBlob Array(int32_t type, int n, int64_t itemBytes, Fill&& fill) {
    return Encode(kHeaderBytes + itemBytes, [&](BlobWriter& w) {
        w.Header(kTag, kWord);
        w.Int(type);
        w.Int(n);
        fill(w);
    });
}

template <typename T>
MpBlob Scalars(int32_t type, T const* values, int n, int itemBytes) {
    if (!values || n < 0) n = 0;
    return Array(type, n, int64_t(itemBytes) * n, [&](BlobWriter& w) {
        if constexpr (std::is_same_v<T, float>)
            w.FloatImages(values, n);
        else if constexpr (std::is_same_v<T, int>)
            for (int i = 0; i < n; ++i) w.Int(values[i]);
        else
            for (int i = 0; i < n; ++i) w.Byte(values[i] ? 1 : 0);
    });
}

// Texts or blobs of a pointer array: the sizes are summed first; null entries are empty items.
template <typename T>
MpBlob Objects(int32_t type, vok::PtrArray<T> const* array, int n) {
    if (!array || n < 0) n = 0;
    if (array && n > array->Count()) n = array->Count();
    T const empty{};
    auto item = [&](int i) -> T const& { return array->Item(i) ? *array->Item(i) : empty; };
    int64_t bytes = 0;
    for (int i = 0; i < n; ++i) {
        int64_t const k = ItemBytes(item(i));
        if (k < 0 || bytes + k > INT32_MAX) return {};
        bytes += k;
    }
    return Array(type, n, bytes, [&](BlobWriter& w) {
        for (int i = 0; i < n; ++i) w.Item(item(i));
    });
}

bool Append(ValueArrayType<float>& items, float v) { return items.Add(v); }
bool Append(ValueArrayType<int>& items, int v) { return items.Add(v); }
bool Append(ValueArrayType<bool>& items, bool v) { return items.Add(v); }
template <typename T>
bool Append(vok::PtrArray<T>& items, T& v) {
    auto owned = std::make_unique<T>(std::move(v));
    if (!items.Add(owned.get())) return false;
    owned.release();
    return true;
}

// Decodes the whole blob into `items` (empty on entry); false at the first thing wrong.
template <typename T, typename Items>
bool DecodeInto(MpBlob const& blob, Items& items) {
    BlobReader in(blob.getData(), blob.getSize());
    int32_t type = 0, n = 0;
    if (in.Remaining() < kHeaderBytes || !in.Header(kTag, kWord) || !in.Int(type) || !in.Int(n)) return false;
    if (!ItemDecoder::Takes<T>(type)) return false;
    // Every item takes at least MinItemBytes: a larger count cannot be in the blob.
    if (n < 0 || n > in.Remaining() / MinItemBytes(type)) return false;
    if (n > 0 && !items.IncreaseAllocatedStorage(n)) return false;
    ItemDecoder decoder(in, ItemDecoder::Form::kArrayItem);
    T value{};
    for (int i = 0; i < n; ++i)
        if (!decoder.Read(type, value) || !Append(items, value)) return false;
    return true;
}

// The target receives the decoded items only when the whole blob was read; it is emptied
// otherwise. Decoding into a fresh array first keeps the blob alive even when it is one of the
// target's own items.
template <typename T, typename Items>
bool Decode(MpBlob const& blob, Items* out) {
    if (!out) return false;
    Items items(out->GrowBy());
    if (!DecodeInto<T>(blob, items)) {
        out->Clear();
        return false;
    }
    *out = std::move(items);
    return true;
}

}  // namespace

MpBlob BlobArrayData::CreateBlob(float const* values, int n) { return Scalars(kTypeFloat, values, n, 4); }
MpBlob BlobArrayData::CreateBlob(int const* values, int n) { return Scalars(kTypeInt, values, n, 4); }
MpBlob BlobArrayData::CreateBlob(bool const* values, int n) { return Scalars(kTypeBool, values, n, 1); }
MpBlob BlobArrayData::CreateBlob(vok::PtrArray<std::wstring> const* array, int n) {
    return Objects(kTypeText, array, n);
}
MpBlob BlobArrayData::CreateBlob(vok::PtrArray<MpBlob> const* array, int n) { return Objects(kTypeBlob, array, n); }

bool BlobArrayData::GetArrayType(MpBlob const& blob, ValueArrayType<float>* out) { return Decode<float>(blob, out); }
bool BlobArrayData::GetArrayType(MpBlob const& blob, ValueArrayType<int>* out) { return Decode<int>(blob, out); }
bool BlobArrayData::GetArrayType(MpBlob const& blob, ValueArrayType<bool>* out) { return Decode<bool>(blob, out); }
bool BlobArrayData::GetArrayType(MpBlob const& blob, ValueArrayString* out) { return Decode<std::wstring>(blob, out); }
bool BlobArrayData::GetArrayType(MpBlob const& blob, ValueArrayBlob* out) { return Decode<MpBlob>(blob, out); }
