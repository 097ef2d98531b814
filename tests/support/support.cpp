/*
 * Implements the shared test helpers. TempDir claims a uniquely named folder under the build tree
 * and removes it at destruction. run spawns a program through two pipes, writes its standard
 * input, closes it, then reads standard output to end of file before waiting for the exit.
 * haveTool searches PATH by hand, and the file helpers move whole binary files.
 */
#include "support.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// The test's own environment, handed unchanged to each spawned program.
extern char** environ;

namespace vokt {

namespace fs = std::filesystem;

TempDir::TempDir() {
    // Shared by every TempDir in the process, so two folders made in the same run never collide on
    // name.
    static std::atomic<unsigned> counter{0};
    std::random_device rd;
    fs::path base = fs::path(VOK_BINARY_DIR) / "test-tmp";
    fs::create_directories(base);
    for (;;) {
        fs::path p = base / ("t" + std::to_string(getpid()) + "-" + std::to_string(counter++) + "-" +
                             std::to_string(rd() % 100000));
        std::error_code ec;
        // create_directory returns false when the name already exists, so the loop retries with a
        // new counter and random value until it claims a fresh folder.
        if (fs::create_directory(p, ec)) {
            path_ = p;
            break;
        }
    }
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error code form keeps the destructor from throwing when removal fails.
    fs::remove_all(path_, ec);
}

CommandResult run(std::vector<std::string> const& argv, std::string const& stdinText) {
    CommandResult result;
    if (argv.empty()) return result;
    int outPipe[2], inPipe[2];
    if (pipe(outPipe) != 0) return result;
    if (pipe(inPipe) != 0) {
        close(outPipe[0]);
        close(outPipe[1]);
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, inPipe[0], 0);
    posix_spawn_file_actions_addclose(&actions, outPipe[0]);
    posix_spawn_file_actions_addclose(&actions, inPipe[1]);
    std::vector<char*> args;
    for (auto const& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its copy of the child's stdout end, or read below would never see end
    // of file.
    close(outPipe[1]);
    close(inPipe[0]);
    if (rc != 0) {
        close(outPipe[0]);
        close(inPipe[1]);
        return result;
    }
    // Feed standard input fully before reading (judges here read all input first).
    size_t done = 0;
    while (done < stdinText.size()) {
        ssize_t w = write(inPipe[1], stdinText.data() + done, stdinText.size() - done);
        if (w <= 0) break;
        done += size_t(w);
    }
    // Closing signals end of input to the child, even when writing stopped early on an error.
    close(inPipe[1]);
    char buf[65536];
    for (;;) {
        ssize_t r = read(outPipe[0], buf, sizeof buf);
        if (r <= 0) break;
        result.out.append(buf, size_t(r));
    }
    close(outPipe[0]);
    int status = 0;
    // A signal-killed child leaves status at -1.
    if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) result.status = WEXITSTATUS(status);
    return result;
}

bool haveTool(std::string const& name) {
    if (name.find('/') != std::string::npos) return access(name.c_str(), X_OK) == 0;
    char const* path = std::getenv("PATH");
    if (!path) return false;
    std::string p = path;
    size_t start = 0;
    // Using <= also visits an empty last element after a trailing colon; empty elements are
    // skipped rather than read as the current folder.
    while (start <= p.size()) {
        size_t end = p.find(':', start);
        if (end == std::string::npos) end = p.size();
        std::string dir = p.substr(start, end - start);
        if (!dir.empty() && access((dir + "/" + name).c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

std::string dataPath(std::string const& name) { return std::string(VOK_TEST_DATA_DIR) + "/" + name; }

std::vector<unsigned char> readFile(std::string const& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened yields an empty vector.
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(std::string const& path, std::vector<unsigned char> const& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<char const*>(bytes.data()), std::streamsize(bytes.size()));
}

}  // namespace vokt
