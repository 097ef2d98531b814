// The vokhost program as a command-line tool: help and usage errors with their exit codes, the
// error texts of a render that cannot be done, samples beyond full scale in the integer formats
// (judged by libsndfile), names planted where temporary files might go, output names around the
// length the temporary names copy, signals that stop a long render (also one waiting on a pipe, a
// shell loop of renders, and ones that come while a line waits on a full pipe for standard output,
// or for output and error), an input file cut short, a WAV file written into a pipe, the routing
// line of a multi-channel input, and a report written into a pipe. Each case runs the real
// program and reads its standard output, standard error and exit status.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/support.h"

namespace {

namespace fs = std::filesystem;

struct Outcome {
    int status = -1;  // the exit status; -1 when the program did not exit by itself
    int signal = 0;   // the signal that ended it; 0 when it exited
    bool timedOut = false;  // it was still running when the time ran out, and was killed
    std::string out, err;
};

// A running program with its standard output and error on pipes (standard input empty). The
// stop signals start at their default action whatever the test runner set; a file size limit
// may be given, a process group of its own (whose number is its process id), and descriptors
// of the test's to take the place of the standard output and error pipes.
class Process {
public:
    explicit Process(std::vector<std::string> const& argv, rlim_t fileSizeLimit = RLIM_INFINITY, bool ownGroup = false,
                     int standardOutput = -1, int standardError = -1)
        : ownGroup_(ownGroup) {
        int out[2], err[2];
        // Close-on-exec: the program holds no pipe or file of the test but its own two.
        if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return;
        std::vector<char*> args;
        for (std::string const& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            // Only async-signal-safe calls between fork and exec.
            if (ownGroup) setpgid(0, 0);
            int const none = open("/dev/null", O_RDONLY);  // dup2 clears close-on-exec
            dup2(none, 0);
            dup2(standardOutput >= 0 ? standardOutput : out[1], 1);
            dup2(standardError >= 0 ? standardError : err[1], 2);
            close(out[0]);
            close(err[0]);
            for (int s : {SIGINT, SIGTERM, SIGHUP, SIGXFSZ}) signal(s, SIG_DFL);
            sigset_t all;
            sigemptyset(&all);
            sigprocmask(SIG_SETMASK, &all, nullptr);
            if (fileSizeLimit != RLIM_INFINITY) {
                rlimit const limit{fileSizeLimit, fileSizeLimit};
                setrlimit(RLIMIT_FSIZE, &limit);
            }
            execvp(args[0], args.data());
            _exit(127);
        }
        close(out[1]);
        close(err[1]);
        out_ = out[0];
        err_ = err[0];
    }
    // A program left running by a test that gave up early is killed (with its group).
    ~Process() {
        if (pid_ <= 0 || finished_) return;
        kill(ownGroup_ ? -pid_ : pid_, SIGKILL);  // not yet waited for: the number is still ours
        finish();
    }
    Process(Process const&) = delete;
    Process& operator=(Process const&) = delete;

    pid_t pid() const { return pid_; }

