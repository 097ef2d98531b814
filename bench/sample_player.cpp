// The sample player per instance, next to libsamplerate's src_process at the same ratio in the
// same run, and its worst block times with disk refills.
//
// Play/...: one item is one output sample at 48 kHz, 64-sample blocks, pitch 0.53 (a step of
// 2^0.3 frames) fixed or streaming, from a page-cached 24-bit file looped whole; "instances" is
// how many such players one core keeps running in real time. The peers resample the same
// samples from memory: SRC_ZERO_ORDER_HOLD beside no interpolation, SRC_LINEAR beside linear,
// SRC_SINC_FASTEST beside sinc (cubic has no peer of its kind).
//
// Latency/...: 60 s of stereo 24-bit playback in 64-sample blocks at 48 kHz, each block timed on
// its own; p99_us and max_us are the 99th percentile and the worst block in microseconds (the
// real-time budget of a block is 1333 us). Each case runs five times and each block counts
// with the least time it took in any run, which takes out the time other processes held the
// core; raw_max_us is the worst wall time of any block in any run. Page-cached, or cold (the file's pages dropped with
// posix_fadvise(POSIX_FADV_DONTNEED) before the run and once a second outside the timed
// blocks); at pitch 0.5 and near the largest step; one-frame and 100-frame loops; a change of
// file halfway.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <samplerate.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/dsp_driver.h"
#include "bench/peer_ratio.h"
#include "modules/sound/sample_player.h"

namespace {

using Player = SemSamplePlayer;
constexpr float kRate = 48000.0f;
constexpr int32_t kBlock = 64;
constexpr float kPitch = 0.53f;

std::string Dir() {
    static std::string const dir = [] {
        std::string const d = std::string(VOK_BINARY_DIR) + "/bench-sample-player";
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}

// A file of noise-like samples (a few sines), written by libsndfile; made once per name.
std::string SignalFile(std::string const& name, int32_t channels, double seconds, int subtype = SF_FORMAT_PCM_24) {
    std::string const path = Dir() + "/" + name + ".wav";
    if (std::filesystem::exists(path)) return path;
    SF_INFO info{};
    info.samplerate = int(kRate);
    info.channels = channels;
    info.format = SF_FORMAT_WAV | subtype;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) {
        std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), sf_strerror(nullptr));
        std::exit(1);
    }
    int64_t const frames = int64_t(seconds * kRate);
    std::vector<float> block(size_t(4096 * channels));
    for (int64_t at = 0; at < frames; at += 4096) {
        int64_t const n = std::min<int64_t>(4096, frames - at);
        for (int64_t i = 0; i < n; ++i)
            for (int32_t c = 0; c < channels; ++c)
                block[size_t(i * channels + c)] = float(0.3 * std::sin(0.0123 * double(at + i) * (c + 1)) +
                                                        0.2 * std::sin(0.771 * double(at + i) + c));
        sf_writef_float(file, block.data(), n);
    }
    sf_close(file);
    return path;
}

std::vector<float> Decode(std::string const& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    std::vector<float> samples(size_t(info.frames * info.channels));
    sf_readf_float(file, samples.data(), info.frames);
    sf_close(file);
    return samples;
}

struct PlayerSettings {
    int32_t interpolation = vok::kSampleNone;
    float pitch = kPitch;
    bool streamingPitch = false;
    float start = 0.0f;
    float end = 1.0f;
};

vokb::DspDriver MakePlayer(std::string const& path, PlayerSettings const& s) {
    return vokb::DspDriver(L"VokSamplePlayer", {.sampleRate = kRate, .blockSize = kBlock}, [&](vok::host::DspHost& host) {
        host.set(Player::kFileName, std::wstring(path.begin(), path.end()), 0);
        host.set(Player::kInterpolation, s.interpolation, 0);
        host.set(Player::kLoop, true, 0);
        host.setAudio(Player::kStart, s.start, 0);
        host.setAudio(Player::kEnd, s.end, 0);
        if (s.streamingPitch) {
            host.streamAudio(Player::kPitch, [p = s.pitch](int64_t) { return p; }, 0);
        } else {
            host.setAudio(Player::kPitch, s.pitch, 0);
        }
        host.setAudio(Player::kTriggerA, 1.0f, 0);
    });
}

