// Sample files for the sample module tests, written in the run by the outside tools (libsndfile
// and sox), and signals whose samples tell which frame they came from.
#pragma once

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "audiofile/audiotest.h"

namespace vokt {

// The sample of channel c of frame i in an index signal: a distinct multiple of 1/32768 for
// every frame below 32768, so a 16-bit file holds it exactly.
inline float IndexSample(int64_t frame, int32_t channel) {
    int64_t const code = (frame + channel * 7919) % 32768 - 16384;
    return float(code) / 32768.0f;
}
// The frame an index sample of channel 0 came from.
inline int64_t FrameOfSample(float v) { return std::lround(double(v) * 32768.0) + 16384; }

inline std::vector<float> IndexSignal(int64_t frames, int32_t channels) {
    std::vector<float> s;
    s.reserve(size_t(frames * channels));
    for (int64_t i = 0; i < frames; ++i)
        for (int32_t c = 0; c < channels; ++c) s.push_back(IndexSample(i, c));
    return s;
}

// amplitude x sin(2 pi frequency i / rate + channel) on every channel.
inline std::vector<float> SineSignal(int64_t frames, int32_t channels, double frequency, double rate,
                                     double amplitude = 0.5) {
    std::vector<float> s;
    s.reserve(size_t(frames * channels));
    for (int64_t i = 0; i < frames; ++i)
        for (int32_t c = 0; c < channels; ++c)
            s.push_back(float(amplitude * std::sin(2.0 * M_PI * frequency * double(i) / rate + c)));
    return s;
}

// A file written by libsndfile (format: SF_FORMAT_WAV | SF_FORMAT_PCM_16 and so on); false when
// it refuses. Integer files get the samples through 32-bit integers (x 2^31), which libsndfile
// stores by dropping low bits: a sample that the file's width holds exactly is stored exactly
// (its float interface would scale by 2^15 - 1 and 2^23 - 1 instead).
inline bool WriteWithSndfile(std::string const& path, int format, int32_t channels, int32_t rate,
                             std::vector<float> const& signal) {
    int const subtype = format & SF_FORMAT_SUBMASK;
    if (subtype == SF_FORMAT_FLOAT || subtype == SF_FORMAT_DOUBLE) return sndfileWrite(path, format, channels, rate, signal);
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    if (!sf_format_check(&info)) return false;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) return false;
    std::vector<int> codes;
    codes.reserve(signal.size());
    for (float x : signal) codes.push_back(int(std::clamp(std::lrint(double(x) * 2147483648.0), -2147483648L, 2147483647L)));
    sf_count_t const frames = sf_count_t(codes.size()) / channels;
    bool const ok = sf_writef_int(file, codes.data(), frames) == frames;
    sf_close(file);
    return ok;
}

// A file written by sox from the signal; options as sox takes them for the output
// ({"-b", "24"}, {"-t", "aiff"}, ...). rawPath: a scratch file.
inline bool WriteWithSox(std::string const& path, int32_t channels, int32_t rate, std::vector<float> const& signal,
                         std::vector<std::string> const& options, std::string const& rawPath) {
    return soxWrite(signal, channels, rate, rawPath, options, path);
}

// The file as libsndfile decodes it.
inline std::vector<float> DecodeWithSndfile(std::string const& path) { return sndfileRead(path).samples; }

inline std::wstring Wide(std::string const& text) { return std::wstring(text.begin(), text.end()); }

}  // namespace vokt
