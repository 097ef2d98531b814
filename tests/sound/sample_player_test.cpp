// The sample player: files that libsndfile and sox write play back bit-exactly at the file's own
// rate in every interpolation, the steps, the quality of each interpolation against an exact sine
// (with libsamplerate printed beside), loops, reverse, the transport, and what broken files and
// hostile pin values do (nothing lasting, nothing out of bounds).
#include <gtest/gtest.h>
#include <samplerate.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "audiofile/bigimage.h"
#include "audiofile/wavimage.h"
#include "modules/sound/sample_player.h"
#include "sound/samplefiles.h"
#include "sound/soundkit.h"
#include "support/hosts.h"
#include "support/support.h"

namespace {

using enum SemSamplePlayer::Pin;
using vok::host::DspHost;
using vok::host::DspHostOptions;
using Player = SemSamplePlayer;

// Used below as hostile pin values, and written into a float file as samples.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
// Tests index their measured and expected SNR arrays by these constants, so they must be 0 to 3 in
// the order none, linear, cubic, sinc.
constexpr int32_t kModes[] = {vok::kSampleNone, vok::kSampleLinear, vok::kSampleCubic, vok::kSampleSinc};

// Pitch 0.5 with equal host and file rates gives a step of 2^24, one frame per output sample. The
// defaults play the whole file forward with no loop.
struct Settings {
    int32_t interpolation = vok::kSampleNone;
    float pitch = 0.5f;
    float start = 0.0f;
    float end = 1.0f;
    bool loop = false;
    bool reverse = false;
    int32_t playMode = 0;
    int32_t rewindMode = 0;
    float hostRate = 44100.0f;
    int32_t blockSize = 64;
};

// A player with the file and the settings from time 0, every trigger low.
struct PlayerRun {
    // Every pin is set at sample 0, so the first block sees them. Triggers and reset start low, so
    // a later set to 1 is a rising edge.
    PlayerRun(std::string const& path, Settings const& s)
        : host(vokt::Dsp(L"VokSamplePlayer", {.sampleRate = s.hostRate, .blockSize = s.blockSize})) {
        host.set(kFileName, vokt::Wide(path), 0);
        host.set(kInterpolation, s.interpolation, 0);
        host.set(kPlayMode, s.playMode, 0);
        host.set(kRewindMode, s.rewindMode, 0);
        host.set(kLoop, s.loop, 0);
        host.set(kReverse, s.reverse, 0);
        host.setAudio(kPitch, s.pitch, 0);
        host.setAudio(kStart, s.start, 0);
        host.setAudio(kEnd, s.end, 0);
        host.setAudio(kTriggerA, 0.0f, 0);
        host.setAudio(kTriggerB, 0.0f, 0);
        host.setAudio(kReset, 0.0f, 0);
        host.setAudio(kPosition, 0.0f, 0);
    }
    DspHost host;
};

// Gives the tests the player's own view: Step, Region, ReadPosition and Loaded.
Player* Module(DspHost& host) { return host.module<Player>(); }

// Frames per fill for a channel count, and the output sample (counted from the trigger) at which
// a one-shot of `length` frames at step 1 ends: the fill after the last one that brought frames,
// or one more when that last fill reached past the end pointer (its last frames play from the
// history of a fill of silence).
int64_t FillFrames(int32_t channels) { return (4096 - 8 * channels) / channels; }
// Worked for mono, where n = 4088: a length of 100 takes 1 fill with last = 100, so the end is
// 4083. A length of 4088 gives last = 4088 > 4084, so the end is 4083 + 4088 = 8171. Stereo has n
// = 2040.
int64_t EndSample(int64_t length, int32_t channels) {
    int64_t const n = FillFrames(channels);
    int64_t const fills = (length + n - 1) / n;
    int64_t const last = length - (fills - 1) * n;
    return n - 5 + (fills - 1) * n + (last > n - 4 ? n : 0);
}

// The first time an output's streaming state became `streaming` at or after `from`; -1: never.
int64_t StreamingAt(DspHost const& host, int32_t pin, bool streaming, int64_t from = 0) {
    // Changes are scanned in recorded order, so the earliest match at or after from wins.
    for (auto const& change : host.streaming(pin))
        if (change.time >= from && change.streaming == streaming) return change.time;
    return -1;
}

// Checks from index from onward, so samples before a trigger or reset can be left out.
bool AllFinite(std::vector<float> const& v, size_t from = 0) {
    for (size_t i = from; i < v.size(); ++i)
        if (!std::isfinite(v[i])) return false;
    return true;
}

// ---------------------------------------------------------------------------------------
// Files from the outside tools, at the file's own rate.

struct ToolFile {
    // soxOptions and format are read only by the writer that the sox flag selects.
    char const* name;
    bool sox;                       // written by sox, else by libsndfile
    int format;                     // libsndfile's format
    std::vector<std::string> soxOptions;
    int32_t channels;
    int32_t rate;
};

// A static list, built once and shared by the tests; the rates reach 88200 and 96000.
std::vector<ToolFile> const& ToolFiles() {
    static std::vector<ToolFile> const files = {
        {"s16.wav", false, SF_FORMAT_WAV | SF_FORMAT_PCM_16, {}, 1, 44100},
        {"s24.wav", true, 0, {"-e", "signed-integer", "-b", "24"}, 2, 48000},
        {"f32.wav", false, SF_FORMAT_WAV | SF_FORMAT_FLOAT, {}, 2, 96000},
        {"s16.aiff", true, 0, {"-e", "signed-integer", "-b", "16"}, 1, 88200},
        {"s16x2.aif", false, SF_FORMAT_AIFF | SF_FORMAT_PCM_16, {}, 2, 44100},
    };
    return files;
}

// Writes the signal through sox or libsndfile. A failure is reported but the path is still
// returned, so callers check the decoded size before going on.
std::string Make(vokt::TempDir const& dir, ToolFile const& f, std::vector<float> const& signal) {
    std::string const path = dir.file(f.name);
    bool const ok = f.sox ? vokt::WriteWithSox(path, f.channels, f.rate, signal, f.soxOptions, dir.file("raw"))
                          : vokt::WriteWithSndfile(path, f.format, f.channels, f.rate, signal);
    EXPECT_TRUE(ok) << f.name;
    return path;
}

TEST(SamplePlayer, ToolFilesPlayExactlyAtTheirOwnRate) {
    VOKT_REQUIRE_TOOL("sox");
    vokt::TempDir dir;
    int64_t const frames = 25000;  // five fills or more at either channel count
    for (ToolFile const& f : ToolFiles()) {
        std::string const path = Make(dir, f, vokt::IndexSignal(frames, f.channels));
        // The reference samples as libsndfile decodes them, interleaved.
        std::vector<float> const x = vokt::DecodeWithSndfile(path);
        ASSERT_EQ(x.size(), size_t(frames * f.channels)) << f.name;
        vok::SampleRegion const region = vok::SampleRegionOf(0.1f, 0.9f, frames);
        int64_t const length = region.end - region.start;
        for (int32_t mode : kModes) {
            SCOPED_TRACE(std::string(f.name) + " mode " + std::to_string(mode));
            // The host runs at the file's rate, so pitch 0.5 gives a step of exactly 2^24, as
            // checked after the run.
            PlayerRun run(path, {.interpolation = mode, .start = 0.1f, .end = 0.9f,
                                             .hostRate = float(f.rate)});
            DspHost& host = run.host;
            // A trigger at 37 falls inside the first 64-sample block, not on a block boundary.
            int64_t const t0 = 37;
            host.setAudio(kTriggerA, 1.0f, t0);
            int64_t const end = EndSample(length, f.channels);
            host.run(t0 + end + 300);
            EXPECT_EQ(Module(host)->Step(), 1u << 24);
            auto const& o1 = host.output(kOutput1);
            auto const& o2 = host.output(kOutput2);
            // Output sample t0 + k holds frame region.start + 1 + k. The trigger skips the
            // region's first frame, so length − 1 frames play.
            for (int64_t k = 0; k + 1 < length; ++k) {
                size_t const at = size_t(t0 + k);
                int64_t const frame = region.start + 1 + k;
                for (int32_t c = 0; c < 2; ++c) {
                    // A mono file's one channel feeds both outputs; a stereo file's channel c
                    // feeds output c + 1.
                    float const want = x[size_t(frame * f.channels + (f.channels == 2 ? c : 0))];
                    float const got = (c == 0 ? o1 : o2)[at];
                    if (mode == vok::kSampleSinc) {
                        ASSERT_NEAR(got, want, 1e-6) << k;
                    } else if (mode == vok::kSampleCubic) {
                        ASSERT_EQ(got, 1.125f * want) << k;
                    } else {
                        ASSERT_EQ(got, want) << k;
                    }
                }
            }
            // Then silence (sinc: its taps still reach the last frames, by less than 1e-6).
            float const silence = mode == vok::kSampleSinc ? 1e-6f : 0.0f;
            for (int64_t k = length - 1; k <= end; ++k) {
                ASSERT_LE(std::fabs(o1[size_t(t0 + k)]), silence) << k;
                ASSERT_LE(std::fabs(o2[size_t(t0 + k)]), silence) << k;
            }
            EXPECT_EQ(o1[size_t(t0 + end)], 0.0f);
            // Output 1 starts streaming on the trigger's sample and stops at t0 + end, as the
            // position output does.
            EXPECT_EQ(StreamingAt(host, kOutput1, true), t0);
            EXPECT_EQ(StreamingAt(host, kOutput1, false, t0 + 1), t0 + end);
            EXPECT_EQ(StreamingAt(host, kPositionOut, false, t0 + 1), t0 + end);
            // The position output shows the file read position, a fill ahead.
            int64_t const firstFill = std::min(length, FillFrames(f.channels));
            // At the trigger, the position output already shows region.start plus the first fill
            // (at most 4088 mono or 2040 stereo frames), over the file's frames.
            EXPECT_EQ(host.output(kPositionOut)[size_t(t0)], float(region.start + firstFill) * (1.0f / float(frames)));
            // At the end it shows the region's end over the file's frames.
            EXPECT_EQ(host.output(kPositionOut)[size_t(t0 + end)], float(region.end) * (1.0f / float(frames)));
        }
    }
}

// ---------------------------------------------------------------------------------------
// Steps.

TEST(SamplePlayer, StepsFromPitchAndRates) {
    struct Case {
        float pitch;
        float host;
        int32_t file;
        uint32_t step;
    };
    // Steps count frames per output sample in units of 2^-24, so 16777216 is one frame. Pitch 0.6
    // gives about twice that and 0.4 half. A 48000 Hz file at 44100 gives 16777216 × 48000 / 44100
    // ≈ 18260916. Pitch 1.2, non-finite or huge pitches, and host rate 0 all give step 0.
    Case const cases[] = {
        {0.5f, 44100.0f, 44100, 16777216u}, {0.5f, 48000.0f, 48000, 16777216u},
        {0.5f, 88200.0f, 88200, 16777216u}, {0.5f, 96000.0f, 96000, 16777216u},
        {0.6f, 44100.0f, 44100, 33554436u}, {0.4f, 44100.0f, 44100, 8388608u},
        {0.5f, 44100.0f, 48000, 18260916u}, {1.2f, 44100.0f, 44100, 0u},
        {kNaN, 44100.0f, 44100, 0u},        {kInf, 44100.0f, 44100, 0u},
        {-kInf, 44100.0f, 44100, 0u},       {-1e30f, 44100.0f, 44100, 0u},
        {1e30f, 44100.0f, 44100, 0u},       {0.5f, 0.0f, 44100, 0u},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::to_string(c.pitch) + " " + std::to_string(c.host) + " " + std::to_string(c.file));
        EXPECT_EQ(vok::SampleStep(c.pitch, c.host, c.file), c.step);
    }
    // Just below the largest step: more than 2^31 - 2^24, so fraction + step passes 2^31.
    EXPECT_GT(vok::SampleStep(1.1995f, 44100.0f, 44100), 0x7F000000u);
}

