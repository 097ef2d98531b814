// Facts about a WAV or AIFF file named on a text pin: folder, name, format, size in bytes, bits
// per sample, channels, sample rate, frames and length in milliseconds, with an error flag and
// an error text. The file is opened only for its header; the reader goes at once.
// - SemSampleInfoGui ("VokSampleInfoGui"): the name is the path itself; float pins; the
//   user-interface thread.
// - SemSampleInfoDsp ("VokSampleInfoDsp"): the name is resolved through the host; the numbers go
//   to audio outputs in volts (x 0.1); the file is read in onSetPins on the audio thread.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/audiofile/audiofile.h"
#include "foundation/string.h"
#include "platform/gmpi/gui_base.h"
#include "platform/gmpi/mp_base.h"
#include "platform/gmpi/smart_audio_pin.h"

namespace vok {

// What the modules report about a file.
struct SampleFacts {
    String folder;
    String name;
    String format;
    float size = 0.0f;
    float bits = 0.0f;
    float channels = 0.0f;
    float rate = 0.0f;
    float frames = 0.0f;
    float milliseconds = 0.0f;
};

// The facts of a file, or the error text that the modules show: "File not found!",
// "Unsupported file type." (neither WAV nor AIFF by extension), "Unable to open file.", the
// format's last-error text, "Multichannel audio files not supported." (3 channels or more).
struct SampleInfoResult {
    bool ok = false;
    String error;
    SampleFacts facts;
};
SampleInfoResult ReadSampleFacts(File const& file);

}  // namespace vok

// What the two modules share: the current file and the steps from a name to the facts. Out is
// the module's way of writing the facts and the error pins.
template <class Out>
class SampleInfoLogic {
public:
    // The name as the module found it (already resolved by the DSP part).
    void onSampleFileChange(Out& out, std::wstring const& name, vok::String const& path);

private:
    vok::String currentFile_;
};

// The pins both parts declare, in declaration order: the file name, error flag and text, folder,
// name, format, size, bits, channels, rate, frames, length in milliseconds.
struct SampleInfoPins {
    enum Pin : int32_t {
        kFileName,
        kError,
        kErrorText,
        kFolder,
        kName,
        kFormat,
        kSize,
        kBits,
        kChannels,
        kRate,
        kFrames,
        kLength,
        kPinCount
    };
};

class SemSampleInfoGui : public MpGuiBase, public SampleInfoPins {
public:

    explicit SemSampleInfoGui(gmpi::IMpUnknown* host);

    void onSampleFileChange();

    // The logic's way of writing the pins.
    void writeFacts(vok::SampleFacts const& facts);
    void writeError(vok::String const& text, bool error);

private:
    TextGuiPin FileName;
    BoolGuiPin Error;
    TextGuiPin ErrorText;
    TextGuiPin Folder;
    TextGuiPin Name;
    TextGuiPin Format;
    FloatGuiPin Size;
    FloatGuiPin Bits;
    FloatGuiPin Channels;
    FloatGuiPin Rate;
    FloatGuiPin Frames;
    FloatGuiPin Length;

    SampleInfoLogic<SemSampleInfoGui> logic_;
};

// The DSP part: the GUI part's pins, the numbers as audio outputs in volts (x 0.1).
class SemSampleInfoDsp : public MpBase, public SampleInfoPins {
public:

    explicit SemSampleInfoDsp(gmpi::IMpUnknown* host);

    void onSetPins() override;
    void subProcess(int32_t bufferOffset, int32_t sampleFrames);

    void writeFacts(vok::SampleFacts const& facts);
    void writeError(vok::String const& text, bool error);

private:
    TextInPin FileName;
    BoolOutPin Error;
    TextOutPin ErrorText;
    TextOutPin Folder;
    TextOutPin Name;
    TextOutPin Format;
    SmartAudioPin Size;
    SmartAudioPin Bits;
    SmartAudioPin Channels;
    SmartAudioPin Rate;
    SmartAudioPin Frames;
    SmartAudioPin Length;

    SampleInfoLogic<SemSampleInfoDsp> logic_;
};
