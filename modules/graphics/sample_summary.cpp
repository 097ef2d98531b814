#include "modules/graphics/sample_summary.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <memory>
#include <vector>

#include "foundation/audiofile/aifffile.h"
#include "foundation/audiofile/wavfile.h"
#include "foundation/refobject.h"
#include "foundation/stream.h"

namespace vok::gfx {

namespace {

struct ReleaseReader {
    void operator()(vok::AudioFileReader* reader) const { reader->Release(); }
};
using ReaderHolder = std::unique_ptr<vok::AudioFileReader, ReleaseReader>;

// Calls OnEndSummary when the run leaves, however it leaves, once OnStartSummary has been made.
class EndOfSummary {
public:
    explicit EndOfSummary(ThreadCallback* client) : client_(client) {}
    ~EndOfSummary() { client_->OnEndSummary(); }
    EndOfSummary(EndOfSummary const&) = delete;
    EndOfSummary& operator=(EndOfSummary const&) = delete;

private:
    ThreadCallback* client_;
};

}  // namespace

FileProcessThread::FileProcessThread(ThreadCallback* client) : vok::Thread("FileProcessThread"), client_(client) {}

FileProcessThread::~FileProcessThread() { Stop(); }

int32_t FileProcessThread::FramesPerPoint(int64_t frames, int32_t rate) {
    int64_t const seconds = frames / std::max<int32_t>(rate, 1);
    if (seconds > 120) return 2048;
    if (seconds > 60) return 1024;
    if (seconds > 30) return 512;
    return 256;
}

void FileProcessThread::GroupExtremes(float const* values, int32_t n, float& minimum, float& maximum) {
    float lo = std::numeric_limits<float>::infinity();
    float hi = -lo;
    int32_t numbers = 0;
    for (int32_t i = 0; i < n; ++i) {
        float const v = values[i];
        // A NaN compares false both ways and changes neither.
        lo = v < lo ? v : lo;
        hi = v > hi ? v : hi;
        numbers += v == v ? 1 : 0;
    }
    if (numbers == 0) lo = hi = 0.0f;
    minimum = lo;
    maximum = hi;
}

uint64_t FileProcessThread::Start(vok::File const& file) {
    {
        std::lock_guard lock(requestLock_);
        SignalThreadExit();
    }
    WaitForThreadToExit(kStopWaitMs);
    uint64_t run = 0;
    bool needThread = false;
    {
        std::lock_guard lock(requestLock_);
        run = lastRequest_.load() + 1;
        lastRequest_.store(run);
        pending_ = file;
        pendingRun_ = run;
        hasPending_ = true;
        needThread = !looping_;
        if (needThread)
            looping_ = true;
        else
            SignalThreadExit();  // a run taken meanwhile gives way to the newest file too
    }
    if (needThread) {
        // A loop that found nothing more to do is on its way out; then a fresh thread.
        WaitForThreadToExit(-1);
        if (!StartThread(kPriority)) {
            std::lock_guard lock(requestLock_);
            hasPending_ = false;
            looping_ = false;
        }
    }
    return run;
}

void FileProcessThread::Abandon() {
    std::lock_guard lock(requestLock_);
    hasPending_ = false;
    SignalThreadExit();
}

void FileProcessThread::Stop() {
    Abandon();
    StopThread(-1);  // no limit: it returns once the run has returned, and never cancels
}

void FileProcessThread::OnRun() {
    for (;;) {
        vok::File file;
        {
            std::lock_guard lock(requestLock_);
            if (!hasPending_) {
                looping_ = false;
                return;
            }
            file = pending_;
            hasPending_ = false;
            currentRun_.store(pendingRun_);
            // On the running thread this only clears the exit request, under the same lock as
            // every request that sets it with a new file.
            StartThread(kPriority);
        }
        try {
            vok::String const extension = file.GetFileExtension();
            vok::WaveFileFormat wave;
            vok::AiffFileFormat aiff;
            if (wave.HasExtension(extension))
                OnLoad(file, &wave);
            else if (aiff.HasExtension(extension))
                OnLoad(file, &aiff);
        } catch (std::exception const&) {
            // Out of memory: this run ends (its OnEndSummary has come); the loop goes on.
        }
    }
}

int64_t FileProcessThread::ReadFrames(vok::AudioFileReader& reader, float* frames, int64_t count) {
    return reader.ReadFrames(frames, count);
}

bool FileProcessThread::OnLoad(vok::File const& file, vok::AudioFileFormat* format) {
    // Only a regular file: opening a FIFO would block until a writer comes.
    if (format == nullptr || !file.ExistsAsRegularFile()) return false;
    vok::RefPtr<vok::FileStream> const stream(vok::FileStream::CreateInputStream(file));
    if (!stream) return false;
    ReaderHolder const reader(format->CreateReader(stream.Get()));
    if (!reader) return false;

    int32_t const channels = reader->GetNumChannels();
    int32_t const rate = reader->GetSampleRate();
    int64_t const frames = reader->GetTotalNumFrames();
    if (channels < 1 || channels > 2 || rate < 1 || frames < 0) return false;

    client_->OnStartSummary();
    EndOfSummary const end(client_);

    int32_t const fpp = FramesPerPoint(frames, rate);
    int32_t const block = kReadFloats / channels;
    std::vector<float> interleaved(static_cast<size_t>(kReadFloats));
    std::vector<std::vector<float>> channel(static_cast<size_t>(channels), std::vector<float>(static_cast<size_t>(block)));
    std::vector<vok::Buffer<float>> points;
    int64_t const expected = std::min<int64_t>(frames / fpp, std::numeric_limits<int32_t>::max() / 2);
    for (int32_t i = 0; i < 2 * channels; ++i) {
        points.emplace_back();
        points.back().IncreaseAllocatedStorage(expected);  // room to begin with; growing works as well
    }

    bool stopped = false;
    int64_t done = 0;
    while (!stopped && done < frames) {
        int64_t const want = std::min<int64_t>(frames - done, block);
        int64_t const got = std::clamp<int64_t>(ReadFrames(*reader, interleaved.data(), want), 0, want);
        if (got == 0) break;
        int32_t const n = int32_t(got);
        for (int32_t c = 0; c < channels; ++c) {
            float* const own = channel[size_t(c)].data();
            for (int32_t i = 0; i < n; ++i) own[i] = interleaved[size_t(i) * size_t(channels) + size_t(c)];
        }
        for (int32_t c = 0; c < channels && !stopped; ++c) {
            float const* own = channel[size_t(c)].data();
            for (int32_t g = 0; g + fpp <= n; g += fpp) {
                float lo = 0.0f;
                float hi = 0.0f;
                GroupExtremes(own + g, fpp, lo, hi);
                if (!points[size_t(2 * c)].Add(lo) || !points[size_t(2 * c + 1)].Add(hi)) throw std::bad_alloc();
            }
            stopped = IsExitRequested();
        }
        done += got;
    }
    // A stop asked for after the last check counts too: the newer file is what the client wants.
    if (!stopped && !IsExitRequested()) client_->OnSummary(channels, points.data());
    return true;
}

}  // namespace vok::gfx
