#include "foundation/audiofile/codecs.h"

#include "foundation/numeric.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define VOK_CODECS_HAVE_AVX2 1
#define VOK_CODECS_AVX2 __attribute__((target("avx2")))
#else
#define VOK_CODECS_HAVE_AVX2 0
#endif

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

// ---------------------------------------------------------------------------------------
// Integer PCM encoding, a block at a time.
//
// Every sample is stored as the low Bytes bytes of nearest(x x scale) (SampleWriter::EncodePcm),
// in the file's byte order; 8-bit samples may be flipped to the unsigned form. The plain loop
// calls EncodePcm for each sample. The vector loop (processors with AVX2) takes eight samples
// at a time: the products are formed in double precision exactly as EncodePcm forms them,
// rounded half to even by an explicit rounding (whatever the rounding mode of the thread), and
// narrowed to 32 bits, whose low bytes are those of the 64-bit value. A group holding a product
// outside the 32-bit range, or NaN, is passed to EncodePcm sample by sample, so that the wrap,
// the saturation of values beyond 64 bits and NaN follow the one rule.

struct PcmLayout {
    int bytes;      // 1 ... 4 bytes stored per sample
    bool big;       // most significant byte first
    bool unsign;    // 8-bit: XOR 0x80
    double scale;   // 127, 32767, 8388607 or 2147483647
};

// One sample by the reference rule.
inline void EncodeOne(PcmLayout const& layout, float x, unsigned char* p) {
    auto const v = uint32_t(SampleWriter::EncodePcm(x, layout.scale, 8 * layout.bytes));
    switch (layout.bytes) {
        case 1: p[0] = uint8_t(layout.unsign ? (v & 0xFF) ^ 0x80 : v & 0xFF); break;
        case 2: Store(p, uint16_t(v), layout.big == kHostLittle); break;
        case 3:
            p[layout.big ? 2 : 0] = uint8_t(v);
            p[1] = uint8_t(v >> 8);
            p[layout.big ? 0 : 2] = uint8_t(v >> 16);
            break;
        default: Store(p, v, layout.big == kHostLittle); break;
    }
}

void EncodePlain(PcmLayout const& layout, float const* x, unsigned char* b, int64_t n) {
    for (int64_t i = 0; i < n; ++i) EncodeOne(layout, x[i], b + layout.bytes * i);
}

#if VOK_CODECS_HAVE_AVX2
std::atomic<bool> vectorsAllowed{true};

bool UseVectors() {
    static bool const avx2 = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2");
    }();
    return avx2 && vectorsAllowed.load(std::memory_order_relaxed);
}

// Byte picks for _mm_shuffle_epi8 over four 32-bit integers: the stored bytes of each in
// file order, packed at the bottom (-1 clears a byte).
VOK_CODECS_AVX2 inline __m128i Picks(int bytes, bool big) {
    switch (bytes) {
        case 1: return _mm_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
        case 2:
            return big ? _mm_setr_epi8(1, 0, 5, 4, 9, 8, 13, 12, -1, -1, -1, -1, -1, -1, -1, -1)
                       : _mm_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, -1, -1, -1, -1, -1, -1, -1, -1);
        case 3:
            return big ? _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1)
                       : _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
        default:
            return big ? _mm_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12)
                       : _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    }
}

