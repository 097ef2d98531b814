// Helpers shared by the test programs: temporary folders, outside tools, data files.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vokt {

// A fresh folder under the build tree, removed with everything in it at destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(TempDir const&) = delete;
    TempDir& operator=(TempDir const&) = delete;

    std::filesystem::path const& path() const { return path_; }
    std::string str() const { return path_.string(); }
    std::string file(std::string const& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

struct CommandResult {
    int status = -1;   // exit status, or -1 when it could not run or was killed
    std::string out;   // standard output
};

// Runs an argument vector (no shell) and collects its standard output; standard error is
// passed through so that a failing judge explains itself in the test log.
CommandResult run(std::vector<std::string> const& argv, std::string const& stdinText = {});

// True when a program of that name is on PATH (or, for a path, is executable there).
bool haveTool(std::string const& name);

// The system interpreter, whose Debian packages (webcolors and the like) the judges use.
inline constexpr char const* kPython = "/usr/bin/python3";

// Path of a committed fixture under tests/data.
std::string dataPath(std::string const& name);

// Whole file as bytes, and back.
std::vector<unsigned char> readFile(std::string const& path);
void writeFile(std::string const& path, std::vector<unsigned char> const& bytes);

}  // namespace vokt

// Fails the current test (never skips) when an outside judge is missing.
#define VOKT_REQUIRE_TOOL(name) \
    ASSERT_TRUE(::vokt::haveTool(name)) << "outside judge '" << (name) << "' is not installed (scripts/setup installs it)"
