// vok::SampleFrameWriter: what the WAV, AIFF and AU writers share — their settings, the life
// cycle of a file (setup, writing, ended), frame writing with peak tracking and dither, the
// frame count, the size limit of 32-bit headers, and the way a header is written in place
// and rewritten with the final sizes.
//
// Life cycle: the settings (rate, channels, sample format, dither) are made in the setup
// stage only; Start validates them and writes the provisional header; WriteFrames appends
// samples; the format's WriteEnd measures the data, rewrites the header and calls Finish.
// A setter called after Start answers false and changes nothing (the header is rewritten in
// place at its first size, and the buffers are sized for the first channel count), and
// WriteFrames outside the writing stage writes nothing.
//
// Dither (integer formats of up to 24 bits): triangular, high-passed noise of about ±1 step
// of the target format, the difference of two successive uniform draws per channel.
//
// vok::FormatFileWriter: the writer object of one format over a SampleFrameWriter; the
// settings and the frames are passed on, WriteStart and WriteEnd run the sequence every
// format shares, and the format adds its header, its data limit and what it appends after
// the samples.
//
// Ownership and threads: holds one reference on its stream; used by one thread at a time.
#pragma once

#include "foundation/audiofile/audiofile.h"
#include "foundation/audiofile/codecs.h"
#include "foundation/cpufeature.h"
#include "foundation/streamvalues.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace vok {

// The messages one format's writer gives (each begins with the format's prefix).
struct WriterMessages {
    AudioFileErrorText* error;
    char const* invalidSampleRate;       // a rate below 1 given to SetSampleRate
    char const* invalidChannels;         // channels outside 1 ... 256 (setter and Start)
    char const* invalidFormat;           // a code outside 1 ... 9, or Start without a code
    char const* startWithoutSampleRate;  // Start without a valid rate
    char const* unsupportedFormat;       // the header has no form for the code
};

// The largest channel peak and the earliest frame where it occurs.
struct ChannelPeak {
    float value = 0.0f;
    uint32_t frame = 0;
};

class SampleFrameWriter {
public:
    static constexpr int kMaxChannels = 256;
    // The most a 32-bit size field counts.
    static constexpr int64_t kMax32 = 0xFFFFFFFFLL;

    enum class Stage { kSetup, kWriting, kEnded };

    SampleFrameWriter(Stream* stream, bool bigEndian, WriterMessages const& messages);
    SampleFrameWriter(SampleFrameWriter const&) = delete;
    SampleFrameWriter& operator=(SampleFrameWriter const&) = delete;

    // --- Settings (setup stage only; false afterwards) -----------------------------------
    bool SetSampleRate(int rate);
    bool SetNumChannels(int channels);
    // A refused code also clears the code held before, so that the writer cannot start in a
    // format the caller did not ask for last.
    bool SetSampleFormat(int code);
    bool SetDither(bool dither);

    // --- Life cycle ----------------------------------------------------------------------
    // Validates the settings, resets the counts, creates the peak records when trackPeaks,
    // writes the provisional header through assemble (see WriteHeader) and prepares the
    // dither. False, still in the setup stage, when a setting is missing or the header
    // cannot be written.
    template <typename Assemble>
    bool Start(bool trackPeaks, Assemble&& assemble) {
        if (!PrepareStart(trackPeaks)) return false;
        if (!WriteHeader(assemble)) return false;
        BeginWriting();
        return true;
    }

    // Appends up to count interleaved frames and answers the frames written: fewer when the
    // data would pass the size limit or the stream stops taking bytes (then no frame is
    // taken any more: a partial frame must not shift the ones after it). 0 outside the
    // writing stage, for a null buffer or a count below 1.
    int64_t WriteFrames(float const* frames, int64_t count);

