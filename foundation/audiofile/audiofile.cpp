/*
 * Implements the shared machinery behind the audio file interfaces: the guarded per-format error
 * texts, the stream checks that CreateReader and CreateWriter begin with, opening files by
 * extension, the read-ahead stream view and frame-level reading and seeking. OpenAudioFile goes
 * through the standard registry, which is built once; OpenReader checks that the file exists and
 * picks the first format matching the extension. OpenAudioFileReader then hands an input stream to
 * that format's CreateReader. Readers read through a ReadAheadStream and answer frames via
 * SampleFrameReader. Until its Setup runs, SampleFrameReader holds no frames, so reads return
 * silence and seeks fail.
 */
#include "foundation/audiofile/audiofile.h"

#include "foundation/audiofile/aifffile.h"
#include "foundation/audiofile/aufile.h"
#include "foundation/audiofile/wavfile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

namespace vok {

// Constant-initialised: usable from any static initialiser, empty at load.
constinit AudioFileErrorText WaveFileError;
constinit AudioFileErrorText AiffFileError;
constinit AudioFileErrorText AuFileError;

void AudioFileErrorText::Set(char const* text) {
    // strnlen caps n at kMaxLength, so m_text[n] is at most index 127 of the 128-byte array; a
    // 200-character text keeps its first 127. The length is measured before the lock is taken.
    size_t const n = text ? strnlen(text, kMaxLength) : 0;
    std::lock_guard<std::mutex> hold(m_lock);
    if (n) std::memcpy(m_text, text, n);
    m_text[n] = 0;
}

String AudioFileErrorText::Get() const {
    char copy[kMaxLength + 1];
    {
        std::lock_guard<std::mutex> hold(m_lock);
        // The whole buffer, terminator included, is copied under the lock; the String is built
        // after the lock is released, so no allocation happens while it is held.
        std::memcpy(copy, m_text, sizeof copy);
    }
    return String(copy);
}

bool AudioFileErrorText::IsEmpty() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_text[0] == 0;
}

// ---------------------------------------------------------------------------------------

namespace {

bool AcceptStream(AudioFileErrorText& error, char const* prefix, Stream* stream, bool writing) {
    // Emptied before the checks, so a stream that passes leaves no stale text from an earlier
    // failure.
    error.Clear();
    char const* problem = nullptr;
    if (!stream) {
        problem = writing ? "Bad output stream pointer." : "Bad input stream pointer.";
    } else {
        Stream::StreamMode const mode = stream->GetStreamMode();
        Stream::StreamMode const wanted = writing ? Stream::kWrite : Stream::kRead;
        // A read-write stream is accepted in both directions; a write-only stream is refused for
        // reading, and a read-only one for writing.
        if (mode != wanted && mode != Stream::kReadWrite)
            problem = writing ? "Stream not writable." : "Stream not readable.";
    }
    if (!problem) return true;
    char text[AudioFileErrorText::kMaxLength + 1];
    // snprintf bounds the result to kMaxLength + 1 bytes, so a long prefix truncates the message
    // instead of overflowing.
    std::snprintf(text, sizeof text, "%s: %s", prefix, problem);
    error.Set(text);
    return false;
}

}  // namespace

bool AcceptReaderStream(AudioFileErrorText& error, char const* prefix, Stream* stream) {
    return AcceptStream(error, prefix, stream, false);
}

bool AcceptWriterStream(AudioFileErrorText& error, char const* prefix, Stream* stream) {
    return AcceptStream(error, prefix, stream, true);
}

AudioFileReader* OpenAudioFileReader(AudioFileFormat* format, File const& file, String* error) {
    if (!format) {
        if (error) *error = "Unsupported file type.";
        return nullptr;
    }
    FileStream* stream = FileStream::CreateInputStream(file);
    if (!stream) {
        if (error) *error = "Unable to open file.";
        return nullptr;
    }
    // This reference is dropped by the Release below on both paths; only the reader's own
    // reference, if one was made, remains.
    stream->AddRef();
    AudioFileReader* reader = format->CreateReader(stream);
    if (!reader && error) {
        *error = format->GetError();
        // A few header failures leave the format's text empty: never fail without a text.
        if (error->IsEmpty()) *error = "Unable to read file.";
    }
    // The reader keeps its own reference until its Release.
    stream->Release();
    return reader;
}

// ---------------------------------------------------------------------------------------

