#include "platform/host/render.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string_view>

#include "foundation/audiofile/aifffile.h"
#include "foundation/audiofile/aufile.h"
#include "foundation/audiofile/chunkwalk.h"
#include "foundation/audiofile/wavfile.h"
#include "foundation/numeric.h"
#include "foundation/tempfile.h"
#include "platform/host/dsp_driver.h"
#include "platform/host/midi_list.h"
#include "platform/host/stop_wait.h"

namespace vok::host {

char const* const kRenderUsage =
    "usage: vokhost render MODULE --out FILE [--in FILE] [--pin INDEX=VALUE]... [--report FILE]\n"
    "                      [--rate HZ] [--frames N | --seconds S] [--block N] [--format NAME]\n"
    "                      [--extensible] [--dither] [--bundle PATH] [--help]\n"
    "  render   run one DSP part offline: the input file's channels feed its audio inputs in pin\n"
    "           order (skipping those given with --pin), its audio outputs become the channels of\n"
    "           the output file; files are WAV, AIFF/AIFC or AU by their extension (.wav, .wave,\n"
    "           .aif, .aiff, .au)\n"
    "  --pin    a fixed value for an input pin: a number, an integer, 0/1/true/false or a text,\n"
    "           by the pin's type; for an audio input, a constant. INDEX=@FILE: a blob pin takes\n"
    "           the file's bytes, a MIDI pin plays the file as a MIDI list, a text pin reads its\n"
    "           text from it (@@ starts a text with @). A MIDI list has one message a line,\n"
    "           TIME BYTES: TIME a frame number or seconds with an s (0.5s), BYTES hexadecimal,\n"
    "           a status and its data bytes (90 3C 64; F0 ... F7); # starts a comment; the\n"
    "           lines need not be in time order\n"
    "  --report a tab-separated line per block: block, start, frames, called (0: the part\n"
    "           slept through it), sleep (1: the part asks to sleep), then outN per audio output\n"
    "           N (1: streaming at the block's end), under a header line of those names\n"
    "  --frames, --seconds   the length (default: the input file's)\n"
    "  --rate   the sample rate without an input file (default 44100)\n"
    "  --block  the block size, 1 to 8192 (default 256)\n"
    "  --format u8, pcm16, pcm24, pcm32, float (default), double, alaw or ulaw; the integer\n"
    "           formats limit each sample to full scale (a warning counts them, NaN is written\n"
    "           as 0); float and double keep every value\n"
    "  SIGINT, SIGTERM or SIGHUP stop a render at the next block; it removes what it wrote\n";

namespace {

struct FormatName {
    char const* name;
    int32_t code;
};
constexpr FormatName kFormats[] = {
    {"u8", SampleFormat::PcmU8},    {"s8", SampleFormat::PcmS8},   {"pcm16", SampleFormat::Pcm16},
    {"pcm24", SampleFormat::Pcm24}, {"pcm32", SampleFormat::Pcm32}, {"float", SampleFormat::Float},
    {"double", SampleFormat::Double}, {"alaw", SampleFormat::ALaw},  {"ulaw", SampleFormat::ULaw},
};

// A pin data type's name for the texts.
char const* DatatypeName(int32_t datatype) {
    switch (datatype) {
        case gmpi::MP_ENUM: return "list";
        case gmpi::MP_STRING: return "text";
        case gmpi::MP_MIDI: return "MIDI";
        case gmpi::MP_BOOL: return "bool";
        case gmpi::MP_AUDIO: return "audio";
        case gmpi::MP_FLOAT32: return "float";
        case gmpi::MP_INT32: return "int";
        case gmpi::MP_BLOB: return "blob";
        default: return "unknown type";
    }
}

// Whole-text numbers in the "C" form, whatever the locale.
template <typename Int>
bool ParseInteger(std::string const& text, Int& out) {
    char const* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, out);
    return error == std::errc() && stop == end && !text.empty();
}

bool ParseReal(std::string const& text, double& out) {
    char const* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, out);
    return error == std::errc() && stop == end && !text.empty() && std::isfinite(out);
}

// A finite number that a float holds.
bool ParseFloat(std::string const& text, float& out) {
    double v = 0;
    if (!ParseReal(text, v) || std::fabs(v) > double(std::numeric_limits<float>::max())) return false;
    out = float(v);
    return true;
}

// UTF-8 to wide text; none for bytes that are not well-formed UTF-8.
std::optional<std::wstring> FromUtf8(std::string const& text) {
    std::wstring out;
    for (size_t i = 0; i < text.size();) {
        auto const lead = uint8_t(text[i]);
        int const extra = lead < 0x80 ? 0 : (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : (lead & 0xF8) == 0xF0 ? 3 : -1;
        if (extra < 0 || text.size() - i <= size_t(extra)) return std::nullopt;
        uint32_t c = extra == 0 ? lead : lead & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) {
            auto const next = uint8_t(text[i + size_t(k)]);
            if ((next & 0xC0) != 0x80) return std::nullopt;
            c = c << 6 | (next & 0x3F);
        }
        constexpr uint32_t kLeast[4] = {0, 0x80, 0x800, 0x10000};
        if (c < kLeast[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
        out.push_back(wchar_t(c));
        i += size_t(extra) + 1;
    }
    return out;
}

// A path as the file layer holds it (8-bit text); none when it has characters that text
// cannot hold, which would name some other file.
std::optional<File> FileOf(std::string const& path) {
    String const text = String::CreateFromUTF8(reinterpret_cast<unsigned char const*>(path.c_str()), int(path.size()));
    if (path.empty() || std::string(text.ToUTF8()) != path) return std::nullopt;
    return File(text);
}

// A file descriptor, closed at destruction.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(Descriptor const&) = delete;
    Descriptor& operator=(Descriptor const&) = delete;
    int get() const { return fd_; }
    void reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }
    // Closes it; false (errno set) when the system reports an error.
    bool close() { return ::close(std::exchange(fd_, -1)) == 0; }

private:
    int fd_;
};

