// Offline rendering: `vokhost render` end to end (a tone made by sox through the envelope
// follower, judged by libsndfile against the same part driven in process; every input format sox
// makes against the same audio in WAV), how inputs are fed and outputs written (probe parts:
// values, blobs, texts and MIDI lists from files, the per-block report), and what it refuses.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "foundation/audiofile/wavwriter.h"
#include "platform/gmpi/factory.h"
#include "platform/gmpi/mp_base.h"
#include "platform/host/dsp_host.h"
#include "platform/host/render.h"
#include "support/support.h"

namespace {

// A file as libsndfile reads it: its layout and its samples as floats.
struct Judged {
    // opened is false, and the other fields left empty, when libsndfile cannot open the file.
    bool opened = false;
    SF_INFO info{};
    std::vector<float> samples;
};

Judged judge(std::string const& path) {
    Judged j;
    SNDFILE* sf = sf_open(path.c_str(), SFM_READ, &j.info);
    if (sf == nullptr) return j;
    j.opened = true;
    // First sized for the frame count in the header, then cut to the frames actually read, so a
    // short read never leaves zero samples at the end.
    j.samples.resize(size_t(j.info.frames * j.info.channels));
    j.samples.resize(size_t(sf_readf_float(sf, j.samples.data(), j.info.frames) * j.info.channels));
    sf_close(sf);
    return j;
}

std::vector<std::string> renderCommand(std::vector<std::string> const& words) {
    // Runs the built host binary with the render subcommand, followed by the test's own words.
    std::vector<std::string> argv{VOK_HOST_PATH, "render"};
    argv.insert(argv.end(), words.begin(), words.end());
    return argv;
}

// --- End to end ------------------------------------------------------------------------------

TEST(Render, TheEnvelopeFollowerOverASoxToneMatchesTheSamePartInProcess) {
    VOKT_REQUIRE_TOOL("sox");
    vokt::TempDir dir;
    std::string const tone = dir.file("tone.wav"), envelope = dir.file("envelope.wav");
    // 0.2 s of 440 Hz at half amplitude, then 0.1 s of silence.
    ASSERT_EQ(vokt::run({"sox", "-n", "-r", "22050", "-c", "1", "-b", "16", tone, "synth", "0.2", "sine", "440",
                         "vol", "0.5", "pad", "0", "0.1"}).status, 0);
    Judged const input = judge(tone);
    ASSERT_TRUE(input.opened);
    // 0.2 s plus 0.1 s at 22050 Hz: 4410 + 2205 = 6615 frames.
    ASSERT_EQ(input.info.frames, 6615);

    // Attack 10 ms, release 0.02 (0.2 s to fall by 1000), RMS; 2000 frames of tail past the file.
    int64_t const frames = 8615;
    vokt::CommandResult r = vokt::run(renderCommand({"VokEnvelopeFollower", "--in", tone, "--out", envelope,
                                                     "--pin", "1=0.01", "--pin", "2=0.02", "--pin", "3=0",
                                                     "--frames", std::to_string(frames), "--block", "64"}));
    ASSERT_EQ(r.status, 0);
    // The command's output names the file it wrote.
    EXPECT_NE(r.out.find(envelope), std::string::npos) << r.out;

    Judged const out = judge(envelope);
    ASSERT_TRUE(out.opened) << sf_strerror(nullptr);
    EXPECT_EQ(out.info.channels, 1);
    EXPECT_EQ(out.info.samplerate, 22050);
    EXPECT_EQ(out.info.frames, frames);
    // With no --format the output is a plain WAV of 32-bit floats.
    EXPECT_EQ(out.info.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    ASSERT_EQ(out.samples.size(), size_t(frames));

    // The same part, run in process with the same rate, block size, pin values and input. Audio
    // pins 1 and 2 hold constant values starting at frame 0.
    vok::host::DspHostOptions options;
    options.sampleRate = 22050.0f;
    options.blockSize = 64;
    vok::host::DspHost host(MP_GetFactory, L"VokEnvelopeFollower", options);
    ASSERT_TRUE(host.ok());
    host.setAudio(1, 0.01f, 0);
    host.setAudio(2, 0.02f, 0);
    host.set(3, 0, 0);
    host.streamAudio(0, input.samples, 0);
    host.run(frames);
    std::vector<float> const& expected = host.output(4);
    ASSERT_EQ(expected.size(), size_t(frames));
    // Exact equality, not nearness: the command line and the in-process host must produce the same
    // floats frame by frame.
    for (size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(out.samples[i], expected[i]) << "frame " << i;
    // And it is an envelope: the tone's RMS level, then the release down to the floor.
    EXPECT_NEAR(out.samples[4000], 0.5f / std::sqrt(2.0f), 0.02f);
    // The last frame comes 4205 frames after the tone ends, and by then the output sits on the
    // floor of 0.001.
    EXPECT_FLOAT_EQ(out.samples[size_t(frames - 1)], 0.001f);
}

TEST(Render, OtherSampleFormatsAndLayoutsOpenInTheJudge) {
    vokt::TempDir dir;
    struct Case {
        std::vector<std::string> words;
        int format;
    };
    std::vector<Case> const cases = {
        {{"--format", "pcm16"}, SF_FORMAT_WAV | SF_FORMAT_PCM_16},
        {{"--format", "pcm24", "--extensible", "--dither"}, SF_FORMAT_WAVEX | SF_FORMAT_PCM_24},
        {{"--format", "double", "--extensible"}, SF_FORMAT_WAVEX | SF_FORMAT_DOUBLE},
        {{"--format", "ulaw"}, SF_FORMAT_WAV | SF_FORMAT_ULAW},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.words[1]);
        std::string const out = dir.file(c.words[1] + ".wav");
        // No --in, so the part hears silence. 0.5 s at 8000 Hz is 4000 frames.
        std::vector<std::string> words{"VokEnvelopeFollower", "--out", out, "--rate", "8000", "--seconds", "0.5"};
        words.insert(words.end(), c.words.begin(), c.words.end());
        ASSERT_EQ(vokt::run(renderCommand(words)).status, 0);
        Judged const j = judge(out);
        ASSERT_TRUE(j.opened);
        EXPECT_EQ(j.info.format, c.format);
        EXPECT_EQ(j.info.samplerate, 8000);
        EXPECT_EQ(j.info.frames, 4000);
        for (float s : j.samples) ASSERT_NEAR(s, 0.001f, 0.0002f);  // silence in: the floor out
    }
}

TEST(Render, OutputsInEveryFormatOpenInTheJudge) {
    vokt::TempDir dir;
    struct Case {
        char const* name;
        std::vector<std::string> words;
        int format;
    };
    std::vector<Case> const cases = {
        {"out.aif", {"--format", "pcm16", "--dither"}, SF_FORMAT_AIFF | SF_FORMAT_PCM_16},
        {"out.aiff", {"--format", "float"}, SF_FORMAT_AIFF | SF_FORMAT_FLOAT},
        {"out.au", {"--format", "pcm24", "--dither"}, SF_FORMAT_AU | SF_FORMAT_PCM_24},
        {"out.AU", {"--format", "ulaw"}, SF_FORMAT_AU | SF_FORMAT_ULAW},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::string const out = dir.file(c.name);
        // 0.25 s at 8000 Hz is 2000 frames. The container is chosen from the extension, and
        // "out.AU" shows the match ignores case.
        std::vector<std::string> words{"VokEnvelopeFollower", "--out", out, "--rate", "8000", "--seconds", "0.25"};
        words.insert(words.end(), c.words.begin(), c.words.end());
        ASSERT_EQ(vokt::run(renderCommand(words)).status, 0);
        Judged const j = judge(out);
        ASSERT_TRUE(j.opened);
        EXPECT_EQ(j.info.format, c.format);
        EXPECT_EQ(j.info.samplerate, 8000);
        EXPECT_EQ(j.info.frames, 2000);
        for (float s : j.samples) ASSERT_NEAR(s, 0.001f, 0.0002f);
    }
    // Only WAV has the extensible layout.
    EXPECT_EQ(vokt::run(renderCommand({"VokEnvelopeFollower", "--out", dir.file("x.au"), "--frames", "10", "--extensible"})).status, 1);
    // The refusal comes before any file is left at that path.
    EXPECT_FALSE(std::filesystem::exists(dir.file("x.au")));
}

TEST(Render, EveryInputFormatSoxMakesRendersTheSameFileAsTheSameAudioInWav) {
    VOKT_REQUIRE_TOOL("sox");
    vokt::TempDir dir;
    // Each source WAV in one sample encoding, and the files sox converts it to.
    struct Case {
        char const* name;
        std::vector<std::string> soxArguments;  // after the input file, ending in the output name
        char const* magic;                      // the first bytes that show the container
        // The byte offset where the magic sits: 8 for the AIFF and AIFC form type, 0 for AU's
        // ".snd".
        size_t magicAt;
    };
    struct Source {
        std::vector<std::string> encoding;  // sox output options of the WAV
        std::vector<Case> cases;
    };
    std::vector<Source> const sources = {
        {{"-b", "16"},
         {{"AIFF 16-bit", {"a16.aif"}, "AIFF", 8},
          {"AIFF 16-bit (.aiff)", {"b16.AIFF"}, "AIFF", 8},
          {"AIFC uncompressed 16-bit", {"-t", "aifc", "c16.aif"}, "AIFC", 8},
          {"AU 16-bit", {"d16.au"}, ".snd", 0}}},
        {{"-b", "24"}, {{"AIFF 24-bit", {"a24.aif"}, "AIFF", 8}, {"AU 24-bit", {"d24.au"}, ".snd", 0}}},
        {{"-b", "8"}, {{"AIFF 8-bit", {"a8.aif"}, "AIFF", 8}, {"AU 8-bit", {"d8.au"}, ".snd", 0}}},
        {{"-e", "floating-point", "-b", "32"},
         {{"AIFC float", {"-t", "aifc", "cf.aif"}, "AIFC", 8}, {"AU float", {"df.au"}, ".snd", 0}}},
        {{"-e", "u-law"}, {{"AU mu-law", {"du.au"}, ".snd", 0}}},
    };
    // The output's bytes, but for the clock time the writer stamps into the PEAK chunk.
    auto renderOf = [&](std::string const& input, std::string const& name) {
        std::string const out = dir.file(name);
        vokt::CommandResult const r = vokt::run(renderCommand({"VokEnvelopeFollower", "--in", input, "--out", out,
                                                               "--pin", "1=0.002", "--pin", "2=0.05", "--pin", "3=1",
                                                               "--frames", "3000", "--block", "100"}));
        EXPECT_EQ(r.status, 0) << input;
        std::vector<unsigned char> bytes = vokt::readFile(out);
        std::string const peak = "PEAK";
        // The PEAK chunk is looked for only in the first 80 bytes, where the writer puts it.
        auto at = std::search(bytes.begin(), bytes.begin() + std::min<long>(long(bytes.size()), 80), peak.begin(), peak.end());
        EXPECT_LT(at + 16, bytes.end()) << "no PEAK chunk";
        // The four bytes 12 past the chunk id, after its size and version fields, hold the time
        // stamp. Zeroing them makes two renders compare equal byte for byte.
        if (at + 16 < bytes.end()) std::fill(at + 12, at + 16, 0);
        return bytes;
    };
    for (size_t i = 0; i < sources.size(); ++i) {
        Source const& source = sources[i];
        std::string const wav = dir.file("source" + std::to_string(i) + ".wav");
        std::vector<std::string> make{"sox", "-n", "-r", "11025", "-c", "1"};
        make.insert(make.end(), source.encoding.begin(), source.encoding.end());
        // 0.01 s of silence first, that is 110 frames at 11025 Hz, then 2205 frames of tone. Frame
        // 2000 falls inside the tone.
        make.insert(make.end(), {wav, "synth", "0.2", "sine", "500", "vol", "0.7", "pad", "0.01", "0"});
        ASSERT_EQ(vokt::run(make).status, 0);
        std::vector<unsigned char> const expected = renderOf(wav, "from" + std::to_string(i) + ".wav");
        Judged const envelope = judge(dir.file("from" + std::to_string(i) + ".wav"));
        ASSERT_EQ(envelope.samples.size(), 3000u);
        // Pin 3 = 1 selects peak following, so during the tone the envelope sits near the
        // amplitude of 0.7.
        EXPECT_NEAR(envelope.samples[2000], 0.7f, 0.02f);  // it follows the tone's peak
        for (Case const& c : source.cases) {
            SCOPED_TRACE(c.name);
            std::vector<std::string> convert{"sox", wav};
            // Every sox argument except the last is an option. The last is the output name, which
            // becomes a path inside the temporary folder.
            convert.insert(convert.end(), c.soxArguments.begin(), c.soxArguments.end() - 1);
            std::string const converted = dir.file(c.soxArguments.back());
            convert.push_back(converted);
            ASSERT_EQ(vokt::run(convert).status, 0);
            std::vector<unsigned char> const bytes = vokt::readFile(converted);
            ASSERT_GT(bytes.size(), c.magicAt + 4);
            // Confirms that sox wrote the intended container before the render result is trusted
            // to prove anything about it.
            ASSERT_EQ(std::string(bytes.begin() + long(c.magicAt), bytes.begin() + long(c.magicAt) + 4), c.magic);
            // Each converted file must render to exactly the same bytes as the WAV it came from,
            // so reading each container and encoding gives the same samples as reading the WAV.
            EXPECT_EQ(renderOf(converted, c.soxArguments.back() + ".wav"), expected);
        }
    }
}

// --- Feeding inputs and writing outputs --------------------------------------------------------

// Pins: 0 float, 1 int, 2 bool, 3 text, 4 5 6 audio in, 7 8 audio out, 9 blob, 10 MIDI.
// Out 7 = in4 x float + int, plus 0.5 once in4 has stopped streaming; out 8 = in5 + in6 + 100
// when the bool is set + 1000 x the text's length.
class RenderProbe : public MpBase {
public:
    explicit RenderProbe(gmpi::IMpUnknown* host) : MpBase(host) {
        initializePin(0, Gain);
        initializePin(1, Offset);
        initializePin(2, Flag);
        initializePin(3, Text);
        initializePin(4, A);
        initializePin(5, B);
        initializePin(6, C);
        initializePin(7, X);
        initializePin(8, Y);
        initializePin(9, Blob);
        initializePin(10, Midi);
    }
    int32_t open() override {
        // The process callback is set before MpBase::open runs.
        setSubProcess(&RenderProbe::subProcess);
        return MpBase::open();
    }
    // Marks both outputs as streaming every time pins change, so they keep being written frame by
    // frame.
    void onSetPins() override {
        X.setStreaming(true, -1);
        Y.setStreaming(true, -1);
    }
    void subProcess(int32_t offset, int32_t frames) {
        // Adds 0.5 once pin 4 stops streaming, so the output shows the frame at which the input
        // file ran out.
        float const stopped = A.isStreaming() ? 0.0f : 0.5f;
        // The length is counted in wide characters after decoding, so the UTF-8 "héllo" counts 5
        // and adds 5000.
        float const extra = (Flag ? 100.0f : 0.0f) + 1000.0f * float(Text.getValue().size());
        for (int32_t i = offset; i < offset + frames; ++i) {
            X.getBuffer()[i] = A.getBuffer()[i] * Gain + float(Offset) + stopped;
            Y.getBuffer()[i] = B.getBuffer()[i] + C.getBuffer()[i] + extra;
        }
    }

    MpControlPin<float, gmpi::MP_IN, gmpi::MP_FLOAT32> Gain;
    MpControlPin<int, gmpi::MP_IN, gmpi::MP_INT32> Offset;
    MpControlPin<bool, gmpi::MP_IN, gmpi::MP_BOOL> Flag;
    MpControlPin<std::wstring, gmpi::MP_IN, gmpi::MP_STRING> Text;
    AudioInPin A, B, C;
    AudioOutPin X, Y;
    MpControlPin<MpBlob, gmpi::MP_IN, gmpi::MP_BLOB> Blob;
    MidiInPin Midi;
};

void registerProbe() {
    // The static local makes registration happen once per process, however many tests call this.
    static bool const registered = [] {
        RegisterPlugin(0, L"VokTestRenderProbe", [] { return static_cast<gmpi::IMpUnknown*>(new RenderProbe(nullptr)); });
        return true;
    }();
    (void)registered;
}

// A float file of our own writer.
void writeFloatWav(std::string const& path, int channels, int rate, std::vector<float> const& samples) {
    vok::RefPtr<vok::Stream> stream = vok::FileStream::CreateOutputStream(vok::File(path.c_str()));
    ASSERT_TRUE(stream);
    vok::WaveFileFormat format;
    vok::AudioFileWriter* w = format.CreateWriter(stream.Get());
    ASSERT_TRUE(w && w->SetSampleFormat(vok::SampleFormat::Float) && w->SetNumChannels(channels) &&
                w->SetSampleRate(rate) && w->WriteStart());
    // Samples are interleaved, so the frame count is the sample count divided by the channels.
    int64_t const frames = int64_t(samples.size()) / channels;
    EXPECT_EQ(w->WriteFrames(samples.data(), frames), frames);
    EXPECT_TRUE(w->WriteEnd());
    w->Release();
}

// A stereo file: channel 0 ramps up, channel 1 down.
void writeStereo(std::string const& path, int frames) {
    std::vector<float> samples;
    // Each frame pushes the pair for channel 0 and channel 1, so frame i holds i/1000 and -i/1000.
    for (int i = 0; i < frames; ++i) samples.insert(samples.end(), {i / 1000.0f, -i / 1000.0f});
    writeFloatWav(path, 2, 32000, samples);
}

TEST(Render, FileChannelsFeedTheFreeAudioInputsAndEveryOutputBecomesAChannel) {
    registerProbe();
    vokt::TempDir dir;
    std::string const in = dir.file("in.wav"), out = dir.file("out.wav");
    writeStereo(in, 100);
    vok::host::RenderRequest request;
    // Pin 5 has a value, so the file's second channel moves on to the next free audio input, pin
    // 6. The output takes its rate from the input file, and its two channels from the part's two
    // audio outputs.
    ASSERT_EQ(vok::host::ParseRenderArguments({"VokTestRenderProbe", "--in", in, "--out", out, "--frames", "150",
                                               "--block", "32", "--pin", "5=0.25", "--pin", "0=2", "--pin", "1=3",
                                               "--pin", "2=true", "--pin", "3=h\xC3\xA9llo"},
                                              request),
              "");
    vok::host::RenderResult const result = vok::host::Render(MP_GetFactory, request);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.frames, 150);
    EXPECT_EQ(result.channels, 2);
    EXPECT_EQ(result.sampleRate, 32000);

    Judged const j = judge(out);
    ASSERT_TRUE(j.opened);
    EXPECT_EQ(j.info.channels, 2);
    EXPECT_EQ(j.info.samplerate, 32000);
    ASSERT_EQ(j.info.frames, 150);
    for (int i = 0; i < 150; ++i) {
        SCOPED_TRACE(i);
        // Channel 0 feeds pin 4, channel 1 skips pin 5 (given 0.25) and feeds pin 6; from frame
        // 100 the file has ended and its inputs hold 0 without streaming.
        float const a = i < 100 ? i / 1000.0f : 0.0f, c = i < 100 ? -i / 1000.0f : 0.0f;
        // For example, frame 50 gives 0.05 × 2 + 3 = 3.1, and every frame from 100 on gives 0 + 3
        // + 0.5 = 3.5.
        EXPECT_FLOAT_EQ(j.samples[size_t(2 * i)], a * 2.0f + 3.0f + (i < 100 ? 0.0f : 0.5f));
        // 0.25 from pin 5, the channel-1 ramp on pin 6, 100 for the set bool and 1000 × 5 for the
        // text.
        EXPECT_FLOAT_EQ(j.samples[size_t(2 * i + 1)], 0.25f + c + 100.0f + 5000.0f);  // "héllo": 5 characters
    }
}

// Pins: 0 audio in, 1 blob, 2 MIDI, 3 audio out, 4 text. Out = in + the note number of the last
// note-on (a step: the output stops streaming there); the output streams while the input does,
// and the part sleeps by the default rule. What arrives on the blob, text and MIDI pins is kept
// in `seen`; the text "misbehave" makes it break the host protocol, the text "stop" makes it
// ask the render to stop (as a signal would) while it processes its third block.
struct EchoSeen {
    std::vector<unsigned char> blob;
    std::wstring text;
    std::vector<std::vector<unsigned char>> midi;
};
// Global so the test can read what the part received after Render returns. open() resets it, so
// each render starts with nothing seen.
EchoSeen seen;
// The same type a signal handler would write. The stop test passes its address as hooks.stop,
// which the render checks.
volatile std::sig_atomic_t echoStop = 0;

class RenderEcho : public MpBase {
public:
    enum Pin : int32_t { kIn, kBlob, kMidi, kOut, kText, kPinCount };
    explicit RenderEcho(gmpi::IMpUnknown* host) : MpBase(host) {
        initializePin(kIn, In);
        initializePin(kBlob, Blob);
        initializePin(kMidi, Midi);
        initializePin(kOut, Out);
        initializePin(kText, Text);
    }
    int32_t open() override {
        seen = EchoSeen{};
        setSubProcess(&RenderEcho::subProcess);
        return MpBase::open();
    }
    void onSetPins() override {
        Out.setStreaming(In.isStreaming());
        MpBlob const& blob = Blob.getValue();
        seen.blob.assign(blob.getData(), blob.getData() + blob.getSize());
        seen.text = Text.getValue();
        // Sets the streaming state of pin 0, which is an input, something the host should only
        // accept for audio outputs.
        if (seen.text == L"misbehave") getHost()->setPinStreaming(0, kIn, true);
        // Arms the stop for the third subProcess call, or disarms it for any other text.
        stopOnCall_ = seen.text == L"stop" ? 3 : 0;
    }
    void onMidiMessage(int32_t, unsigned char const* bytes, int32_t size) override {
        seen.midi.emplace_back(bytes, bytes + size);
        // Only three-byte messages with a 9x status change the level. Note-offs, sysex and
        // controllers are recorded and nothing more.
        if (size == 3 && (bytes[0] & 0xF0) == 0x90) {
            level_ = float(bytes[1]);
            // Streaming follows the input here too, so after the file has ended a note gives a
            // single step and the output then holds the new level without streaming.
            Out.setStreaming(In.isStreaming());
        }
    }
    void subProcess(int32_t offset, int32_t frames) {
        for (int32_t i = offset; i < offset + frames; ++i) Out.getBuffer()[i] = In.getBuffer()[i] + level_;
        if (++calls_ == stopOnCall_) echoStop = SIGTERM;
    }

private:
    AudioInPin In;
    BlobInPin Blob;
    MidiInPin Midi;
    AudioOutPin Out;
    TextInPin Text;
    float level_ = 0.0f;
    int calls_ = 0;
    int stopOnCall_ = 0;
};

void registerEcho() {
    static bool const registered = [] {
        RegisterPlugin(0, L"VokTestRenderEcho", [] { return static_cast<gmpi::IMpUnknown*>(new RenderEcho(nullptr)); });
        return true;
    }();
    (void)registered;
}

void writeText(std::string const& path, std::string const& text) {
    vokt::writeFile(path, std::vector<unsigned char>(text.begin(), text.end()));
}

std::vector<std::string> lines(std::string const& path) {
    std::vector<unsigned char> const bytes = vokt::readFile(path);
    std::vector<std::string> out;
    std::string line;
    for (unsigned char c : bytes) {
        // Each '\n' ends a line. std::exchange hands over the line and leaves it empty for the
        // next one.
        if (c == '\n') out.push_back(std::exchange(line, {}));
        else line.push_back(char(c));
    }
    // A file whose last line lacks a newline is reported.
    EXPECT_TRUE(line.empty()) << "the last line has no end";
    return out;
}

TEST(Render, BlobTextAndMidiPinsTakeFilesAndTheReportShowsSettlingSleepingAndWaking) {
    registerEcho();
    vokt::TempDir dir;
    std::string const in = dir.file("in.wav"), out = dir.file("out.wav"), report = dir.file("report.tsv");
    std::string const blob = dir.file("curve.bin"), text = dir.file("text.txt"), notes = dir.file("notes.txt");
    writeFloatWav(in, 1, 8000, std::vector<float>(100, 0.25f));
    // Includes 0, 0xFF and '\n' bytes, to show the blob file is passed on raw.
    std::vector<unsigned char> const blobBytes = {0, 1, 2, 0xFF, 0x80, '\n', 0};
    vokt::writeFile(blob, blobBytes);
    writeText(text, "gr\xC3\xBC\xC3\x9F" "e\n");
    // Out of order, a comment, seconds, system exclusive, and one past the end that never comes.
    writeText(notes,
              "# notes for the echo\n"
              "0.05s  90 3C 64   # frame 400: a note-on, C4\n"
              "\n"
              "400\tF0 7E 7F 09 01 F7\n"
              "5000   80 3C 00\n"
              "  420  b0 7 7f\n");

    vok::host::RenderRequest request;
    ASSERT_EQ(vok::host::ParseRenderArguments({"VokTestRenderEcho", "--in", in, "--out", out, "--report", report,
                                               "--frames", "640", "--block", "64", "--pin", "1=@" + blob,
                                               "--pin", "2=@" + notes, "--pin", "4=@" + text},
                                              request),
              "");
    vok::host::RenderResult const result = vok::host::Render(MP_GetFactory, request);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_TRUE(result.warnings.empty());
    EXPECT_EQ(seen.blob, blobBytes);
    // The UTF-8 ü and ß arrive as single wide characters, and the file's final newline is kept.
    EXPECT_EQ(seen.text, L"gr\u00FC\u00DFe\n");
    EXPECT_EQ(seen.midi, (std::vector<std::vector<unsigned char>>{
                             {0x90, 0x3C, 0x64}, {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}, {0xB0, 0x07, 0x7F}}));

    // The input until frame 100, nothing while the part sleeps, the note from frame 400 on.
    Judged const j = judge(out);
    ASSERT_EQ(j.samples.size(), 640u);
    for (size_t i = 0; i < 640; ++i)
        ASSERT_EQ(j.samples[i], i < 100 ? 0.25f : i < 400 ? 0.0f : 60.0f) << "frame " << i;

    // Blocks of 64: the file ends in block 1 (the output stops streaming, the part asks to
    // sleep), it is called for one more block, sleeps, is woken by the MIDI in block 6, and
    // sleeps again after one more.
    EXPECT_EQ(lines(report), (std::vector<std::string>{
                                 "block\tstart\tframes\tcalled\tsleep\tout3",
                                 "0\t0\t64\t1\t0\t1",
                                 "1\t64\t64\t1\t1\t0",
                                 "2\t128\t64\t1\t1\t0",
                                 "3\t192\t64\t0\t1\t0",
                                 "4\t256\t64\t0\t1\t0",
                                 "5\t320\t64\t0\t1\t0",
                                 "6\t384\t64\t1\t1\t0",
                                 "7\t448\t64\t1\t1\t0",
                                 "8\t512\t64\t0\t1\t0",
                                 "9\t576\t64\t0\t1\t0",
                             }));
}

TEST(Render, BadPinFilesAndMidiListsAreRefusedWithAClearError) {
    registerEcho();
    vokt::TempDir dir;
    std::string const out = dir.file("out.wav"), good = dir.file("good.txt");
    writeText(good, "0 90 40 40\n");
    struct Case {
        char const* name;
        std::string pin;
        std::string text;  // the file's content (none: the file is not made)
        char const* error;  // a part of the error text
    };
    std::vector<Case> const cases = {
        {"blob without @", "1=curve.bin", "", "takes the bytes of a file: --pin INDEX=@FILE"},
        {"blob file missing", "1=@" + dir.file("none.bin"), "", "cannot open the file"},
        {"blob file a folder", "1=@" + dir.str(), "", "cannot read the file"},
        {"MIDI without @", "2=0 90 40 40", "", "plays a MIDI list from a file"},
        {"MIDI file missing", "2=@" + dir.file("none.txt"), "", "cannot open the file"},
        {"MIDI bad time", "2=@" + dir.file("m1.txt"), "0 90 40 40\nsoon 80 40 00\n", "line 2: the time \"soon\""},
        {"MIDI negative time", "2=@" + dir.file("m2.txt"), "-1 90 40 40\n", "line 1: the time \"-1\""},
        {"MIDI short message", "2=@" + dir.file("m3.txt"), "0 90 40\n", "line 1: a message with status 90 takes 3 bytes, not 2"},
        {"MIDI running status", "2=@" + dir.file("m4.txt"), "0 40 40\n", "line 1: the message starts with a data byte"},
        {"MIDI data byte high", "2=@" + dir.file("m5.txt"), "0 90 80 40\n", "line 1: a data byte of the message is 80 or more"},
        {"MIDI not hex", "2=@" + dir.file("m6.txt"), "0 90 4G 40\n", "line 1: \"4G\" is not a byte"},
        {"MIDI open sysex", "2=@" + dir.file("m7.txt"), "0 F0 01 02\n", "line 1: system exclusive (F0) must end with F7"},
        {"MIDI time only", "2=@" + dir.file("m8.txt"), "# x\n\n10\n", "line 3: a time without a message"},
        {"text file not UTF-8", "4=@" + dir.file("t.txt"), "caf\xE9", "is not UTF-8 text"},
        {"text file missing", "4=@" + dir.file("none.txt"), "", "cannot open the file"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the cases that write a file name one after '@', so at is used only when there is
        // text to write.
        size_t const at = c.pin.find('@');
        // Cases with empty text leave the file missing, or point at the folder itself.
        if (!c.text.empty()) writeText(c.pin.substr(at + 1), c.text);
        vok::host::RenderRequest request;
        ASSERT_EQ(vok::host::ParseRenderArguments({"VokTestRenderEcho", "--out", out, "--frames", "64", "--pin", c.pin},
                                                  request),
                  "");
        vok::host::RenderResult const result = vok::host::Render(MP_GetFactory, request);
        EXPECT_FALSE(result.ok);
        EXPECT_NE(result.error.find(c.error), std::string::npos) << result.error;
        // No refused render leaves an output file behind.
        EXPECT_FALSE(std::filesystem::exists(out));
    }
    // "@@" gives a text that starts with "@"; a MIDI list may be empty.
    writeText(dir.file("empty.txt"), "");
    vok::host::RenderRequest request;
    ASSERT_EQ(vok::host::ParseRenderArguments({"VokTestRenderEcho", "--out", out, "--frames", "64", "--pin",
                                               "4=@@home", "--pin", "2=@" + dir.file("empty.txt")},
                                              request),
              "");
    ASSERT_TRUE(vok::host::Render(MP_GetFactory, request).ok);
    // "@@" at the start escapes the '@', so the text is used as given instead of being read from a
    // file.
    EXPECT_EQ(seen.text, L"@home");
    EXPECT_TRUE(seen.midi.empty());
}

TEST(Render, APartThatBreaksTheProtocolRendersWithWarnings) {
    registerEcho();
    vokt::TempDir dir;
    vok::host::RenderRequest request;
    ASSERT_EQ(vok::host::ParseRenderArguments({"VokTestRenderEcho", "--out", dir.file("out.wav"), "--frames", "256",
                                               "--block", "64", "--pin", "4=misbehave"},
                                              request),
              "");
    vok::host::RenderResult const result = vok::host::Render(MP_GetFactory, request);
    // The protocol breach is only warned about, and the render still succeeds.
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.warnings,
              (std::vector<std::string>{"streaming change for pin 0, which is no audio output"}));  // once, not per call
}

// --- Full scale, stopping, links ------------------------------------------------------------

TEST(Render, IntegerFormatsLimitSamplesToFullScaleAndWriteNaNAsZero) {
    registerEcho();
    vokt::TempDir dir;
    std::string const in = dir.file("in.wav");
    float const inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    // Beyond full scale, NaN, within it, then runs at full scale, where dither reaches past it.
    std::vector<float> input = {1.5f, -1.5f, nan, inf, -inf, 0.5f, -0.25f, 1.0f, -1.0f};
    input.insert(input.end(), 2000, 1.0f);
    input.insert(input.end(), 2000, -1.0f);
    writeFloatWav(in, 1, 8000, input);
    struct Case {
        char const* format;
        bool dither;
        int64_t limited;
    };
    std::vector<Case> const cases = {
        {"u8", false, 5}, {"pcm16", false, 5}, {"pcm24", false, 5}, {"pcm32", false, 5},
        {"alaw", false, 5}, {"ulaw", false, 5},
        // Dither never carries the runs at full scale beyond it.
        {"u8", true, 5}, {"pcm16", true, 5}, {"pcm24", true, 5},
        {"float", false, 0},
    };
    for (Case const& c : cases) {
        std::string const name = std::string(c.format) + (c.dither ? "-dither" : "");
        SCOPED_TRACE(name);
        std::string const out = dir.file(name + ".wav");
        std::vector<std::string> words{"VokTestRenderEcho", "--in", in, "--out", out, "--format", c.format};
        if (c.dither) words.push_back("--dither");
        vok::host::RenderRequest request;
        ASSERT_EQ(vok::host::ParseRenderArguments(words, request), "");
        vok::host::RenderResult const result = vok::host::Render(MP_GetFactory, request);
        ASSERT_TRUE(result.ok) << result.error;
        EXPECT_EQ(result.limited, c.limited);
        EXPECT_EQ(result.nans, c.limited > 0 ? 1 : 0);
        if (c.limited > 0)
            EXPECT_EQ(result.notices, std::vector<std::string>{"warning: " + std::to_string(c.limited) +
                                                               " samples beyond full scale were limited to it in " + out +
                                                               " (" + c.format + "), 1 of them NaN, written as 0; "
                                                               "--format float keeps them"});
        else
            EXPECT_TRUE(result.notices.empty());

        Judged const j = judge(out);
        ASSERT_EQ(j.samples.size(), input.size());
        for (size_t i = 0; i < input.size(); ++i) {
            float const x = input[i], y = j.samples[i];
            if (c.limited == 0)
                ASSERT_TRUE(std::isnan(x) ? std::isnan(y) : y == x) << "frame " << i << ": " << y;
            else if (std::isnan(x))
                ASSERT_NEAR(y, 0.0f, 0.01f) << "frame " << i;
            else if (std::fabs(x) >= 1.0f)
                ASSERT_GT(std::copysign(y, x) == y ? std::fabs(y) : -std::fabs(y), 0.97f) << "frame " << i << ": " << y;
            else
                ASSERT_NEAR(y, x, 0.04f) << "frame " << i;
        }
    }
}

TEST(Render, AStopRequestEndsTheRenderAndRemovesWhatItWrote) {
    registerEcho();
    vokt::TempDir dir;
    std::string const in = dir.file("in.wav"), out = dir.file("out.wav"), report = dir.file("report.tsv");
    writeFloatWav(in, 1, 8000, std::vector<float>(640, 0.25f));
    vok::host::RenderRequest request;
    ASSERT_EQ(vok::host::ParseRenderArguments({"VokTestRenderEcho", "--in", in, "--out", out, "--report", report,
                                               "--block", "64", "--pin", "4=stop"},
                                              request),
              "");
    vok::host::RenderHooks hooks;
    hooks.stop = &echoStop;
    std::vector<std::string> told;
    hooks.notice = [&](std::string const& text) { told.push_back(text); };

    // The part asks while it processes the third block: the render ends before the fourth.
    echoStop = 0;
    vok::host::RenderResult result = vok::host::Render(MP_GetFactory, request, hooks);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.interrupted, SIGTERM);
    // The part sets the flag while it processes the third block, so 3 × 64 = 192 frames are done
    // before the check ends the render.
    EXPECT_EQ(result.error, "stopped by SIGTERM after 192 of 640 frames: " + out + " is not written");
    std::vector<std::string> left;
    for (auto const& entry : std::filesystem::directory_iterator(dir.path())) left.push_back(entry.path().filename());
    // Both the partial output and the report are removed, leaving only the input.
    EXPECT_EQ(left, std::vector<std::string>{"in.wav"});