TEST(SamplePlayer, AStreamingPitchStepsAsTheFixedOne) {
    vokt::TempDir dir;
    std::string const path = dir.file("index.wav");
    ASSERT_TRUE(vokt::WriteWithSndfile(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 48000, vokt::IndexSignal(30000, 1)));
    // Two players on the same 48000 Hz file, with the host at the default 44100.
    PlayerRun fixed(path, {.interpolation = vok::kSampleLinear, .pitch = 0.6f});
    // This one's pitch is streamed: 0.6 for the first 3000 samples, then falling by 1e-5 per
    // sample.
    PlayerRun streaming(path, {.interpolation = vok::kSampleLinear, .pitch = 0.6f});
    // The same value, streamed; then a glide that both take at its own samples.
    streaming.host.streamAudio(kPitch, [](int64_t t) { return t < 3000 ? 0.6f : 0.6f - float(t - 3000) * 1e-5f; }, 0);
    fixed.host.setAudio(kTriggerA, 1.0f, 10);
    streaming.host.setAudio(kTriggerA, 1.0f, 10);
    fixed.host.run(3000);
    streaming.host.run(6000);
    EXPECT_EQ(Module(streaming.host)->Step(), vok::SampleStep(0.6f, 44100.0f, 48000));
    // Up to sample 3000 the streamed pitch equals the fixed one, so the outputs must match bit for
    // bit.
    for (size_t i = 0; i < 3000; ++i) ASSERT_EQ(streaming.host.output(kOutput1)[i], fixed.host.output(kOutput1)[i]) << i;
    EXPECT_TRUE(AllFinite(streaming.host.output(kOutput1)));
}

