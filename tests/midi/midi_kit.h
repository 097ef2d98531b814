// What the MIDI module tests share: message builders, reading a host's MIDI output as plain byte
// vectors, and (from support/midi_receiver.h, shared with the fuzz targets) the receiver model that
// tells the sounding notes per output pin and (channel, note).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/host/dsp_host.h"
#include "support/midi_receiver.h"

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

}  // namespace vokt::midi