    // Asked before the render begins (a signal while the bundle loads): nothing is made.
    echoStop = SIGINT;
    result = vok::host::Render(MP_GetFactory, request, hooks);
    EXPECT_EQ(result.interrupted, SIGINT);
    EXPECT_EQ(result.error, "stopped by SIGINT before the render began: " + out + " is not written");
    // Only the input is in the folder: the request made before the start creates nothing.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1);
    // Neither stopped render sent any notice.
    EXPECT_TRUE(told.empty());
    echoStop = 0;
}

TEST(Render, AnOutputNamedThroughALinkReplacesTheFileItNamesAndKeepsTheLink) {
    vokt::TempDir dir;
    std::string const file = dir.file("file.wav"), link = dir.file("link.wav");
    vokt::writeFile(file, {'o', 'l', 'd'});
    // The link's target is relative, so it resolves inside the same folder.
    std::filesystem::create_symlink("file.wav", link);
    vok::host::RenderRequest request;
    ASSERT_EQ(vok::host::ParseRenderArguments({"VokEnvelopeFollower", "--out", link, "--frames", "10"}, request), "");
    vok::host::RenderResult const result = vok::host::Render(MP_GetFactory, request);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(judge(file).info.frames, 10);
    // Exactly the file and the link remain, with no extra file left over from writing.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 2);
}

