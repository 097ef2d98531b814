/*
 * Builds the tuner's offset tables at compile time, looks up an offset with each index clamped
 * into its table, and adds that offset to every sample. SemTransportInfo fills its four outputs
 * with the host's transport values scaled by 0.1 on every span. SemTuner recomputes offset_ on
 * each pin update, and subProcess then shifts the pitch buffer by it.
 */
#include "modules/logic/transport_tuner.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vok {

namespace {

constexpr std::array<float, 9> octaves() {
    std::array<float, 9> table{};
    // Volts per octave step: index 0 gives -4, index 4 gives 0, index 8 gives +4.
    for (int32_t i = 0; i < 9; ++i) table[size_t(i)] = float(i - 4);
    return table;
}

constexpr std::array<float, 23> semitones() {
    std::array<float, 23> table{};
    // Twelfths of a volt: index 0 gives -11/12, index 11 gives 0, index 22 gives +11/12.
    for (int32_t i = 0; i < 23; ++i) table[size_t(i)] = float(i - 11) / 12.0f;
    return table;
}

constexpr std::array<float, 101> cents() {
    std::array<float, 101> table{};
    // Steps of 0.00166666 V, computed in double and then narrowed: index 0 gives about -0.0833,
    // index 50 gives 0, index 100 gives about +0.0833.
    for (int32_t i = 0; i < 101; ++i) table[size_t(i)] = float(double(i - 50) * 0.00166666);
    // Four entries of the table as it has always been, a little off the rule.
    table[30] = -0.03333323f;
    // These assignments run after the loop and override its values, so a change to the formula
    // leaves these four entries as they are.
    table[40] = -0.01666666f;
    table[60] = 0.01666666f;
    table[70] = 0.03333323f;
    return table;
}

template <size_t N>
float entry(std::array<float, N> const& table, int32_t index) {
    // An index out of range reads the nearest end: octave 7 reads index 8 (+4), and semitone -3
    // reads index 0.
    return table[size_t(std::clamp<int32_t>(index, 0, int32_t(N) - 1))];
}

}  // namespace

// constinit requires these tables to be built at compile time, so no static initialisation order
// can expose them unfilled.
constinit std::array<float, 9> const kTunerOctaves = octaves();
constinit std::array<float, 23> const kTunerSemi = semitones();
constinit std::array<float, 101> const kTunerCent = cents();

float TunerOffset(int32_t octave, int32_t semitone, int32_t fine) {
    // Example: octave 5 (+1), semitone 11 (0) and fine 50 (0) sum to 1.0 V, so the returned offset
    // is 0.1.
    float volts = entry(kTunerOctaves, octave) + entry(kTunerSemi, semitone) + entry(kTunerCent, fine);
    return volts * 0.1f;
}

void TunerShift(float const* in, float* out, int32_t count, float offset) {
    // The index is shared by both loops: with SSE2 and a count of 10 the vector loop does samples
    // 0..7 and the scalar loop does 8 and 9; a count of 0 or less runs neither.
    int32_t i = 0;
#if defined(__SSE2__)
    // Four samples at a time; each lane is the same single addition (in and out may be one buffer).
    __m128 const c = _mm_set1_ps(offset);
    for (; i + 4 <= count; i += 4) _mm_storeu_ps(out + i, _mm_add_ps(_mm_loadu_ps(in + i), c));
#endif
    for (; i < count; ++i) out[i] = in[i] + offset;
}

}  // namespace vok

// --- SemTransportInfo --------------------------------------------------------------------------

SemTransportInfo::SemTransportInfo(gmpi::IMpUnknown* host) : MpBase(host) {
    initializePin(kHostTempo, HostTempo);
    initializePin(kHostPlaying, HostPlaying);
    initializePin(kHostNumerator, HostNumerator);
    initializePin(kHostDenominator, HostDenominator);
    initializePin(kPlayingOut, PlayingOut);
    initializePin(kTempoOut, TempoOut);
    initializePin(kNumeratorOut, NumeratorOut);
    initializePin(kDenominatorOut, DenominatorOut);
}

// The outputs never stream: each changed input announces a new constant on its output.
void SemTransportInfo::onSetPins() {
    if (HostPlaying.isUpdated()) PlayingOut.setStreaming(false, -1);
    if (HostTempo.isUpdated()) TempoOut.setStreaming(false, -1);
    if (HostNumerator.isUpdated()) NumeratorOut.setStreaming(false, -1);
    if (HostDenominator.isUpdated()) DenominatorOut.setStreaming(false, -1);
    // Even when no input changed, subProcess still refills all four outputs on every span.
    setSubProcess(&SemTransportInfo::subProcess);
}

void SemTransportInfo::subProcess(int32_t bufferOffset, int32_t sampleFrames) {
    float const playing = HostPlaying ? 1.0f : 0.0f;
    // Example: tempo 120 becomes 12.0 and a numerator of 4 becomes 0.4.
    float const tempo = HostTempo * 0.1f;
    float const numerator = float(HostNumerator) * 0.1f;
    float const denominator = float(HostDenominator) * 0.1f;
    std::fill_n(PlayingOut.getBuffer() + bufferOffset, sampleFrames, playing);
    std::fill_n(TempoOut.getBuffer() + bufferOffset, sampleFrames, tempo);
    std::fill_n(NumeratorOut.getBuffer() + bufferOffset, sampleFrames, numerator);
    std::fill_n(DenominatorOut.getBuffer() + bufferOffset, sampleFrames, denominator);
}

// --- SemTuner ----------------------------------------------------------------------------------

SemTuner::SemTuner(gmpi::IMpUnknown* host) : MpBase(host) {
    initializePin(kPitchIn, PitchIn);
    initializePin(kOctave, Octave);
    initializePin(kSemitone, Semitone);
    initializePin(kFine, Fine);
    initializePin(kPitchOut, PitchOut);
}

void SemTuner::onSetPins() {
    // The offset is recomputed on every pin update, whether or not an index changed, and
    // subProcess reads only offset_.
    offset_ = vok::TunerOffset(Octave, Semitone, Fine);
    bool streaming = PitchIn.isStreaming();
    PitchOut.setStreaming(streaming, -1);
    setSleep(!streaming);
    setSubProcess(&SemTuner::subProcess);
}

void SemTuner::subProcess(int32_t bufferOffset, int32_t sampleFrames) {
    vok::TunerShift(PitchIn.getBuffer() + bufferOffset, PitchOut.getBuffer() + bufferOffset, sampleFrames, offset_);
}
