// The wave loader: stretches of files that libsndfile and sox write, summed over the channels and
// scaled, as "WAVE" blobs; its error texts; lengths that are refused before anything is read; a
// long stretch read in pieces (operator new watched for the largest block).
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "audiofile/bigimage.h"
#include "audiofile/wavimage.h"
#include "modules/types/curveblobs.h"
#include "modules/sound/wave_loader.h"
#include "sound/samplefiles.h"
#include "support/allocation_watch.h"
#include "support/hosts.h"
#include "support/support.h"

namespace {

using enum SemGuiWaveLoader::Pin;
using vok::host::GuiHost;

std::vector<float> Values(MpBlob const& blob) {
    vok::Buffer<float> buffer;
    EXPECT_TRUE(BlobWaveform::Read(blob, &buffer));
    std::vector<float> v;
    for (int i = 0; i < buffer.Size(); ++i) v.push_back(buffer.Item(i));
    return v;
}

struct Loader {
    explicit Loader(vok::host::GuiHostOptions options = {}) : host(vokt::Gui(L"VokWaveLoaderGui", options)) {}

    void settings(float position, float gain, int32_t length) {
        host.set(kPosition, position);
        host.set(kGain, gain);
        host.set(kLength, length);
    }
    void load(std::string const& path) { host.set(kFileName, vokt::Wide(path)); }
    std::vector<MpBlob> waveforms() const { return host.transmitted<MpBlob>(kWaveform); }
    std::vector<float> last() const { return Values(waveforms().back()); }
    std::wstring errorText() const { return host.value<std::wstring>(kErrorText); }
    bool error() const { return host.value<bool>(kError); }

