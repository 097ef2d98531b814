// WAV files, ours against libsndfile (and sox for a whole render) on the same files:
//
//   Read/<who>/<format>/<piece>   60 s of stereo 44.1 kHz (16-, 24-, 32-bit, float) opened, read
//                                 to the end in pieces of 2040 frames (what the sample player
//                                 asks for) or 16384 frames, and closed; items are frames.
//   Write/<who>/<format>          the same 60 s written from floats in pieces of 4096 frames
//                                 to a new file (created, written, finished, closed).
//   Open/<who>/<file>             the header alone: open and release, for a plain file and for
//                                 one with a large LIST chunk and a large cue chunk before
//                                 its data.
//   Render/<who>/pcm16            a 10-minute mono 16-bit file through `vokhost render
//                                 VokEnvelopeFollower --format pcm16` against `sox -D in out
//                                 gain -3`, each a process of its own (wall time).
//
// After the run, the time ratio ours / peer of each pair is printed (below 1: ours is faster).
#include "foundation/audiofile/audiofile.h"
#include "foundation/audiofile/wavfile.h"

#include "peer_ratio.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sndfile.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

// Passed to posix_spawnp so that each child process inherits this process's environment.
extern char** environ;

namespace {

constexpr int kRate = 44100;
constexpr int kChannels = 2;
// 60 × 44100 = 2,646,000 frames per channel.
constexpr sf_count_t kFrames = 60 * kRate;
// 2,646,000 frames make 645 full pieces of 4096 and a last piece of 4080.
constexpr int kWritePiece = 4096;

// The static is built on the first call only, so the directory under VOK_BINARY_DIR is created
// once and every later call returns the same path.
std::string const& Dir() {
    static std::string const dir = [] {
        std::filesystem::path p = std::filesystem::path(VOK_BINARY_DIR) / "bench-data" / "wav";
        std::filesystem::create_directories(p);
        return p.string();
    }();
    return dir;
}

// Two sines, one per channel, of `frames` frames.
std::vector<float> Signal(sf_count_t frames, int channels) {
    // Samples are interleaved: frame f of channel c sits at index f × channels + c.
    std::vector<float> samples(size_t(frames) * size_t(channels));
    for (sf_count_t f = 0; f < frames; ++f) {
        // Channel c gets amplitude 0.7 - 0.2c, frequency 440 + 220c Hz and phase 0.3c. Channel 0
        // is 440 Hz at 0.7, and channel 1 is 660 Hz at 0.5.
        double const t = double(f) / kRate;
        for (int c = 0; c < channels; ++c)
            samples[size_t(f * channels + c)] = float((0.7 - 0.2 * c) * std::sin(2 * M_PI * (440 + 220 * c) * t + 0.3 * c));
    }
    return samples;
}

std::vector<float> const& StereoSignal() {
    // Computed on first use and then shared by the files written in main and by both write
    // benchmarks: 5,292,000 floats.
    static std::vector<float> const samples = Signal(kFrames, kChannels);
    return samples;
}

// A file in one of libsndfile's WAV subtypes, written once per run.
std::string SignalFile(std::string const& name, int subtype, std::vector<float> const& samples, int channels) {
    std::string const path = Dir() + "/" + name + ".wav";
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | subtype;
    // SFM_WRITE replaces any file left at the path. Without the file no benchmark can run, so
    // failure ends the program.
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) {
        std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), sf_strerror(nullptr));
        std::exit(1);
    }
    // The frame count is the sample count divided by the channel count.
    sf_writef_float(file, samples.data(), sf_count_t(samples.size() / size_t(channels)));
    sf_close(file);
    return path;
}

// Writes the four bytes low byte first, the byte order of RIFF fields.
void Put32(std::vector<unsigned char>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back((unsigned char)(v >> (8 * i)));
}

// Copies exactly four characters, so the terminating zero of the literal is left out.
void PutId(std::vector<unsigned char>& b, char const* id) { b.insert(b.end(), id, id + 4); }

