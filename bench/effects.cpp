// The effects beside their peers in the same run: STK's FreeVerb and Echo, and LADSPA plug-ins
// loaded with dlopen (cmt freeverb3, compress_rms, limit_peak; tap_stereo_echo, tap_deesser; swh
// flanger, lfoPhaser, sc4, transient). One item is one sample of one channel (a stereo frame
// counts two), at 48 kHz, blocks of 64 and 512, on steady noise.
//
// Ours: on, every audio control at 0.5, reverb preset 3, echo of 1 s (time mode 1), phaser of 4
// stages, compressor look-ahead 4; "Fixed" holds the controls constant, "Full" streams them (the
// per-sample routine). CompressorPeak runs the largest-square detector.
//
// Denormals*: an impulse, then 50 s of streaming zeros run before the clock starts; the timed
// blocks are the zeros after them, to set beside the Fixed figure on noise. "NoFtz" runs the
// fixed routine directly, outside the process entry that sets flush-to-zero and
// denormals-are-zero, with both modes off.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <ladspa.h>

#include <Echo.h>
#include <FreeVerb.h>
#include <PitShift.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "bench/dsp_driver.h"
#include "modules/sound/compressor.h"
#include "modules/sound/deess.h"
#include "modules/sound/degrade.h"
#include "modules/sound/detune.h"
#include "modules/sound/distortion.h"
#include "modules/sound/echo.h"
#include "modules/sound/flanger.h"
#include "modules/sound/limiter.h"
#include "modules/sound/phaser.h"
#include "modules/sound/reverb.h"
#include "modules/sound/rotary.h"
#include "modules/sound/stereo_imager.h"
#include "modules/sound/transient.h"
#include "modules/sound/unison.h"
#include "modules/sound/vocoder.h"

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace {

constexpr float kRate = 48000.0f;

// Fills a block with noise in [-0.5, 0.5) from a linear congruential step. The seed is spread by a
// multiply first, so seeds 1 and 2 give two different channels that repeat exactly from run to
// run.
void Noise(float* block, int32_t n, uint32_t seed = 1) {
    uint32_t x = seed * 2654435761u + 1u;
    for (int32_t i = 0; i < n; ++i) {
        x = x * 1664525u + 1013904223u;
        // The top 24 bits of the state, 0 .. 2^24 - 1, are shifted down by 2^23 and scaled by 0.5
        // / 2^23. A top value of 0 gives -0.5, and 2^24 - 1 gives just under +0.5.
        block[i] = float(int32_t(x >> 8) - (1 << 23)) * (0.5f / float(1 << 23));
    }
}

// Sets items per iteration times the iteration count. A later call replaces an earlier one, which
// RunOursCounted and the multivoice chorus case rely on.
void Report(benchmark::State& state, int64_t itemsPerIteration) {
    state.SetItemsProcessed(int64_t(state.iterations()) * itemsPerIteration);
}

// ---------------------------------------------------------------------------------------
// Ours.

struct Setup {
    // Factory name of the part, passed straight to DspDriver.
    std::wstring id;
    // Audio input pins. Each gets its own noise block, and their count is the number of items per
    // frame in RunOurs.
    std::vector<int32_t> inputs;
    // Fixed cases hold them as constant audio values. Full cases stream them, and RunOurs fills
    // the driver's own blocks for them with 0.5.
    std::vector<int32_t> controls;  // audio controls, all at 0.5
    // Runs inside the driver's constructor before the first block, so values scheduled at time 0
    // are in place when the part starts.
    std::function<void(vok::host::DspHost&)> values;  // on and the other pins
};

Setup Reverb() {
    using enum SemReverb::Pin;
    // A stereo pair of inputs, so each frame counts two items.
    return {L"VokFxReverb", {kLeft, kRight}, {kRoom, kWidth, kDamping, kPreDelay, kMix, kLevel},
            [](vok::host::DspHost& h) {
                h.set(kOn, true, 0);
                h.set(kSize, 3, 0);
            }};
}
Setup Flanger() {
    using enum SemFlanger::Pin;
    return {L"VokFxFlanger", {kInput}, {kSweep, kDepth, kDelay, kFeedback, kMix, kLevel},
            [](vok::host::DspHost& h) { h.set(kOn, true, 0); }};
}
Setup Echo() {
    using enum SemEcho::Pin;
    // The 1 s maximum and kFromZero mode go with the STK Echo below, whose delay is 48000 samples,
    // 1 s at kRate.
    return {L"VokFxEcho", {kInput}, {kTime, kFeedback, kFilterAmount, kFilterFrequency, kMix, kLevel},
            [](vok::host::DspHost& h) {
                h.set(kOn, true, 0);
                h.set(kMaxTime, 1.0f, 0);
                h.set(kTimeMode, SemEcho::kFromZero, 0);
            }};
}
Setup Phaser() {
    using enum SemPhaser::Pin;
    return {L"VokFxPhaser", {kInput}, {kSweep, kDepth, kCentre, kFeedback, kMix, kLevel},
            [](vok::host::DspHost& h) {
                h.set(kOn, true, 0);
                h.set(kStages, 4, 0);
            }};
}
// One builder for both detectors, so the RMS and largest-square cases differ in the detector value
// alone.
Setup Compressor(int32_t detector) {
    using enum SemCompressor::Pin;
    return {L"VokFxCompressor", {kInput}, {kRatio, kThreshold, kAttack, kRelease, kGain},
            [detector](vok::host::DspHost& h) {
                h.set(kOn, true, 0);
                h.set(kDetector, detector, 0);
                h.set(kLookAhead, 4, 0);
            }};
}
Setup Limiter() {
    using enum SemLimiter::Pin;
    return {L"VokFxLimiter", {kInput}, {kGain, kThreshold, kAttack, kRelease},
            [](vok::host::DspHost& h) {
                h.set(kOn, true, 0);
                // Threshold mode is set at time 0, so it holds for every timed block.
                h.set(kMode, SemLimiter::kThresholdMode, 0);
            }};
}
Setup Deess() {
    using enum SemDeess::Pin;
    return {L"VokFxDeess", {kInput}, {kThreshold, kSplit, kSensitivity, kLevel},
            [](vok::host::DspHost& h) { h.set(kOn, true, 0); }};
}
Setup Transient() {
    using enum SemTransient::Pin;
    return {L"VokFxTransient", {kInput}, {kAttack, kSustain, kAttackRelease, kSustainAttack, kTone, kLevel},
            [](vok::host::DspHost& h) { h.set(kOn, true, 0); }};
}

// The lambda captures s by reference. That holds because DspDriver calls it inside its own
// constructor, before Make returns.
vokb::DspDriver Make(Setup const& s, int32_t blockSize, bool full) {
    return vokb::DspDriver(s.id, {.sampleRate = kRate, .blockSize = blockSize}, [&](vok::host::DspHost& h) {
        s.values(h);
        for (int32_t pin : s.controls) {
            // Full streams each control from a callback, so the part takes its per-sample routine.
            // Fixed sets a constant audio value, so it takes the fixed routine.
            if (full)
                h.streamAudio(pin, [](int64_t) { return 0.5f; }, 0);
            else
                h.setAudio(pin, 0.5f, 0);
        }
        // Inputs are marked as streaming, with zeros for the first block. RunOurs then hands the
        // part noise blocks of its own.
        for (int32_t pin : s.inputs) h.streamAudio(pin, [](int64_t) { return 0.0f; }, 0);
    });
}

void RunOurs(benchmark::State& state, Setup const& s, bool full) {
    auto const block = int32_t(state.range(0));
    vokb::DspDriver d = Make(s, block, full);
    // Skips when the part or its process interface could not be had, or the host logged errors.
    // The timed loop never runs then.
    if (!d.ok()) return state.SkipWithError("the effect could not be made");
    // Buffer hands the part a zero block in place of the host's. The noise overwrites it, seeded k
    // + 1, so a stereo pair gets two different channels.
    for (size_t k = 0; k < s.inputs.size(); ++k) Noise(d.Buffer(s.inputs[k]), block, uint32_t(k + 1));
    if (full)
        for (int32_t pin : s.controls) std::fill_n(d.Buffer(pin), block, 0.5f);
    for (auto _ : state) {
        d.Process();
        // Keeps the part's writes to its output blocks from being treated as dead.
        benchmark::ClobberMemory();
    }
    // One item per sample per input: a stereo effect at block 512 counts 1024 per Process.
    Report(state, int64_t(block) * int64_t(s.inputs.size()));
}

template <class Module>
void RunDenormals(benchmark::State& state, Setup const& s, bool ftz) {
    auto const block = int32_t(state.range(0));
    vokb::DspDriver d = Make(s, block, false);
    if (!d.ok()) return state.SkipWithError("the effect could not be made");
    // The part's own class, so the NoFtz case can call its fixed routine without going through the
    // process entry.
    auto* module = d.Host().module<Module>();
    std::vector<float*> inputs;
    for (int32_t pin : s.inputs) inputs.push_back(d.Buffer(pin));
#if defined(__SSE__)
    // Read after the driver is made, so it holds the driver's flush-to-zero and denormals-are-zero
    // mode.
    unsigned const saved = _mm_getcsr();
    // Clears the flush-to-zero and denormals-are-zero bits of the SSE control register, so the
    // direct calls below pay full cost for denormals.
    if (!ftz) _mm_setcsr(saved & ~0x8040u);
#endif
    auto step = [&] {
        if (ftz)
            d.Process();
        else
            module->subProcessFixed(0, block);
    };
    // A single unit sample on the first input only. Every later sample of every input stays zero.
    inputs[0][0] = 1.0f;  // the impulse
    step();
    inputs[0][0] = 0.0f;
    // The run-in: 50 s at 48 kHz is 2,400,000 samples. That is 37,500 blocks of 64, or 4,687 of
    // 512 because the division truncates, all before the clock starts.
    for (int64_t n = 0; n < int64_t(50.0f * kRate) / block; ++n) step();
    for (auto _ : state) {
        // The timed blocks continue the same zero input, so the tail keeps decaying as the run
        // goes on.
        step();
        benchmark::ClobberMemory();
    }
#if defined(__SSE__)
    // Restores the driver's mode while the driver still exists. The driver's own restore of the
    // thread's earlier mode then comes last.
    _mm_setcsr(saved);
#endif
    Report(state, int64_t(block) * int64_t(s.inputs.size()));
}

// Each effect runs Fixed and Full on the same Setup. Only the way its controls arrive differs.
void BM_ReverbFixed(benchmark::State& s) { RunOurs(s, Reverb(), false); }
void BM_ReverbFull(benchmark::State& s) { RunOurs(s, Reverb(), true); }
void BM_FlangerFixed(benchmark::State& s) { RunOurs(s, Flanger(), false); }
void BM_FlangerFull(benchmark::State& s) { RunOurs(s, Flanger(), true); }
void BM_EchoFixed(benchmark::State& s) { RunOurs(s, Echo(), false); }
void BM_EchoFull(benchmark::State& s) { RunOurs(s, Echo(), true); }
void BM_PhaserFixed(benchmark::State& s) { RunOurs(s, Phaser(), false); }
void BM_PhaserFull(benchmark::State& s) { RunOurs(s, Phaser(), true); }
void BM_CompressorFixed(benchmark::State& s) { RunOurs(s, Compressor(SemCompressor::kRms), false); }
void BM_CompressorFull(benchmark::State& s) { RunOurs(s, Compressor(SemCompressor::kRms), true); }
void BM_CompressorPeakFixed(benchmark::State& s) { RunOurs(s, Compressor(SemCompressor::kLargestSquare), false); }
void BM_CompressorPeakFull(benchmark::State& s) { RunOurs(s, Compressor(SemCompressor::kLargestSquare), true); }
void BM_LimiterFixed(benchmark::State& s) { RunOurs(s, Limiter(), false); }
void BM_LimiterFull(benchmark::State& s) { RunOurs(s, Limiter(), true); }
void BM_DeessFixed(benchmark::State& s) { RunOurs(s, Deess(), false); }
void BM_DeessFull(benchmark::State& s) { RunOurs(s, Deess(), true); }
void BM_TransientFixed(benchmark::State& s) { RunOurs(s, Transient(), false); }
void BM_TransientFull(benchmark::State& s) { RunOurs(s, Transient(), true); }

// The ftz = true cases go through Process. The NoFtz ones call subProcessFixed directly with both
// modes off.
void BM_DenormalsReverb(benchmark::State& s) { RunDenormals<SemReverb>(s, Reverb(), true); }
void BM_DenormalsReverbNoFtz(benchmark::State& s) { RunDenormals<SemReverb>(s, Reverb(), false); }
void BM_DenormalsEcho(benchmark::State& s) { RunDenormals<SemEcho>(s, Echo(), true); }
void BM_DenormalsEchoNoFtz(benchmark::State& s) { RunDenormals<SemEcho>(s, Echo(), false); }
void BM_DenormalsFlanger(benchmark::State& s) { RunDenormals<SemFlanger>(s, Flanger(), true); }
void BM_DenormalsFlangerNoFtz(benchmark::State& s) { RunDenormals<SemFlanger>(s, Flanger(), false); }
void BM_DenormalsPhaser(benchmark::State& s) { RunDenormals<SemPhaser>(s, Phaser(), true); }
void BM_DenormalsPhaserNoFtz(benchmark::State& s) { RunDenormals<SemPhaser>(s, Phaser(), false); }

// ---------------------------------------------------------------------------------------
// STK.

void BM_StkFreeVerb(benchmark::State& state) {
    auto const block = int32_t(state.range(0));
    // STK's sample rate is a global shared by all its objects. It is set before the object is made
    // so the object reads it at construction.
    stk::Stk::setSampleRate(kRate);
    stk::FreeVerb verb;
    // All four controls at 0.5, as ours holds its controls.
    verb.setRoomSize(0.5);
    verb.setDamping(0.5);
    verb.setWidth(0.5);
    verb.setEffectMix(0.5);
    auto const n = static_cast<size_t>(block);
    std::vector<float> inL(n), inR(n), outL(n), outR(n);
    Noise(inL.data(), block, 1);
    Noise(inR.data(), block, 2);
    for (auto _ : state) {
        for (int32_t i = 0; i < block; ++i) {
            // tick takes both channels and returns channel 0. lastOut(1) reads the right channel
            // of that same tick.
            outL[size_t(i)] = float(verb.tick(inL[size_t(i)], inR[size_t(i)], 0));
            outR[size_t(i)] = float(verb.lastOut(1));
        }
        benchmark::ClobberMemory();
    }
    // Two channels per frame, as ours counts its stereo reverb.
    Report(state, 2 * int64_t(block));
}

void BM_StkEcho(benchmark::State& state) {
    auto const block = int32_t(state.range(0));
    stk::Stk::setSampleRate(kRate);
    // The delay line is one sample longer than the 48000-sample delay set next, so the 1 s delay
    // fits within its maximum.
    stk::Echo echo(unsigned(kRate) + 1);
    echo.setDelay(unsigned(kRate));
    echo.setEffectMix(0.5);
    auto const n = static_cast<size_t>(block);
    std::vector<float> in(n), out(n);
    Noise(in.data(), block);
    for (auto _ : state) {
        for (int32_t i = 0; i < block; ++i) out[size_t(i)] = float(echo.tick(in[size_t(i)]));
        benchmark::ClobberMemory();
    }
    // One channel, so one item per sample.
    Report(state, block);
}

// ---------------------------------------------------------------------------------------
// LADSPA plug-ins, through dlopen.

class Plugin {
public:
    // Loads the plug-in, finds the label, instantiates it at kRate and connects every port. Any
    // failure returns early with handle_ null, so ok() is false and the destructor only closes
    // what was opened.
    Plugin(char const* file, char const* label, int32_t block, std::vector<std::pair<char const*, float>> const& settings) {
        std::string const path = std::string("/usr/lib/ladspa/") + file;
        // RTLD_NOW resolves all symbols at load, so an unresolved symbol fails here rather than in
        // the timed loop. RTLD_LOCAL keeps one library's symbols from binding another's.
        library_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (library_ == nullptr) return;
        auto entry = reinterpret_cast<LADSPA_Descriptor_Function>(dlsym(library_, "ladspa_descriptor"));
        if (entry == nullptr) return;
        // Walks the descriptor indices until the label matches or entry returns null. A label that
        // is not in the library leaves descriptor_ null.
        for (unsigned long k = 0; (descriptor_ = entry(k)) != nullptr; ++k)
            if (std::strcmp(descriptor_->Label, label) == 0) break;
        if (descriptor_ == nullptr) return;
        handle_ = descriptor_->instantiate(descriptor_, (unsigned long)kRate);
        if (handle_ == nullptr) return;
        unsigned long const ports = descriptor_->PortCount;
        // Both vectors are sized once, before any port is connected. The plug-in keeps pointers
        // into them, so they must not grow afterwards.
        controls_.assign(ports, 0.0f);
        buffers_.assign(ports, std::vector<float>(size_t(block), 0.0f));
        for (unsigned long p = 0; p < ports; ++p) {
            LADSPA_PortDescriptor const d = descriptor_->PortDescriptors[p];
            if (LADSPA_IS_PORT_CONTROL(d)) {
                // Each control starts at its hinted default. Then every setting whose name is a
                // substring of the port name overwrites it; when several settings match, the last
                // in the list wins.
                controls_[p] = Default(descriptor_->PortRangeHints[p]);
                for (auto const& [name, value] : settings)
                    if (std::strstr(descriptor_->PortNames[p], name) != nullptr) controls_[p] = value;
                descriptor_->connect_port(handle_, p, &controls_[p]);
            } else {
                // Audio input ports get noise seeded 1, 2, ... in port order, and channels_ counts
                // them. Output ports get a zero block of the same size.
                if (LADSPA_IS_PORT_INPUT(d)) Noise(buffers_[p].data(), block, uint32_t(++channels_));
                descriptor_->connect_port(handle_, p, buffers_[p].data());
            }
        }
        // activate is optional in the descriptor, so it is called only when present, and before
        // any run.
        if (descriptor_->activate != nullptr) descriptor_->activate(handle_);
        block_ = block;
    }
    ~Plugin() {
        if (handle_ != nullptr) {
            // Deactivated before cleanup, mirroring the activate that followed connection.
            if (descriptor_->deactivate != nullptr) descriptor_->deactivate(handle_);
            descriptor_->cleanup(handle_);
        }
        if (library_ != nullptr) dlclose(library_);
    }
    Plugin(Plugin const&) = delete;
    Plugin& operator=(Plugin const&) = delete;

    bool ok() const { return handle_ != nullptr; }
    int32_t Channels() const { return channels_; }
    // Processes block_ frames on the buffers connected in the constructor. Nothing refills the
    // inputs between calls.
    void Run() { descriptor_->run(handle_, (unsigned long)block_); }

private:
    // Default value from a port's range hint. Bounds hinted as sample-rate fractions are scaled by
    // kRate, and a logarithmic hint with both bounds positive interpolates in log space.
    static float Default(LADSPA_PortRangeHint const& hint) {
        LADSPA_PortRangeHintDescriptor const h = hint.HintDescriptor;
        float lo = hint.LowerBound, hi = hint.UpperBound;
        if (LADSPA_IS_HINT_SAMPLE_RATE(h)) lo *= kRate, hi *= kRate;
        bool const log = LADSPA_IS_HINT_LOGARITHMIC(h) && lo > 0.0f && hi > 0.0f;
        auto between = [&](float t) {
            // Example: bounds 20 and 20000 at the middle give exp((ln 20 + ln 20000) / 2) =
            // sqrt(400000), about 632, logarithmically. Linearly they give 10010.
            return log ? std::exp(std::log(lo) * (1.0f - t) + std::log(hi) * t) : lo * (1.0f - t) + hi * t;
        };
        switch (h & LADSPA_HINT_DEFAULT_MASK) {
            case LADSPA_HINT_DEFAULT_MINIMUM: return lo;
            case LADSPA_HINT_DEFAULT_LOW: return between(0.25f);
            case LADSPA_HINT_DEFAULT_MIDDLE: return between(0.5f);
            case LADSPA_HINT_DEFAULT_HIGH: return between(0.75f);
            case LADSPA_HINT_DEFAULT_MAXIMUM: return hi;
            case LADSPA_HINT_DEFAULT_1: return 1.0f;
            case LADSPA_HINT_DEFAULT_100: return 100.0f;
            case LADSPA_HINT_DEFAULT_440: return 440.0f;
            // Any other default, or none, gives 0.
            default: return 0.0f;
        }
    }

    void* library_ = nullptr;
    LADSPA_Descriptor const* descriptor_ = nullptr;
    LADSPA_Handle handle_ = nullptr;
    std::vector<float> controls_;
    std::vector<std::vector<float>> buffers_;
    // Number of audio input ports, the channel count RunPlugin multiplies by.
    int32_t channels_ = 0;
    int32_t block_ = 0;
};

void RunPlugin(benchmark::State& state, char const* file, char const* label,
               std::vector<std::pair<char const*, float>> const& settings = {}) {
    auto const block = int32_t(state.range(0));
    Plugin plugin(file, label, block, settings);
    // Skipped with the file and label in the message if the library, its entry point, the label or
    // the instance is missing.
    if (!plugin.ok()) return state.SkipWithError((std::string(file) + " " + label + " could not be loaded").c_str());
    for (auto _ : state) {
        plugin.Run();
        benchmark::ClobberMemory();
    }
    // One item per frame per audio input port of the plug-in.
    Report(state, int64_t(block) * plugin.Channels());
}

void BM_CmtFreeverb3(benchmark::State& s) {
    // Settings match by substring of the port name, so "Room" sets any port whose name contains
    // it.
    RunPlugin(s, "cmt.so", "freeverb3", {{"Room", 0.5f}, {"Damping", 0.5f}, {"Wet", 0.5f}, {"Dry", 0.5f}});
}
void BM_TapStereoEcho(benchmark::State& s) {
    RunPlugin(s, "tap_echo.so", "tap_stereo_echo", {{"Delay", 1000.0f}, {"Feedback", 50.0f}});
}
void BM_SwhFlanger(benchmark::State& s) { RunPlugin(s, "flanger_1191.so", "flanger", {{"Feedback", 0.5f}}); }
void BM_SwhLfoPhaser(benchmark::State& s) { RunPlugin(s, "phasers_1217.so", "lfoPhaser", {{"Feedback", 0.5f}}); }
void BM_CmtCompressRms(benchmark::State& s) { RunPlugin(s, "cmt.so", "compress_rms", {{"Threshold", 0.03f}}); }
void BM_SwhSc4(benchmark::State& s) { RunPlugin(s, "sc4_1882.so", "sc4", {{"Threshold", -30.0f}, {"Ratio", 2.0f}}); }
void BM_CmtLimitPeak(benchmark::State& s) { RunPlugin(s, "cmt.so", "limit_peak", {{"Threshold", 0.1f}}); }
void BM_TapDeesser(benchmark::State& s) { RunPlugin(s, "tap_deesser.so", "tap_deesser", {{"Threshold", -30.0f}}); }
void BM_SwhTransient(benchmark::State& s) { RunPlugin(s, "transient_1206.so", "transient", {{"Attack", 0.5f}}); }


// ---------------------------------------------------------------------------------------
// The second group of effects and their peers: the vocoder beside swh vocoder (same band count;
// one item per input sample, as the peer counts its two inputs), the detuner beside STK's
// PitShift (one per output channel) and tap_pitch, the degrader beside swh decimator and cmt
// lofi, the distortion beside swh foverdrive and tap_tubewarmth, the unison beside swh
// multivoiceChorus (8 voices) and tap_doubler, counted per voice, the rotary speaker beside
// tap_rotspeak (per output channel), and the imager beside a plain 2x2 matrix loop.

Setup Vocoder(int32_t bands) {
    using enum SemVocoder::Pin;
    return {L"VokFxVocoder", {kModulator, kCarrier}, {kBandwidth, kShift, kModulatorLevel, kCarrierLevel, kSpeed, kLevel},
            [bands](vok::host::DspHost& h) { h.set(kBands, bands, 0); }};
}
Setup Detune() {
    using enum SemDetune::Pin;
    return {L"VokFxDetune", {kLeft, kRight}, {kDetune, kWindow, kMix, kLevel},
            [](vok::host::DspHost& h) { h.set(kOn, true, 0); }};
}
Setup Degrade() {
    using enum SemDegrade::Pin;
    return {L"VokFxDegrade", {kInput}, {kLevels, kHold, kClip, kSmoothing, kShape, kGain},
            [](vok::host::DspHost& h) { h.set(kOn, true, 0); }};
}
Setup Distort() {
    using enum SemDistort::Pin;
    return {L"VokFxDistort", {kInput}, {kAmount}, [](vok::host::DspHost& h) { h.set(kOn, true, 0); }};
}
Setup Unison(int32_t voices) {
    using enum SemUnison::Pin;
    return {L"VokFxUnison", {kInput}, {kDetune, kWindow, kMix, kLevel},
            [voices](vok::host::DspHost& h) {
                h.set(kOn, true, 0);
                h.set(kVoices, voices, 0);
            }};
}
Setup Leslie() {
    using enum SemLeslie::Pin;
    return {L"VokFxLeslie", {kInput}, {kDrumWidth, kDrumDepth, kHornWidth, kDoppler, kHornDepth, kCrossover, kLevel},
            [](vok::host::DspHost& h) {
                h.set(kOn, true, 0);
                h.set(kSpeed, int32_t(SemLeslie::kFast), 0);
                // kScale is not in the controls list, so it stays a constant 0.5 audio value in
                // Full runs too.
                h.setAudio(kScale, 0.5f, 0);
            }};
}
Setup Imager() {
    using enum SemImager::Pin;
    return {L"VokFxImager", {kLeft, kRight}, {kSplit, kLowWidth, kHighWidth, kLevel},
            [](vok::host::DspHost& h) {
                h.set(kOn, true, 0);
                // The mode is set at time 0 and is the same for Fixed and Full.
                h.set(kMode, int32_t(SemImager::kBothBands), 0);
            }};
}

// RunOurs, counting itemsPerFrame items for each sample of the block.
void RunOursCounted(benchmark::State& state, Setup const& s, bool full, int64_t itemsPerFrame) {
    // RunOurs counts block times the input pins. The Report after it replaces that count with the
    // given items per frame: 32 per sample at block 512 gives 16384 per Process.
    RunOurs(state, s, full);
    Report(state, state.range(0) * itemsPerFrame);
}

void BM_Vocoder16Fixed(benchmark::State& s) { RunOurs(s, Vocoder(2), false); }
void BM_Vocoder16Full(benchmark::State& s) { RunOurs(s, Vocoder(2), true); }
void BM_Vocoder32Fixed(benchmark::State& s) { RunOurs(s, Vocoder(3), false); }
void BM_Vocoder32Full(benchmark::State& s) { RunOurs(s, Vocoder(3), true); }
void BM_DetuneFixed(benchmark::State& s) { RunOurs(s, Detune(), false); }
void BM_DetuneFull(benchmark::State& s) { RunOurs(s, Detune(), true); }
void BM_DegradeFixed(benchmark::State& s) { RunOurs(s, Degrade(), false); }
void BM_DegradeFull(benchmark::State& s) { RunOurs(s, Degrade(), true); }
void BM_DistortFixed(benchmark::State& s) { RunOurs(s, Distort(), false); }
void BM_DistortFull(benchmark::State& s) { RunOurs(s, Distort(), true); }
void BM_Unison4Fixed(benchmark::State& s) { RunOursCounted(s, Unison(0), false, 4); }
void BM_Unison4Full(benchmark::State& s) { RunOursCounted(s, Unison(0), true, 4); }
void BM_Unison32Fixed(benchmark::State& s) { RunOursCounted(s, Unison(3), false, 32); }
void BM_Unison32Full(benchmark::State& s) { RunOursCounted(s, Unison(3), true, 32); }
// The rotary part has one input but is counted two per frame, one per output channel.
void BM_LeslieFixed(benchmark::State& s) { RunOursCounted(s, Leslie(), false, 2); }
void BM_LeslieFull(benchmark::State& s) { RunOursCounted(s, Leslie(), true, 2); }
void BM_ImagerFixed(benchmark::State& s) { RunOurs(s, Imager(), false); }
void BM_ImagerFull(benchmark::State& s) { RunOurs(s, Imager(), true); }

void BM_StkPitShift(benchmark::State& state) {
    auto const block = int32_t(state.range(0));
    stk::Stk::setSampleRate(kRate);
    stk::PitShift left, right;
    // Left is shifted down and right up by the same ratio, 1.0219, so both channels move the same
    // distance in opposite directions.
    left.setShift(1.0 / 1.0219);
    right.setShift(1.0219);
    left.setEffectMix(1.0);
    right.setEffectMix(1.0);
    auto const n = static_cast<size_t>(block);
    std::vector<float> inL(n), inR(n), outL(n), outR(n);
    Noise(inL.data(), block, 1);
    Noise(inR.data(), block, 2);
    for (auto _ : state) {
        for (int32_t i = 0; i < block; ++i) {
            outL[size_t(i)] = float(left.tick(inL[size_t(i)]));
            outR[size_t(i)] = float(right.tick(inR[size_t(i)]));
        }
        benchmark::ClobberMemory();
    }
    // Two output channels per frame, as the detuner is counted.
    Report(state, 2 * int64_t(block));
}

// A plain 2x2 matrix over the blocks: what the imager adds to it is its two one-pole splits.
void BM_MatrixLoop(benchmark::State& state) {
    auto const block = int32_t(state.range(0));
    auto const n = static_cast<size_t>(block);
    std::vector<float> inL(n), inR(n), outL(n), outR(n);
    Noise(inL.data(), block, 1);
    Noise(inR.data(), block, 2);
    // Each output is 0.75 of its own side plus 0.25 of the other.
    float a = 0.75f, b = 0.25f, c = 0.25f, d = 0.75f;
    for (auto _ : state) {
        // Hides a's value from the compiler on each iteration, so it cannot fold the coefficients
        // or lift the loop out of the timing.
        benchmark::DoNotOptimize(a);
        for (int32_t i = 0; i < block; ++i) {
            float const l = inL[size_t(i)], r = inR[size_t(i)];
            outL[size_t(i)] = a * l + b * r;
            outR[size_t(i)] = c * l + d * r;
        }
        benchmark::ClobberMemory();
    }
    Report(state, 2 * int64_t(block));
}

void BM_SwhVocoder16(benchmark::State& s) {
    RunPlugin(s, "vocoder_1337.so", "vocoder",
              {{"Number of bands", 16.0f}, {"Left/Right", 0.0f}, {"Level", 0.5f}});
}
void BM_TapPitch(benchmark::State& s) { RunPlugin(s, "tap_pitch.so", "tap_pitch", {{"Semitone Shift", 0.375f}}); }
void BM_SwhDecimator(benchmark::State& s) {
    RunPlugin(s, "decimator_1202.so", "decimator", {{"Bit depth", 5.5f}, {"Sample rate", 8000.0f}});
}
void BM_CmtLofi(benchmark::State& s) { RunPlugin(s, "cmt.so", "lofi", {{"Crackling", 50.0f}, {"Overloading", 50.0f}}); }
void BM_SwhFoverdrive(benchmark::State& s) { RunPlugin(s, "foverdrive_1196.so", "foverdrive", {{"Drive", 2.0f}}); }
void BM_TapTubewarmth(benchmark::State& s) { RunPlugin(s, "tap_tubewarmth.so", "tap_tubewarmth"); }
void BM_SwhMultivoiceChorus8(benchmark::State& s) {
    RunPlugin(s, "multivoice_chorus_1201.so", "multivoiceChorus", {{"Number of voices", 8.0f}});
    // Replaces RunPlugin's count of block times input ports with 8 per frame, one per voice, as
    // the unison cases are counted.
    Report(s, s.range(0) * 8);  // per voice
}
void BM_TapDoubler(benchmark::State& s) { RunPlugin(s, "tap_doubler.so", "tap_doubler"); }
void BM_TapRotspeak(benchmark::State& s) {
    RunPlugin(s, "tap_rotspeak.so", "tap_rotspeak", {{"Rotor Frequency", 5.31f}, {"Horn Frequency", 6.4f}});
}
}  // namespace

