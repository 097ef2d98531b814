// Audio files behind one set of interfaces.
//
//   vok::AudioFileFormat   a stateless format object: names the format, recognises its file
//                          extensions, creates readers and writers on a vok::Stream.
//   vok::AudioFileReader   delivers interleaved float frames (full scale 1.0).
//   vok::AudioFileWriter   takes interleaved float frames.
//   vok::AudioFileManager  a reference-counted registry that picks a format by extension;
//                          the standard one holds WAV, AIFF and AU and opens files by path.
//   vok::AudioFileErrorText the process-wide last-error text of one format.
//   vok::SampleFrameReader the frame position over a file's sample data: the ReadFrames and
//                          SeekFrames that every reader answers with.
//   vok::FormatFileReader  what every format's reader object shares: the read-ahead view of
//                          its stream, its frames, and the answers that only pass them on.
//
// Ownership: readers and writers are destroyed with their own Release(); each holds its own
// reference on its stream. Format objects are owned by whoever made them (the manager
// deletes those it holds).
//
// Threads: format objects and the manager may be shared; a reader or writer is used by one
// thread at a time. The last-error texts are guarded: any thread may set or read them.
#pragma once

#include "foundation/audiofile/codecs.h"
#include "foundation/file.h"
#include "foundation/refobject.h"
#include "foundation/storage.h"
#include "foundation/stream.h"
#include "foundation/string.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <vector>

namespace vok {

// ---------------------------------------------------------------------------------------
// The last-error text of one format. Every failure of that format's objects stores a
// message here ("WaveFile: ...", "AiffFile: ...", "AuFile: ..."); CreateReader and
// CreateWriter empty it first. It is shared by the whole process, so it describes the most
// recent failure of any object of the format, whichever thread it happened on.
class AudioFileErrorText {
public:
    constexpr AudioFileErrorText() = default;
    AudioFileErrorText(AudioFileErrorText const&) = delete;
    AudioFileErrorText& operator=(AudioFileErrorText const&) = delete;

    // Replaces the text (null empties it).
    void Set(char const* text);
    void Clear() { Set(nullptr); }
    // A copy of the current text (a string of its own, sharing nothing with the stored one).
    String Get() const;
    bool IsEmpty() const;

    // Texts longer than this are cut (the formats' messages are far shorter).
    static constexpr int kMaxLength = 127;

private:
    mutable std::mutex m_lock;
    char m_text[kMaxLength + 1] = {};
};

extern AudioFileErrorText WaveFileError;
extern AudioFileErrorText AiffFileError;
extern AudioFileErrorText AuFileError;

// ---------------------------------------------------------------------------------------
class AudioFileReader {
public:
    // Destroys the reader, dropping its references to the stream.
    virtual void Release() = 0;
    // The format's last-error text (the same process-wide text as the format's GetError).
    virtual String GetError() const = 0;
    virtual String GetFormatName() const = 0;
    // Bytes per stored sample of one channel.
    virtual int32_t GetByteWidth() const = 0;
    virtual int32_t GetSampleRate() const = 0;
    virtual int32_t GetNumChannels() const = 0;
    virtual int64_t GetTotalNumFrames() const = 0;
    // Reads up to `count` interleaved frames from the current frame into `frames`, which
    // holds count x channels floats. Answers the frames delivered; every float of the buffer
    // beyond them is set to 0 (frames past the end, or past a stream that ended early, read
    // as silence). count < 1: 0, nothing written.
    virtual int64_t ReadFrames(float* frames, int64_t count) = 0;
    // Moves the frame position (mode 0 from the start, 1 from the current frame, 2 from the
    // end); answers the new position, or -1 (position unchanged) for a target outside
    // 0 ... total or another mode. Seeking to exactly the total is allowed.
    virtual int64_t SeekFrames(int64_t frames, Stream::PosMode mode) = 0;
    // A SampleFormat code; 0 = none.
    virtual int32_t GetSampleFormat() const = 0;

protected:
    virtual ~AudioFileReader() = default;
};

// ---------------------------------------------------------------------------------------
class AudioFileWriter {
public:
    // Destroys the writer without finishing the file (no header update).
    virtual void Release() = 0;
    virtual String GetError() const = 0;
    virtual String GetFormatName() const = 0;
    virtual bool SetSampleRate(int rate) = 0;
    virtual bool SetNumChannels(int channels) = 0;
    // Validates the settings and writes the provisional header.
    virtual bool WriteStart() = 0;
    // Answers the frames written.
    virtual int64_t WriteFrames(float const* frames, int64_t count) = 0;
    // Rewrites the header with the final sizes.
    virtual bool WriteEnd() = 0;
    // A SampleFormat code 1 ... 9.
    virtual bool SetSampleFormat(int code) = 0;

protected:
    virtual ~AudioFileWriter() = default;
};

// ---------------------------------------------------------------------------------------
class AudioFileFormat {
public:
    virtual ~AudioFileFormat() = default;