// A 16-bit stereo file whose header holds a 256 KB LIST chunk and 2000 cue points before one
// second of samples.
std::string ChunkyFile() {
    std::string const path = Dir() + "/chunky.wav";
    // The body holds everything after the 8-byte RIFF header, so its size becomes the RIFF size
    // field.
    std::vector<unsigned char> body;
    PutId(body, "WAVE");
    PutId(body, "fmt ");
    Put32(body, 16);
    // Two 16-bit fields in one word: format tag 1 in the low half and 2 channels in the high half.
    Put32(body, 1 | kChannels << 16);
    Put32(body, kRate);
    // Byte rate is 44100 × 2 channels × 2 bytes = 176,400.
    Put32(body, kRate * 4);
    // Block align 4 in the low half and 16 bits per sample in the high half.
    Put32(body, 4 | 16 << 16);
    PutId(body, "LIST");
    // The declared 262,144 bytes include the 4-byte "INFO" tag, which is why the filler is 4 bytes
    // shorter.
    Put32(body, 256 * 1024);
    PutId(body, "INFO");
    body.resize(body.size() + 256 * 1024 - 4, 'x');
    PutId(body, "cue ");
    constexpr uint32_t kCues = 2000;
    // Each cue point is six 32-bit fields (24 bytes), plus 4 bytes for the count: 4 + 24 × 2000 =
    // 48,004.
    Put32(body, 4 + 24 * kCues);
    Put32(body, kCues);
    for (uint32_t k = 0; k < kCues; ++k) {
        // Point k gets id k + 1 and position k × 100, and names the data chunk with zero chunk and
        // block starts.
        Put32(body, k + 1);
        Put32(body, k * 100);
        PutId(body, "data");
        Put32(body, 0);
        Put32(body, 0);
        Put32(body, k * 100);
    }
    PutId(body, "data");
    // One second of silence: 44100 frames × 4 bytes = 176,400 zero bytes.
    Put32(body, kRate * 4);
    body.resize(body.size() + kRate * 4, 0);
    std::vector<unsigned char> file;
    PutId(file, "RIFF");
    Put32(file, uint32_t(body.size()));
    file.insert(file.end(), body.begin(), body.end());
    std::FILE* f = std::fopen(path.c_str(), "wb");
    // A file that cannot be opened or is written short ends the program.
    if (!f || std::fwrite(file.data(), 1, file.size(), f) != file.size()) std::exit(1);
    std::fclose(f);
    return path;
}

// --- Reading -------------------------------------------------------------------------------

vok::AudioFileReader* OpenOurs(vok::WaveFileFormat& format, std::string const& path) {
    vok::AudioFileReader* reader = vok::OpenAudioFileReader(&format, vok::File(path.c_str()));
    if (!reader) {
        // Without the file no benchmark can run, so the format's error text is printed and the
        // program ends.
        std::fprintf(stderr, "our reader refused %s: %s\n", path.c_str(), (char const*)format.GetError());
        std::exit(1);
    }
    return reader;
}

void ReadOurs(benchmark::State& state, std::string const& path, int piece) {
    vok::WaveFileFormat format;
    std::vector<float> buffer(size_t(piece) * kChannels);
    int64_t frames = 0;
    for (auto _ : state) {
        // The reader is opened and released inside the loop, so the time includes header parsing
        // and closing as well as reading.
        vok::AudioFileReader* reader = OpenOurs(format, path);
        int64_t n = 0;
        while ((n = reader->ReadFrames(buffer.data(), piece)) > 0) frames += n;
        benchmark::DoNotOptimize(buffer.data());
        reader->Release();
    }
    // Frames are summed over every iteration, so items per second is frames per second.
    state.SetItemsProcessed(frames);
}

SNDFILE* OpenSndfile(std::string const& path, SF_INFO& info) {
    // The info struct is cleared before each open, since libsndfile reads its format field in read
    // mode.
    info = SF_INFO{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) {
        std::fprintf(stderr, "libsndfile refused %s: %s\n", path.c_str(), sf_strerror(nullptr));
        std::exit(1);
    }
    return file;
}

void ReadSndfile(benchmark::State& state, std::string const& path, int piece) {
    std::vector<float> buffer(size_t(piece) * kChannels);
    int64_t frames = 0;
    for (auto _ : state) {
        SF_INFO info;
        SNDFILE* file = OpenSndfile(path, info);
        sf_count_t n = 0;
        while ((n = sf_readf_float(file, buffer.data(), piece)) > 0) frames += n;
        benchmark::DoNotOptimize(buffer.data());
        sf_close(file);
    }
    state.SetItemsProcessed(frames);
}

