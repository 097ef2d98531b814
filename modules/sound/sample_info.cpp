/*
 * Reads a sound file's header facts and hands them to two module flavours through one shared
 * template. ReadSampleFacts checks that the file exists, picks a format by extension, opens a
 * reader, rejects three or more channels, copies the facts and releases the reader.
 * SampleInfoLogic::onSampleFileChange remembers the last file read successfully, skips re-reading
 * it, and reports either the facts or cleared facts plus an error through its Out's writeFacts and
 * writeError. The GUI part passes the pin text as the path and writes plain floats. The DSP part
 * resolves the name through the host, and its subProcess renders the numbers onto audio pins
 * scaled by 0.1.
 */
#include "modules/sound/sample_info.h"

#include "modules/sound/sample_file.h"

namespace vok {

SampleInfoResult ReadSampleFacts(File const& file) {
    SampleInfoResult result;
    if (file.IsEmpty() || !file.ExistsAsFile()) {
        result.error = "File not found!";
        return result;
    }
    AudioFileFormat* format = SampleFormatFor(file.GetFileExtension());
    if (format == nullptr) {
        result.error = "Unsupported file type.";
        return result;
    }
    // On failure OpenAudioFileReader leaves its own text in result.error, so the early return
    // keeps that message with ok still false.
    AudioFileReader* reader = OpenAudioFileReader(format, file, &result.error);
    if (reader == nullptr) return result;
    if (reader->GetNumChannels() >= 3) {
        result.error = "Multichannel audio files not supported.";
        reader->Release();
        return result;
    }
    SampleFacts& f = result.facts;
    f.folder = file.GetParentDirectory().GetFullPath();
    f.name = file.GetFileName(false);
    f.format = reader->GetFormatName();
    f.size = float(file.GetSizeInBytes());
    f.bits = float(reader->GetByteWidth() * 8);
    f.channels = float(reader->GetNumChannels());
    f.rate = float(reader->GetSampleRate());
    f.frames = float(reader->GetTotalNumFrames());
    // Length comes from frames over rate; for example, 88200 frames at 44100 Hz gives 2 s, which
    // is 2000 ms.
    f.milliseconds = f.frames / f.rate * 1000.0f;
    // Only the header was needed, so the reader is released before returning and the file stays
    // closed between changes.
    reader->Release();
    result.ok = true;
    return result;
}

}  // namespace vok

template <class Out>
void SampleInfoLogic<Out>::onSampleFileChange(Out& out, std::wstring const& name, vok::String const& path) {
    // An empty name clears the facts and forgets the current file, but leaves the error pins as
    // they were.
    if (name.empty()) {
        out.writeFacts({});
        currentFile_ = vok::String();
        return;
    }
    vok::File const file(path);
    bool const exists = !file.IsEmpty() && file.ExistsAsFile();
    // The same existing file as the last successful read is not read again. A missing file falls
    // through, so ReadSampleFacts reports "File not found!".
    if (exists && file.GetFullPath() == currentFile_) return;
    vok::SampleInfoResult const result = vok::ReadSampleFacts(file);
    if (!result.ok) {
        out.writeFacts({});
        // Forgetting the path on failure makes a later attempt on the same path read the file
        // again rather than being skipped.
        currentFile_ = vok::String();
        out.writeError(result.error, true);
        return;
    }
    out.writeFacts(result.facts);
    currentFile_ = file.GetFullPath();
    // Success clears both the error text and the flag.
    out.writeError(vok::String(), false);
}

SemSampleInfoGui::SemSampleInfoGui(gmpi::IMpUnknown* host) : MpGuiBase(host) {
    initializePin(kFileName, FileName, &SemSampleInfoGui::onSampleFileChange);
    initializePin(kError, Error);
    initializePin(kErrorText, ErrorText);
    initializePin(kFolder, Folder);
    initializePin(kName, Name);
    initializePin(kFormat, Format);
    initializePin(kSize, Size);
    initializePin(kBits, Bits);
    initializePin(kChannels, Channels);
    initializePin(kRate, Rate);
    initializePin(kFrames, Frames);
    initializePin(kLength, Length);
}

void SemSampleInfoGui::onSampleFileChange() {
    std::wstring const& name = FileName;
    // The text is the path itself.
    logic_.onSampleFileChange(*this, name, vok::String(name.c_str()));
}

// The GUI pins take the facts unscaled; only the DSP part divides them by ten.
void SemSampleInfoGui::writeFacts(vok::SampleFacts const& facts) {
    Folder = vok::WideText(facts.folder);
    Name = vok::WideText(facts.name);
    Format = vok::WideText(facts.format);
    Size = facts.size;
    Bits = facts.bits;
    Channels = facts.channels;
    Rate = facts.rate;
    Frames = facts.frames;
    Length = facts.milliseconds;
}

void SemSampleInfoGui::writeError(vok::String const& text, bool error) {
    ErrorText = vok::WideText(text);
    Error = error;
}

SemSampleInfoDsp::SemSampleInfoDsp(gmpi::IMpUnknown* host) : MpBase(host) {
    initializePin(kFileName, FileName);
    initializePin(kError, Error);
    initializePin(kErrorText, ErrorText);
    initializePin(kFolder, Folder);
    initializePin(kName, Name);
    initializePin(kFormat, Format);
    initializePin(kSize, Size);
    initializePin(kBits, Bits);
    initializePin(kChannels, Channels);
    initializePin(kRate, Rate);
    initializePin(kFrames, Frames);
    initializePin(kLength, Length);
    // The subProcess has to run so that the smart pins write their values into each block.
    setSubProcess(&SemSampleInfoDsp::subProcess);
}

void SemSampleInfoDsp::onSetPins() {
    if (FileName.isUpdated()) {
        std::wstring const& name = FileName;
        // The file is examined only when the name pin changed, and the read happens here on the
        // audio thread.
        logic_.onSampleFileChange(*this, name, vok::ResolveSampleName(getHost(), name));
    }
    // The subProcess is installed again on each pin change, so rendering continues after every
    // update.
    setSubProcess(&SemSampleInfoDsp::subProcess);
}

void SemSampleInfoDsp::subProcess(int32_t bufferOffset, int32_t sampleFrames) {
    // Each smart pin writes its own current value into the block stretch; without this the new
    // facts would not reach the audio outputs.
    for (SmartAudioPin* pin : {&Size, &Bits, &Channels, &Rate, &Frames, &Length}) pin->subProcess(bufferOffset, sampleFrames);
}

void SemSampleInfoDsp::writeFacts(vok::SampleFacts const& facts) {
    Folder = vok::WideText(facts.folder);
    Name = vok::WideText(facts.name);
    Format = vok::WideText(facts.format);
    // The volts scaling is x 0.1; for example, a 44100 Hz rate is written as 4410 and 16 bits as
    // 1.6.
    Size.setValueInstant(facts.size * 0.1f, -1);
    Bits.setValueInstant(facts.bits * 0.1f, -1);
    Channels.setValueInstant(facts.channels * 0.1f, -1);
    Rate.setValueInstant(facts.rate * 0.1f, -1);
    Frames.setValueInstant(facts.frames * 0.1f, -1);
    Length.setValueInstant(facts.milliseconds * 0.1f, -1);
}

void SemSampleInfoDsp::writeError(vok::String const& text, bool error) {
    ErrorText = vok::WideText(text);
    Error = error;
}

// The member template is defined in this file, so both Out types it is used with are instantiated
// here.
template class SampleInfoLogic<SemSampleInfoGui>;
template class SampleInfoLogic<SemSampleInfoDsp>;