    // The largest data size the file may reach (the format sets it after Start, from its
    // header size); frames that would pass it are not taken.
    void SetDataLimit(int64_t bytes);
    // The data limit of a file whose length - 8 is held in a 32-bit field: the header and
    // whatever the format appends after the data count against it.
    int64_t Limit32(int64_t trailerBytes) const { return kMax32 + 8 - m_headerSize - trailerBytes; }

    // The final sizes: fileLength = stream length - base, dataSize = fileLength - headerSize
    // (never below 0), totalFrames = dataSize / frame bytes.
    void MeasureData();
    // fileLength alone (after the format has appended chunks behind the data).
    void MeasureFile();

    // Writes a header in place: notes the stream position, has assemble(StreamValues&) build
    // the header (false: nothing is written, false answered), writes it at base in one
    // piece, remembers its size, and leaves the stream at the first sample when it stood
    // inside the header, else where it stood. False when the stream did not take it whole.
    template <typename Assemble>
    bool WriteHeader(Assemble&& assemble) {
        long long const noted = m_stream ? m_stream->GetPosition() : -1;
        StreamValues values(m_stream.Get(), 0, m_bigEndian);
        if (!assemble(values)) return false;
        return CommitHeader(values, noted);
    }

    // Leaves the stream at its end and closes the writing stage.
    void Finish();

    // Appends the "PEAK" chunk (in the byte order of values): size, version 1, the current
    // time, then each channel's largest magnitude and its frame. False, with nothing
    // appended, when peaks are not tracked for every channel.
    bool AppendPeakChunk(StreamValues& values) const;

    // A size for a 32-bit header field, clamped to 0 ... kMax32 (the data limit keeps real
    // sizes within it).
    static unsigned int Size32(int64_t size);

    // Stores the message in the format's last-error text and answers false.
    bool Fail(char const* message) const;

    // --- State ---------------------------------------------------------------------------
    Stage GetStage() const { return m_stage; }
    Stream* GetStream() const { return m_stream.Get(); }
    int64_t GetBase() const { return m_base; }
    int64_t GetFileLength() const { return m_fileLength; }
    int64_t GetHeaderSize() const { return m_headerSize; }
    int64_t GetDataSize() const { return m_dataSize; }
    int64_t GetTotalFrames() const { return m_totalFrames; }
    int64_t GetCurrentFrame() const { return m_currentFrame; }
    int32_t GetSampleFormat() const { return m_sampleFormat; }
    int32_t GetSampleRate() const { return m_sampleRate; }
    int32_t GetNumChannels() const { return m_channels; }
    int32_t GetByteWidth() const { return m_byteWidth; }
    int32_t GetFrameBytes() const { return m_channels * m_byteWidth; }
    bool GetDither() const { return m_dither; }
    bool TracksPeaks() const { return m_trackPeaks; }
    std::vector<ChannelPeak> const& GetPeaks() const { return m_peaks; }
    WriterMessages const& GetMessages() const { return m_messages; }

    // The full-scale step of one unit of the integer formats the dither serves (codes 1 to
    // 4); 0 for the others.
    static double DitherStep(int32_t code);

private:
    bool PrepareStart(bool trackPeaks);
    void BeginWriting();
    bool CommitHeader(StreamValues& values, long long noted);
    int64_t Encode(float const* samples, int64_t count);
    int64_t EncodeDithered(float const* samples, int64_t frames);
    void TrackPeaks(float const* frames, int64_t count);

    RefPtr<Stream> m_stream;
    int64_t m_base = 0;
    int64_t m_fileLength = 0;
    int64_t m_headerSize = 0;
    int64_t m_dataSize = 0;
    int64_t m_totalFrames = 0;
    int64_t m_currentFrame = 0;
    int64_t m_dataLimit = INT64_MAX;
    int32_t m_sampleFormat = 0;
    int32_t m_sampleRate = 0;
    int32_t m_channels = 0;
    int32_t m_byteWidth = 0;
    bool m_bigEndian;
    bool m_dither = false;
    bool m_trackPeaks = false;
    bool m_streamFull = false;
    Stage m_stage = Stage::kSetup;
    SampleWriter m_samples;
    WriterMessages m_messages;
    std::vector<ChannelPeak> m_peaks;
    std::vector<float> m_ditherState;  // the last uniform draw per channel
    std::vector<float> m_ditherBlock;  // a dithered copy of part of the caller's frames
    Random m_random;
};

