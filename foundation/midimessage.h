// vok::MidiMessage: one MIDI message (channel, system, system-exclusive or file meta event)
// with a time stamp. The MIDI modules wrap the bytes that arrive on their MIDI pins in it,
// ask it what kind of message it is, change note numbers and velocities, and build the
// messages they send with the Create... factories. It also parses one message out of a
// byte stream with running status, and names notes, channels and controllers.
//
// Storage: a message of at most 4 bytes lives in `inlineBytes` (the bytes it does not use
// are 0); a longer one in a heap block of exactly its size that the message owns. `data`
// points at whichever holds the bytes; a copy always points at its own storage. Modules
// read `data`, `size` and `time` directly (to send a message); only the message changes
// them.
//
// Safety: no query reads past `size` bytes and no change writes past them. A byte that a
// query needs but the message does not have (a truncated note-on, an empty message) reads
// as 0. Only a message whose first byte is 0x80 ... 0xEF is a channel message.
//
// Plain value type: no locking; one message is not safe for concurrent use.
#pragma once

#include "foundation/string.h"

#include <cstdint>

namespace vok {

class MidiMessage {
public:
    // --- Construction and copying ----------------------------------------------------------
    // An empty message (size 0).
    MidiMessage() noexcept : data(inlineBytes), inlineBytes{}, size(0), time(0.0) {}
    // Copies size bytes; a null pointer or a size below 1 gives an empty message.
    MidiMessage(uint8_t const* bytes, int size, double time);
    // A 1-, 2- or 3-byte message of the low bytes of the arguments.
    MidiMessage(int b0, double time);
    MidiMessage(int b0, int b1, double time);
    MidiMessage(int b0, int b1, int b2, double time);
    MidiMessage(MidiMessage const& other);
    // A copy with another time stamp.
    MidiMessage(MidiMessage const& other, double time);
    // Parses one message from the start of `bytes` (`size` of them):
    //   - a first byte of 0x80 or above is the status; otherwise `lastStatus` is (running
    //     status) and the data start at bytes[0]; when `lastStatus` is not a status byte
    //     either, the message is empty and bytesUsed is -1;
    //   - 0xF0: the data bytes up to the first byte of 0x80 or above, with that byte when
    //     it is 0xF7; 0xFF: the type byte, the variable-length length L and L bytes;
    //     other statuses: the length of GetLengthFromFirstByte;
    //   - only the bytes present are taken, so a message cut short by the end of the input
    //     comes out shorter than its kind;
    //   - bytesUsed is the number of input bytes taken (under running status one less than
    //     the message size); it is 0 when there is no input at all. A caller walking a
    //     stream must skip a byte itself when bytesUsed is 0 or less.
    MidiMessage(uint8_t const* bytes, int size, int& bytesUsed, uint8_t lastStatus, double time);
    MidiMessage& operator=(MidiMessage const& other);
    ~MidiMessage() { Release(); }