    virtual String GetFormatName() const = 0;
    virtual String GetCompanyName() const = 0;
    // The extension as File::GetFileExtension gives it, dot included; letter case is ignored.
    virtual bool HasExtension(String const& ext) const = 0;
    // A copy of the format's last-error text.
    virtual String GetError() const = 0;
    // A reader positioned at frame 0, or null (the error text says why; a few header
    // failures leave it empty). A null stream or one opened for writing only is refused.
    virtual AudioFileReader* CreateReader(Stream* stream) = 0;
    // A writer on the stream, or null (a null stream or one opened for reading only).
    virtual AudioFileWriter* CreateWriter(Stream* stream) = 0;
};

// The checks that every format's CreateReader (CreateWriter) begins with: the format's error
// text is emptied; a null stream is refused with "<prefix>: Bad input stream pointer." ("Bad
// output stream pointer."), a stream that cannot read (write) with "<prefix>: Stream not
// readable." ("Stream not writable."). prefix: "WaveFile", "AiffFile" or "AuFile".
bool AcceptReaderStream(AudioFileErrorText& error, char const* prefix, Stream* stream);
bool AcceptWriterStream(AudioFileErrorText& error, char const* prefix, Stream* stream);

// Opens a file for reading with a format: an input stream on the file, then the format's
// reader on it (the reader keeps its own reference to the stream). Null on failure, with
// *error (when given) set to "Unsupported file type." (no format), "Unable to open file." or
// the format's error text ("Unable to read file." when the format left it empty).
AudioFileReader* OpenAudioFileReader(AudioFileFormat* format, File const& file, String* error = nullptr);

// ---------------------------------------------------------------------------------------
// The format registry: formats in registration order (the wave loader registers WAV, AIFF
// and AU in that order).
class AudioFileManager : public RefObject {
public:
    AudioFileManager() = default;
    ~AudioFileManager() override = default;

    // Appends a format made with `new` and takes it over (it is deleted with the manager, or
    // at once when it cannot be added: then false). Null is refused.
    bool AddFormat(AudioFileFormat* format);
    int GetFormatCount() const { return m_formats.Count(); }
    AudioFileFormat* GetFormat(int index) const { return m_formats.Item(index); }

    // The first registered format whose HasExtension(ext) is true; null when none is.
    AudioFileFormat* FindFormatFromFileExtension(String const& ext) const;

    // Opens a file by its extension, as the modules do: "File not found!" when no file is
    // there, "Unsupported file type." when no format knows the extension, else as
    // OpenAudioFileReader. Null on failure, with *error (when given) set.
    AudioFileReader* OpenReader(File const& file, String* error = nullptr) const;

    // A new registry holding every format the bundle reads and writes: WAV, AIFF (AIFC too)
    // and AU, in that order.
    static RefPtr<AudioFileManager> CreateStandard();

private:
    PtrArray<AudioFileFormat> m_formats;
};

// The standard registry (AudioFileManager::CreateStandard), made once on first use from any
// thread and kept for the life of the process; its formats are stateless and may be shared.
AudioFileManager const& StandardAudioFormats();

// Opens a file by its extension through the standard registry (AudioFileManager::OpenReader).
AudioFileReader* OpenAudioFile(File const& file, String* error = nullptr);

// ---------------------------------------------------------------------------------------
// A read-only view of a stream through a read-ahead buffer, for the readers: the header
// walk's many small reads and the frame reads of a few kilobytes each become one large
// transfer of the underlying stream per buffer (a file stream answers its length and
// position with system calls; here they are answered from memory). The length is the
// underlying stream's length when the view was made; positions are those of the underlying
// stream, which is moved only when bytes must be fetched. The buffer (at most kBufferBytes,
// no more than the stream holds) is allocated at the first read, at kFirstBufferBytes for the
// header walk, and takes its full size at the next fill. A transfer of at least kBufferBytes
// goes straight from the source into the caller's memory.
class ReadAheadStream : public Stream {
public:
    static constexpr long long kBufferBytes = 64 * 1024;
    static constexpr long long kFirstBufferBytes = 4 * 1024;

    // Takes a reference on the source and starts at its current position.
    explicit ReadAheadStream(Stream* source);

    bool IsValid() const override { return m_source && m_source->IsValid(); }
    StreamMode GetStreamMode() const override { return kRead; }
    int GetStreamType() const override { return m_source ? m_source->GetStreamType() : 0; }
    long long GetLength() override { return m_length; }
    long long GetPosition() override { return m_position; }
    // Moves the position only (a target before the start is refused: -1).
    long long SetPosition(long long offset, PosMode mode) override;
    long long Read(void* buffer, long long count, long long elementSize) override;
    long long Write(void const*, long long, long long) override { return 0; }

private:
    // Reads up to n bytes at m_position straight from the source; answers the bytes read.
    // Transfers larger than the buffer go this way; so do the buffer's refills.
    long long Fetch(unsigned char* out, long long n);

