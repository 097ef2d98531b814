#include "modules/midi/midi_arpeggiator.h"

#include <algorithm>
#include <cstdlib>

namespace vok::midi {

int32_t Arpeggio::up(int32_t x) const {
    for (int32_t i = 1; i < kNotes; ++i) {
        int32_t const y = (x + i) & 127;
        if (pattern[size_t(y)] != 0) return y;
    }
    return x;
}

int32_t Arpeggio::down(int32_t x) const {
    for (int32_t i = 1; i < kNotes; ++i) {
        int32_t const y = (x - i) & 127;
        if (pattern[size_t(y)] != 0) return y;
    }
    return x;
}

void Arpeggio::restart(int32_t mode, int64_t range) {
    bool const fromTop = mode == 1 || mode == 3;
    position = fromTop ? 127 : 0;
    octave = fromTop ? range : 0;
}

int32_t Arpeggio::step(int32_t mode, int64_t range, int32_t randomSteps) {
    int32_t const p = position;
    int32_t q = p;
    switch (mode) {
        case 0:
            q = up(p);
            // Wraps at R or more: a counter left above a lowered R comes back at once.
            if (q <= p) octave = octave >= range ? 0 : octave + 1;
            break;
        case 1:
            q = down(p);
            if (q >= p) octave = octave <= 0 ? range : octave - 1;
            break;
        case 2:
        case 3: {
            // Up-down: direction true rises; down-up: direction true falls.
            bool found = false;
            for (int32_t attempt = 0; attempt < 2 && !found; ++attempt) {
                bool const rising = mode == 2 ? direction : !direction;
                if (rising) {
                    q = up(p);
                    if (q > p) {
                        found = true;
                    } else if (octave < range) {
                        ++octave;
                        found = true;
                    }
                } else {
                    q = down(p);
                    if (q < p) {
                        found = true;
                    } else if (octave > 0) {
                        --octave;
                        found = true;
                    }
                }
                if (!found) direction = !direction;
            }
            if (!found) q = p;
            break;
        }
        case 4: {
            int32_t const k = std::clamp(randomSteps, 1, 8);
            for (int32_t i = 0; i < k; ++i) q = down(q);
            octave = (octave + k) % (range + 1);
            break;
        }
        default:
            break;
    }
    if (pattern[size_t(q)] == 0) {
        restart(mode, range);
        return -1;
    }
    position = q;
    int64_t note = int64_t(q) + 12 * octave;
    if (note > 127) note = 116 + (note - 116) % 12;
    return int32_t(note);
}

}  // namespace vok::midi

using namespace vok::midi;
using vok::MidiMessage;

namespace {

// Controller 64 with its value, from a whole three-byte message.
bool IsSustain(MidiMessage const& m) {
    return m.size >= 3 && m.IsController() && m.data[1] == 64 && m.data[2] < 0x80;
}

}  // namespace

SemMidiArpeggiator::SemMidiArpeggiator(gmpi::IMpUnknown* host) : MpBase(host) {
    initializePin(kMidiIn, MidiIn);
    initializePin(kOn, On);
    initializePin(kChannel, Channel);
    initializePin(kMode, Mode);
    initializePin(kOctaves, Octaves);
    initializePin(kHold, Hold);
    initializePin(kClock, Clock);
    initializePin(kMidiOut, MidiOut);
}

void SemMidiArpeggiator::onSetPins() {
    if (Channel.isUpdated()) {
        int32_t const c = ChannelSetting(Channel);
        if (c != channel_) {
            stopPlayingNote();
            channel_ = c;
        }
    }
    if (Hold.isUpdated()) {
        bool const was = hold_;
        hold_ = Hold;
        if (!hold_) holdPedal_ = 0;
        if (was && !hold_) releaseHeld();
    }
    if (!On) {
        stopPlayingNote();
        setSubProcess(&SemMidiArpeggiator::subProcessNothing);
        setSleep(true);
    } else {
        setSubProcess(&SemMidiArpeggiator::subProcess);
        setSleep(false);
    }
}

