// What the audio file tests share: file images built byte by byte in either byte order and
// the fields and chunks read back from them; opening images and files through a format;
// setting up and driving writers; the outside judges (libsndfile and sox) with the signal
// exchanged with them; and a stream that only counts what is written.
#pragma once

#include "foundation/audiofile/audiofile.h"
#include "support/support.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace vokt {

// --- Images ------------------------------------------------------------------------------

// Bytes appended in order; fields of more than one byte big-endian (AIFF, AU) or
// little-endian (WAV).
template <bool BigEndian>
struct ImageBytes {
    std::vector<uint8_t> v;

    ImageBytes& tag(char const* four) {
        for (int i = 0; i < 4; ++i) v.push_back(uint8_t(four[i]));
        return *this;
    }
    ImageBytes& u8(unsigned x) {
        v.push_back(uint8_t(x));
        return *this;
    }
    ImageBytes& u16(unsigned x) {
        if constexpr (BigEndian) return u8(x >> 8).u8(x);
        else return u8(x).u8(x >> 8);
    }
    ImageBytes& u32(uint32_t x) {
        if constexpr (BigEndian) return u16(x >> 16).u16(x & 0xFFFF);
        else return u16(x & 0xFFFF).u16(x >> 16);
    }
    ImageBytes& u64(uint64_t x) {
        if constexpr (BigEndian) return u32(uint32_t(x >> 32)).u32(uint32_t(x));
        else return u32(uint32_t(x)).u32(uint32_t(x >> 32));
    }
    ImageBytes& f32(float x) {
        uint32_t bits;
        std::memcpy(&bits, &x, 4);
        return u32(bits);
    }
    ImageBytes& zeros(size_t n, uint8_t value = 0) {
        v.insert(v.end(), n, value);
        return *this;
    }
    ImageBytes& raw(std::vector<uint8_t> const& bytes) {
        v.insert(v.end(), bytes.begin(), bytes.end());
        return *this;
    }
    ImageBytes& text(std::string const& s) {
        v.insert(v.end(), s.begin(), s.end());
        return *this;
    }
    // An 80-bit extended value as AIFF stores it: sign and exponent, then the mantissa.
    ImageBytes& extended(uint16_t signExponent, uint64_t mantissa)
        requires BigEndian
    {
        return u16(signExponent).u64(mantissa);
    }
    // id, size of the body (or `size` when given), the body, and a pad byte after an odd body.
    ImageBytes& chunk(char const* id, ImageBytes const& body, bool pad = true, int64_t size = -1) {
        tag(id).u32(size >= 0 ? uint32_t(size) : uint32_t(body.v.size())).raw(body.v);
        if (pad && (body.v.size() & 1)) u8(0);
        return *this;
    }
};

using Bytes = ImageBytes<false>;
using BeBytes = ImageBytes<true>;

// Fields of an image.
inline uint16_t le16(std::vector<uint8_t> const& b, size_t at) { return uint16_t(b.at(at) | b.at(at + 1) << 8); }
inline uint32_t le32(std::vector<uint8_t> const& b, size_t at) {
    return le16(b, at) | uint32_t(le16(b, at + 2)) << 16;
}
inline float lef32(std::vector<uint8_t> const& b, size_t at) {
    uint32_t const bits = le32(b, at);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}
inline uint16_t be16(std::vector<uint8_t> const& b, size_t at) { return uint16_t(b.at(at) << 8 | b.at(at + 1)); }
inline uint32_t be32(std::vector<uint8_t> const& b, size_t at) {
    return uint32_t(b.at(at)) << 24 | uint32_t(b.at(at + 1)) << 16 | uint32_t(b.at(at + 2)) << 8 | b.at(at + 3);
}

