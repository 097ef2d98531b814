#include "modules/logic/midi_audio_switches.h"

#include <algorithm>
#include <cstring>

#include "foundation/midimessage.h"
#include "modules/common/switched_pins.h"

namespace {

void copySamples(float* out, float const* in, int32_t count) {
    std::memcpy(out, in, size_t(count) * sizeof(float));
}

}  // namespace

// --- SemSwitchInMidi ---------------------------------------------------------------------------

SemSwitchInMidi::SemSwitchInMidi(gmpi::IMpUnknown* host) : MpBase(host) {
    initializePin(kChoice, Choice);
    initializePin(kOut, Out);
}

int32_t SemSwitchInMidi::open() {
    MpBase::open();
    if (!In) inputCount_ = vok::DeclareSwitchedPins(*this, In, kFirstInput);
    return gmpi::MP_OK;
}

void SemSwitchInMidi::onMidiMessage(int32_t pin, unsigned char const* bytes, int32_t size) {
    if (inputCount_ < 1 || pin < kFirstInput || pin - kFirstInput != vok::SelectedIndex(Choice, inputCount_)) return;
    held_.track(bytes, size);
    Out.send(bytes, size, -1);
}

// Every update of Choice, also one that keeps the input, ends what the old input left sounding.
void SemSwitchInMidi::onSetPins() {
    if (!Choice.isUpdated() || inputCount_ < 1) return;
    held_.endAll(vok::HeldNotes::Order::kListOrder, [this](vok::HeldNote const& note) {
        vok::MidiMessage off = vok::MidiMessage::CreateNoteOff(note.channel, note.note);
        Out.send(off.data, off.size, -1);
    });
}

// --- SemSwitchOutMidi --------------------------------------------------------------------------

SemSwitchOutMidi::SemSwitchOutMidi(gmpi::IMpUnknown* host) : MpBase(host) {
    initializePin(kChoice, Choice);
    initializePin(kIn, In);
}

int32_t SemSwitchOutMidi::open() {
    MpBase::open();
    outputCount_ = vok::SwitchedPinCount(vok::HostPinCount(getHost()), kFirstOutput);
    return gmpi::MP_OK;
}

// A message goes to the output Choice selects now. When that is not where the held notes sound
// (a new Choice value whose onSetPins is still to come), they move there first, so that every held
// note always sounds on one output and its note-off reaches it.
void SemSwitchOutMidi::onMidiMessage(int32_t, unsigned char const* bytes, int32_t size) {
    if (outputCount_ < 1) return;
    int32_t sel = vok::SelectedIndex(Choice, outputCount_);
    if (sel != current_) {
        if (current_ >= 0) moveHeldNotes(current_, sel);
        current_ = sel;
        movedEarly_ = true;
    }
    held_.track(bytes, size);
    setPin(-1, kFirstOutput + current_, size, bytes);
}

// Every update of Choice, also one that keeps the output, ends each held note where it sounded
// and starts it again on the selected output, unless a message already moved them there.
void SemSwitchOutMidi::onSetPins() {
    if (!Choice.isUpdated() || outputCount_ < 1) return;
    bool const moved = movedEarly_;
    movedEarly_ = false;
    int32_t old = current_;
    current_ = vok::SelectedIndex(Choice, outputCount_);
    if (old < 0 || (moved && old == current_)) return;
    moveHeldNotes(old, current_);
}

void SemSwitchOutMidi::moveHeldNotes(int32_t from, int32_t to) {
    held_.forEach([this, from, to](vok::HeldNote const& note) {
        vok::MidiMessage off = vok::MidiMessage::CreateNoteOff(note.channel, note.note);
        setPin(-1, kFirstOutput + from, off.size, off.data);
        vok::MidiMessage on = vok::MidiMessage::CreateNoteOn(note.channel, note.note, note.velocity);
        setPin(-1, kFirstOutput + to, on.size, on.data);
    });
}

// --- SemSwitchInAudio --------------------------------------------------------------------------

SemSwitchInAudio::SemSwitchInAudio(gmpi::IMpUnknown* host) : MpBase(host) {
    initializePin(kChoice, Choice);
    initializePin(kOut, Out);
}

int32_t SemSwitchInAudio::open() {
    MpBase::open();
    if (!In) inputCount_ = vok::DeclareSwitchedPins(*this, In, kFirstInput);
    return gmpi::MP_OK;
}

