// The sample display's file summary, ours against libsndfile on the same file:
//
//   Summary/ours/<clock>        a 10-minute stereo 16-bit 44.1 kHz WAV summarised by the display's
//                               worker thread: the time from OnStartSummary to OnEndSummary.
//   Summary/libsndfile/<clock>  the same file read with sf_readf_float in blocks of 2048 frames,
//                               each block split per channel and reduced by the same minimum and
//                               maximum loop, groups of 2048 frames (what the worker uses for a
//                               file this long); from after sf_open to before sf_close.
// Clocks: wall (steady clock) and cpu (the working thread's own CPU time, which a machine shared
// with other work disturbs far less). Items are frames. After the run, the time ratio ours / peer
// is printed (below 1: ours is faster).
#include "modules/graphics/sample_summary.h"

#include "peer_ratio.h"

#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <ctime>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr int kChannels = 2;
constexpr sf_count_t kFrames = 600LL * kRate;
constexpr int kBlock = 2048;

// Seconds on the steady clock, or of the calling thread's CPU time.
double Now(bool cpu) {
    if (!cpu) return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

std::string const& File() {
    static std::string const path = [] {
        std::filesystem::path dir = std::filesystem::path(VOK_BINARY_DIR) / "bench-data" / "sample_display";
        std::filesystem::create_directories(dir);
        std::string const p = (dir / "stereo16.wav").string();
        SF_INFO info{};
        info.samplerate = kRate;
        info.channels = kChannels;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* file = sf_open(p.c_str(), SFM_WRITE, &info);
        if (file == nullptr) {
            std::fprintf(stderr, "cannot write %s\n", p.c_str());
            std::exit(1);
        }
        std::vector<float> block(size_t(kBlock) * kChannels);
        for (sf_count_t at = 0; at < kFrames; at += kBlock) {
            for (int f = 0; f < kBlock; ++f)
                for (int c = 0; c < kChannels; ++c) {
                    double const t = double(at + f) / kRate;
                    block[size_t(f * kChannels + c)] = float((0.7 - 0.2 * c) * std::sin(2 * M_PI * (220 + 110 * c) * t));
                }
            sf_writef_float(file, block.data(), std::min<sf_count_t>(kBlock, kFrames - at));
        }
        sf_close(file);
        return p;
    }();
    return path;
}

// Notes when the run starts and ends.
class Timer final : public vok::gfx::ThreadCallback {
public:
    explicit Timer(bool cpu) : cpu_(cpu) {}
    void OnStartSummary() override { start_ = Now(cpu_); }
    void OnSummary(int channels, vok::Buffer<float> const* buffers) override {
        points_ = channels > 0 ? buffers[0].Size() : 0;
    }
    void OnEndSummary() override {
        std::lock_guard lock(m_);
        end_ = Now(cpu_);
        done_ = true;
        cv_.notify_all();
    }
    double waitSeconds() {
        std::unique_lock lock(m_);
        cv_.wait(lock, [&] { return done_; });
        done_ = false;
        return end_ - start_;
    }
    int points() const { return points_; }

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool const cpu_;
    bool done_ = false;
    double start_ = 0;
    double end_ = 0;
    int points_ = 0;
};

void SummaryOurs(benchmark::State& state, bool cpu) {
    Timer timer(cpu);
    vok::gfx::FileProcessThread thread(&timer);
    vok::File const file(File().c_str());
    for (auto _ : state) {
        thread.Start(file);
        state.SetIterationTime(timer.waitSeconds());
    }
    if (timer.points() != int(kFrames / kBlock)) state.SkipWithError("wrong point count");
    state.SetItemsProcessed(state.iterations() * kFrames);
}

void SummarySndfile(benchmark::State& state, bool cpu) {
    std::vector<float> interleaved(size_t(kBlock) * kChannels);
    std::vector<std::vector<float>> channel(kChannels, std::vector<float>(kBlock));
    std::vector<std::vector<float>> points(2 * kChannels);
    for (auto _ : state) {
        SF_INFO info{};
        SNDFILE* file = sf_open(File().c_str(), SFM_READ, &info);
        if (file == nullptr) {
            state.SkipWithError("cannot open");
            return;
        }
        double const start = Now(cpu);
        for (auto& p : points) {
            p.clear();
            p.reserve(size_t(info.frames / kBlock));
        }
        for (sf_count_t n; (n = sf_readf_float(file, interleaved.data(), kBlock)) > 0;) {
            for (int c = 0; c < kChannels; ++c)
                for (sf_count_t i = 0; i < n; ++i) channel[size_t(c)][size_t(i)] = interleaved[size_t(i * kChannels + c)];
            for (int c = 0; c < kChannels; ++c)
                for (sf_count_t g = 0; g + kBlock <= n; g += kBlock) {
                    float lo = 0, hi = 0;
                    vok::gfx::FileProcessThread::GroupExtremes(channel[size_t(c)].data() + g, kBlock, lo, hi);
                    points[size_t(2 * c)].push_back(lo);
                    points[size_t(2 * c + 1)].push_back(hi);
                }
        }
        state.SetIterationTime(Now(cpu) - start);
        sf_close(file);
    }
    if (points[0].size() != size_t(kFrames / kBlock)) state.SkipWithError("wrong point count");
    state.SetItemsProcessed(state.iterations() * kFrames);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    File();
    for (bool cpu : {false, true}) {
        std::string const clock = cpu ? "cpu" : "wall";
        benchmark::RegisterBenchmark(("Summary/ours/" + clock).c_str(), SummaryOurs, cpu)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime();
        benchmark::RegisterBenchmark(("Summary/libsndfile/" + clock).c_str(), SummarySndfile, cpu)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime();
    }
    benchpeer::RatioReporter reporter({"libsndfile"});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
