/*
 * Computes SemFilter2Pole's coefficients and runs its stages in series. open() takes one reference
 * to the per-rate table from a process-wide registry, and the destructor gives it back.
 * onSetPins() turns the pins into frequency coefficient, damping and limit and picks a routine.
 * Each routine works on local copies of the states and coefficients and writes them back, so the
 * next block and onSetPins() start from them. doCheck() may later switch to the routine that holds
 * a settled output.
 */
#include "modules/sound/state_variable_filter.h"

#include <algorithm>
#include <cmath>

#include "foundation/numeric.h"

namespace vok {

namespace {

float FrequencyEntry(int32_t i, float sampleRate) {
    // i = 0 is 27.5 Hz, four octaves under 440, and each 51.2 entries add an octave. At 44100 Hz,
    // i = 256 gives 880 Hz and a coefficient of 880 x 2 pi / 44100, about 0.1254.
    float const hz = 440.0f * std::exp2(10.0f * float(i) / 512.0f - 4.0f);
    return std::min(0.5f * sampleRate, hz) * kFilterTwoPi / sampleRate;
}

float LimitEntry(int32_t i) {
    float const x = float(i);
    // At i = 511 the sum is 6.528 + 4.599 + 7.8 = 18.93, so the entry is about 1.89.
    return (2.5e-5f * x * x + 0.009f * x + 7.8f) * 0.1f;
}

}  // namespace

void FillStateVariableTables(float sampleRate, float* frequency, float* limit) {
    for (int32_t i = 0; i < kFilterTableEntries; ++i) {
        frequency[i] = FrequencyEntry(i, sampleRate);
        limit[i] = LimitEntry(i);
    }
}

float SvfFrequency(float v, int32_t scale, float sampleRate, float const* frequencyTable) {
    if (scale == kFilterScalePitch) {
        int32_t const i = FilterPitchIndex(v);
        // With no table acquired the entry is computed here, so the result does not depend on the
        // table.
        return frequencyTable != nullptr ? frequencyTable[i] : FrequencyEntry(i, sampleRate);
    }
    // The 1e-5 floor keeps the coefficient above zero when the linear scale gives zero or negative
    // Hz.
    return std::max(1e-5f, std::min(0.5f * sampleRate, LinearScaleHz(v, scale)) * kFilterTwoPi / sampleRate);
}

float SvfLimit(float r, float const* limitTable) {
    // Same clamp as SvfDamping, so damping and limit come from one resonance value; NaN counts as
    // 0.
    int32_t const i = FilterPitchIndex(SafeClamp(r, 0.0f, 0.9992f));
    return limitTable != nullptr ? limitTable[i] : LimitEntry(i);
}

}  // namespace vok

namespace {

vok::SharedTableRegistry<SemFilter2Pole::SharedTable>& Registry() {
    // Built once on first use, with the thread-safe initialisation C++ gives function-local
    // statics, and shared by every instance.
    static vok::SharedTableRegistry<SemFilter2Pole::SharedTable> registry;
    return registry;
}

// The largest |first-stage low - output| + |first-stage band| that still counts as settled.
constexpr float kSettled = 1e-6f;

// Whether a type passes a constant input: low-pass and notch do, high-pass and band-pass give 0.
bool PassesConstant(int32_t type) { return type == vok::kSvfLowPass || type == vok::kSvfNotch; }

}  // namespace

SemFilter2Pole::SemFilter2Pole(gmpi::IMpUnknown* host) : MpBase(host) {
    initializePin(kInput, Input);
    initializePin(kType, Type);
    initializePin(kStages, Stages);
    initializePin(kFrequency, Frequency);
    initializePin(kResonance, Resonance);
    initializePin(kOutput, Output);
    initializePin(kScale, Scale);
}

// Gives back the reference open() took; a null table_ (never opened) is passed through as nothing.
SemFilter2Pole::~SemFilter2Pole() { Registry().Release(table_); }

int32_t SemFilter2Pole::SharedTableCount() { return Registry().Count(); }

