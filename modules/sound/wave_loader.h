// SemGuiWaveLoader ("VokWaveLoaderGui"): a single-cycle waveform for the oscillator, the LFO and
// the wave editors, read from a WAV, AIFF or AU file. It takes a stretch of N frames (N a power
// of two) from the file, sums the channels of each frame, scales by the gain and sends the
// values as a "WAVE" blob; problems show on the error flag and the error text.
//
// Threads: the user-interface thread; the file is read in the pin handlers.
#pragma once

#include <cstdint>

#include "foundation/audiofile/audiofile.h"
#include "foundation/refobject.h"
#include "foundation/string.h"
#include "platform/gmpi/gui_base.h"

namespace vok {

// Longest waveform the loader builds (frames); a longer power of two is refused with an error
// text of its own.
inline constexpr int32_t kWaveLoaderMaxLength = 1 << 20;

// The first frame of a stretch of `length` frames at position 0 .. 1 of the frames that can start
// a whole stretch: nearest(position x (frames - length)) in single precision, within 0 ..
// frames - length (0 when the file is shorter than the stretch). NaN counts as 0.
int64_t WaveLoaderStart(float position, int64_t frames, int64_t length);

}  // namespace vok

class SemGuiWaveLoader : public MpGuiBase {
public:
    // Pins, in declaration order: error flag and error text (written), the file name (resolved
    // through the host), position (0 .. 1), gain (0 .. 1), length N in frames, the waveform.
    enum Pin : int32_t { kError, kErrorText, kFileName, kPosition, kGain, kLength, kWaveform, kPinCount };

    explicit SemGuiWaveLoader(gmpi::IMpUnknown* host);
    ~SemGuiWaveLoader() override;

    void onSampleFileChange();
    void onUpdateWaveform();

private:
    bool onLoadAudioFile(vok::File const& file, vok::AudioFileFormat* format);
    void closeAudioFile();
    void onEmpty() { currentFile_ = vok::String(); }
    void fail(vok::String const& text);

    BoolGuiPin Error;
    TextGuiPin ErrorText;
    TextGuiPin FileName;
    FloatGuiPin Position;
    FloatGuiPin Gain;
    IntGuiPin Length;
    BlobGuiPin Waveform;

    vok::String currentFile_;
    vok::AudioFileReader* reader_ = nullptr;
    vok::RefPtr<vok::AudioFileManager> formats_;
};