void SemMidiArpeggiator::onMidiMessage(int32_t, unsigned char const* bytes, int32_t size) {
    vok::MidiNote const n = vok::ReadMidiNote(bytes, size);
    MidiMessage const m = Wrap(bytes, size);
    bool const sustain = IsSustain(m);
    bool const release = sustain && m.data[2] <= 63;
    // A recorded key's note-off, and the release of the pedal that began the hold, are the
    // arpeggiator's whatever the channel pin says by then.
    bool const ownEnd = (n.isNote && !n.on && keys_.holds(n.channel, n.note)) ||
                        (release && holdPedal_ == m.GetChannel());
    bool const ours = ownEnd || channel_ == 0 || m.IsForChannel(channel_);
    if (ours) {
        if (n.isNote && n.on) {
            if (!keys_.anyDown()) {
                if (hold_) arp_.pattern.fill(0);  // a new chord replaces the held one
                arp_.restart(Mode, OctaveRange(Octaves));
            }
            arp_.pattern[size_t(n.note)] = 1;
            keys_.press(n.channel, n.note);
        } else if (n.isNote) {
            // The note is down while any channel's key holds it: it leaves with its last key.
            keys_.release(n.channel, n.note);
            if (!keys_.down(n.note) && !(hold_ && On)) arp_.pattern[size_t(n.note)] = 0;
        } else if (sustain) {
            bool const was = hold_;
            hold_ = !release;
            holdPedal_ = hold_ ? m.GetChannel() : 0;
            if (was && release) releaseHeld();
        }
    }
    // What passed unchanged is ended unchanged: a note-off whose note-on passed, a release whose
    // press passed.
    bool pass = !(ours && On && (n.isNote || sustain));
    if (n.isNote && !n.on) {
        pass = passed_.takeOff(n.channel, n.note) || pass;
    } else if (sustain) {
        bool& pressed = sustainPassed_[size_t(m.GetChannel() - 1)];
        if (m.data[2] <= 63 && pressed) {
            pass = true;
            pressed = false;
        } else if (pass) {
            pressed = m.data[2] > 63;
        }
    }
    if (!pass) return;
    if (n.isNote && n.on) passed_.passOn(n.channel, n.note);
    MidiOut.send(bytes, size, -1);
}

void SemMidiArpeggiator::subProcess(int32_t bufferOffset, int32_t sampleFrames) {
    float const* clock = Clock.getBuffer() + bufferOffset;
    for (int32_t i = 0; i < sampleFrames; ++i) {
        bool const high = clock[i] > kClockThreshold;
        if (high == clockHigh_) continue;
        clockHigh_ = high;
        nextStep(bufferOffset + i);
    }
}

void SemMidiArpeggiator::nextStep(int32_t position) {
    if (playing_ >= 0) {
        Send(MidiOut, MidiMessage::CreateNoteOff(outputChannel(), playing_), position);
        playing_ = -1;
    }
    if (!clockHigh_) return;
    int32_t const randomSteps = Mode == 4 ? (std::rand() & 7) + 1 : 1;
    int32_t const note = arp_.step(Mode, OctaveRange(Octaves), randomSteps);
    if (note < 0) return;
    playing_ = note;
    Send(MidiOut, MidiMessage::CreateNoteOn(outputChannel(), note, kVelocity), position);
}

void SemMidiArpeggiator::stopPlayingNote() {
    if (playing_ < 0) return;
    Send(MidiOut, MidiMessage::CreateNoteOff(outputChannel(), playing_));
    playing_ = -1;
}

// The notes whose keys are up leave the pattern, each with a note-off while the arpeggiator is
// on. While it is off it plays nothing (and passes everything, so a note-off could end a note
// that passed): they leave without one, and turning it on again arpeggiates only keys that are
// down.
void SemMidiArpeggiator::releaseHeld() {
    for (int32_t n = 0; n < kNotes; ++n) {
        if (arp_.pattern[size_t(n)] == 0 || keys_.down(n)) continue;
        arp_.pattern[size_t(n)] = 0;
        if (On) Send(MidiOut, MidiMessage::CreateNoteOff(outputChannel(), n));
    }
}
