// The audio file summary thread: the one worker thread the bundle starts itself. It reads a WAV or
// AIFF file block by block and reduces every channel to one minimum and one maximum per group of
// fpp frames (fpp from the file's length: 2048 above 120 s, 1024 above 60 s, 512 above 30 s, else
// 256), then hands the points to its client. Blocks are 4096 / channels frames; the frames after a
// block's last whole group are left out, so a file read in full gives floor(F / fpp) points per
// channel. NaN samples are skipped (a group holding only NaN gives 0).
//
// Runs: each Start gets a run number (1, 2, ...). One run at a time; a Start asks the run going on
// to stop (the exit request, checked after every channel of every block), waits up to 1000 ms for
// it, and hands the file to the worker, which takes the newest file given as soon as the run going
// on returns. Runs are never cancelled: a run that outlasts the wait finishes on its own and the
// worker goes on with the newest file. A run that ends early skips OnSummary; OnEndSummary comes in
// every run that made OnStartSummary.
// No callback at all: an extension other than .wav, .wave, .aif, .aiff (any case), a path that is
// no regular file (a FIFO would block the open), a file that does not open or read as its format,
// three or more channels, no channels, a sample rate of 0 or less, or a negative frame count.
//
// Ownership: the client is not owned and must outlive the thread object; the summary buffers belong
// to the worker and are valid only during OnSummary.
// Threading: Start, Abandon and Stop come from the client's thread (one thread); the callbacks and
// ReadFrames run on the worker. The run holds no lock while it reads.
#pragma once

#include <cstdint>
#include <mutex>

#include "foundation/audiofile/audiofile.h"
#include "foundation/file.h"
#include "foundation/storage.h"
#include "foundation/thread.h"

namespace vok::gfx {

// The client of a FileProcessThread; every call comes on the worker thread.
class ThreadCallback {
public:
    virtual void OnStartSummary() = 0;
    // buffers[2c] holds the minima and buffers[2c + 1] the maxima of channel c, P values each.
    virtual void OnSummary(int channels, vok::Buffer<float> const* buffers) = 0;
    virtual void OnEndSummary() = 0;

protected:
    ~ThreadCallback() = default;
};

class FileProcessThread : public vok::Thread {
public:
    static constexpr int kPriority = 5;
    static constexpr int kStopWaitMs = 1000;
    static constexpr int kReadFloats = 4096;  // the interleaved read buffer

    explicit FileProcessThread(ThreadCallback* client);
    // Drops a pending file and waits, without limit, until the run going on has returned.
    ~FileProcessThread() override;

    // Summarises the file after the run going on (see the header comment); answers its run number.
    uint64_t Start(vok::File const& file);
    // Drops a pending file and asks the run going on to stop; does not wait.
    void Abandon();
    // Abandon, then waits without limit until the worker has returned (never cancels it).
    void Stop();

    // The number of the run the worker is in; read it on the worker thread (in a callback).
    uint64_t CurrentRun() const { return currentRun_.load(); }
    // The number the last Start answered (0 before any).
    uint64_t LastRequest() const { return lastRequest_.load(); }

    // Frames per point for a file of that many frames at that rate (rate >= 1).
    static int32_t FramesPerPoint(int64_t frames, int32_t rate);
    // Smallest and largest of n values, NaN skipped; both 0 when every value is NaN (or n < 1).
    static void GroupExtremes(float const* values, int32_t n, float& minimum, float& maximum);

    // The worker: runs every file handed over until none is pending.
    void OnRun() override;
    // One run over a file in a format: true when a summary run took place (also one stopped
    // early), false when nothing could be read (no callback then).
    bool OnLoad(vok::File const& file, vok::AudioFileFormat* format);

protected:
    // Reads frames for the run (the reader's own ReadFrames). A subclass that overrides it stops
    // the thread (Stop) in its own destructor.
    virtual int64_t ReadFrames(vok::AudioFileReader& reader, float* frames, int64_t count);

private:
    ThreadCallback* client_;
    std::atomic<uint64_t> currentRun_{0};
    std::atomic<uint64_t> lastRequest_{0};

    // The file handed over and not yet taken, and whether the worker's loop will still look for
    // one before it returns.
    std::mutex requestLock_;
    vok::File pending_;
    uint64_t pendingRun_ = 0;
    bool hasPending_ = false;
    bool looping_ = false;
};

}  // namespace vok::gfx
