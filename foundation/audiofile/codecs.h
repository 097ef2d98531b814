// Sample codecs: stored samples of the nine sample formats to 32-bit floats in -1 ... 1 and
// back, straight from and to a vok::Stream at its current position.
//
//   vok::SampleFormat   the format codes shared by readers, writers and codecs, and their
//                       bytes per sample.
//   vok::SampleReader   decodes (ReadPcmU8 ... ReadULaw).
//   vok::SampleWriter   encodes (WritePcmU8 ... WriteULaw).
//
// Counts and results are numbers of samples, not frames. Each call moves the data through
// one stack block of about 16 KB (see BlockSamples) with one stream transfer per block and
// never allocates (SampleReader::ReadAll and SampleWriter::WriteAll, for the frame readers and
// writers, move samples stored as they are held in one transfer instead). Multi-byte samples are little-endian unless the codec is set
// big-endian. Integer PCM is converted eight samples at a time where the processor has AVX2
// (AllowVectorSampleCodecs), with the same results as one sample at a time.
//
// Scales: decoding divides by 128, 32768 and 2^31, encoding multiplies by 127, 32767,
// 8388607 and 2147483647, so the most negative stored value decodes to exactly -1.0 and
// +1.0 encodes to the most positive stored value. The PCM encoders keep the low bits of the
// rounded value (an out-of-range sample wraps, as other tools do by default); NaN encodes
// as 0, and a value too large for a 64-bit integer (an infinity) saturates to the format's
// extreme. A-law and mu-law clamp to their largest code of each sign.
//
// Ownership and threads: a codec holds one reference on its stream (a null stream is
// accepted and reads and writes nothing). One codec is used by one thread at a time; the
// G.711 tables are constant data.
#pragma once

#include "foundation/refobject.h"
#include "foundation/stream.h"

#include <array>
#include <cstdint>

namespace vok {

namespace SampleFormat {

inline constexpr int32_t None = 0;
inline constexpr int32_t PcmU8 = 1;   // unsigned 8-bit, 128 = zero
inline constexpr int32_t PcmS8 = 2;   // signed 8-bit
inline constexpr int32_t Pcm16 = 3;   // signed 16-bit
inline constexpr int32_t Pcm24 = 4;   // signed 24-bit
inline constexpr int32_t Pcm32 = 5;   // signed 32-bit
inline constexpr int32_t Float = 6;   // IEEE 754 single
inline constexpr int32_t Double = 7;  // IEEE 754 double
inline constexpr int32_t ALaw = 8;    // G.711 A-law
inline constexpr int32_t ULaw = 9;    // G.711 mu-law

// Bytes per stored sample: 1, 1, 2, 3, 4, 4, 8, 1, 1 for codes 1 ... 9; 0 for any other code.
constexpr int32_t ByteWidth(int32_t code) {
    constexpr int32_t widths[10] = {0, 1, 1, 2, 3, 4, 4, 8, 1, 1};
    return code >= 1 && code <= 9 ? widths[code] : 0;
}

// Samples moved per stream transfer: 16384, 16384, 8192, 5461, 4096, 4096, 2048, 16384,
// 16384 for codes 1 ... 9 (about 16 KB each); 0 for any other code.
constexpr int32_t BlockSamples(int32_t code) {
    constexpr int32_t blocks[10] = {0, 16384, 16384, 8192, 5461, 4096, 4096, 2048, 16384, 16384};
    return code >= 1 && code <= 9 ? blocks[code] : 0;
}

}  // namespace SampleFormat

// ---------------------------------------------------------------------------------------
// The G.711 tables (ITU-T G.711, the classic segment coding).
namespace g711 {

// A-law code to 16-bit linear: 0xD5 -> 8, 0x55 -> -8, extremes +-32256.
constexpr int16_t DecodeAlaw(uint8_t code) {
    int const v = code ^ 0x55;
    int t = (v & 0x0F) << 4;
    int const segment = (v & 0x70) >> 4;
    if (segment == 0)
        t += 8;
    else
        t = (t + 0x108) << (segment - 1);
    return int16_t((v & 0x80) ? t : -t);
}

// mu-law code to 16-bit linear: 0xFF and 0x7F -> 0, extremes +-32124.
constexpr int16_t DecodeUlaw(uint8_t code) {
    int const v = (~code) & 0xFF;
    int const t = (((v & 0x0F) << 3) + 0x84) << ((v & 0x70) >> 4);
    return int16_t((v & 0x80) ? 0x84 - t : t - 0x84);
}

// A-law code of a 16-bit linear value.
constexpr uint8_t EncodeAlaw(int linear) {
    int v = linear >> 3;
    int mask = 0xD5;
    if (v < 0) {
        mask = 0x55;
        v = -v - 1;
    }
    int segment = 0;
    while (segment < 8 && v >= (0x20 << segment)) ++segment;
    if (segment >= 8) return uint8_t(0x7F ^ mask);
    int const a = (segment << 4) | ((segment < 2 ? v >> 1 : v >> segment) & 0x0F);
    return uint8_t(a ^ mask);
}

// mu-law code of a 16-bit linear value.
constexpr uint8_t EncodeUlaw(int linear) {
    int v = linear >> 2;
    int mask = 0xFF;
    if (v < 0) {
        v = -v;
        mask = 0x7F;
    }
    if (v > 8159) v = 8159;
    v += 0x21;
    int segment = 0;
    while (segment < 8 && v >= (0x40 << segment)) ++segment;
    if (segment >= 8) return uint8_t(0x7F ^ mask);
    return uint8_t(((segment << 4) | ((v >> (segment + 1)) & 0x0F)) ^ mask);
}

template <typename T, size_t N, typename F>
constexpr std::array<T, N> MakeTable(F f) {
    std::array<T, N> table{};
    for (size_t i = 0; i < N; ++i) table[i] = f(int(i));
    return table;
}

}  // namespace g711

// ---------------------------------------------------------------------------------------
class SampleReader {
public:
    // DecodeAlawTable[code], DecodeUlawTable[code]: the 16-bit linear value of a code.
    static constexpr std::array<int16_t, 256> DecodeAlawTable =
        g711::MakeTable<int16_t, 256>([](int i) { return g711::DecodeAlaw(uint8_t(i)); });
    static constexpr std::array<int16_t, 256> DecodeUlawTable =
        g711::MakeTable<int16_t, 256>([](int i) { return g711::DecodeUlaw(uint8_t(i)); });

