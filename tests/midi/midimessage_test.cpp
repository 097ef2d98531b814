/*
 * Checks vok::MidiMessage and vok::ReadMidiNote from raw bytes. Each test builds messages with the
 * factories, from exact-size heap copies of byte lists, or by parsing a stream with a running
 * status. It then compares bytes, kinds, channels and values to tables. Malformed input recurs
 * throughout: missing bytes, out-of-range arguments, NaN, null pointers and endless lengths. These
 * must give fixed answers without reading outside the input. Other tests pin down storage:
 * messages of up to 4 bytes use inlineBytes, and copies own their bytes.
 */
#include "foundation/midimessage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<int>;
using vok::MidiMessage;

// Used to show that NaN velocities and volumes come out as 0.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Copies into ints, so failures print numbers, and a message with size 0 gives an empty list.
Bytes BytesOf(MidiMessage const& m) { return Bytes(m.data, m.data + m.size); }

// An input of exactly the given bytes on the heap, so that a read past it is caught.
std::vector<uint8_t> Input(Bytes const& bytes) { return std::vector<uint8_t>(bytes.begin(), bytes.end()); }

MidiMessage Message(Bytes const& bytes) {
    // The vector is destroyed when this returns. The tests therefore depend on the constructor
    // keeping its own copy, which CopiesOwnTheirBytes checks.
    std::vector<uint8_t> const in = Input(bytes);
    return MidiMessage(in.data(), int(in.size()), 0.0);
}

// Every kind test that answers true, in a fixed order.
std::string KindsOf(MidiMessage const& m) {
    // A member-function pointer lets one loop call every kind query.
    struct Kind { char const* name; bool (MidiMessage::*test)() const; };
    // The order of this table fixes the order of names in the result, so the expected strings
    // below follow it.
    static Kind const kinds[] = {
        {"NoteOn", &MidiMessage::IsNoteOn}, {"NoteOff", &MidiMessage::IsNoteOff},
        {"Note", &MidiMessage::IsNoteOnOrOff}, {"Aftertouch", &MidiMessage::IsAftertouch},
        {"Pressure", &MidiMessage::IsChannelPressure}, {"Controller", &MidiMessage::IsController},
        {"AllNotesOff", &MidiMessage::IsAllNotesOff}, {"AllSoundOff", &MidiMessage::IsAllSoundOff},
        {"AllControllersOff", &MidiMessage::IsAllControllersOff}, {"Program", &MidiMessage::IsProgramChange},
        {"PitchWheel", &MidiMessage::IsPitchWheel}, {"Start", &MidiMessage::IsClockStart},
        {"Continue", &MidiMessage::IsClockContinue}, {"Stop", &MidiMessage::IsClockStop},
        {"Tick", &MidiMessage::IsClockTick}, {"SongPosition", &MidiMessage::IsSongPositionPointer},
        {"SysEx", &MidiMessage::IsSysEx}, {"Meta", &MidiMessage::IsMetaEvent},
        {"EndOfTrack", &MidiMessage::IsEndOfTrackMetaEvent}, {"Tempo", &MidiMessage::IsTempoMetaEvent},
        {"TimeSignature", &MidiMessage::IsTimeSignatureMetaEvent},
    };
    std::string out;
    for (Kind const& k : kinds)
        if ((m.*k.test)()) out += (out.empty() ? "" : " ") + std::string(k.name);
    return out;
}

