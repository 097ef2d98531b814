// The array file and clipboard modules: their pins, commands, dialogs, file names and the
// clipboard folder, on the strict host with scripted dialogs.
#include "array_file_support.h"

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace filet;
using arrayt::ArrayOf;
using arrayt::BlobOf;
using Kind = vok::sys::ScriptedDialogProvider::Kind;

// Each test gets a fresh folder, scripted dialogs and a captured log. scope is declared after
// dialogs, so it is built after them and removed before them.
class ArrayFileModule : public ::testing::Test {
protected:
    TempDir dir;
    vok::sys::ScriptedDialogProvider dialogs;
    vok::sys::ScopedDialogProvider scope{dialogs};
    LogCapture log;
};

// The int values the host saw sent on the pin, in the order they were sent.
std::vector<int> Commands(vok::host::GuiHost const& host, int32_t pin) { return host.transmitted<int>(pin); }

// Blob pins are made on demand, up to the highest index the host addresses.
TEST_F(ArrayFileModule, BlobPinsAreMadeAsTheHostAddressesThem) {
    auto host = FileModule();
    host.initialize();
    auto* module = host.module<File>();
    EXPECT_EQ(module->blobPinCount(), 0);
    // Addressing the third blob pin alone makes all three (indexes 0 to 2).
    host.set(File::kPinCount + 2, ArrayOf<int>({1}));
    EXPECT_EQ(module->blobPinCount(), 3);
    host.set(File::kPinCount, ArrayOf<int>({2}));
    host.set(File::kPinCount + 1, ArrayOf<int>({3}));
    EXPECT_EQ(module->blobPinCount(), 3);
    // The values are in pin order, not in the order they were set.
    EXPECT_EQ(Blobs<File>(host), (std::vector<MpBlob>{ArrayOf<int>({2}), ArrayOf<int>({3}), ArrayOf<int>({1})}));
    // Far beyond any host's pins: not stored, nothing made.
    EXPECT_EQ(host.set(File::kPinCount + SemGuiArrayFileBase::kMaxBlobPins, ArrayOf<int>({1})), gmpi::MP_UNHANDLED);
    EXPECT_EQ(module->blobPinCount(), 3);

    auto clipboard = ClipboardModule();
    clipboard.initialize();
    // Even an empty blob makes the pin.
    clipboard.set(Clipboard::kPinCount, MpBlob());
    EXPECT_EQ(clipboard.module<Clipboard>()->blobPinCount(), 1);
}

TEST_F(ArrayFileModule, CommandListsAreWrittenInInitialize) {
    auto file = FileModule();
    auto clipboard = ClipboardModule();
    // Nothing is sent before initialize.
    EXPECT_TRUE(file.transmits(File::kCommandList).empty());
    file.initialize();
    clipboard.initialize();
    EXPECT_EQ(file.value<std::wstring>(File::kCommandList), L"Open=1, Save");
    EXPECT_EQ(clipboard.value<std::wstring>(Clipboard::kCommandList), L"Copy=1, Paste");
}

