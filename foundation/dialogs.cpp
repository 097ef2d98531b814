/*
 * Implements vok::SystemDialog by turning each call into a request for the process-wide dialog
 * provider and checking its answer. Text goes to the provider through the system string
 * conversion, and every path coming back passes FromSystem before it becomes a File. The file
 * panels share FileRequest for their starting folder, proposed name and filters. The alert maps
 * the flags to a button layout and a style, then maps the pressed button's position back to an
 * answer code.
 */
#include "foundation/dialogs.h"

#include "platform/system/autopool.h"
#include "platform/system/dialogprovider.h"

#include <optional>
#include <string>
#include <vector>

namespace vok {

namespace {

std::string ToSystem(String const& text) { return Utilities::StringToSystemString(text); }

// One provider filter for each name and extension pair, in the filter's order.
std::vector<sys::FileTypeFilter> ToSystem(File::Filter const& filter) {
    std::vector<sys::FileTypeFilter> filters;
    for (int i = 0; i < filter.GetCount(); ++i)
        filters.push_back({ToSystem(filter.GetName(i)), ToSystem(filter.GetExtension(i))});
    return filters;
}

// A path from the provider as a file: only absolute paths that this text holds exactly.
std::optional<File> FromSystem(std::string const& path) {
    // A path that does not start with '/' is empty or relative and is dropped; so is one whose
    // conversion is not exact.
    if (path.empty() || path[0] != '/') return std::nullopt;
    String text;
    if (!Utilities::SystemStringToStringExactly(path, text)) return std::nullopt;
    return File(text);
}

// The request of a save or open panel starting at `initial`: in a folder with no name, or
// in a file's parent folder proposing its name.
sys::FileDialogRequest FileRequest(File const& initial, String const& title, File::Filter const& filter,
                                   bool multiple) {
    sys::FileDialogRequest request;
    request.title = ToSystem(title);
    if (initial.IsDirectory()) {
        request.directory = ToSystem(initial.GetFullPath());
    } else {
        request.directory = ToSystem(initial.GetParentDirectory().GetFullPath());
        request.fileName = ToSystem(initial.GetFileName(true));
    }
    request.filters = ToSystem(filter);
    request.multiple = multiple;
    return request;
}

// answers[i] is the answer code for the button at position i of buttons; unused positions hold 0,
// which is kAnswerNone.
struct AlertLayout {
    std::vector<std::string> buttons;
    int answers[3];
};

AlertLayout LayoutFor(unsigned int flags) {
    // Only the low four bits choose the buttons; kButtonsOk and the values 7 to 15 fall to the
    // single OK button.
    switch (flags & 15) {
        case SystemDialog::kButtonsOkCancel: return {{"OK", "Cancel"}, {1, 2, 0}};
        case SystemDialog::kButtonsAbortRetryIgnore: return {{"Abort", "Retry", "Ignore"}, {3, 4, 5}};
        case SystemDialog::kButtonsYesNoCancel: return {{"Yes", "No", "Cancel"}, {6, 7, 2}};
        case SystemDialog::kButtonsYesNo: return {{"Yes", "No"}, {6, 7, 0}};
        case SystemDialog::kButtonsRetryCancel: return {{"Retry", "Cancel"}, {4, 2, 0}};
        case SystemDialog::kButtonsCancelTryContinue: return {{"Cancel", "Try", "Continue"}, {2, 10, 11}};
        default: return {{"OK"}, {1, 0, 0}};
    }
}

sys::AlertStyle StyleFor(unsigned int flags) {
    // Only bits 4 to 7 choose the style, so 32, or any other value but 16 and 48, reads as
    // informational.
    switch (flags & 240) {
        case SystemDialog::kStyleCritical: return sys::AlertStyle::kCritical;
        case SystemDialog::kStyleWarning: return sys::AlertStyle::kWarning;
        default: return sys::AlertStyle::kInformational;
    }
}

}  // namespace

bool SystemDialog::SaveDlg(Window*, File& result, File initial, String const& title, File::Filter const& filter,
                           int&) {
    // The pool lock lives for the whole call, across the provider request and the conversion of
    // its answer.
    AutoPoolLock pool;
    std::optional<std::string> const answer = sys::GetDialogProvider().Save(FileRequest(initial, title, filter, false));
    if (!answer) return false;
    std::optional<File> const chosen = FromSystem(*answer);
    // Saving over a folder is never what the user meant: the panel would not accept it.
    if (!chosen || chosen->IsEmpty() || chosen->IsDirectory()) return false;
    result = *chosen;
    return true;
}

bool SystemDialog::OpenDlg(Window*, File::List& result, File initial, String const& title,
                           File::Filter const& filter, int&, bool multiple) {
    AutoPoolLock pool;
    std::optional<std::vector<std::string>> const answer =
        sys::GetDialogProvider().Open(FileRequest(initial, title, filter, multiple));
    if (!answer) return false;
    // Files are gathered in a local list first, so result is left untouched when no file survives
    // the checks.
    std::vector<File> chosen;
    for (std::string const& path : *answer) {
        std::optional<File> file = FromSystem(path);
        if (!file || file->IsEmpty() || file->IsDirectory()) continue;
        chosen.push_back(*file);
        // For a single selection the first acceptable file ends the walk; rejected entries before
        // it are skipped and not counted.
        if (!multiple) break;
    }
    if (chosen.empty()) return false;
    for (File const& file : chosen) result.Add(new File(file));
    return true;
}

bool SystemDialog::DirectoryDlg(Window*, File& directory, String const& title) {
    AutoPoolLock pool;
    // directory is changed here, before the chooser runs, so a cancelled or refused chooser leaves
    // it at the parent.
    if (!directory.IsDirectory()) directory = directory.GetParentDirectory();
    sys::FolderDialogRequest request;
    request.title = ToSystem(title);
    request.directory = ToSystem(directory.GetFullPath());
    std::optional<std::string> const answer = sys::GetDialogProvider().ChooseFolder(request);
    if (!answer) return false;
    std::optional<File> const chosen = FromSystem(*answer);
    if (!chosen || !chosen->IsDirectory()) return false;
    directory = *chosen;
    return true;
}

int SystemDialog::MessageDlg(Window*, String const& message, String const& information, unsigned int flags) {
    AutoPoolLock pool;
    AlertLayout layout = LayoutFor(flags);
    sys::AlertRequest request;
    request.message = ToSystem(message);
    request.information = ToSystem(information);
    request.buttons = layout.buttons;
    request.style = StyleFor(flags);
    std::optional<int> const pressed = sys::GetDialogProvider().Alert(request);
    // A missing answer, or a position outside the layout's buttons, maps to kAnswerNone. Otherwise
    // the position is translated: with kButtonsYesNoCancel, position 2 (Cancel) answers 2,
    // kAnswerCancel.
    if (!pressed || *pressed < 0 || *pressed >= int(layout.buttons.size())) return kAnswerNone;
    return layout.answers[*pressed];
}

}  // namespace vok