TEST(SamplePlayer, PitchSweepToTheLargestStepStaysInsideTheBuffer) {
    vokt::TempDir dir;
    std::string const path = dir.file("noise.wav");
    ASSERT_TRUE(vokt::WriteWithSndfile(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, vokt::IndexSignal(400000, 2)));
    for (int32_t mode : kModes) {
        for (bool loop : {false, true}) {
            SCOPED_TRACE(std::to_string(mode) + (loop ? " loop" : ""));
            PlayerRun run(path, {.interpolation = mode, .loop = loop});
            DspHost& host = run.host;
            // The ramp runs from just below to just above 1.2, where SampleStep gives 0, so the
            // step goes from its largest values to 0 within the run.
            host.streamAudio(kPitch, vokt::Ramp(1.1989f, 1.2001f, 0, 3000), 0);
            host.setAudio(kTriggerA, 1.0f, 10);
            host.run(3000);
            // Every sample must be finite and within ±1.2 through the whole sweep.
            for (float v : host.output(kOutput1)) ASSERT_TRUE(std::isfinite(v) && std::fabs(v) <= 1.2f) << v;
            for (float v : host.output(kOutput2)) ASSERT_TRUE(std::isfinite(v) && std::fabs(v) <= 1.2f) << v;
        }
    }
}

// ---------------------------------------------------------------------------------------
// Quality against the exact sine at each output's read position.

// 10 log10(signal energy / error energy).
double Snr(std::vector<double> const& exact, std::vector<double> const& got) {
    // Sums signal and error energy over exact's length; got must be at least as long.
    double s = 0.0, e = 0.0;
    for (size_t i = 0; i < exact.size(); ++i) {
        s += exact[i] * exact[i];
        e += (got[i] - exact[i]) * (got[i] - exact[i]);
    }
    return 10.0 * std::log10(s / e);
}

// The SNR of a signal against the best sine of a known frequency (least squares in amplitude,
// phase and offset): for outputs whose delay is not known exactly.
double SineFitSnr(std::vector<float> const& y, double frequency, double rate) {
    // Accumulates the sums of the normal equations for y ≈ a·sin + b·cos at the known frequency.
    double sss = 0, scc = 0, ssc = 0, sys = 0, syc = 0;
    for (size_t i = 0; i < y.size(); ++i) {
        double const w = 2.0 * M_PI * frequency * double(i) / rate;
        double const s = std::sin(w), c = std::cos(w);
        sss += s * s, scc += c * c, ssc += s * c, sys += y[i] * s, syc += y[i] * c;
    }
    double const det = sss * scc - ssc * ssc;
    // Cramer's rule on that 2×2 system gives a and b.
    double const a = (sys * scc - syc * ssc) / det, b = (syc * sss - sys * ssc) / det;
    std::vector<double> fit(y.size()), got(y.begin(), y.end());
    for (size_t i = 0; i < y.size(); ++i) {
        double const w = 2.0 * M_PI * frequency * double(i) / rate;
        fit[i] = a * std::sin(w) + b * std::cos(w);
    }
    return Snr(fit, got);
}