void OpenOursOnly(benchmark::State& state, std::string const& path) {
    vok::WaveFileFormat format;
    for (auto _ : state) {
        vok::AudioFileReader* reader = OpenOurs(format, path);
        // The frame count is used so the work of parsing the header cannot be dropped.
        benchmark::DoNotOptimize(reader->GetTotalNumFrames());
        reader->Release();
    }
    state.SetItemsProcessed(state.iterations());
}

void OpenSndfileOnly(benchmark::State& state, std::string const& path) {
    for (auto _ : state) {
        SF_INFO info;
        SNDFILE* file = OpenSndfile(path, info);
        benchmark::DoNotOptimize(info.frames);
        sf_close(file);
    }
    state.SetItemsProcessed(state.iterations());
}

// --- Writing -------------------------------------------------------------------------------

void WriteOurs(benchmark::State& state, std::string const& path, int code) {
    std::vector<float> const& samples = StereoSignal();
    vok::WaveFileFormat format;
    int64_t frames = 0;
    for (auto _ : state) {
        // A new output stream on the same path each iteration, so every pass creates the file
        // afresh.
        vok::RefPtr<vok::Stream> stream = vok::FileStream::CreateOutputStream(vok::File(path.c_str()));
        vok::AudioFileWriter* writer = stream ? format.CreateWriter(stream.Get()) : nullptr;
        // The sample format, channels and rate are set before WriteStart. Any failed step skips
        // this benchmark with an error instead of ending the run.
        if (!writer || !writer->SetSampleFormat(code) || !writer->SetNumChannels(kChannels) ||
            !writer->SetSampleRate(kRate) || !writer->WriteStart()) {
            state.SkipWithError("our writer cannot start");
            return;
        }
        for (sf_count_t f = 0; f < kFrames; f += kWritePiece) {
            auto const n = std::min<sf_count_t>(kWritePiece, kFrames - f);
            // Frames are counted from what the writer reports as written, summed across
            // iterations.
            frames += writer->WriteFrames(samples.data() + f * kChannels, n);
        }
        // WriteEnd finishes the file before the writer is released.
        writer->WriteEnd();
        writer->Release();
    }
    state.SetItemsProcessed(frames);
}

void WriteSndfile(benchmark::State& state, std::string const& path, int subtype) {
    std::vector<float> const& samples = StereoSignal();
    int64_t frames = 0;
    for (auto _ : state) {
        SF_INFO info{};
        info.samplerate = kRate;
        info.channels = kChannels;
        info.format = SF_FORMAT_WAV | subtype;
        // Opening the same path for writing each iteration replaces the previous pass's file.
        SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
        if (!file) {
            state.SkipWithError("libsndfile cannot write");
            return;
        }
        for (sf_count_t f = 0; f < kFrames; f += kWritePiece) {
            auto const n = std::min<sf_count_t>(kWritePiece, kFrames - f);
            frames += sf_writef_float(file, samples.data() + f * kChannels, n);
        }
        sf_close(file);
    }
    state.SetItemsProcessed(frames);
}

// --- A whole render ------------------------------------------------------------------------

