// The dialogs of the desktop: one process-wide provider answers the save, open, folder and
// alert requests of vok::SystemDialog. Plain std types only: this layer sits below the
// foundation library. Texts and paths are UTF-8.
//
// Providers:
//   - CancelDialogProvider, installed by default: every panel is cancelled and every alert
//     ends without a button.
//   - ScriptedDialogProvider, for tests: records every request and answers from queues
//     filled beforehand (an empty queue cancels).
// A provider only reports what the user chose; vok::SystemDialog checks the answers (a save
// answer naming a folder, an open answer without files) before its callers see them.
//
// A provider that shows its panels through an outside program must start it with
// posix_spawnp and an argument vector, never through a shell: titles, names and paths may
// come from files and other people.
//
// Threads: dialogs run on the user-interface thread. Installing a provider is atomic; the
// scripted provider locks its own queues and log.
#pragma once

#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vok::sys {

struct FileTypeFilter {
    std::string name;       // "File (.xml)"
    std::string extension;  // ".xml"

    friend bool operator==(FileTypeFilter const&, FileTypeFilter const&) = default;
};

// A save or open panel.
struct FileDialogRequest {
    std::string title;
    std::string directory;  // the folder the panel starts in; empty: the provider's choice
    std::string fileName;   // the name proposed (save); empty: none
    std::vector<FileTypeFilter> filters;
    bool multiple = false;  // open: several files may be chosen
};

// A folder chooser.
struct FolderDialogRequest {
    std::string title;
    std::string directory;  // the folder it starts in
};

enum class AlertStyle { kInformational, kWarning, kCritical };

struct AlertRequest {
    std::string message;
    std::string information;
    std::vector<std::string> buttons;  // left to right
    AlertStyle style = AlertStyle::kInformational;
};

class DialogProvider {
public:
    virtual ~DialogProvider() = default;
    // The path chosen, or nothing when cancelled.
    virtual std::optional<std::string> Save(FileDialogRequest const& request) = 0;
    // The paths chosen, in the panel's order, or nothing when cancelled.
    virtual std::optional<std::vector<std::string>> Open(FileDialogRequest const& request) = 0;
    // The folder chosen, or nothing when cancelled.
    virtual std::optional<std::string> ChooseFolder(FolderDialogRequest const& request) = 0;
    // The index of the button pressed (0 is the first), or nothing.
    virtual std::optional<int> Alert(AlertRequest const& request) = 0;
};

// Cancels everything.
class CancelDialogProvider final : public DialogProvider {
public:
    std::optional<std::string> Save(FileDialogRequest const&) override { return std::nullopt; }
    std::optional<std::vector<std::string>> Open(FileDialogRequest const&) override { return std::nullopt; }
    std::optional<std::string> ChooseFolder(FolderDialogRequest const&) override { return std::nullopt; }
    std::optional<int> Alert(AlertRequest const&) override { return std::nullopt; }
};

// The provider in use (the cancelling one unless another is installed).
DialogProvider& GetDialogProvider();
// Installs a provider (null: the cancelling one again) and answers the one it replaces
// (null when that was the default). The provider must outlive its installation.
DialogProvider* SetDialogProvider(DialogProvider* provider);

// Installs a provider for the life of the scope, then puts the previous one back.
class ScopedDialogProvider {
public:
    explicit ScopedDialogProvider(DialogProvider& provider) : m_previous(SetDialogProvider(&provider)) {}
    ~ScopedDialogProvider() { SetDialogProvider(m_previous); }
    ScopedDialogProvider(ScopedDialogProvider const&) = delete;
    ScopedDialogProvider& operator=(ScopedDialogProvider const&) = delete;

private:
    DialogProvider* m_previous;
};

// Records each request and answers from queues; a call whose queue is empty cancels.
class ScriptedDialogProvider final : public DialogProvider {
public:
    enum class Kind { kSave, kOpen, kFolder, kAlert };
    struct Request {
        Kind kind = Kind::kSave;
        FileDialogRequest file;      // save and open
        FolderDialogRequest folder;  // folder
        AlertRequest alert;          // alert
    };

    // Answers for the next calls of each kind, in order (nothing: cancel).
    void QueueSave(std::optional<std::string> answer);
    void QueueOpen(std::optional<std::vector<std::string>> answer);
    void QueueFolder(std::optional<std::string> answer);
    void QueueAlert(std::optional<int> answer);

    // Every request so far, oldest first.
    std::vector<Request> Requests() const;
    // The latest request (a default one when there is none).
    Request LastRequest() const;

    std::optional<std::string> Save(FileDialogRequest const& request) override;
    std::optional<std::vector<std::string>> Open(FileDialogRequest const& request) override;
    std::optional<std::string> ChooseFolder(FolderDialogRequest const& request) override;
    std::optional<int> Alert(AlertRequest const& request) override;

private:
    // A queued answer (kept without std::optional, whose moves some compilers misjudge).
    template <typename T>
    struct Queued {
        bool answered = false;
        T value{};
    };
    template <typename T>
    static Queued<T> Queue(std::optional<T> answer) {
        Queued<T> q;
        if (answer) {
            q.answered = true;
            q.value = std::move(*answer);
        }
        return q;
    }
    template <typename T>
    std::optional<T> Take(std::deque<Queued<T>>& queue);

    mutable std::mutex m_mutex;
    std::vector<Request> m_requests;
    std::deque<Queued<std::string>> m_saves;
    std::deque<Queued<std::vector<std::string>>> m_opens;
    std::deque<Queued<std::string>> m_folders;
    std::deque<Queued<int>> m_alerts;
};

}  // namespace vok::sys