TEST(SamplePlayer, InterpolationQualityAgainstTheExactSine) {
    vokt::TempDir dir;
    // The file is at 48000 and the host at 44100, so the step is not a whole number of frames.
    double const fileRate = 48000.0, hostRate = 44100.0, amplitude = 0.5;
    int64_t const frames = 48000;
    struct Case {
        double frequency;
        double snr[4];  // none, linear, cubic, sinc; a negative value: at least its magnitude
    };
    Case const cases[] = {{10000.0, {2.8, 16.4, 26.6, 49.8}}, {1000.0, {22.5, 56.1, -85.0, 71.2}}};
    for (Case const& c : cases) {
        std::string const path = dir.file("sine" + std::to_string(int(c.frequency)) + ".wav");
        std::vector<float> const file = vokt::SineSignal(frames, 1, c.frequency, fileRate, amplitude);
        ASSERT_TRUE(vokt::WriteWithSndfile(path, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, int32_t(fileRate), file));
        uint32_t const step = vok::SampleStep(0.5f, float(hostRate), int32_t(fileRate));
        // 18260916 / 2^24 ≈ 1.0884 frames per output sample.
        ASSERT_EQ(step, 18260916u);
        // 4800 is 0.1 of the 48000 frames, the region start that .start = 0.1 sets.
        int64_t const start = 4800, count = 20000;
        double measured[4] = {};
        for (int32_t mode : kModes) {
            PlayerRun run(path, {.interpolation = mode, .start = 0.1f, .hostRate = float(hostRate)});
            DspHost& host = run.host;
            host.setAudio(kTriggerA, 1.0f, 0);
            host.run(count + 16);
            std::vector<double> exact, got;
            // The first 16 outputs are left out of the measure.
            for (int64_t k = 16; k < count; ++k) {
                // Output k reads frame start + (k + 1)·step / 2^24, where the + 1 is the skipped
                // first frame. For k = 0 this is 4801.088.
                double const position = double(start) + double(k + 1) * double(step) / 16777216.0;
                exact.push_back(amplitude * std::sin(2.0 * M_PI * c.frequency * position / fileRate));
                double const v = host.output(kOutput1)[size_t(k)];
                // Cubic output is divided by its 1.125 gain before comparing.
                got.push_back(mode == vok::kSampleCubic ? v / 1.125 : v);
            }
            // measured is indexed by the mode value itself.
            measured[mode] = Snr(exact, got);
        }
        // libsamplerate on the same file at the same ratio, beside (a sine fit: its delay differs).
        double peers[2] = {};
        int const peerTypes[2] = {SRC_LINEAR, SRC_SINC_FASTEST};
        for (int i = 0; i < 2; ++i) {
            // libsamplerate gets count + 64 frames from the same start, with room for as many
            // outputs; the ratio 44100 / 48000 downsamples.
            std::vector<float> in(file.begin() + start, file.begin() + start + count + 64), out(size_t(count + 64));
            SRC_DATA data{};
            data.data_in = in.data();
            data.input_frames = long(in.size());
            data.data_out = out.data();
            data.output_frames = long(out.size());
            data.src_ratio = hostRate / fileRate;
            ASSERT_EQ(src_simple(&data, peerTypes[i], 1), 0);
            out.resize(size_t(data.output_frames_gen));
            // 200 samples are dropped at each end of libsamplerate's output before the sine fit.
            std::vector<float> const middle(out.begin() + 200, out.end() - 200);
            peers[i] = SineFitSnr(middle, c.frequency, hostRate);
        }
        std::printf("[ sample player ] %5.0f Hz: none %.1f, linear %.1f, cubic %.1f, sinc %.1f dB; "
                    "libsamplerate linear %.1f, sinc fastest %.1f dB\n",
                    c.frequency, measured[0], measured[1], measured[2], measured[3], peers[0], peers[1]);
        for (int32_t mode : kModes) {
            SCOPED_TRACE(std::to_string(c.frequency) + " Hz, mode " + std::to_string(mode));
            // A negative entry is only a floor (1 kHz cubic must reach at least 85 dB); the others
            // must land within 1 dB.
            if (c.snr[mode] < 0) {
                EXPECT_GE(measured[mode], -c.snr[mode]);
            } else {
                EXPECT_NEAR(measured[mode], c.snr[mode], 1.0);
            }
        }
        if (c.frequency == 1000.0) {
            // At 1 kHz, cubic must measure above sinc.
            EXPECT_GT(measured[vok::kSampleCubic], measured[vok::kSampleSinc]);
        }
    }
}

// ---------------------------------------------------------------------------------------
// Loops and reverse.

TEST(SamplePlayer, LoopsRepeatTheRegionExactly) {
    vokt::TempDir dir;
    int64_t const frames = 30000;
    struct Case {
        int32_t channels;
        int64_t start;
        int64_t length;
        bool reverse;
    };
    // The cases include loops of one and seven frames, regions of exactly one fill (4088 mono from
    // 0, 2040 stereo), and reversed loops.
    Case const cases[] = {
        {1, 1000, 100, false}, {2, 1000, 100, false}, {1, 3000, 5000, false}, {2, 2500, 5000, false},
        {1, 2000, 1, false},   {2, 2000, 7, false},   {1, 1000, 100, true},   {2, 3000, 5000, true},
        {2, 2000, 1, true},    {1, 0, 4088, false},   {2, 0, 2040, true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::to_string(c.channels) + " ch, " + std::to_string(c.start) + "+" + std::to_string(c.length) +
                     (c.reverse ? " reverse" : ""));
        std::string const path = dir.file("loop" + std::to_string(c.channels) + ".wav");
        ASSERT_TRUE(vokt::WriteWithSndfile(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, c.channels, 44100,
                                           vokt::IndexSignal(frames, c.channels)));
        // Points that land on the frames wanted.
        float const startPoint = float(c.start) / float(frames);
        float const endPoint = float(c.start + c.length) / float(frames);
        vok::SampleRegion const region = vok::SampleRegionOf(startPoint, endPoint, frames);
        // The region must match the wanted frames exactly, or the expected frames below would be
        // off.
        ASSERT_EQ(region.start, c.start);
        ASSERT_EQ(region.end, c.start + c.length);
        for (int32_t mode : {vok::kSampleNone, vok::kSampleLinear}) {
            PlayerRun run(path, {.interpolation = mode, .start = startPoint, .end = endPoint,
                                             .loop = true, .reverse = c.reverse, .blockSize = 53});
            DspHost& host = run.host;
            host.setAudio(kReset, 1.0f, 5);  // puts a reversed loop at its end
            host.setAudio(kTriggerA, 1.0f, 9);
            // At least ten turns and at least 12000 samples, so even short loops span several
            // fills.
            int64_t const samples = std::max<int64_t>(10 * c.length, 12000);
            host.run(9 + samples);
            for (int64_t k = 0; k < samples; ++k) {
                // For start 1000 and length 100 forward: k = 0 gives 1001, k = 98 gives 1099, and
                // k = 99 gives turn 0, frame 1000. Reversed: k = 0 gives 1098 and k = 99 gives
                // 1099.
                int64_t const turn = (k + 1) % c.length;
                int64_t const frame = c.reverse ? c.start + c.length - 1 - turn : c.start + turn;
                // Output 2 reads the file's last channel, which for a mono file is channel 0.
                ASSERT_EQ(host.output(kOutput1)[size_t(9 + k)], vokt::IndexSample(frame, 0)) << k;
                ASSERT_EQ(host.output(kOutput2)[size_t(9 + k)], vokt::IndexSample(frame, c.channels - 1)) << k;
            }
            // The trigger is never released, so output 1 is still streaming after every sample.
            EXPECT_TRUE(host.isStreaming(kOutput1));
        }
    }
}