// open(2) that waits on through an interruption by a signal, unless a stop is asked: a FIFO
// without a writer (or reader) blocks the open until a stop request ends it.
int OpenFile(std::string const& path, int flags, volatile std::sig_atomic_t const* stop) {
    for (;;) {
        int const fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd >= 0 || errno != EINTR || StopAsked(stop) != 0) return fd;
    }
}

// A whole file of at most kMaxPinFileBytes; an error text, or empty. It is opened without
// waiting (a pipe that no one has opened for writing yet opens at once) and each read waits
// until there is something to read (WaitUntilReady), so a pipe that is never opened or never
// written to ends the read at a stop request, whenever it comes.
std::string ReadPinFile(std::string const& path, Bytes& bytes, volatile std::sig_atomic_t const* stop) {
    Descriptor file(path.empty() ? -1 : OpenFile(path, O_RDONLY | O_NONBLOCK, stop));
    if (file.get() < 0) return "cannot open the file \"" + path + "\"";
    bytes.clear();
    unsigned char chunk[65536];
    for (;;) {
        if (!WaitUntilReady(file.get(), POLLIN, stop)) return "cannot read the file \"" + path + "\"";
        ssize_t const n = ::read(file.get(), chunk, sizeof chunk);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n < 0) return "cannot read the file \"" + path + "\"";
        if (n == 0) return {};
        if (int64_t(bytes.size()) + n > kMaxPinFileBytes)
            return "the file \"" + path + "\" is larger than " + std::to_string(kMaxPinFileBytes >> 20) + " MiB";
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
}

// The bytes of a --pin value for a pin of the data type; an error text when it does not fit.
// MIDI inputs are planned apart (PlanMidi).
std::string PinValueBytes(int32_t datatype, std::string const& text, Bytes& bytes,
                          volatile std::sig_atomic_t const* stop) {
    bool const fromFile = text.size() > 1 && text[0] == '@' && text[1] != '@';
    switch (datatype) {
        case gmpi::MP_FLOAT32: {
            float v = 0;
            if (!ParseFloat(text, v)) return "needs a finite number";
            bytes = EncodeValue(v);
            return {};
        }
        case gmpi::MP_ENUM:
        case gmpi::MP_INT32: {
            int v = 0;
            if (!ParseInteger(text, v)) return "needs a whole number that fits 32 bits";
            bytes = EncodeValue(v);
            return {};
        }
        case gmpi::MP_BOOL:
            if (text != "0" && text != "1" && text != "true" && text != "false") return "needs 0, 1, true or false";
            bytes = EncodeValue(text == "1" || text == "true");
            return {};
        case gmpi::MP_STRING: {
            std::string utf8 = text.size() > 1 && text[0] == '@' && text[1] == '@' ? text.substr(1) : text;
            if (fromFile) {
                Bytes content;
                std::string problem = ReadPinFile(text.substr(1), content, stop);
                if (!problem.empty()) return "(text): " + problem;
                utf8.assign(content.begin(), content.end());
            }
            std::optional<std::wstring> wide = FromUtf8(utf8);
            if (!wide) return fromFile ? "(text): the file \"" + text.substr(1) + "\" is not UTF-8 text" : "needs UTF-8 text";
            bytes = EncodeValue(*wide);
            return {};
        }
        case gmpi::MP_BLOB: {
            if (!fromFile) return "(blob) takes the bytes of a file: --pin INDEX=@FILE";
            std::string problem = ReadPinFile(text.substr(1), bytes, stop);
            return problem.empty() ? std::string() : "(blob): " + problem;
        }
        default: return "cannot be given a value";
    }
}

// The messages of a MIDI input: a MIDI list from a file; an error text, or empty.
std::string PlanMidi(std::string const& text, double sampleRate, std::vector<TimedMidi>& messages,
                     volatile std::sig_atomic_t const* stop) {
    if (text.size() < 2 || text[0] != '@') return "(MIDI) plays a MIDI list from a file: --pin INDEX=@FILE";
    std::string const path = text.substr(1);
    Bytes content;
    std::string problem = ReadPinFile(path, content, stop);
    if (problem.empty() &&
        !ParseMidiList(std::string_view(reinterpret_cast<char const*>(content.data()), content.size()), sampleRate,
                       messages, problem))
        problem = path + ", " + problem;
    return problem.empty() ? std::string() : "(MIDI): " + problem;
}

struct ReleaseAudioFile {
    template <typename T>
    void operator()(T* object) const {
        if (object) object->Release();
    }
};
using ReaderPtr = std::unique_ptr<AudioFileReader, ReleaseAudioFile>;
using WriterPtr = std::unique_ptr<AudioFileWriter, ReleaseAudioFile>;

// The input file's frames as the driver asks for them: each block once for all its channels,
// read in order (seeking only when asked for another place).
class FileFeed {
public:
    FileFeed(AudioFileReader* reader, int32_t channels) : reader_(reader), channels_(channels) {}

