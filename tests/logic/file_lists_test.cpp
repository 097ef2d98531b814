// The file and directory lists against find and stat on a fixture folder: what is listed, that
// each index names its entry, filters, relative folders through the host's resolver, failures,
// pin texts the path cannot hold, and a host that reports every written value back.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "file_fixture.h"
#include "modules/logic/file_lists.h"
#include "support/hosts.h"

namespace {

using vok::host::GuiHost;
using vok::host::GuiHostOptions;
using vokt::PinText;
using vokt::Utf8;
using FL = SemFileList;
using DL = SemDirectoryList;

// Relative names rooted under the folder, absolute names passed through.
vok::host::Resolver RootedAt(std::string const& root) {
    // The returned resolver holds its own copy of base. An empty name stays unresolved, a name
    // starting with '/' passes through as absolute, and any other name is joined under base with
    // '/'.
    std::wstring const base = PinText(root);
    return [base](std::wstring const& name) -> std::optional<std::wstring> {
        if (name.empty()) return std::nullopt;
        if (name[0] == L'/') return name;
        return base + L"/" + name;
    };
}

// The names find gives that the lists can carry: whole in Latin-1 and without a ",".
std::multiset<std::string> Listable(std::vector<std::string> const& names) {
    // A multiset, so any duplicate would show in the counts. Names PinText cannot take whole, and
    // names holding a comma, are dropped because the list text cannot carry them as one item.
    std::multiset<std::string> kept;
    for (std::string const& name : names)
        if (vokt::IsLatin1Name(name) && name.find(',') == std::string::npos) kept.insert(name);
    return kept;
}

// Converts items back to UTF-8 so they compare with find's bytes. Order is ignored.
std::multiset<std::string> ItemSet(std::wstring const& listText) {
    std::multiset<std::string> items;
    for (std::wstring const& item : vokt::ListItems(listText)) items.insert(Utf8(item));
    return items;
}

// Chooses every index in turn and checks that the path written is the folder text, "/" and the
// list text's item at that index, and, by stat, that it names the same entry as folder/item in
// the system's form (a written relative path taken under the root it resolves to).
void ExpectEachChoiceNamesItsEntry(GuiHost& host, int32_t choicePin, int32_t listPin, int32_t chosenPin,
                                   std::string const& folderText, std::string const& resolveRoot = "") {
    auto const items = vokt::ListItems(host.value<std::wstring>(listPin));
    // At least one item is required, so that the stat comparison below proves something.
    ASSERT_FALSE(items.empty());
    // Written and listed paths are prefixed with the resolver root, so stat finds relative paths
    // from the test's own working directory.
    std::string const under = resolveRoot.empty() ? "" : resolveRoot + "/";
    std::vector<std::string> written, listed;
    for (size_t i = 0; i < items.size(); ++i) {
        host.set(choicePin, static_cast<int>(i));
        std::string const path = Utf8(host.value<std::wstring>(chosenPin));
        // The written text must be exactly folderText, '/' and the item, with nothing normalised.
        EXPECT_EQ(path, folderText + "/" + Utf8(items[i]));
        written.push_back(under + path);
        listed.push_back(under + folderText + "/" + Utf8(items[i]));
    }
    // Each list goes through one stat call. Equal device:inode lines show that each written path
    // names the listed entry itself, and the size check catches any path stat could not find.
    auto const a = vokt::EntryIds(written);
    auto const b = vokt::EntryIds(listed);
    ASSERT_EQ(a.size(), items.size());
    EXPECT_EQ(a, b);
}

// Lists the non-folder entries of the root, judged against find with '! -type d'. Before anything
// is chosen, the choice is -1.
TEST(FileList, ListsWhatFindListsAndEachIndexNamesItsEntry) {
    VOKT_REQUIRE_TOOL("find");
    vokt::FileFixture fixture;
    auto host = vokt::Gui(L"VokFileList");
    host.set(FL::kWithExtension, true);
    host.set(FL::kFolder, PinText(fixture.root()));
    std::wstring const list = host.value<std::wstring>(FL::kListText);
    EXPECT_EQ(ItemSet(list), Listable(vokt::FindNames(fixture.root(), {"!", "-type", "d"})));
    EXPECT_EQ(host.value<int>(FL::kChoice), -1);
    // Latin-1 names, links, the dangling link and the FIFO are there; hidden files are not.
    for (char const* name : {"Café.wav", "café.wav", "Straße.aif", "link.wav", "dangling.aif", "pipe.fifo"})
        EXPECT_EQ(ItemSet(list).count(name), 1u) << name;
    // Hidden files are excluded, so no item may contain ".hidden".
    EXPECT_EQ(list.find(L".hidden"), std::wstring::npos);
    ExpectEachChoiceNamesItsEntry(host, FL::kChoice, FL::kListText, FL::kChosenPath, fixture.root());

    // A written full path selects its index; a list update keeps it.
    auto const items = vokt::ListItems(list);
    // Index 0 is chosen first, so reaching 3 below comes from the written path and not from an
    // earlier choice.
    host.set(FL::kChoice, 0);
    host.set(FL::kChosenPath, PinText(fixture.root()) + L"/" + items[3]);
    EXPECT_EQ(host.value<int>(FL::kChoice), 3);
    // Adding a trailing slash refreshes the list without changing its entries, and the index must
    // stay 3.
    host.set(FL::kFolder, PinText(fixture.root()) + L"/");
    EXPECT_EQ(host.value<int>(FL::kChoice), 3);
    // Any other text selects 0 and is left as written.
    host.set(FL::kChosenPath, std::wstring(L"/no/such/entry.wav"));
    EXPECT_EQ(host.value<int>(FL::kChoice), 0);
    EXPECT_EQ(host.value<std::wstring>(FL::kChosenPath), L"/no/such/entry.wav");
    // The empty text also selects 0.
    host.set(FL::kChosenPath, std::wstring(L""));
    EXPECT_EQ(host.value<int>(FL::kChoice), 0);
}

// kWithExtension is left unset here, and the items are expected without extension.
TEST(FileList, NamesWithoutExtension) {
    vokt::FileFixture fixture;
    auto host = vokt::Gui(L"VokFileList");
    host.set(FL::kFolder, PinText(fixture.root()));
    std::multiset<std::string> expected;
    for (std::string name : Listable(vokt::FindNames(fixture.root(), {"!", "-type", "d"}))) {
        size_t const dot = name.rfind('.');
        // Items lose the part from the last dot, unless that dot is the first character, so
        // "a.tar.gz" becomes "a.tar". Hidden names never reach here because find already drops
        // them.
        if (dot != std::string::npos && dot > 0) name.erase(dot);
        expected.insert(name);
    }
    EXPECT_EQ(ItemSet(host.value<std::wstring>(FL::kListText)), expected);
    EXPECT_EQ(ItemSet(host.value<std::wstring>(FL::kListText)).count("a.tar"), 1u);
}

// Each filter item is matched case-insensitively against the end of the name, judged against find
// -iname. A leading or doubled comma adds an empty item that selects names without any dot. A
// trailing comma adds nothing, as ".gz," shows, and an empty filter lists every non-folder.
TEST(FileList, FiltersAgreeWithFindIname) {
    vokt::FileFixture fixture;
    struct Case {
        std::wstring filter;
        std::vector<std::string> find;  // the tests that select the same files
    };
    std::vector<Case> const cases = {
        {L".wav,.AIF", {"!", "-type", "d", "(", "-iname", "*.wav", "-o", "-iname", "*.aif", ")"}},
        {L".WAV", {"!", "-type", "d", "-iname", "*.wav"}},
        {L".gz,", {"!", "-type", "d", "-iname", "*.gz"}},
        {L",.bin", {"!", "-type", "d", "(", "!", "-name", "*.*", "-o", "-iname", "*.bin", ")"}},
        {L".fifo,,.raw", {"!", "-type", "d", "(", "!", "-name", "*.*", "-o", "-iname", "*.fifo", "-o", "-iname", "*.raw", ")"}},
        {L"", {"!", "-type", "d"}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(Utf8(c.filter));
        auto host = vokt::Gui(L"VokFileList");
        host.set(FL::kWithExtension, true);
        host.set(FL::kFolder, PinText(fixture.root()));
        host.set(FL::kExtensionFilter, c.filter);
        std::wstring const list = host.value<std::wstring>(FL::kListText);
        EXPECT_EQ(ItemSet(list), Listable(vokt::FindNames(fixture.root(), c.find)));
        // The list text never ends in a comma, so ListItems never sees an empty last item here.
        EXPECT_TRUE(list.empty() || list.back() != L',');
    }
    // Filters are not trimmed; one the path cannot hold matches nothing, never its cut form.
    for (std::wstring const& filter : {std::wstring(L" .aif"), std::wstring(L".wav日"), std::wstring(L".wav\u20AC,.xyz")}) {
        SCOPED_TRACE(Utf8(filter));
        auto host = vokt::Gui(L"VokFileList");
        host.set(FL::kFolder, PinText(fixture.root()));
        host.set(FL::kExtensionFilter, filter);
        EXPECT_EQ(host.value<std::wstring>(FL::kListText), L"");
        EXPECT_EQ(host.value<int>(FL::kChoice), -1);
    }
}

TEST(FileList, RelativeFolderWritesAndKeepsRelativePaths) {
    vokt::FileFixture fixture;
    // RootedAt makes "samples/drums" resolve under the fixture root. That folder holds five files,
    // so there are five items.
    auto host = vokt::Gui(L"VokFileList", {.resolver = RootedAt(fixture.root())});
    host.set(FL::kWithExtension, true);
    host.set(FL::kFolder, std::wstring(L"samples/drums"));
    auto const items = vokt::ListItems(host.value<std::wstring>(FL::kListText));
    ASSERT_EQ(items.size(), 5u);
    ExpectEachChoiceNamesItsEntry(host, FL::kChoice, FL::kListText, FL::kChosenPath, "samples/drums", fixture.root());

    // Choosing index 2 writes the path in the same relative form as the folder text.
    host.set(FL::kChoice, 2);
    std::wstring const chosen = L"samples/drums/" + items[2];
    EXPECT_EQ(host.value<std::wstring>(FL::kChosenPath), chosen);
    // The selection survives list updates, and the written form selects its index.
    host.set(FL::kWithExtension, false);
    EXPECT_EQ(host.value<int>(FL::kChoice), 2);
    host.set(FL::kExtensionFilter, std::wstring(L".wav,.aif,.txt"));
    EXPECT_EQ(host.value<int>(FL::kChoice), 2);
    // A trailing slash on the folder text must not show up in the written path, which stays the
    // chosen one.
    host.set(FL::kFolder, std::wstring(L"samples/drums/"));
    EXPECT_EQ(host.value<int>(FL::kChoice), 2);
    EXPECT_EQ(host.value<std::wstring>(FL::kChosenPath), chosen);
    host.set(FL::kFolder, std::wstring(L"samples/drums"));
    EXPECT_EQ(host.value<int>(FL::kChoice), 2);
    // Moving to 0 first means only the written relative form can bring the choice back to 2.
    host.set(FL::kChoice, 0);
    host.set(FL::kChosenPath, chosen);
    EXPECT_EQ(host.value<int>(FL::kChoice), 2);
    // The absolute form of the same entry must select it too.
    host.set(FL::kChosenPath, PinText(fixture.at("samples/drums/")) + items[2]);
    EXPECT_EQ(host.value<int>(FL::kChoice), 2);

    // A folder text naming a file lists its folder and writes paths under the cut text.
    host.set(FL::kFolder, std::wstring(L"samples/drums/") + items[4]);
    EXPECT_EQ(vokt::ListItems(host.value<std::wstring>(FL::kListText)).size(), 5u);
    host.set(FL::kChoice, 1);
    EXPECT_EQ(host.value<std::wstring>(FL::kChosenPath).rfind(L"samples/drums/", 0), 0u);
    // A name alone in the resolved root writes the bare name.
    host.set(FL::kFolder, std::wstring(L"noext"));
    host.set(FL::kChoice, 0);
    std::wstring const bare = host.value<std::wstring>(FL::kChosenPath);
    // "noext" is a file alone in the resolved root, so the written path is its folder's entry name
    // with no '/'. Stat under the root must find it.
    EXPECT_EQ(bare.find(L'/'), std::wstring::npos);
    EXPECT_EQ(vokt::EntryIds({fixture.at(Utf8(bare))}).size(), 1u);
}

// Each failing folder starts from a full list with index 3 chosen, and must empty the list and set
// the choice to -1 while ChosenPath keeps its text.
TEST(FileList, FailuresGiveAnEmptyListAndNoChoice) {
    vokt::FileFixture fixture;
    // 300 x's is longer than the usual 255-byte limit for one name component, so the resolved path
    // cannot be opened.
    std::wstring const tooLong = PinText(fixture.root()) + L"/" + std::wstring(300, L'x');
    // Maps three names to failures: no resolution, the over-long path, and a text beyond Latin-1
    // for the Ωmega folder that exists on disk. Any other name passes through unchanged.
    auto resolver = [&](std::wstring const& name) -> std::optional<std::wstring> {
        if (name == L"unresolved") return std::nullopt;
        if (name == L"long") return tooLong;
        if (name == L"wide") return PinText(fixture.root()) + L"/\u03A9mega";
        return name;
    };
    std::vector<std::wstring> const folders = {
        L"unresolved", L"long", L"wide",
        PinText(fixture.root()) + L"/no-such-folder/x.wav",
        PinText(fixture.root()) + L"/\u03A9mega",   // a folder whose name is beyond Latin-1
        PinText(fixture.root()) + L"/\u65E5\u672C", // its cut form is the fixture root
        PinText(fixture.root()) + std::wstring(1, L'\0') + L"x",
    };
    for (std::wstring const& folder : folders) {
        SCOPED_TRACE(Utf8(folder));
        // A fresh host per folder means each failure starts from the full root list.
        auto host = vokt::Gui(L"VokFileList", {.resolver = resolver});
        host.set(FL::kFolder, PinText(fixture.root()));
        ASSERT_NE(host.value<std::wstring>(FL::kListText), L"");
        host.set(FL::kChoice, 3);
        std::wstring const chosen = host.value<std::wstring>(FL::kChosenPath);
        host.set(FL::kFolder, folder);
        EXPECT_EQ(host.value<std::wstring>(FL::kListText), L"");
        EXPECT_EQ(host.value<int>(FL::kChoice), -1);
        // ChosenPath keeps its text, and choosing from the empty list changes nothing.
        EXPECT_EQ(host.value<std::wstring>(FL::kChosenPath), chosen);
        host.set(FL::kChoice, 0);
        EXPECT_EQ(host.value<std::wstring>(FL::kChosenPath), chosen);
    }
    // An empty folder text empties the list and leaves the choice alone.
    auto host = vokt::Gui(L"VokFileList");
    host.set(FL::kFolder, PinText(fixture.root()));
    // Index 2 is chosen, so it can be seen to stay after the folder text is emptied.
    host.set(FL::kChoice, 2);
    host.set(FL::kFolder, std::wstring(L""));
    EXPECT_EQ(host.value<std::wstring>(FL::kListText), L"");
    EXPECT_EQ(host.value<int>(FL::kChoice), 2);
}

// A chosen path beyond Latin-1 never selects the entry its cut form names.
TEST(FileList, ChosenPathBeyondLatin1MatchesNothing) {
    vokt::FileFixture fixture;
    auto host = vokt::Gui(L"VokFileList");
    host.set(FL::kWithExtension, true);
    host.set(FL::kFolder, PinText(fixture.root()));
    auto const items = vokt::ListItems(host.value<std::wstring>(FL::kListText));
    ASSERT_GE(items.size(), 2u);
    std::wstring const second = PinText(fixture.root()) + L"/" + items[1];
    // An appended CJK character moves the choice to 0 at write time, not to index 1.
    host.set(FL::kChosenPath, second + L"\u65E5");
    EXPECT_EQ(host.value<int>(FL::kChoice), 0);
    host.set(FL::kFolder, PinText(fixture.root()) + L"/");
    // After the list refreshes, the same unmatched path gives -1 rather than the 0 set when it was
    // written.
    EXPECT_EQ(host.value<int>(FL::kChoice), -1);
    host.set(FL::kChosenPath, second);
    // The exact path still selects index 1.
    EXPECT_EQ(host.value<int>(FL::kChoice), 1);
}

TEST(FileList, UnreadableAndLoopingEntries) {
    // Adds a folder with no permissions, a link to itself and a link to its parent, all inside
    // nested.
    vokt::FileFixture fixture;
    std::string const locked = fixture.at("nested/locked");
    ASSERT_EQ(mkdir(locked.c_str(), 0755), 0);
    ASSERT_EQ(symlink("loop", fixture.at("nested/loop").c_str()), 0);
    ASSERT_EQ(symlink("..", fixture.at("nested/up").c_str()), 0);
    ASSERT_EQ(chmod(locked.c_str(), 0), 0);
    // Unlock restores the mode at the end of scope. It is declared after fixture and so destroyed
    // before it, which lets the fixture's folder be removed.
    struct Unlock {
        std::string path;
        ~Unlock() { chmod(path.c_str(), 0755); }  // so that the fixture can be removed
    } unlock{locked};
    {
        auto host = vokt::Gui(L"VokFileList");
        host.set(FL::kFolder, PinText(locked));
        // Whatever the process may read there (root reads anything), find agrees.
        EXPECT_EQ(ItemSet(host.value<std::wstring>(FL::kListText)), Listable(vokt::FindNames(locked, {"!", "-type", "d"})));
        host.set(FL::kFolder, PinText(fixture.at("nested")));
        auto const items = ItemSet(host.value<std::wstring>(FL::kListText));
        // In nested, the self-link is the only non-folder: inner and locked are folders, and up
        // leads to a folder.
        EXPECT_EQ(items, std::multiset<std::string>{"loop"});
    }
    {
        auto host = vokt::Gui(L"VokDirectoryList");
        host.set(DL::kPath, PinText(fixture.at("nested")));
        // The directory list holds inner, locked and the link up; loop does not lead to a folder.
        EXPECT_EQ(ItemSet(host.value<std::wstring>(DL::kListText)), (std::multiset<std::string>{"inner", "locked", "up"}));
    }
}

// Lists the root's folders, matched by find -type d under -L, so linkdir is listed. Before any
// choice, the choice is -1 and the chosen path empty.
TEST(DirectoryList, ListsWhatFindListsAndEachIndexNamesItsEntry) {
    vokt::FileFixture fixture;
    auto host = vokt::Gui(L"VokDirectoryList");
    host.set(DL::kPath, PinText(fixture.root()));
    std::wstring const list = host.value<std::wstring>(DL::kListText);
    EXPECT_EQ(ItemSet(list), Listable(vokt::FindNames(fixture.root(), {"-type", "d"})));
    EXPECT_EQ(ItemSet(list).count("Ærø"), 1u);
    EXPECT_EQ(ItemSet(list).count("linkdir"), 1u);
    EXPECT_EQ(host.value<int>(DL::kChoice), -1);
    EXPECT_EQ(host.value<std::wstring>(DL::kChosenPath), L"");
    ExpectEachChoiceNamesItsEntry(host, DL::kChoice, DL::kListText, DL::kChosenPath, fixture.root());

    // A written path selects its index; the update keeps it and sends it before the list.
    auto const items = vokt::ListItems(list);
    // The written path selects index 2.
    host.set(DL::kChosenPath, PinText(fixture.root()) + L"/" + items[2]);
    EXPECT_EQ(host.value<int>(DL::kChoice), 2);
    // Clears earlier sends so only what the refresh sends is checked. The list text must be the
    // last value sent, after the choice.
    host.clearTransmits();
    host.set(DL::kPath, PinText(fixture.root()) + L"/");
    EXPECT_EQ(host.value<int>(DL::kChoice), 2);
    auto const& sent = host.transmits();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back().pin, DL::kListText);
    // A path that is not listed selects 0.
    host.set(DL::kChosenPath, std::wstring(L"/no/such/folder"));
    EXPECT_EQ(host.value<int>(DL::kChoice), 0);

    // A path naming a file lists the folders beside it.
    auto beside = vokt::Gui(L"VokDirectoryList");
    // A file's path lists the folders beside it, giving the same text as for the root. kick.wav's
    // folder has no subfolders, so the list is empty and the choice -1.
    beside.set(DL::kPath, PinText(fixture.at("Café.wav")));
    EXPECT_EQ(beside.value<std::wstring>(DL::kListText), list);
    beside.set(DL::kPath, PinText(fixture.at("samples/drums/kick.wav")));
    EXPECT_EQ(beside.value<std::wstring>(DL::kListText), L"");
    EXPECT_EQ(beside.value<int>(DL::kChoice), -1);
}

TEST(DirectoryList, RelativePathThroughTheResolver) {
    vokt::FileFixture fixture;
    auto host = vokt::Gui(L"VokDirectoryList", {.resolver = RootedAt(fixture.root())});
    host.set(DL::kPath, std::wstring(L"samples"));
    auto const items = vokt::ListItems(host.value<std::wstring>(DL::kListText));
    // samples holds two folders, drums and keys.
    ASSERT_EQ(items.size(), 2u);
    ExpectEachChoiceNamesItsEntry(host, DL::kChoice, DL::kListText, DL::kChosenPath, "samples", fixture.root());
    host.set(DL::kChoice, 1);
    EXPECT_EQ(host.value<std::wstring>(DL::kChosenPath), L"samples/" + items[1]);
    // A round trip through "samples/" keeps index 1 and its relative chosen path.
    host.set(DL::kPath, std::wstring(L"samples/"));
    host.set(DL::kPath, std::wstring(L"samples"));
    EXPECT_EQ(host.value<int>(DL::kChoice), 1);
    EXPECT_EQ(host.value<std::wstring>(DL::kChosenPath), L"samples/" + items[1]);
    host.set(DL::kChoice, 0);
    // The written relative form alone selects index 1 again.
    host.set(DL::kChosenPath, L"samples/" + items[1]);
    EXPECT_EQ(host.value<int>(DL::kChoice), 1);
}

// Unlike the file list, a failure here also empties ChosenPath.
TEST(DirectoryList, FailuresEmptyTheListAndTheChoice) {
    vokt::FileFixture fixture;
    std::wstring const root = PinText(fixture.root());
    auto resolver = [&](std::wstring const& name) -> std::optional<std::wstring> {
        if (name == L"unresolved") return std::nullopt;
        if (name == L"long") return root + L"/" + std::wstring(300, L'y');
        return name;
    };
    for (std::wstring const& path : {std::wstring(L"unresolved"), std::wstring(L"long"), root + L"/no/such",
                                     root + L"/\u03A9mega", root + L"/\u65E5\u672C/x", root + std::wstring(1, L'\0')}) {
        SCOPED_TRACE(Utf8(path));
        auto host = vokt::Gui(L"VokDirectoryList", {.resolver = resolver});
        host.set(DL::kPath, root);
        // Index 1 is chosen first, so there is a nonempty chosen path to be cleared.
        host.set(DL::kChoice, 1);
        ASSERT_NE(host.value<std::wstring>(DL::kChosenPath), L"");
        host.set(DL::kPath, path);
        EXPECT_EQ(host.value<std::wstring>(DL::kListText), L"");
        EXPECT_EQ(host.value<int>(DL::kChoice), -1);
        EXPECT_EQ(host.value<std::wstring>(DL::kChosenPath), L"");
    }
    // A chosen path beyond Latin-1 matches nothing, not its cut form.
    auto host = vokt::Gui(L"VokDirectoryList");
    host.set(DL::kPath, root);
    auto const items = vokt::ListItems(host.value<std::wstring>(DL::kListText));
    host.set(DL::kChosenPath, root + L"/" + items[1] + L"\u65E5");
    EXPECT_EQ(host.value<int>(DL::kChoice), 0);
    host.set(DL::kChosenPath, root + L"/" + items[1]);
    EXPECT_EQ(host.value<int>(DL::kChoice), 1);
    // The unmatched text gives 0 when written and -1 once the list refreshes.
    host.set(DL::kChosenPath, root + L"/" + items[1] + L"\u65E5");
    host.set(DL::kPath, root + L"/");
    EXPECT_EQ(host.value<int>(DL::kChoice), -1);
}

// A host that reports every written value back ends with the same pin values, without a loop.
TEST(FileLists, EchoingHostEndsTheSame) {
    vokt::FileFixture fixture;
    auto const resolver = RootedAt(fixture.root());
    // The steps include relative folders, a folder ending in '/', a filter change and a missing
    // folder. Each step writes values that an echoing host sends back.
    auto scenarioFiles = [&](GuiHost& host) {
        host.set(FL::kFolder, PinText(fixture.root()));
        host.set(FL::kChoice, 4);
        host.set(FL::kExtensionFilter, std::wstring(L".wav,.bin"));
        host.set(FL::kChosenPath, PinText(fixture.at("s2.bin")));
        host.set(FL::kWithExtension, true);
        host.set(FL::kFolder, std::wstring(L"samples/drums"));
        host.set(FL::kChoice, 1);
        host.set(FL::kFolder, std::wstring(L"samples/drums/"));
        host.set(FL::kFolder, std::wstring(L"missing"));
    };
    auto scenarioDirs = [&](GuiHost& host) {
        host.set(DL::kPath, PinText(fixture.root()));
        host.set(DL::kChoice, 2);
        host.set(DL::kPath, std::wstring(L"samples"));
        host.set(DL::kChoice, 1);
        host.set(DL::kChosenPath, std::wstring(L"samples/drums"));
        host.set(DL::kPath, std::wstring(L"samples/"));
        host.set(DL::kPath, std::wstring(L"missing"));
    };
    struct Run {
        wchar_t const* id;
        int32_t pins;
        std::function<void(GuiHost&)> scenario;
    };
    // Runs the same steps on a plain host and on one that reports each written value back. Every
    // pin must end with the same presence and value on both.
    for (Run const& r : {Run{L"VokFileList", FL::kPinCount, scenarioFiles}, Run{L"VokDirectoryList", DL::kPinCount, scenarioDirs}}) {
        SCOPED_TRACE(Utf8(r.id));
        auto plain = vokt::Gui(r.id, {.resolver = resolver});
        auto echo = vokt::Gui(r.id, {.echo = true, .resolver = resolver});
        r.scenario(plain);
        r.scenario(echo);
        for (int32_t pin = 0; pin < r.pins; ++pin) {
            auto const* a = plain.pins().value(pin);
            auto const* b = echo.pins().value(pin);
            // Both hosts must agree on whether a pin holds a value before the values themselves
            // are compared.
            ASSERT_EQ(a == nullptr, b == nullptr) << pin;
            if (a != nullptr) {
                EXPECT_EQ(*a, *b) << pin;
            }
        }
    }
}

}  // namespace