TEST(SamplePlayer, SincLoopOfWholeCyclesHasNoLargerErrorAtTheWraps) {
    vokt::TempDir dir;
    std::string const path = dir.file("cycles.wav");
    // A 1000 Hz sine at 48000 Hz, so one cycle is 48 frames.
    double const rate = 48000.0, period = 48.0, amplitude = 0.5;
    ASSERT_TRUE(vokt::WriteWithSndfile(path, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, int32_t(rate),
                                       vokt::SineSignal(48000, 1, rate / period, rate, amplitude)));
    int64_t const start = 4800, length = 480;  // ten cycles
    PlayerRun run(path, {.interpolation = vok::kSampleSinc, .pitch = 0.53f, .start = 0.1f,
                                     .end = float(start + length) / 48000.0f, .loop = true, .hostRate = float(rate)});
    DspHost& host = run.host;
    host.setAudio(kTriggerA, 1.0f, 0);
    int64_t const count = 40000;
    host.run(count);
    uint32_t const step = vok::SampleStep(0.53f, float(rate), int32_t(rate));
    double nearWraps = 0.0, elsewhere = 0.0;
    uint64_t total = 0;
    for (int64_t k = 0; k < count; ++k) {
        // total gains one step per output, so the first output sits one step past the start,
        // matching the skipped first frame.
        total += step;
        // The offset within the loop, in frames. The loop holds whole cycles, so the exact sine is
        // continuous across each wrap.
        double const offset = std::fmod(double(total) / 16777216.0, double(length));
        double const exact = amplitude * std::sin(2.0 * M_PI * offset / period);
        double const error = std::fabs(host.output(kOutput1)[size_t(k)] - exact);
        // Within 4 frames of either end of the loop counts as near a wrap.
        bool const nearWrap = offset < 4.0 || offset > double(length) - 4.0;
        if (k < 8) continue;  // the silent history of the first fill
        (nearWrap ? nearWraps : elsewhere) = std::max(nearWrap ? nearWraps : elsewhere, error);
    }
    // Some error must fall near the wraps, at most 5% above the largest elsewhere, and the error
    // elsewhere must stay below 1e-3.
    EXPECT_GT(nearWraps, 0.0);
    EXPECT_LE(nearWraps, elsewhere * 1.05);
    EXPECT_LT(elsewhere, 1e-3);
}

TEST(SamplePlayer, OneShotsForwardAndBackwardThenSleep) {
    vokt::TempDir dir;
    int64_t const frames = 20000;
    for (int32_t channels : {1, 2}) {
        std::string const path = dir.file("shot" + std::to_string(channels) + ".wav");
        // 24-bit files, one and two channels, 20000 frames each.
        ASSERT_TRUE(vokt::WriteWithSndfile(path, SF_FORMAT_WAV | SF_FORMAT_PCM_24, channels, 44100,
                                           vokt::IndexSignal(frames, channels)));
        struct Case {
            int64_t start, length;
            bool reverse;
        };
        // 100 frames; a whole fill; one frame; the file's last frames.
        Case const cases[] = {{5000, 100, false}, {5000, 100, true}, {0, FillFrames(channels), false},
                              {300, 1, false},    {300, 1, true},    {frames - 10, 10, true}};
        for (Case const& c : cases) {
            SCOPED_TRACE(std::to_string(channels) + " ch, " + std::to_string(c.start) + "+" +
                         std::to_string(c.length) + (c.reverse ? " reverse" : ""));
            float const startPoint = float(c.start) / float(frames);
            float const endPoint = float(c.start + c.length) / float(frames);
            PlayerRun run(path, {.start = startPoint, .end = endPoint, .reverse = c.reverse});
            DspHost& host = run.host;
            // A reset at 3 comes before trigger B at 20; for reversed cases it places the read
            // position at the region's end.
            host.setAudio(kReset, 1.0f, 3);
            host.setAudio(kTriggerB, 1.0f, 20);
            // Runs three 4096-sample spans past the trigger, beyond the end of every case.
            host.run(20 + 3 * 4096);
            auto const& o1 = host.output(kOutput1);
            auto const& o2 = host.output(kOutput2);
            // The trigger skips the fill's first frame: start + 1 ... end - 1, or end - 2 ... start.
            for (int64_t k = 0; k + 1 < c.length; ++k) {
                // Reversed 5000 + 100 plays 5098 down to 5000; forward plays 5001 up to 5099.
                int64_t const frame = c.reverse ? c.start + c.length - 2 - k : c.start + 1 + k;
                ASSERT_EQ(o1[size_t(20 + k)], vokt::IndexSample(frame, 0)) << k;
                ASSERT_EQ(o2[size_t(20 + k)], vokt::IndexSample(frame, channels - 1)) << k;
            }
            int64_t const end = EndSample(c.length, channels);
            // For a length of 1 no frame plays, and silence is checked from the trigger on.
            for (int64_t k = std::max<int64_t>(c.length - 1, 0); k <= end; ++k) ASSERT_EQ(o1[size_t(20 + k)], 0.0f) << k;
            EXPECT_EQ(StreamingAt(host, kOutput1, true, 20), 20);
            // Output 2 stops at 20 + end; for 100 mono frames that is 20 + 4083.
            EXPECT_EQ(StreamingAt(host, kOutput2, false, 21), 20 + end);
            EXPECT_FALSE(host.isStreaming(kOutput1));
            EXPECT_TRUE(host.asleep());
            // The read position stays at the region's far end: a trigger without a reset plays
            // nothing.
            EXPECT_EQ(Module(host)->ReadPosition(), c.reverse ? c.start : c.start + c.length);
            // B is dropped, then raised 10 samples later for a fresh edge. With no reset between,
            // nothing streams.
            host.setAudio(kTriggerB, 0.0f);
            host.setAudio(kTriggerB, 1.0f, host.now() + 10);
            host.run(3000);
            EXPECT_EQ(StreamingAt(host, kOutput1, true, 21), -1);
        }
    }
}

// ---------------------------------------------------------------------------------------
// Transport.