TEST_F(ArrayFileModule, SaveAndOpenGoThroughTheDialogs) {
    // SCOPED_TRACE names the echo mode in any failure, since both modes run the same steps.
    for (bool echo : arrayt::kEchoModes) {
        SCOPED_TRACE(echo ? "echo" : "quiet");
        std::string const path = dir / (echo ? "echo.xml" : "quiet.xml");
        std::vector<MpBlob> const blobs = {ArrayOf<float>({0.5f, 2.0f}), Waveform({1.0f, 2.0f, 3.0f})};
        auto saver = FileModule(echo);
        saver.initialize();
        saver.set(File::kTitle, std::wstring(L"Bank"));
        saver.set(File::kExtension, std::wstring(L".xml"));
        saver.set(File::kId, std::wstring(L"bank"));
        saver.set(File::kSelection, -1);
        SetBlobs(saver, File::kPinCount, blobs);
        dialogs.QueueSave(path);
        saver.set(File::kCommand, int(File::kSave));
        auto const request = dialogs.LastRequest();
        EXPECT_EQ(request.kind, Kind::kSave);
        EXPECT_EQ(request.file.title, "Save Bank");
        // The filter comes from the extension pin.
        EXPECT_EQ(request.file.filters, (std::vector<vok::sys::FileTypeFilter>{{"File (.xml)", ".xml"}}));
        EXPECT_EQ(saver.module<File>()->rememberedPath(), vok::String(path.c_str()));
        EXPECT_EQ(saver.value<std::wstring>(File::kFileName), Wide(path));
        // After the command runs, the module sends -1 on the command pin.
        EXPECT_EQ(saver.value<int>(File::kCommand), -1);

        // Saving again starts at the remembered file.
        dialogs.QueueSave(std::nullopt);
        // The queue is empty again, so this dialog is cancelled; its request still starts in the
        // remembered file's folder and name.
        saver.set(File::kCommand, int(File::kSave));
        EXPECT_EQ(dialogs.LastRequest().file.directory, dir.path());
        EXPECT_EQ(dialogs.LastRequest().file.fileName, echo ? "echo.xml" : "quiet.xml");

        auto opener = FileModule(echo);
        opener.initialize();
        opener.set(File::kTitle, std::wstring(L"Bank"));
        // "BANK" against the saver's "bank" still loads below, so the two ids match whatever their
        // case.
        opener.set(File::kId, std::wstring(L"BANK"));
        // Two empty blob pins are made first, so the two saved values have pins to load into.
        SetBlobs(opener, File::kPinCount, {MpBlob(), MpBlob()});
        dialogs.QueueOpen(std::vector<std::string>{path});
        opener.set(File::kCommand, int(File::kOpen));
        EXPECT_EQ(dialogs.LastRequest().kind, Kind::kOpen);
        EXPECT_EQ(dialogs.LastRequest().file.title, "Open Bank");
        EXPECT_FALSE(dialogs.LastRequest().file.multiple);
        EXPECT_EQ(Blobs<File>(opener), blobs);
        EXPECT_EQ(opener.value<std::wstring>(File::kFileName), Wide(path));
        EXPECT_EQ(opener.value<int>(File::kCommand), -1);
    }
    // No step in either mode logs anything.
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(ArrayFileModule, CancelledDialogsOnlyResetTheCommand) {
    auto host = FileModule();
    host.initialize();
    host.set(File::kPinCount, ArrayOf<int>({1}));
    for (int command : {int(File::kOpen), int(File::kSave)}) {
        host.clearTransmits();
        // With nothing queued, the scripted dialog answers as cancelled, so no file name is sent.
        host.set(File::kCommand, command);  // the queues are empty: cancelled
        EXPECT_EQ(Commands(host, File::kCommand), std::vector<int>{-1});
        EXPECT_TRUE(host.transmits(File::kFileName).empty());
    }
    // Each of the two commands showed a dialog.
    EXPECT_EQ(dialogs.Requests().size(), 2u);
    // A value that is no command is reset too; -1 itself sends nothing.
    host.clearTransmits();
    // 7 is no command, so it is sent back as -1 with no dialog; setting -1 after that sends
    // nothing more, which leaves a single -1.
    host.set(File::kCommand, 7);
    host.set(File::kCommand, -1);
    EXPECT_EQ(Commands(host, File::kCommand), std::vector<int>{-1});
    EXPECT_EQ(dialogs.Requests().size(), 2u);
}

// The file's id "other" differs from "mine", so the pin keeps 5, yet the file-name pin still shows
// the path.
TEST_F(ArrayFileModule, OpeningAnotherIdChangesNoPinButRemembersThePath) {
    std::string const path = dir / "other.xml";
    WriteFile(path, "<arraylist id=\"other\"><array datatype=\"int\"><item value=\"1\"/></array></arraylist>");
    auto host = FileModule();
    host.initialize();
    host.set(File::kId, std::wstring(L"mine"));
    host.set(File::kPinCount, ArrayOf<int>({5}));
    dialogs.QueueOpen(std::vector<std::string>{path});
    host.set(File::kCommand, int(File::kOpen));
    EXPECT_EQ(Blobs<File>(host), std::vector<MpBlob>{ArrayOf<int>({5})});
    EXPECT_EQ(host.value<std::wstring>(File::kFileName), Wide(path));
}

TEST_F(ArrayFileModule, TheFileNamePinLoadsOtherFilesOnly) {
    std::string const first = dir / "first.xml";
    std::string const second = dir / "second.xml";
    WriteFile(first, "<arraylist id=\"\"><array datatype=\"int\"><item value=\"1\"/></array></arraylist>");
    WriteFile(second, "<arraylist id=\"\"><array datatype=\"int\"><item value=\"2\"/></array></arraylist>");
    for (bool echo : arrayt::kEchoModes) {
        auto host = FileModule(echo);
        host.initialize();
        host.set(File::kPinCount, MpBlob());
        dialogs.QueueOpen(std::vector<std::string>{first});
        host.set(File::kCommand, int(File::kOpen));
        ASSERT_EQ(Blobs<File>(host)[0], ArrayOf<int>({1}));

        // The path the module wrote back loads nothing again.
        host.set(File::kPinCount, MpBlob());
        host.set(File::kFileName, Wide(first));
        EXPECT_EQ(Blobs<File>(host)[0], MpBlob());
        // Another one loads; it is remembered but not written back.
        host.clearTransmits();
        // A different name loads and becomes the remembered path, but it is not sent back on the
        // file-name pin.
        host.set(File::kFileName, Wide(second));
        EXPECT_EQ(Blobs<File>(host)[0], ArrayOf<int>({2}));
        EXPECT_EQ(host.module<File>()->rememberedPath(), vok::String(second.c_str()));
        EXPECT_TRUE(host.transmits(File::kFileName).empty());
    }
}

TEST_F(ArrayFileModule, FileNamesGoThroughTheHostsResolution) {
    std::string const real = dir / "real.xml";
    WriteFile(real, "<arraylist id=\"\"><extra datatype=\"int\" value=\"3\"/></arraylist>");
    std::wstring const cyrillic = Wide(dir / "Привет.xml");
    // "far" resolves to a name beyond Latin-1, "long" to 300 characters, and any other name to
    // nothing.
    auto resolver = [&](std::wstring const& name) -> std::optional<std::wstring> {
        if (name == L"short") return Wide(real);
        if (name == L"far") return cyrillic;
        if (name == L"long") return std::wstring(300, L'x');
        return std::nullopt;
    };
    auto host = FileModule(false, resolver);
    host.initialize();
    host.set(File::kPinCount, MpBlob());
    for (wchar_t const* name : {L"far", L"long", L"unknown"}) {
        host.set(File::kFileName, std::wstring(name));
        EXPECT_EQ(Blobs<File>(host)[0], MpBlob()) << name;
        // None of the refused names is remembered.
        EXPECT_TRUE(host.module<File>()->rememberedPath().IsEmpty());
    }
    EXPECT_TRUE(log.has("error:"));  // the name beyond Latin-1 is refused, not cut
    // The embedded NUL is not cut, so this is not "short" and loads nothing.
    host.set(File::kFileName, std::wstring(L"sh\0ort", 6));
    EXPECT_EQ(Blobs<File>(host)[0], MpBlob());
    host.set(File::kFileName, std::wstring(L"short"));
    // An extra element loads as a plain value blob.
    EXPECT_EQ(Blobs<File>(host)[0], BlobValue::CreateBlob(3));
    EXPECT_EQ(host.module<File>()->rememberedPath(), vok::String(real.c_str()));
}

// Loads through the file-name pin that end in a logged error or a clean partial load.
TEST_F(ArrayFileModule, HostileFilesEndCleanly) {
    // The count attribute says 2147483647 but three items load, so the items decide the array's
    // size; the blob item's text reads as one empty blob.
    std::string const good =
        "<arraylist id=\"\"><array count=\"2147483647\" datatype=\"int\"><item value=\"1\"/><item value=\"2\"/>"
        "<item value=\"3\"/></array><array datatype=\"blob\"><item value=\"@@@ *** ===\"/></array><extra datatype=\"int\" value=\"4\"/></arraylist>";
    // Each of b to e names the entity before it sixteen times, and the attribute names e eight
    // times, so a full expansion would be 8 × 16^4 = 524288 copies of a's text.
    std::string const bomb =
        "<!DOCTYPE a [\n<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">\n"
        "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">\n<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">\n"
        "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">\n<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">\n]>"
        "<arraylist id=\"\"><extra datatype=\"string\" value=\"&e;&e;&e;&e;&e;&e;&e;&e;\"/></arraylist>";
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    ASSERT_EQ(mkdir((dir / "folder").c_str(), 0700), 0);
    struct Case {
        char const* name;
        std::string text;  // written to the file unless empty and `path` is set
        std::string path;
        bool logged;
        std::vector<MpBlob> after;
    };
    MpBlob const old = BlobOf("old");
    // When a document fails part way, the arrays read before the failure keep their new values,
    // and the rest keep "old"; an error is logged only for a file that opened but failed to read.
    std::vector<Case> const cases = {
        {"whole", good, "", false, {ArrayOf<int>({1, 2, 3}), ArrayOf<MpBlob>({MpBlob()}), BlobValue::CreateBlob(4)}},
        {"truncated", good.substr(0, 150), "", true, {ArrayOf<int>({1, 2, 3}), old, old}},
        {"empty", "", "", true, {old, old, old}},
        {"not XML", "\x01\x02 not xml at all", "", true, {old, old, old}},
        {"an entity bomb", bomb, "", true, {old, old, old}},
        {"a folder", "", dir / "folder", false, {old, old, old}},
        {"a FIFO", "", dir / "fifo", false, {old, old, old}},
        {"missing", "", dir / "missing.xml", false, {old, old, old}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        std::string path = c.path;
        // Cases without a path get a file of their own text, an empty text included.
        if (path.empty()) {
            path = dir / (std::string(c.name) + ".xml");
            WriteFile(path, c.text);
        }
        auto host = FileModule();
        host.initialize();
        SetBlobs(host, File::kPinCount, {old, old, old});
        host.set(File::kFileName, Wide(path));
        EXPECT_EQ(Blobs<File>(host), c.after);
        // Whether an error was logged must match the case's logged flag.
        EXPECT_EQ(log.has("error: "), c.logged);
        // A file that opened is remembered, also when its document failed.
        EXPECT_EQ(host.module<File>()->rememberedPath().IsEmpty(), !c.path.empty());
    }
}

// --- Saving never loses the old file ------------------------------------------------------

std::vector<std::string> Names(std::string const& folder) {
    // Sorted so comparisons do not depend on the order in which the folder lists its entries.
    std::vector<std::string> names;
    for (auto const& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Runs in a child process so the file-size limit and the ignored signal stay out of the test
// process.
TEST_F(ArrayFileModule, AFailedSaveKeepsTheOldFileWhole) {
    std::string const path = dir / "kept.xml";
    std::string const old = "<arraylist id=\"\"><extra datatype=\"int\" value=\"1\"/></arraylist>\n";
    WriteFile(path, old);
    pid_t const child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A file size limit below the new document: the write fails, as on a full disk.
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = {4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        LogCapture childLog;
        auto host = FileModule();
        host.initialize();
        host.set(File::kSelection, -1);
        // 5000 values make a document well past the 4096-byte limit.
        host.set(File::kPinCount, ArrayOf<float>(std::vector<float>(5000, 0.25f)));
        dialogs.QueueSave(path);
        host.set(File::kCommand, int(File::kSave));
        bool const reported = childLog.has("error: Cannot write");
        bool const remembered = host.module<File>()->rememberedPath() == vok::String(path.c_str());
        // _exit skips the child's exit handlers and returns the result only through the exit code.
        _exit(reported && remembered ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the failure was not reported or the path not remembered";
    // The old content must survive the failed save byte for byte.
    EXPECT_EQ(ReadFile(path), old);
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"kept.xml"});  // no temporary file left
}

// Saving through a link must leave the link a link, keep the target's 0640 mode and put no extra
// file in the folder.
TEST_F(ArrayFileModule, SavingKeepsPermissionBitsAndLinks) {
    std::string const target = dir / "target.xml";
    std::string const link = dir / "link.xml";
    WriteFile(target, "old");
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);
    ASSERT_EQ(symlink("target.xml", link.c_str()), 0);
    auto host = FileModule();
    host.initialize();
    host.set(File::kSelection, -1);
    host.set(File::kPinCount, ArrayOf<int>({1}));
    dialogs.QueueSave(link);
    host.set(File::kCommand, int(File::kSave));
    struct stat st {};
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_NE(ReadFile(target).find("<item value=\"1\"/>"), std::string::npos);
    EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"link.xml", "target.xml"}));
}

