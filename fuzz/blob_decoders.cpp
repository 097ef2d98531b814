// Feeds any bytes to every blob decoder: the five array readers, the five single-value readers
// and the curve, waveform and wave-shape readers in both their blob and byte-buffer forms.
// Checks what each promises: a refused blob leaves an array empty, a value or float buffer as
// it was and a byte buffer's position where it stood; an accepted blob encodes back to the
// very bytes it was read from (where the conversion is the identity); nothing is read past
// the bytes, and nothing is allocated for more items than they can hold (libFuzzer's malloc
// limit catches a forged count).
#include "modules/types/arrayblob.h"
#include "modules/types/curveblobs.h"
#include "modules/types/valueblob.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

int32_t WordAt(uint8_t const* data, size_t size, size_t at) {
    if (at + 4 > size) return -1;
    return int32_t(uint32_t(data[at]) | uint32_t(data[at + 1]) << 8 | uint32_t(data[at + 2]) << 16 |
                   uint32_t(data[at + 3]) << 24);
}

// The re-encoding is a prefix of the input (readers ignore nothing but bytes after the end).
void CheckPrefix(MpBlob const& encoded, uint8_t const* data, size_t size) {
    Check(encoded.getSize() > 0 && size_t(encoded.getSize()) <= size);
    Check(std::memcmp(encoded.getData(), data, size_t(encoded.getSize())) == 0);
}

// --- Arrays ---------------------------------------------------------------------------------

template <typename Array>
bool ReadArray(MpBlob const& blob, Array& out) {
    bool const ok = BlobArrayData::GetArrayType(blob, &out);
    if (!ok) Check(out.Count() == 0);
    return ok;
}

void FuzzArrays(MpBlob const& blob, uint8_t const* data, size_t size) {
    int32_t const type = WordAt(data, size, 8);
    ValueArrayType<float> floats;
    floats.Add(1.0f);
    if (ReadArray(blob, floats) && type == 1) CheckPrefix(BlobArrayData::CreateBlob(floats.Items(), floats.Count()), data, size);
    ValueArrayType<int> ints;
    ints.Add(1);
    if (ReadArray(blob, ints) && type == 2) CheckPrefix(BlobArrayData::CreateBlob(ints.Items(), ints.Count()), data, size);
    ValueArrayType<bool> bools;
    if (ReadArray(blob, bools)) Check(bools.Count() == WordAt(data, size, 12));
    ValueArrayString texts;
    texts.Add(new std::wstring(L"old"));
    if (ReadArray(blob, texts) && type == 4) CheckPrefix(BlobArrayData::CreateBlob(&texts, texts.Count()), data, size);
    ValueArrayBlob blobs;
    blobs.Add(new MpBlob(blob));
    // The blob read is the target's own first item.
    if (ReadArray(*blobs.Item(0), blobs)) CheckPrefix(BlobArrayData::CreateBlob(&blobs, blobs.Count()), data, size);
}

// --- Single values ------------------------------------------------------------------------------

template <typename T>
bool ReadValue(MpBlob const& blob, T& value, T const& old) {
    bool const ok = BlobValue::GetValueType(blob, value);
    if (!ok) Check(value == old);
    return ok;
}

void FuzzValues(MpBlob const& blob, uint8_t const* data, size_t size) {
    int32_t const type = WordAt(data, size, 8);
    float f = 0.5f;
    if (!BlobValue::GetValueType(blob, f)) Check(std::bit_cast<uint32_t>(f) == std::bit_cast<uint32_t>(0.5f));
    else if (type == 1) {
        float again = 0.0f;  // the single-value form drops the sign of a zero, so compare values
        Check(BlobValue::GetValueType(BlobValue::CreateBlob(f), again));
        Check(std::bit_cast<uint32_t>(again) == std::bit_cast<uint32_t>(f));
    }
    int i = 7;
    if (ReadValue(blob, i, 7) && type == 2) CheckPrefix(BlobValue::CreateBlob(i), data, size);
    bool b = true;
    ReadValue(blob, b, true);
    std::wstring text = L"old";
    if (ReadValue(blob, text, std::wstring(L"old")) && type == 4) CheckPrefix(BlobValue::CreateBlob(text), data, size);
    MpBlob self = blob;  // read into the very blob that carries the value
    if (ReadValue(self, self, blob)) CheckPrefix(BlobValue::CreateBlob(self), data, size);
}

// --- Float lists ------------------------------------------------------------------------------

template <typename C>
void FuzzFloatList(MpBlob const& blob, uint8_t const* data, size_t size, int extra) {
    float const before[] = {1.0f, 2.0f, 3.0f};
    vok::Buffer<float> buffer(before, 3, 8);
    if (C::Read(blob, &buffer)) {
        Check(buffer.Size() == WordAt(data, size, 8) + extra);
        CheckPrefix(C::Create(&buffer), data, size);
    } else {
        Check(buffer.Size() == 3 && std::memcmp(buffer.Items(), before, sizeof before) == 0);
    }

    // The byte-buffer form from a position the input picks, the bytes in front of it ignored.
    vok::ByteBuffer bytes(data, int(size), 8);
    int const position = size ? int(data[0] % (size + 1)) : 0;
    bytes.SetPosition(position);
    vok::Buffer<float> fromBytes(before, 3, 8);
    if (C::Read(bytes, &fromBytes)) {
        Check(bytes.Position() == position + 12 + 4 * (fromBytes.Size() - extra));
        CheckPrefix(C::Create(&fromBytes), data + position, size - size_t(position));
    } else {
        Check(bytes.Position() == position);
        Check(fromBytes.Size() == 3 && std::memcmp(fromBytes.Items(), before, sizeof before) == 0);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    if (size > (1u << 20)) return 0;
    MpBlob const blob(int32_t(size), data);
    FuzzArrays(blob, data, size);
    FuzzValues(blob, data, size);
    FuzzFloatList<BlobCurve>(blob, data, size, 0);
    FuzzFloatList<BlobWaveform>(blob, data, size, 0);
    FuzzFloatList<BlobWaveshape>(blob, data, size, 2);
    return 0;
}