    GuiHost host;
};

// Frames start .. start + n - 1 of a decoded file, channels summed, times the gain (frames past
// the end count as 0), in the loader's order of operations.
std::vector<float> Expected(std::vector<float> const& x, int32_t channels, int64_t start, int64_t n, float gain) {
    std::vector<float> v;
    int64_t const frames = int64_t(x.size()) / channels;
    for (int64_t i = start; i < start + n; ++i) {
        float sum = 0.0f;
        for (int32_t c = 0; c < channels; ++c) sum += i < frames ? x[size_t(i * channels + c)] : 0.0f;
        v.push_back(sum * gain);
    }
    return v;
}

TEST(WaveLoader, StretchOfAToolFileSummedAndScaled) {
    VOKT_REQUIRE_TOOL("sox");
    vokt::TempDir dir;
    struct Case {
        char const* name;
        bool sox;
        int32_t channels;
        float position, gain;
        int32_t length;
        int64_t start;
    };
    Case const cases[] = {
        {"stereo.wav", false, 2, 0.5f, 0.7f, 1024, 21538},  // round(0.5 x 43076)
        {"mono.aiff", true, 1, 1.0f, 1.0f, 256, 44100 - 256},
        {"three.au", true, 3, 0.25f, 0.5f, 4096, 10001},    // round(0.25 x 40004)
        {"wide.wav", false, 2, -3.0f, 2.0f, 8, 0},          // position and gain limited to 0 .. 1
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::string const path = dir.file(c.name);
        std::vector<float> const signal = vokt::SineSignal(44100, c.channels, 441.0, 44100.0, 0.6);
        if (c.sox) {
            ASSERT_TRUE(vokt::WriteWithSox(path, c.channels, 44100, signal, {"-e", "signed-integer", "-b", "16"},
                                           dir.file("raw")));
        } else {
            ASSERT_TRUE(vokt::WriteWithSndfile(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, c.channels, 44100, signal));
        }
        std::vector<float> const x = vokt::DecodeWithSndfile(path);
        ASSERT_EQ(x.size(), signal.size());
        EXPECT_EQ(vok::WaveLoaderStart(c.position, 44100, c.length), c.start);
        Loader loader;
        loader.settings(c.position, c.gain, c.length);
        EXPECT_TRUE(loader.waveforms().empty());  // nothing loaded yet
        loader.load(path);
        ASSERT_EQ(loader.waveforms().size(), 1u);
        EXPECT_EQ(loader.last(), Expected(x, c.channels, c.start, c.length, std::min(std::max(c.gain, 0.0f), 1.0f)));
        EXPECT_FALSE(loader.error());
        EXPECT_EQ(loader.errorText(), L"");
        // Each setting re-reads the file.
        loader.host.set(kGain, 0.25f);
        EXPECT_EQ(loader.last(), Expected(x, c.channels, c.start, c.length, 0.25f));
        loader.host.set(kPosition, 0.0f);
        EXPECT_EQ(loader.last(), Expected(x, c.channels, 0, c.length, 0.25f));
        loader.host.set(kLength, 2);
        EXPECT_EQ(loader.last(), Expected(x, c.channels, 0, 2, 0.25f));
    }
}

TEST(WaveLoader, Cases) {
    vokt::TempDir dir;
    std::string const half = dir.file("half.wav");
    ASSERT_TRUE(vokt::WriteWithSndfile(half, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 44100, std::vector<float>(200, 0.5f)));
    std::string const shortFile = dir.file("short.wav");
    std::vector<float> const ramp = vokt::IndexSignal(100, 1);
    ASSERT_TRUE(vokt::WriteWithSndfile(shortFile, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 22050, ramp));
    std::string const aiffInWav = dir.file("aiff.wav");
    vokt::writeFile(aiffInWav, vokt::form(vokt::BeBytes().chunk("COMM", vokt::commBody(1, 2, 16, 8000))
                                              .chunk("SSND", vokt::ssndBody({0, 1, 0, 2}))));
    std::string const text = dir.file("notes.txt");
    vokt::writeFile(text, {1, 2, 3});

    {
        SCOPED_TRACE("stereo at 0.5, gain 1: channels summed, not averaged");
        Loader l;
        l.settings(0.0f, 1.0f, 64);
        l.load(half);
        EXPECT_EQ(l.last(), std::vector<float>(64, 1.0f));
    }
    {
        SCOPED_TRACE("a file shorter than N: its frames, then zeros, wherever the position");
        Loader l;
        l.settings(0.0f, 1.0f, 128);
        l.load(shortFile);
        std::vector<float> want = Expected(ramp, 1, 0, 128, 1.0f);
        EXPECT_EQ(l.last(), want);
        l.host.set(kPosition, 0.7f);
        EXPECT_EQ(l.last(), want);
        l.host.set(kGain, 0.5f);  // after a gain change too
        EXPECT_EQ(l.last(), Expected(ramp, 1, 0, 128, 0.5f));
    }
    {
        SCOPED_TRACE("lengths: not a power of two, negative, too long; 0 gives an empty waveform");
        Loader l;
        l.settings(0.0f, 1.0f, 16);
        l.load(shortFile);
        ASSERT_EQ(l.waveforms().size(), 1u);
        std::wstring const notPower = L"The waveform length is not a power of two number.";
        std::wstring const tooLong = L"The waveform length is larger than 1048576 samples.";
        struct {
            int32_t n;
            std::wstring const& text;
        } const refused[] = {{1000, notPower},    {-4, notPower},      {INT_MIN, notPower},       {1 << 30, tooLong},
                             {1 << 21, tooLong},  {INT_MAX, notPower}, {(1 << 20) + 1, notPower}, {3, notPower}};
        for (auto const& r : refused) {
            SCOPED_TRACE(r.n);
            l.host.set(kLength, r.n);
            EXPECT_EQ(l.waveforms().size(), 1u);
            EXPECT_TRUE(l.error());
            EXPECT_EQ(l.errorText(), r.text);
        }
        l.host.set(kLength, 0);
        ASSERT_EQ(l.waveforms().size(), 2u);
        EXPECT_EQ(l.waveforms().back().getSize(), 12);
        EXPECT_TRUE(l.error());  // a build leaves the error pins alone; a load clears them
        l.host.set(kLength, 1 << 20);
        ASSERT_EQ(l.last().size(), size_t(1) << 20);
        EXPECT_EQ(l.last()[99], ramp[99]);
        EXPECT_EQ(l.last()[100], 0.0f);
    }
    {
        SCOPED_TRACE("file errors; an earlier file stays in use");
        Loader l;
        l.settings(0.0f, 1.0f, 4);
        l.load(dir.file("missing.wav"));
        EXPECT_EQ(l.errorText(), L"File not found!");
        EXPECT_TRUE(l.error());
        l.load(text);
        EXPECT_EQ(l.errorText(), L"Unsupported file type.");
        l.load(shortFile);
        EXPECT_FALSE(l.error());
        EXPECT_EQ(l.errorText(), L"");
        size_t const sent = l.waveforms().size();
        l.load(shortFile);  // the same file again: nothing
        EXPECT_EQ(l.waveforms().size(), sent);
        l.load(aiffInWav);  // the extension picks the WAV reader, which refuses AIFF data
        EXPECT_TRUE(l.error());
        EXPECT_EQ(l.errorText(), vokt::Wide(vokt::openWav(vokt::readFile(aiffInWav)).error));
        EXPECT_EQ(l.waveforms().size(), sent);
        l.host.set(kLength, 8);  // still the short file
        EXPECT_EQ(l.last(), Expected(ramp, 1, 0, 8, 1.0f));
        l.host.set(kFileName, std::wstring());  // an empty name changes nothing else
        l.host.set(kLength, 2);
        EXPECT_EQ(l.last(), Expected(ramp, 1, 0, 2, 1.0f));
        l.load(shortFile);  // the path was emptied: this reloads
        EXPECT_FALSE(l.error());
    }
}

TEST(WaveLoader, ManyChannelsAreReadInBoundedPieces) {
    vokt::TempDir dir;
    // An AU file of 65535 channels of 8-bit samples, four frames: frame i holds i + 1 on every
    // channel (8-bit linear: value / 128).
    uint32_t const channels = 65535;
    std::vector<uint8_t> data;
    for (int i = 0; i < 4; ++i) data.insert(data.end(), channels, uint8_t(i + 1));
    std::string const path = dir.file("wide.au");
    vokt::writeFile(path, vokt::auImage(true, 24, uint32_t(data.size()), 2, 8000, channels, data));
    Loader l;
    l.settings(0.0f, 1.0f, 8);
    l.load(path);
    ASSERT_FALSE(l.error()) << vok::host::ToUtf8(l.errorText());
    std::vector<float> const v = l.last();
    ASSERT_EQ(v.size(), 8u);
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(v[size_t(i)], float(channels) * float(i + 1) / 128.0f) << i;
    for (int i = 4; i < 8; ++i) EXPECT_EQ(v[size_t(i)], 0.0f) << i;
}

TEST(WaveLoader, ALongStretchIsReadInBoundedPieces) {
    // Four channels of 16 frames read as a stretch of 2^20 frames (past the end: zeros). The
    // waveform takes 4 MiB (its values, the blob, the pin's copies); the interleaved stretch in
    // one block would take 16 MiB, a piece of 65536 floats takes 256 KiB.
    constexpr int32_t kLength = 1 << 20;
    vokt::TempDir dir;
    std::string const path = dir.file("four.wav");
    std::vector<float> const signal = vokt::IndexSignal(16, 4);
    ASSERT_TRUE(vokt::WriteWithSndfile(path, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 4, 44100, signal));
    Loader l;
    l.settings(0.0f, 1.0f, kLength);
    vokt::Allocations const allocations = vokt::WatchAllocations([&] { l.load(path); });
    ASSERT_FALSE(l.error()) << vok::host::ToUtf8(l.errorText());
    EXPECT_EQ(l.last(), Expected(signal, 4, 0, kLength, 1.0f));
    EXPECT_LE(allocations.largest, size_t(kLength) * sizeof(float) + 4096);
    EXPECT_GE(allocations.largest, size_t(kLength) * sizeof(float));  // the waveform itself: the watch saw it
}

TEST(WaveLoader, NamesAreResolvedThroughTheHost) {
    vokt::TempDir dir;
    std::string const path = dir.file("cycle.wav");
    ASSERT_TRUE(vokt::WriteWithSndfile(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, vokt::IndexSignal(16, 1)));
    Loader l({.resolver = [&](std::wstring const& name) -> std::optional<std::wstring> {
        if (name == L"cycle") return vokt::Wide(path);
        return std::nullopt;
    }});
    l.settings(0.0f, 1.0f, 16);
    l.host.set(kFileName, L"cycle");
    ASSERT_EQ(l.waveforms().size(), 1u);
    EXPECT_EQ(l.last(), vokt::IndexSignal(16, 1));
    l.host.set(kFileName, L"elsewhere");
    EXPECT_EQ(l.errorText(), L"File not found!");
}

}  // namespace
