// The pieces every blob encoding is made of: a bounds-checked reader over a blob's bytes, a
// writer into reserved room of a byte buffer, and the conversion of one typed item (float,
// int, bool, text, blob) into the value type of whoever reads it.
//
// Byte order: every blob is little-endian, whatever order flag the byte buffer carries.
// Reading never goes past the bytes it was given; every count or length is checked against
// what is left before anything is sized by it.
//
// Threads: plain values, one owner at a time; no state is shared.
#pragma once

#include "foundation/bytebuffer.h"
#include "platform/gmpi/blob.h"

#include <cstdint>
#include <string>
#include <type_traits>

namespace vok::blobcodec {

// The four characters of a tag, read from the blob in order, as one little-endian word.
constexpr uint32_t Tag(char const (&text)[5]) {
    return uint32_t(uint8_t(text[0])) | uint32_t(uint8_t(text[1])) << 8 | uint32_t(uint8_t(text[2])) << 16 |
           uint32_t(uint8_t(text[3])) << 24;
}

// Item type codes of the array and value blobs.
enum ItemType : int32_t { kTypeFloat = 1, kTypeInt = 2, kTypeBool = 3, kTypeText = 4, kTypeBlob = 5 };

// Fewest bytes one item of the type occupies (a text or blob item carries at least its length);
// 0 for codes outside 1 ... 5.
int MinItemBytes(int32_t type);

// ---------------------------------------------------------------------------------------
// Reads little-endian values from a block of bytes; every read that would pass the end reads
// nothing and answers false (or null).
class BlobReader {
public:
    BlobReader(unsigned char const* data, int64_t size) : data_(data), size_(data && size > 0 ? size : 0) {}

    int64_t Remaining() const { return size_ - at_; }
    int64_t Consumed() const { return at_; }

    bool Int(int32_t& value);
    bool Image(uint32_t& value);
    bool Byte(uint8_t& value);
    // n bytes and moves past them; false (nothing read) when n is negative or more than
    // remain. For n = 0 the pointer may be null.
    bool Take(int64_t n, unsigned char const*& bytes);
    // The tag and the 32-bit word after it; false when they are short or different.
    bool Header(uint32_t tag, int32_t word);
    // `length` 16-bit units, each one wide character (zero-extended), replacing `text`;
    // false (text unchanged) when the length is negative or the units run past the end.
    bool Text(int32_t length, std::wstring& text);

private:
    unsigned char const* data_;
    int64_t size_;
    int64_t at_ = 0;
};

// ---------------------------------------------------------------------------------------
// Writes an encoding of a known length into a byte buffer at an offset, little-endian. The
// room is reserved first, so either every byte lands or (Ok() false) nothing changed. The
// buffer's own byte-order flag is restored when the writer goes away.
class BlobWriter {
public:
    BlobWriter(ByteBuffer& out, int64_t offset, int64_t total);
    ~BlobWriter() { out_.SetByteOrder(order_); }
    BlobWriter(BlobWriter const&) = delete;
    BlobWriter& operator=(BlobWriter const&) = delete;

    bool Ok() const { return ok_; }
    // Offset just past the last byte written.
    int64_t End() const { return at_; }

    // The tag and the 32-bit word after it.
    void Header(uint32_t tag, int32_t word);
    void Int(int32_t value);
    // One float in the byte buffer's single-value form: both zeros as four zero bytes.
    void Float(float value);
    // Each float's own four bytes, as they are.
    void FloatImages(float const* values, int n);
    void Byte(uint8_t value);
    // A text item: its length, then one 16-bit unit per character (the low 16 bits of each).
    // The room for it was counted with ItemBytes.
    void Item(std::wstring const& text);
    // A blob item: its size, then the bytes.
    void Item(MpBlob const& blob);

private:
    ByteBuffer& out_;
    int order_;
    int at_ = 0;
    bool ok_ = false;
};

// The bytes of a text item or blob item (length word and contents); -1 when the text is too
// long for one.
int64_t ItemBytes(std::wstring const& text);
inline int64_t ItemBytes(MpBlob const& blob) { return 4 + int64_t(blob.getSize()); }

// Builds a blob of exactly `total` bytes: `fill(writer)` writes them into a fresh byte buffer.
// An encoding that cannot be held (beyond the int32 range, or no memory) gives the empty blob,
// which every reader rejects.
template <typename Fill>
MpBlob Encode(int64_t total, Fill&& fill) {
    ByteBuffer bytes(0, 8);
    {
        BlobWriter w(bytes, 0, total);
        if (!w.Ok()) return {};
        fill(w);
        if (w.End() != total) return {};
    }
    return MpBlob(bytes.Size(), bytes.Items());
}

// ---------------------------------------------------------------------------------------
// Reads one item of a given type and converts it to the reader's value type:
//
//   item    float target      int target        bool target       text target   blob target
//   float   as stored         rounded/truncated >= 0.1f, NaN no   "%g" text     refused
//   int     converted         as stored         > 0               decimal       refused
//   bool    byte 1: 1.0       byte 1: 1         byte 1 only       "true"/"false" refused
//   text    ValueFloat        ValueInt32        ValueBool         the units     refused
//   blob    refused           refused           refused           refused       the bytes
//
// The numeric targets parse a text up to its first NUL unit. A float becomes an int through
// the saturating helpers (NaN 0): rounded halves-to-even for array items, truncated for single
// values. An array item's float is its four bytes as they are; a single value's float is read
// in the byte buffer's single-value form, so a negative zero reads as 0.
class ItemDecoder {
public:
    enum class Form { kArrayItem, kSingleValue };

    ItemDecoder(BlobReader& in, Form form) : in_(in), form_(form) {}

    // Whether a target of value type T takes items of the type.
    template <typename T>
    static bool Takes(int32_t type);

    // False when the item runs past the end of the blob (or the target refuses the type); the
    // output is then unchanged.
    bool Read(int32_t type, float& out);
    bool Read(int32_t type, int& out);
    bool Read(int32_t type, bool& out);
    bool Read(int32_t type, std::wstring& out);
    bool Read(int32_t type, MpBlob& out);

private:
    // Reads a text item into the scratch text; false when it does not fit.
    bool ReadText();

    bool ReadFloat(float& value);
    // Items of types 1 to 4 for the float, int, bool and text targets.
    template <typename T>
    bool ReadConverted(int32_t type, T& out);

    BlobReader& in_;
    Form form_;
    std::wstring scratch_;
};

template <typename T>
bool ItemDecoder::Takes(int32_t type) {
    if constexpr (std::is_same_v<T, MpBlob>)
        return type == kTypeBlob;
    else
        return type >= kTypeFloat && type <= kTypeText;
}

}  // namespace vok::blobcodec