    AudioSignal channel(int32_t c) {
        return [this, c](int64_t start, int32_t count, float* out) {
            float const* frames = read(start, count);
            for (int32_t k = 0; k < count; ++k) out[k] = frames[size_t(k) * size_t(channels_) + size_t(c)];
        };
    }

private:
    float const* read(int64_t start, int32_t count) {
        if (start == cachedStart_ && count <= cachedCount_) return frames_.data();
        frames_.resize(size_t(count) * size_t(channels_));
        if (start != position_ && reader_->SeekFrames(start, Stream::kFromBeginning) != start) {
            std::fill(frames_.begin(), frames_.end(), 0.0f);  // past the end: silence
        } else {
            int64_t const got = reader_->ReadFrames(frames_.data(), count);
            std::fill(frames_.begin() + got * channels_, frames_.end(), 0.0f);
        }
        position_ = start + count;
        cachedStart_ = start;
        cachedCount_ = count;
        return frames_.data();
    }

    AudioFileReader* reader_;
    int32_t channels_;
    std::vector<float> frames_;
    int64_t position_ = 0;
    int64_t cachedStart_ = -1;
    int32_t cachedCount_ = 0;
};

// Where each input gets its signal, value or messages from.
struct InputPlan {
    std::vector<int32_t> fed;                        // audio inputs fed by the file's channels, in channel order
    std::map<int32_t, float> constants;              // audio inputs holding a constant
    std::map<int32_t, Bytes> values;                 // value inputs given a value, and their bytes
    std::map<int32_t, std::vector<TimedMidi>> midi;  // MIDI inputs and their messages
    std::vector<int32_t> outputs;                    // audio outputs, in pin order
};

std::string PlanPins(std::map<int32_t, gmpi::PinInfo> const& pins, RenderRequest const& request, int32_t rate,
                     int32_t inputChannels, volatile std::sig_atomic_t const* stop, InputPlan& plan) {
    std::map<int32_t, std::string> given;
    for (auto const& [pin, text] : request.pins) {
        auto it = pins.find(pin);
        if (it == pins.end()) return "the part has no pin " + std::to_string(pin);
        if (it->second.direction != gmpi::MP_IN) return "pin " + std::to_string(pin) + " is an output";
        if (!given.emplace(pin, text).second) return "pin " + std::to_string(pin) + " is given twice";
    }
    std::vector<int32_t> freeAudio;
    for (auto const& [pin, info] : pins) {
        if (info.datatype == gmpi::MP_AUDIO && info.direction == gmpi::MP_OUT) plan.outputs.push_back(pin);
        if (info.direction != gmpi::MP_IN) continue;
        auto value = given.find(pin);
        if (info.datatype == gmpi::MP_AUDIO) {
            if (value == given.end()) {
                freeAudio.push_back(pin);
                continue;
            }
            if (!ParseFloat(value->second, plan.constants[pin]))
                return "pin " + std::to_string(pin) + " (audio) needs a finite number: " + value->second;
            continue;
        }
        if (value == given.end()) continue;  // it starts at zero (an empty text or blob, no MIDI)
        std::string const problem =
            info.datatype == gmpi::MP_MIDI ? PlanMidi(value->second, rate, plan.midi[pin], stop)
                                           : PinValueBytes(info.datatype, value->second, plan.values[pin], stop);
        if (!problem.empty()) return "pin " + std::to_string(pin) + " " + problem + ": " + value->second;
    }
    if (plan.outputs.empty()) {
        std::string outputs;
        for (auto const& [pin, info] : pins)
            if (info.direction == gmpi::MP_OUT)
                outputs += (outputs.empty() ? "" : ", ") + ("pin " + std::to_string(pin) + " (") + DatatypeName(info.datatype) + ")";
        return "the part has no audio output to render; " + (outputs.empty() ? std::string("it has no outputs") : "its outputs: " + outputs);
    }
    if (inputChannels > int32_t(freeAudio.size()))
        return "the input file has " + std::to_string(inputChannels) + " channels, but only " +
               std::to_string(freeAudio.size()) + " of the part's audio inputs have no --pin value";
    plan.fed.assign(freeAudio.begin(), freeAudio.begin() + inputChannels);
    return {};
}

std::string ErrorText(String const& text, char const* otherwise) {
    return text.IsEmpty() ? std::string(otherwise) : std::string(static_cast<char const*>(text));
}

// The names of the standard formats, for the error on an unknown extension.
std::string FormatNames() {
    AudioFileManager const& formats = StandardAudioFormats();
    std::string names;
    for (int i = 0; i < formats.GetFormatCount(); ++i)
        names += (i ? ", " : "") + std::string(static_cast<char const*>(formats.GetFormat(i)->GetFormatName()));
    return names;
}

// The permission bits of a new output or report before the process's mask: those of any new
// file.
constexpr unsigned kNewFileMode = 0666;

// Each text once, in order, at most a few.
std::vector<std::string> Distinct(std::vector<std::string> const& texts) {
    constexpr size_t kMost = 20;
    std::vector<std::string> out;
    for (std::string const& text : texts)
        if (std::find(out.begin(), out.end(), text) == out.end()) {
            if (out.size() == kMost) {
                out.push_back("(and more)");
                break;
            }
            out.push_back(text);
        }
    return out;
}

// Whether two paths name one file, also one that is not there yet.
bool SamePath(std::string const& a, std::string const& b) {
    std::error_code ignored;
    if (std::filesystem::equivalent(a, b, ignored)) return true;
    std::error_code failedA, failedB;
    auto const fullA = std::filesystem::weakly_canonical(a, failedA), fullB = std::filesystem::weakly_canonical(b, failedB);
    return a == b || (!failedA && !failedB && fullA == fullB);
}

// A signal's name for the texts.
std::string SignalName(int signal) {
    switch (signal) {
        case SIGINT: return "SIGINT";
        case SIGTERM: return "SIGTERM";
        case SIGHUP: return "SIGHUP";
        default: return "signal " + std::to_string(signal);
    }
}

