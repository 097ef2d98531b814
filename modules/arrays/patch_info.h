// SemPatchInfo ("VokPatchInfo"): the host's patch information on ordinary module pins, so that
// panel controls show and change it: the patch's MIDI channel, the patch commands, the current
// program, the program names and the current program's name. Pins 0 to 5 are bound by the host
// to its patch information; pins 6 to 12 are wired to controls. Every handler copies one pin to
// another, which sends only when the value changes; nothing is range-checked. A GUI part only.
#pragma once

#include <cstdint>

#include "platform/gmpi/gui_base.h"
#include "platform/gmpi/patch_parameters.h"

class SemPatchInfo : public MpGuiBase {
public:
    enum Pin : int32_t {
        kPatchChannel, kPatchCommand, kPatchCommandList, kPatchProgram, kPatchProgramList, kPatchProgramName,
        kChannel, kChannelList, kCommand, kCommandList, kProgram, kProgramList, kProgramName, kPinCount
    };
    // Channel, program and name travel both ways, the command only to the host, the two lists
    // only from it.
    static constexpr gmpi::PatchPin kPatchPins[] = {
        gmpi::PatchInfoPin(kPatchChannel, gmpi::PatchInfoField::kChannel, gmpi::PatchFlow::kBoth),
        gmpi::PatchInfoPin(kPatchCommand, gmpi::PatchInfoField::kCommand, gmpi::PatchFlow::kModuleToHost),
        gmpi::PatchInfoPin(kPatchCommandList, gmpi::PatchInfoField::kCommandList, gmpi::PatchFlow::kHostToModule),
        gmpi::PatchInfoPin(kPatchProgram, gmpi::PatchInfoField::kProgram, gmpi::PatchFlow::kBoth),
        gmpi::PatchInfoPin(kPatchProgramList, gmpi::PatchInfoField::kProgramList, gmpi::PatchFlow::kHostToModule),
        gmpi::PatchInfoPin(kPatchProgramName, gmpi::PatchInfoField::kProgramName, gmpi::PatchFlow::kBoth),
    };
    // The channel list of pin 7: All is -1, the channels 1 to 16 take 0 to 15.
    static constexpr wchar_t const* kChannelListText = L"All=-1,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16";

    explicit SemPatchInfo(gmpi::IMpUnknown* host);

    // Writes the channel list.
    int32_t initialize() override;

    void onPatchChannel() { Channel = PatchChannel.getValue(); }
    void onPatchCommandList() { CommandList = PatchCommandList.getValue(); }
    void onPatchProgramChoice() { Program = PatchProgram.getValue(); }
    void onPatchProgramList() { ProgramList = PatchProgramList.getValue(); }
    void onPatchProgramName() { ProgramName = PatchProgramName.getValue(); }
    void onChannelChoiceChanged() { PatchChannel = Channel.getValue(); }
    // The command goes to the host; one of 1 or more is then followed by 0 on both pins.
    void onCommandChoiceChanged();
    void onProgramChoiceChanged() { PatchProgram = Program.getValue(); }
    void onProgramNameChanged() { PatchProgramName = ProgramName.getValue(); }

private:
    IntGuiPin PatchChannel;
    IntGuiPin PatchCommand;
    TextGuiPin PatchCommandList;
    IntGuiPin PatchProgram;
    TextGuiPin PatchProgramList;
    TextGuiPin PatchProgramName;
    IntGuiPin Channel;
    TextGuiPin ChannelList;
    IntGuiPin Command;
    TextGuiPin CommandList;
    IntGuiPin Program;
    TextGuiPin ProgramList;
    TextGuiPin ProgramName;
};