// The chunks after the 12-byte file header ("RIFF" or "FORM", size, type): id, offset of
// the body, body size. A pad byte follows an odd body.
struct Chunk {
    std::string id;
    size_t body;
    uint32_t size;
};
inline std::vector<Chunk> chunksOf(std::vector<uint8_t> const& b, bool bigEndian) {
    std::vector<Chunk> found;
    for (size_t at = 12; at + 8 <= b.size();) {
        Chunk c{std::string(b.begin() + long(at), b.begin() + long(at) + 4), at + 8,
                bigEndian ? be32(b, at + 4) : le32(b, at + 4)};
        found.push_back(c);
        at = c.body + c.size + (c.size & 1);
    }
    return found;
}

// --- Opening -----------------------------------------------------------------------------

struct ReleaseReader {
    void operator()(vok::AudioFileReader* r) const {
        if (r) r->Release();
    }
};

// The image (after `base` bytes of other data, and followed by `tail` more) in a read-only
// memory stream, positioned at the image, and the format's reader made on it.
template <typename Format>
struct OpenedImage {
    using Reader = std::remove_pointer_t<decltype(std::declval<Format&>().CreateReader(nullptr))>;
    vok::RefPtr<vok::Stream> stream;
    std::unique_ptr<Reader, ReleaseReader> reader;
    std::string error;  // the format's error text after CreateReader
};

template <typename Format>
OpenedImage<Format> openImage(std::vector<uint8_t> const& image, size_t base = 0, size_t tail = 0) {
    std::vector<uint8_t> all(base, 0xEE);
    all.insert(all.end(), image.begin(), image.end());
    all.insert(all.end(), tail, 0xDD);
    OpenedImage<Format> o;
    o.stream = new vok::MemoryStream(all.data(), (long long)all.size(), vok::Stream::kRead);
    o.stream->SetPosition((long long)base, vok::Stream::kFromBeginning);
    Format format;
    o.reader.reset(format.CreateReader(o.stream.Get()));
    o.error = (char const*)format.GetError();
    return o;
}

// What opening an image should give: the failure text (error not null), or a reader of the
// layout given whose format's error text is keptError.
template <typename Format>
void expectOpens(OpenedImage<Format> const& o, char const* error, int32_t code, int32_t channels, int64_t frames,
                 int32_t rate, char const* keptError = "") {
    if (error) {
        EXPECT_EQ(o.reader, nullptr);
        EXPECT_EQ(o.error, error);
        return;
    }
    ASSERT_NE(o.reader, nullptr) << o.error;
    EXPECT_EQ(o.error, keptError);
    EXPECT_EQ(o.reader->GetFormatName(), Format().GetFormatName());
    EXPECT_EQ(o.reader->GetSampleFormat(), code);
    EXPECT_EQ(o.reader->GetByteWidth(), vok::SampleFormat::ByteWidth(code));
    EXPECT_EQ(o.reader->GetNumChannels(), channels);
    EXPECT_EQ(o.reader->GetSampleRate(), rate);
    EXPECT_EQ(o.reader->GetTotalNumFrames(), frames);
}

// A file through a file stream and the format's reader.
template <typename Format>
OpenedImage<Format> openFile(std::string const& path) {
    OpenedImage<Format> o;
    o.stream = vok::FileStream::CreateInputStream(vok::File(path.c_str()));
    Format format;
    if (o.stream) o.reader.reset(format.CreateReader(o.stream.Get()));
    o.error = o.stream ? (char const*)format.GetError() : "no stream";
    return o;
}