TEST_F(ArrayFileModule, ASaveThatCannotCreateRemembersNothing) {
    auto host = FileModule();
    host.initialize();
    host.set(File::kPinCount, ArrayOf<int>({1}));
    // The folder does not exist, so no file can be created there.
    dialogs.QueueSave(dir / "missing/new.xml");  // no such folder: nothing can be created there
    host.set(File::kCommand, int(File::kSave));
    EXPECT_TRUE(log.has("error: Cannot create"));
    EXPECT_TRUE(host.module<File>()->rememberedPath().IsEmpty());
    EXPECT_TRUE(host.transmits(File::kFileName).empty());
    // The command is still reset to -1 even though the save failed.
    EXPECT_EQ(Commands(host, File::kCommand), std::vector<int>{-1});
    EXPECT_TRUE(Names(dir.path()).empty());
}

// --- The clipboard ------------------------------------------------------------------------

// XDG_CACHE_HOME set for the life of the scope.
class CacheHome {
public:
    // Any earlier value is kept so the destructor can put it back; a null value unsets the
    // variable for the scope.
    explicit CacheHome(char const* value) {
        if (char const* old = std::getenv("XDG_CACHE_HOME")) old_ = old;
        if (value)
            setenv("XDG_CACHE_HOME", value, 1);
        else
            unsetenv("XDG_CACHE_HOME");
    }
    ~CacheHome() {
        if (old_)
            setenv("XDG_CACHE_HOME", old_->c_str(), 1);
        else
            unsetenv("XDG_CACHE_HOME");
    }

private:
    // Empty when the variable was unset before the scope.
    std::optional<std::string> old_;
};

