/*
 * Mirrors the host's polyphony, reserve-voice and packed voice-allocation pins into the panel's
 * editable pins and back. Each host-pin handler copies into its panel pin, and each panel-pin
 * handler writes the host pin. The packed allocation value is split into mode and priority on the
 * way in. On the way out it is rebuilt by read-modify-write, so a mode change keeps the priority
 * bits and a priority change keeps the mode and upper bits. initialize only sets the four list
 * texts.
 */
#include "modules/logic/gui_polyphony.h"

SemPolyControl::SemPolyControl(gmpi::IMpUnknown* host) : MpGuiBase(host) {
    initializePin(kHostPolyphony, HostPolyphony, &SemPolyControl::onHostPolyphonyChanged);
    initializePin(kHostReserveVoices, HostReserveVoices, &SemPolyControl::onHostReserveVoicesChanged);
    initializePin(kHostVoiceAllocation, HostVoiceAllocation, &SemPolyControl::onHostVoiceAllocationModeChanged);
    initializePin(kPolyphony, Polyphony, &SemPolyControl::onNumPolyVoicesChanged);
    initializePin(kPolyphonyList, PolyphonyList);
    initializePin(kReserveVoices, ReserveVoices, &SemPolyControl::onNumPolyReserveVoicesChanged);
    initializePin(kReserveVoicesList, ReserveVoicesList);
    initializePin(kVoiceAllocationMode, VoiceAllocationMode, &SemPolyControl::onVoiceAllocationModeChanged);
    initializePin(kVoiceAllocationModeList, VoiceAllocationModeList);
    initializePin(kNotePriority, NotePriority, &SemPolyControl::onVoiceNotePriorityChanged);
    initializePin(kNotePriorityList, NotePriorityList);
}

gmpi::ReturnCode SemPolyControl::initialize() {
    PolyphonyList = L"range 1,128";
    ReserveVoicesList = L"range 0,128";
    // Poly, Poly (Hard) and Poly (Overlap) take the leading ids, while "Mono=4" gives Mono the id
    // 4 explicitly.
    VoiceAllocationModeList = L"Poly,Poly (Hard),Poly (Overlap), Mono=4, Mono (Retrigger)";
    NotePriorityList = L"Off,Low,High,Last";
    return gmpi::MP_OK;
}

void SemPolyControl::onHostPolyphonyChanged() { Polyphony = HostPolyphony.getValue(); }
void SemPolyControl::onHostReserveVoicesChanged() { ReserveVoices = HostReserveVoices.getValue(); }

void SemPolyControl::onHostVoiceAllocationModeChanged() {
    // For example, a packed 0x0304 gives mode 4 and priority 3.
    int32_t const packed = HostVoiceAllocation;
    VoiceAllocationMode = packed & 0xFF;
    NotePriority = packed >> 8;  // arithmetic: a negative value gives a negative priority
}

void SemPolyControl::onNumPolyVoicesChanged() { HostPolyphony = Polyphony.getValue(); }
void SemPolyControl::onNumPolyReserveVoicesChanged() { HostReserveVoices = ReserveVoices.getValue(); }

void SemPolyControl::onVoiceAllocationModeChanged() {
    // Only the low byte is cleared before the mode is OR-ed in: host 0x0304 with mode 0 becomes
    // 0x0300, keeping the priority.
    HostVoiceAllocation = int32_t(uint32_t(HostVoiceAllocation.getValue()) & ~0xFFu) | VoiceAllocationMode.getValue();
}

void SemPolyControl::onVoiceNotePriorityChanged() {
    // Only bits 8 to 15 are cleared: host 0x0304 with priority 1 becomes 0x0104, keeping the mode.
    uint32_t const kept = uint32_t(HostVoiceAllocation.getValue()) & ~0xFF00u;
    HostVoiceAllocation = int32_t(kept | (uint32_t(NotePriority.getValue()) << 8));
}