// Runs a program with its output thrown away; false when it cannot be run or fails.
bool RunQuietly(std::vector<std::string> const& words) {
    // Builds the null-terminated argument vector; the pointers stay valid while `words` lives,
    // which covers the spawn.
    std::vector<char*> argv;
    for (auto const& w : words) argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptors 1 and 2 of the child are reopened on /dev/null, so its output does not mix with
    // the benchmark's report.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // posix_spawnp looks argv[0] up on PATH, which is how a bare "sox" is found.
    int const spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return false;
    int status = 0;
    // Blocks until the child ends, so each iteration's time covers the whole process.
    if (waitpid(pid, &status, 0) != pid) return false;
    // Only a normal exit with status 0 counts as success. A signal or nonzero status makes
    // RenderCommand skip with an error.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void RenderCommand(benchmark::State& state, std::vector<std::string> const& words, int64_t frames) {
    for (auto _ : state) {
        if (!RunQuietly(words)) {
            state.SkipWithError(("cannot run " + words[0]).c_str());
            return;
        }
    }
    // Items are the input frames per run times the number of runs.
    state.SetItemsProcessed(state.iterations() * frames);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    struct Kind {
        char const* name;
        int subtype;
        int code;
    };
    // Each row pairs a libsndfile subtype with our sample-format code for the same encoding. The
    // row's name is used in file names and benchmark names.
    Kind const kinds[] = {{"16bit", SF_FORMAT_PCM_16, vok::SampleFormat::Pcm16},
                          {"24bit", SF_FORMAT_PCM_24, vok::SampleFormat::Pcm24},
                          {"32bit", SF_FORMAT_PCM_32, vok::SampleFormat::Pcm32},
                          {"float", SF_FORMAT_FLOAT, vok::SampleFormat::Float}};
    for (Kind s : kinds) {
        // The four files are written before registration, so they exist when the runs start, and
        // both readers read the same bytes.
        std::string const path = SignalFile(s.name, s.subtype, StereoSignal(), kChannels);
        for (int piece : {2040, 16384}) {
            std::string const tail = std::string(s.name) + "/" + std::to_string(piece);
            benchmark::RegisterBenchmark(("Read/ours/" + tail).c_str(), ReadOurs, path, piece)->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("Read/libsndfile/" + tail).c_str(), ReadSndfile, path, piece)
                ->Unit(benchmark::kMillisecond);
        }
    }
    for (Kind s : kinds) {
        // Ours and libsndfile write to different paths, so neither overwrites the other's output.
        benchmark::RegisterBenchmark((std::string("Write/ours/") + s.name).c_str(), WriteOurs,
                                     Dir() + "/written-ours-" + s.name + ".wav", s.code)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("Write/libsndfile/") + s.name).c_str(), WriteSndfile,
                                     Dir() + "/written-libsndfile-" + s.name + ".wav", s.subtype)
            ->Unit(benchmark::kMillisecond);
    }

    // Reuses the 16-bit file already written by the read loop above.
    std::string const plain = Dir() + "/16bit.wav";
    std::string const chunky = ChunkyFile();
    {
        // The header benchmark must walk the whole header: check once that it does.
        vok::WaveFileFormat format;
        // The cast reaches GetCuePointCount, which the generic reader does not offer.
        auto* reader = static_cast<vok::WaveFileReader*>(OpenOurs(format, chunky));
        // The file holds 176,400 data bytes at 4 bytes per frame, which is 44100 frames, and it
        // holds 2000 cue points.
        if (reader->GetTotalNumFrames() != kRate || reader->GetCuePointCount() != 2000) {
            std::fprintf(stderr, "the LIST and cue file reads wrongly\n");
            return 1;
        }
        reader->Release();
    }
    for (auto const& [name, path] : std::vector<std::pair<char const*, std::string>>{{"plain", plain}, {"list+cue", chunky}}) {
        benchmark::RegisterBenchmark((std::string("Open/ours/") + name).c_str(), OpenOursOnly, path)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((std::string("Open/libsndfile/") + name).c_str(), OpenSndfileOnly, path)
            ->Unit(benchmark::kMicrosecond);
    }

#ifdef VOK_HOST_PATH
    {
        // Ten minutes: 600 × 44100 = 26,460,000 frames.
        constexpr int64_t kMonoFrames = 600LL * kRate;
        std::string const mono = SignalFile("mono10min", SF_FORMAT_PCM_16, Signal(kMonoFrames, 1), 1);
        std::vector<std::string> const ours = {VOK_HOST_PATH, "render", "VokEnvelopeFollower", "--in", mono,
                                               "--out", Dir() + "/render-ours.wav", "--format", "pcm16"};
        // sox's -D turns off dithering, and "gain -3" gives it work on every sample.
        std::vector<std::string> const sox = {"sox", "-D", mono, Dir() + "/render-sox.wav", "gain", "-3"};
        // Real time is measured because the work runs in a child process, which this process's CPU
        // time would not include.
        benchmark::RegisterBenchmark("Render/ours/pcm16", RenderCommand, ours, kMonoFrames)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark("Render/sox/pcm16", RenderCommand, sox, kMonoFrames)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
#endif

    // The peer names tell the reporter which rows each "ours" row is compared with.
    benchpeer::RatioReporter reporter({"libsndfile", "sox"});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
