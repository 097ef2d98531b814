// The sample player over hostile files and pin values: the input's head picks the file's
// extension, the settings (play mode, rewind mode, loop, reverse, interpolation), raw floats for
// pitch, start, end and position, and a schedule of trigger, reset and position changes; the rest
// is the file, written to a temporary file that the player opens. The player runs up to 16777
// samples (3000 past the last scheduled change) at a block size the input picks, and at most 8000
// blocks; nothing may crash, trip a sanitizer or hang, and no output sample may be NaN or infinite.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "modules/sound/sample_player.h"
#include "platform/gmpi/factory.h"
#include "platform/host/dsp_host.h"
#include "work_budget.h"

namespace {

using enum SemSamplePlayer::Pin;

class Head {
public:
    Head(uint8_t const* data, size_t size) : data_(data), size_(size) {}
    uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    float raw() {
        uint32_t bits = 0;
        for (int i = 0; i < 4; ++i) bits |= uint32_t(byte()) << (8 * i);
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
    size_t used() const { return at_ < size_ ? at_ : size_; }

private:
    uint8_t const* data_;
    size_t size_;
    size_t at_ = 0;
};

// The head: 1 byte extension and block size, 1 byte settings, 4 raw floats, 12 schedule bytes.
constexpr size_t kScheduleEvents = 12;

// The folder of the input files, made on first use and removed (emptied by every input) when the
// process ends, so that runs of the target leave nothing behind.
std::string const& TempFolder() {
    struct Folder {
        std::string path;
        Folder() {
            char pattern[] = "/tmp/fuzz_sample_player.XXXXXX";
            char const* made = mkdtemp(pattern);
            if (made == nullptr) std::abort();
            path = made;
        }
        ~Folder() { rmdir(path.c_str()); }
    };
    static Folder const folder;
    return folder.path;
}

void Check(bool ok, char const* what) {
    if (ok) return;
    std::fprintf(stderr, "sample player: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    Head head(data, size);
    static char const* const kExtensions[] = {".wav", ".aif", ".aiff", ".WAV", ".au", ".txt"};
    uint8_t const first = head.byte();
    std::string const path = TempFolder() + "/input" + kExtensions[first % 6];
    int32_t const blockSizes[] = {1, 7, 64, 333};
    int32_t const blockSize = blockSizes[(first >> 3) % 4];
    uint8_t const settings = head.byte();
    float const pitch = head.raw(), start = head.raw(), end = head.raw(), position = head.raw();
    uint8_t schedule[kScheduleEvents];
    for (uint8_t& b : schedule) b = head.byte();

    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return 0;
    size_t const body = size - head.used();
    if (body > 0) std::fwrite(data + head.used(), 1, body, file);
    std::fclose(file);

    vok::host::DspHost host(MP_GetFactory, L"VokSamplePlayer", {.sampleRate = 44100.0f, .blockSize = blockSize});
    if (!host.ok()) std::abort();
    host.set(kFileName, std::wstring(path.begin(), path.end()), 0);
    host.set(kPlayMode, int32_t(settings & 1), 0);
    host.set(kRewindMode, int32_t((settings >> 1) & 1), 0);
    host.set(kLoop, bool(settings & 4), 0);
    host.set(kReverse, bool(settings & 8), 0);
    host.set(kInterpolation, int32_t(settings >> 4) % 5, 0);
    host.setAudio(kPitch, pitch, 0);
    host.setAudio(kStart, start, 0);
    host.setAudio(kEnd, end, 0);
    host.setAudio(kPosition, 0.0f, 0);
    host.setAudio(kTriggerA, 0.0f, 0);
    host.setAudio(kTriggerB, 0.0f, 0);
    host.setAudio(kReset, 0.0f, 0);
    // Each schedule byte: which input (A, B, reset, position, pitch streaming), high or low, when.
    int64_t t = 1;
    for (uint8_t b : schedule) {
        t += 1 + (b >> 3) * 37;
        bool const on = b & 4;
        switch (b & 7) {
            case 0: case 4: host.setAudio(kTriggerA, on ? 1.0f : 0.0f, t); break;
            case 1: case 5: host.setAudio(kTriggerB, on ? 1.0f : -1.0f, t); break;
            case 2: case 6: host.setAudio(kReset, on ? 1.0f : 0.0f, t); break;
            case 3: host.setAudio(kPosition, position, t); break;
            default: host.streamAudio(kPitch, [pitch](int64_t i) { return pitch + float(i % 100) * 1e-3f; }, t); break;
        }
    }
    fuzzwork::Budget budget(t + 3000, 8000);
    host.run(budget.take(t + 3000, blockSize));
    for (int32_t pin : {kOutput1, kOutput2, kPositionOut}) {
        for (float v : host.output(pin)) Check(std::isfinite(v), "an audio output is not finite");
    }
    std::remove(path.c_str());
    return 0;
}