// ---------------------------------------------------------------------------------------
// The writer object of one format (Interface: the format's writer interface). The format
// class derives from it, builds its header in AssembleHeader and tells its data limit; one
// that appends chunks after the samples overrides AppendTrailer.
template <typename Interface>
class FormatFileWriter : public Interface {
public:
    void Release() override { delete this; }
    String GetError() const override {
        AudioFileErrorText const* error = m_frames.GetMessages().error;
        return error ? error->Get() : String();
    }
    String GetFormatName() const override { return m_formatName; }
    bool SetSampleRate(int rate) override { return m_frames.SetSampleRate(rate); }
    bool SetNumChannels(int channels) override { return m_frames.SetNumChannels(channels); }
    bool SetSampleFormat(int code) override { return m_frames.SetSampleFormat(code); }
    bool SetDither(bool dither) override { return m_frames.SetDither(dither); }
    int64_t WriteFrames(float const* frames, int64_t count) override { return m_frames.WriteFrames(frames, count); }

    // Starts the file: peaks are tracked for float and double data where the format keeps
    // them; then the provisional header and the data limit.
    bool WriteStart() override {
        int32_t const code = m_frames.GetSampleFormat();
        bool const peaks = m_peakChunk && (code == SampleFormat::Float || code == SampleFormat::Double);
        if (!m_frames.Start(peaks, Header())) return false;
        m_frames.SetDataLimit(DataLimit());
        return true;
    }

    // False before WriteStart; after the end, what the call that ended the file answered.
    // While writing: measures the data, appends the trailer (and measures the file again)
    // and rewrites the header with the final sizes. Without a trailer, a header that cannot
    // be rewritten leaves the file open (the call may be repeated); a trailer in the file
    // must not be appended twice, so then the file ends whatever happened.
    bool WriteEnd() override {
        switch (m_frames.GetStage()) {
            case SampleFrameWriter::Stage::kSetup: return false;
            case SampleFrameWriter::Stage::kEnded: return m_ended;
            case SampleFrameWriter::Stage::kWriting: break;
        }
        m_frames.MeasureData();
        std::optional<bool> const appended = AppendTrailer();
        bool const trailer = appended.has_value();
        if (trailer) m_frames.MeasureFile();
        bool const rewritten = m_frames.WriteHeader(Header());
        if (!rewritten && !trailer) return false;
        m_frames.Finish();
        m_ended = rewritten && appended.value_or(true);
        return m_ended;
    }

protected:
    // peakChunk: the header holds a "PEAK" chunk for float and double data.
    FormatFileWriter(Stream* stream, char const* formatName, bool bigEndian, bool peakChunk,
                     WriterMessages const& messages)
        : m_frames(stream, bigEndian, messages), m_formatName(formatName), m_peakChunk(peakChunk) {}
    ~FormatFileWriter() override = default;

    // The header from the current sizes and peaks; false (nothing assembled) when it cannot
    // be made (a code that has no form in the format stores its message).
    virtual bool AssembleHeader(StreamValues& values) const = 0;
    // The largest data size, once the header is written.
    virtual int64_t DataLimit() const = 0;
    // Appends the chunks that follow the samples at the end of the stream and answers
    // whether the stream took them whole; nothing for a format that has none.
    virtual std::optional<bool> AppendTrailer() { return std::nullopt; }

    SampleFrameWriter m_frames;

private:
    auto Header() const {
        return [this](StreamValues& values) { return AssembleHeader(values); };
    }

    char const* m_formatName;
    bool m_peakChunk;
    bool m_ended = false;  // the answer of the call that ended the file
};

}  // namespace vok
