// Fuzzes the MIDI message parser and the queries, changes and factories that take outside
// values: the input is walked as a byte stream with running status (its first byte is the
// starting status), every message is queried, copied and changed, and the factories are fed
// numbers and floats (NaN and infinities included) taken from the input.
#include "foundation/midimessage.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

using vok::MidiMessage;

// Aborting on a false condition makes the fuzzer record the input as a crash, so every property
// below is enforced rather than logged.
void Check(bool ok) {
    if (!ok) std::abort();
}

// Reads a value of type T at the cursor, or zeros when the input has run out.
struct Cursor {
    uint8_t const* p;
    size_t left;
    template <typename T>
    T Next() {
        T value{};
        // Copies only what is left. For example, with 2 bytes left and T = int, those two bytes
        // fill the first two bytes of value and the rest stay zero from the brace initialization.
        size_t const n = left < sizeof value ? left : sizeof value;
        std::memcpy(&value, p, n);
        p += n;
        left -= n;
        return value;
    }
};

// Only 0x80 through 0xEF carry a channel in their low nibble; 0xF0 and above are system messages.
bool IsChannelStatus(int b) { return b >= 0x80 && b < 0xF0; }

void Query(MidiMessage const& m, Cursor& in) {
    Check(m.size >= 0);
    // Inline storage must be used exactly when the message fits in 4 bytes; longer messages must
    // point elsewhere.
    Check((m.data == m.inlineBytes) == (m.size <= 4));
    int const status = m.size > 0 ? m.data[0] : 0;

    int const channel = m.GetChannel();
    // Channels are 1-based, so status 0x93 must give 4. An empty message (status 0) or a system
    // status must report 0.
    Check(IsChannelStatus(status) ? channel == (status & 0x0F) + 1 : channel == 0);
    // Only channels 1 to 16 exist, so no message may claim 0 or 17.
    Check(!m.IsForChannel(0) && !m.IsForChannel(17));
    Check(!(m.IsNoteOn() && m.IsNoteOff()));
    Check(m.IsNoteOnOrOff() == (m.IsNoteOn() || m.IsNoteOff()));
    Check(m.GetNoteNumber() <= 255 && m.GetVelocity() <= 255);
    Check(m.GetPitchWheelValue() >= 0 && m.GetPitchWheelValue() <= 0xFFFF);
    (void)m.GetVelocityFloat();
    (void)m.GetAfterTouchValue();
    (void)m.GetAfterTouchFloat();
    (void)m.GetChannelPressureValue();
    (void)m.GetChannelPressureFloat();
    (void)m.GetControllerNumber();
    (void)m.GetControllerValue();
    (void)m.GetControllerValueFloat();
    (void)m.IsAllNotesOff();
    (void)m.IsAllSoundOff();
    (void)m.IsAllControllersOff();
    (void)m.GetProgramChangeNumber();
    (void)m.GetPitchWheelFloat();
    (void)m.GetSongPositionPointerMidiBeat();

    int const sysexSize = m.GetSysExDataSize();
    // The system exclusive payload leaves out at least the leading status byte, so it can be at
    // most size - 1.
    Check(sysexSize >= 0 && (m.IsSysEx() ? sysexSize <= m.size - 1 : sysexSize == 0));
    Check(m.IsSysEx() == (m.GetSysExData() != nullptr));

    int const metaSize = m.GetMetaEventSize();
    uint8_t const* const metaData = m.GetMetaEventData();
    // The meta payload pointer must fall inside the message, and its size must fit in the bytes
    // after that pointer.
    Check(metaData >= m.data && metaData <= m.data + m.size);
    Check(metaSize >= 0 && metaSize <= m.data + m.size - metaData);
    Check(m.IsMetaEvent() || metaSize == 0);
    Check(m.GetMetaEventType() >= -1 && m.GetMetaEventType() <= 255);

    double const tempo = m.GetTempoSecondsPerQuarterNote();
    // MIDI tempo is a 24-bit count of microseconds, so its largest value of 16777215 µs stays
    // under 17 seconds.
    Check(tempo >= 0.0 && tempo < 17.0);
    // The ticks-per-quarter argument is any short taken from the input, including 0 and negatives,
    // yet the result must stay finite.
    double const tick = m.GetTempoMetaEventTickLength(in.Next<short>());
    Check(std::isfinite(tick) && tick >= 0.0);
    // Starting both at -1 shows whether the call wrote each of them.
    int numerator = -1, denominator = -1;
    Check(m.GetTimeSignatureInfo(numerator, denominator) == denominator);
    Check(numerator >= 0 && numerator <= 255 && denominator >= 1 && denominator <= (1 << 30));
}