// The checks that CreateReader and CreateWriter begin with, for the format whose texts begin
// with `prefix`: a null stream, a stream of the wrong direction, and a success that empties
// the text and leaves the reader holding its own reference to the stream.
template <typename Format>
void expectStreamChecks(std::string const& prefix, std::vector<uint8_t> const& goodImage) {
    Format format;
    EXPECT_EQ(format.CreateReader(nullptr), nullptr);
    EXPECT_EQ(std::string(format.GetError()), prefix + ": Bad input stream pointer.");
    EXPECT_EQ(format.CreateWriter(nullptr), nullptr);
    EXPECT_EQ(std::string(format.GetError()), prefix + ": Bad output stream pointer.");
    vok::RefPtr<vok::Stream> writeOnly =
        new vok::MemoryStream(goodImage.data(), (long long)goodImage.size(), vok::Stream::kWrite);
    EXPECT_EQ(format.CreateReader(writeOnly.Get()), nullptr);
    EXPECT_EQ(std::string(format.GetError()), prefix + ": Stream not readable.");
    vok::RefPtr<vok::Stream> readOnly =
        new vok::MemoryStream(goodImage.data(), (long long)goodImage.size(), vok::Stream::kRead);
    EXPECT_EQ(format.CreateWriter(readOnly.Get()), nullptr);
    EXPECT_EQ(std::string(format.GetError()), prefix + ": Stream not writable.");
    auto* reader = format.CreateReader(readOnly.Get());
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(std::string(format.GetError()), "");
    EXPECT_GT(readOnly->RefCount(), 1);
    reader->Release();
    EXPECT_EQ(readOnly->RefCount(), 1);
}

// Every frame of a reader, read in uneven pieces as a player would ask.
inline std::vector<float> readAllFrames(vok::AudioFileReader& reader) {
    int64_t const total = reader.GetTotalNumFrames();
    int64_t const channels = reader.GetNumChannels();
    std::vector<float> out(size_t(total * channels));
    int64_t done = 0;
    for (int64_t piece = 7; done < total; piece = piece * 3 % 97 + 1) {
        int64_t const n = reader.ReadFrames(out.data() + done * channels, std::min(piece, total - done));
        if (n < 1) break;
        done += n;
    }
    out.resize(size_t(done * channels));
    return out;
}

// --- Writers -----------------------------------------------------------------------------

struct ReleaseWriter {
    void operator()(vok::AudioFileWriter* w) const {
        if (w) w->Release();
    }
};

template <typename Format>
using WriterOf = std::unique_ptr<std::remove_pointer_t<decltype(std::declval<Format&>().CreateWriter(nullptr))>,
                                 ReleaseWriter>;

struct WriterSettings {
    int code = vok::SampleFormat::Pcm16;
    int channels = 2;
    int rate = 44100;
    bool dither = false;
};

// A writer of the format on the stream, with every setting taken.
template <typename Format>
WriterOf<Format> makeWriter(vok::Stream* stream, WriterSettings const& s) {
    Format format;
    WriterOf<Format> w(format.CreateWriter(stream));
    EXPECT_TRUE(w);
    if (!w) return w;
    EXPECT_TRUE(w->SetSampleFormat(s.code));
    EXPECT_TRUE(w->SetNumChannels(s.channels));
    EXPECT_TRUE(w->SetSampleRate(s.rate));
    EXPECT_TRUE(w->SetDither(s.dither));
    return w;
}

// The texts a format's writer gives for refused settings.
struct WriterTexts {
    std::string invalidFormat;     // a code outside 1 ... 9, or WriteStart without one
    std::string startWithoutRate;  // WriteStart without a rate
    std::string invalidRate;       // SetSampleRate below 1
    std::string invalidChannels;   // channels outside 1 ... 256
    std::string unsupported;       // unsigned 8-bit, which has no form in the file
};