int32_t SemFilter2Pole::open() {
    sampleRate_ = vok::FilterSampleRate(getHost()->getSampleRate());
    stage_ = {};
    // The null test keeps a repeated open() from taking a reference the destructor never releases.
    if (table_ == nullptr)
        table_ = vok::AcquireRateTable(Registry(), sampleRate_, [](SharedTable& entry) {
            vok::FillStateVariableTables(entry.sampleRate, entry.frequency.data(), entry.limit.data());
        });
    return MpBase::open();
}

void SemFilter2Pole::onSetPins() {
    float const* frequencyTable = table_ != nullptr ? table_->frequency.data() : nullptr;
    float const* limitTable = table_ != nullptr ? table_->limit.data() : nullptr;
    // Values that were not updated keep what the last block wrote back, which after streaming are
    // its last sample's.
    if (Frequency.isUpdated() || Scale.isUpdated())
        frequency_ = vok::SvfFrequency(Frequency.getValue(), Scale, sampleRate_, frequencyTable);
    if (Resonance.isUpdated()) {
        q_ = vok::SvfDamping(Resonance.getValue());
        fmax_ = vok::SvfLimit(Resonance.getValue(), limitTable);
    }
    // The limit applies after either update: a frequency coefficient of 2.0 at resonance 0 (limit
    // 0.78) gives f_ = 0.78.
    f_ = std::min(fmax_, frequency_);
    // 0 .. 3 extra stages give 1 .. 4 stages; a pin value of 7 gives 4.
    stages_ = std::clamp<int32_t>(Stages, 0, kMaxStages - 1) + 1;
    Output.setStreaming(true);
    // Any pin change leaves the held state, since chooseRoutine replaces subProcessStatic.
    static_ = false;
    int32_t const type = Type;
    // Keeping type_ in 0 .. 3 keeps the index into chooseRoutine's tables in range.
    if (type >= kLowPass && type <= kNotch) type_ = type;
    chooseRoutine();
    if (!Input.isStreaming() && !Frequency.isStreaming() && !Resonance.isStreaming()) sleep_.RaiseTo(2);
}

void SemFilter2Pole::chooseRoutine() {
    using Routine = void (SemFilter2Pole::*)(int32_t, int32_t);
    static constexpr Routine kStreaming[] = {&SemFilter2Pole::subProcessLoPass, &SemFilter2Pole::subProcessHiPass,
                                             &SemFilter2Pole::subProcessBandPass, &SemFilter2Pole::subProcessNotch};
    static constexpr Routine kFixed[] = {&SemFilter2Pole::subProcessLoPassFixed, &SemFilter2Pole::subProcessHiPassFixed,
                                         &SemFilter2Pole::subProcessBandPassFixed, &SemFilter2Pole::subProcessNotchFixed};
    // Only streaming frequency or resonance needs per-sample coefficients; a streaming input alone
    // uses the fixed routines.
    bool const streaming = Frequency.isStreaming() || Resonance.isStreaming();
    setSubProcess((streaming ? kStreaming : kFixed)[type_]);
}

template <int32_t kType, int32_t kStages, bool kStreaming>
void SemFilter2Pole::run(int32_t bufferOffset, int32_t count) {
    float const* in = Input.getBuffer() + bufferOffset;
    float const* frequency = Frequency.getBuffer() + bufferOffset;
    float const* resonance = Resonance.getBuffer() + bufferOffset;
    float* out = Output.getBuffer() + bufferOffset;
    float const* frequencyTable = table_ != nullptr ? table_->frequency.data() : nullptr;
    float const* limitTable = table_ != nullptr ? table_->limit.data() : nullptr;
    int32_t const scale = Scale;
    std::array<vok::SvfStage, kMaxStages> stage = stage_;
    float raw = frequency_, fmax = fmax_, q = q_;
    float f = std::min(fmax, raw);
    for (int32_t i = 0; i < count; ++i) {
        if constexpr (kStreaming) {
            raw = vok::SvfFrequency(frequency[i], scale, sampleRate_, frequencyTable);
            q = vok::SvfDamping(resonance[i]);
            fmax = vok::SvfLimit(resonance[i], limitTable);
            f = std::min(fmax, raw);
        }
        float x = in[i];
        for (int32_t s = 0; s < kStages; ++s) x = stage[size_t(s)].template step<kType>(x, f, q);
        out[i] = x;
    }
    stage_ = stage;
    // Written back in the fixed routines too, where they are unchanged.
    frequency_ = raw;
    fmax_ = fmax;
    q_ = q;
    f_ = f;
}

