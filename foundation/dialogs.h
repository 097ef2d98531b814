// vok::SystemDialog: the modal save and open panels, the folder chooser and the alert. Each
// call runs to completion on the calling thread (the user-interface thread) through the
// process-wide dialog provider (platform/system/dialogprovider.h) and answers the user's
// choice. Every panel is application-modal: the window argument is accepted and not used.
//
// The answers are checked here before a caller sees them:
//   - paths must be absolute and must name a file this 8-bit text holds exactly (a name it
//     cannot hold would name some other file): anything else is dropped;
//   - a save answer naming an existing folder is refused (false, as a cancel);
//   - an open answer keeps only files (no folders) and, for a single selection, only the
//     first; an answer left without a file counts as a cancel;
//   - a folder answer must be an existing folder.
// The file-type filter is handed to the provider; it does not limit the answers.
#pragma once

#include "foundation/file.h"
#include "foundation/string.h"

namespace vok {

class Window;

class SystemDialog {
public:
    SystemDialog() = delete;

    // MessageDlg flags: the buttons (flags & 15) ...
    static constexpr unsigned int kButtonsOk = 0;
    static constexpr unsigned int kButtonsOkCancel = 1;
    static constexpr unsigned int kButtonsAbortRetryIgnore = 2;
    static constexpr unsigned int kButtonsYesNoCancel = 3;
    static constexpr unsigned int kButtonsYesNo = 4;
    static constexpr unsigned int kButtonsRetryCancel = 5;
    static constexpr unsigned int kButtonsCancelTryContinue = 6;
    // ... and the style (flags & 240; anything else is informational).
    static constexpr unsigned int kStyleCritical = 16;
    static constexpr unsigned int kStyleWarning = 48;

    // MessageDlg answers (0: the alert ended without one of its buttons).
    static constexpr int kAnswerNone = 0;
    static constexpr int kAnswerOk = 1;
    static constexpr int kAnswerCancel = 2;
    static constexpr int kAnswerAbort = 3;
    static constexpr int kAnswerRetry = 4;
    static constexpr int kAnswerIgnore = 5;
    static constexpr int kAnswerYes = 6;
    static constexpr int kAnswerNo = 7;
    static constexpr int kAnswerTry = 10;
    static constexpr int kAnswerContinue = 11;

    // The save panel, titled `title`: in the initial folder with no name proposed, or, for
    // an initial file, in its parent folder proposing its name (extension included). True
    // with the chosen file in `result`; false (result unchanged) when cancelled or refused.
    // filterIndex is neither read nor written.
    static bool SaveDlg(Window* window, File& result, File initial, String const& title, File::Filter const& filter,
                        int& filterIndex);
    // The open panel for one file, or several when `multiple`: true with the chosen files
    // appended to `result` (which is not cleared first) in the panel's order; false when
    // cancelled.
    static bool OpenDlg(Window* window, File::List& result, File initial, String const& title,
                        File::Filter const& filter, int& filterIndex, bool multiple);
    // The folder chooser. A `directory` that is not a folder first becomes its parent; the
    // chooser starts there. True with the chosen folder in `directory`; false otherwise (it
    // keeps the parent set before).
    static bool DirectoryDlg(Window* window, File& directory, String const& title);
    // An alert with the buttons and style of the flags; answers the pressed button's answer
    // (kAnswerOk ... kAnswerContinue) or kAnswerNone.
    static int MessageDlg(Window* window, String const& message, String const& information, unsigned int flags);
};

}  // namespace vok
