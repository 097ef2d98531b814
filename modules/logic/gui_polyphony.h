// SemPolyControl: the host's polyphony settings on a panel. Pins 0 to 2 carry the host's own
// values; the module mirrors them both ways into four editable int pins, each with a list text
// for a list or spin control. The host packs the allocation mode into bits 0 to 7 of one int
// and the note priority from bit 8 up; the module splits and joins it. Nothing is compared with
// the list ranges, and neither the mode nor the priority is masked when joined: a mode above 255
// sets bits from bit 8 up, a priority is OR-ed over bits 16 to 31 of the host's value.
// Threading: the user-interface thread, one call at a time.
#pragma once

#include <cstdint>

#include "platform/gmpi/gui_base.h"

class SemPolyControl : public MpGuiBase {
public:
    enum Pin : int32_t {
        kHostPolyphony,
        kHostReserveVoices,
        kHostVoiceAllocation,
        kPolyphony,
        kPolyphonyList,
        kReserveVoices,
        kReserveVoicesList,
        kVoiceAllocationMode,
        kVoiceAllocationModeList,
        kNotePriority,
        kNotePriorityList,
        kPinCount
    };

    explicit SemPolyControl(gmpi::IMpUnknown* host);

    gmpi::ReturnCode initialize() override;

    void onHostPolyphonyChanged();
    void onHostReserveVoicesChanged();
    void onHostVoiceAllocationModeChanged();
    void onNumPolyVoicesChanged();
    void onNumPolyReserveVoicesChanged();
    void onVoiceAllocationModeChanged();
    void onVoiceNotePriorityChanged();

private:
    IntGuiPin HostPolyphony;
    IntGuiPin HostReserveVoices;
    IntGuiPin HostVoiceAllocation;
    IntGuiPin Polyphony;
    StringGuiPin PolyphonyList;
    IntGuiPin ReserveVoices;
    StringGuiPin ReserveVoicesList;
    IntGuiPin VoiceAllocationMode;
    StringGuiPin VoiceAllocationModeList;
    IntGuiPin NotePriority;
    StringGuiPin NotePriorityList;
};
