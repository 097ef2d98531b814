// The MIDI and audio switches, each with N switched pins (the host's pin count less the fixed pins,
// read in open):
// - SemSwitchInMidi: passes the messages of the MIDI input Choice selects; every update of
//   Choice ends, with note-offs in the order they started, each note it let through and has not
//   seen ended.
// - SemSwitchOutMidi: sends every message to the output Choice selects (outputs without pin
//   objects, sent by index); every update of Choice moves each held note: a note-off where it
//   sounded, a note-on with its velocity on the newly selected output. A message that comes
//   after a new Choice value but before its onSetPins moves them itself, so that the held notes
//   always sound where their note-offs will go.
// - SemSwitchInAudio: copies the selected input to Out, which streams when that input streams;
//   silent and not streaming until the first update of Choice.
// - SemSwitchOutAudio: copies In to the selected output; the others carry Default while
//   UseDefault is set and Default streams. Any other output is flagged not streaming and holds
//   one value from that position through the rest of the block and the whole next one, then is
//   left alone: Default's value with UseDefault set, else the last sample it carried (0 if it
//   never carried one). So a downstream part never reads a stale or arbitrary sample from an
//   output flagged as constant.
// Nothing allocates once open has run.
#pragma once

#include <cstdint>
#include <memory>

#include "modules/logic/held_notes.h"
#include "platform/gmpi/mp_base.h"

class SemSwitchInMidi : public MpBase {
public:
    // Pins: the selection, the output; MIDI input k follows as pin kFirstInput + k.
    enum Pin : int32_t { kChoice, kOut, kPinCount };
    static constexpr int32_t kFirstInput = kPinCount;

    explicit SemSwitchInMidi(gmpi::IMpUnknown* host);

    int32_t open() override;
    void onSetPins() override;
    void onMidiMessage(int32_t pin, unsigned char const* bytes, int32_t size) override;

    int32_t inputCount() const { return inputCount_; }
    vok::HeldNotes const& heldNotes() const { return held_; }

private:
    IntInPin Choice;
    MidiOutPin Out;
    std::unique_ptr<MidiInPin[]> In;
    int32_t inputCount_ = 0;
    vok::HeldNotes held_;
};

class SemSwitchOutMidi : public MpBase {
public:
    // Pins: the selection, the input; MIDI output k follows as pin kFirstOutput + k.
    enum Pin : int32_t { kChoice, kIn, kPinCount };
    static constexpr int32_t kFirstOutput = kPinCount;

    explicit SemSwitchOutMidi(gmpi::IMpUnknown* host);

    int32_t open() override;
    void onSetPins() override;
    void onMidiMessage(int32_t pin, unsigned char const* bytes, int32_t size) override;

    int32_t outputCount() const { return outputCount_; }
    vok::HeldNotes const& heldNotes() const { return held_; }

private:
    void moveHeldNotes(int32_t from, int32_t to);

    IntInPin Choice;
    MidiInPin In;
    int32_t outputCount_ = 0;
    int32_t current_ = -1;     // the output the held notes sound on
    bool movedEarly_ = false;  // a message followed a new Choice value before onSetPins did
    vok::HeldNotes held_;
};

class SemSwitchInAudio : public MpBase {
public:
    // Pins: the selection, the output; audio input k follows as pin kFirstInput + k.
    enum Pin : int32_t { kChoice, kOut, kPinCount };
    static constexpr int32_t kFirstInput = kPinCount;

    explicit SemSwitchInAudio(gmpi::IMpUnknown* host);

    int32_t open() override;
    void onSetPins() override;
    void subProcess(int32_t bufferOffset, int32_t sampleFrames);

    int32_t inputCount() const { return inputCount_; }

private:
    IntInPin Choice;
    AudioOutPin Out;
    std::unique_ptr<AudioInPin[]> In;
    int32_t inputCount_ = 0;
    int32_t current_ = -1;  // the selected input
};

class SemSwitchOutAudio : public MpBase {
public:
    // Pins: the selection, the input, whether unselected outputs carry the default, the default;
    // audio output k follows as pin kFirstOutput + k.
    enum Pin : int32_t { kChoice, kIn, kUseDefault, kDefault, kPinCount };
    static constexpr int32_t kFirstOutput = kPinCount;

    explicit SemSwitchOutAudio(gmpi::IMpUnknown* host);

    int32_t open() override;
    void onSetPins() override;
    void subProcess(int32_t bufferOffset, int32_t sampleFrames);

    int32_t outputCount() const { return outputCount_; }

private:
    // What an output that is not selected does.
    struct Held {
        float last = 0.0f;       // the last sample written to it
        float value = 0.0f;      // what it holds while holding
        bool holding = false;
        int8_t blockStarts = 0;  // block starts still to fill through
    };

    IntInPin Choice;
    AudioInPin In;
    AudioInPin Default;
    BoolInPin UseDefault;
    std::unique_ptr<AudioOutPin[]> Out;
    std::unique_ptr<Held[]> held_;
    int32_t outputCount_ = 0;
    int32_t current_ = -1;        // the selected output
    bool defaultStreams_ = false; // the others carry the streaming Default
    bool anyHolding_ = false;     // some output is still being filled with its held value
};
