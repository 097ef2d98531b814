/*
 * Encodes and decodes the float-list blobs (curve, waveform, wave shape), which share one layout
 * and differ only in their tag and in how many extra buffer entries they keep. Writing reserves
 * the whole encoding through a BlobWriter at the byte buffer's position, then moves the position
 * past it. Reading goes through DecodeFloatList, which validates the entire encoding before it
 * resizes or fills the target buffer. The template is instantiated here for the three tags
 * declared extern in the header.
 */
#include "modules/types/curveblobs.h"

#include "foundation/byteorder.h"

#include <bit>

namespace vok::blobcodec {

namespace {

// The second word of every float-list blob, right after the tag.
constexpr int32_t kWord = 8;

// Checks the whole encoding at `data`, then fills the buffer. `consumed` receives its length.
bool DecodeFloatList(uint32_t tag, int extraEntries, unsigned char const* data, int64_t size,
                     Buffer<float>* buffer, int64_t& consumed) {
    if (!buffer) return false;
    BlobReader in(data, size);
    int32_t n = 0;
    // Twelve bytes are needed for the tag, the word and the count before anything else is read.
    if (in.Remaining() < 12 || !in.Header(tag, kWord) || !in.Int(n)) return false;
    unsigned char const* p = nullptr;
    // The count is bounded by Remaining() / 4 before multiplying, so a forged N is refused without
    // overflow or allocation; up to here the buffer is untouched.
    if (n < 0 || n > in.Remaining() / 4 || !in.Take(4 * int64_t(n), p)) return false;
    // The extra wave-shape entries are sized but never filled here, so they keep what the buffer
    // held.
    if (!buffer->Resize(int64_t(n) + extraEntries)) return false;
    float* values = buffer->Items();
    for (int32_t i = 0; i < n; ++i, p += 4)
        values[i] = std::bit_cast<float>(byteorder::LoadLittle32(p));
    consumed = in.Consumed();
    return true;
}

}  // namespace

template <uint32_t kTag, int kExtraEntries>
bool FloatListBlob<kTag, kExtraEntries>::Write(ByteBuffer& out, float const* values, int n) {
    // A null pointer or a negative count both encode N = 0.
    if (!values || n < 0) n = 0;
    int64_t const position = out.Position();
    // The total is 12 + 4n bytes; n = 3 reserves 24.
    BlobWriter w(out, position, kHeaderBytes + 4 * int64_t(n));
    if (!w.Ok()) return false;
    w.Header(kTag, kWord);
    w.Int(n);
    w.FloatImages(values, n);
    // The position moves only when the writer secured its room; the byte-order flag is restored
    // when `w` goes out of scope.
    out.SetPosition(int(w.End()));
    return true;
}

template <uint32_t kTag, int kExtraEntries>
bool FloatListBlob<kTag, kExtraEntries>::Write(ByteBuffer& out, Buffer<float> const* buffer) {
    // A buffer smaller than the extra entries gives a negative n, clamped to 0; a one-entry
    // wave-shape buffer writes N = 0.
    int const n = buffer ? buffer->Size() - kExtraEntries : 0;
    return Write(out, buffer ? buffer->Items() : nullptr, n < 0 ? 0 : n);
}

template <uint32_t kTag, int kExtraEntries>
MpBlob FloatListBlob<kTag, kExtraEntries>::Create(float const* values, int n) {
    ByteBuffer bytes(0, 8);
    if (!Write(bytes, values, n)) return {};
    return MpBlob(bytes.Size(), bytes.Items());
}

template <uint32_t kTag, int kExtraEntries>
MpBlob FloatListBlob<kTag, kExtraEntries>::Create(Buffer<float> const* buffer) {
    ByteBuffer bytes(0, 8);
    if (!Write(bytes, buffer)) return {};
    return MpBlob(bytes.Size(), bytes.Items());
}

template <uint32_t kTag, int kExtraEntries>
bool FloatListBlob<kTag, kExtraEntries>::Read(MpBlob const& blob, Buffer<float>* buffer) {
    int64_t consumed = 0;
    return DecodeFloatList(kTag, kExtraEntries, blob.getData(), blob.getSize(), buffer, consumed);
}

template <uint32_t kTag, int kExtraEntries>
bool FloatListBlob<kTag, kExtraEntries>::Read(ByteBuffer& in, Buffer<float>* buffer) {
    int const position = in.Position();
    // An out-of-range position is refused before any pointer arithmetic on the items.
    if (position < 0 || position > in.Size()) return false;
    int64_t consumed = 0;
    if (!DecodeFloatList(kTag, kExtraEntries, in.Items() + position, in.Size() - position, buffer, consumed))
        return false;
    // Advanced by exactly the bytes decoded, so a following encoding can be read next.
    in.SetPosition(int(position + consumed));
    return true;
}

// These explicit instantiations supply the definitions that the header's extern declarations
// promise.
template class FloatListBlob<Tag("CRVE"), 0>;
template class FloatListBlob<Tag("WAVE"), 0>;
template class FloatListBlob<Tag("WSHP"), 2>;

}  // namespace vok::blobcodec