TEST(SamplePlayer, Transport) {
    vokt::TempDir dir;
    int64_t const frames = 20000;
    std::string const mono = dir.file("index.wav");
    ASSERT_TRUE(vokt::WriteWithSndfile(mono, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, vokt::IndexSignal(frames, 1)));
    std::string const stereo = dir.file("index2.aiff");
    ASSERT_TRUE(vokt::WriteWithSndfile(stereo, SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 2, 44100, vokt::IndexSignal(frames, 2)));
    // Maps output 1's sample back to the file frame it came from.
    auto frameAt = [](DspHost const& host, int64_t t) { return vokt::FrameOfSample(host.output(kOutput1)[size_t(t)]); };

    struct Case {
        char const* what;
        std::string const* file;
        Settings setup;
        std::function<void(DspHost&)> drive;   // scheduled after the set-up, then run
        int64_t samples;
        std::function<void(DspHost&)> check;
    };
    Case const cases[] = {
        {"start after end gives one frame", &mono, {.start = 0.8f, .end = 0.2f},
         [](DspHost&) {}, 10,
         [](DspHost& h) {
             // Start 0.8 and end 0.2 of 20000 frames: the region is the one frame at 16000.
             EXPECT_EQ(Module(h)->Region().start, 16000);
             EXPECT_EQ(Module(h)->Region().end, 16001);
         }},
        {"reset and trigger at one sample rewind first", &mono, {.start = 0.25f},
         [](DspHost& h) {
             h.setAudio(kTriggerA, 1.0f, 100);  // plays from frame 0 (the position before any rewind)
             h.setAudio(kTriggerA, 0.0f, 600);
             h.setAudio(kReset, 1.0f, 1000);
             h.setAudio(kTriggerA, 1.0f, 1000);
         },
         1100,
         [&](DspHost& h) {
             EXPECT_EQ(frameAt(h, 100), 5001);  // the trigger limits the position into the region
             // Reset and trigger on the same sample rewind first, so play starts at 5001 again; 50
             // samples later it is at 5051.
             EXPECT_EQ(frameAt(h, 1000), 5001);
             EXPECT_EQ(frameAt(h, 1050), 5051);
         }},
        {"rewind mode 1 goes to the position input", &mono, {.rewindMode = Player::kRewindToPosition},
         [](DspHost& h) {
             // Position 0.5 of 20000 is frame 10000. The reset at 60 rewinds there, and the
             // trigger at 70 plays 10001.
             h.setAudio(kPosition, 0.5f, 50);
             h.setAudio(kReset, 1.0f, 60);
             h.setAudio(kTriggerA, 1.0f, 70);
         },
         200,
         [&](DspHost& h) {
             EXPECT_EQ(frameAt(h, 70), 10001);
             // The idle position output showed the rewind.
             EXPECT_NEAR(h.output(kPositionOut)[60], 0.5f, 1e-6);
         }},
        {"position beyond 0..1 is limited", &mono, {},
         [](DspHost& h) { h.setAudio(kPosition, 1.7f, 50); },
         100, [](DspHost& h) { EXPECT_EQ(Module(h)->ReadPosition(), 20000); }},
        {"negative position is 0", &mono, {},
         [](DspHost& h) {
             // The position is first 0.3, then −0.2, so the result 0 comes from the limit and not
             // from the starting value.
             h.setAudio(kPosition, 0.3f, 20);
             h.setAudio(kPosition, -0.2f, 50);
         },
         100, [](DspHost& h) { EXPECT_EQ(Module(h)->ReadPosition(), 0); }},
        {"loop repeats only while held, then one-shot plays to the end", &mono,
         {.start = 0.5f, .end = 0.505f, .loop = true},
         [](DspHost& h) {
             // The region 10000 to 10100 is looped while A is high for 250 samples.
             h.setAudio(kTriggerA, 1.0f, 10);
             h.setAudio(kTriggerA, 0.0f, 10 + 250);
         },
         20000,
         [&](DspHost& h) {
             EXPECT_EQ(frameAt(h, 10 + 99), 10000);  // wrapped: 100-frame region
             // One turn after the wrap, output is at 10001 again.
             EXPECT_EQ(frameAt(h, 10 + 100), 10001);
             // Released: the buffer's turns play out, then the region's end ends play.
             EXPECT_FALSE(h.isStreaming(kOutput1));
             EXPECT_TRUE(h.asleep());
         }},
        {"gate mode stops at the first low sample", &mono, {.playMode = Player::kGateMode},
         [](DspHost& h) {
             // A rises at 10 and B at 200. A's fall at 300 does not stop play while B is high; B
             // at −1 reads low and stops output on sample 333.
             h.setAudio(kTriggerA, 1.0f, 10);
             h.setAudio(kTriggerB, 1.0f, 200);
             h.setAudio(kTriggerA, 0.0f, 300);
             h.setAudio(kTriggerB, -1.0f, 333);
         },
         1000,
         [&](DspHost& h) {
             // 132 samples after B's rise at 200: B restarted at 4089, one past the first mono
             // fill of 4088.
             EXPECT_EQ(frameAt(h, 332), 4088 + 1 + 132);  // B's rise went on from the read position
             EXPECT_EQ(h.output(kOutput1)[333], 0.0f);
             EXPECT_EQ(StreamingAt(h, kOutput1, false, 11), 333);
         }},
        {"gate mode with a loop stops at once too", &mono,
         {.start = 0.5f, .end = 0.5001f, .loop = true, .playMode = Player::kGateMode},
         [](DspHost& h) {
             h.setAudio(kTriggerA, 1.0f, 10);
             // A falls at 5000, and output must stop on that sample, not at the loop's end.
             h.setAudio(kTriggerA, 0.0f, 5000);
         },
         6000, [&](DspHost& h) { EXPECT_EQ(StreamingAt(h, kOutput1, false, 11), 5000); }},
        {"reverse rewinds to the end and keeps the channels", &stereo, {.start = 0.5f, .end = 0.6f, .reverse = true},
         [](DspHost& h) {
             // The region is 10000 to 12000 of the stereo file; the reset puts the position at its
             // end.
             h.setAudio(kReset, 1.0f, 10);
             h.setAudio(kTriggerA, 1.0f, 20);
         },
         100,
         [&](DspHost& h) {
             // The trigger plays end − 2 = 11998 first, and output 2 carries channel 1 of that
             // same frame.
             EXPECT_EQ(frameAt(h, 20), 11998);
             EXPECT_EQ(h.output(kOutput2)[20], vokt::IndexSample(11998, 1));
         }},
        {"same file again silences until the next trigger", &mono, {},
         [&](DspHost& h) {
             h.setAudio(kTriggerA, 1.0f, 10);
             // Setting the same file at 500 stops output 1 on that sample.
             h.set(kFileName, vokt::Wide(mono), 500);
             h.setAudio(kTriggerA, 0.0f, 900);
             // A is released at 900 and raised again at 1000 for a fresh edge.
             h.setAudio(kTriggerA, 1.0f, 1000);
         },
         1100,
         [&](DspHost& h) {
             EXPECT_EQ(h.output(kOutput1)[600], 0.0f);
             EXPECT_EQ(StreamingAt(h, kOutput1, false, 11), 500);
             EXPECT_EQ(frameAt(h, 1000), 4089);  // goes on after the frames it had read
         }},
        {"no file: silent and asleep", &mono, {},
         [](DspHost& h) {
             // An empty file name at 5, before any trigger.
             h.set(kFileName, std::wstring(), 5);
             h.setAudio(kTriggerA, 1.0f, 10);
         },
         2000,
         [](DspHost& h) {
             EXPECT_FALSE(Module(h)->Loaded());
             EXPECT_EQ(h.output(kOutput1)[1000], 0.0f);
             EXPECT_TRUE(h.asleep());
         }},
        {"interpolation changes at the next trigger", &mono, {.interpolation = vok::kSampleCubic},
         [](DspHost& h) {
             // Cubic is in force at the trigger at 10. Output 25 is 15 samples later: frame 16, at
             // 1.125.
             h.setAudio(kTriggerA, 1.0f, 10);
             // None, set at 20, applies only from the trigger at 40. Output 45 is frame 4088 + 1 +
             // 5, without the 1.125 factor.
             h.set(kInterpolation, vok::kSampleNone, 20);
             h.setAudio(kTriggerA, 0.0f, 30);
             h.setAudio(kTriggerA, 1.0f, 40);
         },
         50,
         [](DspHost& h) {
             EXPECT_EQ(h.output(kOutput1)[25], 1.125f * vokt::IndexSample(16, 0));
             EXPECT_EQ(h.output(kOutput1)[45], vokt::IndexSample(4088 + 6, 0));
         }},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        PlayerRun run(*c.file, c.setup);
        DspHost& host = run.host;
        c.drive(host);
        host.run(c.samples);
        c.check(host);
    }
}