// The system's text for an error number, or the other text when there is none.
std::string SystemReason(int error, char const* otherwise) { return error != 0 ? std::strerror(error) : otherwise; }

// Whether the bundle has a DSP part of the identifier: an error text that says what it has
// instead, or empty.
std::string CheckRenderable(FactoryEntry entry, std::wstring const& id, std::string const& name) {
    bool gui = false, graphics = false;
    for (Registration const& r : ListRegistrations(entry)) {
        if (r.id != id) continue;
        if (r.kind == gmpi::MP_KIND_DSP) return {};
        gui = gui || r.kind == gmpi::MP_KIND_GUI;
        graphics = graphics || r.kind == gmpi::MP_KIND_GRAPHICS;
    }
    if (!gui && !graphics) return "no module '" + name + "' in the bundle (vokhost list shows them)";
    std::string const what = gui && graphics ? "a GUI part (kind 1) and a graphics GUI part (kind 2)"
                             : gui           ? "a GUI part (kind 1)"
                                             : "a graphics GUI part (kind 2)";
    return "'" + name + "' is " + what + "; render runs DSP parts (kind 0)";
}

// Where an output file is written. A path that names a file, or nothing yet, is written to a
// new file made beside it (CreateTemporarySibling) and renamed into place; a link to a file is
// followed, so that the file it names is replaced and the link kept. A device or a pipe cannot
// be replaced: it is written in place.
struct Place {
    std::string path;  // the file to replace (the link followed), or the path written in place
    bool inPlace = false;
    std::string problem;  // why the path cannot take the output
};

Place PlaceOf(std::string const& path) {
    Place place{path, false, {}};
    std::error_code error;
    auto const status = std::filesystem::status(path, error);
    if (std::filesystem::is_directory(status)) {
        place.problem = std::strerror(EISDIR);
    } else if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        place.inPlace = true;
    } else {
        std::error_code notLink;
        if (std::filesystem::is_symlink(std::filesystem::symlink_status(path, notLink))) {
            std::error_code failed;
            std::filesystem::path const target = std::filesystem::weakly_canonical(path, failed);
            if (!failed) place.path = target.string();
        }
    }
    return place;
}

// Whether a WAV data size is what a writer puts in a header it cannot come back to (a file
// written into a pipe): all ones, or the largest size some writers (sox) allow. It promises no
// length: the samples run to the end of the file, as the reader takes them.
bool IsStreamedWaveSize(uint32_t size) { return size == 0xFFFFFFFFu || size == 0x7FFFF000u; }

// The largest magnitude a sample may have in the sample format before its code wraps (the
// writers' dither keeps a sample within it there); 0 for the formats that hold any value (float
// and double).
float FullScale(int32_t code) {
    return code == SampleFormat::Float || code == SampleFormat::Double ? 0.0f : 1.0f;
}

// Limits samples to +-fullScale and writes NaN as 0, counting them.
void LimitToFullScale(float* samples, size_t count, float fullScale, RenderResult& result) {
    for (size_t i = 0; i < count; ++i) {
        float& s = samples[i];
        if (s >= -fullScale && s <= fullScale) continue;
        ++result.limited;
        if (std::isnan(s)) {
            s = 0.0f;
            ++result.nans;
        } else {
            s = s > 0.0f ? fullScale : -fullScale;
        }
    }
}

// The --format name of a sample format code.
std::string SampleFormatName(int32_t code) {
    for (FormatName const& f : kFormats)
        if (f.code == code) return f.name;
    return "format " + std::to_string(code);
}

}  // namespace

std::string ParseRenderArguments(std::vector<std::string> const& words, RenderRequest& request) {
    request = RenderRequest{};
    // --help wins wherever it stands, whatever else is wrong.
    if (std::find_if(words.begin(), words.end(), [](std::string const& w) { return w == "--help" || w == "-h"; }) !=
        words.end()) {
        request.help = true;
        return {};
    }
    bool lengthGiven = false;
    std::vector<std::string> given;  // the options that take one value, once each
    for (size_t i = 0; i < words.size(); ++i) {
        std::string const& word = words[i];
        auto next = [&](std::string& out) {
            if (i + 1 >= words.size()) return false;
            out = words[++i];
            return true;
        };
        bool const once = word == "--in" || word == "--out" || word == "--report" || word == "--format" ||
                          word == "--rate" || word == "--block";
        if (once) {
            if (std::find(given.begin(), given.end(), word) != given.end()) return word + " is given twice";
            given.push_back(word);
        }
        std::string value;
        // The value in an error text: what was given, or nothing when it is missing.
        auto shown = [&] { return value.empty() ? std::string() : ": " + value; };
        if (word == "--extensible") {
            request.extensible = true;
        } else if (word == "--dither") {
            request.dither = true;
        } else if (word == "--in" || word == "--out" || word == "--report") {
            if (!next(value) || value.empty()) return word + " needs a file name";
            (word == "--in" ? request.input : word == "--out" ? request.output : request.report) = value;
        } else if (word == "--pin") {
            if (!next(value)) return "--pin needs INDEX=VALUE";
            size_t const equals = value.find('=');
            int32_t pin = -1;
            if (equals == std::string::npos || !ParseInteger(value.substr(0, equals), pin) || pin < 0)
                return "--pin needs INDEX=VALUE with INDEX a whole number of 0 or more: " + value;
            for (auto const& [earlier, text] : request.pins)
                if (earlier == pin) return "pin " + std::to_string(pin) + " is given twice";
            request.pins.emplace_back(pin, value.substr(equals + 1));
        } else if (word == "--rate") {
            if (!next(value) || !ParseInteger(value, request.sampleRate) || request.sampleRate < 1 ||
                request.sampleRate > kMaxRenderRate)
                return "--rate needs a whole number of 1 to " + std::to_string(kMaxRenderRate) + " (Hz)" + shown();
        } else if (word == "--frames" || word == "--seconds") {
            if (lengthGiven) return "give the length once (--frames or --seconds)";
            lengthGiven = true;
            if (word == "--frames" && (!next(value) || !ParseInteger(value, request.frames) || request.frames < 0))
                return "--frames needs a whole number of 0 or more" + shown();
            if (word == "--seconds" && (!next(value) || !ParseReal(value, request.seconds) || request.seconds < 0))
                return "--seconds needs a number of 0 or more" + shown();
        } else if (word == "--block") {
            if (!next(value) || !ParseInteger(value, request.blockSize) || request.blockSize < 1 ||
                request.blockSize > kMaxRenderBlock)
                return "--block needs a whole number of 1 to " + std::to_string(kMaxRenderBlock) + shown();
        } else if (word == "--format") {
            if (!next(value)) return "--format needs a name";
            auto it = std::find_if(std::begin(kFormats), std::end(kFormats),
                                   [&](FormatName const& f) { return value == f.name; });
            if (it == std::end(kFormats)) return "unknown --format: " + value;
            request.sampleFormat = it->code;
        } else if (!word.empty() && word[0] != '-' && request.module.empty()) {
            request.module = word;
        } else {
            return "unexpected argument: " + word;
        }
    }
    if (request.module.empty()) return "name the module to render";
    if (request.output.empty()) return "name the output file with --out";
    return {};
}