    // --- Factories (time 0; a channel argument is clamped to 1 ... 16) ---------------------
    static MidiMessage CreateNoteOn(int channel, int note, uint8_t velocity);
    // Velocity 0 ... 1, scaled by 127 and rounded; clamped to 0 ... 127, NaN gives 0.
    static MidiMessage CreateNoteOn(int channel, int note, float velocity);
    static MidiMessage CreateNoteOn(int channel, int note, double velocity);
    // Velocity clamped to 0 ... 127 (an int argument would pick neither overload above).
    static MidiMessage CreateNoteOn(int channel, int note, int velocity);
    static MidiMessage CreateNoteOff(int channel, int note);
    static MidiMessage CreateAftertouchChange(int channel, int note, int value);
    static MidiMessage CreateChannelPressure(int channel, int value);
    static MidiMessage CreateController(int channel, int number, int value);
    static MidiMessage CreateAllNotesOff(int channel);
    static MidiMessage CreateAllSoundOff(int channel);
    static MidiMessage CreateAllControllersOff(int channel);
    static MidiMessage CreateProgramChange(int channel, int program);
    // The low 14 bits of value, least significant 7 first.
    static MidiMessage CreatePitchWheel(int channel, int value);
    static MidiMessage CreateClockStart();
    static MidiMessage CreateClockContinue();
    static MidiMessage CreateClockStop();
    static MidiMessage CreateClockTick();
    static MidiMessage CreateSongPositionPointer(int beats);
    static MidiMessage CreateEndOfTrackMetaEvent();
    // The three low bytes of the value, most significant first.
    static MidiMessage CreateTempoMetaEvent(int microsecondsPerQuarter);
    // 0xFF 0x58 0x04, numerator, p, 0x01, 0x60, where p is the smallest power with
    // 2^p >= denominator (0 below 2).
    static MidiMessage CreateTimeSignatureMetaEvent(int numerator, int denominator);
    // 0xF0, the n bytes, 0xF7; a null pointer or n below 1 gives 0xF0 0xF7.
    static MidiMessage CreateSysEx(uint8_t const* bytes, int n);
    // Universal master volume; volume 0 ... 1 becomes the 14-bit value
    // clamp(nearest(volume x 16384), 0, 16383), NaN giving 0.
    static MidiMessage CreateMasterVolume(float volume);

    // --- Channel ---------------------------------------------------------------------------
    // 1 ... 16 for a channel message, else 0.
    int GetChannel() const;
    // Channel messages only; channel clamped to 1 ... 16.
    void SetChannel(int channel);
    bool IsForChannel(int channel) const;

    // --- Notes -----------------------------------------------------------------------------
    // 0x9n with a velocity above 0.
    bool IsNoteOn() const;
    // 0x8n, or 0x9n with velocity 0.
    bool IsNoteOff() const;
    bool IsNoteOnOrOff() const;
    int GetNoteNumber() const;
    // Note-on or note-off only; clamped to 0 ... 127.
    void SetNoteNumber(int note);
    // Note-on or note-off: the velocity byte (0 ... 127), or it / 127; else 0.
    int GetVelocity() const;
    float GetVelocityFloat() const;
    // Note-on or note-off only: min(v, 127), clamp(v, 0, 127), and for the float
    // clamp(nearest(v x 127), 0, 127) with NaN giving 0.
    void SetVelocity(uint8_t velocity);
    void SetVelocity(int velocity);
    void SetVelocity(float velocity);
    void SetVelocity(double velocity);

    // --- Other channel messages ------------------------------------------------------------
    bool IsAftertouch() const;
    int GetAfterTouchValue() const;
    float GetAfterTouchFloat() const;
    bool IsChannelPressure() const;
    int GetChannelPressureValue() const;
    float GetChannelPressureFloat() const;
    bool IsController() const;
    int GetControllerNumber() const;
    int GetControllerValue() const;
    float GetControllerValueFloat() const;
    bool IsAllNotesOff() const;
    bool IsAllSoundOff() const;
    bool IsAllControllersOff() const;
    bool IsProgramChange() const;
    int GetProgramChangeNumber() const;
    bool IsPitchWheel() const;
    // 0 ... 16383; 8192 is the centre.
    int GetPitchWheelValue() const;
    float GetPitchWheelFloat() const;

    // --- System messages -------------------------------------------------------------------
    bool IsClockStart() const;
    bool IsClockContinue() const;
    bool IsClockStop() const;
    bool IsClockTick() const;
    bool IsSongPositionPointer() const;
    int GetSongPositionPointerMidiBeat() const;
    bool IsSysEx() const;
    // The bytes after 0xF0 (null when not system exclusive); their count without a closing
    // 0xF7.
    uint8_t const* GetSysExData() const;
    int GetSysExDataSize() const;