// --- Refused command lines -------------------------------------------------------------------

TEST(Render, BadCommandLinesAreRefusedWithoutLeavingAFile) {
    VOKT_REQUIRE_TOOL("sox");
    vokt::TempDir dir;
    std::string const mono = dir.file("mono.wav"), stereo = dir.file("stereo.wav"), out = dir.file("out.wav");
    std::string const report = dir.file("report.tsv");
    ASSERT_EQ(vokt::run({"sox", "-n", "-r", "8000", "-c", "1", mono, "synth", "0.05", "sine", "300"}).status, 0);
    ASSERT_EQ(vokt::run({"sox", "-n", "-r", "8000", "-c", "2", stereo, "synth", "0.05", "sine", "300"}).status, 0);
    std::vector<unsigned char> const monoBytes = vokt::readFile(mono);
    std::string const follower = "VokEnvelopeFollower";
    struct Case {
        char const* name;
        std::vector<std::string> words;
        int status;  // 2: the command line itself is wrong; 1: the render cannot be done
    };
    // Duplicate pins, bad numbers and missing option values are found from the words alone, so
    // they give 2. A missing pin, a wrong value type or a bad file needs the module or the file
    // system, so those give 1.
    std::vector<Case> const cases = {
        {"no module", {"--out", out, "--frames", "10"}, 2},
        {"no output", {follower, "--frames", "10"}, 2},
        {"unknown option", {follower, "--out", out, "--loud"}, 2},
        {"two modules", {follower, "VokADSR", "--out", out}, 2},
        {"option without value", {follower, "--out"}, 2},
        {"rate 0", {follower, "--out", out, "--rate", "0", "--frames", "10"}, 2},
        {"rate not a number", {follower, "--out", out, "--rate", "44k", "--frames", "10"}, 2},
        {"block 0", {follower, "--out", out, "--block", "0", "--frames", "10"}, 2},
        {"block too large", {follower, "--out", out, "--block", "8193", "--frames", "10"}, 2},
        {"negative frames", {follower, "--out", out, "--frames", "-5"}, 2},
        {"seconds NaN", {follower, "--out", out, "--seconds", "nan"}, 2},
        {"two lengths", {follower, "--out", out, "--frames", "5", "--seconds", "1"}, 2},
        {"unknown format", {follower, "--out", out, "--format", "s16", "--frames", "10"}, 2},
        {"pin without index", {follower, "--out", out, "--pin", "=3", "--frames", "10"}, 2},
        {"no length without input", {follower, "--out", out}, 1},
        {"unknown module", {"VokNoSuchModule", "--out", out, "--frames", "10"}, 1},
        {"not UTF-8", {"Vok\xFF", "--out", out, "--frames", "10"}, 1},
        {"a GUI part", {"VokConvertGuiFloatToGuiInt", "--out", out, "--frames", "10"}, 1},
        {"no such pin", {follower, "--out", out, "--pin", "9=1", "--frames", "10"}, 1},
        {"an output pin", {follower, "--out", out, "--pin", "4=1", "--frames", "10"}, 1},
        {"pin twice", {follower, "--out", out, "--pin", "1=1", "--pin", "1=2", "--frames", "10"}, 2},
        {"int pin text", {follower, "--out", out, "--pin", "3=peak", "--frames", "10"}, 1},
        {"int pin fraction", {follower, "--out", out, "--pin", "3=1.5", "--frames", "10"}, 1},
        {"audio pin NaN", {follower, "--out", out, "--pin", "1=nan", "--frames", "10"}, 1},
        {"audio pin infinite", {follower, "--out", out, "--pin", "1=1e99", "--frames", "10"}, 1},
        {"missing input", {follower, "--in", dir.file("none.wav"), "--out", out}, 1},
        {"input not audio", {follower, "--in", dir.str(), "--out", out}, 1},
        {"input type", {follower, "--in", dir.file("tone.mp3"), "--out", out}, 1},
        {"too many channels", {follower, "--in", stereo, "--out", out, "--pin", "1=0", "--pin", "2=0"}, 1},
        {"rate differs", {follower, "--in", mono, "--out", out, "--rate", "44100"}, 1},
        {"output type", {follower, "--out", dir.file("out.mp3"), "--frames", "10"}, 1},
        {"output is the input", {follower, "--in", mono, "--out", mono}, 1},
        {"output folder missing", {follower, "--out", dir.file("no/out.wav"), "--frames", "10"}, 1},
        {"format without WAV form", {follower, "--out", out, "--format", "s8", "--frames", "10"}, 1},
        {"report without name", {follower, "--out", out, "--frames", "10", "--report"}, 2},
        {"report is the output", {follower, "--out", out, "--frames", "10", "--report", out}, 1},
        {"report is the input", {follower, "--in", mono, "--out", out, "--report", mono}, 1},
        {"report is the output spelt otherwise", {follower, "--out", out, "--frames", "10", "--report", dir.str() + "/./out.wav"}, 1},
        {"report folder missing", {follower, "--out", out, "--frames", "10", "--report", dir.file("no/r.tsv")}, 1},
        {"report fails late", {follower, "--out", out, "--format", "s8", "--frames", "10", "--report", report}, 1},
        {"blob for a float pin", {follower, "--out", out, "--pin", "1=@" + mono, "--frames", "10"}, 1},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(vokt::run(renderCommand(c.words)).status, c.status);
        EXPECT_FALSE(std::filesystem::exists(out));
        EXPECT_FALSE(std::filesystem::exists(dir.file("out.mp3")));
        EXPECT_FALSE(std::filesystem::exists(report));
    }
    EXPECT_EQ(vokt::readFile(mono), monoBytes);  // the input was not touched
    // Nothing half-written was left behind.
    std::vector<std::string> left;
    for (auto const& entry : std::filesystem::directory_iterator(dir.path())) left.push_back(entry.path().filename());
    std::sort(left.begin(), left.end());
    // Only the two sox inputs remain: no output, report or partial file.
    EXPECT_EQ(left, (std::vector<std::string>{"mono.wav", "stereo.wav"}));
}

TEST(Render, AFailedRenderLeavesAnEarlierOutputAsItWas) {
    vokt::TempDir dir;
    std::string const out = dir.file("out.wav");
    vokt::writeFile(out, {'k', 'e', 'e', 'p'});
    // The output file is begun before the sample format is found wanting.
    EXPECT_EQ(vokt::run(renderCommand({"VokEnvelopeFollower", "--out", out, "--format", "s8", "--frames", "10"})).status, 1);
    EXPECT_EQ(vokt::readFile(out), (std::vector<unsigned char>{'k', 'e', 'e', 'p'}));
    // The failed render left no file of its own next to the old output.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1);
    // A render that succeeds replaces it.
    ASSERT_EQ(vokt::run(renderCommand({"VokEnvelopeFollower", "--out", out, "--frames", "10"})).status, 0);
    // Ten frames show that the successful render replaced the earlier bytes.
    EXPECT_EQ(judge(out).info.frames, 10);
}

}  // namespace