int64_t PromisedFrames(Stream& stream, int64_t frameBytes) {
    if (frameBytes < 1) return -1;
    long long const start = stream.GetPosition();
    uint32_t magic = 0;
    if (!ChunkWalk(&stream, false).ReadMarker(magic) || stream.SetPosition(start, Stream::kFromBeginning) < 0)
        return -1;
    bool const au = magic == StreamValues::Marker(".snd") || magic == StreamValues::Marker("dns.");
    bool const wave = magic == StreamValues::Marker("RIFF");
    if (!au && !wave && magic != StreamValues::Marker("FORM")) return -1;
    ChunkWalk walk(&stream, au ? magic == StreamValues::Marker(".snd") : !wave);
    uint32_t id = 0, size = 0;
    if (au) {
        // The data offset, then the data size (all ones: unknown, the data runs to the end).
        uint32_t offset = 0;
        if (!walk.ReadMarker(id) || !walk.Read32(offset) || !walk.Read32(size) || size == 0xFFFFFFFFu) return -1;
        return int64_t(size) / frameBytes;
    }
    // WAV: the data chunk's size; AIFF: the COMM chunk's frame count. Other chunks are passed
    // by their size, as the readers pass them.
    uint32_t kind = 0;
    if (!walk.NextId(id) || !walk.Read32(size) || !walk.ReadMarker(kind)) return -1;
    while (walk.HasMore()) {
        if (!walk.NextId(id)) return -1;
        if (wave && id == StreamValues::Marker("data"))
            return walk.Read32(size) && !IsStreamedWaveSize(size) ? int64_t(size) / frameBytes : -1;
        if (!wave && id == StreamValues::Marker("COMM")) {
            uint16_t channels = 0;
            uint32_t frames = 0;
            return walk.Read32(size) && walk.Read16(channels) && walk.Read32(frames) ? int64_t(frames) : -1;
        }
        if (walk.PassUnknown(id) != ChunkWalk::Step::kNext) return -1;
    }
    return -1;
}

namespace {

// The per-block report, gathered into pieces and written through the system: a write into a pipe
// whose reader does not read ends at a stop request and goes on after any other interruption.
class ReportFile {
public:
    // Opens the device or pipe (or creates the file) to write the report in place; false with
    // errno set.
    bool open(std::string const& path, volatile std::sig_atomic_t const* stop) {
        return adopt(OpenFile(path, O_WRONLY | O_CREAT | O_TRUNC, stop), stop);
    }
    // Writes into a file already open (a new file under a temporary name), which it takes over;
    // false when fd is not open.
    bool adopt(int fd, volatile std::sig_atomic_t const* stop) {
        stop_ = stop;
        file_.reset(fd);
        return file_.get() >= 0;
    }
    bool isOpen() const { return file_.get() >= 0; }
    // Closes the file without writing what is left.
    void abandon() {
        file_.reset();
        pending_.clear();
    }
    // Adds a line; false with errno set when a piece cannot be written.
    bool write(std::string const& text) {
        pending_ += text;
        return pending_.size() < kPiece || flush();
    }
    // Writes what is left and closes the file; false with errno set on an error.
    bool close() {
        bool const written = flush();
        bool const closed = file_.close();
        return written && closed;
    }

private:
    // At most what a pipe takes in one piece, so that an interrupted write has written nothing.
    static constexpr size_t kPiece = 4096;

    // Each piece is written once the file takes it (WaitUntilReady): a stop ends the wait,
    // whenever it comes.
    bool flush() {
        size_t at = 0;
        while (at < pending_.size()) {
            if (!WaitUntilReady(file_.get(), POLLOUT, stop_)) return false;
            ssize_t const n = ::write(file_.get(), pending_.data() + at, std::min(pending_.size() - at, kPiece));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return false;
            at += size_t(n);
        }
        pending_.clear();
        return true;
    }