// Every setting refused in turn with its text; WriteStart writes nothing until the settings
// are mended, then starts.
template <typename Format>
void expectRefusedSettings(WriterTexts const& texts) {
    vok::RefPtr<vok::Stream> stream = new vok::MemoryStream(vok::Stream::kReadWrite);
    Format format;
    WriterOf<Format> w(format.CreateWriter(stream.Get()));
    ASSERT_TRUE(w);
    EXPECT_EQ(w->GetFormatName(), format.GetFormatName());
    auto lastError = [&] { return std::string(format.GetError()); };
    EXPECT_FALSE(w->WriteStart());
    EXPECT_EQ(lastError(), texts.invalidFormat);
    ASSERT_TRUE(w->SetSampleFormat(vok::SampleFormat::Pcm16));
    EXPECT_FALSE(w->WriteStart());
    EXPECT_EQ(lastError(), texts.startWithoutRate);
    for (int rate : {0, -5}) {
        EXPECT_FALSE(w->SetSampleRate(rate));
        EXPECT_EQ(lastError(), texts.invalidRate);
    }
    ASSERT_TRUE(w->SetSampleRate(8000));
    EXPECT_FALSE(w->WriteStart());
    EXPECT_EQ(lastError(), texts.invalidChannels);
    for (int channels : {0, 257}) {
        EXPECT_FALSE(w->SetNumChannels(channels));
        EXPECT_EQ(lastError(), texts.invalidChannels);
    }
    ASSERT_TRUE(w->SetNumChannels(256));
    for (int code : {0, 10}) {
        EXPECT_FALSE(w->SetSampleFormat(code));
        EXPECT_EQ(lastError(), texts.invalidFormat);
    }
    ASSERT_TRUE(w->SetSampleFormat(vok::SampleFormat::PcmU8));
    EXPECT_FALSE(w->WriteStart());
    EXPECT_EQ(lastError(), texts.unsupported);
    EXPECT_EQ(stream->GetLength(), 0);
    ASSERT_TRUE(w->SetSampleFormat(vok::SampleFormat::Pcm16));
    EXPECT_TRUE(w->WriteStart());
    EXPECT_GT(stream->GetLength(), 0);
}

// Writes silence in large blocks until the writer takes no more; answers the frames taken.
inline int64_t writeUntilRefused(vok::AudioFileWriter& w) {
    std::vector<float> const block(1 << 20, 0.0f);  // one channel
    int64_t total = 0;
    for (;;) {
        int64_t const n = w.WriteFrames(block.data(), int64_t(block.size()));
        total += n;
        if (n < int64_t(block.size())) return total;
    }
}

// A file written through a file stream: the frames in one call between WriteStart and
// WriteEnd; prepare(writer) runs before WriteStart.
template <typename Format, typename Prepare>
void writeFileWith(std::string const& path, WriterSettings const& s, std::vector<float> const& frames,
                   Prepare&& prepare) {
    vok::RefPtr<vok::Stream> stream = vok::FileStream::CreateOutputStream(vok::File(path.c_str()));
    ASSERT_TRUE(stream);
    WriterOf<Format> w = makeWriter<Format>(stream.Get(), s);
    ASSERT_TRUE(w);
    prepare(*w);
    ASSERT_TRUE(w->WriteStart()) << (char const*)w->GetError();
    int64_t const count = int64_t(frames.size()) / s.channels;
    ASSERT_EQ(w->WriteFrames(frames.data(), count), count);
    ASSERT_TRUE(w->WriteEnd()) << (char const*)w->GetError();
}

// --- Judges ------------------------------------------------------------------------------

// Files exchanged with the judges: 300 frames at 8 kHz.
inline constexpr int kJudgeFrames = 300;
inline constexpr int kJudgeRate = 8000;

// A sine per channel at 0.8 of full scale.
inline std::vector<float> judgeSignal(int channels, int frames) {
    std::vector<float> s;
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c) s.push_back(float(0.8 * std::sin(0.05 * f * (c + 1) + c)));
    return s;
}

// A file as libsndfile decodes it to floats.
struct SndDecoded {
    bool opened = false;
    std::string error;
    SF_INFO info{};
    std::vector<float> samples;
};

inline SndDecoded sndfileRead(std::string const& path) {
    SndDecoded d;
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &d.info);
    if (!file) {
        d.error = sf_strerror(nullptr);
        return d;
    }
    d.opened = true;
    d.samples.resize(size_t(d.info.frames) * size_t(d.info.channels));
    sf_count_t const got = sf_readf_float(file, d.samples.data(), d.info.frames);
    d.samples.resize(size_t(got) * size_t(d.info.channels));
    sf_close(file);
    return d;
}

