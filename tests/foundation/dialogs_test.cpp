/*
 * Tests the SystemDialog calls for saving, opening, choosing a folder and showing an alert, using
 * a scripted dialog provider that a ScopedDialogProvider installs for its own lifetime. Each step
 * queues the provider's answer first, makes one SystemDialog call, and then reads LastRequest to
 * see what was asked: the kind, title, start folder, proposed name, filters, buttons and style. It
 * also checks what the caller got back. Titles and texts written with Latin-1 bytes in String
 * arrive at the provider as UTF-8, and the paths in the answers are decoded back into String.
 */
#include "foundation/dialogs.h"

#include "filetest.h"
#include "platform/system/dialogprovider.h"
#include "support/support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

using filetest::F;
using filetest::Sys;
using vok::SystemDialog;
using Kind = vok::sys::ScriptedDialogProvider::Kind;

// Gives one description and pattern pair, which the request has to carry unchanged into its
// filters.
vok::File::Filter XmlFilter() {
    vok::File::Filter filter;
    filter.Add("File (.xml)", ".xml");
    return filter;
}

// Turns the list into system path strings in list order, so the comparisons below also check the
// order.
std::vector<std::string> Paths(vok::File::List const& list) {
    std::vector<std::string> paths;
    for (int i = 0; i < list.GetCount(); ++i) paths.push_back(Sys(*list[i]));
    return paths;
}

TEST(SystemDialog, SavePanelStartsAtTheInitialFileAndAnswersTheChoice) {
    vokt::TempDir dir;
    vok::sys::ScriptedDialogProvider panels;
    vok::sys::ScopedDialogProvider scope(panels);
    vok::File const original = F("/kept/as/it/was.xml");
    vok::File result = original;
    // 42 is a sentinel: if SaveDlg read or wrote the index, the value would change.
    int filterIndex = 42;

    // A file: its folder, its name proposed.
    panels.QueueSave(std::nullopt);
    EXPECT_FALSE(SystemDialog::SaveDlg(nullptr, result, F("/a/b/c.xml"), "Save Array", XmlFilter(), filterIndex));
    EXPECT_TRUE(result.Equals(original)) << "a cancel leaves the result";
    auto request = panels.LastRequest();
    EXPECT_EQ(request.kind, Kind::kSave);
    EXPECT_EQ(request.file.title, "Save Array");
    // The initial file is split into its folder (start directory) and its name (proposed file
    // name).
    EXPECT_EQ(request.file.directory, "/a/b");
    EXPECT_EQ(request.file.fileName, "c.xml");
    EXPECT_EQ(request.file.filters, (std::vector<vok::sys::FileTypeFilter>{{"File (.xml)", ".xml"}}));

    // A folder: there, nothing proposed; the answer is a new file in it (UTF-8 decoded).
    std::string const chosen = dir.file("caf\xc3\xa9.xml");
    panels.QueueSave(chosen);
    // This time the initial File is an existing folder, so the panel starts inside it with no name
    // proposed. The UTF-8 answer comes back decoded into result.
    EXPECT_TRUE(SystemDialog::SaveDlg(nullptr, result, F(dir.str()), "Save \xe9", XmlFilter(), filterIndex));
    EXPECT_EQ(Sys(result), chosen);
    request = panels.LastRequest();
    // The Latin-1 é byte in the title reaches the provider as its two UTF-8 bytes.
    EXPECT_EQ(request.file.title, "Save \xc3\xa9");
    EXPECT_EQ(request.file.directory, dir.str());
    EXPECT_EQ(request.file.fileName, "");
    EXPECT_FALSE(request.file.multiple);
    EXPECT_EQ(filterIndex, 42) << "the filter index is neither read nor written";
}

TEST(SystemDialog, RefusedSaveAnswersLeaveTheResult) {
    vokt::TempDir dir;
    std::filesystem::create_directory(dir.file("folder"));
    struct Case {
        char const* what;
        std::optional<std::string> answer;
    };
    // Each answer is refused and leaves the result as it was: a cancel, an existing folder, the
    // root, an empty string, a relative name, and a name with a character String cannot hold.
    std::vector<Case> const cases = {
        {"cancel", std::nullopt},
        {"an existing folder", dir.file("folder")},
        {"the root", std::string("/")},
        {"empty", std::string()},
        {"relative", std::string("a.xml")},
        {"beyond Latin-1", dir.file("\xe2\x82\xac.xml")},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        // A new provider for each case, so no queued answer or recorded request carries over into
        // the next case.
        vok::sys::ScriptedDialogProvider panels;
        vok::sys::ScopedDialogProvider scope(panels);
        panels.QueueSave(c.answer);
        vok::File result = F("/unchanged.xml");
        int index = 0;
        EXPECT_FALSE(SystemDialog::SaveDlg(nullptr, result, F("/x/y.xml"), "Save", XmlFilter(), index));
        EXPECT_EQ(Sys(result), "/unchanged.xml");
    }
}

