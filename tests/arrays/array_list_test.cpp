// The array list: names from the template, the list text, the chosen item's name and value,
// write-back, and texts beyond Latin-1, for all five members.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/arrays/array_support.h"

namespace {

using namespace arrayt;
using vok::host::GuiHost;

// The patterns check that the placeholders match only in exact lower case, and that replaced text
// is never scanned again. "<number><number><index>" at index 9 gives "10", "10" and "9", so
// "10109". "<val<value>ue>" with value "x" gives "<valxue>", and no second pass finds a new
// "<value>" in it.
TEST(ArrayItemName, PlaceholdersAreExactAndInsertedTextIsNotSearchedAgain) {
    struct Case {
        std::wstring pattern;
        int32_t index;
        std::wstring value;
        std::wstring name;
    };
    std::vector<Case> const cases = {
        {L"Step <number>", 2, L"v", L"Step 3"},
        {L"<index>: <value>", 0, L"0.5", L"0: 0.5"},
        {L"<NUMBER> <Index>", 1, L"v", L"<NUMBER> <Index>"},
        {L"<number><number><index>", 9, L"", L"10109"},
        {L"<value>", 0, L"<number> and <value>", L"<number> and <value>"},
        {L"<val<value>ue>", 0, L"x", L"<valxue>"},
        {L"Шаг <number> – <value>", 0, L"中", L"Шаг 1 – 中"},
        {L"", 4, L"v", L""},
        {L"plain", 4, L"v", L"plain"},
    };
    for (Case const& c : cases) {
        // Each wide character is narrowed to char, so Cyrillic patterns print altered in the
        // trace. This only labels a failing case and has no effect on the comparison.
        SCOPED_TRACE(std::string(c.pattern.begin(), c.pattern.end()));
        EXPECT_EQ(vok::ArrayItemName(c.pattern, c.index, c.value), c.name);
    }
    // Each of the three "a" is replaced once, which gives six. Because inserted text is not
    // searched again, the result cannot keep growing.
    EXPECT_EQ(vok::ReplaceAll(L"aaa", L"a", L"aa"), L"aaaaaa");
    // An empty search string matches nothing and returns the input unchanged.
    EXPECT_EQ(vok::ReplaceAll(L"abc", L"", L"x"), L"abc");
}

// The list is the item names joined by commas. Three items under an empty template give ",,". An
// array of another type code is converted on arrival: ints become "7,-8" in the string member, and
// "2.5x" and "abc" become 2.5 and 0 in the float member.
TEST(ArrayList, ListsOfEachMember) {
    struct Case {
        std::wstring id;
        MpBlob array;
        std::wstring pattern;
        std::wstring list;
    };
    std::vector<Case> const cases = {
        {L"VokArrayListGuiFloat", ArrayOf<float>({0.5f, 2.0f, 1e-07f}), L"<index>: <value>", L"0: 0.5,1: 2,2: 1e-07"},
        {L"VokArrayListGuiFloat", ArrayOf<float>({0.0f, 0.0f, 0.0f}), L"Step <number>", L"Step 1,Step 2,Step 3"},
        {L"VokArrayListGuiInt", ArrayOf<int>({-4, 5}), L"<value>", L"-4,5"},
        {L"VokArrayListGuiBool", ArrayOf<bool>({true, false}), L"<value>", L"true,false"},
        {L"VokArrayListGuiBlob", ArrayOf<MpBlob>({BlobOf("a"), MpBlob()}), L"<number> <value>", L"1 Data??,2 Data??"},
        {L"VokArrayListGuiString", ArrayOf<std::wstring>({L"Привет", L"中文"}), L"<value>!", L"Привет!,中文!"},
        {L"VokArrayListGuiString", ArrayOf<std::wstring>({L"a", L"b"}), L"Шаг <number>", L"Шаг 1,Шаг 2"},
        {L"VokArrayListGuiInt", ArrayOf<int>({1, 2}), L"<NUMBER>", L"<NUMBER>,<NUMBER>"},
        {L"VokArrayListGuiInt", ArrayOf<int>({1, 2, 3}), L"", L",,"},
        {L"VokArrayListGuiString", ArrayOf<int>({7, -8}), L"<value>", L"7,-8"},  // converted on arrival
        {L"VokArrayListGuiFloat", ArrayOf<std::wstring>({L"2.5x", L"abc"}), L"<value>", L"2.5,0"},
    };
    for (bool echo : kEchoModes) {
        for (Case const& c : cases) {
            SCOPED_TRACE(std::string(c.list.begin(), c.list.end()) + (echo ? ", echo" : ""));
            GuiHost host = vokt::Gui(c.id, {.echo = echo});
            // The pin numbers of List<int> are used for every member's host, so this relies on all
            // members sharing one pin layout.
            host.set(List<int>::kTemplate, c.pattern);
            host.set(List<int>::kArray, c.array);
            EXPECT_EQ(host.value<std::wstring>(List<int>::kItemList), c.list);
        }
    }
}

template <typename T>
class ArrayListMember : public ::testing::Test {};
TYPED_TEST_SUITE(ArrayListMember, Members, MemberNames);

TYPED_TEST(ArrayListMember, ChoiceNameValueAndWriteBack) {
    using T = TypeParam;
    using P = List<T>;
    // These are the first three of the member's values, so they differ by member.
    std::vector<T> const v = Take<T>(3);
    // x differs from v[0], so writing it back shows up in the published array.
    T const x = DifferentFrom(v[0]), zero = gmpi::PinTraits<T>::zero();
    auto nameOf = [&](int i, T const& value) {
        return L"No. " + std::to_wstring(i + 1) + L" = " + vok::ArrayElement<T>::Text(value);
    };
    for (bool echo : kEchoModes) {
        SCOPED_TRACE(echo);
        GuiHost host = vokt::Gui(Id<T>(L"VokArrayListGui"), {.echo = echo});
        // A fresh host that is initialized with no array transmits nothing.
        host.initialize();  // an empty array: empty list and name, count 0
        EXPECT_TRUE(host.transmits().empty());
        host.set(P::kTemplate, L"No. <number> = <value>");
        // The choice is set before the array, so name and value appear as soon as the array
        // arrives.
        host.set(P::kChoice, 1);
        host.set(P::kArray, ArrayOf(v));
        EXPECT_EQ(host.value<int32_t>(P::kItemCount), 3);
        EXPECT_EQ(host.value<std::wstring>(P::kItemName), nameOf(1, v[1]));
        EXPECT_EQ(host.value<T>(P::kItemValue), v[1]);
        std::wstring const list = host.value<std::wstring>(P::kItemList);
        EXPECT_EQ(list, nameOf(0, v[0]) + L"," + nameOf(1, v[1]) + L"," + nameOf(2, v[2]));

        // There are only three items, so index 7 selects nothing and both outputs keep their
        // earlier values.
        host.set(P::kChoice, 7);  // outside: name and value stay
        EXPECT_EQ(host.value<std::wstring>(P::kItemName), nameOf(1, v[1]));
        EXPECT_EQ(host.value<T>(P::kItemValue), v[1]);

        // The new template rebuilds the list right away as "0,1,2". The name keeps the old
        // template's text until the choice is set again.
        host.set(P::kTemplate, L"<index>");  // the list at once, the name at the next choice
        EXPECT_EQ(host.value<std::wstring>(P::kItemList), L"0,1,2");
        EXPECT_EQ(host.value<std::wstring>(P::kItemName), nameOf(1, v[1]));
        host.set(P::kChoice, 0);
        EXPECT_EQ(host.value<std::wstring>(P::kItemName), L"0");
        EXPECT_EQ(host.value<T>(P::kItemValue), v[0]);

        // Transmits are cleared so that exactly one publish can be counted: the array with item 0
        // replaced by x.
        host.clearTransmits();
        host.set(P::kItemValue, x);  // published; list and name stay
        EXPECT_EQ(host.transmitted<MpBlob>(P::kArray), std::vector<MpBlob>{ArrayOf<T>({x, v[1], v[2]})});
        EXPECT_EQ(host.transmits().size(), 1u);
        // With choice 9 outside the three items, the write is dropped and the transmit count stays
        // at 1.
        host.set(P::kChoice, 9);
        host.set(P::kItemValue, v[2]);  // invalid choice: ignored
        EXPECT_EQ(host.transmits().size(), 1u);

        // A new array with the choice outside it: the zero value, the name stays.
        host.set(P::kArray, ArrayOf(Take<T>(2)));
        // Choice 9 is still set, so the new two-item array gives the zero value. The name is not
        // rebuilt and keeps "0".
        EXPECT_EQ(host.value<T>(P::kItemValue), zero);
        EXPECT_EQ(host.value<std::wstring>(P::kItemName), L"0");

        for (MpBlob const& bad : Undecodable()) {
            // A valid array goes in first, so each undecodable blob is seen resetting a filled
            // list to empty.
            host.set(P::kArray, ArrayOf(v));
            host.set(P::kArray, bad);
            EXPECT_EQ(host.value<std::wstring>(P::kItemList), L"");
            EXPECT_EQ(host.value<std::wstring>(P::kItemName), L"");
            EXPECT_EQ(host.value<int32_t>(P::kItemCount), 0);
            EXPECT_EQ(host.value<T>(P::kItemValue), zero);
        }
    }
}

TEST(ArrayList, AStringElementBeyondLatin1KeepsItsCharactersInListAndName) {
    using P = List<std::wstring>;
    GuiHost host = vokt::Gui(L"VokArrayListGuiString");
    host.set(P::kTemplate, L"Шаг <number>: <value>");
    host.set(P::kChoice, 0);
    host.set(P::kArray, ArrayOf<std::wstring>({L"\u4e2d", L"x"}));
    EXPECT_EQ(host.value<std::wstring>(P::kItemList), L"Шаг 1: \u4e2d,Шаг 2: x");
    EXPECT_EQ(host.value<std::wstring>(P::kItemName), L"Шаг 1: \u4e2d");
    EXPECT_EQ(host.value<std::wstring>(P::kItemValue), L"\u4e2d");
}

}  // namespace