// Writes the signal with libsndfile in the given format; false when it refuses.
inline bool sndfileWrite(std::string const& path, int format, int channels, int rate, std::vector<float> const& signal) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    if (!sf_format_check(&info)) return false;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) return false;
    sf_count_t const frames = sf_count_t(signal.size()) / channels;
    bool const ok = sf_writef_float(file, signal.data(), frames) == frames;
    sf_close(file);
    return ok;
}

// How far a sample of 0.8 full scale at most, written by our writers and decoded by a judge,
// may lie from what was written: the encoders scale by 127, 32767 and 8388607 and round,
// the judges divide by 128, 32768 and 8388608; 32-bit integers and floats come back within
// float precision, G.711 within about one step of its segment.
inline double storedTolerance(int32_t code) {
    switch (code) {
        case vok::SampleFormat::PcmU8:
        case vok::SampleFormat::PcmS8: return 1.31 / 128;
        case vok::SampleFormat::Pcm16: return 1.31 / 32768;
        case vok::SampleFormat::Pcm24: return 1.31 / 8388608;
        case vok::SampleFormat::ALaw:
        case vok::SampleFormat::ULaw: return 0.032;
        default: return 1e-7;
    }
}

// A tool's file opened with our reader: layout, and samples against the signal the tool was
// given (within its quantisation) and against libsndfile's decoding of the same file
// (exactly: the decode scales are the same).
template <typename Format>
void expectOursRead(std::string const& path, int32_t code, int channels, double tolerance) {
    OpenedImage<Format> const o = openFile<Format>(path);
    ASSERT_NE(o.reader, nullptr) << o.error;
    EXPECT_EQ(o.reader->GetSampleFormat(), code);
    EXPECT_EQ(o.reader->GetByteWidth(), vok::SampleFormat::ByteWidth(code));
    EXPECT_EQ(o.reader->GetNumChannels(), channels);
    EXPECT_EQ(o.reader->GetSampleRate(), kJudgeRate);
    ASSERT_EQ(o.reader->GetTotalNumFrames(), kJudgeFrames);
    std::vector<float> const ours = readAllFrames(*o.reader);
    ASSERT_EQ(ours.size(), size_t(kJudgeFrames) * size_t(channels));
    std::vector<float> const signal = judgeSignal(channels, kJudgeFrames);
    SndDecoded const theirs = sndfileRead(path);
    ASSERT_TRUE(theirs.opened) << theirs.error;
    ASSERT_EQ(theirs.samples.size(), ours.size());
    for (size_t i = 0; i < ours.size(); ++i) {
        ASSERT_NEAR(ours[i], signal[i], tolerance) << "sample " << i;
        ASSERT_EQ(ours[i], theirs.samples[i]) << "sample " << i;
    }
}

// The samples as sox decodes them, as floats from its 32-bit float output (-V1: warnings
// stay quiet); empty when sox fails.
inline std::vector<float> soxRead(std::string const& path, std::string const& rawPath) {
    CommandResult const r =
        run({"sox", "-V1", "-D", path, "-t", "raw", "-e", "floating-point", "-b", "32", "-L", rawPath});
    if (r.status != 0) return {};
    std::vector<unsigned char> const bytes = readFile(rawPath);
    std::vector<float> samples(bytes.size() / 4);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 4);
    return samples;
}

// Writes the signal (32-bit float, little-endian raw) through sox with the output options.
inline bool soxWrite(std::vector<float> const& signal, int channels, int rate, std::string const& rawPath,
                     std::vector<std::string> const& outputOptions, std::string const& out) {
    std::vector<uint8_t> raw(signal.size() * 4);
    std::memcpy(raw.data(), signal.data(), raw.size());
    writeFile(rawPath, raw);
    std::vector<std::string> argv = {"sox", "-D", "-t", "raw", "-r", std::to_string(rate), "-e", "floating-point",
                                     "-b", "32", "-L", "-c", std::to_string(channels), rawPath};
    argv.insert(argv.end(), outputOptions.begin(), outputOptions.end());
    argv.push_back(out);
    return run(argv).status == 0;
}