void Change(MidiMessage const& m, Cursor& in) {
    MidiMessage copy(m, 1.0);
    Check(copy.size == m.size && (m.size == 0 || std::memcmp(copy.data, m.data, size_t(m.size)) == 0));
    Check(copy.size == 0 || copy.data != m.data);

    // Arbitrary ints and a raw float (NaN included) go to the setters. The size must not change,
    // and a changed channel must land in 1 to 16.
    copy.SetChannel(in.Next<int>());
    copy.SetNoteNumber(in.Next<int>());
    copy.SetVelocity(in.Next<float>());
    Check(copy.size == m.size);
    Check(copy.GetChannel() == m.GetChannel() || (copy.GetChannel() >= 1 && copy.GetChannel() <= 16));
    if (copy.IsNoteOnOrOff() && copy.size >= 3) Check(copy.data[1] < 0x80 && copy.data[2] < 0x80);
    copy.SetVelocity(in.Next<int>());
    copy.SetVelocity(in.Next<uint8_t>());

    // Assigning a changed copy and then the original exercises reassignment between messages that
    // may differ in storage kind.
    MidiMessage assigned;
    assigned = copy;
    assigned = m;
    Check(assigned.size == m.size && (assigned.data == assigned.inlineBytes) == (m.size <= 4));
}

void Factories(Cursor& in) {
    int const channel = in.Next<int>(), note = in.Next<int>();
    float const velocity = in.Next<float>();
    MidiMessage const on = MidiMessage::CreateNoteOn(channel, note, velocity);
    // Whatever channel, note or velocity is given, a note-on must be 3 bytes with status 0x9n and
    // 7-bit data bytes.
    Check(on.size == 3 && (on.data[0] & 0xF0) == 0x90 && on.data[1] < 0x80 && on.data[2] < 0x80);
    Check(MidiMessage::CreateNoteOn(channel, note, in.Next<int>()).data[2] < 0x80);
    // The pitch wheel value is 14 bits, at most 16383.
    Check(MidiMessage::CreatePitchWheel(channel, in.Next<int>()).GetPitchWheelValue() <= 16383);
    MidiMessage const volume = MidiMessage::CreateMasterVolume(in.Next<float>());
    Check(volume.size == 8 && volume.data[5] < 0x80 && volume.data[6] < 0x80);
    MidiMessage const signature = MidiMessage::CreateTimeSignatureMetaEvent(in.Next<int>(), in.Next<int>());
    Check(signature.size == 7 && signature.data[4] <= 31);
    (void)MidiMessage::CreateTempoMetaEvent(in.Next<int>());
    (void)MidiMessage::GetNoteName(in.Next<int>(), true);
    (void)MidiMessage::GetChannelName(in.Next<int>());
    (void)MidiMessage::GetControllerName(in.Next<int>());
    // An int8_t note covers -128 to 127, and every one must give a finite frequency.
    Check(std::isfinite(MidiMessage::GetNoteInHertz(in.Next<int8_t>())));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    // An empty input has no starting status. The 1 MiB cap keeps the conversion to int in range.
    if (size == 0 || size > (1u << 20)) return 0;
    int const n = int(size);
    uint8_t last = data[0];
    // The value cursor reads the same bytes that are parsed, from byte 0.
    Cursor values{data, size};
    for (int at = 1; at < n;) {
        int used = 0;
        MidiMessage const m(data + at, n - at, used, last, 0.0);
        // used may be -1. The size may exceed the bytes left by one, since running status supplies
        // the status byte that is not in the data.
        Check(used >= -1 && used <= n - at);
        Check(m.size <= n - at + 1);
        Query(m, values);
        Change(m, values);
        if (m.size > 0) last = m.data[0];
        // When nothing was consumed (used 0 or -1), the loop advances one byte so it always ends.
        at += used > 0 ? used : 1;
    }

    // The same bytes taken whole as one message, as the MIDI pins hand them over.
    MidiMessage const whole(data + 1, n - 1, 0.0);
    Query(whole, values);
    Change(whole, values);
    Factories(values);
    MidiMessage const sysex = MidiMessage::CreateSysEx(data, n);
    // CreateSysEx is given all n input bytes, and its payload size must equal n.
    Check(sysex.GetSysExDataSize() == n);
    return 0;
}
