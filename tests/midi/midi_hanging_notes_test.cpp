// Released keys leave nothing behind in the MIDI modules, and held keys are kept: the seeded
// streams of hanging_notes_kit.h (repeated note-ons, one note-off per key, stray note-offs,
// malformed and cut-short notes, disabled periods, notes held on two channels at once) with
// random setting changes, channel pins included, over every MIDI module: after every round, with
// every key released, the pedal up, hold off, the screen keys up and the clock low, nothing may
// still sound and the module acts as a new one; and while keys are held, the module keeps each
// one its rules have not ended: the keyboard sounds its note and shows it down, the chords sound
// its chord, the arpeggiator has it in the pattern, the filter and the splitter keep sounding
// what they passed.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "hanging_notes_kit.h"
#include "modules/midi/midi_arpeggiator.h"
#include "modules/midi/midi_chords.h"
#include "modules/midi/midi_filter.h"
#include "modules/midi/midi_keyboard.h"
#include "modules/midi/midi_tuner.h"

namespace {

using namespace vokt::midi;
using vok::host::DspHost;

// The settings a subject gives its module, with their times, so that its keep check can tell
// which one was in force when a key went down and whether one was given since. The module meets a
// value given at a key's very sample before or after the key (messages reach it before the
// settings of their sample take effect, but a pin it reads in place already holds the new value),
// so the checks pass over what such a value decides.
class SettingLog {
public:
    void clear() { entries_.clear(); }
    void set(DspHost& h, int32_t pin, int value, int64_t t) {
        h.set(pin, value, t);
        entries_.push_back({pin, t, value});
    }
    void set(DspHost& h, int32_t pin, bool value, int64_t t) {
        h.set(pin, value, t);
        entries_.push_back({pin, t, value ? 1 : 0});
    }
    // The last value given before t, or fallback.
    int before(int32_t pin, int64_t t, int fallback) const {
        int value = fallback;
        for (Entry const& e : entries_)
            if (e.pin == pin && e.time < t) value = e.value;
        return value;
    }
    bool givenAt(int32_t pin, int64_t t) const {
        return std::any_of(entries_.begin(), entries_.end(),
                           [&](Entry const& e) { return e.pin == pin && e.time == t; });
    }
    bool givenFrom(int32_t pin, int64_t t) const {
        return std::any_of(entries_.begin(), entries_.end(),
                           [&](Entry const& e) { return e.pin == pin && e.time >= t; });
    }
    bool givenFrom(int32_t pin, int64_t t, int value) const {
        return std::any_of(entries_.begin(), entries_.end(),
                           [&](Entry const& e) { return e.pin == pin && e.time >= t && e.value == value; });
    }

private:
    struct Entry {
        int32_t pin;
        int64_t time;
        int value;
    };
    std::vector<Entry> entries_;
};

// Whether each output that passed a held key's note-on since the key went down still sounds it:
// a module that passes notes unchanged ends a passed note only with its key's note-off.
std::string PassedNotesSound(DspHost const& h, std::vector<int32_t> const& outputs, std::vector<HeldKey> const& keys) {
    for (int32_t pin : outputs) {
        Receiver sounding;
        std::array<int64_t, 16 * 128> lastOn;
        lastOn.fill(-1);
        for (vok::host::PinSend const& send : h.sends(pin)) {
            sounding.take(send.bytes);
            vok::MidiNote const n = vok::ReadMidiNote(send.bytes.data(), int(send.bytes.size()));
            if (n.isNote && n.on) lastOn[size_t((n.channel - 1) * 128 + n.note)] = send.time;
        }
        for (HeldKey const& k : keys) {
            if (lastOn[size_t((k.channel - 1) * 128 + k.note)] < k.since || sounding.on(k.channel, k.note)) continue;
            return Describe(k) + ": its note passed to output " + std::to_string(pin) + " and no longer sounds there";
        }
    }
    return "";
}

// What the keyboard's screen sent, and what it shows: the last key state either way (the part's,
// or the screen's own last blob, which the part does not send back).
class ScreenLog {
public:
    struct Blob {
        int64_t time;
        vok::midi::KeyState keys;
        std::array<bool, 128> held;     // the keys the screen holds itself from then on
        std::array<bool, 128> touched;  // the notes whose keys it pressed or let go
    };

