// The list memory ("VokMemoryList"): a choice from a list kept in the host's patch parameter. The
// parameter carries the list choice (an int) and the list's items (a list text) in place of a
// value. The GUI part relays as every memory does (patch_memory.h) and also sends the text of the
// chosen item; the DSP part passes the choice on to a list pin.
#pragma once

#include <cstdint>
#include <string>

#include "modules/arrays/patch_memory.h"

namespace vok {

// The text of the item at position choice of a list text (positions from 0 in list order; the
// values items give themselves with "=" play no part); empty when the list has no such item.
std::wstring PatchListItemText(std::wstring const& items, int32_t choice);

}  // namespace vok

class SemPatchMemoryListGui : public PatchMemoryRelayGui {
public:
    // Host side 0 to 5, module side 6 to 11, then the chosen item's text, written by the module.
    enum Pin : int32_t {
        kPatchListChoice, kPatchListItems, kPatchName, kPatchMenuItems, kPatchMenuSelection, kPatchMouseDown,
        kName, kListChoice, kListItems, kMenuItems, kMenuSelection, kMouseDown, kItemText, kPinCount
    };
    static constexpr gmpi::PatchPin kPatchPins[] = {
        gmpi::ParameterPin(kPatchListChoice, gmpi::ParameterField::kListChoice),
        gmpi::ParameterPin(kPatchListItems, gmpi::ParameterField::kListItems),
        gmpi::ParameterPin(kPatchName, gmpi::ParameterField::kName),
        gmpi::ParameterPin(kPatchMenuItems, gmpi::ParameterField::kMenuItems),
        gmpi::ParameterPin(kPatchMenuSelection, gmpi::ParameterField::kMenuSelection),
        gmpi::ParameterPin(kPatchMouseDown, gmpi::ParameterField::kMouseDown),
    };

    explicit SemPatchMemoryListGui(gmpi::IMpUnknown* host);

    // The choice and the items relay, then the item text follows the module side.
    void onPatchListChoice();
    void onListChoiceChanged();
    void onPatchListItems();
    void onListItemsChanged();
    // The item text from the module side's items and choice; sent when it changed.
    void onUpdateItemName();

private:
    IntGuiPin PatchListChoice;
    TextGuiPin PatchListItems;
    IntGuiPin ListChoice;
    TextGuiPin ListItems;
    TextGuiPin ItemText;
};

// The list memory's DSP part: the parameter's choice on pin 0 passed on to the list pin 1, sent
// only when it differs from the choice pin 1 holds (0 at first).
class SemPatchMemoryListDsp : public MpBase {
public:
    enum Pin : int32_t { kPatchListChoice, kListChoice, kPinCount };
    static constexpr gmpi::PatchPin kPatchPins[] = {
        gmpi::ParameterPin(kPatchListChoice, gmpi::ParameterField::kListChoice, gmpi::PatchFlow::kHostToModule),
    };

    explicit SemPatchMemoryListDsp(gmpi::IMpUnknown* host);

    void onSetPins() override;

private:
    IntInPin PatchListChoice;
    ListOutPin ListChoice;
};
