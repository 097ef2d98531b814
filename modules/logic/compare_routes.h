// The compare modules that route audio or MIDI by the result:
// - SemCompareAudio: compares two audio signals sample by sample and copies TrueAudio where the
//   comparison holds, FalseAudio where it fails and UseFalse is set; while both are constant it
//   copies the input the stored result selects.
// - SemCompareDspAudioOut<In>, SemCompareDspStringAudioOut: the same selection by a comparison of
//   DSP values (float, int, bool; or texts), made whenever an operand or the operator changes.
// - SemCompareDspMidiOut<In>, SemCompareDspStringMidiOut: pass the messages of TrueMidi while the
//   comparison of DSP values holds, those of FalseMidi while it fails and UseFalse is set.
// - SemCompareAudioMidiOut: the same for two audio signals compared a few times a second (Rate,
//   the rate scan); while both are constant, once after every group of pin events.
//
// Audio: an output that selects no input (a failed comparison with UseFalse clear) holds the
// sample it carried last, 0 before it carried any; so does it before the first group of pin
// events. Every routine writes every sample of its span, and an output flagged as not streaming
// is constant.
// MIDI: whenever the route changes (the result, or UseFalse while the result fails) every note
// that went out and has not been ended is ended, last to first, with a note-off of velocity 0
// (CompareMidiRoute). Every kind of message passes; only notes are tracked. Nothing allocates
// once made.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "modules/logic/compare_steps.h"

namespace vok {

// The audio routing modules over their operands' form. Audio operands (SemCompareAudio) select
// sample by sample while either streams.
template <class Operands>
class CompareAudioBody : public Operands {
public:
    enum Pin : int32_t { kTrueAudio = Operands::kOperandCount, kFalseAudio, kUseFalse, kAudioOut, kPinCount };

    explicit CompareAudioBody(gmpi::IMpUnknown* host) : Operands(host) {
        this->initializePin(kTrueAudio, TrueAudio);
        this->initializePin(kFalseAudio, FalseAudio);
        this->initializePin(kUseFalse, UseFalse);
        this->initializePin(kAudioOut, AudioOut);
        this->setSubProcess(&CompareAudioBody::subProcessHold);
    }

    void onSetPins() override {
        bool streaming = false;
        if constexpr (kSampleOperands) streaming = this->A.isStreaming() || this->B.isStreaming();
        this->updateResult();
        bool outputStreams = false;
        if (streaming) {
            if constexpr (kSampleOperands) this->setSubProcess(&CompareAudioBody::subProcessAll);
            outputStreams = true;
        } else if (this->lastResult()) {
            this->setSubProcess(&CompareAudioBody::subProcess1);
            outputStreams = TrueAudio.isStreaming();
        } else if (UseFalse) {
            this->setSubProcess(&CompareAudioBody::subProcess2);
            outputStreams = FalseAudio.isStreaming();
        } else {
            this->setSubProcess(&CompareAudioBody::subProcessHold);
        }
        AudioOut.setStreaming(outputStreams, -1);
        this->setSleep(!outputStreams);
    }

    // Per sample (audio operands): TrueAudio where A relates to B, else FalseAudio with UseFalse
    // set, else the sample written last.
    void subProcessAll(int32_t bufferOffset, int32_t sampleFrames) {
        float* out = AudioOut.getBuffer() + bufferOffset;
        float const* a = this->A.getBuffer() + bufferOffset;
        float const* b = this->B.getBuffer() + bufferOffset;
        float const* t = TrueAudio.getBuffer() + bufferOffset;
        int32_t const op = this->Operator;
        if (UseFalse) {
            SelectSpan(op, a, b, t, FalseAudio.getBuffer() + bufferOffset, out, sampleFrames);
            noteLast(out, sampleFrames);
        } else {
            held_ = HoldSpan(op, a, b, t, out, sampleFrames, held_);
        }
    }
    // Copies TrueAudio.
    void subProcess1(int32_t bufferOffset, int32_t sampleFrames) { copy(TrueAudio, bufferOffset, sampleFrames); }
    // Copies FalseAudio.
    void subProcess2(int32_t bufferOffset, int32_t sampleFrames) { copy(FalseAudio, bufferOffset, sampleFrames); }
    // Holds the sample written last.
    void subProcessHold(int32_t bufferOffset, int32_t sampleFrames) {
        if (sampleFrames > 0) std::fill_n(AudioOut.getBuffer() + bufferOffset, sampleFrames, held_);
    }