bool AudioFileManager::AddFormat(AudioFileFormat* format) {
    if (!format) return false;
    // Ownership passes to the manager even on failure: a format that cannot be added is deleted
    // here, never leaked back to the caller.
    if (m_formats.Add(format)) return true;
    delete format;
    return false;
}

AudioFileFormat* AudioFileManager::FindFormatFromFileExtension(String const& ext) const {
    // Formats are tried in registration order, so an extension claimed by two formats goes to the
    // earlier one; null entries are skipped.
    for (AudioFileFormat* format : m_formats)
        if (format && format->HasExtension(ext)) return format;
    return nullptr;
}

AudioFileReader* AudioFileManager::OpenReader(File const& file, String* error) const {
    if (!file.ExistsAsFile()) {
        if (error) *error = "File not found!";
        return nullptr;
    }
    return OpenAudioFileReader(FindFormatFromFileExtension(file.GetFileExtension()), file, error);
}

RefPtr<AudioFileManager> AudioFileManager::CreateStandard() {
    RefPtr<AudioFileManager> manager = new AudioFileManager;
    manager->AddFormat(new WaveFileFormat);
    manager->AddFormat(new AiffFileFormat);
    manager->AddFormat(new AuFileFormat);
    return manager;
}

AudioFileManager const& StandardAudioFormats() {
    // A function-local static is initialised once even under concurrent first calls, and is never
    // released.
    static RefPtr<AudioFileManager> const formats = AudioFileManager::CreateStandard();
    return *formats.Get();
}

AudioFileReader* OpenAudioFile(File const& file, String* error) {
    return StandardAudioFormats().OpenReader(file, error);
}

// ---------------------------------------------------------------------------------------

ReadAheadStream::ReadAheadStream(Stream* source) : m_source(source) {
    if (!source) return;
    // Negative answers from the source (errors) are taken as 0, so the view starts at 0 with
    // length 0.
    m_position = std::max<long long>(source->GetPosition(), 0);
    m_length = std::max<long long>(source->GetLength(), 0);
    // Placed once explicitly, a file stream knows its offset and answers the position checks
    // of every fetch without asking the system.
    source->SetPosition(m_position, kFromBeginning);
}

long long ReadAheadStream::SetPosition(long long offset, PosMode mode) {
    // Example: with m_length 1000, kFromEnd and offset -10 give 990. Targets past the length are
    // accepted; reads there fetch nothing.
    long long const origin = mode == kFromBeginning ? 0 : mode == kFromEnd ? m_length : m_position;
    long long target = 0;
    if (!IsValid() || __builtin_add_overflow(origin, offset, &target) || target < 0) return -1;
    m_position = target;
    return offset;
}

long long ReadAheadStream::Fetch(unsigned char* out, long long n) {
    // The source may have been moved by someone else since: ask where it stands.
    if (m_source->GetPosition() != m_position) {
        m_source->SetPosition(m_position, kFromBeginning);
        // When the source cannot land at m_position, 0 bytes are reported, which ends the Read
        // loop.
        if (m_source->GetPosition() != m_position) return 0;
    }
    // A negative answer from the source is counted as 0 bytes.
    return std::max<long long>(m_source->Read(out, n, 1), 0);
}

long long ReadAheadStream::Read(void* buffer, long long count, long long elementSize) {
    long long const total = TransferBytes(count, elementSize);
    if (total < 1 || !buffer || !IsValid()) return 0;
    auto* out = static_cast<unsigned char*>(buffer);
    long long moved = 0;
    while (moved < total) {
        long long const want = total - moved;
        // The buffer serves the request only when 0 <= offset < m_bufferBytes; any other position,
        // before or past the buffer, forces a fetch.
        long long const offset = m_position - m_bufferStart;
        if (offset >= 0 && offset < m_bufferBytes) {
            long long const n = std::min(want, m_bufferBytes - offset);
            std::memcpy(out + moved, m_buffer.data() + offset, size_t(n));
            moved += n;
            m_position += n;
            continue;
        }
        long long got = 0;
        // Example: a 100000-byte request goes directly from the source into the caller's memory,
        // while a 500-byte one refills the buffer.
        if (want >= kBufferBytes) {
            // As large as the buffer: straight from the source.
            got = Fetch(out + moved, want);
            moved += got;
            m_position += got;
        } else {
            // The buffer is resized only while below full size. A first fill gets clamp(any, 4096,
            // 4096) = 4096. A later fill with 20000 bytes left gets 20000, and with 100 left gets
            // 4096.
            if ((long long)m_buffer.size() < kBufferBytes) {
                // The first fill serves a header walk: a small one. Later ones take the full
                // size, but no more than the stream holds from here (at least a little).
                long long const size = std::clamp<long long>(m_length - m_position, kFirstBufferBytes,
                                                             m_buffer.empty() ? kFirstBufferBytes : kBufferBytes);
                try {
                    m_buffer.resize(size_t(size));
                } catch (std::bad_alloc const&) {
                    // When allocation fails, the smaller existing buffer stays in use; with no
                    // buffer at all, only the whole elements already copied are returned.
                    if (m_buffer.empty()) return moved / elementSize;
                }
            }
            m_bufferStart = m_position;
            // A fetch of 0 at the end of the source leaves an empty buffer and stops the loop
            // below.
            m_bufferBytes = got = Fetch(m_buffer.data(), (long long)m_buffer.size());
        }
        if (got == 0) break;
    }
    // Partial elements are dropped: 10 bytes moved with elementSize 4 answer 2.
    return moved / elementSize;
}