TEST(SystemDialog, OpenPanelAppendsFilesAndKeepsOneForASingleSelection) {
    vokt::TempDir dir;
    std::filesystem::create_directory(dir.file("folder"));
    std::vector<std::string> const three = {dir.file("1.xml"), dir.file("2.xml"), dir.file("3.xml")};
    vok::sys::ScriptedDialogProvider panels;
    vok::sys::ScopedDialogProvider scope(panels);
    vok::File::List list;
    // The list starts with one entry, which shows that OpenDlg adds to the list rather than
    // replacing it.
    list.Add(new vok::File(F("/already/there.xml")));
    int index = 0;

    panels.QueueOpen(three);
    // With multiple selection on, all three answers are appended after the existing entry, in
    // answer order.
    EXPECT_TRUE(SystemDialog::OpenDlg(nullptr, list, F(dir.str()), "Open Array", XmlFilter(), index, true));
    EXPECT_EQ(Paths(list), (std::vector<std::string>{"/already/there.xml", three[0], three[1], three[2]}));
    EXPECT_TRUE(panels.LastRequest().file.multiple);
    EXPECT_EQ(panels.LastRequest().file.title, "Open Array");

    list.Clear();
    panels.QueueOpen(three);
    // With multiple selection off, only the first of the three queued paths is kept. The initial
    // file three[1] gives the proposed name "2.xml".
    EXPECT_TRUE(SystemDialog::OpenDlg(nullptr, list, F(three[1]), "Open", XmlFilter(), index, false));
    EXPECT_EQ(Paths(list), std::vector<std::string>{three[0]});
    EXPECT_FALSE(panels.LastRequest().file.multiple);
    EXPECT_EQ(panels.LastRequest().file.fileName, "2.xml");

    // Answers left without a file count as a cancel; the list keeps what it held.
    for (auto const& answer : std::vector<std::optional<std::vector<std::string>>>{
             std::nullopt, std::vector<std::string>{}, std::vector<std::string>{dir.file("folder"), "relative.xml"}}) {
        panels.QueueOpen(answer);
        EXPECT_FALSE(SystemDialog::OpenDlg(nullptr, list, F(dir.str()), "Open", XmlFilter(), index, true));
        EXPECT_EQ(list.GetCount(), 1);
    }
    // A folder among files is left out.
    panels.QueueOpen(std::vector<std::string>{dir.file("folder"), three[2]});
    EXPECT_TRUE(SystemDialog::OpenDlg(nullptr, list, F(dir.str()), "Open", XmlFilter(), index, false));
    EXPECT_EQ(Paths(list), (std::vector<std::string>{three[0], three[2]}));
}

TEST(SystemDialog, FolderChooserStartsAtTheFilesFolder) {
    vokt::TempDir dir;
    std::filesystem::create_directory(dir.file("sub"));
    filetest::WriteText(dir.file("plain.txt"), "x");
    vok::sys::ScriptedDialogProvider panels;
    vok::sys::ScopedDialogProvider scope(panels);

    // The initial File is a plain file, so the chooser starts at its parent, and folder is set to
    // that parent even when the user cancels.
    vok::File folder = F(dir.file("plain.txt"));
    panels.QueueFolder(std::nullopt);
    EXPECT_FALSE(SystemDialog::DirectoryDlg(nullptr, folder, "Choose"));
    EXPECT_EQ(Sys(folder), dir.str()) << "the parent, even after a cancel";
    EXPECT_EQ(panels.LastRequest().kind, Kind::kFolder);
    EXPECT_EQ(panels.LastRequest().folder.directory, dir.str());
    EXPECT_EQ(panels.LastRequest().folder.title, "Choose");

    // A file given as the answer is refused, and folder keeps the parent it was set to above.
    panels.QueueFolder(dir.file("plain.txt"));
    EXPECT_FALSE(SystemDialog::DirectoryDlg(nullptr, folder, "Choose")) << "a file is not a folder";
    EXPECT_EQ(Sys(folder), dir.str());

    panels.QueueFolder(dir.file("sub"));
    EXPECT_TRUE(SystemDialog::DirectoryDlg(nullptr, folder, "Choose"));
    EXPECT_EQ(Sys(folder), dir.file("sub"));
}

