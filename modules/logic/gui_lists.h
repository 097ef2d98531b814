// The list builders: texts of comma-separated items for list controls and list-driven modules.
// - SemAutoList joins the texts of its item inputs (made as the host reports their indices):
//   items a, b, c give "a,b,c"; an empty last item adds a trailing comma ("a,b,,"), so that the
//   list still counts it; an item holding a comma is taken over as it is.
// - SemGuiNumberList makes Count items "Prefix N" (a blank even after an empty prefix), N from 1,
//   and names the item Choice (from 0) picks; a choice outside the items names nothing.
// - SemGuiNoteList makes the 128 MIDI note names ("C-1" to "G9"), each optionally after Prefix
//   and a blank, and with ShowNumbers as "60  (C4)"; it also names the note Choice picks and
//   sets Count to 128 in initialize.
// The prefix is taken as 8-bit text: it ends at its first character above U+00FF (or a NUL).
// Limits, so that no pin value stalls the user-interface thread or exhausts memory: a number
// list holds at most kMaxListItems items (a larger Count is taken as that, for the name too),
// and a generated list stops before an item that would take it beyond kMaxListLength
// characters.
// The modules write only pins without handlers.
// Threading: the user-interface thread, one call at a time.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/storage.h"
#include "platform/gmpi/gui_base.h"

namespace vok {

inline constexpr int32_t kMaxListItems = 65536;
inline constexpr size_t kMaxListLength = size_t(1) << 22;

// Builds a list text item by item: a comma between items, and none once an item would take the
// text beyond the length limit (that item and all later ones are left out).
class GeneratedList {
public:
    // Appends the item; false (and nothing appended) when it does not fit.
    bool add(std::wstring const& item);
    std::wstring const& text() const { return text_; }

private:
    std::wstring text_;
    bool empty_ = true;
};

// The prefix as the 8-bit text the lists use, back in wide characters.
std::wstring ListPrefix(std::wstring const& prefix);

}  // namespace vok

class SemAutoList : public MpGuiBase {
public:
    // Pins: the joined list; item k (from 1) follows as pin k.
    enum Pin : int32_t { kList, kPinCount };
    static constexpr int32_t kFirstItem = kPinCount;

    explicit SemAutoList(gmpi::IMpUnknown* host);

    gmpi::ReturnCode setPin(int32_t pinId, int32_t voice, int32_t size, void const* data) override;
    void makeList();

    int32_t inputCount() const { return Items.Count(); }

private:
    StringGuiPin List;
    vok::PtrArray<StringGuiPin> Items{8};
};

class SemGuiNumberList : public MpGuiBase {
public:
    enum Pin : int32_t { kPrefix, kCount, kChoice, kList, kItemName, kPinCount };

    explicit SemGuiNumberList(gmpi::IMpUnknown* host);

    gmpi::ReturnCode initialize() override;
    void onListNamesChanged();
    void onItemChoiceChanged();

private:
    void onGenerateList();
    void onGenerateName();
    int32_t itemCount() const;
    std::wstring itemText(std::wstring const& prefix, int32_t number) const;

    StringGuiPin Prefix;
    IntGuiPin Count;
    IntGuiPin Choice;
    StringGuiPin List;
    StringGuiPin ItemName;
};

class SemGuiNoteList : public MpGuiBase {
public:
    enum Pin : int32_t { kPrefix, kShowNumbers, kChoice, kCount, kList, kItemName, kPinCount };
    static constexpr int32_t kNoteCount = 128;

    explicit SemGuiNoteList(gmpi::IMpUnknown* host);

    gmpi::ReturnCode initialize() override;
    void onListNamesChanged();
    void onItemChoiceChanged();

private:
    void onGenerateList();
    void onGenerateName();
    std::wstring itemText(std::wstring const& prefix, int32_t note) const;

    StringGuiPin Prefix;
    BoolGuiPin ShowNumbers;
    IntGuiPin Choice;
    IntGuiPin Count;
    StringGuiPin List;
    StringGuiPin ItemName;
};
