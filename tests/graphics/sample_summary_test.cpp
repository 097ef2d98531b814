// The audio file summary thread, judged by libsndfile's reading of sox-made files: every point
// bit-equal to the judge's minimum or maximum, the point counts of each length, the files that give
// no callback, and the run rules (one run at a time, the newest file wins, never cancelled).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <limits>
#include <mutex>
#include <thread>

#include "modules/graphics/sample_summary.h"
#include "sample_files.h"

namespace {

using vok::gfx::FileProcessThread;
using vokt::SummaryRecorder;
using Kind = SummaryRecorder::Kind;

// A thread whose reads can be held at a gate or slowed down, counting the reads under way.
class GatedThread final : public FileProcessThread {
public:
    using FileProcessThread::FileProcessThread;
    // Stop() runs here, in the derived destructor, because the worker's ReadFrames override uses
    // m_, cv_ and reading_, which are destroyed once this body ends;
    // DestructionWaitsForTheRunToReturn expects this to return only after a held read lets go.
    ~GatedThread() override { Stop(); }

    // Closes the gate: the next read to reach it in ReadFrames blocks until open(). A read already
    // past the gate is not affected.
    void hold() {
        std::lock_guard lock(m_);
        open_ = false;
    }
    void open() {
        std::lock_guard lock(m_);
        // The gate's readers and waitHeld share cv_, so one notify_all wakes both; each then
        // re-checks its own predicate.
        open_ = true;
        cv_.notify_all();
    }
    // True once a read waits at the closed gate.
    bool waitHeld() {
        std::unique_lock lock(m_);
        // waiting_ turns true only when a read arrives while the gate is closed. If the gate was
        // never held, this gives up after 60 seconds and returns false, and the calling test's
        // ASSERT fails instead of hanging.
        return cv_.wait_for(lock, std::chrono::seconds(60), [&] { return waiting_; });
    }
    // Milliseconds each read sleeps after the gate and before the real read. This widens the
    // window in which a new Start can land mid-run.
    std::atomic<int> delayMs{0};
    // The largest number of reads ever under way at once. Tests expect 1, meaning no two runs ever
    // read at the same time.
    std::atomic<int> maxReading{0};
    // Reads begun and not returned: a run cut off inside a read leaves its count behind.
    int reading() const { return reading_.load(); }

protected:
    int64_t ReadFrames(vok::AudioFileReader& reader, float* frames, int64_t count) override {
        // The increment comes before the gate and the decrement after the base read, so a read
        // held at the gate counts as under way.
        int const now = ++reading_;
        // A lock-free maximum: a failed compare_exchange_weak reloads seen, and the loop ends once
        // now <= seen or the store succeeds. Example: reading_ goes 0→1 while maxReading is 0, so
        // 1 > 0 and the CAS stores 1; a second overlapping read would make now 2 and raise it to
        // 2.
        for (int seen = maxReading.load(); now > seen && !maxReading.compare_exchange_weak(seen, now);) {
        }
        {
            std::unique_lock lock(m_);
            // Set under m_ before the notify so that a waitHeld blocked on cv_ sees the read
            // arrive at a closed gate; with the gate open it stays false.
            waiting_ = !open_;
            cv_.notify_all();
            cv_.wait(lock, [&] { return open_; });
            // Cleared after passing, so a later hold/waitHeld pair waits for a fresh arrival
            // rather than seeing this one.
            waiting_ = false;
        }
        if (int const ms = delayMs.load(); ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        int64_t const n = FileProcessThread::ReadFrames(reader, frames, count);
        --reading_;
        return n;
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool open_ = true;
    bool waiting_ = false;
    // Atomic because reading() is called from the test thread without taking m_.
    std::atomic<int> reading_{0};
};

// Starts a run and waits until the worker has nothing more to do.
void RunThrough(FileProcessThread& thread, std::string const& path) {
    thread.Start(vok::File(path.c_str()));
    // A fatal ASSERT inside this void helper returns only from the helper; the calling test
    // carries on to its own checks.
    ASSERT_TRUE(thread.WaitForThreadToExit(120000));
}

// The one summary of a finished run, compared with the judge.
void ExpectJudged(SummaryRecorder& recorder, std::string const& path) {
    vokt::JudgedFile const judged = vokt::Judge(path);
    ASSERT_TRUE(judged.opened) << path;
    auto const events = recorder.events();
    // Exactly one Start, Summary and End. Index 1 is ASSERTed as kSummary first, because its
    // buffers are read below.
    ASSERT_EQ(events.size(), 3u) << path;
    ASSERT_EQ(events[1].kind, SummaryRecorder::kSummary);
    EXPECT_EQ(events[0].kind, SummaryRecorder::kStart);
    EXPECT_EQ(events[2].kind, SummaryRecorder::kEnd);
    ASSERT_EQ(events[1].channels, judged.channels);
    // Partial tail groups are dropped: 93.75 groups of 256 give 93 points.
    EXPECT_EQ(judged.points[0].size(), size_t(judged.frames / judged.fpp));
    // The channel-count ASSERT above guarantees events[1] holds 2 * channels buffers, matching
    // judged.points in size.
    for (size_t b = 0; b < judged.points.size(); ++b) EXPECT_TRUE(vokt::BitEqual(events[1].buffers[b], judged.points[b])) << "buffer " << b;
}

// Frames per point depends on whole seconds, frames / rate rounded down. For example, 30.9 s at
// 8000 Hz is 30 whole seconds and gives 256, while 31 gives 512. Likewise 60.99 counts as 60 and
// gives 512, and 120.5 counts as 120 and gives 1024.
TEST(SampleSummary, FramesPerPointFollowsWholeSeconds) {
    struct Case {
        double seconds;
        int32_t fpp;
    };
    Case const cases[] = {{0, 256},   {30.9, 256},  {31, 512},    {60.99, 512}, {61, 1024},
                          {120.5, 1024}, {121, 2048}, {10000, 2048}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(FileProcessThread::FramesPerPoint(int64_t(c.seconds * 8000), 8000), c.fpp);
    }
    EXPECT_EQ(FileProcessThread::FramesPerPoint(1 << 30, 0), 2048);  // no rate: no division by zero

    float const nan = std::numeric_limits<float>::quiet_NaN();
    float const inf = std::numeric_limits<float>::infinity();
    struct Group {
        std::vector<float> values;
        float lo, hi;
    };
    // Rows cover a group of only NaN (which must give 0, 0), NaN mixed in and skipped, an infinity
    // as both extremes, and a negative infinity as the minimum.
    Group const groups[] = {{{nan, nan}, 0, 0},
                            {{nan, -0.5f, nan, 0.25f}, -0.5f, 0.25f},
                            {{inf, nan}, inf, inf},
                            {{-inf, 1.0f}, -inf, 1.0f}};
    for (Group const& g : groups) {
        // Starting at 1 shows that GroupExtremes overwrote both outputs; in the first row the
        // expected 0 could not come from leftovers.
        float lo = 1, hi = 1;
        FileProcessThread::GroupExtremes(g.values.data(), int32_t(g.values.size()), lo, hi);
        EXPECT_EQ(lo, g.lo);
        EXPECT_EQ(hi, g.hi);
    }
}

// Each case is 3 s at 8000 Hz, so 24000 frames, fpp 256 and 93 points per buffer, across bit
// depths, WAV and AIFF, and an uppercase extension with a forced type.
TEST(SampleSummary, EveryPointMatchesLibsndfilesReading) {
    VOKT_REQUIRE_TOOL("sox");
    vokt::TempDir dir;
    struct Case {
        char const* name;
        int channels;
        std::vector<std::string> format;
        std::vector<std::string> synth;
    };
    Case const cases[] = {
        {"pcm8.wav", 1, {"-b", "8"}, {"3", "sine", "100", "vol", "0.6", "dcshift", "0.3"}},
        {"pcm16.wav", 2, {"-b", "16"}, {"3", "sine", "100", "square", "37", "vol", "0.9"}},
        {"pcm24.wav", 1, {"-b", "24"}, {"3", "sawtooth", "2", "vol", "0.99"}},
        {"pcm32.wav", 2, {"-b", "32"}, {"3", "square", "50", "sine", "7", "vol", "0.7", "dcshift", "-0.2"}},
        {"float.wav", 2, {"-b", "32", "-e", "floating-point"}, {"3", "sine", "440", "sawtooth", "3"}},
        {"pcm16.aiff", 1, {"-b", "16"}, {"3", "square", "20", "vol", "0.5", "dcshift", "0.4"}},
        {"pcm24.aif", 2, {"-b", "24"}, {"3", "sine", "60", "sawtooth", "1"}},
        {"upper.WAVE", 1, {"-t", "wav", "-b", "16"}, {"1", "sine", "300"}},
    };
    SummaryRecorder recorder;
    // One thread is reused across the files, so each Start follows a run that has fully exited.
    // The recorder is cleared per case so ExpectJudged sees only that run.
    FileProcessThread thread(&recorder);
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::string const path = vokt::SoxFile(dir, c.name, 8000, c.channels, c.format, c.synth);
        ASSERT_FALSE(path.empty());
        recorder.clear();
        RunThrough(thread, path);
        ExpectJudged(recorder, path);
    }
}

TEST(SampleSummary, NaNIsSkippedAndInfinitiesKept) {
    vokt::TempDir dir;
    float const nan = std::numeric_limits<float>::quiet_NaN();
    float const inf = std::numeric_limits<float>::infinity();
    // 1024 stereo frames at 8000 Hz is 0 whole seconds, so fpp is 256 and each channel has 4
    // groups.
    std::vector<float> samples(256 * 4 * 2);  // four groups of a stereo file
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = std::sin(float(i) * 0.01f) * 0.5f;
    for (size_t f = 0; f < 256; ++f) samples[2 * f] = nan;  // group 0 of channel 0: only NaN
    // Frames 300 to 302 fall in group 1 (frames 256 to 511). Channel 0 gets NaN then +inf, and
    // channel 1 gets -inf.
    samples[2 * 300] = nan;
    samples[2 * 301] = inf;
    samples[2 * 302 + 1] = -inf;
    // Frames 600 and 700 both fall in group 2; their NaNs sit among finite values and must simply
    // be skipped.
    samples[2 * 600] = nan;
    samples[2 * 700 + 1] = nan;
    std::string const path = dir.file("specials.wav");
    ASSERT_TRUE(vokt::WriteFloatWav(path, 8000, 2, samples));

    SummaryRecorder recorder;
    FileProcessThread thread(&recorder);
    RunThrough(thread, path);
    ExpectJudged(recorder, path);
    auto const events = recorder.events();
    ASSERT_EQ(events.size(), 3u);
    auto const& b = events[1].buffers;
    // Buffers 0 and 1 are channel 0's minima and maxima: its all-NaN group 0 gives 0 for both.
    EXPECT_EQ(b[0][0], 0.0f);
    EXPECT_EQ(b[1][0], 0.0f);
    // The +inf at frame 301 becomes channel 0's group 1 maximum, and the -inf at frame 302 becomes
    // channel 1's group 1 minimum.
    EXPECT_EQ(b[1][1], inf);
    EXPECT_EQ(b[2][1], -inf);
    for (auto const& buffer : b)
        for (float v : buffer) EXPECT_FALSE(std::isnan(v));
}

// Points are frames / fpp rounded down. For example, 8,640,000 frames at 48000 Hz is 180 s, which
// gives fpp 2048 and 4218 points. At the other end, 255 frames give 0 points, yet a Summary with
// empty buffers is still expected.
TEST(SampleSummary, LengthsGiveTheirPointCounts) {
    VOKT_REQUIRE_TOOL("sox");
    vokt::TempDir dir;
    struct Case {
        char const* name;
        int rate;
        int channels;
        std::string seconds;
        int64_t frames;
        int64_t fpp;
        int64_t points;
    };
    Case const cases[] = {
        {"s441000.wav", 44100, 1, "441000s", 441000, 256, 1722},
        {"s180.wav", 48000, 2, "180", 8640000, 2048, 4218},  // 8-bit samples keep it at 17 MB
        {"s120_5.wav", 8000, 1, "120.5", 964000, 1024, 941},
        {"s61.wav", 8000, 1, "61", 488000, 1024, 476},
        {"s31.wav", 8000, 1, "31", 248000, 512, 484},
        {"s30_9.wav", 8000, 1, "30.9", 247200, 256, 965},
        {"short.wav", 8000, 1, "255s", 255, 256, 0},
    };
    SummaryRecorder recorder;
    FileProcessThread thread(&recorder);
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> synth{c.seconds, "sine", "300"};
        // Stereo cases add a second generator to the synth arguments.
        if (c.channels == 2) synth.insert(synth.end(), {"square", "71"});
        std::string const path = vokt::SoxFile(dir, c.name, c.rate, c.channels, {"-b", "8"}, synth);
        ASSERT_FALSE(path.empty());
        recorder.clear();
        RunThrough(thread, path);
        vokt::JudgedFile const judged = vokt::Judge(path);
        // The judge is checked against the table first, so a file of the wrong length shows up as
        // a frame or fpp mismatch rather than as a point-count failure.
        ASSERT_EQ(judged.frames, c.frames);
        ASSERT_EQ(judged.fpp, c.fpp);
        ExpectJudged(recorder, path);
        auto const events = recorder.events();
        ASSERT_EQ(events.size(), 3u);
        ASSERT_EQ(events[1].buffers.size(), size_t(2 * c.channels));
        for (auto const& buffer : events[1].buffers) EXPECT_EQ(int64_t(buffer.size()), c.points);
        // Each file is removed after its case so that the large 180 s file does not stay on disk
        // through the rest.
        std::filesystem::remove(path);
    }
}

TEST(SampleSummary, TruncatedFilesSummariseWhatIsThere) {
    VOKT_REQUIRE_TOOL("sox");
    VOKT_REQUIRE_TOOL("head");
    vokt::TempDir dir;
    SummaryRecorder recorder;
    FileProcessThread thread(&recorder);
    for (char const* name : {"whole.wav", "whole.aiff"}) {
        SCOPED_TRACE(name);
        std::string const whole = vokt::SoxFile(dir, name, 8000, 2, {"-b", "16"}, {"2", "sine", "100", "square", "30"});
        ASSERT_FALSE(whole.empty());
        // The header still claims every frame; an odd byte count also cuts a frame in two.
        std::string const cut = dir.file(std::string("cut_") + name);
        // head writes the first 40001 bytes to its output, which become the cut file's bytes.
        auto out = vokt::run({"head", "-c", "40001", whole});
        ASSERT_EQ(out.status, 0);
        vokt::writeFile(cut, std::vector<unsigned char>(out.out.begin(), out.out.end()));
        recorder.clear();
        RunThrough(thread, cut);
        ExpectJudged(recorder, cut);
        // More than 256 frames are needed for at least one point, so the comparison above is not
        // trivially over empty buffers.
        EXPECT_GT(vokt::Judge(cut).frames, 256);
    }
}

TEST(SampleSummary, FilesItCannotSummariseGiveNoCallback) {
    VOKT_REQUIRE_TOOL("sox");
    vokt::TempDir dir;
    std::string const six = vokt::SoxFile(dir, "six.wav", 8000, 6, {"-b", "16"}, {"1", "sine", "100"});
    std::string const aifc = vokt::SoxFile(dir, "compressed.aifc", 8000, 1, {"-b", "16"}, {"1", "sine", "100"});
    std::string const wav = vokt::SoxFile(dir, "fine.wav", 8000, 1, {"-b", "16"}, {"1", "sine", "100"});
    ASSERT_FALSE(six.empty() || aifc.empty() || wav.empty());
    // A valid WAV under an .mp3 name; garbage.wav is 1000 bytes that are not a valid header.
    std::filesystem::copy_file(wav, dir.file("song.mp3"));
    vokt::writeFile(dir.file("garbage.wav"), std::vector<unsigned char>(1000, 0x5A));
    std::filesystem::create_directory(dir.file("folder.wav"));
    // A FIFO would block an open for ever: it is no regular file and never opened.
    ASSERT_EQ(::mkfifo(dir.file("pipe.wav").c_str(), 0600), 0);

    SummaryRecorder recorder;
    FileProcessThread thread(&recorder);
    // The recorder is never cleared in this loop, so a callback from any one name would also fail
    // every later name's check.
    for (std::string const name :
         {"six.wav", "compressed.aifc", "song.mp3", "garbage.wav", "folder.wav", "pipe.wav", "missing.wav"}) {
        SCOPED_TRACE(name);
        RunThrough(thread, dir.file(name));
        EXPECT_TRUE(recorder.events().empty());
    }
    // After every kind of failed open, a plain WAV still gives the full Start, Summary, End
    // sequence.
    RunThrough(thread, wav);  // the thread still works
    EXPECT_EQ(recorder.kinds(), (std::vector<Kind>{SummaryRecorder::kStart, SummaryRecorder::kSummary, SummaryRecorder::kEnd}));
}

TEST(SampleSummary, ASecondStartEndsTheFirstRunWithoutItsSummary) {
    VOKT_REQUIRE_TOOL("sox");
    vokt::TempDir dir;
    std::string const first = vokt::SoxFile(dir, "first.wav", 8000, 1, {"-b", "16"}, {"20", "sine", "100"});
    std::string const second = vokt::SoxFile(dir, "second.wav", 8000, 2, {"-b", "16"}, {"1", "sine", "100"});
    ASSERT_FALSE(first.empty() || second.empty());
    SummaryRecorder recorder;
    GatedThread thread(&recorder);
    // With the gate closed, the first run blocks inside its first read; waitHeld confirms the
    // worker is there before the second Start.
    thread.hold();
    EXPECT_EQ(thread.Start(vok::File(first.c_str())), 1u);
    ASSERT_TRUE(thread.waitHeld());
    // The held read lets go once the second Start has asked the run to stop, within its wait.
    std::thread opener([&thread] {
        while (!thread.IsExitRequested()) std::this_thread::yield();
        thread.open();
    });
    EXPECT_EQ(thread.Start(vok::File(second.c_str())), 2u);
    opener.join();
    ASSERT_TRUE(thread.WaitForThreadToExit(120000));
    auto const events = recorder.events();
    // The first run ends with no Summary, and the second run starts only after that End.
    ASSERT_EQ(recorder.kinds(), (std::vector<Kind>{SummaryRecorder::kStart, SummaryRecorder::kEnd, SummaryRecorder::kStart,
                                                   SummaryRecorder::kSummary, SummaryRecorder::kEnd}));
    EXPECT_EQ(events[3].channels, 2);
    // maxActive of 1 confirms the second OnStartSummary came after the first OnEndSummary.
    EXPECT_EQ(recorder.maxActive(), 1);
    EXPECT_EQ(thread.maxReading.load(), 1);
}

TEST(SampleSummary, ARunOutlastingTheWaitIsNeverCancelledAndTheNewFileWaits) {
    VOKT_REQUIRE_TOOL("sox");
    vokt::TempDir dir;
    std::string const first = vokt::SoxFile(dir, "first.wav", 8000, 1, {"-b", "16"}, {"2", "sine", "100"});
    std::string const second = vokt::SoxFile(dir, "second.wav", 8000, 2, {"-b", "16"}, {"1", "sine", "100"});
    std::string const third = vokt::SoxFile(dir, "third.aiff", 8000, 1, {"-b", "16"}, {"3", "sine", "100"});
    ASSERT_FALSE(first.empty() || second.empty() || third.empty());
    SummaryRecorder recorder;
    GatedThread thread(&recorder);
    // Events now carry CurrentRun() read on the worker, which shows which run emitted each one.
    recorder.runsOf(thread);
    thread.hold();
    EXPECT_EQ(thread.Start(vok::File(first.c_str())), 1u);
    ASSERT_TRUE(thread.waitHeld());
    // The first run's read stays held through the whole wait of each Start (no clock decides
    // that: the gate opens only below): it is asked to stop, never cancelled, and the newer
    // files wait for it; the newest wins.
    EXPECT_EQ(thread.Start(vok::File(second.c_str())), 2u);
    // Start returned 2 while the first read is still held, so the worker must still be alive.
    EXPECT_TRUE(thread.IsThreadRunning());
    EXPECT_EQ(thread.Start(vok::File(third.c_str())), 3u);
    // The runs of the second and third files have not begun; only run 1's Start has been reported.
    EXPECT_EQ(recorder.kinds(), (std::vector<Kind>{SummaryRecorder::kStart}));
    EXPECT_EQ(thread.reading(), 1);
    thread.open();
    ASSERT_TRUE(thread.WaitForThreadToExit(120000));
    // Both runs ended, in order, each with its callbacks; the held read came back.
    ASSERT_EQ(recorder.kinds(), (std::vector<Kind>{SummaryRecorder::kStart, SummaryRecorder::kEnd, SummaryRecorder::kStart,
                                                   SummaryRecorder::kSummary, SummaryRecorder::kEnd}));
    // Run 2 never emitted anything: the third Start replaced it, and the newest file is the one
    // summarised.
    EXPECT_EQ(recorder.runs(), (std::vector<uint64_t>{1, 1, 3, 3, 3}));
    EXPECT_EQ(thread.reading(), 0);
    EXPECT_EQ(recorder.maxActive(), 1);
    auto const events = recorder.events();
    vokt::JudgedFile const judged = vokt::Judge(third);
    ASSERT_EQ(events[3].channels, 1);
    // third.aiff is 3 s mono, so 93 points in each of its two buffers.
    for (size_t b = 0; b < 2; ++b) EXPECT_TRUE(vokt::BitEqual(events[3].buffers[b], judged.points[b])) << "buffer " << b;
}

TEST(SampleSummary, ManyStartsRunOneAtATimeAndTheNewestWins) {
    VOKT_REQUIRE_TOOL("sox");
    vokt::TempDir dir;
    std::vector<std::string> paths;
    for (int i = 1; i <= 4; ++i) {
        paths.push_back(vokt::SoxFile(dir, "f" + std::to_string(i) + ".wav", 8000, 1, {"-b", "16"},
                                      {std::to_string(i * 2), "sine", "100"}));
        ASSERT_FALSE(paths.back().empty());
    }
    SummaryRecorder recorder;
    GatedThread thread(&recorder);
    // With each read slowed by 1 ms, the runs last long enough for the next Start to land mid-run.
    thread.delayMs = 1;
    for (int round = 0; round < 24; ++round) {
        // Files cycle f1 to f4, with sleeps of 0 or 3 ms between Starts so that some land mid-run
        // and some back to back.
        thread.Start(vok::File(paths[size_t(round % 4)].c_str()));
        std::this_thread::sleep_for(std::chrono::milliseconds(round % 3 == 0 ? 0 : 3));
    }
    // The last Start is for f2.wav: 4 s at 8000 Hz is 32000 frames, which at fpp 256 gives the 125
    // points checked below.
    thread.Start(vok::File(paths[1].c_str()));
    ASSERT_TRUE(thread.WaitForThreadToExit(120000));
    EXPECT_EQ(recorder.maxActive(), 1);
    EXPECT_EQ(thread.maxReading.load(), 1);
    auto const events = recorder.events();
    int starts = 0, ends = 0;
    for (auto const& e : events) {
        starts += e.kind == SummaryRecorder::kStart;
        ends += e.kind == SummaryRecorder::kEnd;
    }
    // Equal counts mean every run that reported a Start also reported its End, whether or not it
    // reached its Summary.
    EXPECT_EQ(starts, ends);
    ASSERT_GE(events.size(), 3u);
    // The final event is an End, so the Summary just before it must belong to the last file
    // started.
    ASSERT_EQ(events[events.size() - 2].kind, SummaryRecorder::kSummary);
    EXPECT_EQ(events[events.size() - 2].buffers[0].size(), size_t(4 * 8000 / 256));
}

TEST(SampleSummary, DestructionWaitsForTheRunToReturn) {
    VOKT_REQUIRE_TOOL("sox");
    vokt::TempDir dir;
    std::string const path = vokt::SoxFile(dir, "long.wav", 8000, 1, {"-b", "16"}, {"20", "sine", "100"});
    ASSERT_FALSE(path.empty());
    SummaryRecorder recorder;
    std::thread opener;
    {
        GatedThread thread(&recorder);
        thread.hold();
        thread.Start(vok::File(path.c_str()));
        ASSERT_TRUE(thread.waitHeld());
        // The gate opens 300 ms later from another thread while the scope's end is already
        // destroying the thread.
        opener = std::thread([&thread] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            thread.open();
        });
    }  // returns once the held read has let go and the run has returned
    opener.join();
    // The run is stopped and ends without a Summary once the held read returns.
    EXPECT_EQ(recorder.kinds(), (std::vector<Kind>{SummaryRecorder::kStart, SummaryRecorder::kEnd}));
}

}  // namespace
