#include "platform/host/render.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <optional>

#include "foundation/audiofile/wavfile.h"
#include "foundation/numeric.h"
#include "platform/gmpi/audio_host.h"
#include "platform/gmpi/plugin.h"

namespace vok::host {

char const* const kRenderUsage =
    "usage: vokhost render MODULE --out FILE [--in FILE] [--pin INDEX=VALUE]... [--rate HZ]\n"
    "                      [--frames N | --seconds S] [--block N] [--format NAME] [--extensible]\n"
    "                      [--dither] [--bundle PATH]\n"
    "  render   run one DSP part offline: the input file's channels feed its audio inputs in pin\n"
    "           order (skipping those given with --pin), its audio outputs become the channels of\n"
    "           the output file\n"
    "  --pin    a fixed value for an input pin: a number, an integer, 0/1/true/false or a text,\n"
    "           by the pin's type; for an audio input, a constant\n"
    "  --frames, --seconds   the length (default: the input file's)\n"
    "  --rate   the sample rate without an input file (default 44100)\n"
    "  --block  the block size, 1 to 8192 (default 256)\n"
    "  --format u8, pcm16, pcm24, pcm32, float (default), double, alaw or ulaw\n";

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

// The bytes of a --pin value for a pin of the data type; an error text when it does not fit.
std::string PinValueBytes(int32_t datatype, std::string const& text, Bytes& bytes) {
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
            if (!ParseInteger(text, v)) return "needs a 32-bit integer";
            bytes = EncodeValue(v);
            return {};
        }
        case gmpi::MP_BOOL:
            if (text != "0" && text != "1" && text != "true" && text != "false") return "needs 0, 1, true or false";
            bytes = EncodeValue(text == "1" || text == "true");
            return {};
        case gmpi::MP_STRING: {
            std::optional<std::wstring> wide = FromUtf8(text);
            if (!wide) return "needs UTF-8 text";
            bytes = EncodeValue(*wide);
            return {};
        }
        default: return "cannot be given a value (it carries blobs or MIDI)";
    }
}

struct ReleaseAudioFile {
    template <typename T>
    void operator()(T* object) const {
        if (object) object->Release();
    }
};
using ReaderPtr = std::unique_ptr<AudioFileReader, ReleaseAudioFile>;
using WriterPtr = std::unique_ptr<AudioFileWriter, ReleaseAudioFile>;

// The host side of one part while it renders: one buffer of the block size per audio pin;
// what the part sends on its value outputs is not kept. A part that asks to sleep is called
// on all the same, which a host may always do.
class RenderHost final : public gmpi::IMpAudioHost {
public:
    RenderHost(float sampleRate, int32_t blockSize) : sampleRate_(sampleRate), blockSize_(blockSize) {}
    ~RenderHost() {
        if (part_ != nullptr) part_->release();
    }
    RenderHost(RenderHost const&) = delete;
    RenderHost& operator=(RenderHost const&) = delete;

    // Makes and opens the part; an error text, or empty.
    std::string load(FactoryEntry entry, std::wstring const& id) {
        std::string message;
        part_ = CreatePart(entry, id, gmpi::MP_KIND_DSP, &message);
        if (part_ == nullptr) return message;
        plugin_ = gmpi::QueryInterfaceAs<gmpi::IMpPlugin>(part_, gmpi::MP_IID_AUDIO_PLUGIN);
        if (plugin_ == nullptr) return "the part is no DSP part";
        part_->release();  // the query's reference; part_ keeps the first one
        if (plugin_->setHost(this) != gmpi::MP_OK) return "the part refused its host";
        giveBuffers();
        if (plugin_->open() != gmpi::MP_OK) return "the part failed to open";
        giveBuffers();  // pins declared in open
        return {};
    }

    std::map<int32_t, gmpi::PinInfo> const& pins() const { return pins_; }
    float* buffer(int32_t pin) { return buffers_.at(pin).data(); }

    void process(int32_t frames, std::vector<gmpi::MpEvent> const& events) {
        plugin_->process(frames, events.data(), int32_t(events.size()));
    }