    // The sample the output carried last.
    float heldSample() const { return held_; }

private:
    static constexpr bool kSampleOperands = std::is_same_v<Operands, AudioCompareOperands>;

    void copy(AudioInPin const& in, int32_t bufferOffset, int32_t sampleFrames) {
        if (sampleFrames < 1) return;
        float* out = AudioOut.getBuffer() + bufferOffset;
        std::memmove(out, in.getBuffer() + bufferOffset, size_t(sampleFrames) * sizeof(float));
        noteLast(out, sampleFrames);
    }
    void noteLast(float const* out, int32_t sampleFrames) {
        if (sampleFrames > 0) held_ = out[sampleFrames - 1];
    }

    AudioInPin TrueAudio;
    AudioInPin FalseAudio;
    BoolInPin UseFalse;
    AudioOutPin AudioOut;
    float held_ = 0.0f;  // the sample the output carried last
};

// The MIDI routing modules over their operands' form (DSP values).
template <class Operands>
class CompareMidiBody : public Operands {
public:
    enum Pin : int32_t { kTrueMidi = Operands::kOperandCount, kFalseMidi, kUseFalse, kMidiOut, kPinCount };

    explicit CompareMidiBody(gmpi::IMpUnknown* host) : Operands(host) {
        this->initializePin(kTrueMidi, TrueMidi);
        this->initializePin(kFalseMidi, FalseMidi);
        this->initializePin(kUseFalse, UseFalse);
        this->initializePin(kMidiOut, MidiOut);
    }

    void onSetPins() override {
        this->updateResult();
        route_.follow(MidiOut, this->lastResult(), UseFalse, -1);
    }

    void onMidiMessage(int32_t pin, unsigned char const* bytes, int32_t size) override {
        if (pin == kTrueMidi || pin == kFalseMidi)
            route_.offer(MidiOut, pin == kTrueMidi, this->lastResult(), UseFalse, bytes, size);
    }

    HeldNotes const& heldNotes() const { return route_.heldNotes(); }

private:
    MidiInPin TrueMidi;
    MidiInPin FalseMidi;
    BoolInPin UseFalse;
    MidiOutPin MidiOut;
    CompareMidiRoute route_;
};

}  // namespace vok

class SemCompareAudio : public vok::CompareAudioBody<vok::AudioCompareOperands> {
public:
    using vok::CompareAudioBody<vok::AudioCompareOperands>::CompareAudioBody;
};

template <typename In>
class SemCompareDspAudioOut : public vok::CompareAudioBody<vok::TypedCompareOperands<In>> {
public:
    using vok::CompareAudioBody<vok::TypedCompareOperands<In>>::CompareAudioBody;
};

class SemCompareDspStringAudioOut : public vok::CompareAudioBody<vok::TextCompareOperands> {
public:
    using vok::CompareAudioBody<vok::TextCompareOperands>::CompareAudioBody;
};

template <typename In>
class SemCompareDspMidiOut : public vok::CompareMidiBody<vok::TypedCompareOperands<In>> {
public:
    using vok::CompareMidiBody<vok::TypedCompareOperands<In>>::CompareMidiBody;
};

class SemCompareDspStringMidiOut : public vok::CompareMidiBody<vok::TextCompareOperands> {
public:
    using vok::CompareMidiBody<vok::TextCompareOperands>::CompareMidiBody;
};

class SemCompareAudioMidiOut : public vok::AudioCompareOperands {
public:
    enum Pin : int32_t { kTrueMidi = kOperandCount, kFalseMidi, kUseFalse, kRate, kMidiOut, kPinCount };

    explicit SemCompareAudioMidiOut(gmpi::IMpUnknown* host);

    int32_t open() override;
    void onSetPins() override;
    void onMidiMessage(int32_t pin, unsigned char const* bytes, int32_t size) override;
    // The rate scan, with every sample pair of a scanned span compared by onCompare.
    void subProcess(int32_t bufferOffset, int32_t sampleFrames);
    // Stores the result of a against b; a change of the route ends the held notes at the block
    // position.
    void onCompare(int32_t op, float a, float b, int32_t blockPosition);

    vok::HeldNotes const& heldNotes() const { return route_.heldNotes(); }
    vok::RateScan const& rateScan() const { return scan_; }

private:
    MidiInPin TrueMidi;
    MidiInPin FalseMidi;
    BoolInPin UseFalse;
    IntInPin Rate;
    MidiOutPin MidiOut;
    vok::RateScan scan_;
    vok::CompareMidiRoute route_;
};
