// The AIFF/AIFC reader over hostile file images (see audio_reader_harness.h). Its texts must
// be printable and come from bytes the file holds.
#include "audio_reader_harness.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzaudio::InstallAllocationWatch("aiff_reader");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    fuzzaudio::ReadAudioFile(data, size, ".aif", [size](vok::AudioFileReader& reader) {
        auto& aiff = static_cast<vok::AiffFileReader&>(reader);
        for (vok::String const& text : {aiff.GetSoftwareUsed(), aiff.GetTitleName(), aiff.GetArtistName(),
                                        aiff.GetComment(), aiff.GetCopyright()}) {
            int const n = text.GetLength();
            fuzzaudio::Check(n >= 0 && size_t(n) <= size);
            char const* chars = text;
            for (int i = 0; i < n; ++i) fuzzaudio::Check(chars[i] >= 0x20 && chars[i] <= 0x7E);
        }
    });
    return 0;
}