// Eight samples as 32-bit integers, or false when one of them needs the reference rule.
VOK_CODECS_AVX2 inline bool Round8(float const* x, __m256d scale, __m128i& lo, __m128i& hi) {
    __m256 const f = _mm256_loadu_ps(x);
    __m256d const a = _mm256_mul_pd(_mm256_cvtps_pd(_mm256_castps256_ps128(f)), scale);
    __m256d const b = _mm256_mul_pd(_mm256_cvtps_pd(_mm256_extractf128_ps(f, 1)), scale);
    // Ordered compares: NaN fails them.
    __m256d const top = _mm256_set1_pd(2147483647.0);
    __m256d const bottom = _mm256_set1_pd(-2147483648.0);
    __m256d const fit = _mm256_and_pd(_mm256_and_pd(_mm256_cmp_pd(a, top, _CMP_LE_OQ), _mm256_cmp_pd(a, bottom, _CMP_GE_OQ)),
                                      _mm256_and_pd(_mm256_cmp_pd(b, top, _CMP_LE_OQ), _mm256_cmp_pd(b, bottom, _CMP_GE_OQ)));
    if (_mm256_movemask_pd(fit) != 0xF) return false;
    constexpr int kNearestEven = _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC;
    lo = _mm256_cvttpd_epi32(_mm256_round_pd(a, kNearestEven));
    hi = _mm256_cvttpd_epi32(_mm256_round_pd(b, kNearestEven));
    return true;
}

template <int Bytes>
VOK_CODECS_AVX2 void EncodeAvx2(PcmLayout const& layout, float const* x, unsigned char* b, int64_t n) {
    __m256d const scale = _mm256_set1_pd(layout.scale);
    __m128i const picks = Picks(Bytes, layout.big);
    __m128i const flip = _mm_set1_epi8(layout.unsign ? char(0x80) : 0);
    int64_t i = 0;
    for (; i + 8 <= n; i += 8) {
        unsigned char* p = b + Bytes * i;
        __m128i lo, hi;
        if (!Round8(x + i, scale, lo, hi)) {
            EncodePlain(layout, x + i, p, 8);
            continue;
        }
        lo = _mm_shuffle_epi8(lo, picks);
        hi = _mm_shuffle_epi8(hi, picks);
        if constexpr (Bytes == 1) {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_xor_si128(_mm_unpacklo_epi32(lo, hi), flip));
        } else if constexpr (Bytes == 2) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_unpacklo_epi64(lo, hi));
        } else if constexpr (Bytes == 3) {
            // 12 bytes from each half: 16 then 8.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_or_si128(lo, _mm_slli_si128(hi, 12)));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(p + 16), _mm_srli_si128(hi, 4));
        } else {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p), lo);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 16), hi);
        }
    }
    EncodePlain(layout, x + i, b + Bytes * i, n - i);
}
#endif

#if VOK_CODECS_HAVE_AVX2
// Decoding 16- and 24-bit samples eight at a time: the stored bytes put in the top bits of
// 32-bit integers (16-bit ones sign-extended), converted and scaled exactly as one sample
// at a time. The 24-bit loop reads 16 bytes for every 12 it uses, so it stops while at least
// two samples remain and leaves the rest to the plain loop (it never reads past the data).
VOK_CODECS_AVX2 void Decode16Avx2(unsigned char const* in, float* o, int64_t k, bool swap) {
    __m128i const order = _mm_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14);
    __m256 const scale = _mm256_set1_ps(kScale16);
    int64_t i = 0;
    for (; i + 8 <= k; i += 8) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<__m128i const*>(in + 2 * i));
        if (swap) v = _mm_shuffle_epi8(v, order);
        _mm256_storeu_ps(o + i, _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_cvtepi16_epi32(v)), scale));
    }
    for (; i < k; ++i) o[i] = float(int16_t(Load<uint16_t>(in + 2 * i, swap))) * kScale16;
}

VOK_CODECS_AVX2 void Decode24Avx2(unsigned char const* in, float* o, int64_t k, bool big) {
    __m128i const picks = big ? _mm_setr_epi8(-1, 2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9)
                              : _mm_setr_epi8(-1, 0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11);
    __m256 const scale = _mm256_set1_ps(kScale32);
    int64_t i = 0;
    for (; i + 10 <= k; i += 8) {
        unsigned char const* p = in + 3 * i;
        __m128i const lo = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<__m128i const*>(p)), picks);
        __m128i const hi = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<__m128i const*>(p + 12)), picks);
        __m256i const v = _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
        _mm256_storeu_ps(o + i, _mm256_mul_ps(_mm256_cvtepi32_ps(v), scale));
    }
    for (; i < k; ++i) {
        unsigned char const* p = in + 3 * i;
        uint32_t const v = big ? uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8
                               : uint32_t(p[2]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[0]) << 8;
        o[i] = float(int32_t(v)) * kScale32;
    }
}
#endif