    gmpi::ReturnCode queryInterface(gmpi::MpGuid const& iid, void** returnInterface) override {
        return gmpi::OfferInterface<gmpi::IMpAudioHost>(this, gmpi::MP_IID_AUDIO_HOST, iid, returnInterface);
    }
    int32_t addRef() override { return ++refs_; }
    int32_t release() override { return --refs_; }
    gmpi::ReturnCode setPin(int32_t, int32_t, int32_t, void const*) override { return gmpi::MP_OK; }
    gmpi::ReturnCode setPinStreaming(int32_t, int32_t, bool) override { return gmpi::MP_OK; }
    gmpi::ReturnCode setSleep(bool) override { return gmpi::MP_OK; }
    float getSampleRate() override { return sampleRate_; }
    int32_t getBlockSize() override { return blockSize_; }
    gmpi::ReturnCode getHandle(int32_t& handle) override {
        handle = 1;
        return gmpi::MP_OK;
    }
    gmpi::ReturnCode getIntFlag(int32_t& flag) override {
        flag = 0;
        return gmpi::MP_OK;
    }
    // Nothing is connected beyond the pins the part declares: it has no extra pins.
    gmpi::ReturnCode createPinIterator(gmpi::IMpPinIterator** iterator) override {
        if (iterator != nullptr) *iterator = nullptr;
        return gmpi::MP_FAIL;
    }
    gmpi::ReturnCode allocateSharedMemory(wchar_t const* name, void** returnPointer, float sampleRate, int32_t size,
                                          int32_t& needsInitialise) override {
        return sharedMemory_.allocate(name, sampleRate, size, returnPointer, needsInitialise);
    }
    gmpi::ReturnCode resolveFilename(wchar_t const* shortName, int32_t maxChars, wchar_t* returnFullName) override {
        return ResolveInto(nullptr, shortName, maxChars, returnFullName);
    }

private:
    void giveBuffers() {
        for (int32_t i = 0; i < plugin_->getPinSlots(); ++i) {
            gmpi::PinInfo info{};
            if (plugin_->getPinInfo(i, &info) != gmpi::MP_OK) continue;
            pins_[i] = info;
            if (info.datatype != gmpi::MP_AUDIO || buffers_.count(i)) continue;
            std::vector<float>& buffer = buffers_[i];
            buffer.assign(size_t(blockSize_), 0.0f);
            plugin_->setBuffer(i, buffer.data());
        }
    }

    float sampleRate_;
    int32_t blockSize_;
    int32_t refs_ = 1;
    gmpi::IMpUnknown* part_ = nullptr;
    gmpi::IMpPlugin* plugin_ = nullptr;
    std::map<int32_t, gmpi::PinInfo> pins_;
    std::map<int32_t, std::vector<float>> buffers_;
    SharedMemoryStore sharedMemory_;
};

// Where each input gets its signal or value from.
struct InputPlan {
    std::vector<int32_t> fed;                // audio inputs fed by the file's channels, in channel order
    std::map<int32_t, float> constants;      // audio inputs holding a constant
    std::map<int32_t, Bytes> values;         // value inputs and their bytes
    std::vector<int32_t> outputs;            // audio outputs, in pin order
};

std::string PlanPins(RenderHost const& host, RenderRequest const& request, int32_t inputChannels, InputPlan& plan) {
    std::map<int32_t, gmpi::PinInfo> const& pins = host.pins();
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
        if (info.direction != gmpi::MP_IN || info.datatype == gmpi::MP_MIDI) continue;
        auto value = given.find(pin);
        if (info.datatype == gmpi::MP_AUDIO) {
            if (value == given.end()) {
                freeAudio.push_back(pin);
                plan.constants[pin] = 0.0f;
                continue;
            }
            if (!ParseFloat(value->second, plan.constants[pin]))
                return "pin " + std::to_string(pin) + " (audio) needs a finite number: " + value->second;
            continue;
        }
        Bytes bytes;  // an input without a value starts at zero (an empty text or blob)
        if (value != given.end()) {
            std::string const problem = PinValueBytes(info.datatype, value->second, bytes);
            if (!problem.empty()) return "pin " + std::to_string(pin) + " " + problem + ": " + value->second;
        } else if (info.datatype != gmpi::MP_STRING && info.datatype != gmpi::MP_BLOB) {
            bytes.assign(info.datatype == gmpi::MP_BOOL ? 1 : 4, 0);
        }
        plan.values[pin] = std::move(bytes);
    }
    if (plan.outputs.empty()) return "the part has no audio output";
    if (inputChannels > int32_t(freeAudio.size()))
        return "the input file has " + std::to_string(inputChannels) + " channels, but only " +
               std::to_string(freeAudio.size()) + " of the part's audio inputs have no --pin value";
    plan.fed.assign(freeAudio.begin(), freeAudio.begin() + inputChannels);
    for (int32_t pin : plan.fed) plan.constants.erase(pin);
    return {};
}

// The format of a file by its extension, among those the registry knows.
AudioFileFormat* FormatOf(AudioFileManager const& formats, File const& file) {
    return formats.FindFormatFromFileExtension(file.GetFileExtension());
}

std::string ErrorText(String const& text, char const* otherwise) {
    return text.IsEmpty() ? std::string(otherwise) : std::string(static_cast<char const*>(text));
}

}  // namespace

