// The WAV reader over hostile file images (see audio_reader_harness.h). Its cue points must
// come from bytes the file holds and be found exactly at the indices it counts.
#include "audio_reader_harness.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzaudio::InstallAllocationWatch("wav_reader");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    fuzzaudio::ReadAudioFile(data, size, ".wav", [size](vok::AudioFileReader& reader) {
        auto& wav = static_cast<vok::WaveFileReader&>(reader);
        int const count = wav.GetCuePointCount();
        fuzzaudio::Check((int64_t)count * 24 <= (int64_t)size);
        for (int i = -1; i <= count; ++i)
            fuzzaudio::Check((wav.GetCuePoint(i) != nullptr) == (i >= 0 && i < count));
    });
    return 0;
}
