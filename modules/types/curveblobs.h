// Curve, waveform and wave-shape blobs: a list of floats from the module that makes it to the
// modules that use it. The three share one layout and differ in their tag:
//   0  "CRVE" | "WAVE" | "WSHP"   the four characters in reading order
//   4  int32 8
//   8  int32 N                     count
//   12 N float32                   each value's four bytes as they are
// The blob is 12 + 4N bytes; all numbers are little-endian whatever order flag a byte buffer
// carries.
//
// The values are held in a vok::Buffer<float>. Curves and waveforms hold exactly the N values.
// A wave shape holds N + 2 entries: the N values, then two entries that the owner of the
// buffer uses beyond the end of the shape; they are never written into a blob and never
// written by Read (they keep what the buffer held there, zero where the buffer grows), so
// whoever reads them sets them first. A wave-shape buffer of fewer than 2 entries writes N = 0.
//
// Read accepts an encoding only whole: it is checked (tag, word 8, 0 <= N <= what the bytes
// hold) before the buffer is touched, so a rejected blob leaves the buffer exactly as it was
// and a forged count never sizes anything. The byte-buffer forms start at the buffer's
// position and move it past the encoding on success; on failure the position stays.
//
// Threads: no state; any thread (the audio thread included) may use its own blobs and buffers.
#pragma once

#include "modules/types/blobcodec.h"
#include "foundation/bytebuffer.h"
#include "foundation/storage.h"
#include "platform/gmpi/blob.h"

namespace vok::blobcodec {

// The operations of one float-list blob: its tag, and how many entries the float buffer holds
// beyond the transmitted values.
template <uint32_t kTag, int kExtraEntries>
class FloatListBlob {
public:
    FloatListBlob() = delete;

    // The blob of n values (n < 1 or no values: N = 0); the empty blob when the encoding would
    // not fit in 2 GiB.
    static MpBlob Create(float const* values, int n);
    // The blob of the buffer's values (all but the extra entries; a null buffer: N = 0).
    static MpBlob Create(Buffer<float> const* buffer);

    // Writes the encoding at the byte buffer's position (growing it as needed) and moves the
    // position past it. False, nothing written, when the position is negative or the room
    // cannot be had.
    static bool Write(ByteBuffer& out, float const* values, int n);
    static bool Write(ByteBuffer& out, Buffer<float> const* buffer);

    // Decodes into the buffer, whose size becomes N (plus the extra entries); false, the buffer
    // untouched, for an empty, short, mistagged or truncated blob.
    static bool Read(MpBlob const& blob, Buffer<float>* buffer);
    // The same for the encoding at the byte buffer's position.
    static bool Read(ByteBuffer& in, Buffer<float>* buffer);

    static constexpr int kHeaderBytes = 12;
};

extern template class FloatListBlob<Tag("CRVE"), 0>;
extern template class FloatListBlob<Tag("WAVE"), 0>;
extern template class FloatListBlob<Tag("WSHP"), 2>;

}  // namespace vok::blobcodec

class BlobCurve : public vok::blobcodec::FloatListBlob<vok::blobcodec::Tag("CRVE"), 0> {};
class BlobWaveform : public vok::blobcodec::FloatListBlob<vok::blobcodec::Tag("WAVE"), 0> {};
class BlobWaveshape : public vok::blobcodec::FloatListBlob<vok::blobcodec::Tag("WSHP"), 2> {};