std::string ParseRenderArguments(std::vector<std::string> const& words, RenderRequest& request) {
    request = RenderRequest{};
    bool lengthGiven = false;
    for (size_t i = 0; i < words.size(); ++i) {
        std::string const& word = words[i];
        auto next = [&](std::string& out) {
            if (i + 1 >= words.size()) return false;
            out = words[++i];
            return true;
        };
        std::string value;
        if (word == "--extensible") {
            request.extensible = true;
        } else if (word == "--dither") {
            request.dither = true;
        } else if (word == "--in" || word == "--out") {
            if (!next(value) || value.empty()) return word + " needs a file name";
            (word == "--in" ? request.input : request.output) = value;
        } else if (word == "--pin") {
            if (!next(value)) return "--pin needs INDEX=VALUE";
            size_t const equals = value.find('=');
            int32_t pin = -1;
            if (equals == std::string::npos || !ParseInteger(value.substr(0, equals), pin) || pin < 0)
                return "--pin needs INDEX=VALUE with an index of 0 or more: " + value;
            request.pins.emplace_back(pin, value.substr(equals + 1));
        } else if (word == "--rate") {
            if (!next(value) || !ParseInteger(value, request.sampleRate) || request.sampleRate < 1 ||
                request.sampleRate > kMaxRenderRate)
                return "--rate needs a sample rate of 1 to " + std::to_string(kMaxRenderRate);
        } else if (word == "--frames" || word == "--seconds") {
            if (lengthGiven) return "give the length once (--frames or --seconds)";
            lengthGiven = true;
            if (word == "--frames" ? !next(value) || !ParseInteger(value, request.frames) || request.frames < 0
                                   : !next(value) || !ParseReal(value, request.seconds) || request.seconds < 0)
                return word + " needs a number of 0 or more";
        } else if (word == "--block") {
            if (!next(value) || !ParseInteger(value, request.blockSize) || request.blockSize < 1 ||
                request.blockSize > kMaxRenderBlock)
                return "--block needs a block size of 1 to " + std::to_string(kMaxRenderBlock);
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

RenderResult Render(FactoryEntry entry, RenderRequest const& request) {
    RenderResult result;
    auto fail = [&](std::string message) {
        result.ok = false;
        result.error = std::move(message);
        return result;
    };
    std::optional<std::wstring> id = FromUtf8(request.module);
    if (!id) return fail("the module identifier is not UTF-8 text");
    if (request.blockSize < 1 || request.blockSize > kMaxRenderBlock) return fail("the block size is out of range");

    RefPtr<AudioFileManager> formats = new AudioFileManager;
    formats->AddFormat(new WaveFileFormat);

    // The input file sets the rate and, unless given, the length.
    ReaderPtr reader;
    int32_t inputChannels = 0;
    int64_t inputFrames = 0;
    int32_t rate = request.sampleRate > 0 ? request.sampleRate : 44100;
    std::optional<File> inputFile;
    if (!request.input.empty()) {
        inputFile = FileOf(request.input);
        if (!inputFile) return fail("cannot use the input path " + request.input);
        AudioFileFormat* format = FormatOf(*formats, *inputFile);
        if (format == nullptr) return fail("unsupported input file type: " + request.input);
        String why;
        reader.reset(OpenAudioFileReader(format, *inputFile, &why));
        if (!reader) return fail(request.input + ": " + ErrorText(why, "cannot be read"));
        inputChannels = reader->GetNumChannels();
        inputFrames = reader->GetTotalNumFrames();
        if (request.sampleRate > 0 && request.sampleRate != reader->GetSampleRate())
            return fail("--rate " + std::to_string(request.sampleRate) + " differs from the input file's rate " +
                        std::to_string(reader->GetSampleRate()));
        rate = reader->GetSampleRate();
        if (rate < 1 || rate > kMaxRenderRate) return fail(request.input + ": unsupported sample rate " + std::to_string(rate));
    }
    int64_t frames = request.frames;
    if (frames < 0 && request.seconds >= 0) frames = RoundToInt64(request.seconds * rate);
    if (frames < 0) {
        if (!reader) return fail("give the length with --frames or --seconds when there is no input file");
        frames = inputFrames;
    }

    RenderHost host(float(rate), request.blockSize);
    std::string const problem = host.load(entry, *id);
    if (!problem.empty()) return fail("cannot run " + request.module + ": " + problem);
    InputPlan plan;
    std::string const planProblem = PlanPins(host, request, inputChannels, plan);
    if (!planProblem.empty()) return fail(request.module + ": " + planProblem);
    auto const outChannels = int32_t(plan.outputs.size());

    // The output: checked before the file is made, removed again when the render fails.
    std::optional<File> outputFile = FileOf(request.output);
    if (!outputFile) return fail("cannot use the output path " + request.output);
    AudioFileFormat* outFormat = FormatOf(*formats, *outputFile);
    if (outFormat == nullptr) return fail("unsupported output file type (use .wav): " + request.output);
    std::error_code same;
    if (!request.input.empty() && std::filesystem::equivalent(request.input, request.output, same))
        return fail("the output file is the input file: " + request.output);
    RefPtr<Stream> stream = FileStream::CreateOutputStream(*outputFile);
    if (!stream) return fail("cannot create " + request.output);
    WriterPtr writer(outFormat->CreateWriter(stream.Get()));
    auto failWriting = [&](std::string message) {
        writer.reset();
        stream = nullptr;
        std::error_code ignored;
        std::filesystem::remove(request.output, ignored);
        return fail(std::move(message));
    };
    if (!writer) return failWriting(request.output + ": " + ErrorText(outFormat->GetError(), "cannot be written"));
    auto* wave = dynamic_cast<WaveFileWriter*>(writer.get());
    if ((request.extensible || request.dither) && wave == nullptr)
        return failWriting("--extensible and --dither need a WAV output file");
    bool const ready = writer->SetSampleFormat(request.sampleFormat) && writer->SetNumChannels(outChannels) &&
                       writer->SetSampleRate(rate) && (!wave || (wave->SetExtensible(request.extensible) &&
                                                                  wave->SetDither(request.dither))) &&
                       writer->WriteStart();
    if (!ready) return failWriting(request.output + ": " + ErrorText(writer->GetError(), "cannot be written"));

    // Blocks: the first carries the start of processing and every input's first value.
    int32_t const block = request.blockSize;
    int64_t const fedFrames = std::min(inputFrames, frames);
    std::vector<float> inFrames(size_t(block) * size_t(std::max(inputChannels, 1)));
    std::vector<float> outFrames(size_t(block) * size_t(outChannels));
    std::vector<gmpi::MpEvent> events;
    for (int64_t done = 0; done < frames;) {
        auto const n = int32_t(std::min<int64_t>(block, frames - done));
        events.clear();
        if (done == 0) {
            events.push_back(gmpi::MpEvent{0, gmpi::EVENT_GRAPH_START, -1, 0, nullptr});
            for (auto const& [pin, info] : host.pins()) {
                if (info.direction != gmpi::MP_IN || info.datatype == gmpi::MP_MIDI) continue;
                if (info.datatype == gmpi::MP_AUDIO) {
                    bool const fed = std::find(plan.fed.begin(), plan.fed.end(), pin) != plan.fed.end();
                    events.push_back(gmpi::MpEvent{
                        0, fed ? gmpi::EVENT_PIN_STREAMING_START : gmpi::EVENT_PIN_STREAMING_STOP, pin, 0, nullptr});
                } else {
                    Bytes const& bytes = plan.values.at(pin);
                    events.push_back(gmpi::MpEvent{0, gmpi::EVENT_PIN_SET, pin, int32_t(bytes.size()),
                                                   bytes.empty() ? nullptr : bytes.data()});
                }
            }
        }
        // The file's channels, then silence from where it ends; there its inputs stop streaming.
        int64_t const fromFile = std::clamp<int64_t>(fedFrames - done, 0, n);
        if (fromFile > 0) reader->ReadFrames(inFrames.data(), fromFile);
        for (size_t c = 0; c < plan.fed.size(); ++c) {
            float* buffer = host.buffer(plan.fed[c]);
            for (int64_t k = 0; k < n; ++k) buffer[k] = k < fromFile ? inFrames[size_t(k) * plan.fed.size() + c] : 0.0f;
        }
        if (fedFrames >= done && fedFrames < done + n && !plan.fed.empty()) {
            for (int32_t pin : plan.fed)
                events.push_back(gmpi::MpEvent{int32_t(fedFrames - done), gmpi::EVENT_PIN_STREAMING_STOP, pin, 0, nullptr});
        }
        for (auto const& [pin, constant] : plan.constants) std::fill_n(host.buffer(pin), n, constant);

        host.process(n, events);

        for (int32_t c = 0; c < outChannels; ++c) {
            float const* buffer = host.buffer(plan.outputs[size_t(c)]);
            for (int32_t k = 0; k < n; ++k) outFrames[size_t(k) * size_t(outChannels) + size_t(c)] = buffer[k];
        }
        if (writer->WriteFrames(outFrames.data(), n) != n)
            return failWriting("cannot write " + request.output + " (the disk is full or the file reached its size limit)");
        done += n;
    }
    if (!writer->WriteEnd()) return failWriting(request.output + ": " + ErrorText(writer->GetError(), "cannot be finished"));

    result.ok = true;
    result.frames = frames;
    result.channels = outChannels;
    result.sampleRate = rate;
    return result;
}

}  // namespace vok::host