    Descriptor file_;
    std::string pending_;
    volatile std::sig_atomic_t const* stop_ = nullptr;
};

// One render, step by step in the order run() takes them. A step answers false when the render
// cannot go on, with the reason in the result; once a stop is asked, any such reason gives way to
// the stop's own text. What was written under temporary names is removed when a step fails.
class Renderer {
public:
    Renderer(FactoryEntry entry, RenderRequest const& request, RenderHooks const& hooks)
        : entry_(entry), request_(request), hooks_(hooks) {}

    RenderResult run() {
        bool const done = checkRequest() && openInput() && loadPart() && checkOutputs() && createOutputs() &&
                          renderBlocks() && finishOutputs() && putInPlace();
        if (!done) {
            discardWritten();
            return result_;
        }
        summarise();
        return result_;
    }

private:
    // How far the render got, for the text of a stop.
    enum class Stage { kPreparing, kRendering, kRendered, kPlaced };

    int stopAsked() const { return StopAsked(hooks_.stop); }

    void notify(std::string text) {
        if (hooks_.notice) hooks_.notice(text);
        result_.notices.push_back(std::move(text));
    }

    bool fail(std::string message) {
        if (int const signal = stage_ != Stage::kPlaced ? stopAsked() : 0) {
            result_.interrupted = signal;
            std::string const when = stage_ == Stage::kPreparing ? "before the render began"
                                     : stage_ == Stage::kRendering
                                         ? "after " + std::to_string(done_) + " of " + std::to_string(frames_) + " frames"
                                         : "after the last frame";
            message = "stopped by " + SignalName(signal) + " " + when + ": " + request_.output + " is not written";
        }
        result_.ok = false;
        result_.error = std::move(message);
        return false;
    }

    // The identifier, the block size, and a DSP part of that identifier in the bundle.
    bool checkRequest() {
        if (stopAsked() != 0) return fail({});
        std::optional<std::wstring> id = FromUtf8(request_.module);
        if (!id) return fail("the module identifier is not UTF-8 text");
        id_ = std::move(*id);
        if (request_.blockSize < 1 || request_.blockSize > kMaxRenderBlock) return fail("the block size is out of range");
        std::string const problem = CheckRenderable(entry_, id_, request_.module);
        return problem.empty() || fail(problem);
    }

    // The input file sets the rate and, unless given, the length; a header that promises more
    // frames than the file holds is told.
    bool openInput() {
        rate_ = request_.sampleRate > 0 ? request_.sampleRate : 44100;
        if (!request_.input.empty()) {
            std::optional<File> inputFile = FileOf(request_.input);
            if (!inputFile) return fail("cannot use the input path " + request_.input);
            String why;
            reader_.reset(OpenAudioFile(*inputFile, &why));
            if (!reader_) {
                std::string text = request_.input + ": " + ErrorText(why, "cannot be read");
                if (StandardAudioFormats().FindFormatFromFileExtension(inputFile->GetFileExtension()) == nullptr)
                    text += " (the formats read are " + FormatNames() + ")";
                return fail(text);
            }
            inputChannels_ = reader_->GetNumChannels();
            if (request_.sampleRate > 0 && request_.sampleRate != reader_->GetSampleRate())
                return fail("--rate " + std::to_string(request_.sampleRate) + " differs from the input file's rate " +
                            std::to_string(reader_->GetSampleRate()));
            rate_ = reader_->GetSampleRate();
            if (rate_ < 1 || rate_ > kMaxRenderRate)
                return fail(request_.input + ": unsupported sample rate " + std::to_string(rate_));
            // The reader delivers the whole frames the file holds; its header may promise more.
            inputFrames_ = reader_->GetTotalNumFrames();
            int64_t promised = -1;
            if (RefPtr<Stream> raw = FileStream::CreateInputStream(*inputFile))
                promised = PromisedFrames(*raw, int64_t(reader_->GetByteWidth()) * inputChannels_);
            if (promised > inputFrames_)
                notify("warning: " + request_.input + ": its header promises " + std::to_string(promised) +
                       " frames, but the file holds " + std::to_string(inputFrames_) + "; the input ends there");
        }
        frames_ = request_.frames;
        if (frames_ < 0 && request_.seconds >= 0) frames_ = RoundToInt64(request_.seconds * rate_);
        if (frames_ < 0) {
            if (!reader_) return fail("give the length with --frames or --seconds when there is no input file");
            frames_ = inputFrames_;
        }
        return true;
    }

    // The part made and opened, and where each of its inputs gets its signal, value or messages.
    bool loadPart() {
        driver_ = std::make_unique<DspDriver>(
            DspDriverOptions{.sampleRate = float(rate_), .blockSize = request_.blockSize, .unwrittenOutput = 0.0f});
        if (!driver_->load(entry_, id_))
            return fail("cannot run " + request_.module + ": " +
                        (driver_->errors().empty() ? std::string("it cannot be made") : driver_->errors().back()));
        if (driver_->openResult() != gmpi::MP_OK) return fail("cannot run " + request_.module + ": the part failed to open");
        std::string const problem = PlanPins(driver_->pins(), request_, rate_, inputChannels_, hooks_.stop, plan_);
        if (!problem.empty()) return fail(request_.module + ": " + problem);
        if (plan_.fed.size() > 1) {
            std::string routing = "the input's " + std::to_string(plan_.fed.size()) +
                                  " channels feed the audio inputs of " + request_.module + " without --pin, in pin order:";
            for (size_t c = 0; c < plan_.fed.size(); ++c)
                routing += (c ? ", channel " : " channel ") + std::to_string(c + 1) + " -> pin " + std::to_string(plan_.fed[c]);
            notify(routing);
        }
        return true;
    }