// Without an id, copy writes PluginClipboard.xml in the caches folder, creating both missing
// levels of that folder.
TEST_F(ArrayFileModule, CopyAndPasteShareOneFilePerId) {
    std::string const caches = dir / "cache/deeper";
    CacheHome home(caches.c_str());
    std::vector<MpBlob> const blobs = {ArrayOf<std::wstring>({L"a", L"Привет"}), BlobValue::CreateBlob(2.5f)};
    for (bool echo : arrayt::kEchoModes) {
        auto copier = ClipboardModule(echo);
        copier.initialize();
        copier.set(Clipboard::kSelection, -1);
        SetBlobs(copier, Clipboard::kPinCount, blobs);
        copier.set(Clipboard::kCommand, int(Clipboard::kCopy));
        EXPECT_EQ(copier.value<int>(Clipboard::kCommand), -1);
        EXPECT_EQ(Names(caches), std::vector<std::string>{"PluginClipboard.xml"});

        auto paster = ClipboardModule(echo);
        paster.initialize();
        SetBlobs(paster, Clipboard::kPinCount, {MpBlob(), MpBlob()});
        paster.set(Clipboard::kCommand, int(Clipboard::kPaste));
        EXPECT_EQ(Blobs<Clipboard>(paster), blobs);
        EXPECT_EQ(paster.value<int>(Clipboard::kCommand), -1);
    }
    // The folders made for the clipboard are the user's alone.
    struct stat st {};
    ASSERT_EQ(stat(caches.c_str(), &st), 0);
    // Both folders made for the clipboard get mode 0700, so only the user can use them.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(stat((dir / "cache").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // A named id has its own file; the last Copy wins.
    auto named = ClipboardModule();
    named.initialize();
    named.set(Clipboard::kId, std::wstring(L"Bank 1"));
    named.set(Clipboard::kSelection, -1);
    named.set(Clipboard::kPinCount, ArrayOf<int>({1}));
    named.set(Clipboard::kCommand, int(Clipboard::kCopy));
    named.set(Clipboard::kPinCount, ArrayOf<int>({2}));
    // The second copy replaces the file, so the paste below gives 2.
    named.set(Clipboard::kCommand, int(Clipboard::kCopy));
    EXPECT_EQ(Names(caches), (std::vector<std::string>{"Bank 1.xml", "PluginClipboard.xml"}));
    named.set(Clipboard::kPinCount, MpBlob());
    named.set(Clipboard::kCommand, int(Clipboard::kPaste));
    EXPECT_EQ(Blobs<Clipboard>(named)[0], ArrayOf<int>({2}));
}

