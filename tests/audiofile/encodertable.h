// A table of samples that covers every rule of the encoders (rounding halves, full scale and
// just past it, the wrap of moderately large values, the extremes beyond 64 bits, NaN,
// infinities, denormals, random bit patterns of every kind), the bytes each format makes of
// it, and a 64-bit digest of those bytes, so that the encoders' output can be pinned down
// byte for byte by a handful of recorded numbers.
#pragma once

#include "foundation/audiofile/aifffile.h"
#include "foundation/audiofile/aufile.h"
#include "foundation/audiofile/codecs.h"
#include "foundation/audiofile/wavfile.h"
#include "foundation/stream.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace vokt {

inline std::vector<float> EncoderInputs() {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> v = {0.0f,    -0.0f,   1.0f,     -1.0f,    0.5f,     -0.5f,      0.25f,     1.25f,
                            -1.25f,  2.0f,    -2.0f,    kNaN,     -kNaN,    kInf,       -kInf,     1e30f,
                            -1e30f,  1000.0f, -1000.0f, 65536.0f, -65536.0f, 1e10f,     -1e10f,    9.3e18f,
                            -9.3e18f, 4.3e9f, -4.3e9f,  std::numeric_limits<float>::max(),
                            -std::numeric_limits<float>::max(), std::numeric_limits<float>::min(),
                            std::numeric_limits<float>::denorm_min(), -std::numeric_limits<float>::denorm_min(),
                            std::nextafter(1.0f, 2.0f), std::nextafter(-1.0f, -2.0f), std::nextafter(1.0f, 0.0f)};
    // Full scale of each width, the halves around it and just past it.
    for (double scale : {127.0, 32767.0, 8388607.0, 2147483647.0}) {
        for (double d : {-0.5, 0.25, 0.5, 0.75, 1.0, 1.5, 2.0, 1000.0})
            for (double sign : {1.0, -1.0}) v.push_back(float(sign * (scale + d) / scale));
        // Halves of a step near zero.
        for (int k = -20; k <= 20; ++k) v.push_back(float((k + 0.5) / scale));
    }
    // Random values in -1.5 ... 1.5, then random bit patterns (every exponent, NaNs with
    // payloads, denormals).
    uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (int i = 0; i < 12000; ++i) v.push_back(float(double(next()) / 4294967296.0 * 3.0 - 1.5));
    for (int i = 0; i < 6000; ++i) {
        uint32_t const bits = next();
        float x;
        std::memcpy(&x, &bits, 4);
        v.push_back(x);
    }
    return v;
}

// FNV-1a over the bytes.
inline uint64_t Digest(std::vector<unsigned char> const& bytes) {
    uint64_t h = 0xCBF29CE484222325ULL;
    for (unsigned char b : bytes) {
        h ^= b;
        h *= 0x100000001B3ULL;
    }
    return h;
}

// The bytes that SampleWriter::Write(code) makes of the samples, given in pieces of varying
// sizes so that the blocks start at every lane of a vector.
inline std::vector<unsigned char> EncodedBytes(int32_t code, bool bigEndian, std::vector<float> const& in) {
    auto* memory = new vok::MemoryStream(vok::Stream::kWrite);
    vok::RefPtr<vok::Stream> stream = memory;
    vok::SampleWriter writer(memory, bigEndian);
    static constexpr int64_t kPieces[] = {1, 7, 8, 9, 3, 64, 13, 1000, 5, 20000};
    int64_t done = 0;
    for (int i = 0; done < int64_t(in.size()); ++i) {
        int64_t const n = std::min<int64_t>(kPieces[i % 10], int64_t(in.size()) - done);
        if (writer.Write(code, in.data() + done, n) != n) break;
        done += n;
    }
    return memory->GetData();
}

// A whole stereo file of the format written with dither from a sine that reaches full scale
// and passes it: the header and the dithered samples.
template <typename Format>
std::vector<unsigned char> DitheredFile(int32_t code) {
    auto* memory = new vok::MemoryStream(vok::Stream::kReadWrite);
    vok::RefPtr<vok::Stream> stream = memory;
    Format format;
    auto* writer = format.CreateWriter(memory);
    if (!writer) return {};
    std::vector<float> frames(2 * 20000);
    for (size_t i = 0; i < frames.size(); ++i) frames[i] = float(1.02 * std::sin(double(i) * 0.0123));
    bool const ok = writer->SetSampleFormat(code) && writer->SetNumChannels(2) && writer->SetSampleRate(44100) &&
                    writer->SetDither(true) && writer->WriteStart() && writer->WriteFrames(frames.data(), 7) == 7 &&
                    writer->WriteFrames(frames.data() + 14, 19993) == 19993 && writer->WriteEnd();
    writer->Release();
    return ok ? memory->GetData() : std::vector<unsigned char>{};
}

}  // namespace vokt