    // The output and report paths, checked before anything is made.
    bool checkOutputs() {
        outputFile_ = FileOf(request_.output);
        if (!outputFile_) return fail("cannot use the output path " + request_.output);
        outputPlace_ = PlaceOf(request_.output);
        if (!outputPlace_.problem.empty()) return fail("cannot write " + request_.output + ": " + outputPlace_.problem);
        if (!request_.report.empty()) reportPlace_ = PlaceOf(request_.report);
        if (!reportPlace_.problem.empty())
            return fail("cannot write the report " + request_.report + ": " + reportPlace_.problem);
        outFormat_ = StandardAudioFormats().FindFormatFromFileExtension(outputFile_->GetFileExtension());
        if (outFormat_ == nullptr)
            return fail("unsupported output file type (the formats written are " + FormatNames() + "): " + request_.output);
        if (!request_.input.empty() && SamePath(request_.input, request_.output))
            return fail("the output file is the input file: " + request_.output);
        if (!request_.report.empty() && (SamePath(request_.report, request_.output) ||
                                         (!request_.input.empty() && SamePath(request_.report, request_.input))))
            return fail("the report would replace the input or output file: " + request_.report);
        return stopAsked() == 0 || fail({});
    }

    // The output begun and the report's header written, under their temporary names (or in
    // place: a device or a pipe).
    bool createOutputs() {
        if (outputPlace_.inPlace) {
            do {
                errno = 0;
                stream_ = FileStream::CreateOutputStream(*outputFile_);
            } while (!stream_ && errno == EINTR && stopAsked() == 0);
        } else {
            TemporaryFile made = CreateTemporarySibling(outputPlace_.path, kNewFileMode);
            outputTemporary_ = made.path;
            if (std::optional<File> const temporary = made.fd >= 0 ? FileOf(made.path) : std::nullopt) {
                stream_ = FileStream::CreateOutputStream(*temporary, made.fd);
            } else if (made.fd >= 0) {  // a name the file layer cannot hold
                ::close(made.fd);
                errno = 0;
            }
        }
        if (!stream_) return fail("cannot create " + request_.output + ": " + SystemReason(errno, "the path cannot be used"));
        writer_.reset(outFormat_->CreateWriter(stream_.Get()));
        if (!writer_) return fail(request_.output + ": " + ErrorText(outFormat_->GetError(), "cannot be written"));
        auto* wave = dynamic_cast<WaveFileWriter*>(writer_.get());
        auto* aiff = dynamic_cast<AiffFileWriter*>(writer_.get());
        auto* au = dynamic_cast<AuFileWriter*>(writer_.get());
        if (request_.extensible && wave == nullptr) return fail("--extensible needs a WAV output file");
        errno = 0;
        bool const ready = writer_->SetSampleFormat(request_.sampleFormat) &&
                           writer_->SetNumChannels(int32_t(plan_.outputs.size())) && writer_->SetSampleRate(rate_) &&
                           (!wave || wave->SetExtensible(request_.extensible)) &&
                           (!request_.dither || (wave && wave->SetDither(true)) || (aiff && aiff->SetDither(true)) ||
                            (au && au->SetDither(true))) &&
                           writer_->WriteStart();
        if (!ready) {
            String const why = writer_->GetError();
            return fail(why.IsEmpty() ? "cannot write " + request_.output + ": " + SystemReason(errno, "it cannot be written")
                                      : request_.output + ": " + ErrorText(why, ""));
        }
        if (request_.report.empty()) return true;
        errno = 0;
        bool opened = false;
        if (reportPlace_.inPlace) {
            opened = report_.open(reportPlace_.path, hooks_.stop);
        } else {
            TemporaryFile made = CreateTemporarySibling(reportPlace_.path, kNewFileMode);
            reportTemporary_ = made.path;
            opened = report_.adopt(made.fd, hooks_.stop);
        }
        if (!opened)
            return fail("cannot create the report " + request_.report + ": " + SystemReason(errno, "the path cannot be used"));
        std::string header = "block\tstart\tframes\tcalled\tsleep";
        for (int32_t pin : plan_.outputs) header += "\tout" + std::to_string(pin);
        return report_.write(header + '\n') || failReport();
    }

    bool failReport() {
        return fail("cannot write the report " + request_.report + ": " + SystemReason(errno, "it cannot be written"));
    }

    // What the inputs hold: given values and constants from the start, the file's channels until
    // it ends (then they stop streaming), the MIDI lists' messages at their frames.
    void feedInputs() {
        for (auto const& [pin, bytes] : plan_.values) driver_->setRaw(pin, bytes, 0);
        for (auto const& [pin, constant] : plan_.constants) driver_->setAudio(pin, constant, 0);
        feed_ = std::make_unique<FileFeed>(reader_.get(), std::max(inputChannels_, 1));
        int64_t const fedFrames = std::min(inputFrames_, frames_);
        for (size_t c = 0; c < plan_.fed.size(); ++c) {
            driver_->feedAudio(plan_.fed[c], feed_->channel(int32_t(c)), 0);
            if (fedFrames < frames_) driver_->setAudio(plan_.fed[c], 0.0f, fedFrames);
        }
        for (auto& [pin, messages] : plan_.midi)
            for (TimedMidi& message : messages)
                if (message.frame < frames_) driver_->midi(pin, std::move(message.bytes), message.frame);
    }