    RefPtr<Stream> m_source;
    long long m_length = 0;
    long long m_position = 0;
    std::vector<unsigned char> m_buffer;
    long long m_bufferStart = 0;  // stream position of m_buffer[0]
    long long m_bufferBytes = 0;  // valid bytes in m_buffer
};

// ---------------------------------------------------------------------------------------
// The sample data of an opened file as frames: the current frame, the total, and the rules
// of ReadFrames and SeekFrames that every reader follows. The owning reader sets the layout
// once its header is read (Setup), after which the stream stands at the first sample.
class SampleFrameReader {
public:
    SampleFrameReader(Stream* stream, bool bigEndian) : m_samples(stream, bigEndian) {}

    // base: the stream position of the file's first byte; dataStart: offset of the first
    // sample from base; frames: the total. A format code outside 1 ... 9, a byte width or a
    // channel count below 1 leave a reader of no frames whose seeks all fail.
    void Setup(int64_t base, int64_t dataStart, int32_t sampleFormat, int32_t byteWidth, int32_t channels,
               int64_t frames);

    int64_t ReadFrames(float* frames, int64_t count);
    int64_t SeekFrames(int64_t frames, Stream::PosMode mode);

    int64_t GetTotalNumFrames() const { return m_totalFrames; }
    int64_t GetCurrentFrame() const { return m_currentFrame; }
    int32_t GetFrameBytes() const { return m_frameBytes; }
    SampleReader& GetSampleReader() { return m_samples; }

private:
    // Moves the stream to the byte of frame `frame`; false when it does not land there.
    bool PlaceStream(int64_t frame);

    SampleReader m_samples;
    int64_t m_base = 0;
    int64_t m_dataStart = 0;
    int64_t m_totalFrames = 0;
    int64_t m_currentFrame = 0;
    int32_t m_sampleFormat = 0;
    int32_t m_channels = 0;
    int32_t m_frameBytes = 0;
};

// ---------------------------------------------------------------------------------------
// The reader object of one format (Interface: the format's reader interface). It reads the
// file through a read-ahead view of the stream, which holds the reader's reference to it, and
// answers frames through a SampleFrameReader. The format class reads the header in a public
// ReadHeader(), sets the sample format and width, ends with SetupFrames, and answers the
// rate and the channels itself.
template <typename Interface>
class FormatFileReader : public Interface {
public:
    void Release() override { delete this; }
    String GetError() const override { return m_error.Get(); }
    String GetFormatName() const override { return m_formatName; }
    int32_t GetByteWidth() const override { return m_byteWidth; }
    int32_t GetSampleFormat() const override { return m_sampleFormat; }
    int64_t GetTotalNumFrames() const override { return m_frames.GetTotalNumFrames(); }
    int64_t ReadFrames(float* frames, int64_t count) override { return m_frames.ReadFrames(frames, count); }
    int64_t SeekFrames(int64_t frames, Stream::PosMode mode) override { return m_frames.SeekFrames(frames, mode); }

protected:
    FormatFileReader(Stream* stream, bool bigEndian, AudioFileErrorText& error, char const* formatName)
        : m_stream(new ReadAheadStream(stream)),
          m_frames(m_stream.Get(), bigEndian),
          m_error(error),
          m_formatName(formatName) {}
    ~FormatFileReader() override = default;

    // The samples of the file that starts at stream position base and is length bytes long:
    // dataSize bytes from dataStart, cut at the file's end, as whole frames of `channels`.
    // Leaves the stream at the first sample; false when it cannot be put there.
    bool SetupFrames(int64_t base, int64_t length, int64_t dataStart, int64_t dataSize, int32_t channels) {
        int64_t const frameBytes = int64_t(m_byteWidth) * channels;
        int64_t const bytes = std::max<int64_t>(std::min(length - dataStart, dataSize), 0);
        m_frames.Setup(base, dataStart, m_sampleFormat, m_byteWidth, channels, frameBytes > 0 ? bytes / frameBytes : 0);
        return m_frames.SeekFrames(0, Stream::kFromBeginning) == 0;
    }

    RefPtr<Stream> m_stream;
    SampleFrameReader m_frames;
    int32_t m_byteWidth = 0;
    int32_t m_sampleFormat = SampleFormat::None;

private:
    AudioFileErrorText& m_error;
    char const* m_formatName;
};

// A format's CreateReader: the stream checks (AcceptReaderStream), then a Reader made on the
// stream; null when its ReadHeader() fails (the reader is released).
template <typename Reader>
Reader* CreateFormatReader(AudioFileErrorText& error, char const* prefix, Stream* stream) {
    if (!AcceptReaderStream(error, prefix, stream)) return nullptr;
    auto* reader = new Reader(stream);
    if (!reader->ReadHeader()) {
        reader->Release();
        return nullptr;
    }
    return reader;
}

}  // namespace vok
