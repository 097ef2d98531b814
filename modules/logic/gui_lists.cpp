/*
 * Builds comma-separated list texts and item names. The auto list grows its item inputs as pin
 * indices are reported and rejoins them on each item report. The number and note lists rebuild the
 * whole list through GeneratedList, which keeps the length limit, and rebuild only the name when
 * the choice changes.
 */
#include "modules/logic/gui_lists.h"

#include <algorithm>

#include "foundation/string.h"
#include "modules/common/note_names.h"
#include "modules/logic/gui_inputs.h"

namespace vok {

bool GeneratedList::add(std::wstring const& item) {
    size_t const added = item.size() + (empty_ ? 0 : 1);
    // Written as a subtraction so the sum cannot wrap. text_ never passes kMaxListLength, so the
    // difference stays valid. A 10-character item after existing text needs 11 characters of room.
    if (added > kMaxListLength - text_.size()) return false;
    if (!empty_) text_ += L',';
    text_ += item;
    // empty_ is tracked apart from text_ because an empty first item leaves text_ empty, yet the
    // next item still needs its comma: "" then "b" gives ",b".
    empty_ = false;
    return true;
}

std::wstring ListPrefix(std::wstring const& prefix) {
    String const narrow(prefix.c_str());
    char const* chars = narrow;
    std::wstring wide;
    wide.reserve(size_t(narrow.GetLength()));
    // Bytes are read as unsigned, so 0xE9 widens to U+00E9 and not to a negative wchar_t.
    for (; *chars != 0; ++chars) wide += wchar_t(static_cast<unsigned char>(*chars));
    return wide;
}

}  // namespace vok

// --- auto list ---------------------------------------------------------------------------------

SemAutoList::SemAutoList(gmpi::IMpUnknown* host) : MpGuiBase(host) { initializePin(kList, List); }

gmpi::ReturnCode SemAutoList::setPin(int32_t pinId, int32_t voice, int32_t size, void const* data) {
    // Inputs are made before the base setPin, so a value for a new input finds a pin object to be
    // stored in.
    vok::AddGuiInputsUpTo(*this, Items, kFirstItem, pinId);
    gmpi::ReturnCode const result = GuiPinOwner::setPin(pinId, voice, size, data);
    if (pinId >= kFirstItem) makeList();
    return result;
}

void SemAutoList::makeList() {
    std::wstring list;
    for (int32_t k = 0; k < inputCount(); ++k) {
        std::wstring const& item = Items[k]->getValue();
        list += item;
        // Items "a" and "" give "a," and then ",", so the list ends "a,,"; a single empty item
        // gives ",".
        if (k + 1 < inputCount() || item.empty()) list += L',';
    }
    List = list;
}

// --- number list -------------------------------------------------------------------------------

SemGuiNumberList::SemGuiNumberList(gmpi::IMpUnknown* host) : MpGuiBase(host) {
    initializePin(kPrefix, Prefix, &SemGuiNumberList::onListNamesChanged);
    initializePin(kCount, Count, &SemGuiNumberList::onListNamesChanged);
    initializePin(kChoice, Choice, &SemGuiNumberList::onItemChoiceChanged);
    initializePin(kList, List);
    initializePin(kItemName, ItemName);
}

gmpi::ReturnCode SemGuiNumberList::initialize() {
    onGenerateList();
    onGenerateName();
    return gmpi::MP_OK;
}

void SemGuiNumberList::onListNamesChanged() {
    onGenerateList();
    onGenerateName();
}

void SemGuiNumberList::onItemChoiceChanged() { onGenerateName(); }

// A negative Count gives no items; a Count above kMaxListItems is taken as kMaxListItems.
int32_t SemGuiNumberList::itemCount() const { return std::clamp<int32_t>(Count, 0, vok::kMaxListItems); }

std::wstring SemGuiNumberList::itemText(std::wstring const& prefix, int32_t number) const {
    // Prefix "Ch" with number 3 gives "Ch 3"; an empty prefix still leaves the blank, " 3".
    return prefix + L' ' + std::to_wstring(number);
}

void SemGuiNumberList::onGenerateList() {
    std::wstring const prefix = vok::ListPrefix(Prefix);
    vok::GeneratedList list;
    for (int32_t i = 1; i <= itemCount(); ++i)
        if (!list.add(itemText(prefix, i))) break;
    List = list.text();
}

void SemGuiNumberList::onGenerateName() {
    int32_t const choice = Choice;
    if (choice < 0 || choice >= itemCount()) return;
    // The choice counts from 0 while items count from 1, so choice 0 names "Prefix 1".
    ItemName = itemText(vok::ListPrefix(Prefix), choice + 1);
}

// --- note list ---------------------------------------------------------------------------------

SemGuiNoteList::SemGuiNoteList(gmpi::IMpUnknown* host) : MpGuiBase(host) {
    initializePin(kPrefix, Prefix, &SemGuiNoteList::onListNamesChanged);
    initializePin(kShowNumbers, ShowNumbers, &SemGuiNoteList::onListNamesChanged);
    initializePin(kChoice, Choice, &SemGuiNoteList::onItemChoiceChanged);
    initializePin(kCount, Count);
    initializePin(kList, List);
    initializePin(kItemName, ItemName);
}

gmpi::ReturnCode SemGuiNoteList::initialize() {
    Count = kNoteCount;
    onGenerateList();
    onGenerateName();
    return gmpi::MP_OK;
}

void SemGuiNoteList::onListNamesChanged() {
    onGenerateList();
    onGenerateName();
}

void SemGuiNoteList::onItemChoiceChanged() { onGenerateName(); }

std::wstring SemGuiNoteList::itemText(std::wstring const& prefix, int32_t note) const {
    std::wstring item;
    if (!prefix.empty()) item = prefix + L' ';
    std::wstring_view const name = vok::NoteNames::wide[size_t(note)];
    if (ShowNumbers) {
        item += std::to_wstring(note);
        // With ShowNumbers on, prefix "P" and note 60 give "P 60  (C4)".
        item += L"  (";
        item += name;
        item += L')';
    } else {
        item += name;
    }
    return item;
}

void SemGuiNoteList::onGenerateList() {
    std::wstring const prefix = vok::ListPrefix(Prefix);
    vok::GeneratedList list;
    for (int32_t note = 0; note < kNoteCount; ++note)
        if (!list.add(itemText(prefix, note))) break;
    List = list.text();
}

void SemGuiNoteList::onGenerateName() {
    int32_t const choice = Choice;
    // Here the choice is the note number itself, with no offset; out-of-range choices leave
    // ItemName unchanged.
    if (choice < 0 || choice >= kNoteCount) return;
    ItemName = itemText(vok::ListPrefix(Prefix), choice);
}
