// Offline rendering: one DSP part run block by block through DspDriver (the driver the test
// host uses), its audio inputs fed from an audio file and its other inputs given fixed values,
// files of bytes or MIDI lists, its audio outputs written to a file. This is what
// `vokhost render` does.
//
//   vokhost render MODULE --out FILE [--in FILE] [--pin INDEX=VALUE]... [--report FILE]
//                  [--rate HZ] [--frames N | --seconds S] [--block N] [--format NAME]
//                  [--extensible] [--dither]
//
// Inputs: the channels of the input file (WAV, AIFF/AIFC or AU) feed the part's audio inputs in
// pin order, skipping the audio inputs that --pin gives a constant; every other input holds its
// --pin value, or zero (an empty text or blob). A blob input takes the bytes of a file
// (--pin 9=@curve.bin), a MIDI input plays a MIDI list (--pin 10=@notes.txt, midi_list.h), a
// text input may read its text from a file ("@@" for a text that starts with "@"). A file-fed
// input stops streaming where the file ends.
// Outputs: the part's audio outputs, in pin order, are the channels of the output file.
// Report: one line per block, tab-separated: the block's index, first frame and frames, whether
// the part was called (0 while it sleeps), whether it asks to sleep, and each audio output's
// streaming state at the block's end (kRenderUsage shows the header).
// Length: --frames or --seconds, else the input file's length (the frames it holds when its
// header promises more, with a warning). Rate: the input file's, else --rate (44100 by default);
// a --rate that differs from the input file's is refused.
// Full scale: the integer sample formats (u8 ... pcm32, A-law, mu-law) get every sample limited
// to full scale before it is encoded, since their codes would wrap beyond it; with --dither the
// writer keeps the dithered sample within full scale as well. A NaN sample is written as 0. The
// samples limited are counted and reported once. Float and double are written as they are.
//
// Files are opened by their extension through the standard audio format registry; paths are
// used as given, never through a shell. Everything is checked before the output is made; the
// output and the report are written to new files made beside them under names no one can
// foresee (CreateTemporarySibling: never through a link or a file already there) and renamed
// into place once the render has succeeded, so a failed or stopped render leaves no file and
// replaces none. A path that is a link to a file is written through (the file it names is
// replaced); one that names a device or a pipe is written in place. Errors about files name the
// path and the system's reason.
//
// Stopping: RenderHooks::stop is read between the steps and blocks; a system call that a signal
// interrupts (an open or a write that waits on a pipe, a read of a pin file from a pipe) ends
// the render when a stop is asked, and is tried again when none is. The report's writes and the
// pin files' reads wait as stop_wait.h says, so a stop that comes just before such a wait ends it
// too.
//
// Threading: one thread; RenderHooks::stop may be set from a handler of SIGINT, SIGTERM or
// SIGHUP (the signals stop_wait.h blocks around its look at the flag).
#pragma once

#include <csignal>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/stream.h"
#include "platform/host/host_services.h"

namespace vok::host {

struct RenderRequest {
    std::string module;  // identifier of a DSP part
    std::string input;   // feeds the audio inputs; empty: no input file
    std::string output;
    std::string report;  // the per-block report; empty: none
    std::vector<std::pair<int32_t, std::string>> pins;  // pin index, value text
    int32_t sampleRate = 0;   // 0: the input file's, else 44100
    int64_t frames = -1;      // -1: from seconds, else the input file's length
    double seconds = -1.0;    // -1: not given
    int32_t blockSize = 256;
    int32_t sampleFormat = 6;  // a sample format code; 32-bit float
    bool extensible = false;
    bool dither = false;
    bool help = false;  // --help or -h: the usage is wanted, nothing else was read
};

inline constexpr int32_t kMaxRenderBlock = 8192;
inline constexpr int32_t kMaxRenderRate = 768000;
// The largest file a pin reads (a blob, a MIDI list or a text).
inline constexpr int64_t kMaxPinFileBytes = 64 << 20;

// The usage lines of the command.
extern char const* const kRenderUsage;

// Reads the words after "render" (without --bundle) into the request. Answers an error text,
// or the empty text when the words make a request (or ask for help).
std::string ParseRenderArguments(std::vector<std::string> const& words, RenderRequest& request);

struct RenderResult {
    bool ok = false;
    std::string error;  // why it failed
    int64_t frames = 0;
    int32_t channels = 0;
    int32_t sampleRate = 0;
    // The part's protocol errors (each text once): it rendered, but broke the host protocol.
    std::vector<std::string> warnings;
    // What else the caller is told, in order, each also passed to RenderHooks::notice as it
    // arises: which input channel feeds which pin, an input file shorter than its header says,
    // the samples limited to full scale. Warnings begin with "warning: ".
    std::vector<std::string> notices;
    int64_t limited = 0;  // samples limited to full scale, the NaN samples written as 0 among them
    int64_t nans = 0;     // NaN samples written as 0
    int interrupted = 0;  // the signal number that stopped the render; 0: it was not stopped
};

// How a caller follows and stops a render.
struct RenderHooks {
    // Read before the output is made, after every block, when a system call was interrupted
    // and before the output is put in place: a non-zero value (the number of the signal that
    // asks it) stops the render, which removes what it wrote and answers with
    // RenderResult::interrupted set.
    volatile std::sig_atomic_t const* stop = nullptr;
    // Called with each notice as it arises.
    std::function<void(std::string const&)> notice;
};

// The frames an audio file's header promises, read from the stream's current position: a WAV
// file's data chunk size or an AU file's data size over frameBytes, an AIFF file's frame count.
// -1 when it promises none (an AU file of unknown size, a WAV file written into a pipe, whose
// data size is all ones or 0x7FFFF000, a header that cannot be followed). The readers take only
// the frames the file holds; this tells a file that was cut short.
int64_t PromisedFrames(Stream& stream, int64_t frameBytes);

// Runs the part of the factory behind the entry as the request says.
RenderResult Render(FactoryEntry entry, RenderRequest const& request, RenderHooks const& hooks = {});

}  // namespace vok::host
