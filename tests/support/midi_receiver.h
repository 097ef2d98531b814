// How the MIDI tests and the MIDI fuzz targets judge notes: what a note is comes from the
// project's one rule, vok::ReadMidiNote (three bytes or more, data bytes below 0x80, a 0x9n with
// velocity 0 a note-off); anything else changes nothing here.
//
//   Receiver    a synthesiser's view of a MIDI output, per (channel, note): a note-on starts or
//               retriggers the note, a note-off ends it however often it was started
//   KeysDown    the keys (input pin, channel, note) a stream of messages left down, and one
//               note-off for each to release them
//   SoundingOn  what sounds on a host's output pins after everything it recorded
//
// No GoogleTest here: the fuzz targets build without it.
#pragma once

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "foundation/midimessage.h"
#include "platform/host/dsp_host.h"

namespace vokt::midi {

class Receiver {
public:
    void take(vok::host::Bytes const& m) {
        vok::MidiNote const n = vok::ReadMidiNote(m.data(), int(m.size()));
        if (n.isNote) on_[index(n.channel, n.note)] = n.on;
    }
    void takeAll(std::vector<vok::host::Bytes> const& messages) {
        for (vok::host::Bytes const& m : messages) take(m);
    }
    // Every MIDI message a host recorded on the pin, in order.
    void takeSends(vok::host::DspHost const& host, int32_t pin) {
        for (vok::host::PinSend const& send : host.sends(pin)) take(send.bytes);
    }
    // "channel/note " of every note still sounding; empty when all are silent.
    std::string sounding() const {
        std::string s;
        for (size_t i = 0; i < on_.size(); ++i)
            if (on_[i]) s += std::to_string(i / 128 + 1) + "/" + std::to_string(i % 128) + " ";
        return s;
    }
    bool on(int channel, int note) const { return on_[index(channel, note)]; }
    bool silent() const {
        for (bool b : on_)
            if (b) return false;
        return true;
    }

private:
    static size_t index(int channel, int note) { return size_t((channel - 1) * 128 + note); }
    std::array<bool, 16 * 128> on_{};
};

class KeysDown {
public:
    void take(int32_t pin, vok::host::Bytes const& m) {
        vok::MidiNote const n = vok::ReadMidiNote(m.data(), int(m.size()));
        if (!n.isNote) return;
        auto const key = std::make_tuple(pin, n.channel, n.note);
        if (n.on) {
            down_.insert(key);
        } else {
            down_.erase(key);
        }
    }
    bool empty() const { return down_.empty(); }
    // One note-off for each key down, with the input pin it goes to; the keys are then up.
    std::vector<std::pair<int32_t, vok::host::Bytes>> releaseAll() {
        std::vector<std::pair<int32_t, vok::host::Bytes>> offs;
        for (auto const& [pin, channel, note] : down_)
            offs.push_back({pin, {uint8_t(0x80 | (channel - 1)), uint8_t(note), 0}});
        down_.clear();
        return offs;
    }

private:
    std::set<std::tuple<int32_t, int, int>> down_;
};

// "pin P: channel/note ..." for every listed output pin on which a note still sounds after
// everything the host recorded; empty when all are silent.
inline std::string SoundingOn(vok::host::DspHost const& host, std::vector<int32_t> const& pins) {
    std::string s;
    for (int32_t pin : pins) {
        Receiver r;
        r.takeSends(host, pin);
        std::string const left = r.sounding();
        if (!left.empty()) s += "pin " + std::to_string(pin) + ": " + left;
    }
    return s;
}

}  // namespace vokt::midi
