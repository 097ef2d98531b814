// What the MIDI fuzz targets share to judge hanging notes: the keys (input pin, channel, note) a
// walk left down, releasing each with one note-off, and whether anything still sounds on a part's
// outputs to a receiver for which a note-off ends its note however often it was started.
// A key goes down with a note-on and up with a note-off; only notes count (three bytes or more,
// data bytes below 0x80), anything else changes nothing.
#pragma once

#include <array>
#include <cstdint>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/host/dsp_host.h"

namespace vokf {

class KeysDown {
public:
    void take(int32_t pin, vok::host::Bytes const& m) {
        if (m.size() < 3 || m[1] >= 0x80 || m[2] >= 0x80) return;
        int const kind = m[0] & 0xF0;
        if (kind != 0x80 && kind != 0x90) return;
        auto const key = std::make_tuple(pin, m[0] & 0x0F, int(m[1]));
        if (kind == 0x90 && m[2] > 0) {
            down_.insert(key);
        } else {
            down_.erase(key);
        }
    }
    // One note-off for each key down, with the input pin it goes to; the keys are then up.
    std::vector<std::pair<int32_t, vok::host::Bytes>> releaseAll() {
        std::vector<std::pair<int32_t, vok::host::Bytes>> offs;
        for (auto const& [pin, channel, note] : down_) offs.push_back({pin, {uint8_t(0x80 | channel), uint8_t(note), 0}});
        down_.clear();
        return offs;
    }

private:
    std::set<std::tuple<int32_t, int, int>> down_;
};

// True when no note sounds on any of the pins after everything the host recorded.
inline bool Silent(vok::host::DspHost const& host, std::vector<int32_t> const& pins) {
    for (int32_t pin : pins) {
        std::array<bool, 16 * 128> on{};
        for (auto const& send : host.sends(pin)) {
            auto const& m = send.bytes;
            if (m.size() < 3 || m[1] >= 0x80 || m[2] >= 0x80) continue;
            int const kind = m[0] & 0xF0;
            if (kind != 0x80 && kind != 0x90) continue;
            on[size_t((m[0] & 0x0F) * 128 + m[1])] = kind == 0x90 && m[2] > 0;
        }
        for (bool b : on)
            if (b) return false;
    }
    return true;
}

}  // namespace vokf