TEST(SystemDialog, AlertButtonsStylesAndAnswers) {
    using Style = vok::sys::AlertStyle;
    struct Case {
        unsigned int flags;
        std::optional<int> pressed;
        std::vector<std::string> buttons;
        Style style;
        int answer;
    };
    // Each row gives the flags, the button index the provider reports, the buttons and style the
    // request has to carry, and the value MessageDlg returns. An index with no matching button (1
    // with a single button, or -1) or no answer at all gives 0. Flags 6 answers 11 for index 2 and
    // 10 for index 1.
    std::vector<Case> const cases = {
        {0, 0, {"OK"}, Style::kInformational, 1},
        {0x31, 1, {"OK", "Cancel"}, Style::kWarning, 2},
        {0x12, 2, {"Abort", "Retry", "Ignore"}, Style::kCritical, 5},
        {3, 1, {"Yes", "No", "Cancel"}, Style::kInformational, 7},
        {0x24, 0, {"Yes", "No"}, Style::kInformational, 6},
        {5, 0, {"Retry", "Cancel"}, Style::kInformational, 4},
        {6, 2, {"Cancel", "Try", "Continue"}, Style::kInformational, 11},
        {6, 1, {"Cancel", "Try", "Continue"}, Style::kInformational, 10},
        {9, 0, {"OK"}, Style::kInformational, 1},
        {0, 1, {"OK"}, Style::kInformational, 0},   // no second button
        {4, -1, {"Yes", "No"}, Style::kInformational, 0},
        {3, std::nullopt, {"Yes", "No", "Cancel"}, Style::kInformational, 0},
    };
    for (Case const& c : cases) {
        // value_or(-99) only makes the nullopt case printable in the trace.
        SCOPED_TRACE(testing::Message() << "flags " << c.flags << " pressed " << c.pressed.value_or(-99));
        vok::sys::ScriptedDialogProvider panels;
        vok::sys::ScopedDialogProvider scope(panels);
        panels.QueueAlert(c.pressed);
        EXPECT_EQ(SystemDialog::MessageDlg(nullptr, "Disk full", "Caf\xe9 not saved", c.flags), c.answer);
        auto const request = panels.LastRequest();
        EXPECT_EQ(request.kind, Kind::kAlert);
        EXPECT_EQ(request.alert.buttons, c.buttons);
        EXPECT_EQ(request.alert.style, c.style);
        EXPECT_EQ(request.alert.message, "Disk full");
        // The message arrives unchanged, while the Latin-1 é in the information text arrives as
        // UTF-8.
        EXPECT_EQ(request.alert.information, "Caf\xc3\xa9 not saved");
    }
}

TEST(SystemDialog, TheDefaultProviderCancelsEverything) {
    // The scripted provider answers from an empty queue as the default does; the default
    // itself must be what is installed when nobody installed anything.
    ASSERT_EQ(vok::sys::SetDialogProvider(nullptr), nullptr);
    vok::File file = F("/a/b.xml");
    vok::File::List list;
    int index = 0;
    // With the default provider, each call ends as a cancel: false for the panels, 0 for the
    // alert, and nothing added to the list.
    EXPECT_FALSE(SystemDialog::SaveDlg(nullptr, file, file, "Save", XmlFilter(), index));
    EXPECT_FALSE(SystemDialog::OpenDlg(nullptr, list, file, "Open", XmlFilter(), index, true));
    EXPECT_FALSE(SystemDialog::DirectoryDlg(nullptr, file, "Folder"));
    EXPECT_EQ(SystemDialog::MessageDlg(nullptr, "m", "i", 1), 0);
    EXPECT_EQ(list.GetCount(), 0);

    vok::sys::ScriptedDialogProvider panels;
    // An empty queue gives no answer, but the request is still recorded.
    EXPECT_FALSE(panels.Save({}).has_value());
    EXPECT_EQ(panels.Requests().size(), 1u);
}

}  // namespace