// libsndfile's subtype of a sample format.
inline int subtypeOf(int32_t code) {
    switch (code) {
        case vok::SampleFormat::PcmU8: return SF_FORMAT_PCM_U8;
        case vok::SampleFormat::PcmS8: return SF_FORMAT_PCM_S8;
        case vok::SampleFormat::Pcm16: return SF_FORMAT_PCM_16;
        case vok::SampleFormat::Pcm24: return SF_FORMAT_PCM_24;
        case vok::SampleFormat::Pcm32: return SF_FORMAT_PCM_32;
        case vok::SampleFormat::Float: return SF_FORMAT_FLOAT;
        case vok::SampleFormat::Double: return SF_FORMAT_DOUBLE;
        case vok::SampleFormat::ALaw: return SF_FORMAT_ALAW;
        default: return SF_FORMAT_ULAW;
    }
}

// Our file of the signal in a sample format, opened by libsndfile (layout and samples) and,
// when sox judges it too, by sox; rawPath is a scratch file for sox's output.
inline void expectJudgesRead(std::string const& path, int32_t code, int channels, int rate,
                             std::vector<float> const& signal, bool sox, std::string const& rawPath) {
    double const tolerance = storedTolerance(code);
    int const subtype = subtypeOf(code);
    SndDecoded const snd = sndfileRead(path);
    ASSERT_TRUE(snd.opened) << snd.error;
    EXPECT_EQ(snd.info.channels, channels);
    EXPECT_EQ(snd.info.samplerate, rate);
    EXPECT_EQ(snd.info.frames, int64_t(signal.size()) / channels);
    EXPECT_EQ(snd.info.format & SF_FORMAT_SUBMASK, subtype);
    ASSERT_EQ(snd.samples.size(), signal.size());
    for (size_t i = 0; i < signal.size(); ++i) ASSERT_NEAR(snd.samples[i], signal[i], tolerance) << i;
    if (!sox) return;
    std::vector<float> const decoded = soxRead(path, rawPath);
    ASSERT_EQ(decoded.size(), signal.size());
    for (size_t i = 0; i < signal.size(); ++i) ASSERT_NEAR(decoded[i], signal[i], tolerance) << i;
}

// --- Size limits -------------------------------------------------------------------------

// A writable stream that counts what is written without keeping it (the first bytes, where
// a header stands, are kept).
class CountingStream final : public vok::Stream {
public:
    static constexpr long long kKept = 256;
    bool IsValid() const override { return true; }
    StreamMode GetStreamMode() const override { return kWrite; }
    int GetStreamType() const override { return 99; }
    long long GetLength() override { return length_; }
    long long GetPosition() override { return position_; }
    long long SetPosition(long long offset, PosMode mode) override {
        long long const target = (mode == kFromBeginning ? 0 : mode == kFromEnd ? length_ : position_) + offset;
        if (target < 0) return -1;
        position_ = target;
        return offset;
    }
    long long Read(void*, long long, long long) override { return 0; }
    long long Write(void const* buffer, long long count, long long size) override {
        long long const bytes = count * size;
        for (long long i = 0; i < bytes && position_ + i < kKept; ++i)
            head_[size_t(position_ + i)] = static_cast<uint8_t const*>(buffer)[i];
        position_ += bytes;
        length_ = std::max(length_, position_);
        return count;
    }
    std::vector<uint8_t> head() const { return std::vector<uint8_t>(head_, head_ + kKept); }

private:
    long long length_ = 0, position_ = 0;
    uint8_t head_[kKept] = {};
};

}  // namespace vokt
