// What the sample summary and sample display tests share: audio files made by sox (or written
// through libsndfile), the judge's summary of a file computed from libsndfile's reading of it, and
// a client that records what a summary thread reports.
#pragma once

#include <gtest/gtest.h>
#include <sndfile.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "modules/graphics/sample_summary.h"
#include "support/support.h"

namespace vokt {

// sox -r rate -c channels -n <format...> path synth <synth...> [effects...] (no resampling: the
// rate is the generator's); the path, or "" when sox failed (a test asserts on it).
inline std::string SoxFile(TempDir const& dir, std::string const& name, int rate, int channels,
                           std::vector<std::string> const& format, std::vector<std::string> const& synth) {
    std::string const path = dir.file(name);
    std::vector<std::string> argv{"sox", "-D", "-r", std::to_string(rate), "-c", std::to_string(channels), "-n"};
    argv.insert(argv.end(), format.begin(), format.end());
    argv.push_back(path);
    argv.push_back("synth");
    argv.insert(argv.end(), synth.begin(), synth.end());
    return run(argv).status == 0 ? path : std::string();
}

// A float WAV of interleaved samples written through libsndfile (NaN and infinities kept).
inline bool WriteFloatWav(std::string const& path, int rate, int channels, std::vector<float> const& samples) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (f == nullptr) return false;
    sf_count_t const frames = sf_count_t(samples.size()) / channels;
    bool const ok = sf_writef_float(f, samples.data(), frames) == frames;
    return sf_close(f) == 0 && ok;
}

// The judge: a file as libsndfile reads it, and its minima and maxima per group of fpp frames,
// computed here from the whole reading (NaN skipped; a group of only NaN gives 0).
struct JudgedFile {
    bool opened = false;
    int channels = 0;
    int rate = 0;
    int64_t frames = 0;  // what sf_readf_float delivered
    int64_t fpp = 0;
    std::vector<std::vector<float>> points;  // buffers[2c] minima, buffers[2c + 1] maxima
};

inline JudgedFile Judge(std::string const& path) {
    JudgedFile j;
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (f == nullptr) return j;
    j.opened = true;
    j.channels = info.channels;
    j.rate = info.samplerate;
    std::vector<float> all;
    std::vector<float> block(size_t(2048) * size_t(info.channels));
    for (sf_count_t n; (n = sf_readf_float(f, block.data(), 2048)) > 0;)
        all.insert(all.end(), block.begin(), block.begin() + n * info.channels);
    sf_close(f);
    j.frames = int64_t(all.size()) / info.channels;
    int64_t const seconds = j.frames / j.rate;
    j.fpp = seconds > 120 ? 2048 : seconds > 60 ? 1024 : seconds > 30 ? 512 : 256;
    int64_t const groups = j.frames / j.fpp;
    j.points.assign(size_t(2 * j.channels), {});
    for (int c = 0; c < j.channels; ++c) {
        for (int64_t k = 0; k < groups; ++k) {
            bool any = false;
            float lo = 0, hi = 0;
            for (int64_t i = k * j.fpp; i < (k + 1) * j.fpp; ++i) {
                float const v = all[size_t(i * j.channels + c)];
                if (v != v) continue;
                if (!any) {
                    lo = hi = v;
                    any = true;
                } else {
                    if (v < lo) lo = v;
                    if (v > hi) hi = v;
                }
            }
            j.points[size_t(2 * c)].push_back(lo);
            j.points[size_t(2 * c + 1)].push_back(hi);
        }
    }
    return j;
}

// Float vectors equal bit for bit (so -0 differs from 0 and every NaN would show).
inline ::testing::AssertionResult BitEqual(std::vector<float> const& a, std::vector<float> const& b) {
    if (a.size() != b.size())
        return ::testing::AssertionFailure() << "sizes " << a.size() << " and " << b.size();
    for (size_t i = 0; i < a.size(); ++i)
        if (std::memcmp(&a[i], &b[i], sizeof(float)) != 0)
            return ::testing::AssertionFailure() << "point " << i << ": " << a[i] << " and " << b[i];
    return ::testing::AssertionSuccess();
}

// Records what a summary thread reports, in order (with the thread's run number when told the
// thread: runsOf).
class SummaryRecorder : public vok::gfx::ThreadCallback {
public:
    enum Kind { kStart, kSummary, kEnd };
    struct Event {
        Kind kind;
        int channels = 0;
        std::vector<std::vector<float>> buffers;
        uint64_t run = 0;
    };

    // Each event from now on records thread.CurrentRun() (read on the worker, in the callback).
    void runsOf(vok::gfx::FileProcessThread const& thread) { thread_ = &thread; }

    void OnStartSummary() override {
        std::lock_guard lock(m_);
        events_.push_back({kStart, 0, {}, run()});
        if (++active_ > maxActive_) maxActive_ = active_;
        cv_.notify_all();
    }
    void OnSummary(int channels, vok::Buffer<float> const* buffers) override {
        Event e{kSummary, channels, {}, run()};
        for (int i = 0; i < 2 * channels; ++i)
            e.buffers.emplace_back(buffers[i].Items(), buffers[i].Items() + buffers[i].Size());
        std::lock_guard lock(m_);
        events_.push_back(std::move(e));
    }
    void OnEndSummary() override {
        std::lock_guard lock(m_);
        events_.push_back({kEnd, 0, {}, run()});
        --active_;
        cv_.notify_all();
    }

    // Waits until n events of the kind have come (false after the time-out).
    bool waitFor(Kind kind, int n, int seconds = 60) {
        std::unique_lock lock(m_);
        return cv_.wait_for(lock, std::chrono::seconds(seconds), [&] {
            int seen = 0;
            for (Event const& e : events_) seen += e.kind == kind ? 1 : 0;
            return seen >= n;
        });
    }
    std::vector<Event> events() {
        std::lock_guard lock(m_);
        return events_;
    }
    std::vector<Kind> kinds() {
        std::lock_guard lock(m_);
        std::vector<Kind> k;
        for (Event const& e : events_) k.push_back(e.kind);
        return k;
    }
    std::vector<uint64_t> runs() {
        std::lock_guard lock(m_);
        std::vector<uint64_t> r;
        for (Event const& e : events_) r.push_back(e.run);
        return r;
    }
    int maxActive() {
        std::lock_guard lock(m_);
        return maxActive_;
    }
    void clear() {
        std::lock_guard lock(m_);
        events_.clear();
    }

private:
    uint64_t run() const { return thread_ != nullptr ? thread_->CurrentRun() : 0; }

    vok::gfx::FileProcessThread const* thread_ = nullptr;
    std::mutex m_;
    std::condition_variable cv_;
    std::vector<Event> events_;
    int active_ = 0;
    int maxActive_ = 0;
};

}  // namespace vokt