// Ids that are not one plain file name in Latin-1 make copy and paste touch no file: the file left
// for ".." is not pasted, and the pin keeps 7.
TEST_F(ArrayFileModule, IdsThatAreNoFileNameDoNothing) {
    std::string const caches = dir / "cache";
    CacheHome home(caches.c_str());
    fs::create_directory(caches);
    WriteFile(caches + "/...xml", "<arraylist id=\"..\"><extra datatype=\"int\" value=\"1\"/></arraylist>");
    for (std::wstring const& id : {std::wstring(L".."), std::wstring(L"."), std::wstring(L"a/b"), std::wstring(L"a\\b"),
                                   std::wstring(L"..\\x"), std::wstring(L"a\0/b", 4), std::wstring(L"Привет")}) {
        SCOPED_TRACE(gmpi::ToUtf8(id));
        auto host = ClipboardModule();
        host.initialize();
        host.set(Clipboard::kId, id);
        host.set(Clipboard::kPinCount, ArrayOf<int>({7}));
        host.set(Clipboard::kCommand, int(Clipboard::kCopy));
        host.set(Clipboard::kCommand, int(Clipboard::kPaste));
        EXPECT_EQ(Blobs<Clipboard>(host)[0], ArrayOf<int>({7}));
        // Each of the two commands is still reset to -1.
        EXPECT_EQ(Commands(host, Clipboard::kCommand), (std::vector<int>{-1, -1}));
    }
    EXPECT_EQ(Names(caches), std::vector<std::string>{"...xml"});
    // Nothing else is created in the test folder.
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"cache"});
}

