// Released keys leave nothing behind, for every module with MIDI in and out: a seeded stream of
// keys (input pin, channel, note) in rounds, with repeated note-ons, one note-off per key,
// note-offs of keys that are not down, malformed and cut-short notes, other messages and random
// setting changes (channel pins included) between, and at the same sample as, the messages. A
// good share of the keys press a note that another key holds already, on another channel, often
// with the module's channel setting moved to the new key's channel just before. Each round ends
// by releasing every key still down (one note-off each), lifting the sustain pedal of every
// channel and bringing what else can hold a note to rest (hold, screen keys, clock). Then:
// - no output may sound, by the receiver of support/midi_receiver.h (a note-off ends its note
//   however often it was started);
// - the module acts as a new one: a fixed probe (every setting to a fixed value, keys pressed on
//   every input, a move of the subject's while they are held, their release; after the last
//   round also a note-off of every note of the stream's channels on every input) brings out
//   exactly what it brings out from a newly made module, message for message and sample for
//   sample from its start.
// And while keys are held, now and then and at once after a note-off whose note another key
// still holds, the subject's keep check (where it has one) reads from the module's output that it
// still keeps every held key its rules have not ended.
// A module passes when every round of every seed ends silent and as new, and every keep check
// finds nothing lost.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "midi/midi_kit.h"
#include "platform/gmpi/factory.h"
#include "platform/host/dsp_host.h"

namespace vokt::midi {

using Random = std::mt19937;
using HostPtr = std::unique_ptr<vok::host::DspHost>;

inline HostPtr MakeHost(wchar_t const* id, vok::host::DspHostOptions options = {}) {
    return std::make_unique<vok::host::DspHost>(MP_GetFactory, id, options);
}

inline int Pick(Random& r, int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(r); }
inline bool Chance(Random& r, int percent) { return Pick(r, 0, 99) < percent; }

// The channels the stream plays on.
inline constexpr int kStreamChannels[] = {1, 2, 3, 10};

// A key held at a MIDI input, and the time of the note-on that pressed it (repeated note-ons while
// it is down do not move it).
struct HeldKey {
    int32_t pin;
    int channel;
    int note;
    int64_t since;
};

inline std::string Describe(HeldKey const& k) {
    return "key " + std::to_string(k.channel) + "/" + std::to_string(k.note) + " (input " + std::to_string(k.pin) +
           ", down since " + std::to_string(k.since) + ")";
}

// One module under the property: how to make its host, change one of its settings at a time, and
// bring it to rest; its MIDI inputs (a key is an input, a channel and a note) and the outputs the
// receiver listens to; the probe's part: every setting to a fixed value, and what to move while
// the probe's keys are held; and, where it has one, its channel setting and its keep check.
struct HangingSubject {
    std::string name;
    std::vector<int32_t> inputs;
    std::vector<int32_t> outputs;
    std::function<HostPtr()> make;
    std::function<void(vok::host::DspHost&, Random&, int64_t)> change;
    // Called with the host run up to the time given, so that it may read the module's state.
    std::function<void(vok::host::DspHost&, int64_t)> rest = [](vok::host::DspHost&, int64_t) {};
    bool sustain = false;  // the stream also presses and releases controller 64
    // Checked at the end of every round (the module's own bookkeeping, for one).
    std::function<void(vok::host::DspHost&)> check = [](vok::host::DspHost&) {};
    // Sets every setting pin, all at the one time given.
    std::function<void(vok::host::DspHost&, int64_t)> settle;
    // Moves settings (or plays the clock, or the screen) from the time given while the probe's
    // keys are held; answers the time after the move.
    std::function<int64_t(vok::host::DspHost&, int64_t)> whileHeld = [](vok::host::DspHost&, int64_t t) { return t; };
    // Outputs the probe compares besides the MIDI outputs (a key-state blob).
    std::vector<int32_t> shown = {};
    // Moves the module's channel setting to the notes of this channel (1 .. 16), at the time
    // given; the stream calls it now and then just before a key of a note that another channel's
    // key holds. Empty: the module has no channel setting.
    std::function<void(vok::host::DspHost&, int, int64_t)> listen = {};
    // What the module has lost of the keys held at its inputs: "" when it keeps every one.
    // Called with the host run up to the time given (every event before it delivered). It passes
    // over keys that its rules let a setting change, or another key, end since they went down.
    // Empty: not checked.
    std::function<std::string(vok::host::DspHost&, std::vector<HeldKey> const&, int64_t)> keeps = {};
};

// The stream of one seed. Channels 1, 2, 3 and 10; notes mostly near middle C, so that keys, chord
// notes and clamped notes meet.
class KeyStream {
public:
    KeyStream(Random& r, std::vector<int32_t> inputs, bool sustain)
        : r_(r), inputs_(std::move(inputs)), sustain_(sustain) {}

