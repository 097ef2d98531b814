// Offline rendering: `vokhost render` end to end (a tone made by sox through the envelope
// follower, judged by libsndfile against the same part driven in process), how inputs are fed
// and outputs written (a probe part), and the command lines it refuses.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <filesystem>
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
    bool opened = false;
    SF_INFO info{};
    std::vector<float> samples;
};

Judged judge(std::string const& path) {
    Judged j;
    SNDFILE* sf = sf_open(path.c_str(), SFM_READ, &j.info);
    if (sf == nullptr) return j;
    j.opened = true;
    j.samples.resize(size_t(j.info.frames * j.info.channels));
    j.samples.resize(size_t(sf_readf_float(sf, j.samples.data(), j.info.frames) * j.info.channels));
    sf_close(sf);
    return j;
}

std::vector<std::string> renderCommand(std::vector<std::string> const& words) {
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
    ASSERT_EQ(input.info.frames, 6615);

    // Attack 10 ms, release 0.02 (0.2 s to fall by 1000), RMS; 2000 frames of tail past the file.
    int64_t const frames = 8615;
    vokt::CommandResult r = vokt::run(renderCommand({"VokEnvelopeFollower", "--in", tone, "--out", envelope,
                                                     "--pin", "1=0.01", "--pin", "2=0.02", "--pin", "3=0",
                                                     "--frames", std::to_string(frames), "--block", "64"}));
    ASSERT_EQ(r.status, 0);
    EXPECT_NE(r.out.find(envelope), std::string::npos) << r.out;

    Judged const out = judge(envelope);
    ASSERT_TRUE(out.opened) << sf_strerror(nullptr);
    EXPECT_EQ(out.info.channels, 1);
    EXPECT_EQ(out.info.samplerate, 22050);
    EXPECT_EQ(out.info.frames, frames);
    EXPECT_EQ(out.info.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    ASSERT_EQ(out.samples.size(), size_t(frames));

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
    for (size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(out.samples[i], expected[i]) << "frame " << i;
    // And it is an envelope: the tone's RMS level, then the release down to the floor.
    EXPECT_NEAR(out.samples[4000], 0.5f / std::sqrt(2.0f), 0.02f);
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
        setSubProcess(&RenderProbe::subProcess);
        return MpBase::open();
    }
    void onSetPins() override {
        X.setStreaming(true, -1);
        Y.setStreaming(true, -1);
    }
    void subProcess(int32_t offset, int32_t frames) {
        float const stopped = A.isStreaming() ? 0.0f : 0.5f;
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
    static bool const registered = [] {
        RegisterPlugin(0, L"VokTestRenderProbe", [] { return static_cast<gmpi::IMpUnknown*>(new RenderProbe(nullptr)); });
        return true;
    }();
    (void)registered;
}

// A stereo file of our own writer: channel 0 ramps up, channel 1 down.
void writeStereo(std::string const& path, int frames) {
    vok::RefPtr<vok::Stream> stream = vok::FileStream::CreateOutputStream(vok::File(path.c_str()));
    ASSERT_TRUE(stream);
    vok::WaveFileFormat format;
    vok::AudioFileWriter* w = format.CreateWriter(stream.Get());
    ASSERT_TRUE(w && w->SetSampleFormat(vok::SampleFormat::Float) && w->SetNumChannels(2) &&
                w->SetSampleRate(32000) && w->WriteStart());
    std::vector<float> samples;
    for (int i = 0; i < frames; ++i) samples.insert(samples.end(), {i / 1000.0f, -i / 1000.0f});
    EXPECT_EQ(w->WriteFrames(samples.data(), frames), frames);
    EXPECT_TRUE(w->WriteEnd());
    w->Release();
}

TEST(Render, FileChannelsFeedTheFreeAudioInputsAndEveryOutputBecomesAChannel) {
    registerProbe();
    vokt::TempDir dir;
    std::string const in = dir.file("in.wav"), out = dir.file("out.wav");
    writeStereo(in, 100);
    vok::host::RenderRequest request;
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
        EXPECT_FLOAT_EQ(j.samples[size_t(2 * i)], a * 2.0f + 3.0f + (i < 100 ? 0.0f : 0.5f));
        EXPECT_FLOAT_EQ(j.samples[size_t(2 * i + 1)], 0.25f + c + 100.0f + 5000.0f);  // "héllo": 5 characters
    }
}

// --- Refused command lines -------------------------------------------------------------------

TEST(Render, BadCommandLinesAreRefusedWithoutLeavingAFile) {
    VOKT_REQUIRE_TOOL("sox");
    vokt::TempDir dir;
    std::string const mono = dir.file("mono.wav"), stereo = dir.file("stereo.wav"), out = dir.file("out.wav");
    ASSERT_EQ(vokt::run({"sox", "-n", "-r", "8000", "-c", "1", mono, "synth", "0.05", "sine", "300"}).status, 0);
    ASSERT_EQ(vokt::run({"sox", "-n", "-r", "8000", "-c", "2", stereo, "synth", "0.05", "sine", "300"}).status, 0);
    std::vector<unsigned char> const monoBytes = vokt::readFile(mono);
    std::string const follower = "VokEnvelopeFollower";
    struct Case {
        char const* name;
        std::vector<std::string> words;
        int status;  // 2: the command line itself is wrong; 1: the render cannot be done
    };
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
        {"pin twice", {follower, "--out", out, "--pin", "1=1", "--pin", "1=2", "--frames", "10"}, 1},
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
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(vokt::run(renderCommand(c.words)).status, c.status);
        EXPECT_FALSE(std::filesystem::exists(out));
        EXPECT_FALSE(std::filesystem::exists(dir.file("out.mp3")));
    }
    EXPECT_EQ(vokt::readFile(mono), monoBytes);  // the input was not touched
}

}  // namespace