TEST(SamplePlayer, AClockOnTriggerAAloneRetriggersOnEveryEdge) {
    vokt::TempDir dir;
    std::string const path = dir.file("short.wav");
    ASSERT_TRUE(vokt::WriteWithSndfile(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, vokt::IndexSignal(3000, 1)));
    PlayerRun run(path, {});
    DspHost& host = run.host;
    // Half a second high, half low, with a reset on the same clock; B never moves.
    auto clock = [](int64_t t) { return (t % 22050) < 11025 ? 1.0f : 0.0f; };
    // The clock has a period of 22050 samples and is high for the first 11025 of each.
    host.streamAudio(kTriggerA, clock, 0);
    // The reset on the same clock rewinds at each rise. The 3000-frame one-shot ends (EndSample
    // gives 4083) well inside the high half, so each rise is a separate start.
    host.streamAudio(kReset, clock, 0);
    host.run(10 * 44100);
    int edges = 0;
    for (auto const& change : host.streaming(kOutput1)) {
        if (!change.streaming) continue;
        // Every start must fall on a rising edge, a multiple of 22050.
        EXPECT_EQ(change.time % 22050, 0) << change.time;
        ++edges;
    }
    // 10 × 44100 = 441000 samples make 20 clock periods, so 20 starts.
    EXPECT_EQ(edges, 20);
    // At the last rise, 19 × 22050, the first output is frame 1, the frame after the rewound
    // start.
    EXPECT_EQ(vokt::FrameOfSample(host.output(kOutput1)[size_t(19 * 22050)]), 1);
}

// ---------------------------------------------------------------------------------------
// Broken files and hostile values.

TEST(SamplePlayer, BrokenAndRefusedFilesLeaveItSilent) {
    vokt::TempDir dir;
    std::vector<uint8_t> const pcm(40, 0x11);
    // A valid image cut to 30 bytes.
    std::vector<uint8_t> truncated = vokt::simpleWav(1, 1, 44100, 16, pcm);
    truncated.resize(30);
    struct Case {
        char const* name;
        std::vector<uint8_t> image;
    };
    // Each image here must be refused: no data, a 0 Hz rate, an AIFF with no channels, AIFF bytes
    // under a .wav name, the three.wav and .au images, plain bytes, and a cut image.
    Case const cases[] = {
        {"empty.wav", vokt::simpleWav(1, 1, 44100, 16, {})},
        {"zerohz.wav", vokt::simpleWav(1, 1, 0, 16, pcm)},
        {"nochannels.aiff", vokt::form(vokt::BeBytes().chunk("COMM", vokt::commBody(0, 10, 16, 44100))
                                           .chunk("SSND", vokt::ssndBody(pcm)))},
        {"aiffdata.wav", vokt::form(vokt::BeBytes().chunk("COMM", vokt::commBody(1, 20, 16, 44100))
                                        .chunk("SSND", vokt::ssndBody(pcm)))},
        {"three.wav", vokt::simpleWav(1, 3, 44100, 16, std::vector<uint8_t>(60, 0x22))},
        {"sound.au", vokt::auImage(true, 24, 40, 3, 44100, 1, pcm)},
        {"text.txt", pcm},
        {"truncated.wav", truncated},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::string const path = dir.file(c.name);
        vokt::writeFile(path, c.image);
        // Reversed with a reset, so the rewind-to-end path also meets a file that did not load.
        PlayerRun run(path, {.reverse = true});
        DspHost& host = run.host;
        host.setAudio(kReset, 1.0f, 10);
        host.setAudio(kTriggerA, 1.0f, 20);
        host.run(2000);
        EXPECT_FALSE(Module(host)->Loaded());
        EXPECT_EQ(StreamingAt(host, kOutput1, true), -1);
        // Output 1 must be silent from the trigger on.
        for (size_t i = 20; i < 2000; ++i) ASSERT_EQ(host.output(kOutput1)[i], 0.0f) << i;
        EXPECT_TRUE(host.asleep());
    }
    // A file that plays, for contrast.
    std::string const good = dir.file("good.wav");
    // The same builder with the same PCM and a proper rate loads, so each refusal above comes from
    // what that case changed.
    vokt::writeFile(good, vokt::simpleWav(1, 1, 44100, 16, pcm));
    PlayerRun run(good, {});
    DspHost& host = run.host;
    host.run(10);
    EXPECT_TRUE(Module(host)->Loaded());
}

