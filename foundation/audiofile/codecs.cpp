#include "foundation/audiofile/codecs.h"

#include "foundation/numeric.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace vok {

namespace {

// One block of stored samples on the stack: the largest block is 16384 one-byte samples.
constexpr int kBlockBytes = 16384;

constexpr float kScale8 = 1.0f / 128.0f;
constexpr float kScale16 = 1.0f / 32768.0f;
constexpr float kScale32 = 1.0f / 2147483648.0f;

constexpr bool kHostLittle = std::endian::native == std::endian::little;

inline uint16_t ByteSwap(uint16_t v) { return __builtin_bswap16(v); }
inline uint32_t ByteSwap(uint32_t v) { return __builtin_bswap32(v); }
inline uint64_t ByteSwap(uint64_t v) { return __builtin_bswap64(v); }

// An unsigned integer of the stored width, byte-reversed when `swap` says the file's order
// differs from the host's.
template <typename U>
inline U Load(unsigned char const* p, bool swap) {
    U v;
    std::memcpy(&v, p, sizeof(U));
    return swap ? ByteSwap(v) : v;
}

template <typename U>
inline void Store(unsigned char* p, U v, bool swap) {
    if (swap) v = ByteSwap(v);
    std::memcpy(p, &v, sizeof(U));
}

// The encoder of 16- and 32-bit PCM: nearest(x x scale), its low bits in the file's order.
template <typename U>
auto PcmEncoder(double scale, bool swap) {
    return [scale, swap](float const* x, unsigned char* b, int64_t n) {
        for (int64_t i = 0; i < n; ++i)
            Store(b + sizeof(U) * i, U(SampleWriter::EncodePcm(x[i], scale, 8 * sizeof(U))), swap);
    };
}

// The block loop shared by every read: up to `block` elements of `size` bytes per stream
// transfer into `buffer`, decoded by decode(buffer, out, k) for the k elements that came.
// Stops at the first transfer that comes short.
template <typename Decode>
int64_t ReadBlocks(Stream* stream, float* out, int64_t count, int size, int block, unsigned char* buffer,
                   Decode decode) {
    if (count < 1 || !stream || !out) return 0;
    int64_t total = 0;
    while (total < count) {
        int64_t const n = std::min<int64_t>(count - total, block);
        int64_t const k = stream->Read(buffer ? buffer : reinterpret_cast<unsigned char*>(out + total), n, size);
        if (k > 0) decode(buffer, out + total, k);
        if (k > 0) total += k;
        if (k < n) break;
    }
    return total;
}

// The block loop shared by every write: encode(in, buffer, n) fills the block, which goes to
// the stream in one transfer. Stops at the first block the stream does not take whole.
template <typename Encode>
int64_t WriteBlocks(Stream* stream, float const* in, int64_t count, int size, int block, Encode encode) {
    if (count < 1 || !stream || !in) return 0;
    alignas(16) unsigned char buffer[kBlockBytes];
    int64_t total = 0;
    while (total < count) {
        int64_t const n = std::min<int64_t>(count - total, block);
        encode(in + total, buffer, n);
        int64_t const k = stream->Write(buffer, n, size);
        if (k > 0) total += k;
        if (k < n) break;
    }
    return total;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Reading

int64_t SampleReader::ReadPcmU8(float* out, int64_t count) {
    alignas(16) unsigned char buffer[kBlockBytes];
    return ReadBlocks(m_stream.Get(), out, count, 1, SampleFormat::BlockSamples(SampleFormat::PcmU8), buffer,
                      [](unsigned char const* in, float* o, int64_t k) {
                          for (int64_t i = 0; i < k; ++i) o[i] = float(int(in[i]) - 128) * kScale8;
                      });
}

int64_t SampleReader::ReadPcmS8(float* out, int64_t count) {
    alignas(16) unsigned char buffer[kBlockBytes];
    return ReadBlocks(m_stream.Get(), out, count, 1, SampleFormat::BlockSamples(SampleFormat::PcmS8), buffer,
                      [](unsigned char const* in, float* o, int64_t k) {
                          for (int64_t i = 0; i < k; ++i) o[i] = float(int8_t(in[i])) * kScale8;
                      });
}

int64_t SampleReader::ReadPcm16(float* out, int64_t count) {
    alignas(16) unsigned char buffer[kBlockBytes];
    bool const swap = m_bigEndian == kHostLittle;
    return ReadBlocks(m_stream.Get(), out, count, 2, SampleFormat::BlockSamples(SampleFormat::Pcm16), buffer,
                      [swap](unsigned char const* in, float* o, int64_t k) {
                          if (swap)
                              for (int64_t i = 0; i < k; ++i)
                                  o[i] = float(int16_t(Load<uint16_t>(in + 2 * i, true))) * kScale16;
                          else
                              for (int64_t i = 0; i < k; ++i)
                                  o[i] = float(int16_t(Load<uint16_t>(in + 2 * i, false))) * kScale16;
                      });
}

int64_t SampleReader::ReadPcm24(float* out, int64_t count) {
    alignas(16) unsigned char buffer[kBlockBytes];
    bool const big = m_bigEndian;
    return ReadBlocks(m_stream.Get(), out, count, 3, SampleFormat::BlockSamples(SampleFormat::Pcm24), buffer,
                      [big](unsigned char const* in, float* o, int64_t k) {
                          // The three bytes become the top 24 bits of an int32.
                          if (big)
                              for (int64_t i = 0; i < k; ++i) {
                                  unsigned char const* p = in + 3 * i;
                                  uint32_t const v = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8;
                                  o[i] = float(int32_t(v)) * kScale32;
                              }
                          else
                              for (int64_t i = 0; i < k; ++i) {
                                  unsigned char const* p = in + 3 * i;
                                  uint32_t const v = uint32_t(p[2]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[0]) << 8;
                                  o[i] = float(int32_t(v)) * kScale32;
                              }
                      });
}

int64_t SampleReader::ReadPcm32(float* out, int64_t count) {
    // Same size as a float: read straight into out and convert in place.
    bool const swap = m_bigEndian == kHostLittle;
    return ReadBlocks(m_stream.Get(), out, count, 4, SampleFormat::BlockSamples(SampleFormat::Pcm32), nullptr,
                      [swap](unsigned char const*, float* o, int64_t k) {
                          auto* bytes = reinterpret_cast<unsigned char*>(o);
                          for (int64_t i = 0; i < k; ++i) o[i] = float(int32_t(Load<uint32_t>(bytes + 4 * i, swap))) * kScale32;
                      });
}

int64_t SampleReader::ReadFloat(float* out, int64_t count) {
    // The stored bytes are the float itself: read straight into out.
    bool const swap = m_bigEndian == kHostLittle;
    return ReadBlocks(m_stream.Get(), out, count, 4, SampleFormat::BlockSamples(SampleFormat::Float), nullptr,
                      [swap](unsigned char const*, float* o, int64_t k) {
                          if (!swap) return;
                          auto* bytes = reinterpret_cast<unsigned char*>(o);
                          for (int64_t i = 0; i < k; ++i) Store(bytes + 4 * i, Load<uint32_t>(bytes + 4 * i, true), false);
                      });
}

int64_t SampleReader::ReadDouble(float* out, int64_t count) {
    alignas(16) unsigned char buffer[kBlockBytes];
    bool const swap = m_bigEndian == kHostLittle;
    return ReadBlocks(m_stream.Get(), out, count, 8, SampleFormat::BlockSamples(SampleFormat::Double), buffer,
                      [swap](unsigned char const* in, float* o, int64_t k) {
                          for (int64_t i = 0; i < k; ++i) o[i] = float(std::bit_cast<double>(Load<uint64_t>(in + 8 * i, swap)));
                      });
}

int64_t SampleReader::ReadALaw(float* out, int64_t count) {
    alignas(16) unsigned char buffer[kBlockBytes];
    return ReadBlocks(m_stream.Get(), out, count, 1, SampleFormat::BlockSamples(SampleFormat::ALaw), buffer,
                      [](unsigned char const* in, float* o, int64_t k) {
                          for (int64_t i = 0; i < k; ++i) o[i] = float(DecodeAlawTable[in[i]]) * kScale16;
                      });
}

int64_t SampleReader::ReadULaw(float* out, int64_t count) {
    alignas(16) unsigned char buffer[kBlockBytes];
    return ReadBlocks(m_stream.Get(), out, count, 1, SampleFormat::BlockSamples(SampleFormat::ULaw), buffer,
                      [](unsigned char const* in, float* o, int64_t k) {
                          for (int64_t i = 0; i < k; ++i) o[i] = float(DecodeUlawTable[in[i]]) * kScale16;
                      });
}

int64_t SampleReader::Read(int32_t code, float* out, int64_t count) {
    switch (code) {
        case SampleFormat::PcmU8: return ReadPcmU8(out, count);
        case SampleFormat::PcmS8: return ReadPcmS8(out, count);
        case SampleFormat::Pcm16: return ReadPcm16(out, count);
        case SampleFormat::Pcm24: return ReadPcm24(out, count);
        case SampleFormat::Pcm32: return ReadPcm32(out, count);
        case SampleFormat::Float: return ReadFloat(out, count);
        case SampleFormat::Double: return ReadDouble(out, count);
        case SampleFormat::ALaw: return ReadALaw(out, count);
        case SampleFormat::ULaw: return ReadULaw(out, count);
        default: return 0;
    }
}

// ---------------------------------------------------------------------------------------
// Writing

int64_t SampleWriter::EncodePcm(float x, double scale, int bits) {
    // RoundTo answers 0 for NaN and the 64-bit extremes for anything beyond them; those
    // extremes (an infinity, or a value no sample format can mean) become the extremes of
    // the stored width instead of wrapping to an arbitrary pattern.
    int64_t const r = RoundTo<int64_t>(double(x) * scale);
    if (r == INT64_MAX) return (int64_t(1) << (bits - 1)) - 1;
    if (r == INT64_MIN) return -(int64_t(1) << (bits - 1));
    return r;
}

uint8_t SampleWriter::EncodeALawSample(float x) {
    int32_t const i = RoundTo<int32_t>(std::fabs(double(x)) * 2047.9375, 0, 2047);
    uint8_t const code = EncodeAlawTable[size_t(i)];
    // NaN fails the test and encodes as +0.
    return x < 0.0f ? uint8_t(code & 0x7F) : code;
}

uint8_t SampleWriter::EncodeULawSample(float x) {
    int32_t const i = RoundTo<int32_t>(std::fabs(double(x)) * 8191.75, 0, 8191);
    uint8_t const code = EncodeUlawTable[size_t(i)];
    return x < 0.0f ? uint8_t(code & 0x7F) : code;
}

int64_t SampleWriter::WritePcmU8(float const* in, int64_t count) {
    return WriteBlocks(m_stream.Get(), in, count, 1, SampleFormat::BlockSamples(SampleFormat::PcmU8),
                       [](float const* x, unsigned char* b, int64_t n) {
                           for (int64_t i = 0; i < n; ++i) b[i] = uint8_t((EncodePcm(x[i], 127.0, 8) & 0xFF) ^ 0x80);
                       });
}

int64_t SampleWriter::WritePcmS8(float const* in, int64_t count) {
    return WriteBlocks(m_stream.Get(), in, count, 1, SampleFormat::BlockSamples(SampleFormat::PcmS8),
                       [](float const* x, unsigned char* b, int64_t n) {
                           for (int64_t i = 0; i < n; ++i) b[i] = uint8_t(EncodePcm(x[i], 127.0, 8) & 0xFF);
                       });
}

int64_t SampleWriter::WritePcm16(float const* in, int64_t count) {
    bool const swap = m_bigEndian == kHostLittle;
    return WriteBlocks(m_stream.Get(), in, count, 2, SampleFormat::BlockSamples(SampleFormat::Pcm16),
                       PcmEncoder<uint16_t>(32767.0, swap));
}

int64_t SampleWriter::WritePcm24(float const* in, int64_t count) {
    bool const big = m_bigEndian;
    return WriteBlocks(m_stream.Get(), in, count, 3, SampleFormat::BlockSamples(SampleFormat::Pcm24),
                       [big](float const* x, unsigned char* b, int64_t n) {
                           for (int64_t i = 0; i < n; ++i) {
                               auto const v = uint32_t(EncodePcm(x[i], 8388607.0, 24));
                               unsigned char* p = b + 3 * i;
                               p[big ? 2 : 0] = uint8_t(v);
                               p[1] = uint8_t(v >> 8);
                               p[big ? 0 : 2] = uint8_t(v >> 16);
                           }
                       });
}

int64_t SampleWriter::WritePcm32(float const* in, int64_t count) {
    bool const swap = m_bigEndian == kHostLittle;
    // The product is taken in double precision, so that +1.0 gives 2147483647.
    return WriteBlocks(m_stream.Get(), in, count, 4, SampleFormat::BlockSamples(SampleFormat::Pcm32),
                       PcmEncoder<uint32_t>(2147483647.0, swap));
}

int64_t SampleWriter::WriteFloat(float const* in, int64_t count) {
    bool const swap = m_bigEndian == kHostLittle;
    return WriteBlocks(m_stream.Get(), in, count, 4, SampleFormat::BlockSamples(SampleFormat::Float),
                       [swap](float const* x, unsigned char* b, int64_t n) {
                           if (!swap) {
                               std::memcpy(b, x, size_t(n) * 4);
                               return;
                           }
                           for (int64_t i = 0; i < n; ++i) Store(b + 4 * i, std::bit_cast<uint32_t>(x[i]), true);
                       });
}

int64_t SampleWriter::WriteDouble(float const* in, int64_t count) {
    bool const swap = m_bigEndian == kHostLittle;
    return WriteBlocks(m_stream.Get(), in, count, 8, SampleFormat::BlockSamples(SampleFormat::Double),
                       [swap](float const* x, unsigned char* b, int64_t n) {
                           for (int64_t i = 0; i < n; ++i) Store(b + 8 * i, std::bit_cast<uint64_t>(double(x[i])), swap);
                       });
}

int64_t SampleWriter::WriteALaw(float const* in, int64_t count) {
    return WriteBlocks(m_stream.Get(), in, count, 1, SampleFormat::BlockSamples(SampleFormat::ALaw),
                       [](float const* x, unsigned char* b, int64_t n) {
                           for (int64_t i = 0; i < n; ++i) b[i] = EncodeALawSample(x[i]);
                       });
}

int64_t SampleWriter::WriteULaw(float const* in, int64_t count) {
    return WriteBlocks(m_stream.Get(), in, count, 1, SampleFormat::BlockSamples(SampleFormat::ULaw),
                       [](float const* x, unsigned char* b, int64_t n) {
                           for (int64_t i = 0; i < n; ++i) b[i] = EncodeULawSample(x[i]);
                       });
}

int64_t SampleWriter::Write(int32_t code, float const* in, int64_t count) {
    switch (code) {
        case SampleFormat::PcmU8: return WritePcmU8(in, count);
        case SampleFormat::PcmS8: return WritePcmS8(in, count);
        case SampleFormat::Pcm16: return WritePcm16(in, count);
        case SampleFormat::Pcm24: return WritePcm24(in, count);
        case SampleFormat::Pcm32: return WritePcm32(in, count);
        case SampleFormat::Float: return WriteFloat(in, count);
        case SampleFormat::Double: return WriteDouble(in, count);
        case SampleFormat::ALaw: return WriteALaw(in, count);
        case SampleFormat::ULaw: return WriteULaw(in, count);
        default: return 0;
    }
}

}  // namespace vok
