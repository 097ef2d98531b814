/*
 * Relays the host's patch information between the host-bound pins and the control pins, with each
 * handler copying one pin into its partner. initialize fills the channel list, and
 * onCommandChoiceChanged sends a command and then resets it.
 */
#include "modules/arrays/patch_info.h"

SemPatchInfo::SemPatchInfo(gmpi::IMpUnknown* host) : MpGuiBase(host) {
    initializePin(kPatchChannel, PatchChannel, &SemPatchInfo::onPatchChannel);
    initializePin(kPatchCommand, PatchCommand);
    initializePin(kPatchCommandList, PatchCommandList, &SemPatchInfo::onPatchCommandList);
    initializePin(kPatchProgram, PatchProgram, &SemPatchInfo::onPatchProgramChoice);
    initializePin(kPatchProgramList, PatchProgramList, &SemPatchInfo::onPatchProgramList);
    initializePin(kPatchProgramName, PatchProgramName, &SemPatchInfo::onPatchProgramName);
    initializePin(kChannel, Channel, &SemPatchInfo::onChannelChoiceChanged);
    initializePin(kChannelList, ChannelList);
    initializePin(kCommand, Command, &SemPatchInfo::onCommandChoiceChanged);
    initializePin(kCommandList, CommandList);
    initializePin(kProgram, Program, &SemPatchInfo::onProgramChoiceChanged);
    initializePin(kProgramList, ProgramList);
    initializePin(kProgramName, ProgramName, &SemPatchInfo::onProgramNameChanged);
}

int32_t SemPatchInfo::initialize() {
    ChannelList = std::wstring(kChannelListText);
    return gmpi::MP_OK;
}

// A command of 1 or more is sent, then both pins return to 0. Choosing the same command again then
// changes the value, so it is sent once more.
void SemPatchInfo::onCommandChoiceChanged() {
    int32_t const command = Command.getValue();
    PatchCommand = command;
    if (command < 1) return;  // kept as it is: the host sees it, the control keeps it
    Command = 0;
    PatchCommand = 0;
}
