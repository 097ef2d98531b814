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
// Length: --frames or --seconds, else the input file's length. Rate: the input file's, else
// --rate (44100 by default); a --rate that differs from the input file's is refused.
//
// Files are opened by their extension through the standard audio format registry; paths are
// used as given, never through a shell. Everything is checked before the output is made; the
// output and the report are written under temporary names and renamed into place once the
// render has succeeded, so a failed render leaves no file and replaces none.
//
// Threading: one thread.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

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
};

inline constexpr int32_t kMaxRenderBlock = 8192;
inline constexpr int32_t kMaxRenderRate = 768000;
// The largest file a pin reads (a blob, a MIDI list or a text).
inline constexpr int64_t kMaxPinFileBytes = 64 << 20;

// The usage lines of the command.
extern char const* const kRenderUsage;

// Reads the words after "render" (without --bundle) into the request. Answers an error text,
// or the empty text when the words make a request.
std::string ParseRenderArguments(std::vector<std::string> const& words, RenderRequest& request);

struct RenderResult {
    bool ok = false;
    std::string error;  // why it failed
    int64_t frames = 0;
    int32_t channels = 0;
    int32_t sampleRate = 0;
    // The part's protocol errors (each text once): it rendered, but broke the host protocol.
    std::vector<std::string> warnings;
};

// Runs the part of the factory behind the entry as the request says.
RenderResult Render(FactoryEntry entry, RenderRequest const& request);

}  // namespace vok::host
