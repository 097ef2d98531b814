// MIDI lists as `vokhost render` reads them: times in frames or seconds, hexadecimal messages
// checked against their status, comments, any order; every refusal names its line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host/midi_list.h"

namespace {

using vok::host::ParseMidiList;
using vok::host::TimedMidi;

// Holds the parsed messages as plain (frame, bytes) pairs so a whole list compares with one
// EXPECT_EQ, together with the error text ParseMidiList gave back.
struct Parsed {
    std::vector<std::pair<int64_t, std::vector<unsigned char>>> messages;
    std::string error;
};

// The default rate of 8000 Hz makes seconds easy to check by hand: 0.125 s becomes 1000 frames and
// 2e-4 s becomes 1.6 frames.
Parsed parse(std::string const& text, double rate = 8000.0) {
    std::vector<TimedMidi> messages;
    Parsed p;
    bool const ok = ParseMidiList(text, rate, messages, p.error);
    // Success and an empty error must go together, so a refusal always carries a message and a
    // success never does.
    EXPECT_EQ(ok, p.error.empty());
    // Copies the messages in the order the parser returned them, so the comparisons below also
    // check that order.
    for (TimedMidi const& m : messages) p.messages.emplace_back(m.frame, m.bytes);
    return p;
}

TEST(MidiList, ReadsFramesSecondsCommentsAndEveryMessageLengthInTimeOrder) {
    Parsed const p = parse(
        "# a list\r\n"
        "\r\n"
        "1000   80 3c 00        # note-off, lower-case hex\r\n"
        "0.125s 90 3C 64\n"                 // 1000 frames at 8000 Hz: after the line above
        "   0\tC0 5\n"                      // one-digit byte, tab, leading blanks
        "2e-4s  F0 7E 7F 09 01 F7\n"        // 1.6 frames: rounded to 2
        "3      F8\n"
        "3      F2 10 20\n"
        "3      F0 F7\n"
        "1000   E0 00 40");                 // no newline at the end
    EXPECT_EQ(p.error, "");
    using M = std::vector<unsigned char>;
    EXPECT_EQ(p.messages, (std::vector<std::pair<int64_t, M>>{
                              {0, M{0xC0, 0x05}},
                              {2, M{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}},
                              {3, M{0xF8}},
                              {3, M{0xF2, 0x10, 0x20}},
                              {3, M{0xF0, 0xF7}},
                              {1000, M{0x80, 0x3C, 0x00}},
                              {1000, M{0x90, 0x3C, 0x64}},
                              {1000, M{0xE0, 0x00, 0x40}},
                          }));
    // Empty text, and text made only of comments and blanks, both parse without error and give no
    // messages.
    EXPECT_TRUE(parse("").messages.empty());
    EXPECT_TRUE(parse("# only a comment\n\n   \n").messages.empty());
    // Seconds far beyond any render saturate instead of overflowing.
    EXPECT_EQ(parse("1e300s 90 3C 64").messages.at(0).first, INT64_MAX);
}

TEST(MidiList, RefusesBadLinesByNumber) {
    struct Case {
        char const* text;
        char const* error;
    };
    Case const cases[] = {
        {"0 90 3C 64\nlater 80 3C 00", "line 2: the time \"later\" is neither a frame number from 0 nor seconds (\"0.5s\")"},
        {"1.5 90 3C 64", "line 1: the time \"1.5\" is neither"},
        {"99999999999999999999 90 3C 64", "line 1: the time \"99999999999999999999\" is neither"},
        {"s 90 3C 64", "line 1: the time \"s\" is not seconds from 0"},
        {"-0.5s 90 3C 64", "line 1: the time \"-0.5s\" is not seconds from 0"},
        {"nans 90 3C 64", "line 1: the time \"nans\" is not seconds from 0"},
        {"1e400s 90 3C 64", "line 1: the time \"1e400s\" is not seconds from 0"},
        {"\n\n5", "line 3: a time without a message"},
        {"0 90 3C 164", "line 1: \"164\" is not a byte in hexadecimal (00 to FF)"},
        {"0 90 0x3C 64", "line 1: \"0x3C\" is not a byte"},
        {"0 90 -1 64", "line 1: \"-1\" is not a byte"},
        {"0 3C 64", "line 1: the message starts with a data byte, not a status byte"},
        {"0 F7", "line 1: the message starts with F7 or FF"},
        {"0 FF 2F 00", "line 1: the message starts with F7 or FF"},
        {"0 90 3C", "line 1: a message with status 90 takes 3 bytes, not 2"},
        {"0 C0 01 02", "line 1: a message with status C0 takes 2 bytes, not 3"},
        {"0 F8 00", "line 1: a message with status F8 takes 1 byte, not 2"},
        {"0 90 3C 80", "line 1: a data byte of the message is 80 or more"},
        {"0 F0 01 90 F7", "line 1: a data byte of the message is 80 or more"},
        {"0 F0 01 02", "line 1: system exclusive (F0) must end with F7"},
        {"0 F0", "line 1: system exclusive (F0) must end with F7"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.text);
        Parsed const p = parse(c.text);
        // rfind with position 0 can only match at the very start, so this is true only when the
        // error begins with the expected text.
        EXPECT_EQ(p.error.rfind(c.error, 0), 0u) << p.error;
        // A refusal yields no messages, even the ones from good lines before the bad one, as in
        // the first case.
        EXPECT_TRUE(p.messages.empty());
    }
}

}  // namespace
