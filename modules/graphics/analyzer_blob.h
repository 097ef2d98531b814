// The analyser's result block and its bytes: two channels of N single-precision values with a
// presence byte each, as the capture part sends them to the display on a blob pin. The layout
// has no tag and no length field; its size, 10 + 8 N bytes, alone tells which type wrote it:
//
//   offset 0        8 bytes   reserved, written as zero, never read
//   offset 8        uint8     channel 1 present (1: the block holds values of input 1)
//   offset 9        uint8     channel 2 present
//   offset 10       N float32 channel 1 values, index 0 first (little-endian)
//   offset 10 + 4N  N float32 channel 2 values
//
// N is 200 (scope, 1610 bytes), 512 (linear spectrum, 4106), 528 (logarithmic spectrum, 4234) or
// 2048 (waveform, 16394). Readers take a blob only when its size is exactly the one they expect,
// and read each value through a copy, so any bytes are safe to read.
// Ownership: plain values. Threading: one thread at a time per block.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace vok::analyzer {

static_assert(std::endian::native == std::endian::little, "the analyser blob is the block's little-endian image");

inline constexpr int32_t kReservedBytes = 8;
inline constexpr int32_t kValuesOffset = 10;  // the first value of channel 1

// The bytes of a block of n values per channel.
constexpr int32_t BlockBytes(int32_t n) { return kValuesOffset + 8 * n; }

inline constexpr int32_t kScopeValues = 200;
inline constexpr int32_t kLinearValues = 512;
inline constexpr int32_t kBandValues = 528;
inline constexpr int32_t kWaveformValues = 2048;

template <int32_t N>
struct AnalystBlock {
    static constexpr int32_t kValues = N;
    static constexpr int32_t kBytes = BlockBytes(N);

    std::array<uint8_t, 2> present{};             // channel 1, channel 2
    std::array<std::array<float, N>, 2> values{};  // channel 1, channel 2

    // Writes the block's kBytes bytes.
    void writeBytes(uint8_t* out) const {
        std::memset(out, 0, kReservedBytes);
        out[8] = present[0];
        out[9] = present[1];
        std::memcpy(out + kValuesOffset, values[0].data(), sizeof(float) * N);
        std::memcpy(out + kValuesOffset + 4 * N, values[1].data(), sizeof(float) * N);
    }
};

// A read view of a blob of the size of a block of n values; empty when the size differs.
class BlockView {
public:
    BlockView(void const* data, int32_t size, int32_t n)
        : bytes_(size == BlockBytes(n) && data != nullptr ? static_cast<uint8_t const*>(data) : nullptr), n_(n) {}

    bool valid() const { return bytes_ != nullptr; }
    int32_t count() const { return n_; }
    // Channel 0 or 1.
    bool present(int channel) const { return valid() && bytes_[8 + channel] != 0; }
    float value(int channel, int32_t i) const {
        float v;
        std::memcpy(&v, bytes_ + kValuesOffset + 4 * (channel * n_ + i), sizeof v);
        return v;
    }

private:
    uint8_t const* bytes_;
    int32_t n_;
};

}  // namespace vok::analyzer
