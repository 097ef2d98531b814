// The harness of the audio file reader targets: the input is a file, found through a format
// registry (WAV, AIFF and AU, as the wave loader registers them) by its extension and read
// from a memory stream, once from the stream's start and once embedded after a few bytes of
// something else with more bytes after it. Every frame is read, in pieces, with seeks in
// between.
//
// Besides the sanitizers' findings, a single allocation larger than a small multiple of the
// input while the reader works is a failure: sizes and counts in a header must never size
// memory beyond what the file holds.
//
// A target includes this header once and calls InstallAllocationWatch from
// LLVMFuzzerInitialize and ReadAudioFile from LLVMFuzzerTestOneInput.
#pragma once

#include "foundation/audiofile/aifffile.h"
#include "foundation/audiofile/audiofile.h"
#include "foundation/audiofile/aufile.h"
#include "foundation/audiofile/wavfile.h"
#include "foundation/stream.h"

#include <sanitizer/allocator_interface.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace fuzzaudio {

// Armed while the reader runs.
inline bool gWatching = false;
inline size_t gAllocationLimit = 0;
inline char const* gTarget = "audio reader";

inline void OnMalloc(const volatile void*, size_t size) {
    if (gWatching && size > gAllocationLimit) {
        std::fprintf(stderr, "%s: allocation of %zu bytes (limit %zu)\n", gTarget, size, gAllocationLimit);
        std::abort();
    }
}

inline void OnFree(const volatile void*) {}

inline void Check(bool condition) {
    if (!condition) __builtin_trap();
}

struct Watch {
    explicit Watch(size_t input) {
        gAllocationLimit = 65536 + 4 * input;
        gWatching = true;
    }
    ~Watch() { gWatching = false; }
};

inline void InstallAllocationWatch(char const* target) {
    gTarget = target;
    __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree);
}

inline vok::AudioFileManager& Formats() {
    static vok::AudioFileManager* manager = [] {
        auto* m = new vok::AudioFileManager;
        m->AddRef();
        m->AddFormat(new vok::WaveFileFormat);
        m->AddFormat(new vok::AiffFileFormat);
        m->AddFormat(new vok::AuFileFormat);
        return m;
    }();
    return *manager;
}

// Opens the bytes (after `prefix` bytes, followed by `suffix` more) with the format of the
// extension; a reader that opens must describe a file the bytes can hold, deliver exactly
// its frames and seek within them. inspect(reader) checks what the format adds, under the
// allocation watch.
template <typename Inspect>
void ReadAll(uint8_t const* data, size_t size, size_t prefix, size_t suffix, char const* extension,
             Inspect&& inspect) {
    std::vector<uint8_t> bytes(prefix, 0xA5);
    bytes.insert(bytes.end(), data, data + size);
    bytes.insert(bytes.end(), suffix, 0x5A);
    vok::RefPtr<vok::Stream> stream = new vok::MemoryStream(bytes.data(), (long long)bytes.size(), vok::Stream::kRead);
    stream->SetPosition((long long)prefix, vok::Stream::kFromBeginning);

    vok::AudioFileFormat* format = Formats().FindFormatFromFileExtension(extension);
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
    Check(width == vok::SampleFormat::ByteWidth(reader->GetSampleFormat()));
    // Frames come from bytes the stream holds.
    Check(total >= 0 && total * channels * width <= (int64_t)bytes.size());

    int64_t const piece = std::max<int64_t>(1, 4096 / channels);
    std::vector<float> frames(size_t(piece * channels));
    {
        Watch watch(size);
        inspect(*reader);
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

// The input from the stream's start, then embedded.
template <typename Inspect>
void ReadAudioFile(uint8_t const* data, size_t size, char const* extension, Inspect&& inspect) {
    ReadAll(data, size, 0, 0, extension, inspect);
    ReadAll(data, size, 1 + size % 7, 3 + size % 5, extension, inspect);
}

}  // namespace fuzzaudio
