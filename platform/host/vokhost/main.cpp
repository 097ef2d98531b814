// vokhost: the command-line host of the module bundle.
//   vokhost list [--bundle PATH]     prints every registration, "kind<TAB>identifier", one a line
//   vokhost render MODULE --out FILE [options] [--bundle PATH]
//                                    runs one DSP part offline into an audio file, feeding it
//                                    from audio files, values, files of bytes and MIDI lists,
//                                    with a per-block report if asked (render.h)
//   vokhost help | --help | -h       prints the usage
// Exit status: 0 done, 1 the listing or the render failed, 2 a wrong command line (the usage
// and what was wrong go to standard error). SIGINT, SIGTERM or SIGHUP stop a render at the next
// block (or end a wait on a pipe): it removes what it wrote, then ends by that signal, so that
// the caller sees it killed by the signal (a shell shows 128 + N, and a shell loop stops). A
// stop that comes once the output is in place, up to the exit itself (also while a line waits on
// a full pipe), leaves the output in place and ends the host by that signal too. From the moment
// a stop has come, the host waits on its standard output and error no more: a line that waits
// is given up, and the lines after it are written only as far as they go without waiting.
#include <stdio_ext.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/host/bundle.h"
#include "platform/host/host_services.h"
#include "platform/host/render.h"
#include "platform/host/stop_wait.h"

