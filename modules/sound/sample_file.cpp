#include "modules/sound/sample_file.h"

namespace vok {

AudioFileFormat* SampleFormatFor(String const& extension) {
    // The standard registry holds WAV, AIFF and AU in that order; the sample modules read the
    // first two.
    AudioFileManager const& formats = StandardAudioFormats();
    for (int i = 0; i < 2 && i < formats.GetFormatCount(); ++i) {
        if (formats.GetFormat(i)->HasExtension(extension)) return formats.GetFormat(i);
    }
    return nullptr;
}

}  // namespace vok
