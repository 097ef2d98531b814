// The user database: home folders of the process's user and of users by name, as the
// password database lists them. Plain std types only: this layer sits below the foundation
// library. Texts are the bytes the database holds (UTF-8 on this system); the caller decodes.
//
// The database in use is replaceable, so that tests can map users to folders of their own:
// SetUserDatabase installs one for the whole process (null: the password database again).
// The installed object must outlive its use; installing is safe from any thread, but the
// tests that install one do so before they look anything up.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace vok::sys {

class UserDatabase {
public:
    virtual ~UserDatabase() = default;
    // The home folder of the user the process runs as; nothing when that user has no entry.
    virtual std::optional<std::string> CurrentUserHome() = 0;
    // The home folder of the named user; nothing for an unknown (or empty) name.
    virtual std::optional<std::string> UserHome(std::string const& name) = 0;
};

// The system's password database (getpwuid_r / getpwnam_r).
class PasswordUserDatabase final : public UserDatabase {
public:
    std::optional<std::string> CurrentUserHome() override;
    std::optional<std::string> UserHome(std::string const& name) override;
};

// A test double: a fixed map of user names to home folders and the name of the current user.
class MapUserDatabase final : public UserDatabase {
public:
    MapUserDatabase(std::string currentUser, std::map<std::string, std::string> homes)
        : current_(std::move(currentUser)), homes_(std::move(homes)) {}
    std::optional<std::string> CurrentUserHome() override { return UserHome(current_); }
    std::optional<std::string> UserHome(std::string const& name) override;

private:
    std::string current_;
    std::map<std::string, std::string> homes_;
};

void SetUserDatabase(UserDatabase* database);
UserDatabase& GetUserDatabase();

// Installs a database for the life of the scope, then puts the previous one back.
class ScopedUserDatabase {
public:
    explicit ScopedUserDatabase(UserDatabase& database) : previous_(&GetUserDatabase()) { SetUserDatabase(&database); }
    ~ScopedUserDatabase() { SetUserDatabase(previous_); }
    ScopedUserDatabase(ScopedUserDatabase const&) = delete;
    ScopedUserDatabase& operator=(ScopedUserDatabase const&) = delete;

private:
    UserDatabase* previous_;
};

}  // namespace vok::sys
