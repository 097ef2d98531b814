// GUI pitch and note conversions: pin-based GUI modules that link two forms of a pitch both ways;
// whichever side the host changes, the module writes the other.
//
//   "VokConvertGuiHzToFloat"   Hz, Mode, Volts     1 V per octave with 5 V at 440 Hz; Mode 1:
//   "VokConvertGuiFloatToHz"   Volts, Mode, Hz     1 V per kHz. Mode recomputes from the first pin.
//   "VokConvertGuiHzToNote"    Hz, Note            MIDI note 69 at 440 Hz, 12 notes per octave
//   "VokConvertGuiNoteToHz"    Note, Hz
//   "VokConvertGuiNoteToName"  Note, Name          through NoteNames ("C-1" .. "G9")
//   "VokConvertGuiNameToNote"  Name, Note
//
// Hz to volts has no clamp (below 1e-6 Hz: 0 V); volts are held to -20..20 V on the way to Hz;
// Hz is held to 8.176 .. 12543.855 (notes 0 and 127) on the way to a note and a note to 0..127 on
// the way to Hz or a name, while the Note pin keeps what the host set. A NaN frequency or voltage
// passes through the volts conversions as NaN and leaves a note alone. A name outside the table
// changes nothing. The logarithm and power are taken in double and rounded once to the pin's
// single precision.
// Each handler writes under a busy flag: a report of the module's own write that the host sends
// back meanwhile is stored, not acted on.
// Threading: the user-interface thread, one call at a time.
#pragma once

#include <cstdint>

#include "modules/common/note_names.h"
#include "platform/gmpi/gui_base.h"

namespace vok {

// The conversions on plain values. Mode 1 is the linear scale.
float VoltsFromHz(float hz, int32_t mode);
float HzFromVolts(float volts, int32_t mode);
// The note nearest to a frequency (halves to even), within 0..127; NaN has none (-1).
int32_t NoteFromHz(float hz);
float HzFromNote(int32_t note);

}  // namespace vok

// Hz and volts: the pins, the busy flag and both handlers; the module classes give the pin order.
class FloatGuiConvertHzBase : public MpGuiBase {
public:
    void onHzChanged();     // Volts from Hz
    void onValueChanged();  // Hz from Volts

protected:
    explicit FloatGuiConvertHzBase(gmpi::IMpUnknown* host) : MpGuiBase(host) {}

    FloatGuiPin Volts;
    IntGuiPin Mode;
    FloatGuiPin Hz;
    bool busy = false;
};

class SemGuiHzToFloat final : public FloatGuiConvertHzBase {
public:
    enum Pin : int32_t { kHz, kMode, kVolts, kPinCount };
    explicit SemGuiHzToFloat(gmpi::IMpUnknown* host);
};

class SemGuiFloatToHz final : public FloatGuiConvertHzBase {
public:
    enum Pin : int32_t { kVolts, kMode, kHz, kPinCount };
    explicit SemGuiFloatToHz(gmpi::IMpUnknown* host);
};

// Hz and note.
class GuiConvertNoteBase : public MpGuiBase {
public:
    void onHzChanged();    // Note from Hz
    void onNoteChanged();  // Hz from Note

protected:
    explicit GuiConvertNoteBase(gmpi::IMpUnknown* host) : MpGuiBase(host) {}

    FloatGuiPin Hz;
    IntGuiPin Note;
    bool busy = false;
};

class SemGuiHzToNote final : public GuiConvertNoteBase {
public:
    enum Pin : int32_t { kHz, kNote, kPinCount };
    explicit SemGuiHzToNote(gmpi::IMpUnknown* host);
};

class SemGuiNoteToHz final : public GuiConvertNoteBase {
public:
    enum Pin : int32_t { kNote, kHz, kPinCount };
    explicit SemGuiNoteToHz(gmpi::IMpUnknown* host);
};

// Note and name.
class GuiConvertNoteNameBase : public MpGuiBase {
public:
    void onNoteChanged();  // Name from Note
    void onNameChanged();  // Note from Name

protected:
    explicit GuiConvertNoteNameBase(gmpi::IMpUnknown* host) : MpGuiBase(host) {}

    TextGuiPin Name;
    IntGuiPin Note;
    bool busy = false;
};

class SemGuiNoteToName final : public GuiConvertNoteNameBase {
public:
    enum Pin : int32_t { kNote, kName, kPinCount };
    explicit SemGuiNoteToName(gmpi::IMpUnknown* host);
};

class SemGuiNameToNote final : public GuiConvertNoteNameBase {
public:
    enum Pin : int32_t { kName, kNote, kPinCount };
    explicit SemGuiNameToNote(gmpi::IMpUnknown* host);
};