// Each benchmark runs once at block 64 and once at block 512, read back through state.range(0).
BENCHMARK(BM_ReverbFixed)->Arg(64)->Arg(512);
BENCHMARK(BM_ReverbFull)->Arg(64)->Arg(512);
BENCHMARK(BM_StkFreeVerb)->Arg(64)->Arg(512);
BENCHMARK(BM_CmtFreeverb3)->Arg(64)->Arg(512);
BENCHMARK(BM_EchoFixed)->Arg(64)->Arg(512);
BENCHMARK(BM_EchoFull)->Arg(64)->Arg(512);
BENCHMARK(BM_StkEcho)->Arg(64)->Arg(512);
BENCHMARK(BM_TapStereoEcho)->Arg(64)->Arg(512);
BENCHMARK(BM_FlangerFixed)->Arg(64)->Arg(512);
BENCHMARK(BM_FlangerFull)->Arg(64)->Arg(512);
BENCHMARK(BM_SwhFlanger)->Arg(64)->Arg(512);
BENCHMARK(BM_PhaserFixed)->Arg(64)->Arg(512);
BENCHMARK(BM_PhaserFull)->Arg(64)->Arg(512);
BENCHMARK(BM_SwhLfoPhaser)->Arg(64)->Arg(512);
BENCHMARK(BM_CompressorFixed)->Arg(64)->Arg(512);
BENCHMARK(BM_CompressorFull)->Arg(64)->Arg(512);
BENCHMARK(BM_CompressorPeakFixed)->Arg(64)->Arg(512);
BENCHMARK(BM_CompressorPeakFull)->Arg(64)->Arg(512);
BENCHMARK(BM_CmtCompressRms)->Arg(64)->Arg(512);
BENCHMARK(BM_SwhSc4)->Arg(64)->Arg(512);
BENCHMARK(BM_LimiterFixed)->Arg(64)->Arg(512);
BENCHMARK(BM_LimiterFull)->Arg(64)->Arg(512);
BENCHMARK(BM_CmtLimitPeak)->Arg(64)->Arg(512);
BENCHMARK(BM_DeessFixed)->Arg(64)->Arg(512);
BENCHMARK(BM_DeessFull)->Arg(64)->Arg(512);
BENCHMARK(BM_TapDeesser)->Arg(64)->Arg(512);
BENCHMARK(BM_TransientFixed)->Arg(64)->Arg(512);
BENCHMARK(BM_TransientFull)->Arg(64)->Arg(512);
BENCHMARK(BM_SwhTransient)->Arg(64)->Arg(512);
// Each effect's denormal run through Process sits beside its NoFtz run, at the same blocks.
BENCHMARK(BM_DenormalsReverb)->Arg(64)->Arg(512);
BENCHMARK(BM_DenormalsReverbNoFtz)->Arg(64)->Arg(512);
BENCHMARK(BM_DenormalsEcho)->Arg(64)->Arg(512);
BENCHMARK(BM_DenormalsEchoNoFtz)->Arg(64)->Arg(512);
BENCHMARK(BM_DenormalsFlanger)->Arg(64)->Arg(512);
BENCHMARK(BM_DenormalsFlangerNoFtz)->Arg(64)->Arg(512);
BENCHMARK(BM_DenormalsPhaser)->Arg(64)->Arg(512);
BENCHMARK(BM_DenormalsPhaserNoFtz)->Arg(64)->Arg(512);
BENCHMARK(BM_Vocoder16Fixed)->Arg(64)->Arg(512);
BENCHMARK(BM_Vocoder16Full)->Arg(64)->Arg(512);
BENCHMARK(BM_Vocoder32Fixed)->Arg(64)->Arg(512);
BENCHMARK(BM_Vocoder32Full)->Arg(64)->Arg(512);
BENCHMARK(BM_SwhVocoder16)->Arg(64)->Arg(512);
BENCHMARK(BM_DetuneFixed)->Arg(64)->Arg(512);
BENCHMARK(BM_DetuneFull)->Arg(64)->Arg(512);
BENCHMARK(BM_StkPitShift)->Arg(64)->Arg(512);
BENCHMARK(BM_TapPitch)->Arg(64)->Arg(512);
BENCHMARK(BM_DegradeFixed)->Arg(64)->Arg(512);
BENCHMARK(BM_DegradeFull)->Arg(64)->Arg(512);
BENCHMARK(BM_SwhDecimator)->Arg(64)->Arg(512);
BENCHMARK(BM_CmtLofi)->Arg(64)->Arg(512);
BENCHMARK(BM_DistortFixed)->Arg(64)->Arg(512);
BENCHMARK(BM_DistortFull)->Arg(64)->Arg(512);
BENCHMARK(BM_SwhFoverdrive)->Arg(64)->Arg(512);
BENCHMARK(BM_TapTubewarmth)->Arg(64)->Arg(512);
BENCHMARK(BM_Unison4Fixed)->Arg(64)->Arg(512);
BENCHMARK(BM_Unison4Full)->Arg(64)->Arg(512);
BENCHMARK(BM_Unison32Fixed)->Arg(64)->Arg(512);
BENCHMARK(BM_Unison32Full)->Arg(64)->Arg(512);
BENCHMARK(BM_SwhMultivoiceChorus8)->Arg(64)->Arg(512);
BENCHMARK(BM_TapDoubler)->Arg(64)->Arg(512);
BENCHMARK(BM_LeslieFixed)->Arg(64)->Arg(512);
BENCHMARK(BM_LeslieFull)->Arg(64)->Arg(512);
BENCHMARK(BM_TapRotspeak)->Arg(64)->Arg(512);
BENCHMARK(BM_ImagerFixed)->Arg(64)->Arg(512);
BENCHMARK(BM_ImagerFull)->Arg(64)->Arg(512);
BENCHMARK(BM_MatrixLoop)->Arg(64)->Arg(512);

// Supplies main, which parses the benchmark flags and runs every registration above.
BENCHMARK_MAIN();
