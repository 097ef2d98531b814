/*
 * Implements the byte-level pieces that every blob encoding here is built from. BlobReader is a
 * cursor over a byte block that refuses any read running past the end and leaves its position
 * unchanged when it refuses. BlobWriter fills room it has already reserved in a ByteBuffer, and
 * every put becomes a no-op once Ok() is false. ItemDecoder reads one item through a BlobReader
 * and converts it to the caller's value type with the FromFloat, FromInt, FromBoolByte and
 * FromText overloads. The conversion runs only after the read has succeeded, so a failed read
 * leaves the output as it was.
 */
#include "modules/types/blobcodec.h"

#include "foundation/byteorder.h"
#include "foundation/numeric.h"
#include "foundation/text.h"

#include <bit>
#include <cstring>

namespace vok::blobcodec {

// Both text and blob items start with a 4-byte length word, so their minimum equals that of a
// 4-byte number.
int MinItemBytes(int32_t type) {
    switch (type) {
        case kTypeFloat:
        case kTypeInt:
        case kTypeText:
        case kTypeBlob: return 4;
        case kTypeBool: return 1;
        default: return 0;
    }
}

// A length word plus two bytes per unit; "abc" gives 4 + 6 = 10. Texts longer than INT32_MAX
// answer -1 because their length would not fit the int32 word.
int64_t ItemBytes(std::wstring const& text) {
    if (text.size() > size_t(INT32_MAX)) return -1;
    return 4 + 2 * int64_t(text.size());
}

// --- Reader ------------------------------------------------------------------------------

bool BlobReader::Image(uint32_t& value) {
    // The check comes first, so a short read leaves at_ where it was.
    if (Remaining() < 4) return false;
    unsigned char const* p = data_ + at_;
    value = byteorder::LoadLittle32(p);
    at_ += 4;
    return true;
}

bool BlobReader::Int(int32_t& value) {
    uint32_t image = 0;
    if (!Image(image)) return false;
    // The unsigned image is reinterpreted as two's complement, so 0xFFFFFFFF reads as -1.
    value = int32_t(image);
    return true;
}

bool BlobReader::Byte(uint8_t& value) {
    if (Remaining() < 1) return false;
    value = data_[at_++];
    return true;
}

bool BlobReader::Take(int64_t n, unsigned char const*& bytes) {
    // The constructor forces size_ to 0 for null data, so with null data only n = 0 passes, and
    // the pointer handed out is then null.
    if (n < 0 || n > Remaining()) return false;
    bytes = data_ ? data_ + at_ : nullptr;
    at_ += n;
    return true;
}

bool BlobReader::Header(uint32_t tag, int32_t word) {
    uint32_t found = 0;
    int32_t second = 0;
    // Short-circuit order: a wrong tag stops before the word is read, but the 4 tag bytes have
    // already been consumed.
    return Image(found) && found == tag && Int(second) && second == word;
}

bool BlobReader::Text(int32_t length, std::wstring& text) {
    unsigned char const* p = nullptr;
    // The doubling is done in 64 bits, so a length near INT32_MAX cannot overflow. Take checks the
    // bytes before resize, so a forged length never sizes the text; for example, length 3 with 5
    // bytes left needs 6 and is refused.
    if (length < 0 || !Take(2 * int64_t(length), p)) return false;
    text.resize(size_t(length));
    // Low byte first; each unit is zero-extended into one wchar_t, and surrogate pairs stay as two
    // separate characters.
    for (int32_t i = 0; i < length; ++i, p += 2) text[size_t(i)] = wchar_t(uint32_t(p[0]) | uint32_t(p[1]) << 8);
    return true;
}

// --- Writer ------------------------------------------------------------------------------

BlobWriter::BlobWriter(ByteBuffer& out, int64_t offset, int64_t total) : out_(out), order_(out.GetByteOrder()) {
    // The end is checked in 64 bits against INT32_MAX because at_ is an int. On failure ok_ stays
    // false, yet the destructor still restores order_, which was captured in the initializer list.
    if (offset < 0 || total < 0 || offset + total > INT32_MAX) return;
    if (!out_.EnsureSize(offset + total)) return;
    // Switched only after the room is secured; the destructor puts the buffer's own flag back.
    out_.SetByteOrder(ByteBuffer::kLittleEndian);
    at_ = int(offset);
    ok_ = true;
}

void BlobWriter::Header(uint32_t tag, int32_t word) {
    if (!ok_) return;
    out_.PutMarker4(at_, tag);
    at_ += 4;
    Int(word);
}

void BlobWriter::Int(int32_t value) {
    if (!ok_) return;
    out_.PutInt(at_, value);
    at_ += 4;
}

void BlobWriter::Float(float value) {
    if (!ok_) return;
    out_.PutFloat(at_, value);
    at_ += 4;
}

void BlobWriter::FloatImages(float const* values, int n) {
    // n < 1 writes nothing and leaves the position where it was.
    if (!ok_ || n < 1) return;
    out_.PutFloatArray(at_, values, n);
    at_ += 4 * n;
}

void BlobWriter::Byte(uint8_t value) {
    if (!ok_) return;
    // A direct store, so byte order plays no part for a single byte.
    out_.Items()[at_] = value;  // inside the room reserved at construction
    at_ += 1;
}

void BlobWriter::Item(std::wstring const& text) {
    int32_t const length = int32_t(text.size());  // ItemBytes has ruled out longer texts
    Int(length);
    // The length word is always written; an empty text is just those 4 bytes, which matches
    // ItemBytes.
    if (!ok_ || length < 1) return;
    out_.PutText(at_, text.data(), length);
    at_ += 2 * length;
}

void BlobWriter::Item(MpBlob const& blob) {
    int32_t const size = blob.getSize();
    Int(size);
    if (!ok_ || size < 1) return;
    std::memcpy(out_.Items() + at_, blob.getData(), size_t(size));  // inside the reserved room
    at_ += size;
}

// --- Item conversion -----------------------------------------------------------------------

bool ItemDecoder::ReadFloat(float& value) {
    uint32_t image = 0;
    if (!in_.Image(image)) return false;
    // Array items keep their exact bits, negative zero and NaN payloads included; single values go
    // through the byte buffer's own form.
    value = form_ == Form::kArrayItem ? std::bit_cast<float>(image) : ByteBuffer::FloatFromImage(image);
    return true;
}

bool ItemDecoder::ReadText() {
    int32_t length = 0;
    // scratch_ is reused for every text item; when Text refuses, it keeps the previous contents.
    return in_.Int(length) && in_.Text(length, scratch_);
}

namespace {

using Form = ItemDecoder::Form;

// One conversion per item type and target: the table at ItemDecoder.
void FromFloat(float v, Form, float& out) { out = v; }
// Array items round and single values truncate; 2.7 gives 3 as an array item and 2 as a single
// value.
void FromFloat(float v, Form form, int& out) { out = form == Form::kArrayItem ? RoundToInt32(v) : TruncateToInt32(v); }
// The threshold is 0.1f, so 0.05 reads as false.
void FromFloat(float v, Form, bool& out) { out = v >= 0.1f; }  // NaN compares false
void FromFloat(float v, Form, std::wstring& out) {
    wchar_t text[vok::Text::kDoubleTextSize];
    vok::Text::FromValue(v, -1, text);
    out = text;
}
void FromInt(int32_t v, float& out) { out = float(v); }
void FromInt(int32_t v, int& out) { out = v; }
// Zero and every negative value read as false.
void FromInt(int32_t v, bool& out) { out = v > 0; }
void FromInt(int32_t v, std::wstring& out) {
    wchar_t text[vok::Text::kIntegerTextSize];
    vok::Text::FromValue(int(v), text);
    out = text;
}
// Only the byte 1 counts as true; a byte of 2 reads as false, as 0.
void FromBoolByte(uint8_t b, float& out) { out = b == 1 ? 1.0f : 0.0f; }
void FromBoolByte(uint8_t b, int& out) { out = b == 1 ? 1 : 0; }
void FromBoolByte(uint8_t b, bool& out) { out = b == 1; }
void FromBoolByte(uint8_t b, std::wstring& out) { out = b == 1 ? L"true" : L"false"; }
// The numeric parsers stop at the first NUL unit; a text target takes every unit.
void FromText(std::wstring const& t, float& out) { out = vok::Text::ValueFloat(t.c_str()); }
void FromText(std::wstring const& t, int& out) { out = vok::Text::ValueInt32(t.c_str()); }
void FromText(std::wstring const& t, bool& out) { out = vok::Text::ValueBool(t.c_str()); }
void FromText(std::wstring const& t, std::wstring& out) { out = t; }

}  // namespace

template <typename T>
bool ItemDecoder::ReadConverted(int32_t type, T& out) {
    float f = 0.0f;
    int32_t i = 0;
    uint8_t b = 0;
    switch (type) {
        // The comma expression runs the conversion only when the read succeeded, which keeps `out`
        // unchanged on failure.
        case kTypeFloat: return ReadFloat(f) && (FromFloat(f, form_, out), true);
        case kTypeInt: return in_.Int(i) && (FromInt(i, out), true);
        case kTypeBool: return in_.Byte(b) && (FromBoolByte(b, out), true);
        case kTypeText: return ReadText() && (FromText(scratch_, out), true);
        // Blob items (type 5) and unknown codes are refused here; blobs are decoded by the MpBlob
        // overload only.
        default: return false;
    }
}

bool ItemDecoder::Read(int32_t type, float& out) { return ReadConverted(type, out); }
bool ItemDecoder::Read(int32_t type, int& out) { return ReadConverted(type, out); }
bool ItemDecoder::Read(int32_t type, bool& out) { return ReadConverted(type, out); }
bool ItemDecoder::Read(int32_t type, std::wstring& out) { return ReadConverted(type, out); }

bool ItemDecoder::Read(int32_t type, MpBlob& out) {
    int32_t size = 0;
    unsigned char const* bytes = nullptr;
    // Take refuses a negative size or one running past the end before any copy is made; a zero
    // size yields an empty blob whose pointer may be null.
    if (type != kTypeBlob || !in_.Int(size) || !in_.Take(size, bytes)) return false;
    out = MpBlob(size, bytes);  // copied before `out` lets go of its bytes: it may be the blob read
    return true;
}

}  // namespace vok::blobcodec
