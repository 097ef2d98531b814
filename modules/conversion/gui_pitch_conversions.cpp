/*
 * Converts a pitch between frequency, volts, MIDI note number and note name, both ways. The vok
 * functions do the arithmetic. Each base class holds two pins, a busy flag and one handler per
 * side; that handler writes the other side with the flag set, so a report of that write reaching
 * the opposite handler returns at once. The module classes differ only in the order they bind
 * their pins.
 */
#include "modules/conversion/gui_pitch_conversions.h"

#include <algorithm>
#include <cmath>

namespace vok {

namespace {
// The frequencies of notes 0 and 127, to three decimals, in single precision.
constexpr float kLowestNoteHz = 8.176f;
constexpr float kHighestNoteHz = 12543.855f;
}  // namespace

// Mode 1 gives 1 V per 1000 Hz. Otherwise 880 Hz gives 5 + log2(2) = 6 V and 220 Hz gives 4 V.
float VoltsFromHz(float hz, int32_t mode) {
    if (mode == 1) return hz * 0.001f;
    if (hz < 0.000001f) return 0.0f;  // zero and negative frequencies too; NaN goes on
    return float(5.0 + std::log2(double(hz) / 440.0));
}

float HzFromVolts(float volts, int32_t mode) {
    if (mode == 1) return volts * 1000.0f;
    float v = volts;  // a NaN passes both bounds
    // The bounds keep exp2 finite: 20 V gives 440 x 2^15 = 14417920 Hz, and 6 V gives 880 Hz.
    if (v < -20.0f) v = -20.0f;
    if (v > 20.0f) v = 20.0f;
    return float(440.0 * std::exp2(double(v) - 5.0));
}

int32_t NoteFromHz(float hz) {
    if (std::isnan(hz)) return -1;
    float const h = std::clamp(hz, kLowestNoteHz, kHighestNoteHz);
    // For example, 1000 Hz gives 12 x log2(1000 / 440) = 14.21, which rounds to 14, so the note is
    // 83.
    return 69 + int32_t(std::nearbyint(12.0 * std::log2(double(h) / 440.0)));  // within -69..58
}

float HzFromNote(int32_t note) {
    int32_t const n = std::clamp(note, 0, 127);
    // Note 60 gives 440 x 2^(-9/12) = 261.63 Hz, and note 200 counts as 127.
    return float(440.0 * std::exp2(double(n - 69) / 12.0));
}

}  // namespace vok

void FloatGuiConvertHzBase::onHzChanged() {
    if (busy) return;
    busy = true;
    Volts = vok::VoltsFromHz(Hz, Mode);
    busy = false;
}

void FloatGuiConvertHzBase::onValueChanged() {
    if (busy) return;
    busy = true;
    Hz = vok::HzFromVolts(Volts, Mode);
    busy = false;
}

SemGuiHzToFloat::SemGuiHzToFloat(gmpi::IMpUnknown* host) : FloatGuiConvertHzBase(host) {
    initializePin(kHz, Hz, &FloatGuiConvertHzBase::onHzChanged);
    // Here a Mode change recomputes Volts from the kept Hz, whereas the Float-to-Hz module
    // recomputes Hz from Volts.
    initializePin(kMode, Mode, &FloatGuiConvertHzBase::onHzChanged);
    initializePin(kVolts, Volts, &FloatGuiConvertHzBase::onValueChanged);
}

SemGuiFloatToHz::SemGuiFloatToHz(gmpi::IMpUnknown* host) : FloatGuiConvertHzBase(host) {
    initializePin(kVolts, Volts, &FloatGuiConvertHzBase::onValueChanged);
    initializePin(kMode, Mode, &FloatGuiConvertHzBase::onValueChanged);
    initializePin(kHz, Hz, &FloatGuiConvertHzBase::onHzChanged);
}

void GuiConvertNoteBase::onHzChanged() {
    if (busy) return;
    int32_t const note = vok::NoteFromHz(Hz);
    if (note < 0) return;  // NaN: no note
    busy = true;
    Note = note;
    busy = false;
}

void GuiConvertNoteBase::onNoteChanged() {
    if (busy) return;
    busy = true;
    // Only Hz is written, so a Note outside 0..127 stays on its pin while Hz takes the clamped
    // note's frequency.
    Hz = vok::HzFromNote(Note);
    busy = false;
}

SemGuiHzToNote::SemGuiHzToNote(gmpi::IMpUnknown* host) : GuiConvertNoteBase(host) {
    initializePin(kHz, Hz, &GuiConvertNoteBase::onHzChanged);
    initializePin(kNote, Note, &GuiConvertNoteBase::onNoteChanged);
}

SemGuiNoteToHz::SemGuiNoteToHz(gmpi::IMpUnknown* host) : GuiConvertNoteBase(host) {
    initializePin(kNote, Note, &GuiConvertNoteBase::onNoteChanged);
    initializePin(kHz, Hz, &GuiConvertNoteBase::onHzChanged);
}

void GuiConvertNoteNameBase::onNoteChanged() {
    if (busy) return;
    busy = true;
    // Clamping before indexing keeps the index within 0..127, so note -5 reads entry 0.
    Name = std::wstring(vok::NoteNames::wide[size_t(std::clamp(Note.getValue(), 0, 127))]);
    busy = false;
}

void GuiConvertNoteNameBase::onNameChanged() {
    if (busy) return;
    int32_t const note = vok::NoteNames::Find(Name.getValue());
    if (note < 0) return;  // not a name of the table: nothing changes
    busy = true;
    Note = note;
    busy = false;
}

SemGuiNoteToName::SemGuiNoteToName(gmpi::IMpUnknown* host) : GuiConvertNoteNameBase(host) {
    initializePin(kNote, Note, &GuiConvertNoteNameBase::onNoteChanged);
    initializePin(kName, Name, &GuiConvertNoteNameBase::onNameChanged);
}

SemGuiNameToNote::SemGuiNameToNote(gmpi::IMpUnknown* host) : GuiConvertNoteNameBase(host) {
    initializePin(kName, Name, &GuiConvertNoteNameBase::onNameChanged);
    initializePin(kNote, Note, &GuiConvertNoteNameBase::onNoteChanged);
}
