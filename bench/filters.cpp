// The filters and the equaliser per instance at 48 kHz, next to their peers in the same run:
// STK's OnePole and BiQuad (in series for several stages, two for a stereo pair) and the LADSPA
// State Variable Filter (1214, "svf", from swh-plugins). One item is one output sample (a
// stereo frame for the equaliser); "instances" is how many such filters one core keeps running
// in real time. Blocks of 64 and 512 samples, noise in; "Fixed" controls are constant,
// "Streaming" ones glide a little every sample (the peers then recompute their coefficients
// every sample, as the modules do).
//
// BM_*Tail: an impulse, then 10 s of zeros at the highest resonance: with the denormal guard the
// figure stays near the noise figure.
#include <benchmark/benchmark.h>

#include <BiQuad.h>
#include <OnePole.h>
#include <dlfcn.h>
#include <ladspa.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "bench/dsp_driver.h"
#include "bench/peer_ratio.h"
#include "modules/sound/biquad_filter.h"
#include "modules/sound/one_pole_filter.h"
#include "modules/sound/parametric_eq.h"
#include "modules/sound/state_variable_filter.h"

namespace {

using OnePole = SemFilter1Pole;
using Svf = SemFilter2Pole;
using Biquad = SemFilter4Pole;
using Eq = SemParametricEQ;
// Sample rate for every part and peer here; it also turns sample counts into seconds of audio in
// Report and sets the length of the tails.
constexpr float kRate = 48000.0f;
constexpr double kTwoPi = 2.0 * std::numbers::pi;
// The pitch control of about 1 kHz (440 x 2^(10v - 4)), and its frequency.
constexpr float kPitch = 0.5185f;
// Maps a control value to Hz at 1 V per octave around 440 Hz; v = 0.5 gives 440 x 2^1 = 880 Hz,
// and kPitch gives 10 x 0.5185 - 4 = 1.185, 2^1.185 ≈ 2.27, so about 1000 Hz.
double PitchHz(double v) { return 440.0 * std::exp2(10.0 * v - 4.0); }

// Counts the samples of every iteration as items, and the seconds of audio they hold as a rate
// counter; the library divides it by elapsed time, so it reads as seconds of audio per second. For
// example, 1e6 blocks of 512 in one second give 512e6 / 48000 ≈ 10667 instances.
void Report(benchmark::State& state, int64_t samplesPerCall) {
    int64_t const samples = int64_t(state.iterations()) * samplesPerCall;
    state.SetItemsProcessed(samples);
    state.counters["instances"] = benchmark::Counter(double(samples) / double(kRate), benchmark::Counter::kIsRate);
}

// The fixed seed makes the block the same on every run; distinct seeds give distinct channels (the
// stereo cases use 1 and 2).
void Noise(float* block, int32_t n, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    for (int32_t i = 0; i < n; ++i) block[i] = uniform(random);
}

// A slow glide of a control around its centre over one block.
void Glide(float* block, int32_t n, float centre, float depth) {
    // One full sine period spans the block, so the control starts and ends at the centre and peaks
    // at a quarter of it; with n = 64, i = 16 gives centre + depth.
    for (int32_t i = 0; i < n; ++i) block[i] = centre + depth * float(std::sin(kTwoPi * double(i) / double(n)));
}

// ---------------------------------------------------------------------------------------
// Ours, through the driver: inputs stream noise; the listed controls stream a glide.

struct Glides {
    // Pin index of the control on the part.
    int32_t pin;
    // Value the control glides around; it is also the constant the setup stream returns.
    float centre;
    // Peak swing from the centre; 0.01 in pitch units is 0.1 octave, about 933 to 1072 Hz around 1
    // kHz.
    float depth;
};

// Builds the part with its settings, then marks each input and gliding control as streamed. The
// driver's buffers are filled once before timing, with noise or a glide, so every Process call
// reads the same block.
void RunOurs(benchmark::State& state, std::wstring const& id, std::vector<int32_t> const& inputs, int32_t output,
             std::function<void(vok::host::DspHost&)> const& setup, std::vector<Glides> const& streaming = {}) {
    // The block size comes from the Arg(64) / Arg(512) registered in main.
    auto const blockSize = int32_t(state.range(0));
    vokb::DspDriver part(id, {.sampleRate = kRate, .blockSize = blockSize}, [&](vok::host::DspHost& host) {
        setup(host);
        for (int32_t pin : inputs) host.streamAudio(pin, [](int64_t) { return 0.0f; }, 0);
        for (Glides const& g : streaming) host.streamAudio(g.pin, [g](int64_t) { return g.centre; }, 0);
    });
    // When the driver fails, the run is marked skipped and no timing happens.
    if (!part.ok()) return state.SkipWithError("the part could not be made");
    // Seeds 1, 2, ... differ per input, so the equaliser's left and right channels get different
    // noise.
    for (size_t i = 0; i < inputs.size(); ++i) Noise(part.Buffer(inputs[i]), blockSize, unsigned(1 + i));
    for (Glides const& g : streaming) Glide(part.Buffer(g.pin), blockSize, g.centre, g.depth);
    // The output pointer is taken once; reading out[0] through DoNotOptimize keeps Process from
    // being optimised away.
    float const* out = part.Buffer(output);
    for (auto _ : state) {
        part.Process();
        benchmark::DoNotOptimize(out[0]);
        benchmark::ClobberMemory();
    }
    // One iteration is one block of samples.
    Report(state, blockSize);
}

// An impulse, then the zeros of 10 s, per iteration.
void RunOursTail(benchmark::State& state, std::wstring const& id, std::vector<int32_t> const& inputs, int32_t output,
                 std::function<void(vok::host::DspHost&)> const& setup) {
    // Unlike RunOurs, no control glides here: the filter sits at the resonance the setup gives it.
    auto const blockSize = int32_t(state.range(0));
    vokb::DspDriver part(id, {.sampleRate = kRate, .blockSize = blockSize}, [&](vok::host::DspHost& host) {
        setup(host);
        for (int32_t pin : inputs) host.streamAudio(pin, [](int64_t) { return 0.0f; }, 0);
    });
    if (!part.ok()) return state.SkipWithError("the part could not be made");
    float const* out = part.Buffer(output);
    // Integer division: 480000 / 64 = 7500 blocks, 480000 / 512 = 937 blocks (479744 samples, just
    // short of 10 s).
    int64_t const blocks = int64_t(10 * kRate) / blockSize;
    for (auto _ : state) {
        // The impulse sits only in sample 0 of the first block. It is cleared before the other
        // blocks, so they process pure zeros while the filter rings down. State carries over
        // between iterations.
        for (int32_t pin : inputs) part.Buffer(pin)[0] = 1.0f;
        part.Process();
        for (int32_t pin : inputs) part.Buffer(pin)[0] = 0.0f;
        for (int64_t b = 1; b < blocks; ++b) part.Process();
        benchmark::DoNotOptimize(out[0]);
        benchmark::ClobberMemory();
    }
    // Counts exactly the samples processed, blocks x blockSize, not a rounded 10 s.
    Report(state, blocks * blockSize);
}

// One-pole low-pass at about 1 kHz, with the cutoff read on the pitch scale.
auto OnePoleSetup = [](vok::host::DspHost& host) {
    host.set(OnePole::kType, OnePole::kLowPass, 0);
    host.set(OnePole::kScale, OnePole::kPitch, 0);
    host.setAudio(OnePole::kCutoff, kPitch, 0);
};

std::function<void(vok::host::DspHost&)> SvfSetup(int32_t stages, float resonance = 0.5f) {
    return [=](vok::host::DspHost& host) {
        host.set(Svf::kType, Svf::kLowPass, 0);
        // The stages control takes the count less one, so a single stage is set as 0.
        host.set(Svf::kStages, stages - 1, 0);
        host.set(Svf::kScale, Svf::kPitch, 0);
        host.setAudio(Svf::kFrequency, kPitch, 0);
        // Tails pass 1.0 here, the highest resonance; the other runs use 0.5.
        host.setAudio(Svf::kResonance, resonance, 0);
    };
}

std::function<void(vok::host::DspHost&)> BiquadSetup(int32_t stages, float resonance = 0.5f) {
    return [=](vok::host::DspHost& host) {
        host.set(Biquad::kType, Biquad::kLowPass, 0);
        host.set(Biquad::kStages, stages - 1, 0);
        host.set(Biquad::kScale, Biquad::kPitch, 0);
        host.setAudio(Biquad::kFrequency, kPitch, 0);
        host.setAudio(Biquad::kResonance, resonance, 0);
    };
}

// The tail calls this with full gain and a bandwidth of 0.002, the narrowest and longest-ringing
// band of these runs.
std::function<void(vok::host::DspHost&)> EqSetup(float gain = 0.5f, float bandwidth = 0.5f) {
    return [=](vok::host::DspHost& host) {
        host.set(Eq::kOn, true, 0);
        host.set(Eq::kType, Eq::kPeaking, 0);
        host.set(Eq::kScale, Eq::kPitch, 0);
        host.setAudio(Eq::kFrequency, kPitch, 0);
        host.setAudio(Eq::kGain, gain, 0);
        host.setAudio(Eq::kBandwidth, bandwidth, 0);
    };
}

void BM_OnePoleFixed(benchmark::State& state) {
    RunOurs(state, L"VokFilter1Pole", {OnePole::kInput}, OnePole::kOutput, OnePoleSetup);
}
void BM_OnePoleStreaming(benchmark::State& state) {
    // The cutoff glides 0.01 around kPitch in each block.
    RunOurs(state, L"VokFilter1Pole", {OnePole::kInput}, OnePole::kOutput, OnePoleSetup, {{OnePole::kCutoff, kPitch, 0.01f}});
}
void BM_OnePoleTail(benchmark::State& state) {
    RunOursTail(state, L"VokFilter1Pole", {OnePole::kInput}, OnePole::kOutput, OnePoleSetup);
}

template <int kStages>
void BM_SvfFixed(benchmark::State& state) {
    // The stage count is a template argument, so each count is its own registered benchmark.
    RunOurs(state, L"VokFilter2Pole", {Svf::kInput}, Svf::kOutput, SvfSetup(kStages));
}
template <int kStages>
void BM_SvfStreaming(benchmark::State& state) {
    RunOurs(state, L"VokFilter2Pole", {Svf::kInput}, Svf::kOutput, SvfSetup(kStages), {{Svf::kFrequency, kPitch, 0.01f}});
}
template <int kStages>
void BM_SvfTail(benchmark::State& state) {
    // Highest resonance, so the decaying tail lasts longest.
    RunOursTail(state, L"VokFilter2Pole", {Svf::kInput}, Svf::kOutput, SvfSetup(kStages, 1.0f));
}

template <int kStages>
void BM_BiquadFixed(benchmark::State& state) {
    RunOurs(state, L"VokFilter4Pole", {Biquad::kInput}, Biquad::kOutput, BiquadSetup(kStages));
}
template <int kStages>
void BM_BiquadStreaming(benchmark::State& state) {
    RunOurs(state, L"VokFilter4Pole", {Biquad::kInput}, Biquad::kOutput, BiquadSetup(kStages),
            {{Biquad::kFrequency, kPitch, 0.01f}});
}
template <int kStages>
void BM_BiquadTail(benchmark::State& state) {
    RunOursTail(state, L"VokFilter4Pole", {Biquad::kInput}, Biquad::kOutput, BiquadSetup(kStages, 1.0f));
}

// Both channels are fed, but only the left output is watched to keep the work alive.
void BM_EqFixed(benchmark::State& state) {
    RunOurs(state, L"VokParametricEQ", {Eq::kLeftInput, Eq::kRightInput}, Eq::kLeftOutput, EqSetup());
}
void BM_EqStreaming(benchmark::State& state) {
    RunOurs(state, L"VokParametricEQ", {Eq::kLeftInput, Eq::kRightInput}, Eq::kLeftOutput, EqSetup(),
            {{Eq::kFrequency, kPitch, 0.01f}});
}
void BM_EqTail(benchmark::State& state) {
    // Full gain with a very narrow band, so the impulse rings as long as this setup allows.
    RunOursTail(state, L"VokParametricEQ", {Eq::kLeftInput, Eq::kRightInput}, Eq::kLeftOutput, EqSetup(1.0f, 0.002f));
}

// ---------------------------------------------------------------------------------------
// STK: one tick per sample into a float block, as a module would write its output.

void BM_StkOnePoleFixed(benchmark::State& state) {
    auto const blockSize = int32_t(state.range(0));
    std::vector<float> in(static_cast<size_t>(blockSize)), out(static_cast<size_t>(blockSize));
    Noise(in.data(), blockSize, 1);
    // A one-pole low-pass with pole exp(-2π f / fs); at about 1000 Hz that is exp(-0.1309) ≈
    // 0.877.
    stk::OnePole filter(std::exp(-kTwoPi * PitchHz(kPitch) / kRate));
    for (auto _ : state) {
        for (int32_t i = 0; i < blockSize; ++i) out[size_t(i)] = float(filter.tick(in[size_t(i)]));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    Report(state, blockSize);
}

void BM_StkOnePoleStreaming(benchmark::State& state) {
    auto const blockSize = int32_t(state.range(0));
    std::vector<float> in(static_cast<size_t>(blockSize)), out(static_cast<size_t>(blockSize)), cutoff(static_cast<size_t>(blockSize));
    Noise(in.data(), blockSize, 1);
    Glide(cutoff.data(), blockSize, kPitch, 0.01f);
    // Left default-constructed because the pole is set before every tick.
    stk::OnePole filter;
    for (auto _ : state) {
        for (int32_t i = 0; i < blockSize; ++i) {
            // Recomputes the pole every sample, paying for exp2 and exp, as the streaming modules
            // do.
            filter.setPole(std::exp(-kTwoPi * PitchHz(cutoff[size_t(i)]) / kRate));
            out[size_t(i)] = float(filter.tick(in[size_t(i)]));
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    Report(state, blockSize);
}

// The cookbook low-pass at a frequency with Q = 5.25 (resonance 0.5), as STK takes it.
void CookbookLowPass(stk::BiQuad& filter, double hz) {
    // Cookbook low-pass with alpha = sin(w) / (2Q), where 2Q = 10.5. At 1 kHz, w ≈ 0.1309, s ≈
    // 0.1305, c ≈ 0.9914 and alpha ≈ 0.0124.
    double const w = kTwoPi * hz / kRate, s = std::sin(w), c = std::cos(w), alpha = s / 10.5;
    double const a0 = 1.0 + alpha;
    // Every coefficient is divided by a0, so the filter is normalised with a0 = 1; the order is
    // b0, b1, b2, a1, a2.
    filter.setCoefficients((1.0 - c) / 2.0 / a0, (1.0 - c) / a0, (1.0 - c) / 2.0 / a0, -2.0 * c / a0, (1.0 - alpha) / a0);
}

// The cookbook peaking band of gain 9^0.5 and half an octave.
void CookbookPeaking(stk::BiQuad& filter, double hz) {
    double const w = kTwoPi * hz / kRate, s = std::sin(w), c = std::cos(w);
    // A = 3. Alpha follows the cookbook's bandwidth-in-octaves form, with the bandwidth set to
    // 0.5.
    double const A = std::pow(9.0, 0.5), alpha = s * std::sinh(std::numbers::ln2 / 2.0 * 0.5 * w / s);
    double const a0 = 1.0 + alpha / A;
    // b1 and a1 are both -2c/a0, as in the peaking form; only b0, b2 and a2 carry the gain.
    filter.setCoefficients((1.0 + alpha * A) / a0, -2.0 * c / a0, (1.0 - alpha * A) / a0, -2.0 * c / a0,
                           (1.0 - alpha / A) / a0);
}

// kStages biquads in series, all with the same coefficients. When streaming, every stage is
// recomputed every sample before the tick.
template <int kStages, bool kStreaming>
void BM_StkBiQuad(benchmark::State& state) {
    auto const blockSize = int32_t(state.range(0));
    std::vector<float> in(static_cast<size_t>(blockSize)), out(static_cast<size_t>(blockSize)), cutoff(static_cast<size_t>(blockSize));
    Noise(in.data(), blockSize, 1);
    Glide(cutoff.data(), blockSize, kPitch, 0.01f);
    // Each stage keeps its own state, so the chain behaves like cascaded filters.
    std::vector<stk::BiQuad> stages(kStages);
    for (stk::BiQuad& b : stages) CookbookLowPass(b, PitchHz(kPitch));
    for (auto _ : state) {
        for (int32_t i = 0; i < blockSize; ++i) {
            if constexpr (kStreaming) {
                double const hz = PitchHz(cutoff[size_t(i)]);
                for (stk::BiQuad& b : stages) CookbookLowPass(b, hz);
            }
            double x = in[size_t(i)];
            // The sample stays in double through the whole chain and is narrowed to float once, at
            // the output.
            for (stk::BiQuad& b : stages) x = b.tick(x);
            out[size_t(i)] = float(x);
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    Report(state, blockSize);
}

template <bool kStreaming>
void BM_StkStereoEq(benchmark::State& state) {
    auto const blockSize = int32_t(state.range(0));
    std::vector<float> inL(static_cast<size_t>(blockSize)), inR(static_cast<size_t>(blockSize)), outL(static_cast<size_t>(blockSize)),
        outR(static_cast<size_t>(blockSize)), cutoff(static_cast<size_t>(blockSize));
    Noise(inL.data(), blockSize, 1);
    Noise(inR.data(), blockSize, 2);
    Glide(cutoff.data(), blockSize, kPitch, 0.01f);
    // Separate filters per channel keep the left and right histories apart, though their
    // coefficients always match.
    stk::BiQuad left, right;
    CookbookPeaking(left, PitchHz(kPitch));
    CookbookPeaking(right, PitchHz(kPitch));
    for (auto _ : state) {
        for (int32_t i = 0; i < blockSize; ++i) {
            if constexpr (kStreaming) {
                double const hz = PitchHz(cutoff[size_t(i)]);
                CookbookPeaking(left, hz);
                CookbookPeaking(right, hz);
            }
            outL[size_t(i)] = float(left.tick(inL[size_t(i)]));
            outR[size_t(i)] = float(right.tick(inR[size_t(i)]));
        }
        benchmark::DoNotOptimize(outL.data());
        benchmark::DoNotOptimize(outR.data());
        benchmark::ClobberMemory();
    }
    Report(state, blockSize);
}

// ---------------------------------------------------------------------------------------
// The LADSPA State Variable Filter, stages in series (one instance each), low-pass at about
// 1 kHz, fixed controls.

class LadspaSvf {
public:
    // The plugin is loaded from this fixed path; if it is not there, ok() is false and the
    // benchmark is skipped.
    static constexpr char const* kPath = "/usr/lib/ladspa/svf_1214.so";
    // The enumerators 0 to 5 are passed directly as port indices to connect_port.
    enum Port : unsigned long { kIn, kOut, kType, kFrequency, kQ, kResonance };

    explicit LadspaSvf(int stages) {
        // RTLD_NOW resolves all symbols at load, so a broken library fails here rather than during
        // timing.
        library_ = dlopen(kPath, RTLD_NOW);
        if (library_ == nullptr) return;
        auto* entry = reinterpret_cast<LADSPA_Descriptor_Function>(dlsym(library_, "ladspa_descriptor"));
        // Walks the descriptor indices until one has UniqueID 1214 or the function returns null.
        // If nothing matches, descriptor_ ends null; if the entry symbol is missing, it never
        // leaves null.
        for (unsigned long i = 0; entry != nullptr && (descriptor_ = entry(i)) != nullptr; ++i)
            if (descriptor_->UniqueID == 1214) break;
        if (descriptor_ == nullptr) return;
        // One instance per stage, each at the benchmark's sample rate.
        for (int s = 0; s < stages; ++s) {
            LADSPA_Handle h = descriptor_->instantiate(descriptor_, static_cast<unsigned long>(kRate));
            if (h == nullptr) return;
            handles_.push_back(h);
        }
    }
    // Each instance is cleaned up through the descriptor before the library that holds its code is
    // closed.
    ~LadspaSvf() {
        for (LADSPA_Handle h : handles_) descriptor_->cleanup(h);
        if (library_ != nullptr) dlclose(library_);
    }
    LadspaSvf(LadspaSvf const&) = delete;
    LadspaSvf& operator=(LadspaSvf const&) = delete;

    bool ok() const { return descriptor_ != nullptr && !handles_.empty(); }

    // Chains the stages over blocks of n samples from in to out.
    void Connect(float* in, float* out, int32_t n) {
        // One scratch buffer per stage; the last goes unused because that stage writes to out. The
        // plugin keeps these pointers, so between_ must not be resized after Connect.
        between_.assign(handles_.size(), std::vector<float>(size_t(n)));
        for (size_t s = 0; s < handles_.size(); ++s) {
            LADSPA_Handle h = handles_[s];
            descriptor_->connect_port(h, kIn, s == 0 ? in : between_[s - 1].data());
            descriptor_->connect_port(h, kOut, s + 1 == handles_.size() ? out : between_[s].data());
            // Every stage points at the same control members, so all stages share one setting.
            descriptor_->connect_port(h, kType, &type_);
            descriptor_->connect_port(h, kFrequency, &frequency_);
            descriptor_->connect_port(h, kQ, &q_);
            descriptor_->connect_port(h, kResonance, &resonance_);
            // Activation is optional in LADSPA and comes after the ports are connected.
            if (descriptor_->activate != nullptr) descriptor_->activate(h);
        }
    }
    void Run(int32_t n) {
        // Stages run in chain order, so each one reads the buffer the previous stage has just
        // filled in the same call.
        for (LADSPA_Handle h : handles_) descriptor_->run(h, static_cast<unsigned long>(n));
    }

private:
    void* library_ = nullptr;
    LADSPA_Descriptor const* descriptor_ = nullptr;
    std::vector<LADSPA_Handle> handles_;
    std::vector<std::vector<float>> between_;
    float type_ = 1.0f;  // low-pass
    // About 1 kHz, the same frequency our filters and the STK peers use.
    float frequency_ = float(PitchHz(kPitch));
    float q_ = 0.5f;
    float resonance_ = 0.5f;
};

template <int kStages>
void BM_LadspaSvfFixed(benchmark::State& state) {
    auto const blockSize = int32_t(state.range(0));
    // Built inside the benchmark, so every run loads the library and makes its own instances.
    LadspaSvf svf(kStages);
    if (!svf.ok()) return state.SkipWithError("svf_1214.so (swh-plugins) is missing");
    std::vector<float> in(static_cast<size_t>(blockSize)), out(static_cast<size_t>(blockSize));
    Noise(in.data(), blockSize, 1);
    // Ports are connected once; the loop then only calls run on the same in and out blocks.
    svf.Connect(in.data(), out.data(), blockSize);
    for (auto _ : state) {
        svf.Run(blockSize);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    Report(state, blockSize);
}

}  // namespace

// Names read "<filter>/<controls>/<who>/<block>"; the reporter prints the time ours / peer of
// each pair, and the tails against the noise figure of the same filter ("tail" as the peer: a
// ratio of 1 / 1.5 or more keeps the tail within 1.5x of the noise figure).
int main(int argc, char** argv) {
    // Initialize consumes the library's own flags from argc and argv before registration.
    benchmark::Initialize(&argc, argv);
    using Fn = void (*)(benchmark::State&);
    struct Entry {
        char const* name;
        Fn fn;
    };
    // Entries are grouped per filter and controls so each "ours" sits beside the peer or tail it
    // is measured against.
    Entry const entries[] = {
        {"OnePole/Fixed/ours", BM_OnePoleFixed},
        {"OnePole/Fixed/stk", BM_StkOnePoleFixed},
        {"OnePole/Fixed/tail", BM_OnePoleTail},
        {"OnePole/Streaming/ours", BM_OnePoleStreaming},
        {"OnePole/Streaming/stk", BM_StkOnePoleStreaming},
        {"Svf1/Fixed/ours", BM_SvfFixed<1>},
        {"Svf1/Fixed/ladspa", BM_LadspaSvfFixed<1>},
        {"Svf1/Fixed/tail", BM_SvfTail<1>},
        {"Svf4/Fixed/ours", BM_SvfFixed<4>},
        {"Svf4/Fixed/ladspa", BM_LadspaSvfFixed<4>},
        {"Svf4/Fixed/tail", BM_SvfTail<4>},
        {"Svf1/Streaming/ours", BM_SvfStreaming<1>},
        {"Svf4/Streaming/ours", BM_SvfStreaming<4>},
        {"Biquad1/Fixed/ours", BM_BiquadFixed<1>},
        {"Biquad1/Fixed/stk", BM_StkBiQuad<1, false>},
        {"Biquad1/Fixed/tail", BM_BiquadTail<1>},
        {"Biquad4/Fixed/ours", BM_BiquadFixed<4>},
        {"Biquad4/Fixed/stk", BM_StkBiQuad<4, false>},
        {"Biquad4/Fixed/tail", BM_BiquadTail<4>},
        {"Biquad1/Streaming/ours", BM_BiquadStreaming<1>},
        {"Biquad1/Streaming/stk", BM_StkBiQuad<1, true>},
        {"Biquad4/Streaming/ours", BM_BiquadStreaming<4>},
        {"Biquad4/Streaming/stk", BM_StkBiQuad<4, true>},
        {"StereoEq/Fixed/ours", BM_EqFixed},
        {"StereoEq/Fixed/stk", BM_StkStereoEq<false>},
        {"StereoEq/Fixed/tail", BM_EqTail},
        {"StereoEq/Streaming/ours", BM_EqStreaming},
        {"StereoEq/Streaming/stk", BM_StkStereoEq<true>},
    };
    // Every entry runs at blocks of 64 and 512, which reach the benchmarks as state.range(0).
    for (Entry const& e : entries)
        benchmark::RegisterBenchmark(e.name, e.fn)->Arg(64)->Arg(512);
    // These three names are the peer segments used in the entry names above.
    benchpeer::RatioReporter reporter({"stk", "ladspa", "tail"});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