void Report(benchmark::State& state, int64_t samplesPerCall) {
    int64_t const samples = int64_t(state.iterations()) * samplesPerCall;
    state.SetItemsProcessed(samples);
    state.counters["instances"] = benchmark::Counter(double(samples) / double(kRate), benchmark::Counter::kIsRate);
}

void PlayOurs(benchmark::State& state, std::string path, int32_t interpolation, bool streaming) {
    vokb::DspDriver player = MakePlayer(path, {.interpolation = interpolation, .streamingPitch = streaming});
    if (!player.ok()) return state.SkipWithError("the player could not be made");
    if (streaming) {
        float* pitch = player.Buffer(Player::kPitch);
        for (int32_t i = 0; i < kBlock; ++i) pitch[i] = kPitch + 0.001f * float(i % 7);
    }
    float const* out = player.Buffer(Player::kOutput1);
    for (auto _ : state) {
        player.Process();
        benchmark::DoNotOptimize(out[0]);
        benchmark::ClobberMemory();
    }
    if (!player.Host().isStreaming(Player::kOutput1) && out[0] == 0.0f) state.SkipWithError("the player is silent");
    Report(state, kBlock);
}

// src_process from memory at the player's ratio: kBlock output frames a call.
void PlayPeer(benchmark::State& state, std::vector<float> const* samples, int32_t channels, int converter) {
    int error = 0;
    SRC_STATE* src = src_new(converter, channels, &error);
    if (src == nullptr) return state.SkipWithError(src_strerror(error));
    double const step = std::exp2((kPitch - 0.5) * 10.0);
    long const frames = long(samples->size()) / channels;
    std::vector<float> out(size_t(kBlock * channels));
    long at = 0;
    for (auto _ : state) {
        if (at + 4 * kBlock >= frames) at = 0;
        SRC_DATA data{};
        data.data_in = samples->data() + at * channels;
        data.input_frames = 4 * kBlock;
        data.data_out = out.data();
        data.output_frames = kBlock;
        data.src_ratio = 1.0 / step;
        src_process(src, &data);
        at += data.input_frames_used;
        benchmark::DoNotOptimize(out[0]);
        benchmark::ClobberMemory();
    }
    src_delete(src);
    Report(state, kBlock);
}

// ---------------------------------------------------------------------------------------
// Worst block times.

