// MIDI lists: the messages `vokhost render` plays into a MIDI input, as plain text. One message
// a line: its time, then its bytes in hexadecimal.
//
//   # a comment runs from '#' to the end of the line; blank lines are skipped
//   0        90 3C 64           note-on C4, velocity 100, at the first frame
//   0.5s     80 3C 00           its note-off half a second later
//   22050    B0 07 7F           a controller at frame 22050
//   1s       F0 7E 7F 09 01 F7  system exclusive
//
// The time is a frame number (a whole number from 0) or seconds with a trailing "s" (a decimal
// number from 0, such as "1.5s" or "2e-3s"), rounded to the nearest frame at the sample rate.
// Bytes are one or two hexadecimal digits each, separated by spaces or tabs. The first is a
// status byte (80 to FE, not F7); then as many data bytes (00 to 7F) as the status takes, or, for
// system exclusive (F0), any number of data bytes and a closing F7. The lines need not be in
// time order; messages of one time keep the list's order.
//
// Threading: plain functions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/host_services.h"

namespace vok::host {

struct TimedMidi {
    int64_t frame;
    Bytes bytes;
};

// Parses a list at the sample rate into messages in time order. False on the first line that
// does not read, with error saying which and why ("line 3: ...").
bool ParseMidiList(std::string_view text, double sampleRate, std::vector<TimedMidi>& messages, std::string& error);

}  // namespace vok::host