    // Block by block: the outputs limited to full scale where the format needs it, written, and
    // a report line each.
    bool renderBlocks() {
        feedInputs();
        stage_ = Stage::kRendering;
        auto const outChannels = plan_.outputs.size();
        float const fullScale = FullScale(request_.sampleFormat);
        std::vector<float> outFrames(size_t(request_.blockSize) * outChannels);
        for (done_ = 0; done_ < frames_;) {
            if (stopAsked() != 0) return fail({});
            auto const n = int32_t(std::min<int64_t>(request_.blockSize, frames_ - done_));
            int64_t const callsBefore = driver_->processCalls();
            driver_->run(n);
            for (size_t c = 0; c < outChannels; ++c) {
                float const* buffer = driver_->buffer(plan_.outputs[c]);
                for (int32_t k = 0; k < n; ++k) outFrames[size_t(k) * outChannels + c] = buffer[k];
            }
            if (fullScale > 0.0f) LimitToFullScale(outFrames.data(), size_t(n) * outChannels, fullScale, result_);
            errno = 0;
            if (writer_->WriteFrames(outFrames.data(), n) != n)
                return fail("cannot write " + request_.output + ": " +
                            SystemReason(errno, "the file reached the largest size its format holds"));
            if (report_.isOpen()) {
                std::string line = std::to_string(done_ / request_.blockSize) + '\t' + std::to_string(done_) + '\t' +
                                   std::to_string(n) + '\t' + (driver_->processCalls() > callsBefore ? '1' : '0') + '\t' +
                                   (driver_->sleepRequested() ? '1' : '0');
                for (int32_t pin : plan_.outputs) line += driver_->isStreaming(pin) ? "\t1" : "\t0";
                if (!report_.write(line + '\n')) return failReport();
            }
            done_ += n;
        }
        stage_ = Stage::kRendered;
        return true;
    }

    // The output's last bytes written and checked, its header finished, both files closed.
    bool finishOutputs() {
        // The C library keeps the last bytes until the file is measured and closed, where a
        // failure to write them goes unseen (no space, a size limit): they are written, and
        // checked, here.
        errno = 0;
        if (stream_->SetPosition(0, Stream::kFromCurrent) < 0)
            return fail("cannot write " + request_.output + ": " + SystemReason(errno, "it cannot be written"));
        errno = 0;
        if (!writer_->WriteEnd()) {
            String const why = writer_->GetError();
            return fail(why.IsEmpty() ? "cannot finish " + request_.output + ": " + SystemReason(errno, "it cannot be written")
                                      : request_.output + ": " + ErrorText(why, ""));
        }
        writer_.reset();
        stream_ = nullptr;  // closes the file
        errno = 0;
        if (report_.isOpen() && !report_.close()) return failReport();
        return stopAsked() == 0 || fail({});
    }

    // The output, then the report, renamed over their final names.
    bool putInPlace() {
        std::error_code renamed;
        if (!outputTemporary_.empty()) {
            std::filesystem::rename(outputTemporary_, outputPlace_.path, renamed);
            if (renamed) return fail("cannot put the output in place: " + request_.output + ": " + renamed.message());
            outputTemporary_.clear();
        }
        stage_ = Stage::kPlaced;
        if (!reportTemporary_.empty()) {
            std::filesystem::rename(reportTemporary_, reportPlace_.path, renamed);
            if (renamed)
                return fail("the output is written, but the report cannot be put in place: " + request_.report + ": " +
                            renamed.message());
            reportTemporary_.clear();
        }
        return true;
    }

    // Closes what is open and removes what was written under a temporary name.
    void discardWritten() {
        writer_.reset();
        stream_ = nullptr;
        report_.abandon();
        std::error_code ignored;
        if (!outputTemporary_.empty()) std::filesystem::remove(outputTemporary_, ignored);
        if (!reportTemporary_.empty()) std::filesystem::remove(reportTemporary_, ignored);
    }

    // The counts of a render that succeeded, the part's protocol errors, the samples limited.
    void summarise() {
        result_.ok = true;
        result_.frames = frames_;
        result_.channels = int32_t(plan_.outputs.size());
        result_.sampleRate = rate_;
        result_.warnings = Distinct(driver_->errors());
        int64_t const limited = result_.limited;
        if (limited > 0) {
            std::string text = "warning: " + std::to_string(limited) + (limited == 1 ? " sample" : " samples") +
                               " beyond full scale " + (limited == 1 ? "was" : "were") + " limited to it in " +
                               request_.output + " (" + SampleFormatName(request_.sampleFormat) + ")";
            if (result_.nans > 0) text += ", " + std::to_string(result_.nans) + " of them NaN, written as 0";
            notify(text + "; --format float keeps them");
        }
    }

    FactoryEntry entry_;
    RenderRequest const& request_;
    RenderHooks const& hooks_;
    RenderResult result_;
    Stage stage_ = Stage::kPreparing;
    std::wstring id_;
    // The input.
    ReaderPtr reader_;
    std::unique_ptr<FileFeed> feed_;
    int32_t inputChannels_ = 0;
    int64_t inputFrames_ = 0;
    int32_t rate_ = 0;
    int64_t frames_ = 0;
    int64_t done_ = 0;
    // The part and its plan (the driver goes before the feed it reads from).
    std::unique_ptr<DspDriver> driver_;
    InputPlan plan_;
    // The outputs.
    std::optional<File> outputFile_;
    Place outputPlace_, reportPlace_;
    AudioFileFormat* outFormat_ = nullptr;
    RefPtr<Stream> stream_;
    WriterPtr writer_;
    ReportFile report_;
    // The files made under temporary names for the output and the report, until they are put
    // in place; empty when there are none.
    std::string outputTemporary_, reportTemporary_;
};

}  // namespace

RenderResult Render(FactoryEntry entry, RenderRequest const& request, RenderHooks const& hooks) {
    return Renderer(entry, request, hooks).run();
}

}  // namespace vok::host