    void send(DspHost& h, Blob const& blob) {
        h.set(SemMidiKeyboardXP::kKeysIn, MpBlob(128, blob.keys.data()), blob.time);
        blobs_.push_back(blob);
    }
    std::array<bool, 128> held() const { return blobs_.empty() ? std::array<bool, 128>{} : blobs_.back().held; }
    vok::midi::KeyState last() const { return blobs_.empty() ? vok::midi::KeyState{} : blobs_.back().keys; }
    // What the screen shows at t, with the host run up to t: the later of the part's last key
    // state before t and the screen's last blob (the blob when both came at one sample: the part
    // answers the messages of a sample before it takes the blob of that sample).
    vok::midi::KeyState shown(DspHost const& h, int64_t t) const {
        vok::midi::KeyState keys{};
        int64_t when = -1;
        for (vok::host::PinSend const& send : h.sends(SemMidiKeyboardXP::kKeysOut)) {
            if (send.time >= t || send.bytes.size() != keys.size()) continue;
            std::copy(send.bytes.begin(), send.bytes.end(), keys.begin());
            when = send.time;
        }
        for (auto it = blobs_.rbegin(); it != blobs_.rend(); ++it) {
            if (it->time > t) continue;
            if (it->time >= when) keys = it->keys;
            break;
        }
        for (uint8_t& key : keys) key = key != 0 ? 1 : 0;
        return keys;
    }
    // Whether the screen held the note when t came, or pressed or let go of it from t on. A blob
    // is made before the messages of its sample reach the part: one that shows a note up lets go
    // of it when a note-on of the note (in noteOns: time and note of every note-on the part sent)
    // left at that sample.
    bool touches(int note, int64_t t, std::set<std::pair<int64_t, int>> const& noteOns) const {
        bool heldThen = false;
        for (Blob const& b : blobs_) {
            if (b.time >= t && b.touched[size_t(note)]) return true;
            if (b.time >= t && b.keys[size_t(note)] == 0 && noteOns.count({b.time, note}) != 0) return true;
            if (b.time < t) heldThen = b.held[size_t(note)];
        }
        return heldThen;
    }

private:
    std::vector<Blob> blobs_;
};

// A channel pin value: mostly -1 .. 15, now and then one no list offers.
int ChannelPin(Random& r) {
    static int const kOdd[] = {-5, 16, 99, INT_MIN, INT_MAX};
    return Chance(r, 90) ? Pick(r, -1, 15) : kOdd[Pick(r, 0, 4)];
}

// The arpeggiator's clock for the probe: six rising edges of period 8, ending low.
std::vector<float> ProbeClock() {
    std::vector<float> clock;
    for (int edge = 0; edge < 6; ++edge) clock.insert(clock.end(), {0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f});
    clock.push_back(0.0f);
    return clock;
}

std::vector<HangingSubject> Subjects() {
    std::vector<HangingSubject> subjects;
    {
        using enum SemMidiChords::Pin;
        auto log = std::make_shared<SettingLog>();
        subjects.push_back({
            .name = "chords",
            .inputs = {kMidiIn},
            .outputs = {kMidiOut},
            .make = [log] {
                log->clear();
                HostPtr h = MakeHost(L"VokMidiChords");
                log->set(*h, kEnable, true, 0);
                log->set(*h, kChannel, -1, 0);
                return h;
            },
            .change = [log](DspHost& h, Random& r, int64_t t) {
                switch (Pick(r, 0, 3)) {
                    case 0: log->set(h, kEnable, Chance(r, 70), t); break;
                    case 1: log->set(h, kChannel, ChannelPin(r), t); break;
                    case 2: log->set(h, kChordType, Pick(r, 0, 15), t); break;
                    default: log->set(h, kExtraNote, Pick(r, 0, 4), t); break;
                }
            },
            .check = [](DspHost& h) {
                for (int n = 0; n < 128; ++n) ASSERT_EQ(h.module<SemMidiChords>()->referenceCount(n), 0) << n;
            },
            .settle = [log](DspHost& h, int64_t t) {
                log->set(h, kEnable, true, t);
                log->set(h, kChannel, -1, t);
                log->set(h, kChordType, 0, t);
                log->set(h, kExtraNote, 1, t);
            },
            .whileHeld = [log](DspHost& h, int64_t t) {
                log->set(h, kChordType, 6, t);  // releases every chord with the old type
                return t + 1;
            },
            .listen = [log](DspHost& h, int channel, int64_t t) { log->set(h, kChannel, channel - 1, t); },
            // A key the chords took sounds its whole chord on the channel they played it on, until
            // a channel, chord type or extra note is given, the chords are disabled, or an
            // all-notes-off (passed on, so it shows at the output) releases every chord.
            .keeps = [log](DspHost& h, std::vector<HeldKey> const& keys, int64_t) -> std::string {
                std::vector<vok::host::PinSend> const sends = h.sends(kMidiOut);
                Receiver sounding;
                int64_t lastAllOff = -1;
                for (vok::host::PinSend const& send : sends) {
                    sounding.take(send.bytes);
                    Bytes const& b = send.bytes;
                    if (b.size() == 3 && (b[0] & 0xF0) == 0xB0 && b[1] == 123) lastAllOff = send.time;
                }
                for (HeldKey const& k : keys) {
                    if (log->givenFrom(kChannel, k.since) || log->givenFrom(kChordType, k.since) ||
                        log->givenFrom(kExtraNote, k.since) || log->givenFrom(kEnable, k.since, 0) ||
                        log->givenAt(kEnable, k.since) || lastAllOff >= k.since)
                        continue;
                    int const setting = vok::midi::ChannelSetting(log->before(kChannel, k.since, -1));
                    if (log->before(kEnable, k.since, 0) == 0 || (setting != 0 && setting != k.channel)) continue;
                    vok::midi::ChordShape const chord = vok::midi::ChordOf(log->before(kChordType, k.since, 0));
                    int const extra = vok::midi::ExtraStep(log->before(kExtraNote, k.since, 0));
                    int const channel = vok::midi::OutputChannel(setting);
                    std::vector<int> notes;
                    for (int i = 0; i < chord.size; ++i) notes.push_back(k.note + chord.steps[size_t(i)]);
                    if (chord.size > 0 && extra > 0) notes.push_back(notes.back() + extra);
                    for (int note : notes)
                        if (note <= 127 && !sounding.on(channel, note))
                            return Describe(k) + ": its chord's note " + std::to_string(channel) + "/" +
                                   std::to_string(note) + " is silent";
                }
                return "";
            },
        });
    }
    {
        using enum SemMidiFilter::Pin;
        subjects.push_back({
            .name = "filter",
            .inputs = {kMidiIn},
            .outputs = {kMidiOut},
            .make = [] {
                HostPtr h = MakeHost(L"VokMidiFilter");
                h->set(kChannelHigh, 15, 0);
                h->set(kNoteHigh, 127, 0);
                return h;
            },
            .change = [](DspHost& h, Random& r, int64_t t) {
                switch (Pick(r, 0, 5)) {
                    case 0: h.set(kChannelFilter, Chance(r, 50), t); break;
                    case 1: h.set(kNoteFilter, Chance(r, 50), t); break;
                    case 2: h.set(kChannelLow, Pick(r, -2, 17), t); break;
                    case 3: h.set(kChannelHigh, Pick(r, -2, 17), t); break;
                    case 4: h.set(kNoteLow, Pick(r, -5, 130), t); break;
                    default: h.set(kNoteHigh, Pick(r, -5, 130), t); break;
                }
            },
            .settle = [](DspHost& h, int64_t t) {
                h.set(kChannelFilter, true, t);
                h.set(kChannelLow, 0, t);
                h.set(kChannelHigh, 1, t);
                h.set(kNoteFilter, true, t);
                h.set(kNoteLow, 0, t);
                h.set(kNoteHigh, 127, t);
            },
            .whileHeld = [](DspHost& h, int64_t t) {
                // Channels 3 and 10 pass from now on, 1 and 2 only with their passed notes' ends.
                h.set(kChannelLow, 2, t);
                h.set(kChannelHigh, 9, t);
                h.set(kNoteLow, 60, t);
                return t + 1;
            },
            .listen = [](DspHost& h, int channel, int64_t t) {
                h.set(kChannelFilter, true, t);
                h.set(kChannelLow, channel - 1, t);
                h.set(kChannelHigh, channel - 1, t);
            },
            .keeps = [](DspHost& h, std::vector<HeldKey> const& keys, int64_t) {
                return PassedNotesSound(h, {kMidiOut}, keys);
            },
        });
    }
    {
        using enum SemMidiTransposer::Pin;
        subjects.push_back({
            .name = "transposer",
            .inputs = {kMidiIn},
            .outputs = {kMidiOut},
            .make = [] { return MakeHost(L"VokMidiTransposer"); },
            .change = [](DspHost& h, Random& r, int64_t t) { h.set(kTranspose, Pick(r, -130, 130), t); },
            .settle = [](DspHost& h, int64_t t) { h.set(kTranspose, 0, t); },
            .whileHeld = [](DspHost& h, int64_t t) {
                h.set(kTranspose, 12, t);
                return t + 1;
            },
        });
    }
    {
        using enum SemMidiTuner::Pin;
        subjects.push_back({
            .name = "tuner",
            .inputs = {kMidiIn},
            .outputs = {kMidiOut},
            .make = [] {
                HostPtr h = MakeHost(L"VokMidiTuner");
                h->set(kOctave, 4, 0);
                h->set(kSemitone, 12, 0);
                return h;
            },
            .change = [](DspHost& h, Random& r, int64_t t) {
                if (Chance(r, 50)) {
                    h.set(kOctave, Pick(r, -1, 9), t);
                } else {
                    h.set(kSemitone, Pick(r, -1, 25), t);
                }
            },
            .settle = [](DspHost& h, int64_t t) {
                h.set(kOctave, 4, t);
                h.set(kSemitone, 12, t);
            },
            .whileHeld = [](DspHost& h, int64_t t) {
                h.set(kOctave, 5, t);
                return t + 1;
            },
        });
    }
    for (int outputs : {12, 130}) {
        using enum SemMidiKeySplitter::Pin;
        std::vector<int32_t> pins;
        for (int k = 0; k < outputs; ++k) pins.push_back(SemMidiKeySplitter::kFirstOutput + k);
        subjects.push_back({
            .name = outputs == 12 ? "splitter, 12 outputs" : "splitter, 130 outputs",
            .inputs = {kMidiIn},
            .outputs = pins,
            .make = [pins] {
                int32_t const pinCount = SemMidiKeySplitter::kFirstOutput + int32_t(pins.size());
                HostPtr h = MakeHost(L"VokMidiKeySplitter", {.pinCount = pinCount});
                for (int32_t p : pins) h->declarePin(p, gmpi::MP_MIDI);
                h->set(kStartNote, 60, 0);
                return h;
            },
            .change = [](DspHost& h, Random& r, int64_t t) { h.set(kStartNote, Pick(r, -10, 130), t); },
            .settle = [](DspHost& h, int64_t t) { h.set(kStartNote, 60, t); },
            .whileHeld = [](DspHost& h, int64_t t) {
                h.set(kStartNote, 58, t);
                return t + 1;
            },
            .keeps = [pins](DspHost& h, std::vector<HeldKey> const& keys, int64_t) {
                return PassedNotesSound(h, pins, keys);
            },
        });
    }
    {
        using enum SemMidiArpeggiator::Pin;
        // Hold goes off at rest through the pin only when the stream left the pin on, so that the
        // pedal's own release is what ends a hold the pedal began.
        auto holdPin = std::make_shared<bool>(false);
        auto log = std::make_shared<SettingLog>();
        subjects.push_back({
            .name = "arpeggiator",
            .inputs = {kMidiIn},
            .outputs = {kMidiOut},
            .make = [holdPin, log] {
                *holdPin = false;
                log->clear();
                HostPtr h = MakeHost(L"VokMidiArpeggiator", {.blockSize = 32});
                h->set(kOn, true, 0);
                log->set(*h, kChannel, -1, 0);
                return h;
            },
            // The clock: a square of random half-periods (exactly 0.3 now and then), ending low.
            .change = [holdPin, log](DspHost& h, Random& r, int64_t t) {
                switch (Pick(r, 0, 5)) {
                    case 0: h.set(kOn, Chance(r, 70), t); break;
                    case 1: log->set(h, kChannel, ChannelPin(r), t); break;
                    case 2: h.set(kMode, Pick(r, 0, 5), t); break;
                    case 3: h.set(kOctaves, Pick(r, -1, 3), t); break;
                    case 4:
                        *holdPin = Chance(r, 40);
                        h.set(kHold, *holdPin, t);
                        break;
                    default: {
                        std::vector<float> clock;
                        for (int edge = 0; edge < 8; ++edge) {
                            float const level = edge % 2 == 0 ? (Chance(r, 80) ? 1.0f : 0.31f)
                                                              : (Chance(r, 80) ? 0.0f : 0.3f);
                            clock.insert(clock.end(), size_t(Pick(r, 1, 4)), level);
                        }
                        h.streamAudio(kClock, std::move(clock), t);
                        break;
                    }
                }
            },
            .rest = [holdPin](DspHost& h, int64_t t) {
                if (*holdPin) h.set(kHold, false, t);
                *holdPin = false;
                h.setAudio(kClock, 0.0f, t);
            },
            .sustain = true,
            // Up and down only: up-down and down-up carry their direction on into a new pattern,
            // and random draws from the C library's generator.
            .settle = [log](DspHost& h, int64_t t) {
                h.set(kOn, true, t);
                log->set(h, kChannel, -1, t);
                h.set(kMode, 0, t);
                h.set(kOctaves, 1, t);
                h.set(kHold, false, t);
            },
            .whileHeld = [](DspHost& h, int64_t t) {
                std::vector<float> const clock = ProbeClock();
                h.streamAudio(kClock, clock, t);
                h.set(kMode, 1, t + int64_t(clock.size()) / 2);
                return t + int64_t(clock.size());
            },
            .listen = [log](DspHost& h, int channel, int64_t t) { log->set(h, kChannel, channel - 1, t); },
            // A key the arpeggiator took (on its channel, on or off) has its note in the pattern
            // until the key's note-off: no setting, and no other key of the note, takes it out.
            // The pattern is not shown outside: it is read from the module.
            .keeps = [log](DspHost& h, std::vector<HeldKey> const& keys, int64_t) -> std::string {
                auto const& pattern = h.module<SemMidiArpeggiator>()->arpeggio().pattern;
                for (HeldKey const& k : keys) {
                    if (log->givenAt(kChannel, k.since)) continue;
                    int const setting = vok::midi::ChannelSetting(log->before(kChannel, k.since, -1));
                    if (setting != 0 && setting != k.channel) continue;
                    if (pattern[size_t(k.note)] == 0) return Describe(k) + ": its note is not in the pattern";
                }
                return "";
            },
        });
    }
    for (wchar_t const* id : {L"VokMidiKeyboard", L"VokMidiKeyController"}) {
        using enum SemMidiKeyboardXP::Pin;
        // The screen: mostly one that plays on what it shows (the last key state either way) and
        // presses or lets go one key of its own at a time; now and then one that sends a few
        // random keys, which releases what it shows besides. At rest it lets its keys go. Every
        // blob is kept with the notes whose keys it pressed or let go.
        auto screen = std::make_shared<ScreenLog>();
        auto log = std::make_shared<SettingLog>();
        subjects.push_back({
            .name = std::wstring_view(id) == L"VokMidiKeyboard" ? "keyboard" : "key controller's DSP part",
            .inputs = {kMidiIn},
            .outputs = {kMidiOut},
            .make = [id, screen, log] {
                *screen = {};
                log->clear();
                HostPtr h = MakeHost(id);
                log->set(*h, kChannel, -1, 0);
                h->set(kVelocity, 8.0f, 0);
                return h;
            },
            .change = [screen, log](DspHost& h, Random& r, int64_t t) {
                switch (Pick(r, 0, 2)) {
                    case 0: log->set(h, kChannel, ChannelPin(r), t); break;
                    case 1: {
                        static float const kOdd[] = {0.0f, std::numeric_limits<float>::quiet_NaN(), -3.0f, 1e30f};
                        h.set(kVelocity, Chance(r, 80) ? float(Pick(r, 1, 10)) : kOdd[Pick(r, 0, 3)], t);
                        break;
                    }
                    default: {
                        h.run(t - h.now());
                        ScreenLog::Blob blob{t, screen->shown(h, t), screen->held(), {}};
                        if (Chance(r, 20)) {
                            blob.keys.fill(0);
                            blob.held.fill(false);
                            blob.touched.fill(true);
                            int const n = Pick(r, 0, 6);
                            for (int i = 0; i < n; ++i) {
                                int const note = Pick(r, 0, 127);
                                blob.keys[size_t(note)] = uint8_t(Pick(r, 1, 255));
                                blob.held[size_t(note)] = true;
                            }
                        } else {
                            std::vector<int> own;
                            for (int n = 0; n < 128; ++n)
                                if (blob.held[size_t(n)]) own.push_back(n);
                            if (!own.empty() && Chance(r, 50)) {
                                int const note = own[size_t(Pick(r, 0, int(own.size()) - 1))];
                                blob.keys[size_t(note)] = 0;
                                blob.held[size_t(note)] = false;
                                blob.touched[size_t(note)] = true;
                            } else {
                                int const note = Chance(r, 60) ? Pick(r, 55, 70) : Pick(r, 0, 127);
                                if (blob.keys[size_t(note)] == 0) {
                                    blob.keys[size_t(note)] = uint8_t(Pick(r, 1, 255));
                                    blob.held[size_t(note)] = true;
                                    blob.touched[size_t(note)] = true;
                                }
                            }
                        }
                        screen->send(h, blob);
                        break;
                    }
                }
            },
            // The screen lets go of every key it shows down that its own last blob had down: those
            // it pressed, and those it sent down again as they were shown while MIDI let them go
            // at that very sample. A key the part shows down on its own stays, for the property
            // to find.
            .rest = [screen](DspHost& h, int64_t t) {
                ScreenLog::Blob blob{t, screen->shown(h, t), {}, {}};
                vok::midi::KeyState const own = screen->last();
                for (size_t n = 0; n < 128; ++n) {
                    if (own[n] == 0) continue;
                    blob.keys[n] = 0;
                    blob.touched[n] = true;
                }
                screen->send(h, blob);
            },
            .settle = [log](DspHost& h, int64_t t) {
                log->set(h, kChannel, -1, t);
                h.set(kVelocity, 8.0f, t);
            },
            // Screen keys beside and over the MIDI ones, then all up.
            .whileHeld = [screen](DspHost& h, int64_t t) {
                for (std::vector<int> const& down : {std::vector<int>{60, 62, 72}, {62}, {}}) {
                    ScreenLog::Blob blob{t++, {}, {}, {}};
                    for (int n : down) blob.keys[size_t(n)] = 1;
                    blob.touched.fill(true);
                    screen->send(h, blob);
                }
                return t;
            },
            .shown = {kKeysOut},
            .listen = [log](DspHost& h, int channel, int64_t t) { log->set(h, kChannel, channel - 1, t); },
            // Every held key's note sounds (a note-on of a key the keyboard does not take passes),
            // and a key it took (on its channel) shows down, unless the screen pressed or let go of
            // the note since the key went down, or holds it itself.
            .keeps = [screen, log](DspHost& h, std::vector<HeldKey> const& keys, int64_t t) -> std::string {
                Receiver sounding;
                std::set<std::pair<int64_t, int>> noteOns;
                for (vok::host::PinSend const& send : h.sends(kMidiOut)) {
                    sounding.take(send.bytes);
                    vok::MidiNote const n = vok::ReadMidiNote(send.bytes.data(), int(send.bytes.size()));
                    if (n.isNote && n.on) noteOns.insert({send.time, n.note});
                }
                vok::midi::KeyState const shown = screen->shown(h, t);
                for (HeldKey const& k : keys) {
                    if (screen->touches(k.note, k.since, noteOns)) continue;
                    if (!sounding.on(k.channel, k.note)) return Describe(k) + ": its note is silent";
                    if (log->givenAt(kChannel, k.since)) continue;
                    bool const taken = vok::midi::KeyboardChannelMatches(log->before(kChannel, k.since, -1), k.channel);
                    if (taken && shown[size_t(k.note)] == 0) return Describe(k) + ": its screen key is up";
                }
                return "";
            },
        });
    }
    return subjects;
}

// Seeds 7, 23 and 1031 once left notes sounding. Seeds that first showed a module acting unlike a
// new one once its keys were up: 7 (arpeggiator and keyboard: a key released after the channel pin
// moved off its channel stayed in the pattern, or down), 1005 and 1008 (arpeggiator: hold
// released by pin or pedal while off left released notes in the pattern), 1013 (arpeggiator: a
// pedal released after a channel change left the hold on), 1039 (keyboard: after a screen blob
// the key state was measured against a stale last send, so a MIDI change went unsent), 1022
// (chords: a key's note-off in a batch where the enable pin went off and on again left its chord
// sounding). Since the streams hold notes on two channels and the keep checks run: 7 (chords,
// arpeggiator, keyboard: a note held on two channels lost its chord, its place in the pattern or
// its sound when one of its keys went up) and 1009 (chords: a note-off that passed unchanged ended
// a chord's note on the output channel).
TEST(MidiReleasedKeys, LeaveNothingSoundingAndTheModuleAsNew) {
    ExpectReleasedKeysLeaveNothing(Subjects(), {7, 23, 1031}, 60);
}

}  // namespace
