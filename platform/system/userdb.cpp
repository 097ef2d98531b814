/*
 * Finds home folders through the reentrant password-database lookups and keeps a process-wide
 * atomic pointer to the database in use. HomeFromEntry runs one getpwuid_r or getpwnam_r call in a
 * buffer that grows while the call reports ERANGE. GetUserDatabase answers the installed database,
 * or a static PasswordUserDatabase when none is installed.
 */
#include "platform/system/userdb.h"

#include <atomic>
#include <cerrno>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace vok::sys {

namespace {

// Runs one reentrant lookup with a buffer that grows while the C library asks for more.
template <typename Lookup>
std::optional<std::string> HomeFromEntry(Lookup lookup) {
    long const suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf answers -1 when it has no suggestion; 4096 bytes is then the first size.
    size_t size = suggested > 0 ? size_t(suggested) : 4096;
    constexpr size_t kMaxBuffer = size_t(1) << 20;
    for (;;) {
        std::vector<char> buffer(size);
        passwd entry{};
        passwd* found = nullptr;
        int const rc = lookup(&entry, buffer.data(), buffer.size(), &found);
        // Doubles 4096, 8192 and so on; once the buffer reaches 1 MiB, a further ERANGE ends the
        // search with nothing.
        if (rc == ERANGE && size < kMaxBuffer) {
            size *= 2;
            continue;
        }
        // rc 0 with no entry found means the user is unknown.
        if (rc != 0 || !found || !found->pw_dir) return std::nullopt;
        return std::string(found->pw_dir);
    }
}

PasswordUserDatabase g_passwordDatabase;
std::atomic<UserDatabase*> g_database{nullptr};

}  // namespace

std::optional<std::string> PasswordUserDatabase::CurrentUserHome() {
    uid_t const uid = getuid();
    return HomeFromEntry([uid](passwd* e, char* b, size_t n, passwd** r) { return getpwuid_r(uid, e, b, n, r); });
}

std::optional<std::string> PasswordUserDatabase::UserHome(std::string const& name) {
    if (name.empty()) return std::nullopt;
    return HomeFromEntry(
        [&name](passwd* e, char* b, size_t n, passwd** r) { return getpwnam_r(name.c_str(), e, b, n, r); });
}

std::optional<std::string> MapUserDatabase::UserHome(std::string const& name) {
    auto const it = homes_.find(name);
    // An empty name answers nothing, even when the map holds a key "".
    if (name.empty() || it == homes_.end()) return std::nullopt;
    return it->second;
}

void SetUserDatabase(UserDatabase* database) { g_database.store(database); }

UserDatabase& GetUserDatabase() {
    UserDatabase* const db = g_database.load();
    return db ? *db : g_passwordDatabase;
}

}  // namespace vok::sys
