// The AU reader over hostile file images (see audio_reader_harness.h), in both byte orders.
#include "audio_reader_harness.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzaudio::InstallAllocationWatch("au_reader");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    fuzzaudio::ReadAudioFile(data, size, ".au", [](vok::AudioFileReader& reader) {
        fuzzaudio::Check(reader.GetNumChannels() <= 65535);
    });
    return 0;
}