template <int32_t kType, bool kStreaming>
void SemFilter2Pole::filter(int32_t bufferOffset, int32_t sampleFrames) {
    switch (stages_) {
        case 1: run<kType, 1, kStreaming>(bufferOffset, sampleFrames); break;
        case 2: run<kType, 2, kStreaming>(bufferOffset, sampleFrames); break;
        case 3: run<kType, 3, kStreaming>(bufferOffset, sampleFrames); break;
        default: run<kType, 4, kStreaming>(bufferOffset, sampleFrames); break;
    }
    if (sleep_.Due()) doCheck(bufferOffset + sampleFrames - 1);
}

void SemFilter2Pole::subProcessLoPass(int32_t bufferOffset, int32_t sampleFrames) {
    filter<kLowPass, true>(bufferOffset, sampleFrames);
}
void SemFilter2Pole::subProcessHiPass(int32_t bufferOffset, int32_t sampleFrames) {
    filter<kHighPass, true>(bufferOffset, sampleFrames);
}
void SemFilter2Pole::subProcessBandPass(int32_t bufferOffset, int32_t sampleFrames) {
    filter<kBandPass, true>(bufferOffset, sampleFrames);
}
void SemFilter2Pole::subProcessNotch(int32_t bufferOffset, int32_t sampleFrames) {
    filter<kNotch, true>(bufferOffset, sampleFrames);
}
void SemFilter2Pole::subProcessLoPassFixed(int32_t bufferOffset, int32_t sampleFrames) {
    filter<kLowPass, false>(bufferOffset, sampleFrames);
}
void SemFilter2Pole::subProcessHiPassFixed(int32_t bufferOffset, int32_t sampleFrames) {
    filter<kHighPass, false>(bufferOffset, sampleFrames);
}
void SemFilter2Pole::subProcessBandPassFixed(int32_t bufferOffset, int32_t sampleFrames) {
    filter<kBandPass, false>(bufferOffset, sampleFrames);
}
void SemFilter2Pole::subProcessNotchFixed(int32_t bufferOffset, int32_t sampleFrames) {
    filter<kNotch, false>(bufferOffset, sampleFrames);
}

void SemFilter2Pole::subProcessStatic(int32_t bufferOffset, int32_t sampleFrames) {
    float* out = Output.getBuffer() + bufferOffset;
    // doCheck left every low-pass or notch stage holding the input in low, so the last stage's low
    // is the output; high-pass and band-pass hold 0.
    std::fill(out, out + sampleFrames, PassesConstant(type_) ? stage_[size_t(stages_ - 1)].low : 0.0f);
}

// Every few spans: broken states start again from silence; a constant input whose output has
// stopped moving puts every stage in the steady state of that input and holds the output.
void SemFilter2Pole::doCheck(int32_t position) {
    for (int32_t s = 0; s < stages_; ++s) {
        vok::SvfStage& stage = stage_[size_t(s)];
        if (!std::isfinite(stage.low)) stage.low = 0.0f;
        if (!std::isfinite(stage.band)) stage.band = 0.0f;
    }
    vok::RearmFilterCheck(sleep_, Input.isStreaming() || Frequency.isStreaming() || Resonance.isStreaming());
    if (static_ || Input.isStreaming()) return;
    float const y = Output.getBuffer()[position];
    // The first test fits a low-pass-like output; any output repeating over the host block size
    // also counts as settled.
    bool const near = std::fabs(stage_[0].low - y) + std::fabs(stage_[0].band) < kSettled;
    if (!near && !vok::OutputRepeats(Output.getBuffer(), position, getHost()->getBlockSize())) return;
    // A stage holding a constant input has low = that input and band = 0; it passes the input
    // on in low-pass and notch, and 0 in high-pass and band-pass.
    float x = Input.getBuffer()[position];
    for (int32_t s = 0; s < stages_; ++s) {
        stage_[size_t(s)] = vok::SvfStage{x, 0.0f};
        if (!PassesConstant(type_)) x = 0.0f;
    }
    static_ = true;
    setSubProcess(&SemFilter2Pole::subProcessStatic);
    // From this sample on the host is told the output no longer changes.
    Output.setStreaming(false, position);
}
