// The analyser's gallery: PNGs under <build>/gallery/ of results the capture part computed —
// the scope of two sines, both spectra of a sine and of white noise at widths from 150 to 2200,
// the waveform at zoom 1 and 10, and dimmed voices under voice 0.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <numbers>
#include <random>
#include <string>

#include "modules/graphics/analyzer_capture.h"
#include "modules/graphics/analyzer_display.h"
#include "support/hosts.h"
#include "support/renderer.h"

namespace {

using Capture = SemAnalyzerXP::Pin;
using Display = SemAnalyzerXPGui::Pin;
using vok::host::GfxHost;

std::string GalleryFile(std::string const& name) {
    // Folder under the build directory, created when missing; the file is name plus ".png".
    std::filesystem::path folder = std::filesystem::path(VOK_BINARY_DIR) / "gallery";
    std::filesystem::create_directories(folder);
    return (folder / (name + ".png")).string();
}

// The last result the capture part sent in a mode for two signals.
MpBlob Result(int mode, std::function<float(int64_t)> const& in1, std::function<float(int64_t)> const& in2,
              int64_t samples, int32_t blockSize = 64) {
    // Runs the capture part at 44.1 kHz with the given block size and the mode set on voice 0. It
    // streams the two signals for the given number of samples. It returns the last blob sent, or
    // an empty MpBlob if none was.
    auto host = vokt::Dsp(L"VokAnalyzer", {.sampleRate = 44100.0f, .blockSize = blockSize});
    host.set(Capture::kMode, mode, 0);
    host.streamAudio(Capture::kInput1, in1, 0);
    host.streamAudio(Capture::kInput2, in2, 0);
    host.run(samples);
    auto const blobs = host.values<MpBlob>(Capture::kCaptureBlob);
    return blobs.empty() ? MpBlob() : blobs.back();
}

float Sine(double hz, double amplitude, int64_t t) {
    // Phase uses the same 44100 Hz rate as the DSP host; 441 Hz is 100 samples per cycle.
    return float(amplitude * std::sin(2.0 * std::numbers::pi * hz * double(t) / 44100.0));
}

float Noise(int64_t t) {
    // Reseeded from t on every call, so the same t always gives the same value in -0.5..0.5.
    // Noise(t + 7) is therefore the same sequence shifted by 7 samples.
    std::minstd_rand random(uint32_t(t) * 2654435761u + 1u);
    return float(random() % 20001) / 20000.0f - 0.5f;
}

void Style(GfxHost& host, int mode, float width, float height) {
    host.set(Display::kDisplayMode, mode);
    host.set(Display::kBackgroundColor, L"RGB(20,24,32)");
    host.set(Display::kChannel1Color, L"RGB(90,230,120)");
    host.set(Display::kChannel2Color, L"RGB(250,200,60)");
    host.set(Display::kFill1Color, L"ARGB(60,90,230,120)");
    host.set(Display::kLabelColor, L"RGB(200,200,210)");
    host.set(Display::kGridColor, L"RGB(70,80,95)");
    host.set(Display::kLineThickness, 2);
    host.arrange(width, height);
}

void Save(GfxHost& host, std::string const& name) {
    std::string const path = GalleryFile(name);
    // ASSERT in a void helper ends only Save, not the calling test, so the remaining images are
    // still written.
    ASSERT_TRUE(vokt::WritePng(host.render(), path)) << path;
}

TEST(AnalyzerGallery, ScopeAndWaveform) {
    auto a = [](int64_t t) { return Sine(441.0, 0.8, t); };
    // Channel 2 mixes 882 Hz at 0.4 with 2205 Hz at 0.1 against channel 1's 441 Hz at 0.8.
    auto b = [](int64_t t) { return Sine(882.0, 0.4, t) + Sine(2205.0, 0.1, t); };
    auto scope = vokt::Gfx(L"VokAnalyzer");
    Style(scope, 0, 400, 260);
    scope.set(Display::kCaptureBlob, Result(0, a, b, 44100));
    Save(scope, "analyzer_scope");
    scope.set(Display::kSplitChannels, true);
    Save(scope, "analyzer_scope_split");

    auto slow = [](int64_t t) { return Sine(3.0, 0.7, t) * (0.5f + 0.5f * Sine(0.2, 1.0, t)); };
    auto fast = [](int64_t t) { return Sine(1.0, 0.3, t); };
    // 2048 blocks of 256 samples feed the waveform history: a 3 Hz sine whose level swings at 0.2
    // Hz, against a 1 Hz sine.
    MpBlob const history = Result(3, slow, fast, 2048 * 256, 256);
    for (int zoom : {1, 10}) {
        auto waveform = vokt::Gfx(L"VokAnalyzer");
        Style(waveform, 3, 500, 240);
        waveform.set(Display::kWaveformZoom, zoom);
        waveform.set(Display::kCaptureBlob, history);
        Save(waveform, "analyzer_waveform_zoom" + std::to_string(zoom));
    }
}

TEST(AnalyzerGallery, SpectraAtEveryWidthClass) {
    auto sine = [](int64_t t) { return Sine(1000.0, 0.5, t); };
    struct Source {
        char const* name;
        std::function<float(int64_t)> signal;
    };
    Source const sources[] = {{"sine", sine}, {"noise", Noise}};
    for (Source const& source : sources) {
        for (int mode : {1, 2}) {
            // Each source is paired with quiet noise on channel 2, captured for one second in each
            // spectral mode, then drawn at seven widths.
            MpBlob const blob = Result(mode, source.signal, [](int64_t t) { return 0.1f * Noise(t + 7); }, 44100);
            for (float width : {150.0f, 230.0f, 330.0f, 500.0f, 800.0f, 1500.0f, 2200.0f}) {
                auto host = vokt::Gfx(L"VokAnalyzer");
                Style(host, mode, width, 220);
                host.set(Display::kCaptureBlob, blob);
                Save(host, std::string("analyzer_") + (mode == 1 ? "linear_" : "log_") + source.name + "_" +
                               std::to_string(int(width)));
            }
        }
    }
}

TEST(AnalyzerGallery, DimmedVoicesUnderVoiceZero) {
    auto host = vokt::Gfx(L"VokAnalyzer");
    Style(host, 0, 400, 260);
    host.set(Display::kPolyphonic, true);
    host.set(Display::kVoiceBrightness, -0.6f);
    // Voices 0 to 3 carry 441, 882, 1323 and 1764 Hz. Each is marked active so all are drawn, and
    // brightness -0.6 dims voices 1 to 3 under voice 0.
    for (int voice = 0; voice < 4; ++voice) {
        double const hz = 441.0 * (voice + 1);
        host.set(Display::kCaptureBlob,
                 Result(0, [hz](int64_t t) { return Sine(hz, 0.8, t); }, [](int64_t) { return 0.0f; }, 8000), voice);
        host.set(Display::kVoicesActive, 1.0f, voice);
    }
    Save(host, "analyzer_voices");
}

}  // namespace
