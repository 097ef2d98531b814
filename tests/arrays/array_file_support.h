// What the array file and clipboard tests share: a temporary folder, the debug log caught, the
// dialogs scripted, files read and written whole, outside programs run, and the modules on the
// strict host with their blob pins filled.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "modules/types/curveblobs.h"
#include "foundation/cpufeature.h"
#include "modules/arrays/array_clipboard.h"
#include "modules/arrays/array_file.h"
#include "platform/gmpi/utf8.h"
#include "platform/system/dialogprovider.h"
#include "support/hosts.h"
#include "array_support.h"

namespace filet {

namespace fs = std::filesystem;

// A fresh folder, removed with everything in it at the end.
class TempDir {
public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "vok-arrayfile-XXXXXX").string();
        char* made = mkdtemp(pattern.data());
        EXPECT_NE(made, nullptr);
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(path_, ignored);
    }
    TempDir(TempDir const&) = delete;
    TempDir& operator=(TempDir const&) = delete;

    std::string const& path() const { return path_; }
    std::string operator/(std::string const& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Every debug-log line while it lives.
class LogCapture {
public:
    LogCapture() {
        Lines().clear();
        previous_ = vok::Log::SetDebugSink([](char const* line) { Lines().push_back(line); });
    }
    ~LogCapture() { vok::Log::SetDebugSink(previous_); }
    LogCapture(LogCapture const&) = delete;
    LogCapture& operator=(LogCapture const&) = delete;

    std::vector<std::string> const& lines() const { return Lines(); }
    bool has(std::string const& text) const {
        for (auto const& line : Lines())
            if (line.find(text) != std::string::npos) return true;
        return false;
    }
    void clear() { Lines().clear(); }

private:
    static std::vector<std::string>& Lines() {
        static std::vector<std::string> lines;
        return lines;
    }
    vok::Log::DebugSink previous_ = nullptr;
};

inline std::string ReadFile(std::string const& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void WriteFile(std::string const& path, std::string const& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Runs a shell command; its exit code, and its standard output in *out.
inline int Shell(std::string const& command, std::string* out = nullptr) {
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return -1;
    std::string text;
    char buffer[4096];
    size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
    int const status = pclose(pipe);
    if (out) *out = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A quoted shell word.
inline std::string Quote(std::string const& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// The outside judges a test needs: missing ones fail it.
inline void RequireTools(std::initializer_list<char const*> tools) {
    for (char const* tool : tools)
        ASSERT_EQ(Shell(std::string("command -v ") + tool + " >/dev/null 2>&1"), 0) << tool << " is missing";
}

inline std::string Schema() { return std::string(VOK_SOURCE_DIR) + "/tests/arrays/array_list.rng"; }

// The file module on a quiet or echoing host, with its pins named.
using File = SemGuiArrayFile;
using Clipboard = SemGuiArrayClipboard;

// (not yet initialised: the caller runs initialize, as a host does after the first values)
inline vok::host::GuiHost FileModule(bool echo = false, vok::host::Resolver resolver = {}) {
    return vokt::Gui(L"VokArrayFileGui", {.echo = echo, .resolver = std::move(resolver)});
}

inline vok::host::GuiHost ClipboardModule(bool echo = false) {
    return vokt::Gui(L"VokArrayClipboardGui", {.echo = echo});
}

// Fills the blob pins from the first one on.
inline void SetBlobs(vok::host::GuiHost& host, int32_t firstBlobPin, std::vector<MpBlob> const& blobs) {
    for (size_t n = 0; n < blobs.size(); ++n) host.set(firstBlobPin + int32_t(n), blobs[n]);
}

// The blob pins' values as the module holds them.
template <class Module>
std::vector<MpBlob> Blobs(vok::host::GuiHost& host) {
    std::vector<MpBlob> blobs;
    auto* module = host.module<Module>();
    for (int32_t n = 0; n < module->blobPinCount(); ++n) blobs.push_back(module->blobPin(n)->getValue());
    return blobs;
}

inline MpBlob Waveform(std::vector<float> const& values) { return BlobWaveform::Create(values.data(), int(values.size())); }
inline MpBlob Curve(std::vector<float> const& values) { return BlobCurve::Create(values.data(), int(values.size())); }
inline MpBlob Bytes(size_t n) {
    std::string bytes;
    for (size_t i = 0; i < n; ++i) bytes += char(i * 37 + 11);
    return arrayt::BlobOf(bytes);
}

inline std::wstring Wide(std::string const& utf8) { return gmpi::FromUtf8(utf8); }

}  // namespace filet
