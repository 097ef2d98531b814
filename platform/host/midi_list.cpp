/*
 * Parses a text list of timed MIDI messages. Each line gives a time, as a frame number or as
 * seconds ending in "s", then the message's bytes in hexadecimal. A "#" starts a comment, and
 * lines with no words are skipped. The first bad line stops parsing with "line N: ..." and an
 * empty list. Otherwise the messages are sorted stably by frame, so messages on the same frame
 * keep their order in the text.
 */
#include "platform/host/midi_list.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "foundation/midimessage.h"
#include "foundation/numeric.h"

namespace vok::host {

namespace {

// Counting '\r' as blank lets lines ending in CRLF parse like plain ones.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The next word of the line (empty at its end).
std::string_view nextWord(std::string_view& line) {
    size_t start = 0;
    while (start < line.size() && isBlank(line[start])) ++start;
    size_t end = start;
    while (end < line.size() && !isBlank(line[end])) ++end;
    std::string_view const word = line.substr(start, end - start);
    // Only up to the word's end is consumed, and the next call skips the blanks that follow.
    line.remove_prefix(end);
    return word;
}

// A frame number, or seconds with a trailing "s"; an error text, or empty.
std::string readTime(std::string_view word, double sampleRate, int64_t& frame) {
    char const* const end = word.data() + word.size();
    if (!word.empty() && word.back() == 's') {
        double seconds = 0;
        // The 's' is left out of the parsed range. "0.5s" at a sample rate of 48000 gives frame
        // 24000.
        auto [stop, error] = std::from_chars(word.data(), end - 1, seconds);
        // The size check rejects a lone "s", whose parsed range is empty.
        if (error != std::errc() || stop != end - 1 || word.size() < 2 || !std::isfinite(seconds) || seconds < 0)
            return "the time \"" + std::string(word) + "\" is not seconds from 0";
        frame = RoundToInt64(seconds * sampleRate);
        return {};
    }
    auto [stop, error] = std::from_chars(word.data(), end, frame);
    if (error != std::errc() || stop != end || word.empty() || frame < 0)
        return "the time \"" + std::string(word) + "\" is neither a frame number from 0 nor seconds (\"0.5s\")";
    return {};
}

// The message's bytes; an error text, or empty.
std::string readMessage(std::string_view line, Bytes& bytes) {
    for (std::string_view word = nextWord(line); !word.empty(); word = nextWord(line)) {
        unsigned value = 0;
        auto [stop, error] = std::from_chars(word.data(), word.data() + word.size(), value, 16);
        // Each word is one or two hex digits, so "100" and "0x10" are rejected.
        if (error != std::errc() || stop != word.data() + word.size() || word.size() > 2)
            return "\"" + std::string(word) + "\" is not a byte in hexadecimal (00 to FF)";
        bytes.push_back(static_cast<unsigned char>(value));
    }
    if (bytes.empty()) return "a time without a message";
    uint8_t const status = bytes[0];
    if (status < 0x80) return "the message starts with a data byte, not a status byte";
    // F7 and FF are refused as the first byte of a message.
    if (status == 0xF7 || status == 0xFF) return "the message starts with F7 or FF, which no MIDI input takes";
    size_t dataEnd = bytes.size();
    if (status == 0xF0) {
        // System exclusive needs at least F0 F7, with F7 last; that final byte is exempt from the
        // data check below.
        if (bytes.size() < 2 || bytes.back() != 0xF7) return "system exclusive (F0) must end with F7";
        --dataEnd;
    } else if (int const length = MidiMessage::GetLengthFromFirstByte(status); int(bytes.size()) != length) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02X", unsigned(status));
        return "a message with status " + std::string(hex) + " takes " + std::to_string(length) + " byte" +
               (length == 1 ? "" : "s") + ", not " + std::to_string(bytes.size());
    }
    for (size_t i = 1; i < dataEnd; ++i)
        if (bytes[i] >= 0x80) return "a data byte of the message is 80 or more";
    return {};
}

}  // namespace

bool ParseMidiList(std::string_view text, double sampleRate, std::vector<TimedMidi>& messages, std::string& error) {
    messages.clear();
    error.clear();
    int64_t number = 0;
    while (!text.empty()) {
        // Every line is counted, including blank and comment lines, so the number in an error
        // matches the line in the text.
        ++number;
        size_t const newline = text.find('\n');
        std::string_view line = text.substr(0, newline);
        // A last line without a newline is taken whole, and the loop ends.
        text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
        if (size_t const hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);

        std::string_view const time = nextWord(line);
        if (time.empty()) continue;
        TimedMidi message{0, {}};
        std::string problem = readTime(time, sampleRate, message.frame);
        if (problem.empty()) problem = readMessage(line, message.bytes);
        if (!problem.empty()) {
            error = "line " + std::to_string(number) + ": " + problem;
            messages.clear();
            return false;
        }
        messages.push_back(std::move(message));
    }
    // A stable sort keeps the text's order among messages on the same frame.
    std::stable_sort(messages.begin(), messages.end(),
                     [](TimedMidi const& a, TimedMidi const& b) { return a.frame < b.frame; });
    return true;
}

}  // namespace vok::host