    // The next message and the input it goes to; listen is the channel (1 .. 16) the module's
    // channel setting moves to just before it, or 0.
    struct Message {
        int32_t pin;
        Bytes bytes;
        int listen = 0;
    };
    Message next() {
        int const roll = Pick(r_, 0, 99);
        if (down_.empty() || roll < 40) return press();
        if (roll < 70) return release(size_t(Pick(r_, 0, int(down_.size()) - 1)));
        if (roll < 75) return strayOff();
        if (roll < 87) return malformed();
        return other();
    }
    bool anyDown() const { return !down_.empty(); }
    // One note-off for a random key that is down.
    Message releaseOne() { return release(size_t(Pick(r_, 0, int(down_.size()) - 1))); }

private:
    struct Key {
        int32_t pin;
        int channel;
        int note;
        bool operator==(Key const&) const = default;
    };

    int anyChannel() { return kStreamChannels[Pick(r_, 0, 3)]; }
    Key anyKey() {
        int const note = Chance(r_, 60) ? Pick(r_, 55, 70) : Pick(r_, 0, 127);
        return {inputs_[size_t(Pick(r_, 0, int(inputs_.size()) - 1))], anyChannel(), note};
    }
    Key someKey() { return down_.empty() || Chance(r_, 50) ? anyKey() : down_[size_t(Pick(r_, 0, int(down_.size()) - 1))]; }
    bool isDown(Key const& k) const { return std::find(down_.begin(), down_.end(), k) != down_.end(); }

    // A key goes down: a quarter of the time one that is down already (a repeated note-on), a
    // third of the time the note of a key that is down on another channel of its input, half of
    // those with the module's channel setting moved to the new key's channel first. Now and then
    // the note-on carries a byte more: three bytes or more make a note.
    Message press() {
        Key k = anyKey();
        int listen = 0;
        int const roll = Pick(r_, 0, 99);
        if (!down_.empty() && roll < 25) {
            k = down_[size_t(Pick(r_, 0, int(down_.size()) - 1))];
        } else if (!down_.empty() && roll < 58) {
            Key const held = down_[size_t(Pick(r_, 0, int(down_.size()) - 1))];
            Key const twin = {held.pin, anyChannel(), held.note};
            if (twin.channel != held.channel && !isDown(twin)) {
                k = twin;
                if (Chance(r_, 50)) listen = twin.channel;
            }
        }
        if (!isDown(k)) down_.push_back(k);
        Bytes m = On(k.channel, k.note, Pick(r_, 1, 127));
        if (Chance(r_, 5)) m.push_back(uint8_t(Pick(r_, 0, 127)));
        return {k.pin, m, listen};
    }
    // The key's one note-off: 0x8n with a release velocity, or 0x9n with velocity 0.
    Message release(size_t i) {
        Key const k = down_[i];
        down_.erase(down_.begin() + std::ptrdiff_t(i));
        return {k.pin, off(k)};
    }
    Bytes off(Key const& k) {
        if (Chance(r_, 50)) return OffVelocity0(k.channel, k.note);
        return {uint8_t(0x80 | (k.channel - 1)), uint8_t(k.note), uint8_t(Pick(r_, 0, 127))};
    }
    // A note-off of a key that is not down.
    Message strayOff() {
        Key k = anyKey();
        for (int tries = 0; isDown(k) && tries < 8; ++tries) k = anyKey();
        if (isDown(k)) return other();
        return {k.pin, off(k)};
    }
    // No note: cut short, or a data byte above 127; often of a key that is down. The keys stay as
    // they are.
    Message malformed() {
        Key const k = someKey();
        auto const on = uint8_t(0x90 | (k.channel - 1));
        auto const offStatus = uint8_t(0x80 | (k.channel - 1));
        auto const note = uint8_t(k.note);
        switch (Pick(r_, 0, 6)) {
            case 0: return {k.pin, {on, note}};
            case 1: return {k.pin, {on}};
            case 2: return {k.pin, {offStatus, note}};
            case 3: return {k.pin, {on, uint8_t(0x80 | note), uint8_t(Pick(r_, 1, 127))}};
            case 4: return {k.pin, {on, note, uint8_t(Pick(r_, 0x80, 0xFF))}};
            case 5: return {k.pin, {offStatus, uint8_t(0x80 | note), 0}};
            default: return {k.pin, {on, uint8_t(0x80 | note), 0}};
        }
    }
    Message other() {
        int32_t const pin = inputs_[size_t(Pick(r_, 0, int(inputs_.size()) - 1))];
        int const channel = anyChannel();
        switch (Pick(r_, 0, sustain_ ? 6 : 5)) {
            case 0: return {pin, Cc(channel, Pick(r_, 0, 119), Pick(r_, 0, 127))};
            case 1: return {pin, {uint8_t(0xE0 | (channel - 1)), uint8_t(Pick(r_, 0, 127)), uint8_t(Pick(r_, 0, 127))}};
            case 2: return {pin, {0xF8}};
            case 3: return {pin, Cc(channel, 123, 0)};
            case 4: return {pin, {uint8_t(0xC0 | (channel - 1)), uint8_t(Pick(r_, 0, 127))}};
            case 5: return {pin, {0xF0, 0x7E, uint8_t(Pick(r_, 0, 127)), 0x06, 0x01, 0xF7}};
            default: return {pin, Cc(channel, 64, Chance(r_, 50) ? 127 : 0)};
        }
    }