    SampleReader(Stream* stream, bool bigEndian) : m_stream(stream), m_bigEndian(bigEndian) {}

    void SetBigEndian(bool bigEndian) { m_bigEndian = bigEndian; }
    bool IsBigEndian() const { return m_bigEndian; }
    Stream* GetStream() const { return m_stream.Get(); }

    // Each reads up to `count` samples into out and answers the samples decoded; it stops at
    // the end of the stream, leaving the rest of out unwritten (the float and 32-bit readers
    // take the stored bytes straight into out, so the bytes of a trailing partial sample
    // land in the float after the last one decoded). count < 1: 0, nothing read.
    int64_t ReadPcmU8(float* out, int64_t count);
    int64_t ReadPcmS8(float* out, int64_t count);
    int64_t ReadPcm16(float* out, int64_t count);
    int64_t ReadPcm24(float* out, int64_t count);
    int64_t ReadPcm32(float* out, int64_t count);
    int64_t ReadFloat(float* out, int64_t count);
    int64_t ReadDouble(float* out, int64_t count);
    int64_t ReadALaw(float* out, int64_t count);
    int64_t ReadULaw(float* out, int64_t count);

    // The operation of a SampleFormat code; any other code reads nothing and answers 0.
    int64_t Read(int32_t code, float* out, int64_t count);
    // As Read, for a caller that wants the whole count at once (the frame readers): samples
    // stored in four bytes (Float, Pcm32) come in one transfer straight into out and are
    // converted there, so that a large read moves each byte once; the other formats go
    // through the blocks of Read.
    int64_t ReadAll(int32_t code, float* out, int64_t count);

private:
    RefPtr<Stream> m_stream;
    bool m_bigEndian;
};

// ---------------------------------------------------------------------------------------
class SampleWriter {
public:
    // EncodeAlawTable[i]: the A-law code of the linear value 16 x i (entry 0 = 0xD5, entry
    // 2047 = 0xAA); EncodeUlawTable[i]: the mu-law code of 4 x i (0xFF ... 0x80). Negative
    // values take the entry of their magnitude with the top bit cleared.
    static constexpr std::array<uint8_t, 2048> EncodeAlawTable =
        g711::MakeTable<uint8_t, 2048>([](int i) { return g711::EncodeAlaw(16 * i); });
    static constexpr std::array<uint8_t, 8192> EncodeUlawTable =
        g711::MakeTable<uint8_t, 8192>([](int i) { return g711::EncodeUlaw(4 * i); });

    SampleWriter(Stream* stream, bool bigEndian) : m_stream(stream), m_bigEndian(bigEndian) {}

    void SetBigEndian(bool bigEndian) { m_bigEndian = bigEndian; }
    bool IsBigEndian() const { return m_bigEndian; }
    Stream* GetStream() const { return m_stream.Get(); }

    // Each encodes `count` samples from in and answers the samples written; it stops at the
    // first block the stream does not take whole. count < 1: 0, nothing written.
    int64_t WritePcmU8(float const* in, int64_t count);
    int64_t WritePcmS8(float const* in, int64_t count);
    int64_t WritePcm16(float const* in, int64_t count);
    int64_t WritePcm24(float const* in, int64_t count);
    int64_t WritePcm32(float const* in, int64_t count);
    int64_t WriteFloat(float const* in, int64_t count);
    int64_t WriteDouble(float const* in, int64_t count);
    int64_t WriteALaw(float const* in, int64_t count);
    int64_t WriteULaw(float const* in, int64_t count);

    // The operation of a SampleFormat code; any other code writes nothing and answers 0.
    int64_t Write(int32_t code, float const* in, int64_t count);
    // As Write, for a caller that hands over the whole count at once (the frame writers):
    // floats stored in the host's byte order go to the stream in one transfer straight from
    // in; the other formats go through the blocks of Write.
    int64_t WriteAll(int32_t code, float const* in, int64_t count);

    // One sample as its stored integer before byte ordering: nearest(x x scale), keeping the
    // low bits (the caller stores 8, 16, 24 or 32 of them); NaN gives 0, values beyond the
    // 64-bit range give the extreme of `bits` bits. Exposed for the encoders of other
    // formats and for tests.
    static int64_t EncodePcm(float x, double scale, int bits);
    static uint8_t EncodeALawSample(float x);
    static uint8_t EncodeULawSample(float x);

private:
    RefPtr<Stream> m_stream;
    bool m_bigEndian;
};

// The integer PCM writers, and the 16- and 24-bit readers, convert eight samples at a time
// with vector instructions where the processor has them (the bytes and floats are those of
// one sample at a time either way). Allows (the default) or forbids those paths and answers
// the previous setting, so that tests can judge both.
bool AllowVectorSampleCodecs(bool allow);

}  // namespace vok