TEST(SamplePlayer, RegionsPastTheFileEndEndPlay) {
    vokt::TempDir dir;
    std::string const path = dir.file("index.wav");
    ASSERT_TRUE(vokt::WriteWithSndfile(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, vokt::IndexSignal(1000, 2)));
    // Start 1: a region of the one frame after the file's end. Forward, reversed from a reset,
    // and looped: every fill of it brings nothing.
    for (Settings s : {Settings{.start = 1.0f}, Settings{.start = 1.0f, .reverse = true}, Settings{.start = 1.0f, .end = 1.0f},
                    Settings{.start = 1.0f, .loop = true}, Settings{.start = 1.0f, .loop = true, .reverse = true}}) {
        // In a 1000-frame file, start 1.0 gives the region 1000 to 1001, also with end 1.0, as
        // checked below.
        SCOPED_TRACE(std::string(s.loop ? "loop " : "") + (s.reverse ? "reverse" : "forward"));
        PlayerRun run(path, s);
        DspHost& host = run.host;
        host.setAudio(kReset, 1.0f, 10);
        host.setAudio(kTriggerA, 1.0f, 20);
        host.run(5000);
        EXPECT_EQ(Module(host)->Region().start, 1000);
        EXPECT_EQ(Module(host)->Region().end, 1001);
        EXPECT_EQ(StreamingAt(host, kOutput1, true), -1);
        EXPECT_TRUE(host.asleep());
        // The output is checked from the trigger at 20, and the position output from the reset at
        // 10.
        EXPECT_TRUE(AllFinite(host.output(kOutput1), 20));
        EXPECT_TRUE(AllFinite(host.output(kPositionOut), 10));
    }
}

TEST(SamplePlayer, HostileValuesOnEveryAudioInputKeepTheOutputsFinite) {
    vokt::TempDir dir;
    std::string const path = dir.file("f.wav");
    std::vector<float> signal = vokt::SineSignal(30000, 2, 440.0, 44100.0);
    // A float file may hold anything: NaN, infinities and huge values play as finite samples.
    signal[202] = kNaN, signal[403] = kInf, signal[605] = -3e38f, signal[1000] = 1e30f;
    // The stereo data is interleaved: 202 is frame 101 left, 403 frame 201 right, 605 frame 302
    // right, and 1000 frame 500 left.
    ASSERT_TRUE(vokt::WriteWithSndfile(path, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 44100, signal));
    // All seven audio inputs get the same treatment.
    int32_t const inputs[] = {kTriggerA, kTriggerB, kReset, kPosition, kStart, kEnd, kPitch};
    float const values[] = {kNaN, kInf, -kInf, 1e30f, -1e30f};
    for (int32_t mode : kModes) {
        for (bool loop : {false, true}) {
            SCOPED_TRACE(std::to_string(mode) + (loop ? " loop" : ""));
            // A block size of 37 puts the scheduled events at varied points within blocks.
            PlayerRun run(path, {.interpolation = mode, .loop = loop, .blockSize = 37});
            DspHost& host = run.host;
            host.setAudio(kTriggerA, 1.0f, 5);
            // For each pin, each hostile value holds for 400 samples. A B pulse from +7 to +50 and
            // a reset pulse from +60 to +70 start and rewind play while it is in force.
            int64_t t = 100;
            for (int32_t pin : inputs) {
                for (float v : values) {
                    host.setAudio(pin, v, t);
                    host.setAudio(kTriggerB, 1.0f, t + 7);
                    host.setAudio(kTriggerB, 0.0f, t + 50);
                    host.setAudio(kReset, 1.0f, t + 60);
                    host.setAudio(kReset, 0.0f, t + 70);
                    t += 400;
                }
                // Then a stream cycling NaN, 1e30 and −inf sample by sample for 400 samples.
                host.streamAudio(pin, [](int64_t i) { return i % 3 == 0 ? kNaN : (i % 3 == 1 ? 1e30f : -kInf); }, t);
                t += 400;
                // Then the pin returns to a usable value (End 1, Pitch 0.5, the others 0), and A
                // retriggers before the next pin.
                host.setAudio(pin, pin == kEnd ? 1.0f : (pin == kPitch ? 0.5f : 0.0f), t);
                host.setAudio(kTriggerA, 1.0f, t + 1);
                t += 400;
            }
            // t ends at 100 + 7 × 2800 = 19700; 2000 more samples follow.
            host.run(t + 2000);
            EXPECT_TRUE(AllFinite(host.output(kOutput1), 5));
            EXPECT_TRUE(AllFinite(host.output(kOutput2), 5));
            EXPECT_TRUE(AllFinite(host.output(kPositionOut), 5));
        }
    }
}

TEST(SamplePlayer, SincTableRowsSumToOne) {
    // Each row is an array of taps, and each row must sum to 1 within 1e-6.
    vok::SampleSincRow const* table = vok::SampleSincTable();
    for (int32_t r = 0; r < vok::kSampleSincRows; ++r) {
        double sum = 0.0;
        for (float v : table[r]) sum += v;
        EXPECT_NEAR(sum, 1.0, 1e-6) << r;
    }
    // Row 0 has a 1 at tap 3.
    EXPECT_NEAR(table[0][3], 1.0f, 1e-6);
    // Row 32's taps 1 to 7 equal row 0's taps 0 to 6, a shift by one tap.
    for (size_t j = 1; j < 8; ++j) EXPECT_EQ(table[32][j], table[0][j - 1]);
    // Repeated calls return the same table.
    EXPECT_EQ(table, vok::SampleSincTable());
}

}  // namespace