    Random& r_;
    std::vector<int32_t> inputs_;
    bool sustain_;
    std::vector<Key> down_;
};

// The probe's keys, pressed on every input in this order (then the first once more) and released
// in this order: the stream's channels, middle C and the ends of the note range.
inline constexpr std::pair<int, int> kProbeKeys[] = {{1, 60}, {1, 64}, {2, 67}, {10, 72}, {3, 127}, {1, 0}};

// What the round's end does after the last key is up: the pedal of every channel lifted on every
// input (when the stream presses it), then the subject's rest.
inline void BringToRest(HangingSubject const& s, vok::host::DspHost& host, int64_t t) {
    if (s.sustain)
        for (int32_t pin : s.inputs)
            for (int channel : kStreamChannels) host.midi(pin, Cc(channel, 64, 0), t);
    s.rest(host, t + 1);
}

// Schedules the probe from t0 (a block start) and runs it through; answers its end. With
// everyNote, note-offs of every note of the stream's channels follow on every input: what the
// module remembers of any key shows there.
inline int64_t Probe(HangingSubject const& s, vok::host::DspHost& host, int64_t t0, bool everyNote) {
    int64_t t = t0;
    s.settle(host, t);
    t += 1;
    for (int32_t pin : s.inputs)
        for (auto const& [channel, note] : kProbeKeys) host.midi(pin, On(channel, note, 90), t++);
    host.midi(s.inputs.front(), On(kProbeKeys[0].first, kProbeKeys[0].second, 70), t++);
    t = s.whileHeld(host, t + 1);
    for (int32_t pin : s.inputs)
        for (auto const& [channel, note] : kProbeKeys) host.midi(pin, Off(channel, note), t++);
    if (everyNote) {
        for (int32_t pin : s.inputs) {
            for (int channel : kStreamChannels) {
                for (int note = 0; note < 128; ++note) host.midi(pin, Off(channel, note), t);
                t += 1;
            }
        }
    }
    host.run(t - host.now());
    BringToRest(s, host, t);
    t += 64;
    host.run(t - host.now());
    return t;
}

// Every send on the probe's outputs from t0 on, in order, pin by pin: "pin P +dt: bytes" for
// MIDI, "pin P +dt: keys n n ..." for a key state.
inline std::vector<std::string> SentFrom(HangingSubject const& s, vok::host::DspHost const& host, int64_t t0) {
    auto keys = [](Bytes const& blob) {
        std::string down = "keys";
        for (size_t n = 0; n < blob.size(); ++n)
            if (blob[n] != 0) down += " " + std::to_string(n);
        return down;
    };
    std::vector<std::string> sent;
    auto take = [&](int32_t pin, bool shown) {
        for (vok::host::PinSend const& send : host.sends(pin))
            if (send.time >= t0)
                sent.push_back("pin " + std::to_string(pin) + " +" + std::to_string(send.time - t0) + ": " +
                               (shown ? keys(send.bytes) : Hex({send.bytes})));
    };
    for (int32_t pin : s.outputs) take(pin, false);
    for (int32_t pin : s.shown) take(pin, true);
    return sent;
}

// The first block start at or after t.
inline int64_t BlockStart(vok::host::DspHost const& host, int64_t t) {
    int64_t const block = host.options().blockSize;
    return (t + block - 1) / block * block;
}

// What the probe brings out of a newly made module.
inline std::vector<std::string> NewModuleAnswer(HangingSubject const& s, bool everyNote) {
    HostPtr const made = s.make();
    int64_t const t0 = BlockStart(*made, 4 * int64_t(made->options().blockSize));
    made->run(t0);
    Probe(s, *made, t0, everyNote);
    EXPECT_EQ(SoundingOn(*made, s.outputs), "") << s.name << ": the probe leaves a new module sounding";
    return SentFrom(s, *made, t0);
}

// Where two answers first part.
inline std::string FirstDifference(std::vector<std::string> const& fresh, std::vector<std::string> const& used) {
    for (size_t i = 0; i < std::max(fresh.size(), used.size()); ++i) {
        std::string const a = i < fresh.size() ? fresh[i] : "(nothing)";
        std::string const b = i < used.size() ? used[i] : "(nothing)";
        if (a != b) return "send #" + std::to_string(i) + ": a new module " + a + ", this one " + b;
    }
    return "";
}

// Runs the seed's rounds; answers what went wrong at the end of the first round that leaves
// anything sounding or acts unlike a new module ("" when none does). fresh[0] is a new module's
// answer to the probe, fresh[1] to the probe with every note's note-off (after the last round
// only: it is the costly one).
inline std::string LeftBehind(HangingSubject const& s, uint32_t seed, std::vector<std::string> const (&fresh)[2],
                              int rounds = 8, int messagesPerRound = 50) {
    Random r(seed);
    HostPtr const made = s.make();
    vok::host::DspHost& host = *made;
    KeyStream stream(r, s.inputs, s.sustain);
    int64_t t = 1;
    // The keys held at the inputs, by (input, channel, note), with the time they went down, and
    // when each key last went up: a key let go and pressed again at one sample is not asked
    // about, as its two note-ons are not told apart at the outputs.
    std::map<std::tuple<int32_t, int, int>, int64_t> held, released;
    bool checkDue = false;
    std::string lost;
    // Runs the host up to t and asks the subject whether it keeps every held key.
    auto checkKeeps = [&] {
        host.run(t - host.now());
        std::vector<HeldKey> keys;
        for (auto const& [key, since] : held) {
            auto const up = released.find(key);
            if (up == released.end() || up->second != since)
                keys.push_back({std::get<0>(key), std::get<1>(key), std::get<2>(key), since});
        }
        std::string const what = s.keeps(host, keys, t);
        if (!what.empty() && lost.empty()) lost = "at " + std::to_string(t) + ": " + what;
    };
    auto step = [&](KeyStream::Message const& message) {
        int64_t const gap = Pick(r, 0, 2);  // 0: several events at one sample
        t += gap;
        if (s.keeps && gap > 0 && (checkDue || Chance(r, 10))) {
            checkKeeps();
            checkDue = false;
        }
        if (Chance(r, 20)) s.change(host, r, t);
        if (message.listen != 0 && s.listen) s.listen(host, message.listen, t);
        host.midi(message.pin, message.bytes, t);
        vok::MidiNote const n = vok::ReadMidiNote(message.bytes.data(), int(message.bytes.size()));
        if (!n.isNote) return;
        auto const key = std::make_tuple(message.pin, n.channel, n.note);
        if (n.on) {
            held.try_emplace(key, t);
            return;
        }
        if (held.erase(key) > 0) released[key] = t;
        for (auto const& [other, since] : held)
            if (std::get<2>(other) == n.note) checkDue = true;  // another key holds the note still
    };
    for (int round = 0; round < rounds; ++round) {
        std::string const where = "round " + std::to_string(round) + ": ";
        for (int i = 0; i < messagesPerRound; ++i) step(stream.next());
        while (stream.anyDown()) step(stream.releaseOne());
        if (!lost.empty()) return where + "a held key is lost " + lost;
        t += 1;
        host.run(t - host.now());  // the rest may read what the module holds by now
        BringToRest(s, host, t);
        t += 64;
        host.run(t - host.now());
        s.check(host);
        std::string const left = SoundingOn(host, s.outputs);
        if (!left.empty()) return where + left;
        int64_t const t0 = BlockStart(host, t);
        host.run(t0 - host.now());
        bool const everyNote = round == rounds - 1;
        t = Probe(s, host, t0, everyNote);
        std::string const differs = FirstDifference(fresh[everyNote ? 1 : 0], SentFrom(s, host, t0));
        if (!differs.empty()) return where + "acts unlike a new module: " + differs;
    }
    return "";
}

// Seeds that once failed stay as fixed cases, whatever the sweep covers.
inline void ExpectReleasedKeysLeaveNothing(std::vector<HangingSubject> const& subjects,
                                           std::vector<uint32_t> seeds = {}, uint32_t sweep = 40) {
    for (uint32_t seed = 1; seed <= sweep; ++seed) seeds.push_back(1000 + seed);
    for (HangingSubject const& s : subjects) {
        SCOPED_TRACE(s.name);
        if (!s.settle) {
            ADD_FAILURE() << s.name << ": no settings for the probe";
            continue;
        }
        std::vector<std::string> const fresh[2] = {NewModuleAnswer(s, false), NewModuleAnswer(s, true)};
        for (uint32_t seed : seeds) {
            std::string const left = LeftBehind(s, seed, fresh);
            EXPECT_EQ(left, "") << s.name << ", seed " << seed;
            if (!left.empty()) break;
        }
    }
}

}  // namespace vokt::midi