void SemSwitchInAudio::onSetPins() {
    bool streaming = false;
    if (inputCount_ >= 1) {
        if (Choice.isUpdated()) current_ = vok::SelectedIndex(Choice, inputCount_);
        streaming = current_ >= 0 && current_ < inputCount_ && In[size_t(current_)].isStreaming();
    }
    Out.setStreaming(streaming, -1);
    setSleep(!streaming);
    setSubProcess(&SemSwitchInAudio::subProcess);
}

void SemSwitchInAudio::subProcess(int32_t bufferOffset, int32_t sampleFrames) {
    float* out = Out.getBuffer() + bufferOffset;
    if (inputCount_ > 0 && current_ >= 0 && current_ < inputCount_) {
        copySamples(out, In[size_t(current_)].getBuffer() + bufferOffset, sampleFrames);
    } else {
        std::fill_n(out, sampleFrames, 0.0f);
    }
}

// --- SemSwitchOutAudio -------------------------------------------------------------------------

SemSwitchOutAudio::SemSwitchOutAudio(gmpi::IMpUnknown* host) : MpBase(host) {
    initializePin(kChoice, Choice);
    initializePin(kIn, In);
    initializePin(kUseDefault, UseDefault);
    initializePin(kDefault, Default);
}

int32_t SemSwitchOutAudio::open() {
    MpBase::open();
    if (!Out) {
        outputCount_ = vok::DeclareSwitchedPins(*this, Out, kFirstOutput);
        held_ = std::make_unique<Held[]>(size_t(outputCount_));
    }
    return gmpi::MP_OK;
}

void SemSwitchOutAudio::onSetPins() {
    if (outputCount_ < 1) {
        setSleep(!(Default.isStreaming() || In.isStreaming()));
        setSubProcess(&SemSwitchOutAudio::subProcess);
        return;
    }
    if (Choice.isUpdated()) current_ = vok::SelectedIndex(Choice, outputCount_);
    defaultStreams_ = UseDefault && Default.isStreaming();

    if (current_ >= 0) {
        Out[size_t(current_)].setStreaming(In.isStreaming(), -1);
        held_[size_t(current_)].holding = false;
    }
    // No span of this block has run yet when the flag comes at its first sample: the rest of
    // the block then starts with the next block start, which the fill must run through as well.
    int8_t const blockStarts = getBlockPosition() == 0 ? 2 : 1;
    float const defaultValue = Default.getValue(-1);
    for (int32_t k = 0; k < outputCount_; ++k) {
        if (k == current_) continue;
        Out[size_t(k)].setStreaming(defaultStreams_, -1);
        Held& held = held_[size_t(k)];
        held.holding = !defaultStreams_;
        if (held.holding) {
            held.value = UseDefault ? defaultValue : held.last;
            held.blockStarts = blockStarts;
            anyHolding_ = true;
        }
    }
    setSleep(!(defaultStreams_ || In.isStreaming()));
    setSubProcess(&SemSwitchOutAudio::subProcess);
}

void SemSwitchOutAudio::subProcess(int32_t bufferOffset, int32_t sampleFrames) {
    if (outputCount_ < 1 || sampleFrames < 1) return;
    int32_t const lastSample = bufferOffset + sampleFrames - 1;
    if (current_ >= 0) held_[size_t(current_)].last = In.getBuffer()[lastSample];
    if (defaultStreams_) {
        float const* def = Default.getBuffer();
        for (int32_t k = 0; k < outputCount_; ++k) {
            if (k == current_) continue;
            copySamples(Out[size_t(k)].getBuffer() + bufferOffset, def + bufferOffset, sampleFrames);
            held_[size_t(k)].last = def[lastSample];
        }
    } else if (anyHolding_) {
        anyHolding_ = false;
        for (int32_t k = 0; k < outputCount_; ++k) {
            Held& held = held_[size_t(k)];
            if (!held.holding) continue;
            if (bufferOffset == 0 && held.blockStarts-- == 0) {
                held.holding = false;  // two blocks filled: the buffer holds the value throughout
                continue;
            }
            std::fill_n(Out[size_t(k)].getBuffer() + bufferOffset, sampleFrames, held.value);
            held.last = held.value;
            anyHolding_ = true;
        }
    }
    // The selected output last: most blocks do nothing else.
    if (current_ >= 0)
        copySamples(Out[size_t(current_)].getBuffer() + bufferOffset, In.getBuffer() + bufferOffset, sampleFrames);
}
