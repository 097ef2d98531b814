/*
 * Builds a single-cycle waveform from an audio file for the host's pins. A file-name change
 * resolves the name, picks a reader by the file extension and opens it. A position, gain or length
 * change re-reads the stretch from the open reader and sends it. The reader stays open between
 * those changes, and currentFile_ holds its full path so the same path is not reopened. Errors go
 * through fail, which sets the text before it raises the flag.
 */
#include "modules/sound/wave_loader.h"

#include <algorithm>
#include <vector>

#include "modules/types/curveblobs.h"
#include "foundation/numeric.h"
#include "modules/sound/sample_file.h"

namespace vok {

int64_t WaveLoaderStart(float position, int64_t frames, int64_t length) {
    int64_t const room = std::max<int64_t>(frames - length, 0);
    float const p = SafeClamp(position, 0.0f, 1.0f);
    // The product is formed in float, then rounded and held to 0 .. room. For a file shorter than
    // the stretch, the product is negative and clamps to 0. Example: 1000 frames, length 256,
    // position 0.5 gives 0.5 x 744 = 372.
    return RoundTo<int64_t>(double(p * float(frames - length)), 0, room);
}

}  // namespace vok

namespace {

// Frames are read in pieces of at most this many floats (one frame at least), whatever the
// channel count.
constexpr int64_t kPieceFloats = 1 << 16;

}  // namespace

SemGuiWaveLoader::SemGuiWaveLoader(gmpi::IMpUnknown* host)
    : MpGuiBase(host), formats_(vok::AudioFileManager::CreateStandard()) {
    initializePin(kError, Error);
    initializePin(kErrorText, ErrorText);
    initializePin(kFileName, FileName, &SemGuiWaveLoader::onSampleFileChange);
    initializePin(kPosition, Position, &SemGuiWaveLoader::onUpdateWaveform);
    initializePin(kGain, Gain, &SemGuiWaveLoader::onUpdateWaveform);
    initializePin(kLength, Length, &SemGuiWaveLoader::onUpdateWaveform);
    initializePin(kWaveform, Waveform);
}

SemGuiWaveLoader::~SemGuiWaveLoader() { closeAudioFile(); }

void SemGuiWaveLoader::fail(vok::String const& text) {
    ErrorText = vok::WideText(text);
    Error = true;
}

void SemGuiWaveLoader::closeAudioFile() {
    currentFile_ = vok::String();
    if (reader_ != nullptr) reader_->Release();
    reader_ = nullptr;
}

void SemGuiWaveLoader::onSampleFileChange() {
    std::wstring const& name = FileName;
    // An empty name forgets only the path. The open reader is kept, and the error state is left as
    // it is.
    if (name.empty()) {
        onEmpty();
        return;
    }
    vok::File const file(vok::ResolveSampleName(getHost(), name));
    if (file.IsEmpty() || !file.ExistsAsFile()) {
        onEmpty();
        fail("File not found!");
        return;
    }
    // Choosing the same file again keeps the reader and the last waveform, so nothing is re-read.
    if (file.GetFullPath() == currentFile_) return;
    vok::AudioFileFormat* format = formats_->FindFormatFromFileExtension(file.GetFileExtension());
    if (format == nullptr) {
        fail("Unsupported file type.");
        onEmpty();
        return;
    }
    // A failed open has already set its error text in onLoadAudioFile.
    if (!onLoadAudioFile(file, format)) {
        onEmpty();
        return;
    }
    currentFile_ = file.GetFullPath();
    ErrorText = std::wstring();
    Error = false;
    onUpdateWaveform();
}

bool SemGuiWaveLoader::onLoadAudioFile(vok::File const& file, vok::AudioFileFormat* format) {
    vok::String error;
    vok::AudioFileReader* reader = vok::OpenAudioFileReader(format, file, &error);
    if (reader == nullptr) {
        fail(error);
        return false;
    }
    // The old reader is released only after the new one has opened, so a file that fails to open
    // leaves the previous reader in use.
    if (reader_ != nullptr) reader_->Release();
    reader_ = reader;
    return true;
}

void SemGuiWaveLoader::onUpdateWaveform() {
    if (reader_ == nullptr) return;
    int32_t const n = Length;
    // Negative first (n - 1 of the lowest int overflows), then powers of two, then the largest
    // length; 0 passes and gives an empty waveform.
    if (n < 0 || (n & (n - 1)) != 0) {
        fail("The waveform length is not a power of two number.");
        return;
    }
    static_assert(vok::kWaveLoaderMaxLength == 1048576, "the text names the largest length");
    if (n > vok::kWaveLoaderMaxLength) {
        fail("The waveform length is larger than 1048576 samples.");
        return;
    }
    int64_t const frames = reader_->GetTotalNumFrames();
    int64_t const channels = std::max(reader_->GetNumChannels(), 1);
    reader_->SeekFrames(vok::WaveLoaderStart(Position, frames, n), vok::Stream::kFromBeginning);

    float const g = vok::SafeClamp(Gain.getValue(), 0.0f, 1.0f);
    std::vector<float> values(size_t(n), 0.0f);
    // Each piece holds at least one frame. Stereo gives 32768 frames per piece, which is 65536
    // floats.
    int64_t const pieceFrames = std::max<int64_t>(kPieceFloats / channels, 1);
    // The buffer holds at most one piece and never more frames than n, but always at least one
    // frame.
    std::vector<float> piece(size_t(std::min<int64_t>(pieceFrames, std::max(n, 1)) * channels));
    for (int64_t done = 0; done < n;) {
        int64_t const count = std::min<int64_t>(pieceFrames, n - done);
        reader_->ReadFrames(piece.data(), count);  // frames past the end read as 0
        for (int64_t i = 0; i < count; ++i) {
            float sum = 0.0f;
            for (int64_t c = 0; c < channels; ++c) sum += piece[size_t(i * channels + c)];
            values[size_t(done + i)] = sum * g;
        }
        done += count;
    }
    Waveform = BlobWaveform::Create(values.data(), n);
}