    // Both pipes read to their end, then the exit status. A program still running after
    // `seconds` (when given) is killed, with its whole group when it has one of its own, and the
    // outcome says so.
    Outcome finish(double seconds = -1) {
        Outcome o;
        finished_ = true;
        if (pid_ <= 0) return o;
        pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
        std::string* texts[2] = {&o.out, &o.err};
        int open = 2;
        auto const deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        for (;;) {
            int wait = -1;
            if (seconds >= 0) {
                auto const left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
                wait = int(std::max<int64_t>(left.count(), 0));
            }
            if (open == 0) break;
            int const ready = poll(fds, 2, wait);
            if (ready == 0 && !o.timedOut) {
                o.timedOut = true;
                kill(ownGroup_ ? -pid_ : pid_, SIGKILL);  // not yet waited for: the number is still ours
                seconds = -1;
                continue;
            }
            if (ready < 0 && errno == EINTR) continue;
            if (ready < 0) break;
            for (int k = 0; k < 2; ++k) {
                if (fds[k].fd < 0 || fds[k].revents == 0) continue;
                char buffer[4096];
                ssize_t const n = read(fds[k].fd, buffer, sizeof buffer);
                if (n > 0) {
                    texts[k]->append(buffer, size_t(n));
                } else {
                    close(fds[k].fd);
                    fds[k].fd = -1;
                    --open;
                }
            }
        }
        // Standard output and error may be the test's own descriptors, which end nothing here:
        // the time also runs while waiting for the exit.
        int status = 0;
        pid_t ended = 0;
        while (seconds >= 0 && (ended = waitpid(pid_, &status, WNOHANG)) == 0) {
            if (std::chrono::steady_clock::now() >= deadline) {
                o.timedOut = true;
                kill(ownGroup_ ? -pid_ : pid_, SIGKILL);  // not yet waited for: the number is still ours
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (ended == 0) ended = waitpid(pid_, &status, 0);
        if (ended == pid_) {
            if (WIFEXITED(status)) o.status = WEXITSTATUS(status);
            if (WIFSIGNALED(status)) o.signal = WTERMSIG(status);
        }
        return o;
    }

private:
    bool ownGroup_;
    pid_t pid_ = -1;
    int out_ = -1, err_ = -1;
    bool finished_ = false;
};

Outcome vokhost(std::vector<std::string> const& words, rlim_t fileSizeLimit = RLIM_INFINITY) {
    std::vector<std::string> argv{VOK_HOST_PATH};
    argv.insert(argv.end(), words.begin(), words.end());
    return Process(argv, fileSizeLimit).finish();
}

// Whether the text has the line.
bool hasLine(std::string const& text, std::string const& line) {
    size_t at = 0;
    while ((at = text.find(line, at)) != std::string::npos) {
        bool const starts = at == 0 || text[at - 1] == '\n';
        bool const ends = at + line.size() == text.size() || text[at + line.size()] == '\n';
        if (starts && ends) return true;
        ++at;
    }
    return false;
}

std::vector<std::string> filesIn(vokt::TempDir const& dir) {
    std::vector<std::string> names;
    for (auto const& entry : fs::directory_iterator(dir.path())) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

struct Judged {
    SF_INFO info{};
    std::vector<float> samples;
};

Judged judge(std::string const& path) {
    Judged j;
    SNDFILE* sf = sf_open(path.c_str(), SFM_READ, &j.info);
    EXPECT_NE(sf, nullptr) << path << ": " << sf_strerror(nullptr);
    if (sf == nullptr) return j;
    j.samples.resize(size_t(j.info.frames * j.info.channels));
    j.samples.resize(size_t(sf_readf_float(sf, j.samples.data(), j.info.frames) * j.info.channels));
    sf_close(sf);
    return j;
}

// --- Help and usage --------------------------------------------------------------------------

TEST(Vokhost, HelpGoesToStandardOutputAndEndsWithZero) {
    std::vector<std::vector<std::string>> const asks = {
        {"--help"}, {"-h"}, {"help"}, {"render", "--help"}, {"render", "-h"},
        {"list", "--help"}, {"render", "VokOscillator", "--rate", "0", "--help"},
    };
    for (auto const& words : asks) {
        SCOPED_TRACE(words.back());
        Outcome const o = vokhost(words);
        EXPECT_EQ(o.status, 0);
        EXPECT_EQ(o.out.rfind("usage: vokhost list", 0), 0u) << o.out;
        EXPECT_NE(o.out.find("vokhost render MODULE --out FILE"), std::string::npos);
        EXPECT_NE(o.out.find("stopped by signal N ends by that signal (a shell shows 128+N"), std::string::npos);
        EXPECT_EQ(o.err, "");
    }
}

// --- Error texts -------------------------------------------------------------------------------

// The program bound by the file modes: root is run without the capabilities that pass them.
std::vector<std::string> boundByFileModes(std::vector<std::string> const& words) {
    std::vector<std::string> argv{VOK_HOST_PATH};
    if (geteuid() == 0) argv = {"setpriv", "--bounding-set=-dac_override,-dac_read_search", VOK_HOST_PATH};
    argv.insert(argv.end(), words.begin(), words.end());
    return argv;
}

TEST(Vokhost, EachErrorSaysWhatWasWrongWithItsExitStatus) {
    if (geteuid() == 0) {
        VOKT_REQUIRE_TOOL("setpriv");
    }
    vokt::TempDir dir;
    std::string const out = dir.file("out.wav"), mono = dir.file("mono.wav");
    ASSERT_EQ(vokhost({"render", "VokOscillator", "--out", mono, "--rate", "8000", "--frames", "100"}).status, 0);
    fs::create_symlink("/dev/full", dir.file("full.wav"));
    fs::create_directory(dir.file("folder.wav"));
    fs::create_directory(dir.file("locked"));
    fs::permissions(dir.file("locked"), fs::perms::owner_read | fs::perms::owner_exec);
    std::vector<std::string> const fixtures = filesIn(dir);

    std::string const follower = "VokEnvelopeFollower";
    struct Case {
        char const* name;
        std::vector<std::string> words;
        int status;
        std::string text;  // the last line on standard error, after "vokhost: "
        rlim_t fileSizeLimit = RLIM_INFINITY;
        bool boundByModes = false;
    };
    std::vector<Case> const cases = {
        {"no command", {}, 2, "name a command: list or render"},
        {"unknown command", {"bogus"}, 2, "unknown command 'bogus'"},
        {"list with more", {"list", "all"}, 2, "unexpected argument: all"},
        {"bundle without a path", {"list", "--bundle"}, 2, "--bundle needs a path"},
        {"frames in exponent form", {"render", follower, "--out", out, "--frames", "1e3"}, 2,
         "--frames needs a whole number of 0 or more: 1e3"},
        {"frames with a fraction", {"render", follower, "--out", out, "--frames", "2.5"}, 2,
         "--frames needs a whole number of 0 or more: 2.5"},
        {"block with a fraction", {"render", follower, "--out", out, "--frames", "9", "--block", "2.5"}, 2,
         "--block needs a whole number of 1 to 8192: 2.5"},
        {"rate in exponent form", {"render", follower, "--out", out, "--frames", "9", "--rate", "44.1e3"}, 2,
         "--rate needs a whole number of 1 to 768000 (Hz): 44.1e3"},
        {"pin index with a fraction", {"render", follower, "--out", out, "--frames", "9", "--pin", "1.5=0"}, 2,
         "--pin needs INDEX=VALUE with INDEX a whole number of 0 or more: 1.5=0"},
        {"out twice", {"render", follower, "--out", out, "--frames", "9", "--out", dir.file("b.wav")}, 2,
         "--out is given twice"},
        {"in twice", {"render", follower, "--in", mono, "--out", out, "--in", mono}, 2, "--in is given twice"},
        {"report twice", {"render", follower, "--out", out, "--frames", "9", "--report", "a", "--report", "b"}, 2,
         "--report is given twice"},
        {"format twice", {"render", follower, "--out", out, "--frames", "9", "--format", "u8", "--format", "u8"}, 2,
         "--format is given twice"},
        {"rate twice", {"render", follower, "--out", out, "--frames", "9", "--rate", "8000", "--rate", "8000"}, 2,
         "--rate is given twice"},
        {"block twice", {"render", follower, "--out", out, "--frames", "9", "--block", "64", "--block", "64"}, 2,
         "--block is given twice"},
        {"int pin with a fraction", {"render", follower, "--out", out, "--frames", "9", "--pin", "3=1.5"}, 1,
         follower + ": pin 3 needs a whole number that fits 32 bits: 1.5"},
        {"pin twice", {"render", follower, "--out", out, "--frames", "9", "--pin", "1=0", "--pin", "1=1"}, 2,
         "pin 1 is given twice"},
        {"unknown module", {"render", "VokNoSuchModule", "--out", out, "--frames", "9"}, 1,
         "no module 'VokNoSuchModule' in the bundle (vokhost list shows them)"},
        {"GUI part", {"render", "VokConvertGuiFloatToGuiInt", "--out", out, "--frames", "9"}, 1,
         "'VokConvertGuiFloatToGuiInt' is a GUI part (kind 1); render runs DSP parts (kind 0)"},
        {"graphics part", {"render", "VokADSRDisplay", "--out", out, "--frames", "9"}, 1,
         "'VokADSRDisplay' is a graphics GUI part (kind 2); render runs DSP parts (kind 0)"},
        {"DSP part without audio output", {"render", "VokMidiFilter", "--out", out, "--frames", "9"}, 1,
         "VokMidiFilter: the part has no audio output to render; its outputs: pin 0 (MIDI)"},
        {"no such folder", {"render", follower, "--out", dir.file("none/out.wav"), "--frames", "9"}, 1,
         "cannot create " + dir.file("none/out.wav") + ": No such file or directory"},
        {"report in no such folder", {"render", follower, "--out", out, "--frames", "9", "--report", dir.file("none/r")}, 1,
         "cannot create the report " + dir.file("none/r") + ": No such file or directory"},
        {"output a folder", {"render", follower, "--out", dir.file("folder.wav"), "--frames", "9"}, 1,
         "cannot write " + dir.file("folder.wav") + ": Is a directory"},
        {"permission denied", {"render", follower, "--out", dir.file("locked/out.wav"), "--frames", "9"}, 1,
         "cannot create " + dir.file("locked/out.wav") + ": Permission denied", RLIM_INFINITY, true},
        {"no space", {"render", follower, "--out", dir.file("full.wav"), "--seconds", "1"}, 1,
         "cannot write " + dir.file("full.wav") + ": No space left on device"},
        {"no space for the last bytes", {"render", follower, "--out", dir.file("full.wav"), "--frames", "10"}, 1,
         "cannot write " + dir.file("full.wav") + ": No space left on device"},
        // The limit falls inside the last bytes, which the C library writes only when the file
        // is measured and closed.
        {"file too large", {"render", follower, "--out", out, "--frames", "10000"}, 1,
         "cannot write " + out + ": File too large", 40000},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome const o = c.boundByModes ? Process(boundByFileModes(c.words)).finish() : vokhost(c.words, c.fileSizeLimit);
        EXPECT_EQ(o.status, c.status);
        std::string const last = o.err.empty() ? "" : o.err.substr(o.err.rfind('\n', o.err.size() - 2) + 1);
        EXPECT_EQ(last, "vokhost: " + c.text + "\n") << o.err;
        EXPECT_EQ(o.err.find("usage: vokhost") != std::string::npos, c.status == 2) << o.err;
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(filesIn(dir), fixtures);
    }
    EXPECT_EQ(fs::read_symlink(dir.file("full.wav")), "/dev/full");
}

// --- Temporary files -------------------------------------------------------------------------

// The output and the report are written to new files made beside them, never through whatever
// stands at a name a host might use (here the name an earlier host used, the path, a dot and its
// process number): a link planted there leads to a file of the user's, which stays as it was,
// and a planted file stays too. Each output is a new regular file, with the permissions of any
// new file under the mask.
TEST(Vokhost, NamesPlantedBesideTheOutputsAreLeftAsTheyWere) {
    VOKT_REQUIRE_TOOL("bash");
    struct Case {
        char const* name;
        char const* plant;  // shell commands run in the folder before the host replaces the shell
    };
    std::vector<Case> const cases = {
        {"link at the output's name, file at the report's",
         "ln -s victim.txt out.wav.vokhost-$$; echo planted > report.tsv.vokhost-$$"},
        {"file at the output's name, link at the report's",
         "echo planted > out.wav.vokhost-$$; ln -s victim.txt report.tsv.vokhost-$$"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        vokt::TempDir dir;
        vokt::writeFile(dir.file("victim.txt"), {'k', 'e', 'e', 'p'});
        Process render({"bash", "-c",
                        std::string("cd \"$1\" && umask 027 && ") + c.plant +
                            " && exec \"$0\" render VokOscillator --seconds 0.1 --out out.wav --report report.tsv --pin 0=1",
                        VOK_HOST_PATH, dir.str()});
        Outcome const o = render.finish(60);
        ASSERT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(vokt::readFile(dir.file("victim.txt")), (std::vector<unsigned char>{'k', 'e', 'e', 'p'}));
        std::vector<std::string> const names = filesIn(dir);
        ASSERT_EQ(names.size(), 5u);
        for (std::string const& name : names) {
            if (name.find(".vokhost-") == std::string::npos) continue;
            std::string const path = dir.file(name);
            if (fs::is_symlink(path))
                EXPECT_EQ(fs::read_symlink(path), "victim.txt");
            else
                EXPECT_EQ(vokt::readFile(path), (std::vector<unsigned char>{'p', 'l', 'a', 'n', 't', 'e', 'd', '\n'}));
        }
        for (char const* made : {"out.wav", "report.tsv"}) {
            struct stat st {};
            ASSERT_EQ(lstat(dir.file(made).c_str(), &st), 0) << made;
            EXPECT_TRUE(S_ISREG(st.st_mode)) << made;
            EXPECT_EQ(st.st_nlink, 1u) << made;
            EXPECT_EQ(st.st_mode & 07777, 0640u) << made;
        }
        EXPECT_EQ(judge(dir.file("out.wav")).info.frames, 4410);
    }
}

// The temporary files beside the output and the report copy at most 64 bytes of their names, cut
// where a character begins: every name the host takes renders, in each format, and leaves no
// other file.
TEST(Vokhost, OutputNamesAroundTheCopiedLengthRender) {
    std::string const e = "\xC3\xA9";  // a two-byte character of the bundle's text
    auto times = [](std::string const& piece, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += piece;
        return out;
    };
    std::vector<std::string> const stems = {
        std::string(64, 'a'),
        std::string(62, 'a') + e,
        std::string(63, 'a') + e,
        times(e, 40),
        "a" + times(e, 40),
        "a" + times(e, 125),  // with a four-byte extension, the longest name a folder holds
    };
    for (std::string const& stem : stems) {
        for (char const* extension : {".wav", ".aif"}) {
            SCOPED_TRACE(stem + extension);
            vokt::TempDir dir;
            std::string const out = stem + extension, report = stem + ".tsv";
            Outcome const o = vokhost({"render", "VokOscillator", "--frames", "100", "--pin", "0=1", "--out",
                                       dir.file(out), "--report", dir.file(report)});
            ASSERT_EQ(o.status, 0) << o.err;
            EXPECT_EQ(o.err, "");
            std::vector<std::string> expected{out, report};
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(filesIn(dir), expected);
            EXPECT_EQ(judge(dir.file(out)).info.frames, 100);
        }
    }
}

// --- Full scale ------------------------------------------------------------------------------

TEST(Vokhost, APcm16RenderPastFullScaleHoldsNoWrappedSampleAndCountsTheLimited) {
    vokt::TempDir dir;
    std::string const wide = dir.file("wide.wav"), narrow = dir.file("narrow.wav");
    // A sine of amplitude 1.5 (pins: 0 on, 1 waveform 0, 4 amplitude, 5 pitch).
    std::vector<std::string> const sine = {"render", "VokOscillator", "--seconds", "0.2", "--pin", "0=1", "--pin", "1=0",
                                           "--pin", "4=1.5", "--pin", "5=0.5"};
    std::vector<std::string> words = sine;
    words.insert(words.end(), {"--out", wide});
    Outcome const floatRender = vokhost(words);
    ASSERT_EQ(floatRender.status, 0);
    EXPECT_EQ(floatRender.err, "");  // float keeps every value
    words = sine;
    words.insert(words.end(), {"--out", narrow, "--format", "pcm16"});
    Outcome const pcmRender = vokhost(words);
    ASSERT_EQ(pcmRender.status, 0);

    Judged const full = judge(wide), pcm = judge(narrow);
    ASSERT_EQ(full.samples.size(), 8820u);
    ASSERT_EQ(pcm.samples.size(), full.samples.size());
    int64_t beyond = 0;
    for (size_t i = 0; i < full.samples.size(); ++i) {
        float const x = full.samples[i], y = pcm.samples[i];
        if (std::fabs(x) <= 1.0f) {
            ASSERT_NEAR(y, x, 2.0 / 32768) << "frame " << i;  // stored x 32767, read / 32768
            continue;
        }
        ++beyond;
        ASSERT_EQ(y, x > 0 ? 32767.0f / 32768.0f : -32767.0f / 32768.0f) << "frame " << i << ": " << x;
    }
    EXPECT_GT(beyond, 1000);
    EXPECT_TRUE(hasLine(pcmRender.err, "vokhost: warning: " + std::to_string(beyond) +
                                           " samples beyond full scale were limited to it in " + narrow +
                                           " (pcm16); --format float keeps them"))
        << pcmRender.err;
}

// --- Signals ---------------------------------------------------------------------------------

// Whether the process sleeps in a system call (and so waits on something) for a tenth of a
// second on end, within a minute.
bool waitsInTheSystem(pid_t pid) {
    int asleep = 0;
    for (int tries = 0; tries < 6000 && asleep < 10; ++tries) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        std::getline(stat, line);
        size_t const name = line.rfind(')');  // the state follows the command's name
        asleep = name != std::string::npos && name + 2 < line.size() && line[name + 2] == 'S' ? asleep + 1 : 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return asleep >= 10;
}

// A pipe (close-on-exec) filled up, its writing end blocking again: the bytes it holds, 0 when it
// could not be made so.
size_t fullPipe(int fds[2]) {
    if (pipe2(fds, O_CLOEXEC) != 0 || fcntl(fds[1], F_SETFL, O_NONBLOCK) != 0) return 0;
    char const fill[4096] = {};
    size_t filled = 0;
    for (ssize_t n; (n = write(fds[1], fill, sizeof fill)) > 0;) filled += size_t(n);
    return errno == EAGAIN && fcntl(fds[1], F_SETFL, 0) == 0 ? filled : 0;
}

// A render stopped by a signal cleans up, then ends by that signal: a parent that waits sees it
// killed by it (a shell shows 128 + N).
TEST(Vokhost, ASignalStopsATenMinuteRenderWhichLeavesNoFile) {
    struct Case {
        int signal;
        char const* name;
    };
    for (Case const c : {Case{SIGTERM, "SIGTERM"}, Case{SIGINT, "SIGINT"}, Case{SIGHUP, "SIGHUP"}}) {
        SCOPED_TRACE(c.name);
        vokt::TempDir dir;
        std::string const out = dir.file("long.wav"), report = dir.file("long.tsv");
        // Ten minutes at 8 kHz, a frame a block: long enough to be caught in the middle.
        Process render({VOK_HOST_PATH, "render", "VokOscillator", "--seconds", "600", "--rate", "8000", "--block", "1",
                        "--format", "u8", "--pin", "0=1", "--out", out, "--report", report});
        for (int wait = 0; wait < 60000 && filesIn(dir).size() < 2; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::vector<std::string> const made = filesIn(dir);
        ASSERT_EQ(made.size(), 2u) << "the render never began";
        EXPECT_EQ(made[0].rfind(".long.tsv.vok-", 0), 0u) << made[0];
        EXPECT_EQ(made[1].rfind(".long.wav.vok-", 0), 0u) << made[1];
        ASSERT_EQ(kill(render.pid(), c.signal), 0);
        Outcome const o = render.finish(60);
        EXPECT_FALSE(o.timedOut);
        EXPECT_EQ(o.signal, c.signal);
        EXPECT_EQ(o.status, -1);
        // Stopped at a block well before the end: "after N of 4800000 frames".
        std::string const said = std::string("vokhost: stopped by ") + c.name + " after ";
        ASSERT_EQ(o.err.rfind(said, 0), 0u) << o.err;
        size_t const of = o.err.find(" of 4800000 frames: " + out + " is not written\n");
        ASSERT_NE(of, std::string::npos) << o.err;
        EXPECT_LT(std::stoll(o.err.substr(said.size(), of - said.size())), 4800000) << o.err;
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(filesIn(dir), std::vector<std::string>{});
    }
}

// A loop of renders as a user writes it ends at one interrupt sent to its process group (as a
// terminal sends Ctrl-C): bash, like an interactive shell, goes on with a loop after a command
// that exits by itself, and stops when the command was killed by the interrupt.
TEST(Vokhost, OneInterruptStopsAShellLoopOfRendersAndLeavesNoFile) {
    for (char const* shell : {"sh", "bash"}) {
        SCOPED_TRACE(shell);
        VOKT_REQUIRE_TOOL(shell);
        vokt::TempDir dir;
        Process loop({shell, "-c",
                      "for i in 1 2 3; do \"$0\" render VokOscillator --seconds 600 --rate 8000 --block 1 --format u8 "
                      "--pin 0=1 --out \"$1/out$i.wav\"; done",
                      VOK_HOST_PATH, dir.str()},
                     RLIM_INFINITY, true);
        auto begun = [&] {
            std::vector<std::string> const names = filesIn(dir);
            return !names.empty() && names.front().rfind(".out1.wav.vok-", 0) == 0;
        };
        for (int wait = 0; wait < 60000 && !begun(); ++wait) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(begun()) << "the first render never began";
        ASSERT_EQ(kill(-loop.pid(), SIGINT), 0);
        Outcome const o = loop.finish(20);
        EXPECT_FALSE(o.timedOut) << "the loop went on: " << o.err;
        EXPECT_EQ(o.signal, SIGINT);
        EXPECT_EQ(o.err.rfind("vokhost: stopped by SIGINT after ", 0), 0u) << o.err;
        EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
        EXPECT_EQ(filesIn(dir), std::vector<std::string>{});
    }
}

// A render that waits on a pipe (to open it, to write the report into it, to read a pin's file
// from it) ends at a signal all the same, and leaves nothing but the pipe.
TEST(Vokhost, ARenderWaitingOnAPipeEndsAtASignalAndLeavesNoFile) {
    struct Case {
        char const* name;
        std::vector<std::string> words;  // "PIPE" stands for the pipe's path, "OUT" for the output's
        int holder;                      // how the test holds the pipe open: -1 not at all
        char const* said;                // the start of the last line on standard error, after "vokhost: "
    };
    std::vector<std::string> const longRender = {"render", "VokOscillator", "--seconds", "600", "--rate", "8000",
                                                 "--block", "1", "--format", "u8", "--pin", "0=1", "--out", "OUT"};
    auto with = [](std::vector<std::string> words, std::vector<std::string> const& more) {
        words.insert(words.end(), more.begin(), more.end());
        return words;
    };
    // The waveshaper's pin 2 is a blob: it reads the file's bytes.
    std::vector<std::string> const shapeFromPipe = {"render", "VokWaveshaper", "--out", "OUT", "--frames", "100",
                                                    "--pin", "2=@PIPE"};
    std::vector<Case> const cases = {
        {"report into a pipe nobody opens", with(longRender, {"--report", "PIPE"}), -1,
         "stopped by SIGTERM before the render began: "},
        {"report into a pipe nobody reads", with(longRender, {"--report", "PIPE"}), O_RDONLY | O_NONBLOCK,
         "stopped by SIGTERM after "},
        {"pin file from a pipe nobody opens", shapeFromPipe, -1, "stopped by SIGTERM before the render began: "},
        {"pin file from a pipe nobody writes into", shapeFromPipe, O_RDWR, "stopped by SIGTERM before the render began: "},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        vokt::TempDir dir;
        std::string const pipe = dir.file("pipe"), out = dir.file("out.wav");
        ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
        int const holder = c.holder < 0 ? -1 : open(pipe.c_str(), c.holder | O_CLOEXEC);
        ASSERT_EQ(holder < 0, c.holder < 0);
        std::vector<std::string> argv{VOK_HOST_PATH};
        for (std::string const& word : c.words) {
            std::string w = word;
            for (auto const& [name, path] : {std::pair{std::string("PIPE"), pipe}, std::pair{std::string("OUT"), out}})
                if (size_t const at = w.find(name); at != std::string::npos) w.replace(at, name.size(), path);
            argv.push_back(w);
        }
        Process render(argv);
        EXPECT_TRUE(waitsInTheSystem(render.pid())) << "it never waited";
        ASSERT_EQ(kill(render.pid(), SIGTERM), 0);
        Outcome const o = render.finish(20);
        if (holder >= 0) close(holder);
        EXPECT_FALSE(o.timedOut) << "still waiting";
        EXPECT_EQ(o.signal, SIGTERM) << o.err;
        EXPECT_EQ(o.err.rfind(std::string("vokhost: ") + c.said, 0), 0u) << o.err;
        EXPECT_EQ(filesIn(dir), std::vector<std::string>{"pipe"});
    }
}

// A stop that comes once the output is in place, while the last line waits on a full pipe, ends
// the host by that signal (a loop stops) and leaves the output in place.
TEST(Vokhost, AStopWhileTheLastLineWaitsOnAFullPipeEndsTheHostByIt) {
    vokt::TempDir dir;
    std::string const out = dir.file("out.wav");
    int fds[2];
    // The host's write of its summary line waits.
    size_t const filled = fullPipe(fds);
    ASSERT_GT(filled, 0u);
    Process render({VOK_HOST_PATH, "render", "VokOscillator", "--frames", "100", "--pin", "0=1", "--out", out},
                   RLIM_INFINITY, false, fds[1]);
    close(fds[1]);
    for (int wait = 0; wait < 60000 && !fs::exists(out); ++wait) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(fs::exists(out)) << "the output was never put in place";
    EXPECT_TRUE(waitsInTheSystem(render.pid())) << "it never waited on the pipe";
    ASSERT_EQ(kill(render.pid(), SIGINT), 0);
    size_t drained = 0;
    char buffer[4096];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        ASSERT_GT(n, 0);
        drained += size_t(n);
    }
    close(fds[0]);
    Outcome const o = render.finish(20);
    EXPECT_FALSE(o.timedOut);
    EXPECT_EQ(o.signal, SIGINT) << "exit status " << o.status;
    EXPECT_EQ(o.err, "");
    EXPECT_GE(drained, filled);
    EXPECT_EQ(judge(out).info.frames, 100);
    EXPECT_EQ(filesIn(dir), std::vector<std::string>{"out.wav"});
}

// Once a stop has come, the host waits on its standard output and error no more: with both on
// one pipe that is full and stays full (as under "2>&1 | reader" whose reader has stopped), a
// stop while a line waits ends the host by that signal at once, and the line it would write
// next is given up too. A render stopped so leaves no file; one whose output was in place
// leaves it.
TEST(Vokhost, AStopWhileALineWaitsOnAFullPipeForOutputAndErrorEndsTheHostAtOnce) {
    vokt::TempDir inputs;
    std::string const stereo = inputs.file("stereo.wav");
    {
        SF_INFO info{};
        info.samplerate = 8000;
        info.channels = 2;
        info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
        SNDFILE* sf = sf_open(stereo.c_str(), SFM_WRITE, &info);
        ASSERT_NE(sf, nullptr) << sf_strerror(nullptr);
        std::vector<float> const frames(2 * 800, 0.25f);
        ASSERT_EQ(sf_writef_float(sf, frames.data(), 800), 800);
        sf_close(sf);
    }
    // When the stop comes: while the host waits on the pipe before the render, while it renders,
    // or while it waits on the pipe once the output is in place.
    enum class When { kWaiting, kRendering, kPlaced };
    struct Case {
        char const* name;
        std::vector<std::string> words;  // "OUT" stands for the output's path
        When when;
        int64_t frames;  // those of the output left in place; 0: none is left
    };
    std::vector<Case> const cases = {
        {"the warning of a render that clips, after the output is in place",
         {"render", "VokOscillator", "--pin", "0=1", "--pin", "1=0", "--pin", "4=1.5", "--pin", "5=0.5", "--format",
          "pcm16", "--seconds", "0.2", "--out", "OUT"},
         When::kPlaced, 8820},
        {"the line that says which channel feeds which pin, before the render",
         {"render", "VokEnvelopeFollower", "--in", stereo, "--out", "OUT"}, When::kWaiting, 0},
        {"a long render, whose line saying it stopped cannot be written",
         {"render", "VokOscillator", "--seconds", "600", "--rate", "8000", "--block", "1", "--format", "u8", "--pin",
          "0=1", "--out", "OUT"},
         When::kRendering, 0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        vokt::TempDir dir;
        std::string const out = dir.file("out.wav");
        int fds[2];
        ASSERT_GT(fullPipe(fds), 0u);
        std::vector<std::string> argv{VOK_HOST_PATH};
        for (std::string const& word : c.words) argv.push_back(word == "OUT" ? out : word);
        Process render(argv, RLIM_INFINITY, false, fds[1], fds[1]);
        close(fds[1]);
        if (c.when == When::kWaiting) {
            ASSERT_TRUE(waitsInTheSystem(render.pid())) << "it never waited on the pipe";
            EXPECT_EQ(filesIn(dir), std::vector<std::string>{});
        } else {
            // The output under its temporary name (the render has begun), or in place.
            auto reached = [&] { return c.when == When::kPlaced ? fs::exists(out) : !filesIn(dir).empty(); };
            for (int wait = 0; wait < 60000 && !reached(); ++wait) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ASSERT_TRUE(reached()) << "the render never got there";
            if (c.when == When::kPlaced) {
                EXPECT_TRUE(waitsInTheSystem(render.pid())) << "it never waited on the pipe";
            }
        }
        ASSERT_EQ(kill(render.pid(), SIGTERM), 0);
        Outcome const o = render.finish(20);  // the pipe is never drained
        close(fds[0]);
        EXPECT_FALSE(o.timedOut) << "it waited on the full pipe";
        EXPECT_EQ(o.signal, SIGTERM) << "exit status " << o.status;
        if (c.frames > 0) {
            EXPECT_EQ(judge(out).info.frames, c.frames);
            EXPECT_EQ(filesIn(dir), std::vector<std::string>{"out.wav"});
        } else {
            EXPECT_EQ(filesIn(dir), std::vector<std::string>{});
        }
    }
}

// --- Inputs ----------------------------------------------------------------------------------

TEST(Vokhost, AnInputCutShortRendersWhatItHoldsAndGivesBothCounts) {
    VOKT_REQUIRE_TOOL("sox");
    vokt::TempDir dir;
    for (char const* name : {"tone.wav", "tone.aif", "tone.au"}) {
        SCOPED_TRACE(name);
        std::string const whole = dir.file(std::string("whole-") + name), cut = dir.file(name);
        ASSERT_EQ(vokt::run({"sox", "-n", "-r", "8000", "-c", "1", "-b", "16", whole, "synth", "0.5", "sine", "300"}).status, 0);
        std::vector<unsigned char> bytes = vokt::readFile(whole);
        ASSERT_GT(bytes.size(), 3000u);
        bytes.resize(bytes.size() - 3000);  // 1500 frames short of the 4000 promised
        vokt::writeFile(cut, bytes);
        int64_t const held = judge(cut).info.frames;
        ASSERT_GT(held, 2000);
        ASSERT_LT(held, 2600);

        std::string const out = dir.file(std::string(name) + ".out.wav");
        Outcome const o = vokhost({"render", "VokEnvelopeFollower", "--in", cut, "--out", out});
        ASSERT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(o.err, "vokhost: warning: " + cut + ": its header promises 4000 frames, but the file holds " +
                             std::to_string(held) + "; the input ends there\n");
        EXPECT_EQ(judge(out).info.frames, held);
        // The whole file says nothing.
        EXPECT_EQ(vokhost({"render", "VokEnvelopeFollower", "--in", whole, "--out", out}).err, "");
    }
}

// A WAV file written into a pipe has sizes its writer could not come back to: sox leaves the
// largest it allows, other writers all ones. Such a header promises no length: the render
// takes every frame there, without a warning.
TEST(Vokhost, AWavFileWrittenIntoAPipeRendersWholeWithoutAWarning) {
    VOKT_REQUIRE_TOOL("sox");
    vokt::TempDir dir;
    vokt::CommandResult const streamed =
        vokt::run({"sox", "-V1", "-n", "-r", "8000", "-c", "2", "-b", "16", "-t", "wav", "-", "synth", "0.5", "sine", "300"});
    ASSERT_EQ(streamed.status, 0);
    std::vector<unsigned char> bytes(streamed.out.begin(), streamed.out.end());
    auto size32 = [&](size_t at) { return uint32_t(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | uint32_t(bytes[at + 3]) << 24); };
    size_t const data = streamed.out.find("data");
    ASSERT_NE(data, std::string::npos);
    ASSERT_EQ(bytes.size(), data + 8 + 4000 * 4);
    EXPECT_EQ(size32(data + 4), 0x7FFFF000u) << "what sox leaves in a header it cannot come back to";
    for (bool allOnes : {false, true}) {
        SCOPED_TRACE(allOnes ? "sizes all ones" : "as sox writes it");
        if (allOnes)
            for (size_t at : {size_t(4), data + 4}) std::fill(bytes.begin() + long(at), bytes.begin() + long(at) + 4, 0xFF);
        std::string const in = dir.file(allOnes ? "ones.wav" : "sox.wav"), out = dir.file("out.wav");
        vokt::writeFile(in, bytes);
        Outcome const o = vokhost({"render", "VokEnvelopeFollower", "--in", in, "--out", out, "--pin", "1=0"});
        ASSERT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(o.err, "vokhost: the input's 2 channels feed the audio inputs of VokEnvelopeFollower without --pin, "
                         "in pin order: channel 1 -> pin 0, channel 2 -> pin 2\n");
        EXPECT_EQ(judge(out).info.frames, 4000);
    }
}

TEST(Vokhost, AnInputOfSeveralChannelsSaysWhichChannelFeedsWhichPin) {
    VOKT_REQUIRE_TOOL("sox");
    vokt::TempDir dir;
    std::string const stereo = dir.file("stereo.wav"), out = dir.file("out.wav");
    ASSERT_EQ(vokt::run({"sox", "-n", "-r", "8000", "-c", "2", stereo, "synth", "0.05", "sine", "300"}).status, 0);
    // The follower's pins: 0 signal, 1 attack, 2 release (all audio inputs), 3 mode, 4 envelope.
    struct Case {
        std::vector<std::string> pins;
        std::string routing;
    };
    std::vector<Case> const cases = {
        {{}, "channel 1 -> pin 0, channel 2 -> pin 1"},
        {{"--pin", "1=0.01"}, "channel 1 -> pin 0, channel 2 -> pin 2"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.routing);
        std::vector<std::string> words{"render", "VokEnvelopeFollower", "--in", stereo, "--out", out};
        words.insert(words.end(), c.pins.begin(), c.pins.end());
        Outcome const o = vokhost(words);
        EXPECT_EQ(o.status, 0);
        EXPECT_EQ(o.err, "vokhost: the input's 2 channels feed the audio inputs of VokEnvelopeFollower without --pin, "
                         "in pin order: " + c.routing + "\n");
    }
    // One channel needs no word.
    ASSERT_EQ(vokt::run({"sox", stereo, dir.file("mono.wav"), "remix", "1"}).status, 0);
    EXPECT_EQ(vokhost({"render", "VokEnvelopeFollower", "--in", dir.file("mono.wav"), "--out", out}).err, "");
}

// --- Outputs that cannot be replaced ---------------------------------------------------------

TEST(Vokhost, AReportIntoAPipeIsWrittenThroughItAndThePipeStays) {
    vokt::TempDir dir;
    std::string const fifo = dir.file("report.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    int const reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);  // the writer's open does not wait
    ASSERT_GE(reader, 0);
    Outcome const o = vokhost({"render", "VokOscillator", "--out", dir.file("out.wav"), "--frames", "1000", "--block",
                               "250", "--report", fifo});
    EXPECT_EQ(o.status, 0) << o.err;
    std::string report;
    char buffer[4096];
    for (ssize_t n; (n = read(reader, buffer, sizeof buffer)) > 0;) report.append(buffer, size_t(n));
    close(reader);
    EXPECT_EQ(report.substr(0, report.find('\n')), "block\tstart\tframes\tcalled\tsleep\tout9");
    EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 5);
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_EQ(filesIn(dir), (std::vector<std::string>{"out.wav", "report.fifo"}));

    // A reader that goes away after the first line: the render fails and leaves no output.
    int const leaving = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(leaving, 0);
    std::string const late = dir.file("late.wav");
    Process render({VOK_HOST_PATH, "render", "VokOscillator", "--out", late, "--seconds", "600", "--rate", "8000",
                    "--block", "1", "--format", "u8", "--report", fifo});
    pollfd wait{leaving, POLLIN, 0};
    ASSERT_EQ(poll(&wait, 1, 60000), 1) << "no report line came";
    close(leaving);
    Outcome const broken = render.finish();
    EXPECT_EQ(broken.status, 1);
    EXPECT_EQ(broken.err, "vokhost: cannot write the report " + fifo + ": Broken pipe\n");
    EXPECT_EQ(filesIn(dir), (std::vector<std::string>{"out.wav", "report.fifo"}));
}

}  // namespace
