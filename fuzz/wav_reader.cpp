// The WAV reader over hostile file images: the input is a file, found through the format
// registry by its extension and read from a memory stream, once from the stream's start and
// once embedded after a few bytes of something else with more bytes after it. Every frame is
// read, in pieces, with seeks in between.
//
// Besides the sanitizers' findings, a single allocation larger than a small multiple of the
// input while the reader works is a failure: sizes and counts in a header must never size
// memory beyond what the file holds.
#include "foundation/audiofile/audiofile.h"
#include "foundation/audiofile/wavfile.h"
#include "foundation/stream.h"

#include <sanitizer/allocator_interface.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Armed while the reader runs.
bool gWatching = false;
size_t gAllocationLimit = 0;

void OnMalloc(const volatile void*, size_t size) {
    if (gWatching && size > gAllocationLimit) {
        std::fprintf(stderr, "wav_reader: allocation of %zu bytes (limit %zu)\n", size, gAllocationLimit);
        std::abort();
    }
}

void OnFree(const volatile void*) {}

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

struct Watch {
    explicit Watch(size_t input) {
        gAllocationLimit = 65536 + 4 * input;
        gWatching = true;
    }
    ~Watch() { gWatching = false; }
};

vok::AudioFileManager& Formats() {
    static vok::AudioFileManager* manager = [] {
        auto* m = new vok::AudioFileManager;
        m->AddRef();
        m->AddFormat(new vok::WaveFileFormat);
        return m;
    }();
    return *manager;
}

void ReadAll(uint8_t const* data, size_t size, size_t prefix, size_t suffix) {
    std::vector<uint8_t> bytes(prefix, 0xA5);
    bytes.insert(bytes.end(), data, data + size);
    bytes.insert(bytes.end(), suffix, 0x5A);
    vok::RefPtr<vok::Stream> stream = new vok::MemoryStream(bytes.data(), (long long)bytes.size(), vok::Stream::kRead);
    stream->SetPosition((long long)prefix, vok::Stream::kFromBeginning);

    vok::AudioFileFormat* format = Formats().FindFormatFromFileExtension(".wav");
    Check(format != nullptr);
    vok::AudioFileReader* reader = nullptr;
    {
        Watch watch(size);
        reader = format->CreateReader(stream.Get());
    }
    if (!reader) return;

    int32_t const channels = reader->GetNumChannels();
    int64_t const total = reader->GetTotalNumFrames();
    int32_t const width = reader->GetByteWidth();
    Check(channels >= 1 && width >= 1 && reader->GetSampleRate() >= 1);
    Check(reader->GetSampleFormat() >= 1 && reader->GetSampleFormat() <= 9);
    // Frames come from bytes the stream holds.
    Check(total >= 0 && total * channels * width <= (int64_t)bytes.size());

    int64_t const piece = std::max<int64_t>(1, 4096 / channels);
    std::vector<float> frames(size_t(piece * channels));
    {
        Watch watch(size);
        auto* wav = static_cast<vok::WaveFileReader*>(reader);
        Check((int64_t)wav->GetCuePointCount() * 24 <= (int64_t)size);
        for (int i = -1; i <= wav->GetCuePointCount(); ++i)
            Check((wav->GetCuePoint(i) != nullptr) == (i >= 0 && i < wav->GetCuePointCount()));

        int64_t read = 0;
        for (;;) {
            int64_t const n = reader->ReadFrames(frames.data(), piece);
            Check(n >= 0 && n <= piece);
            if (n == 0) break;
            read += n;
        }
        Check(read == total);
        Check(reader->ReadFrames(frames.data(), piece) == 0);
        Check(reader->SeekFrames(total / 2, vok::Stream::kFromBeginning) == total / 2);
        Check(reader->ReadFrames(frames.data(), piece) == std::min(piece, total - total / 2));
        Check(reader->SeekFrames(total + 1, vok::Stream::kFromBeginning) == -1);
        Check(reader->SeekFrames(-1, vok::Stream::kFromBeginning) == -1);
        Check(reader->SeekFrames(0, vok::Stream::kFromEnd) == total);
    }
    reader->Release();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    ReadAll(data, size, 0, 0);
    ReadAll(data, size, 1 + size % 7, 3 + size % 5);
    return 0;
}