// ---------------------------------------------------------------------------------------

void SampleFrameReader::Setup(int64_t base, int64_t dataStart, int32_t sampleFormat, int32_t byteWidth,
                              int32_t channels, int64_t frames) {
    m_base = base;
    m_dataStart = dataStart;
    m_sampleFormat = sampleFormat;
    m_channels = channels;
    m_currentFrame = 0;
    // Example: a format code with no byte width, or 0 channels, gives m_frameBytes 0 and 0 frames,
    // so every SeekFrames returns -1.
    bool const usable = SampleFormat::ByteWidth(sampleFormat) > 0 && byteWidth > 0 && channels > 0;
    m_frameBytes = usable ? byteWidth * channels : 0;
    m_totalFrames = usable ? std::max<int64_t>(frames, 0) : 0;
}

bool SampleFrameReader::PlaceStream(int64_t frame) {
    Stream* stream = m_samples.GetStream();
    if (!stream) return false;
    // Example: base 0, dataStart 44, 4-byte frames and frame 10 give byte 84.
    int64_t const at = m_base + m_dataStart + frame * m_frameBytes;
    stream->SetPosition(at, Stream::kFromBeginning);
    return stream->GetPosition() == at;
}

int64_t SampleFrameReader::ReadFrames(float* frames, int64_t count) {
    if (count < 1 || !frames) return 0;
    int64_t const channels = std::max<int32_t>(m_channels, 1);
    // The caller's buffer holds count x channels floats; a count beyond what any buffer can
    // hold is cut to that bound.
    count = std::min<int64_t>(count, INT64_MAX / int64_t(sizeof(float)) / channels);
    int64_t const remaining = m_totalFrames - m_currentFrame;
    int64_t delivered = 0;
    if (remaining > 0) {
        int64_t const wanted = std::min(count, remaining);
        int64_t const samples = m_samples.ReadAll(m_sampleFormat, frames, wanted * channels);
        // A trailing partial frame is not counted: 7 samples over 2 channels deliver 3 frames.
        delivered = samples / channels;
        m_currentFrame += delivered;
        // A stream that ended early (or a partial frame) leaves the stream off the frame
        // grid: put it back on the next frame so that a stream that grows reads on.
        if (delivered < wanted) PlaceStream(m_currentFrame);
    }
    // Frames past the end, or past a stream that ended early, read as silence.
    std::fill(frames + delivered * channels, frames + count * channels, 0.0f);
    return delivered;
}

int64_t SampleFrameReader::SeekFrames(int64_t frames, Stream::PosMode mode) {
    int64_t target = 0;
    switch (mode) {
        case Stream::kFromBeginning: target = frames; break;
        case Stream::kFromCurrent:
            // A zero move from the current frame answers at once without touching the stream.
            if (frames == 0) return m_currentFrame;
            if (__builtin_add_overflow(m_currentFrame, frames, &target)) return -1;
            break;
        case Stream::kFromEnd:
            if (__builtin_add_overflow(m_totalFrames, frames, &target)) return -1;
            break;
        default: return -1;
    }
    // target == m_totalFrames is allowed, which positions just past the last frame.
    if (m_frameBytes == 0 || target < 0 || target > m_totalFrames) return -1;
    // m_currentFrame changes only after the stream has landed, so a failed seek leaves both
    // unchanged.
    if (!PlaceStream(target)) return -1;
    m_currentFrame = target;
    return target;
}

}  // namespace vok
