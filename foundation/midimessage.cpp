/*
 * Builds, reads and parses MIDI messages held as raw bytes with a time stamp. Allocate and Release
 * manage the bytes: sizes up to the inline buffer live in the object, larger ones on the heap, and
 * copying goes through the byte constructor so each copy gets its own bytes. Most factories mask
 * or clamp their arguments into a status byte and data bytes. The parsing constructor cuts one
 * message out of a stream, handling running status, SysEx and meta events. The accessors test the
 * status and then read data bytes, with compile-time tables for message lengths and controller
 * names.
 */
#include "foundation/midimessage.h"

#include "foundation/numeric.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

namespace vok {

namespace {

// Caps a variable-length value at four bytes, 28 bits.
constexpr int kMaxVariableLengthBytes = 4;

// Maps a 1-based channel to the status byte's low four bits after clamping: 0 gives 0, 16 gives
// 15, 20 gives 15.
int ClampChannel(int channel) { return std::clamp(channel, 1, 16) - 1; }

// A float in 0 ... 1 scaled to 0 ... 127 (NaN gives 0).
int ByteFromUnit(double value) { return RoundTo<int>(value * 127.0, 0, 127); }

struct ControllerName {
    int number;
    char const* name;
};

// Only the numbers listed here get a name; the table built below leaves the rest null.
constexpr ControllerName kControllerNames[] = {
    {0, "Bank Select"},
    {1, "Modulation Wheel (coarse)"},
    {2, "Breath controller (coarse)"},
    {4, "Foot Pedal (coarse)"},
    {5, "Portamento Time (coarse)"},
    {6, "Data Entry (coarse)"},
    {7, "Volume (coarse)"},
    {8, "Balance (coarse)"},
    {10, "Pan position (coarse)"},
    {11, "Expression (coarse)"},
    {12, "Effect Control 1 (coarse)"},
    {13, "Effect Control 2 (coarse)"},
    {16, "General Purpose Slider 1"},
    {17, "General Purpose Slider 2"},
    {18, "General Purpose Slider 3"},
    {19, "General Purpose Slider 4"},
    {32, "Bank Select (fine)"},
    {33, "Modulation Wheel (fine)"},
    {34, "Breath controller (fine)"},
    {36, "Foot Pedal (fine)"},
    {37, "Portamento Time (fine)"},
    {38, "Data Entry (fine)"},
    {39, "Volume (fine)"},
    {40, "Balance (fine)"},
    {42, "Pan position (fine)"},
    {43, "Expression (fine)"},
    {44, "Effect Control 1 (fine)"},
    {45, "Effect Control 2 (fine)"},
    {64, "Hold Pedal (on/off)"},
    {65, "Portamento (on/off)"},
    {66, "Sustenuto Pedal (on/off)"},
    {67, "Soft Pedal (on/off)"},
    {68, "Legato Pedal (on/off)"},
    {69, "Hold 2 Pedal (on/off)"},
    {70, "Sound Variation"},
    {71, "Sound Timbre"},
    {72, "Sound Release Time"},
    {73, "Sound Attack Time"},
    {74, "Sound Brightness"},
    {75, "Sound Control 6"},
    {76, "Sound Control 7"},
    {77, "Sound Control 8"},
    {78, "Sound Control 9"},
    {79, "Sound Control 10"},
    {80, "General Purpose Button 1 (on/off)"},
    {81, "General Purpose Button 2 (on/off)"},
    {82, "General Purpose Button 3 (on/off)"},
    {83, "General Purpose Button 4 (on/off)"},
    {91, "Reverb Level"},
    {92, "Tremolo Level"},
    {93, "Chorus Level"},
    {94, "Celeste Level"},
    {95, "Phaser Level"},
    {96, "Data Button increment"},
    {97, "Data Button decrement"},
    {98, "Non-registered Parameter (fine)"},
    {99, "Non-registered Parameter (coarse)"},
    {100, "Registered Parameter (fine)"},
    {101, "Registered Parameter (coarse)"},
    {120, "All Sound Off"},
    {121, "All Controllers Off"},
    {122, "Local Keyboard (on/off)"},
    {123, "All Notes Off"},
    {124, "Omni Mode Off"},
    {125, "Omni Mode On"},
    {126, "Mono Operation"},
    {127, "Poly Operation"},
};

// One entry per controller number; null where a number has no name.
constexpr std::array<char const*, 128> kControllerTable = [] {
    std::array<char const*, 128> table{};
    for (ControllerName const& c : kControllerNames) table[size_t(c.number)] = c.name;
    return table;
}();

// Message length by status byte, indexed by status - 0x80.
constexpr std::array<uint8_t, 128> kLengthTable = [] {
    // Lengths include the status byte: 0x80 to 0xBF and 0xE0 to 0xEF take 3, 0xC0 to 0xDF take 2,
    // 0xF2 takes 3, 0xF1 and 0xF3 take 2, and every other system status, 0xF0 and 0xFF among them,
    // takes 1; the parser measures those two by scanning instead.
    std::array<uint8_t, 128> table{};
    for (int s = 0x80; s <= 0xFF; ++s) {
        int n = 1;
        if (s < 0xC0) n = 3;
        else if (s < 0xE0) n = 2;
        else if (s < 0xF0) n = 3;
        else if (s == 0xF1 || s == 0xF3) n = 2;
        else if (s == 0xF2) n = 3;
        table[size_t(s - 0x80)] = uint8_t(n);
    }
    return table;
}();

char const* const kPitchClasses[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

}  // namespace

// --- Storage ---------------------------------------------------------------------------------

uint8_t* MidiMessage::Allocate(int n) {
    // Call only when no heap buffer is held, as after default construction or Release, because
    // data is overwritten without being freed; a negative size becomes 0.
    n = std::max(n, 0);
    std::memset(inlineBytes, 0, sizeof inlineBytes);
    // Sizes that fit stay in the object; the inline bytes were zeroed first, so unused ones read
    // as 0.
    data = n <= int(sizeof inlineBytes) ? inlineBytes : new uint8_t[size_t(n)];
    size = n;
    return data;
}

void MidiMessage::Release() noexcept {
    // Only a heap buffer is freed; afterwards the message is empty and points at its inline
    // storage again.
    if (data != inlineBytes) delete[] data;
    data = inlineBytes;
    size = 0;
}

// --- Construction ----------------------------------------------------------------------------

MidiMessage::MidiMessage(uint8_t const* bytes, int n, double t) : MidiMessage() {
    time = t;
    // Null or non-positive input leaves an empty message that still carries the time.
    if (bytes == nullptr || n <= 0) return;
    std::memcpy(Allocate(n), bytes, size_t(n));
}

MidiMessage::MidiMessage(int b0, double t) : MidiMessage() {
    time = t;
    // Each int is cut to its low eight bits; nothing is checked or clamped.
    Allocate(1)[0] = uint8_t(b0);
}

MidiMessage::MidiMessage(int b0, int b1, double t) : MidiMessage() {
    time = t;
    uint8_t* d = Allocate(2);
    d[0] = uint8_t(b0);
    d[1] = uint8_t(b1);
}

MidiMessage::MidiMessage(int b0, int b1, int b2, double t) : MidiMessage() {
    time = t;
    uint8_t* d = Allocate(3);
    d[0] = uint8_t(b0);
    d[1] = uint8_t(b1);
    d[2] = uint8_t(b2);
}

MidiMessage::MidiMessage(MidiMessage const& other) : MidiMessage(other.data, other.size, other.time) {}

MidiMessage::MidiMessage(MidiMessage const& other, double t) : MidiMessage(other.data, other.size, t) {}

MidiMessage& MidiMessage::operator=(MidiMessage const& other) {
    // Without this, Release would free the very bytes about to be copied.
    if (this == &other) return *this;
    Release();
    if (other.size > 0) std::memcpy(Allocate(other.size), other.data, size_t(other.size));
    time = other.time;
    return *this;
}

MidiMessage::MidiMessage(uint8_t const* bytes, int n, int& bytesUsed, uint8_t lastStatus, double t)
    : MidiMessage() {
    time = t;
    bytesUsed = 0;
    if (bytes == nullptr || n <= 0) return;

    uint8_t status = bytes[0];
    uint8_t const* body = bytes + 1;  // the bytes after the status
    int available = n - 1;
    // A data byte first means running status: lastStatus is reused, and bytesUsed starts at -1 so
    // the added size does not count a byte the input lacks. With lastStatus 0x90 and input 3C 40,
    // the size becomes 3 and bytesUsed 2. Without a usable lastStatus the message stays empty and
    // bytesUsed is -1.
    if (status < 0x80) {
        bytesUsed = -1;  // the status byte is not in the input
        if (lastStatus < 0x80) return;
        status = lastStatus;
        body = bytes;
        available = n;
    }

    int taken = 0;  // bytes of body that belong to the message
    // SysEx takes data bytes up to the first status byte and includes that byte only if it is F7:
    // F0 7E 01 F7 90 gives a 4-byte message and leaves 90 unused.
    if (status == 0xF0) {
        while (taken < available && body[taken] < 0x80) ++taken;
        if (taken < available && body[taken] == 0xF7) ++taken;
    } else if (status == 0xFF) {
        if (available > 0) {
            int count = 0;
            int64_t const length = ReadVariableLengthValue(body + 1, available - 1, count);
            taken = int(std::min<int64_t>(available, 1 + count + length));
        }
    } else {
        // Other statuses take their table length, cut to the input: C0 followed by two bytes takes
        // only one of them.
        taken = std::min(available, GetLengthFromFirstByte(status) - 1);
    }

    uint8_t* d = Allocate(1 + taken);
    d[0] = status;
    if (taken > 0) std::memcpy(d + 1, body, size_t(taken));
    bytesUsed += size;
}

// --- Factories -------------------------------------------------------------------------------

MidiMessage MidiMessage::Make(int b0, int b1, int b2, int count) {
    if (count == 1) return MidiMessage(b0, 0.0);
    if (count == 2) return MidiMessage(b0, b1, 0.0);
    return MidiMessage(b0, b1, b2, 0.0);
}

MidiMessage MidiMessage::CreateNoteOn(int channel, int note, uint8_t velocity) {
    return CreateNoteOn(channel, note, int(velocity));
}

MidiMessage MidiMessage::CreateNoteOn(int channel, int note, float velocity) {
    return CreateNoteOn(channel, note, ByteFromUnit(velocity));
}

MidiMessage MidiMessage::CreateNoteOn(int channel, int note, double velocity) {
    return CreateNoteOn(channel, note, ByteFromUnit(velocity));
}

MidiMessage MidiMessage::CreateNoteOn(int channel, int note, int velocity) {
    // The note is masked (130 becomes 2) and the velocity clamped (200 becomes 127).
    return Make(0x90 | ClampChannel(channel), note & 0x7F, std::clamp(velocity, 0, 127), 3);
}

MidiMessage MidiMessage::CreateNoteOff(int channel, int note) {
    return Make(0x80 | ClampChannel(channel), note & 0x7F, 0, 3);
}

MidiMessage MidiMessage::CreateAftertouchChange(int channel, int note, int value) {
    return Make(0xA0 | ClampChannel(channel), note & 0x7F, value & 0x7F, 3);
}

MidiMessage MidiMessage::CreateChannelPressure(int channel, int value) {
    return Make(0xD0 | ClampChannel(channel), value & 0x7F, 0, 2);
}

MidiMessage MidiMessage::CreateController(int channel, int number, int value) {
    return Make(0xB0 | ClampChannel(channel), number & 0x7F, value & 0x7F, 3);
}

MidiMessage MidiMessage::CreateAllNotesOff(int channel) { return CreateController(channel, 123, 0); }
MidiMessage MidiMessage::CreateAllSoundOff(int channel) { return CreateController(channel, 120, 0); }
MidiMessage MidiMessage::CreateAllControllersOff(int channel) { return CreateController(channel, 121, 0); }

MidiMessage MidiMessage::CreateProgramChange(int channel, int program) {
    return Make(0xC0 | ClampChannel(channel), program & 0x7F, 0, 2);
}

MidiMessage MidiMessage::CreatePitchWheel(int channel, int value) {
    // A 14-bit value sent low seven bits first: 8192 gives 00 40; higher bits are dropped.
    return Make(0xE0 | ClampChannel(channel), value & 0x7F, (value >> 7) & 0x7F, 3);
}

MidiMessage MidiMessage::CreateClockStart() { return Make(0xFA, 0, 0, 1); }
MidiMessage MidiMessage::CreateClockContinue() { return Make(0xFB, 0, 0, 1); }
MidiMessage MidiMessage::CreateClockStop() { return Make(0xFC, 0, 0, 1); }
MidiMessage MidiMessage::CreateClockTick() { return Make(0xF8, 0, 0, 1); }

MidiMessage MidiMessage::CreateSongPositionPointer(int beats) {
    return Make(0xF2, beats & 0x7F, (beats >> 7) & 0x7F, 3);
}

MidiMessage MidiMessage::CreateEndOfTrackMetaEvent() { return Make(0xFF, 0x2F, 0x00, 3); }

MidiMessage MidiMessage::CreateTempoMetaEvent(int microsecondsPerQuarter) {
    uint32_t const v = uint32_t(microsecondsPerQuarter);
    // Three bytes, most significant first: 500000 gives 07 A1 20; higher bits of the int are
    // dropped.
    uint8_t const bytes[6] = {0xFF, 0x51, 0x03, uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
    return MidiMessage(bytes, 6, 0.0);
}

MidiMessage MidiMessage::CreateTimeSignatureMetaEvent(int numerator, int denominator) {
    // Smallest power of two not below the denominator: 8 gives 3, 6 rounds up to 3, and 1 or less
    // gives 0.
    int power = 0;
    while ((int64_t(1) << power) < int64_t(denominator)) ++power;
    uint8_t const bytes[7] = {0xFF, 0x58, 0x04, uint8_t(numerator), uint8_t(power), 0x01, 0x60};
    return MidiMessage(bytes, 7, 0.0);
}

MidiMessage MidiMessage::CreateSysEx(uint8_t const* bytes, int n) {
    // Null or negative input gives just F0 F7; the size is capped so n + 2 cannot overflow.
    if (bytes == nullptr || n < 0) n = 0;
    n = std::min(n, std::numeric_limits<int>::max() - 2);
    MidiMessage m;
    uint8_t* d = m.Allocate(n + 2);
    d[0] = 0xF0;
    if (n > 0) std::memcpy(d + 1, bytes, size_t(n));
    d[n + 1] = 0xF7;
    return m;
}

MidiMessage MidiMessage::CreateMasterVolume(float volume) {
    // Scales 0 to 1 onto 14 bits, clamped: 0.5 gives 8192, sent low seven bits first as 00 40; 1.0
    // would give 16384 and is clamped to 16383.
    int const v = RoundTo<int>(double(volume) * 16384.0, 0, 16383);
    uint8_t const bytes[8] = {0xF0, 0x7F, 0x7F, 0x04, 0x01, uint8_t(v & 0x7F), uint8_t(v >> 7), 0xF7};
    return MidiMessage(bytes, 8, 0.0);
}

// --- Channel and notes -----------------------------------------------------------------------

int MidiMessage::GetChannel() const { return IsChannelMessage() ? (Status() & 0x0F) + 1 : 0; }

void MidiMessage::SetChannel(int channel) {
    // Only the low four bits change; a non-channel message is left alone.
    if (IsChannelMessage()) data[0] = uint8_t((data[0] & 0xF0) | ClampChannel(channel));
}

bool MidiMessage::IsForChannel(int channel) const {
    // The channel is 1-based and not clamped, so 0 or 17 matches nothing.
    return IsChannelMessage() && (Status() & 0x0F) == channel - 1;
}

// A 0x90 with velocity 0 counts as note-off, not note-on.
bool MidiMessage::IsNoteOn() const { return HasStatus(0x90) && ByteAt(2) > 0; }
bool MidiMessage::IsNoteOff() const { return HasStatus(0x80) || (HasStatus(0x90) && ByteAt(2) == 0); }
bool MidiMessage::IsNoteOnOrOff() const { return HasStatus(0x80) || HasStatus(0x90); }

int MidiMessage::GetNoteNumber() const { return ByteAt(1); }

void MidiMessage::SetNoteNumber(int note) {
    // Unlike the factories, the note is clamped here rather than masked.
    if (IsNoteOnOrOff() && size >= 2) data[1] = uint8_t(std::clamp(note, 0, 127));
}

int MidiMessage::GetVelocity() const { return IsNoteOnOrOff() ? ByteAt(2) : 0; }
float MidiMessage::GetVelocityFloat() const { return float(GetVelocity()) / 127.0f; }

void MidiMessage::SetVelocity(int velocity) {
    if (IsNoteOnOrOff() && size >= 3) data[2] = uint8_t(std::clamp(velocity, 0, 127));
}

void MidiMessage::SetVelocity(uint8_t velocity) { SetVelocity(int(velocity)); }
void MidiMessage::SetVelocity(float velocity) { SetVelocity(ByteFromUnit(velocity)); }
void MidiMessage::SetVelocity(double velocity) { SetVelocity(ByteFromUnit(velocity)); }

// --- Other channel messages ------------------------------------------------------------------

bool MidiMessage::IsAftertouch() const { return HasStatus(0xA0); }
int MidiMessage::GetAfterTouchValue() const { return ByteAt(2); }
float MidiMessage::GetAfterTouchFloat() const { return float(ByteAt(2)) / 127.0f; }

bool MidiMessage::IsChannelPressure() const { return HasStatus(0xD0); }
int MidiMessage::GetChannelPressureValue() const { return ByteAt(1); }
float MidiMessage::GetChannelPressureFloat() const { return float(ByteAt(1)) / 127.0f; }

bool MidiMessage::IsController() const { return HasStatus(0xB0); }
int MidiMessage::GetControllerNumber() const { return ByteAt(1); }
int MidiMessage::GetControllerValue() const { return ByteAt(2); }
float MidiMessage::GetControllerValueFloat() const { return float(ByteAt(2)) / 127.0f; }
bool MidiMessage::IsAllNotesOff() const { return IsController() && size >= 2 && data[1] == 123; }
bool MidiMessage::IsAllSoundOff() const { return IsController() && size >= 2 && data[1] == 120; }
bool MidiMessage::IsAllControllersOff() const { return IsController() && size >= 2 && data[1] == 121; }

bool MidiMessage::IsProgramChange() const { return HasStatus(0xC0); }
int MidiMessage::GetProgramChangeNumber() const { return ByteAt(1); }

bool MidiMessage::IsPitchWheel() const { return HasStatus(0xE0); }
// Low byte plus 128 times the high byte; the float divides by 16383, so the centre 8192 gives
// slightly above 0.5.
int MidiMessage::GetPitchWheelValue() const { return ByteAt(2) * 128 + ByteAt(1); }
float MidiMessage::GetPitchWheelFloat() const { return float(GetPitchWheelValue()) / 16383.0f; }

// --- System messages -------------------------------------------------------------------------

bool MidiMessage::IsClockStart() const { return size > 0 && data[0] == 0xFA; }
bool MidiMessage::IsClockContinue() const { return size > 0 && data[0] == 0xFB; }
bool MidiMessage::IsClockStop() const { return size > 0 && data[0] == 0xFC; }
bool MidiMessage::IsClockTick() const { return size > 0 && data[0] == 0xF8; }

bool MidiMessage::IsSongPositionPointer() const { return size > 0 && data[0] == 0xF2; }
int MidiMessage::GetSongPositionPointerMidiBeat() const { return ByteAt(1) + ByteAt(2) * 128; }

bool MidiMessage::IsSysEx() const { return size > 0 && data[0] == 0xF0; }

uint8_t const* MidiMessage::GetSysExData() const { return IsSysEx() ? data + 1 : nullptr; }

int MidiMessage::GetSysExDataSize() const {
    if (!IsSysEx()) return 0;
    // Excludes the status byte and a final F7 when present: F0 01 02 F7 gives 2, and a lone F0
    // gives 0.
    return std::max(0, size - 1 - (data[size - 1] == 0xF7 ? 1 : 0));
}

// --- Meta events -----------------------------------------------------------------------------

bool MidiMessage::IsMetaEvent() const { return size > 0 && data[0] == 0xFF; }

int MidiMessage::GetMetaEventType() const { return IsMetaEvent() && size >= 2 ? data[1] : -1; }

bool MidiMessage::IsMetaOfType(int type) const { return GetMetaEventType() == type; }

// Skips FF, the type and the variable-length length, clamped to size, so a message of two bytes or
// fewer gives its own size; the status is not checked here.
int MidiMessage::MetaDataOffset() const {
    int count = 0;
    if (size > 2) ReadVariableLengthValue(data + 2, size - 2, count);
    return std::min(size, 2 + count);
}

int MidiMessage::GetMetaEventSize() const {
    if (!IsMetaEvent() || size <= 2) return 0;
    int count = 0;
    int64_t const length = ReadVariableLengthValue(data + 2, size - 2, count);
    // The declared length is cut to the bytes actually present and never goes below 0.
    return int(std::max<int64_t>(0, std::min<int64_t>(length, int64_t(size) - 2 - count)));
}

uint8_t const* MidiMessage::GetMetaEventData() const { return data + MetaDataOffset(); }

bool MidiMessage::IsEndOfTrackMetaEvent() const { return IsMetaOfType(0x2F); }
bool MidiMessage::IsTempoMetaEvent() const { return IsMetaOfType(0x51); }
bool MidiMessage::IsTimeSignatureMetaEvent() const { return IsMetaOfType(0x58); }

double MidiMessage::GetTempoSecondsPerQuarterNote() const {
    if (!IsTempoMetaEvent()) return 0.0;
    int const at = MetaDataOffset();
    if (size - at < 3) return 0.0;
    // Three bytes, most significant first, in microseconds: 07 A1 20 is 500000, that is 0.5
    // seconds. Fewer than three data bytes give 0.
    int const microseconds = (data[at] << 16) | (data[at + 1] << 8) | data[at + 2];
    return microseconds / 1000000.0;
}

double MidiMessage::GetTempoMetaEventTickLength(short timeDivision) const {
    // A positive division counts ticks per quarter note; a message that is not a tempo event
    // assumes 0.5 seconds per quarter, so 480 gives 0.5 / 480 seconds.
    if (timeDivision > 0) {
        double const secondsPerQuarter = IsTempoMetaEvent() ? GetTempoSecondsPerQuarterNote() : 0.5;
        return secondsPerQuarter / timeDivision;
    }
    // Otherwise the high byte, read as signed, is minus the frame rate and the low byte gives the
    // ticks per frame: 0xE728 reads as -25 and 40, giving 1 / 25 / 40 = 0.001 seconds. A division
    // of 0 gives 0.
    uint16_t const word = uint16_t(timeDivision);
    int const format = -int(int8_t(word >> 8));
    int const ticksPerFrame = word & 0xFF;
    if (ticksPerFrame == 0) return 0.0;
    double framesPerSecond = 30.0;
    switch (format) {
        case 24: framesPerSecond = 24.0; break;
        case 25: framesPerSecond = 25.0; break;
        case 29: framesPerSecond = 29.97; break;
        default: break;  // 26, 27, 28, 30 and anything else: 30
    }
    return (1.0 / framesPerSecond) / ticksPerFrame;
}

int MidiMessage::GetTimeSignatureInfo(int& numerator, int& denominator) const {
    int const at = MetaDataOffset();
    // When the message is not a time signature or has fewer than two data bytes, 4/4 is given.
    if (!IsTimeSignatureMetaEvent() || size - at < 2) {
        numerator = 4;
        denominator = 4;
        return 4;
    }
    numerator = data[at];
    // The stored power is capped at 30 so the shift stays within an int.
    denominator = 1 << std::min<int>(data[at + 1], 30);
    return denominator;
}

// --- Names and tables ------------------------------------------------------------------------

double MidiMessage::GetNoteInHertz(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

String MidiMessage::GetNoteName(int note, bool withNumber) {
    if (note < 0 || note > 127) return String();
    // The octave is note / 12 - 1: 60 gives "C4", 0 gives "C-1", and with the number, "C4 (60)".
    String name(kPitchClasses[note % 12]);
    name << (note / 12 - 1);
    if (withNumber) name << " (" << note << ")";
    return name;
}

String MidiMessage::GetChannelName(int channel) {
    if (channel == -1) return String("All Channels");
    // Channel 0 passes this test and is named "Channel 0".
    if (channel < 0 || channel > 16) return String();
    String name("Channel ");
    name << channel;
    return name;
}

String MidiMessage::GetControllerName(int number) {
    if (number < 0 || number > 127) return String();
    return String(kControllerTable[size_t(number)]);
}

// Indexed by the low seven bits, so a data byte reads the entry of its status counterpart: 0x10
// gives the length of 0x90, which is 3.
int MidiMessage::GetLengthFromFirstByte(uint8_t status) { return kLengthTable[status & 0x7F]; }

int MidiMessage::ReadVariableLengthValue(uint8_t const* p, int& count) {
    return ReadVariableLengthValue(p, kMaxVariableLengthBytes, count);
}

int MidiMessage::ReadVariableLengthValue(uint8_t const* p, int available, int& count) {
    int value = 0;
    count = 0;
    if (p == nullptr) return 0;
    int const limit = std::min(available, kMaxVariableLengthBytes);
    // Seven bits per byte, most significant first, stopping after a byte below 0x80 or at the
    // limit; count says how many bytes were read. 81 00 gives 128 with count 2, and a limit of 0
    // or less gives 0.
    while (count < limit) {
        uint8_t const b = p[count++];
        value = (value << 7) | (b & 0x7F);
        if (b < 0x80) break;
    }
    return value;
}

// --- Notes as the modules track them ---------------------------------------------------------

MidiNote ReadMidiNote(uint8_t const* bytes, int size) {
    if (bytes == nullptr || size < 3) return {};
    int const kind = bytes[0] & 0xF0;
    // Anything but a complete note-on or note-off with data bytes below 0x80 gives a default
    // MidiNote; a 0x90 with velocity 0 is a note with on false.
    if ((kind != 0x80 && kind != 0x90) || bytes[1] >= 0x80 || bytes[2] >= 0x80) return {};
    MidiNote n;
    n.isNote = true;
    n.on = kind == 0x90 && bytes[2] > 0;
    n.channel = (bytes[0] & 0x0F) + 1;
    n.note = bytes[1];
    n.velocity = bytes[2];
    return n;
}

}  // namespace vok
