/*
 * Dialog requests go to one provider held in an atomic pointer, and a static cancelling provider
 * answers while none is installed. The scripted provider logs each request under its mutex, then
 * pops the front entry of that kind's queue. Each queued entry is used by exactly one call. An
 * entry queued without an answer cancels, just as an empty queue does.
 */
#include "platform/system/dialogprovider.h"

#include <atomic>

namespace vok::sys {

namespace {

CancelDialogProvider gCancelProvider;
std::atomic<DialogProvider*> gProvider{nullptr};

}  // namespace

DialogProvider& GetDialogProvider() {
    DialogProvider* provider = gProvider.load(std::memory_order_acquire);
    // Null means nothing is installed, so the cancelling provider answers; it lives in static
    // storage and is never installed itself.
    return provider ? *provider : gCancelProvider;
}

DialogProvider* SetDialogProvider(DialogProvider* provider) {
    // The exchange hands back the stored pointer unchanged, so a scoped install made over the
    // default restores null, not the address of the cancelling provider.
    return gProvider.exchange(provider, std::memory_order_acq_rel);
}

// ---------------------------------------------------------------------------------------
// ScriptedDialogProvider

void ScriptedDialogProvider::QueueSave(std::optional<std::string> answer) {
    std::lock_guard lock(m_mutex);
    m_saves.push_back(Queue(std::move(answer)));
}

void ScriptedDialogProvider::QueueOpen(std::optional<std::vector<std::string>> answer) {
    std::lock_guard lock(m_mutex);
    m_opens.push_back(Queue(std::move(answer)));
}

void ScriptedDialogProvider::QueueFolder(std::optional<std::string> answer) {
    std::lock_guard lock(m_mutex);
    m_folders.push_back(Queue(std::move(answer)));
}

void ScriptedDialogProvider::QueueAlert(std::optional<int> answer) {
    std::lock_guard lock(m_mutex);
    m_alerts.push_back(Queue(std::move(answer)));
}

std::vector<ScriptedDialogProvider::Request> ScriptedDialogProvider::Requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

ScriptedDialogProvider::Request ScriptedDialogProvider::LastRequest() const {
    std::lock_guard lock(m_mutex);
    return m_requests.empty() ? Request{} : m_requests.back();
}

template <typename T>
std::optional<T> ScriptedDialogProvider::Take(std::deque<Queued<T>>& queue) {
    if (queue.empty()) return std::nullopt;
    Queued<T> next = std::move(queue.front());
    queue.pop_front();
    // The entry is popped before this check, so a queued cancel is used up like an answer: queuing
    // nothing and then "a.txt" cancels the first save and answers the second.
    if (!next.answered) return std::nullopt;
    return std::optional<T>(std::move(next.value));
}

std::optional<std::string> ScriptedDialogProvider::Save(FileDialogRequest const& request) {
    std::lock_guard lock(m_mutex);
    // The request is logged before the queue is read, so a cancelled call still appears in
    // Requests(); the parts of Request that do not apply keep their defaults.
    m_requests.push_back(Request{Kind::kSave, request, {}, {}});
    return Take(m_saves);
}

std::optional<std::vector<std::string>> ScriptedDialogProvider::Open(FileDialogRequest const& request) {
    std::lock_guard lock(m_mutex);
    m_requests.push_back(Request{Kind::kOpen, request, {}, {}});
    return Take(m_opens);
}

std::optional<std::string> ScriptedDialogProvider::ChooseFolder(FolderDialogRequest const& request) {
    std::lock_guard lock(m_mutex);
    m_requests.push_back(Request{Kind::kFolder, {}, request, {}});
    return Take(m_folders);
}

std::optional<int> ScriptedDialogProvider::Alert(AlertRequest const& request) {
    std::lock_guard lock(m_mutex);
    m_requests.push_back(Request{Kind::kAlert, {}, {}, request});
    return Take(m_alerts);
}

}  // namespace vok::sys