namespace {

#ifdef VOK_BUNDLE_PATH
constexpr char const* kDefaultBundle = VOK_BUNDLE_PATH;
#else
constexpr char const* kDefaultBundle = "libvokbundle.so";
#endif

constexpr int kFailed = 1;
constexpr int kUsageError = 2;
constexpr int kSignalBase = 128;  // + N: the status if raising signal N does not end the process

void printUsage(std::FILE* to) {
    std::fputs("usage: vokhost list [--bundle PATH]\n"
               "       vokhost help | --help | -h\n"
               "  list     print every registration of the bundle: kind, a tab, identifier\n",
               to);
    std::fputs(vok::host::kRenderUsage, to);
    std::fputs("exit status: 0 done, 1 the listing or render failed, 2 a wrong command line; a render\n"
               "             stopped by signal N ends by that signal (a shell shows 128+N, 130 for Ctrl-C)\n",
               to);
}

int help() {
    printUsage(stdout);
    return std::fflush(stdout) == 0 ? 0 : kFailed;
}

// A wrong command line: the usage, then what was wrong, on standard error.
int usageError(std::string const& problem) {
    printUsage(stderr);
    std::fprintf(stderr, "vokhost: %s\n", problem.c_str());
    return kUsageError;
}

// The signal that asks a render to stop; set by the handler, read between blocks.
volatile std::sig_atomic_t stopSignal = 0;

extern "C" void onStopSignal(int signal) { stopSignal = signal; }

// SIGINT, SIGTERM and SIGHUP stop a render at the next block. A signal that was ignored when
// the program started (nohup, a background job) stays ignored. The system calls a signal
// interrupts are not restarted: an open or a write that waits on a pipe nobody reads ends too.
void catchStopSignals() {
    for (int signal : vok::host::kStopSignals) {
        struct sigaction old {};
        if (sigaction(signal, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = onStopSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0;
        sigaction(signal, &action, nullptr);
    }
}

// Ends the process by the signal, with its default action, once the render has cleaned up and
// standard output was flushed (or its flush was stopped): a parent sees it killed by the
// signal, and a shell running a loop stops there rather than taking the signal as handled.
// What a stopped flush left unwritten is dropped, as the signal's own action would drop it.
// Answers 128 + N should the process outlive it.
int endBy(int signal) {
    __fpurge(stdout);
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    std::raise(signal);
    return kSignalBase + signal;
}

int list(vok::host::Bundle const& bundle) {
    for (vok::host::Registration const& r : vok::host::ListRegistrations(bundle.entry()))
        std::printf("%d\t%s\n", int(r.kind), vok::host::ToUtf8(r.id).c_str());
    return 0;
}

// A line of the render's on standard output (1) or error (2), written straight to the
// descriptor: it waits on a full pipe until a stop comes, and once one has come it waits no more
// (stop_wait.h). False when it was not written whole.
bool say(int fd, std::string const& line) { return vok::host::WriteGivingWay(fd, line + '\n', &stopSignal); }

int render(vok::host::Bundle const& bundle, vok::host::RenderRequest const& request) {
    vok::host::RenderHooks hooks;
    hooks.stop = &stopSignal;
    hooks.notice = [](std::string const& text) { say(STDERR_FILENO, "vokhost: " + text); };
    vok::host::RenderResult const result = vok::host::Render(bundle.entry(), request, hooks);
    for (std::string const& warning : result.warnings)
        say(STDERR_FILENO, "vokhost: warning: " + request.module + " broke the host protocol: " + warning);
    if (!result.ok) {
        say(STDERR_FILENO, "vokhost: " + result.error);
        return kFailed;
    }
    std::string const channels = std::to_string(result.channels) + (result.channels == 1 ? " channel" : " channels");
    bool const told = say(STDOUT_FILENO, request.module + ": " + std::to_string(result.frames) + " frames, " + channels +
                                             " at " + std::to_string(result.sampleRate) + " Hz written to " +
                                             request.output);
    return told ? 0 : kFailed;  // standard output that cannot take it fails the command
}

// The last steps, once the command is done and the bundle unloaded: standard output's buffer
// flushed (the listing's: a render writes its lines straight to the descriptors), then, with the
// stop signals blocked so that none can come unseen, the last look for a stop. A stop asked at
// any time before (during the render, once the output was in place, while a line waits on a
// full pipe, which the stop ends) ends the process by its signal, with the output left as the
// render left it; a signal that comes after the look stays pending and the process exits with
// the status.
int finish(int status) {
    bool const flushed = std::fflush(stdout) == 0;
    sigset_t const stops = vok::host::StopSignals();
    sigprocmask(SIG_BLOCK, &stops, nullptr);
    if (int const signal = stopSignal; signal != 0) return endBy(signal);
    return flushed ? status : kFailed;
}

}  // namespace

int main(int argc, char** argv) {
    // --bundle PATH may stand anywhere; the first other word is the command.
    std::string path = kDefaultBundle;
    std::vector<std::string> words;
    for (int i = 1; i < argc; ++i) {
        std::string const arg = argv[i];
        if (arg == "--bundle") {
            if (i + 1 >= argc) return usageError("--bundle needs a path");
            path = argv[++i];
        } else {
            words.emplace_back(arg);
        }
    }
    if (words.empty()) return usageError("name a command: list or render");
    std::string const command = words.front();
    words.erase(words.begin());
    bool const helpWord = [&] {
        for (std::string const& w : words)
            if (w == "--help" || w == "-h") return true;
        return false;
    }();
    if (command == "help" || command == "--help" || command == "-h") return help();

    vok::host::RenderRequest request;
    if (command == "render") {
        std::string const problem = vok::host::ParseRenderArguments(words, request);
        if (request.help) return help();
        if (!problem.empty()) return usageError(problem);
        catchStopSignals();  // before the bundle loads: a signal while it loads stops the render too
        // A file beyond the process's size limit, or a report into a pipe that nobody reads any
        // more, fails its write (the render then removes what it wrote and says so) instead of
        // ending the process.
        std::signal(SIGXFSZ, SIG_IGN);
        std::signal(SIGPIPE, SIG_IGN);
    } else if (command == "list") {
        if (helpWord) return help();
        if (!words.empty()) return usageError("unexpected argument: " + words.front());
    } else {
        return usageError("unknown command '" + command + "'");
    }

    int status = kFailed;
    {
        vok::host::Bundle bundle(path);
        if (!bundle.ok())
            std::fprintf(stderr, "vokhost: %s\n", bundle.error().c_str());
        else
            status = command == "list" ? list(bundle) : render(bundle, request);
    }  // the bundle is unloaded here
    return finish(status);
}
