/*
 * Relays the list memory's choice, items, name, menu and mouse-down pins between the host-side and
 * module-side pins. After every choice or items change, it recomputes the chosen item's text from
 * the module-side pins. The DSP part copies the host's choice to its list output whenever that
 * choice is updated.
 */
#include "modules/arrays/patch_memory_list.h"

#include "platform/gmpi/enum_list.h"

namespace vok {

std::wstring PatchListItemText(std::wstring const& items, int32_t choice) {
    // By position, without walking the items before it: a range list of two billion items answers
    // at once.
    return it_enum_list(items).ItemAt(choice).text;
}

}  // namespace vok

// The item text pin gets no handler, because only this module writes it.
SemPatchMemoryListGui::SemPatchMemoryListGui(gmpi::IMpUnknown* host) : PatchMemoryRelayGui(host) {
    initializePin(kPatchListChoice, PatchListChoice, &SemPatchMemoryListGui::onPatchListChoice);
    initializePin(kPatchListItems, PatchListItems, &SemPatchMemoryListGui::onPatchListItems);
    initializePin(kPatchName, PatchName, &SemPatchMemoryListGui::onPatchName);
    initializePin(kPatchMenuItems, PatchMenuItems, &SemPatchMemoryListGui::onPatchMenuItems);
    initializePin(kPatchMenuSelection, PatchMenuSelection, &SemPatchMemoryListGui::onPatchMenuSelection);
    initializePin(kPatchMouseDown, PatchMouseDown, &SemPatchMemoryListGui::onPatchMouseDown);
    initializePin(kName, Name, &SemPatchMemoryListGui::onNameChanged);
    initializePin(kListChoice, ListChoice, &SemPatchMemoryListGui::onListChoiceChanged);
    initializePin(kListItems, ListItems, &SemPatchMemoryListGui::onListItemsChanged);
    initializePin(kMenuItems, MenuItems, &SemPatchMemoryListGui::onMenuItemsChanged);
    initializePin(kMenuSelection, MenuSelection, &SemPatchMemoryListGui::onMenuSelectionChanged);
    initializePin(kMouseDown, MouseDown, &SemPatchMemoryListGui::onMouseDownChanged);
    initializePin(kItemText, ItemText);
}

// The module side is written before the text is taken, so the text uses the new choice. For
// example, a choice of 1 on the items "A,B,C" gives "B".
void SemPatchMemoryListGui::onPatchListChoice() {
    ListChoice = PatchListChoice.getValue();
    onUpdateItemName();
}

void SemPatchMemoryListGui::onListChoiceChanged() {
    PatchListChoice = ListChoice.getValue();
    onUpdateItemName();
}

void SemPatchMemoryListGui::onPatchListItems() {
    ListItems = PatchListItems.getValue();
    onUpdateItemName();
}

void SemPatchMemoryListGui::onListItemsChanged() {
    PatchListItems = ListItems.getValue();
    onUpdateItemName();
}

// This reads the module side, which every caller has just written, so host-side and module-side
// changes give the same text.
void SemPatchMemoryListGui::onUpdateItemName() {
    ItemText = vok::PatchListItemText(ListItems.getValue(), ListChoice.getValue());
}

SemPatchMemoryListDsp::SemPatchMemoryListDsp(gmpi::IMpUnknown* host) : MpBase(host) {
    initializePin(kPatchListChoice, PatchListChoice);
    initializePin(kListChoice, ListChoice);
}

// Without an update in this call, the list pin keeps its last choice.
void SemPatchMemoryListDsp::onSetPins() {
    if (PatchListChoice.isUpdated()) ListChoice = PatchListChoice.getValue();
}
