// Helpers shared by the file, search and desktop tests.
#pragma once

#include "foundation/file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <unistd.h>

namespace filetest {

// A vok::File from a system path (UTF-8), and a file's path back in system form.
inline vok::File F(std::string const& systemPath) {
    return vok::File(vok::Utilities::SystemStringToString(systemPath));
}
inline std::string Sys(vok::File const& file) { return vok::Utilities::StringToSystemString(file.GetFullPath()); }
inline std::string Sys(vok::String const& text) { return vok::Utilities::StringToSystemString(text); }

inline void WriteText(std::string const& path, std::string const& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

inline std::optional<std::string> ReadText(std::string const& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Changes the working directory for the life of the scope.
class ScopedCwd {
public:
    explicit ScopedCwd(std::string const& dir) : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(dir);
    }
    ~ScopedCwd() {
        std::error_code ec;
        std::filesystem::current_path(previous_, ec);
    }

private:
    std::filesystem::path previous_;
};

// Sets (or, with nothing, unsets) an environment variable for the life of the scope.
class ScopedEnv {
public:
    ScopedEnv(char const* name, std::optional<std::string> const& value) : name_(name) {
        if (char const* old = std::getenv(name)) previous_ = old;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (previous_)
            setenv(name_.c_str(), previous_->c_str(), 1);
        else
            unsetenv(name_.c_str());
    }

private:
    std::string name_;
    std::optional<std::string> previous_;
};

}  // namespace filetest
