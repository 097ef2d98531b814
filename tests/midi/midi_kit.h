// What the MIDI module tests share: message builders, a receiver model that tells the sounding
// notes per output pin and (channel, note), and reading a host's MIDI output as plain byte vectors.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/host/dsp_host.h"

namespace vokt::midi {

using Bytes = vok::host::Bytes;

inline Bytes On(int channel, int note, int velocity = 100) {
    return {uint8_t(0x90 | (channel - 1)), uint8_t(note), uint8_t(velocity)};
}
inline Bytes Off(int channel, int note) { return {uint8_t(0x80 | (channel - 1)), uint8_t(note), 0}; }
inline Bytes OffVelocity0(int channel, int note) { return {uint8_t(0x90 | (channel - 1)), uint8_t(note), 0}; }
inline Bytes Cc(int channel, int number, int value) {
    return {uint8_t(0xB0 | (channel - 1)), uint8_t(number), uint8_t(value)};
}

// Every MIDI message sent on a pin, in order.
inline std::vector<Bytes> Messages(vok::host::DspHost const& host, int32_t pin) {
    std::vector<Bytes> out;
    for (auto const& send : host.sends(pin)) out.push_back(send.bytes);
    return out;
}

// A readable form of a message list, for failure output: "90 3c 64 | 80 3c 00".
inline std::string Hex(std::vector<Bytes> const& messages) {
    static char const* const kDigits = "0123456789abcdef";
    std::string s;
    for (size_t m = 0; m < messages.size(); ++m) {
        if (m > 0) s += " | ";
        for (size_t i = 0; i < messages[m].size(); ++i) {
            if (i > 0) s += ' ';
            s += kDigits[messages[m][i] >> 4];
            s += kDigits[messages[m][i] & 15];
        }
    }
    return s;
}

// A synthesiser's view of a MIDI output, per (channel, note): a note-on starts or retriggers the
// note, a note-off (or a note-on of velocity 0) ends it, however often it was started. Only notes
// count: three bytes or more with data bytes below 0x80.
class Receiver {
public:
    void take(Bytes const& m) {
        if (m.size() < 3 || m[1] >= 0x80 || m[2] >= 0x80) return;
        int const kind = m[0] & 0xF0;
        if (kind != 0x80 && kind != 0x90) return;
        on_[size_t((m[0] & 0x0F) * 128 + m[1])] = kind == 0x90 && m[2] > 0;
    }
    void takeAll(std::vector<Bytes> const& messages) {
        for (Bytes const& m : messages) take(m);
    }
    // "channel/note" of every note still sounding; empty when all are silent.
    std::string sounding() const {
        std::string s;
        for (size_t i = 0; i < on_.size(); ++i)
            if (on_[i]) s += std::to_string(i / 128 + 1) + "/" + std::to_string(i % 128) + " ";
        return s;
    }
    bool on(int channel, int note) const { return on_[size_t((channel - 1) * 128 + note)]; }

private:
    std::array<bool, 16 * 128> on_{};
};

// What sounds on each listed output pin of a host at the end of its recording.
inline std::string SoundingOn(vok::host::DspHost const& host, std::vector<int32_t> const& pins) {
    std::string s;
    for (int32_t pin : pins) {
        Receiver r;
        r.takeAll(Messages(host, pin));
        std::string const left = r.sounding();
        if (!left.empty()) s += "pin " + std::to_string(pin) + ": " + left;
    }
    return s;
}

}  // namespace vokt::midi