TEST(MidiMessage, FactoriesBuildTheirBytes) {
    // The payload only; CreateSysEx adds the 0xF0 and 0xF7 around it.
    uint8_t const sysex[] = {0x7E, 0x01};
    struct Case { char const* name; MidiMessage m; Bytes bytes; };
    // Channels are 1-based: 1 gives status 0x90 and 16 gives 0x8F, while 0 or −4 become 1 and 17
    // becomes 16. Note, aftertouch and program values are masked to 7 bits: 188 gives 60, 200
    // gives 0x48 and 130 gives 2. Velocities clamp instead: 0.8 × 127 = 101.6 gives 102. Pitch
    // values split into low then high seven bits, so 8192 gives 0x00 0x40 and song position 300
    // gives 0x2C 0x02. Time signature denominators are stored as a power-of-two exponent: 6 rounds
    // up to 8 (3), and 1 or less gives 0.
    Case const cases[] = {
        {"note-on", MidiMessage::CreateNoteOn(1, 60, uint8_t(100)), {0x90, 0x3C, 0x64}},
        {"int velocity", MidiMessage::CreateNoteOn(1, 60, 100), {0x90, 0x3C, 0x64}},
        {"channel 0 and velocity 200 clamp", MidiMessage::CreateNoteOn(0, 60, uint8_t(200)), {0x90, 0x3C, 0x7F}},
        {"channel 17, note masked, float 1", MidiMessage::CreateNoteOn(17, 188, 1.0f), {0x9F, 0x3C, 0x7F}},
        {"float 0.8 rounds to 102", MidiMessage::CreateNoteOn(1, 60, 0.8f), {0x90, 0x3C, 102}},
        {"double 0.8 as the float", MidiMessage::CreateNoteOn(1, 60, 0.8), {0x90, 0x3C, 102}},
        {"negative float velocity is 0", MidiMessage::CreateNoteOn(1, 60, -0.5f), {0x90, 0x3C, 0x00}},
        {"NaN velocity is 0", MidiMessage::CreateNoteOn(1, 60, kNaN), {0x90, 0x3C, 0x00}},
        {"huge velocity clamps", MidiMessage::CreateNoteOn(1, 60, 1e30f), {0x90, 0x3C, 0x7F}},
        {"negative int velocity is 0", MidiMessage::CreateNoteOn(1, 60, -5), {0x90, 0x3C, 0x00}},
        {"note-off", MidiMessage::CreateNoteOff(16, 61), {0x8F, 0x3D, 0x00}},
        {"aftertouch", MidiMessage::CreateAftertouchChange(2, 60, 200), {0xA1, 0x3C, 0x48}},
        {"channel pressure", MidiMessage::CreateChannelPressure(3, 64), {0xD2, 0x40}},
        {"controller", MidiMessage::CreateController(-4, 7, 100), {0xB0, 0x07, 0x64}},
        {"all notes off", MidiMessage::CreateAllNotesOff(5), {0xB4, 123, 0}},
        {"all sound off", MidiMessage::CreateAllSoundOff(5), {0xB4, 120, 0}},
        {"all controllers off", MidiMessage::CreateAllControllersOff(5), {0xB4, 121, 0}},
        {"program change", MidiMessage::CreateProgramChange(10, 130), {0xC9, 0x02}},
        {"pitch wheel centre", MidiMessage::CreatePitchWheel(1, 8192), {0xE0, 0x00, 0x40}},
        {"pitch wheel negative masks", MidiMessage::CreatePitchWheel(1, -1), {0xE0, 0x7F, 0x7F}},
        {"clock start", MidiMessage::CreateClockStart(), {0xFA}},
        {"clock continue", MidiMessage::CreateClockContinue(), {0xFB}},
        {"clock stop", MidiMessage::CreateClockStop(), {0xFC}},
        {"clock tick", MidiMessage::CreateClockTick(), {0xF8}},
        {"song position", MidiMessage::CreateSongPositionPointer(300), {0xF2, 0x2C, 0x02}},
        {"end of track", MidiMessage::CreateEndOfTrackMetaEvent(), {0xFF, 0x2F, 0x00}},
        {"tempo", MidiMessage::CreateTempoMetaEvent(500000), {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}},
        {"time signature 3/8", MidiMessage::CreateTimeSignatureMetaEvent(3, 8), {0xFF, 0x58, 0x04, 3, 3, 0x01, 0x60}},
        {"time signature 5/6 rounds up", MidiMessage::CreateTimeSignatureMetaEvent(5, 6), {0xFF, 0x58, 0x04, 5, 3, 0x01, 0x60}},
        {"time signature over 1", MidiMessage::CreateTimeSignatureMetaEvent(4, 1), {0xFF, 0x58, 0x04, 4, 0, 0x01, 0x60}},
        {"time signature over -8", MidiMessage::CreateTimeSignatureMetaEvent(4, -8), {0xFF, 0x58, 0x04, 4, 0, 0x01, 0x60}},
        {"largest denominator", MidiMessage::CreateTimeSignatureMetaEvent(4, std::numeric_limits<int>::max()),
         {0xFF, 0x58, 0x04, 4, 31, 0x01, 0x60}},
        {"sysex", MidiMessage::CreateSysEx(sysex, 2), {0xF0, 0x7E, 0x01, 0xF7}},
        {"sysex of nothing", MidiMessage::CreateSysEx(nullptr, 5), {0xF0, 0xF7}},
        {"sysex of a negative count", MidiMessage::CreateSysEx(sysex, -3), {0xF0, 0xF7}},
        {"master volume 1", MidiMessage::CreateMasterVolume(1.0f), {0xF0, 0x7F, 0x7F, 0x04, 0x01, 0x7F, 0x7F, 0xF7}},
        {"master volume 0.5", MidiMessage::CreateMasterVolume(0.5f), {0xF0, 0x7F, 0x7F, 0x04, 0x01, 0x00, 0x40, 0xF7}},
        {"master volume below 0", MidiMessage::CreateMasterVolume(-2.0f), {0xF0, 0x7F, 0x7F, 0x04, 0x01, 0x00, 0x00, 0xF7}},
        {"master volume NaN", MidiMessage::CreateMasterVolume(kNaN), {0xF0, 0x7F, 0x7F, 0x04, 0x01, 0x00, 0x00, 0xF7}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // Every factory leaves the time at 0.
        EXPECT_EQ(BytesOf(c.m), c.bytes);
        EXPECT_EQ(c.m.time, 0.0);
        // Storage depends only on size: 4 bytes or fewer sit inline, like the 4-byte sysex, and
        // longer messages such as the 8-byte master volume do not.
        EXPECT_EQ(c.m.data == c.m.inlineBytes, c.m.size <= 4);
    }
}

// What each kind test answers, and the channel, on a table of messages including cut-short ones.
TEST(MidiMessage, KindsAndChannelOfATableOfMessages) {
    // The channel is 1-based from the low nibble of a channel status. It is 0 for system messages,
    // empty input and bytes with no status.
    struct Case { Bytes bytes; int channel; char const* kinds; };
    Case const cases[] = {
        {{0x93, 0x3C, 0x40}, 4, "NoteOn Note"},
        {{0x93, 0x3C, 0x00}, 4, "NoteOff Note"},
        {{0x8F, 0x3C, 0x40}, 16, "NoteOff Note"},
        {{0xA0, 0x3C, 0x10}, 1, "Aftertouch"},
        {{0xD5, 0x10}, 6, "Pressure"},
        {{0xB0, 0x07, 0x64}, 1, "Controller"},
        {{0xB1, 123, 0}, 2, "Controller AllNotesOff"},
        {{0xB1, 120, 0}, 2, "Controller AllSoundOff"},
        {{0xB1, 121, 0}, 2, "Controller AllControllersOff"},
        {{0xC2, 0x05}, 3, "Program"},
        {{0xE0, 0x00, 0x40}, 1, "PitchWheel"},
        {{0xFA}, 0, "Start"},
        {{0xFB}, 0, "Continue"},
        {{0xFC}, 0, "Stop"},
        {{0xF8}, 0, "Tick"},
        {{0xF2, 0x01, 0x02}, 0, "SongPosition"},
        {{0xF0, 0x7E, 0xF7}, 0, "SysEx"},
        {{0xFF, 0x2F, 0x00}, 0, "Meta EndOfTrack"},
        {{0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}, 0, "Meta Tempo"},
        {{0xFF, 0x58, 0x04, 4, 2, 24, 8}, 0, "Meta TimeSignature"},
        // Cut short or not a message at all: missing bytes read as 0, nothing is read past the end.
        {{}, 0, ""},
        {{0x3C, 0x40}, 0, ""},
        {{0x90, 0x3C}, 1, "NoteOff Note"},
        {{0x90}, 1, "NoteOff Note"},
        {{0xB0}, 1, "Controller"},
        {{0xFF}, 0, "Meta"},
    };
    // Each case is parsed from its own exact-size heap copy, so reading past a cut-short message
    // would be caught.
    for (Case const& c : cases) {
        MidiMessage const m = Message(c.bytes);
        // The first byte is shown as −1 for empty input, since it has no first byte.
        SCOPED_TRACE(testing::Message() << "message of " << c.bytes.size() << " bytes, first "
                                        << (c.bytes.empty() ? -1 : c.bytes[0]));
        // The message keeps exactly the bytes given, cut-short ones too; nothing is padded.
        EXPECT_EQ(BytesOf(m), c.bytes);
        EXPECT_EQ(KindsOf(m), c.kinds);
        EXPECT_EQ(m.GetChannel(), c.channel);
        // Tries channels 0 to 17. IsForChannel must be true only for the message's own channel,
        // and never for a message whose channel is 0.
        for (int ch = 0; ch <= 17; ++ch) EXPECT_EQ(m.IsForChannel(ch), c.channel != 0 && ch == c.channel);
    }
}

// The note the modules track: three bytes or more with data bytes below 0x80; the message
// queries above still call a cut-short 0x9n a note-off, the modules never do.
TEST(MidiMessage, ANoteToTrackIsWholeWithDataBytesBelow128) {
    // The expected text is "on" or "off", then the 1-based channel, note and velocity, or empty
    // when isNote is false. A note-on with velocity 0 reads as off, a fourth byte is ignored, and
    // a data byte of 0x80 or more rejects the whole note.
    struct Case { Bytes bytes; char const* note; };
    Case const cases[] = {
        {{0x93, 0x3C, 0x40}, "on 4/60 v64"},
        {{0x93, 0x3C, 0x00}, "off 4/60 v0"},
        {{0x8F, 0x7F, 0x7F}, "off 16/127 v127"},
        {{0x90, 0x3C, 0x40, 0x99}, "on 1/60 v64"},  // a byte more: still the note
        {{0x90, 0x3C}, ""},
        {{0x90}, ""},
        {{}, ""},
        {{0x90, 0xBC, 0x40}, ""},
        {{0x80, 0x3C, 0x80}, ""},
        {{0xA0, 0x3C, 0x40}, ""},
        {{0x3C, 0x40, 0x00}, ""},
    };
    for (Case const& c : cases) {
        std::vector<uint8_t> const in = Input(c.bytes);
        // Reads from the exact-size copy, so a two-byte 0x90 must give no note without reading a
        // third byte.
        vok::MidiNote const n = vok::ReadMidiNote(in.data(), int(in.size()));
        std::string got;
        if (n.isNote)
            got = std::string(n.on ? "on " : "off ") + std::to_string(n.channel) + "/" + std::to_string(n.note) + " v" +
                  std::to_string(n.velocity);
        EXPECT_EQ(got, c.note) << c.bytes.size() << " bytes";
    }
    // A null pointer with a count of 3 must give no note rather than be read.
    EXPECT_FALSE(vok::ReadMidiNote(nullptr, 3).isNote);
}

TEST(MidiMessage, ValueQueries) {
    // Each query returns a double, so int, float and pointer-offset answers share one table and
    // one EXPECT_DOUBLE_EQ.
    struct Case { char const* name; Bytes bytes; std::function<double(MidiMessage const&)> query; double expected; };
    // Pitch wheel and song position join two seven-bit bytes, low first: 0x01 0x40 gives 0x40 ×
    // 128 + 1 = 8193, and 0x01 0x02 gives 257. A missing high byte counts as 0. Sysex size leaves
    // out 0xF0 and a final 0xF7. Meta size is the declared length capped at the bytes present, or
    // 0 when the length never ends. Tempo 0x07A120 is 500000 µs, which is 0.5 s per quarter note.
    Case const cases[] = {
        {"note number", {0x90, 0x3C, 0x40}, [](auto& m) { return m.GetNoteNumber(); }, 60},
        {"velocity", {0x80, 0x3C, 0x40}, [](auto& m) { return m.GetVelocity(); }, 64},
        {"velocity float", {0x90, 0x3C, 0x7F}, [](auto& m) { return m.GetVelocityFloat(); }, 1.0},
        {"velocity of a controller", {0xB0, 0x3C, 0x40}, [](auto& m) { return m.GetVelocity(); }, 0},
        {"velocity of a cut note-on", {0x90, 0x3C}, [](auto& m) { return m.GetVelocity(); }, 0},
        {"aftertouch", {0xA0, 0x3C, 0x22}, [](auto& m) { return m.GetAfterTouchValue(); }, 0x22},
        {"aftertouch float", {0xA0, 0x3C, 0x7F}, [](auto& m) { return m.GetAfterTouchFloat(); }, 1.0},
        {"pressure", {0xD0, 0x33}, [](auto& m) { return m.GetChannelPressureValue(); }, 0x33},
        {"pressure float", {0xD0, 0x7F}, [](auto& m) { return m.GetChannelPressureFloat(); }, 1.0},
        {"controller number", {0xB0, 0x07, 0x64}, [](auto& m) { return m.GetControllerNumber(); }, 7},
        {"controller value", {0xB0, 0x07, 0x64}, [](auto& m) { return m.GetControllerValue(); }, 100},
        {"controller float", {0xB0, 0x07, 0x7F}, [](auto& m) { return m.GetControllerValueFloat(); }, 1.0},
        {"program", {0xC0, 0x05}, [](auto& m) { return m.GetProgramChangeNumber(); }, 5},
        {"pitch wheel", {0xE0, 0x01, 0x40}, [](auto& m) { return m.GetPitchWheelValue(); }, 8193},
        {"pitch wheel top", {0xE0, 0x7F, 0x7F}, [](auto& m) { return m.GetPitchWheelFloat(); }, 1.0},
        {"pitch wheel cut short", {0xE0, 0x05}, [](auto& m) { return m.GetPitchWheelValue(); }, 5},
        {"song position", {0xF2, 0x01, 0x02}, [](auto& m) { return m.GetSongPositionPointerMidiBeat(); }, 257},
        {"sysex data size", {0xF0, 0x7E, 0x01, 0xF7}, [](auto& m) { return m.GetSysExDataSize(); }, 2},
        {"unterminated sysex", {0xF0, 0x7E, 0x01}, [](auto& m) { return m.GetSysExDataSize(); }, 2},
        {"lone sysex status", {0xF0}, [](auto& m) { return m.GetSysExDataSize(); }, 0},
        {"sysex size of a note", {0x90, 0x3C, 0x40}, [](auto& m) { return m.GetSysExDataSize(); }, 0},
        {"meta type", {0xFF, 0x51, 0x03}, [](auto& m) { return m.GetMetaEventType(); }, 0x51},
        {"meta type of a note", {0x90, 0x3C, 0x40}, [](auto& m) { return m.GetMetaEventType(); }, -1},
        {"meta type missing", {0xFF}, [](auto& m) { return m.GetMetaEventType(); }, -1},
        {"meta size", {0xFF, 0x01, 0x03, 'a', 'b', 'c'}, [](auto& m) { return m.GetMetaEventSize(); }, 3},
        {"meta size beyond the message", {0xFF, 0x01, 0x7F, 'a'}, [](auto& m) { return m.GetMetaEventSize(); }, 1},
        {"meta size of a huge length", {0xFF, 0x01, 0xFF, 0xFF, 0xFF, 0x7F, 'a'},
         [](auto& m) { return m.GetMetaEventSize(); }, 1},
        {"meta length that never ends", {0xFF, 0x01, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01},
         [](auto& m) { return m.GetMetaEventSize(); }, 0},
        {"meta length cut short", {0xFF, 0x01, 0x85}, [](auto& m) { return m.GetMetaEventSize(); }, 0},
        {"meta data offset", {0xFF, 0x01, 0x81, 0x00, 'a'},
         [](auto& m) { return m.GetMetaEventData() - m.data; }, 4},
        {"meta data offset at the end", {0xFF, 0x01, 0x81},
         [](auto& m) { return m.GetMetaEventData() - m.data; }, 3},
        {"tempo", {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}, [](auto& m) { return m.GetTempoSecondsPerQuarterNote(); }, 0.5},
        {"tempo cut short", {0xFF, 0x51, 0x03, 0x07, 0xA1}, [](auto& m) { return m.GetTempoSecondsPerQuarterNote(); }, 0.0},
        {"tempo of another event", {0xFF, 0x2F, 0x00, 1, 2, 3}, [](auto& m) { return m.GetTempoSecondsPerQuarterNote(); }, 0.0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(c.query(Message(c.bytes)), c.expected);
    }
    // Sysex data starts at the byte after the 0xF0 status.
    MidiMessage const sysex = Message({0xF0, 0x7E, 0xF7});
    EXPECT_EQ(sysex.GetSysExData(), sysex.data + 1);
    // Any message that is not sysex has no sysex data, so the answer is null.
    EXPECT_EQ(Message({0x90, 0x3C, 0x40}).GetSysExData(), nullptr);
}

TEST(MidiMessage, TimeSignatureAndTickLength) {
    // The time-signature byte is an exponent of two. Values above 30 clamp to 1 << 30, which keeps
    // the shift inside an int. Anything cut short or of another kind gives 4/4.
    struct Signature { Bytes bytes; int numerator, denominator; };
    Signature const signatures[] = {
        {{0xFF, 0x58, 0x04, 6, 3, 24, 8}, 6, 8},
        {{0xFF, 0x58, 0x04, 7, 30, 24, 8}, 7, 1 << 30},
        {{0xFF, 0x58, 0x04, 7, 31, 24, 8}, 7, 1 << 30},   // shift clamped
        {{0xFF, 0x58, 0x04, 7, 255, 24, 8}, 7, 1 << 30},
        {{0xFF, 0x58, 0x04, 7}, 4, 4},                     // cut short
        {{0xFF, 0x51, 0x03, 6, 3, 0}, 4, 4},               // not a time signature
        {{0x90, 0x3C, 0x40}, 4, 4},
    };
    for (Signature const& s : signatures) {
        SCOPED_TRACE(testing::Message() << "message of " << s.bytes.size() << " bytes");
        int numerator = -1, denominator = -1;
        // The return value and the denominator written out must agree.
        EXPECT_EQ(Message(s.bytes).GetTimeSignatureInfo(numerator, denominator), s.denominator);
        EXPECT_EQ(numerator, s.numerator);
        EXPECT_EQ(denominator, s.denominator);
    }

    // 500000 µs per quarter note is 0.5 s, the same value the default is expected to give.
    MidiMessage const tempo = MidiMessage::CreateTempoMetaEvent(500000);
    MidiMessage const note = MidiMessage::CreateNoteOn(1, 60, 100);
    struct Tick { MidiMessage const& m; int division; double seconds; };
    // A positive division counts ticks per quarter note, so a tick is the tempo divided by it. A
    // note has no tempo and uses 0.5 s. A negative division carries −frames per second in its high
    // byte and ticks per frame in the low byte. For example, −25 × 256 + 40 is 25 frames of 40
    // ticks, which is 1/1000 s. Frame rate 29 counts as 29.97.
    Tick const ticks[] = {
        {tempo, 480, 0.5 / 480},
        {MidiMessage::CreateTempoMetaEvent(250000), 100, 0.25 / 100},
        {note, 96, 0.5 / 96},                  // 120 beats per minute without a tempo
        {note, -25 * 256 + 40, 0.001},         // 25 frames, 40 ticks each
        {tempo, -24 * 256 + 10, 1.0 / 24 / 10},
        {note, -29 * 256 + 1, 1.0 / 29.97},
        {note, -26 * 256 + 1, 1.0 / 30},
        {note, -99 * 256 + 2, 1.0 / 30 / 2},   // unknown rates count as 30
        {note, -25 * 256, 0.0},                // no ticks per frame
        {note, 0, 0.0},
    };
    for (Tick const& t : ticks) {
        SCOPED_TRACE(t.division);
        // Cast to short because the division is passed as a 16-bit value.
        EXPECT_DOUBLE_EQ(t.m.GetTempoMetaEventTickLength(short(t.division)), t.seconds);
    }
}

TEST(MidiMessage, ChangesTouchOnlyTheirKindAndStayInRange) {
    // One note-on goes through every setter in turn, so each step starts from the bytes the last
    // one left.
    MidiMessage m = MidiMessage::CreateNoteOn(1, 60, 50);
    m.SetVelocity(uint8_t(100));
    EXPECT_EQ(m.GetVelocity(), 100);
    m.SetVelocity(uint8_t(200));
    // Integer velocities clamp to 127 rather than wrapping to 7 bits.
    EXPECT_EQ(m.GetVelocity(), 127);
    m.SetVelocity(-0.5f);
    EXPECT_EQ(BytesOf(m), (Bytes{0x90, 0x3C, 0x00}));  // a negative velocity never sets the top bit
    m.SetVelocity(kNaN);
    EXPECT_EQ(m.GetVelocity(), 0);
    m.SetVelocity(0.5f);
    EXPECT_EQ(m.GetVelocity(), 64);  // 63.5 rounds to even
    m.SetNoteNumber(300);
    // Note numbers clamp to 0..127, unlike the factory's masking of 188 to 60.
    EXPECT_EQ(m.GetNoteNumber(), 127);
    m.SetNoteNumber(-3);
    EXPECT_EQ(m.GetNoteNumber(), 0);
    m.SetChannel(0);
    // Channel 0 clamps to 1, which is nibble 0.
    EXPECT_EQ(m.data[0], 0x90);
    m.SetChannel(99);
    EXPECT_EQ(m.data[0], 0x9F);
    m.SetChannel(5);
    // The bytes show the whole chain of changes: channel 5, note 0 from the −3 clamp, velocity 64
    // from 0.5.
    EXPECT_EQ(BytesOf(m), (Bytes{0x94, 0x00, 0x40}));

    // Other kinds are left alone.
    for (Bytes const& bytes : {Bytes{0xB0, 0x07, 0x64}, Bytes{0xF2, 0x01, 0x02}, Bytes{0xFF, 0x2F, 0x00}, Bytes{0x3C, 0x40}}) {
        MidiMessage other = Message(bytes);
        other.SetVelocity(uint8_t(100));
        other.SetNoteNumber(10);
        // SetChannel is tried only on system messages and status-less bytes; on the controller it
        // would be a real change.
        if (bytes[0] >= 0xF0 || bytes[0] < 0x80) other.SetChannel(3);
        EXPECT_EQ(BytesOf(other), bytes);
    }

    // A cut-short note is not lengthened.
    MidiMessage cut = Message({0x90, 0x3C});
    // An int velocity on a two-byte note-on changes nothing; setters never grow a message.
    cut.SetVelocity(100);
    EXPECT_EQ(BytesOf(cut), (Bytes{0x90, 0x3C}));
    // The inline byte after the end stays 0, so nothing was written past the message.
    EXPECT_EQ(cut.inlineBytes[2], 0);
    // A default-constructed message has no bytes, and setters must leave it empty.
    MidiMessage empty;
    empty.SetChannel(2);
    empty.SetNoteNumber(2);
    EXPECT_EQ(empty.size, 0);
}

TEST(MidiMessage, CopiesOwnTheirBytes) {
    // Six bytes exceed the 4-byte inline storage.
    MidiMessage const big = Message({0xF0, 1, 2, 3, 4, 0xF7});
    MidiMessage const small = Message({0x90, 0x3C, 0x40});
    ASSERT_NE(big.data, big.inlineBytes);
    ASSERT_EQ(small.data, small.inlineBytes);

    MidiMessage a(big);
    // Copying with a time argument replaces the source's time.
    MidiMessage b(small, 2.5);
    EXPECT_NE(a.data, big.data);
    EXPECT_EQ(b.data, b.inlineBytes);  // its own inline bytes, never the source's
    EXPECT_EQ(b.time, 2.5);
    // Writes through both copies must leave the sources unchanged, which shows each copy owns its
    // bytes.
    a.data[1] = 9;
    b.data[1] = 9;
    EXPECT_EQ(big.data[1], 1);
    EXPECT_EQ(small.data[1], 0x3C);

    // Assignment across storage kinds, and to itself.
    MidiMessage c = small;
    // Inline storage to heap; the copy must get its own heap bytes.
    c = big;
    EXPECT_EQ(BytesOf(c), BytesOf(big));
    EXPECT_NE(c.data, big.data);
    // Back to inline storage, so data points at c's own inline bytes again.
    c = small;
    EXPECT_EQ(c.data, c.inlineBytes);
    EXPECT_EQ(BytesOf(c), BytesOf(small));
    MidiMessage& same = c;
    // Assigning a message to itself must keep its bytes.
    c = same;
    EXPECT_EQ(BytesOf(c), BytesOf(small));

    // Unused inline bytes are 0; no bytes or a negative count give an empty message.
    MidiMessage const one(0x1F8, 1.0);
    EXPECT_EQ(BytesOf(one), Bytes{0xF8});
    EXPECT_EQ(one.inlineBytes[1] | one.inlineBytes[2] | one.inlineBytes[3], 0);
    // A null pointer gives an empty message even when the count is positive.
    EXPECT_EQ(MidiMessage(nullptr, 3, 0.0).size, 0);
    EXPECT_EQ(MidiMessage(small.data, -1, 0.0).size, 0);
}

TEST(MidiMessage, ParsesOneMessageTakingOnlyTheBytesPresent) {
    // The parsing constructor takes bytes, a count, an out-count of bytes used, the last running
    // status and a time. Used counts only input bytes: with running status the status is supplied,
    // so 0x3E 0x40 uses 2. Used is −1 when data bytes arrive with no status. Sysex stops after
    // 0xF7, before the next status byte, or at the end. A meta length stops after four bytes, so
    // the endless length keeps FF 01 and four 0x80s, 6 bytes.
    struct Case { char const* name; Bytes input; int lastStatus; Bytes message; int used; };
    Case const cases[] = {
        {"note-on", {0x90, 0x3C, 0x40}, 0x00, {0x90, 0x3C, 0x40}, 3},
        {"status wins over running status", {0x90, 0x3C, 0x40, 0x11}, 0xB0, {0x90, 0x3C, 0x40}, 3},
        {"running status", {0x3E, 0x40}, 0x90, {0x90, 0x3E, 0x40}, 2},
        {"running status without a status", {0x3E, 0x40}, 0x00, {}, -1},
        {"program change", {0xC1, 0x05, 0x06}, 0x00, {0xC1, 0x05}, 2},
        {"sysex ending in F7", {0xF0, 0x7E, 0x01, 0xF7, 0x90}, 0x00, {0xF0, 0x7E, 0x01, 0xF7}, 4},
        {"sysex cut by another status", {0xF0, 0x7E, 0x01, 0x90, 0x3C}, 0x00, {0xF0, 0x7E, 0x01}, 3},
        {"sysex to the end", {0xF0, 0x7E, 0x01}, 0x00, {0xF0, 0x7E, 0x01}, 3},
        {"meta", {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x90}, 0x00, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}, 6},
        {"meta with a two-byte length", {0xFF, 0x01, 0x81, 0x00, 1, 2}, 0x00, {0xFF, 0x01, 0x81, 0x00, 1, 2}, 6},
        {"clock tick", {0xF8, 0x3C}, 0x00, {0xF8}, 1},
        // Hostile: fewer bytes than the status needs.
        {"no bytes", {}, 0x90, {}, 0},
        {"lone note-on status", {0x90}, 0x00, {0x90}, 1},
        {"note-on missing its velocity", {0x90, 0x3C}, 0x00, {0x90, 0x3C}, 2},
        {"running status, one data byte", {0x3E}, 0x90, {0x90, 0x3E}, 1},
        {"song position cut short", {0xF2, 0x01}, 0x00, {0xF2, 0x01}, 2},
        {"lone sysex status", {0xF0}, 0x00, {0xF0}, 1},
        {"lone meta status", {0xFF}, 0x00, {0xFF}, 1},
        {"meta without a length", {0xFF, 0x51}, 0x00, {0xFF, 0x51}, 2},
        {"meta length beyond the input", {0xFF, 0x01, 0x7F, 'a', 'b'}, 0x00, {0xFF, 0x01, 0x7F, 'a', 'b'}, 5},
        {"meta length of 2^28 - 1", {0xFF, 0x01, 0xFF, 0xFF, 0xFF, 0x7F, 'a'}, 0x00,
         {0xFF, 0x01, 0xFF, 0xFF, 0xFF, 0x7F, 'a'}, 7},
        {"meta length that never ends", {0xFF, 0x01, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80}, 0x00,
         {0xFF, 0x01, 0x80, 0x80, 0x80, 0x80}, 6},
        {"meta length cut short", {0xFF, 0x01, 0x80, 0x80}, 0x00, {0xFF, 0x01, 0x80, 0x80}, 4},
        {"running meta status", {0x2F, 0x00, 0x90}, 0xFF, {0xFF, 0x2F, 0x00}, 2},
        {"running status of a one-byte message takes nothing", {0x3C}, 0xF8, {0xF8}, 0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> const in = Input(c.input);
        // Starts at 99, so each case proves the constructor wrote used.
        int used = 99;
        // Empty input is passed as a null pointer, to check that a count of 0 never reads it.
        MidiMessage const m(in.empty() ? nullptr : in.data(), int(in.size()), used, uint8_t(c.lastStatus), 1.5);
        EXPECT_EQ(BytesOf(m), c.message);
        EXPECT_EQ(used, c.used);
        EXPECT_EQ(m.time, 1.5);
        // The same storage rule as the factories holds for parsed messages.
        EXPECT_EQ(m.data == m.inlineBytes, m.size <= 4);
    }
}

// A byte stream walked message by message, keeping the running status as a reader of a track does.
TEST(MidiMessage, WalksAStreamWithRunningStatus) {
    // The stream leaves out the status bytes of the second and third notes, the second controller
    // and the second program change.
    std::vector<uint8_t> const stream = Input({0x90, 0x3C, 0x40, 0x3E, 0x40, 0x3C, 0x00, 0xB2, 0x07, 0x64,
                                               0x0A, 0x20, 0xF0, 0x7E, 0x01, 0xF7, 0xFF, 0x2F, 0x00, 0xC0, 0x05, 0x06});
    std::vector<Bytes> const expected = {
        {0x90, 0x3C, 0x40}, {0x90, 0x3E, 0x40}, {0x90, 0x3C, 0x00}, {0xB2, 0x07, 0x64}, {0xB2, 0x0A, 0x20},
        {0xF0, 0x7E, 0x01, 0xF7}, {0xFF, 0x2F, 0x00}, {0xC0, 0x05}, {0xC0, 0x06}};
    std::vector<Bytes> got;
    // The running status as the walk goes; 0 means none.
    uint8_t last = 0;
    for (int at = 0; at < int(stream.size());) {
        int used = 0;
        // Parses from the current position, giving the bytes that remain and the running status so
        // far.
        MidiMessage const m(stream.data() + at, int(stream.size()) - at, used, last, 0.0);
        if (m.size > 0) got.push_back(BytesOf(m));
        // Channel messages set the running status; messages from 0xF8 up leave it as it was.
        if (m.size > 0 && m.data[0] < 0xF0) last = m.data[0];
        else if (m.size > 0 && m.data[0] < 0xF8) last = 0;  // system common messages end running status
        // Moves on by the bytes used. It moves at least one when used is 0 or −1, so stray bytes
        // cannot stall the loop.
        at += used > 0 ? used : 1;
    }
    EXPECT_EQ(got, expected);
}

TEST(MidiMessage, NamesAndTables) {
    struct Name { vok::String got; char const* expected; };
    // Note 60 is C4 and 0 is C-1; true adds the number in brackets. Notes outside 0..127 have no
    // name. Channels −1 to 16 are named, and anything else is empty.
    Name const names[] = {
        {MidiMessage::GetNoteName(0, false), "C-1"},
        {MidiMessage::GetNoteName(60, false), "C4"},
        {MidiMessage::GetNoteName(61, false), "C#4"},
        {MidiMessage::GetNoteName(69, true), "A4 (69)"},
        {MidiMessage::GetNoteName(127, false), "G9"},
        {MidiMessage::GetNoteName(128, false), ""},
        {MidiMessage::GetNoteName(-1, true), ""},
        {MidiMessage::GetChannelName(-1), "All Channels"},
        {MidiMessage::GetChannelName(0), "Channel 0"},
        {MidiMessage::GetChannelName(16), "Channel 16"},
        {MidiMessage::GetChannelName(17), ""},
        {MidiMessage::GetChannelName(-2), ""},
        {MidiMessage::GetControllerName(0), "Bank Select"},
        {MidiMessage::GetControllerName(7), "Volume (coarse)"},
        {MidiMessage::GetControllerName(66), "Sustenuto Pedal (on/off)"},
        {MidiMessage::GetControllerName(127), "Poly Operation"},
        {MidiMessage::GetControllerName(3), ""},
        {MidiMessage::GetControllerName(128), ""},
        {MidiMessage::GetControllerName(-1), ""},
    };
    for (Name const& n : names) EXPECT_EQ(std::string(n.got), n.expected);
    int named = 0;
    // Counts every controller number that has a name, so adding or removing a name changes the 67.
    for (int i = 0; i < 128; ++i) named += MidiMessage::GetControllerName(i).IsEmpty() ? 0 : 1;
    EXPECT_EQ(named, 67);

    // Note 69 is 440 Hz, and each 12 notes doubles or halves it.
    EXPECT_DOUBLE_EQ(MidiMessage::GetNoteInHertz(69), 440.0);
    EXPECT_DOUBLE_EQ(MidiMessage::GetNoteInHertz(81), 880.0);
    EXPECT_DOUBLE_EQ(MidiMessage::GetNoteInHertz(57), 220.0);

    struct Length { int status, length; };
    // The length comes from the status: 0x8n–0xBn and 0xEn give 3, 0xCn–0xDn give 2. System
    // statuses vary, with 0xF0 and 0xFF giving 1. A data byte such as 0x10 gives 3.
    for (Length const l : {Length{0x80, 3}, Length{0xBF, 3}, Length{0xC0, 2}, Length{0xDF, 2}, Length{0xE0, 3},
                           Length{0xEF, 3}, Length{0xF0, 1}, Length{0xF1, 2}, Length{0xF2, 3}, Length{0xF3, 2},
                           Length{0xF4, 1}, Length{0xFF, 1}, Length{0x10, 3}}) {
        SCOPED_TRACE(l.status);
        EXPECT_EQ(MidiMessage::GetLengthFromFirstByte(uint8_t(l.status)), l.length);
    }
}

TEST(MidiMessage, VariableLengthValuesStopAtFourBytesAndAtTheEnd) {
    // Each byte adds seven bits, and a set top bit means another byte follows. Reading stops after
    // four bytes or when available runs out. For example, 0x81 0x00 gives 128, and 0x81 0x81 0x00
    // with 2 available stops at 0x81 after 2 bytes.
    struct Case { Bytes bytes; int available; int value, count; };
    Case const cases[] = {
        {{0x00}, 1, 0, 1},
        {{0x7F}, 1, 127, 1},
        {{0x81, 0x00}, 2, 128, 2},
        {{0xC0, 0x00}, 2, 0x2000, 2},
        {{0xFF, 0xFF, 0xFF, 0x7F}, 4, 0x0FFFFFFF, 4},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, 5, 0x0FFFFFFF, 4},
        {{0x81, 0x81, 0x00}, 2, 0x81, 2},
        {{0x05}, 0, 0, 0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bytes.size() << " bytes, " << c.available << " available");
        std::vector<uint8_t> const in = Input(c.bytes);
        int count = -1;
        // count reports the bytes read; with nothing available it is 0 and the value 0.
        EXPECT_EQ(MidiMessage::ReadVariableLengthValue(in.data(), c.available, count), c.value);
        EXPECT_EQ(count, c.count);
    }
    // Padded past four bytes to show that this form, with no count of available bytes, also stops
    // at four.
    uint8_t const padded[] = {0x81, 0x80, 0x80, 0x80, 0x80, 0x80};
    int count = 0;
    // The first four bytes give 1 × 2^21 = 0x200000; the last two are never read.
    EXPECT_EQ(MidiMessage::ReadVariableLengthValue(padded, count), 0x200000);
    EXPECT_EQ(count, 4);
}

}  // namespace