TEST_F(ArrayFileModule, PasteWithoutAClipboardFileChangesNothing) {
    CacheHome home((dir / "empty").c_str());
    auto host = ClipboardModule();
    host.initialize();
    host.set(Clipboard::kPinCount, ArrayOf<int>({7}));
    // Paste must not create the caches folder when it finds no clipboard file there.
    host.set(Clipboard::kCommand, int(Clipboard::kPaste));
    EXPECT_EQ(Blobs<Clipboard>(host)[0], ArrayOf<int>({7}));
    EXPECT_EQ(Commands(host, Clipboard::kCommand), std::vector<int>{-1});
    EXPECT_FALSE(fs::exists(dir / "empty"));
}

// XDG_CACHE_HOME is used only when it is an absolute path; a relative, empty or unset value falls
// back to ~/.cache as a full path.
TEST_F(ArrayFileModule, TheCachesFolderFollowsXdgCacheHome) {
    vok::String const fallback = vok::File("~/.cache").GetFullPath();
    {
        CacheHome home((dir / "x").c_str());
        EXPECT_EQ(Clipboard::FindCachesFolder(), vok::String((dir / "x").c_str()));
    }
    for (char const* ignored : {"relative/cache", "", static_cast<char const*>(nullptr)}) {
        CacheHome home(ignored);
        EXPECT_EQ(Clipboard::FindCachesFolder(), fallback);
    }
    auto host = ClipboardModule();
    host.initialize();
    // The module's folder is checked after the scopes end, with the variable as the process had it
    // before.
    EXPECT_EQ(host.module<Clipboard>()->cachesFolder(), fallback);
}

}  // namespace