// The encoder of one integer layout, for WriteBlocks.
auto PcmEncoder(PcmLayout layout) {
    return [layout](float const* x, unsigned char* b, int64_t n) {
#if VOK_CODECS_HAVE_AVX2
        if (UseVectors()) {
            switch (layout.bytes) {
                case 1: EncodeAvx2<1>(layout, x, b, n); return;
                case 2: EncodeAvx2<2>(layout, x, b, n); return;
                case 3: EncodeAvx2<3>(layout, x, b, n); return;
                default: EncodeAvx2<4>(layout, x, b, n); return;
            }
        }
#endif
        EncodePlain(layout, x, b, n);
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
#if VOK_CODECS_HAVE_AVX2
                          if (UseVectors()) {
                              Decode16Avx2(in, o, k, swap);
                              return;
                          }
#endif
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
#if VOK_CODECS_HAVE_AVX2
                          if (UseVectors()) {
                              Decode24Avx2(in, o, k, big);
                              return;
                          }
#endif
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

int64_t SampleReader::ReadAll(int32_t code, float* out, int64_t count) {
    if (code != SampleFormat::Float && code != SampleFormat::Pcm32) return Read(code, out, count);
    if (count < 1 || !m_stream || !out) return 0;
    // The stored bytes have the size of the floats: one transfer into out, converted there.
    int64_t const k = std::max<int64_t>(m_stream->Read(out, count, 4), 0);
    bool const swap = m_bigEndian == kHostLittle;
    auto* bytes = reinterpret_cast<unsigned char*>(out);
    if (code == SampleFormat::Pcm32) {
        for (int64_t i = 0; i < k; ++i) out[i] = float(int32_t(Load<uint32_t>(bytes + 4 * i, swap))) * kScale32;
    } else if (swap) {
        for (int64_t i = 0; i < k; ++i) Store(bytes + 4 * i, Load<uint32_t>(bytes + 4 * i, true), false);
    }
    return k;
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
                       PcmEncoder({1, false, true, 127.0}));
}

int64_t SampleWriter::WritePcmS8(float const* in, int64_t count) {
    return WriteBlocks(m_stream.Get(), in, count, 1, SampleFormat::BlockSamples(SampleFormat::PcmS8),
                       PcmEncoder({1, false, false, 127.0}));
}

int64_t SampleWriter::WritePcm16(float const* in, int64_t count) {
    return WriteBlocks(m_stream.Get(), in, count, 2, SampleFormat::BlockSamples(SampleFormat::Pcm16),
                       PcmEncoder({2, m_bigEndian, false, 32767.0}));
}

int64_t SampleWriter::WritePcm24(float const* in, int64_t count) {
    return WriteBlocks(m_stream.Get(), in, count, 3, SampleFormat::BlockSamples(SampleFormat::Pcm24),
                       PcmEncoder({3, m_bigEndian, false, 8388607.0}));
}

int64_t SampleWriter::WritePcm32(float const* in, int64_t count) {
    // The product is taken in double precision, so that +1.0 gives 2147483647.
    return WriteBlocks(m_stream.Get(), in, count, 4, SampleFormat::BlockSamples(SampleFormat::Pcm32),
                       PcmEncoder({4, m_bigEndian, false, 2147483647.0}));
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

int64_t SampleWriter::WriteAll(int32_t code, float const* in, int64_t count) {
    if (code != SampleFormat::Float || m_bigEndian == kHostLittle) return Write(code, in, count);
    if (count < 1 || !m_stream || !in) return 0;
    return std::max<int64_t>(m_stream->Write(in, count, 4), 0);
}

bool AllowVectorSampleCodecs(bool allow) {
#if VOK_CODECS_HAVE_AVX2
    return vectorsAllowed.exchange(allow);
#else
    (void)allow;
    return false;
#endif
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