    // --- Meta events -----------------------------------------------------------------------
    bool IsMetaEvent() const;
    // The type byte; -1 when not a meta event or when the type byte is missing.
    int GetMetaEventType() const;
    // min(the length field, the bytes that follow it); 0 when not a meta event.
    int GetMetaEventSize() const;
    // The first byte after the length field (bounded by the end of the message).
    uint8_t const* GetMetaEventData() const;
    bool IsEndOfTrackMetaEvent() const;
    bool IsTempoMetaEvent() const;
    bool IsTimeSignatureMetaEvent() const;
    // A tempo event with its three data bytes: the tempo in seconds per quarter note;
    // else 0.0.
    double GetTempoSecondsPerQuarterNote() const;
    // Seconds per tick: timeDivision above 0 is ticks per quarter note (a tempo event sets
    // the tempo, anything else counts as 120 beats per minute); otherwise the high byte is
    // minus the SMPTE frame rate and the low byte the ticks per frame (0 ticks: 0.0).
    double GetTempoMetaEventTickLength(short timeDivision) const;
    // A time-signature event with its first two data bytes: numerator = the first,
    // denominator = 2 to the power of the second (at most 2^30); answers the denominator.
    // Anything else: 4 and 4, answers 4.
    int GetTimeSignatureInfo(int& numerator, int& denominator) const;

    // --- Names and tables ------------------------------------------------------------------
    // 440 x 2^((note - 69) / 12).
    static double GetNoteInHertz(int note);
    // "C-1" ... "G9" (sharps only), with " (" note ")" appended when withNumber; empty
    // outside 0 ... 127.
    static String GetNoteName(int note, bool withNumber);
    // "Channel " and the number for 0 ... 16, "All Channels" for -1, else empty.
    static String GetChannelName(int channel);
    // The controller's name; empty for numbers without one and outside 0 ... 127.
    static String GetControllerName(int number);
    // Length of the message that starts with this status byte (indexed by status & 0x7F).
    static int GetLengthFromFirstByte(uint8_t status);
    // A variable-length value: 7-bit groups, most significant first, ending at the first
    // byte below 0x80 and after at most 4 bytes; count = bytes used. The bounded form reads
    // at most `available` bytes (0 bytes: value 0, count 0).
    static int ReadVariableLengthValue(uint8_t const* p, int& count);
    static int ReadVariableLengthValue(uint8_t const* p, int available, int& count);

    // --- Fields ----------------------------------------------------------------------------
    uint8_t* data;           // inlineBytes or the owned heap block
    uint8_t inlineBytes[4];  // storage of messages of at most 4 bytes
    int32_t size;            // number of bytes
    double time;             // time stamp

private:
    // Points data at storage for n bytes (inline for n <= 4, zero-filled there) and sets
    // size; the previous storage must have been released.
    uint8_t* Allocate(int n);
    void Release() noexcept;
    // Byte i, or 0 beyond the message.
    int ByteAt(int i) const { return i >= 0 && i < size ? data[i] : 0; }
    int Status() const { return ByteAt(0); }
    bool IsChannelMessage() const { return Status() >= 0x80 && Status() < 0xF0; }
    bool HasStatus(int highNibble) const { return (Status() & 0xF0) == highNibble; }
    bool IsMetaOfType(int type) const;
    // Offset of the first byte after the meta length field (bounded by size).
    int MetaDataOffset() const;
    static MidiMessage Make(int b0, int b1, int b2, int count);
};

// A note as every module that tracks notes reads one: status 0x8n or 0x9n, three bytes or more,
// note and velocity bytes below 0x80; a 0x9n with velocity 0 is a note-off. Anything else, a
// note cut short or one with a data byte above 127 included, is no note: a module passes it on
// like every other message but never counts it as starting or ending a note, and never indexes a
// per-note table with its bytes.
struct MidiNote {
    bool isNote = false;   // false: every other message (the fields below are 0)
    bool on = false;       // note-on with a velocity above 0
    int32_t channel = 0;   // 1 .. 16
    int32_t note = 0;      // 0 .. 127
    int32_t velocity = 0;  // 0 .. 127
};

// The note a message's bytes hold, read in place (never past size).
MidiNote ReadMidiNote(uint8_t const* bytes, int size);

}  // namespace vok