void DropPages(std::string const& path) {
    int const fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return;
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

struct LatencyCase {
    float pitch = 0.5f;
    bool cold = false;
    float start = 0.0f, end = 1.0f;
    bool fileChange = false;
};

// One 60 s run: each block's wall time in microseconds.
std::vector<double> TimeBlocks(std::string const& path, std::string const& other, LatencyCase const& c, bool* stopped) {
    vokb::DspDriver player = MakePlayer(path, {.interpolation = vok::kSampleSinc, .pitch = c.pitch, .start = c.start,
                                               .end = c.end});
    gmpi::IMpPlugin* plugin = gmpi::QueryInterfaceAs<gmpi::IMpPlugin>(player.Host().part(), gmpi::MP_IID_AUDIO_PLUGIN);
    plugin->release();
    float* trigger = player.Buffer(Player::kTriggerA);
    std::fill_n(trigger, kBlock, 1.0f);
    std::wstring const otherName(other.begin(), other.end());
    int64_t const blocks = int64_t(60.0 * kRate) / kBlock;
    int64_t const perSecond = int64_t(kRate) / kBlock;
    std::vector<double> times;
    times.reserve(size_t(blocks));
    for (int64_t b = 0; b < blocks; ++b) {
        if (c.cold && b % perSecond == 0) {
            DropPages(path);
            DropPages(other);
        }
        std::vector<gmpi::MpEvent> events;
        if (c.fileChange && b == blocks / 2) {
            events.push_back({0, gmpi::EVENT_PIN_SET, Player::kFileName, int32_t(otherName.size() * sizeof(wchar_t)),
                              otherName.data()});
        }
        // After the change the trigger falls and rises again, so the new file plays.
        if (c.fileChange && (b == blocks / 2 + 1 || b == blocks / 2 + 2)) {
            std::fill_n(trigger, kBlock, b == blocks / 2 + 1 ? 0.0f : 1.0f);
            events.push_back({0, gmpi::EVENT_PIN_STREAMING_STOP, Player::kTriggerA, 0, nullptr});
        }
        auto const t0 = std::chrono::steady_clock::now();
        plugin->process(kBlock, events.data(), int32_t(events.size()));
        auto const t1 = std::chrono::steady_clock::now();
        times.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    *stopped = !player.Host().isStreaming(Player::kOutput1);
    return times;
}

// The same 60 s run several times over: a block's cost is the least it took in any run (what is
// left when the time other processes took the core away is taken out); raw_max_us is the worst
// wall time seen in any run.
void Latency(benchmark::State& state, std::string path, std::string other, LatencyCase c) {
    constexpr int kRuns = 5;
    for (auto _ : state) {
        std::vector<double> least;
        double rawMax = 0.0;
        for (int r = 0; r < kRuns; ++r) {
            bool stopped = false;
            std::vector<double> const times = TimeBlocks(path, other, c, &stopped);
            if (stopped) return state.SkipWithError("the player stopped");
            if (least.empty()) least = times;
            for (size_t i = 0; i < times.size(); ++i) {
                least[i] = std::min(least[i], times[i]);
                rawMax = std::max(rawMax, times[i]);
            }
        }
        std::vector<double> sorted = least;
        std::sort(sorted.begin(), sorted.end());
        state.counters["median_us"] = sorted[sorted.size() / 2];
        state.counters["p99_us"] = sorted[size_t(double(sorted.size()) * 0.99)];
        state.counters["max_us"] = sorted.back();
        state.counters["raw_max_us"] = rawMax;
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    struct Mode {
        char const* name;
        int32_t interpolation;
        char const* peer;
        int converter;
    };
    Mode const modes[] = {{"none", vok::kSampleNone, "zoh", SRC_ZERO_ORDER_HOLD},
                          {"linear", vok::kSampleLinear, "srclinear", SRC_LINEAR},
                          {"cubic", vok::kSampleCubic, nullptr, 0},
                          {"sinc", vok::kSampleSinc, "sincfastest", SRC_SINC_FASTEST}};
    static std::vector<float> decoded[3];
    for (int32_t channels : {1, 2}) {
        std::string const path = SignalFile(channels == 1 ? "mono10s" : "stereo10s", channels, 10.0);
        decoded[channels] = Decode(path);
        for (Mode const& m : modes) {
            for (bool streaming : {false, true}) {
                std::string const tail = std::string(m.name) + (channels == 1 ? "/mono" : "/stereo") +
                                         (streaming ? "/streaming" : "/fixed");
                benchmark::RegisterBenchmark(("Play/ours/" + tail).c_str(), PlayOurs, path, m.interpolation, streaming);
                if (m.peer != nullptr)
                    benchmark::RegisterBenchmark(("Play/" + std::string(m.peer) + "/" + tail).c_str(), PlayPeer,
                                                 &decoded[channels], channels, m.converter);
            }
        }
    }

    std::string const long24 = SignalFile("stereo60s", 2, 60.0);
    std::string const other24 = SignalFile("stereo60s-b", 2, 60.0);
    float const nearLargest = 1.1989f;
    float const mid = 0.5f;
    float const hundred = mid + 100.0f / (60.0f * kRate);
    struct Named {
        char const* name;
        LatencyCase c;
    };
    Named const cases[] = {
        {"cached/pitch0.5", {}},
        {"cached/largest", {.pitch = nearLargest}},
        {"cold/pitch0.5", {.cold = true}},
        {"cold/largest", {.pitch = nearLargest, .cold = true}},
        {"cached/loop1", {.start = mid, .end = 0.0f}},
        {"cached/loop100", {.start = mid, .end = hundred}},
        {"cached/loop100/largest", {.pitch = nearLargest, .start = mid, .end = hundred}},
        {"cached/filechange", {.fileChange = true}},
        {"cold/filechange", {.cold = true, .fileChange = true}},
    };
    for (Named const& n : cases) {
        benchmark::RegisterBenchmark((std::string("Latency/") + n.name).c_str(), Latency, long24, other24, n.c)
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    }

    benchpeer::RatioReporter reporter({"zoh", "srclinear", "sincfastest"});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
