// Reading WAV files: our reader against libsndfile's sf_readf_float on the same files.
//
//   Read/<who>/<format>  60 s of stereo 44.1 kHz (16-bit, 24-bit, float) opened, read to the
//                        end in pieces of 2040 frames (what the sample player asks for), and
//                        closed; items are frames.
//   Open/<who>/<file>    the header alone: open and release, for a plain file and for one with
//                        a large LIST chunk and a large cue chunk before its data.
//
// After the run, the ratio ours / libsndfile of each pair is printed (above 1: we are faster).
#include "foundation/audiofile/audiofile.h"
#include "foundation/audiofile/wavfile.h"

#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr int kChannels = 2;
constexpr sf_count_t kFrames = 60 * kRate;
constexpr int kPiece = 2040;

std::string const& Dir() {
    static std::string const dir = [] {
        // The subdirectory differs from the one bench/wav.cpp uses, so the two programs do not
        // share data files.
        std::filesystem::path p = std::filesystem::path(VOK_BINARY_DIR) / "bench-data" / "wav_read";
        std::filesystem::create_directories(p);
        return p.string();
    }();
    return dir;
}

// A 60-second stereo file in one of libsndfile's WAV subtypes, written once per run.
std::string SignalFile(char const* name, int subtype) {
    std::string const path = Dir() + "/" + name + ".wav";
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = kChannels;
    info.format = SF_FORMAT_WAV | subtype;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) {
        std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), sf_strerror(nullptr));
        std::exit(1);
    }
    // One second of interleaved stereo, refilled and written 60 times, so the whole signal is
    // never held in memory at once.
    std::vector<float> block(size_t(kRate) * kChannels);
    for (sf_count_t f = 0; f < kFrames; f += kRate) {
        for (int i = 0; i < kRate; ++i) {
            // Time runs from the file's start (f + i), so the sines stay continuous across blocks.
            double const t = double(f + i) / kRate;
            // Left is 440 Hz at 0.7 and right is 660 Hz at 0.5 with phase 0.3.
            block[size_t(2 * i)] = float(0.7 * std::sin(2 * M_PI * 440 * t));
            block[size_t(2 * i + 1)] = float(0.5 * std::sin(2 * M_PI * 660 * t + 0.3));
        }
        sf_writef_float(file, block.data(), kRate);
    }
    sf_close(file);
    return path;
}

// Writes the four bytes low byte first, the byte order of RIFF fields.
void Put32(std::vector<unsigned char>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back((unsigned char)(v >> (8 * i)));
}

void PutId(std::vector<unsigned char>& b, char const* id) { b.insert(b.end(), id, id + 4); }

// A 16-bit stereo file whose header holds a 256 KB LIST chunk and 2000 cue points before one
// second of samples.
std::string ChunkyFile() {
    std::string const path = Dir() + "/chunky.wav";
    std::vector<unsigned char> body;
    PutId(body, "WAVE");
    PutId(body, "fmt ");
    Put32(body, 16);
    // Format tag 1 in the low 16 bits and the channel count in the high 16 bits.
    Put32(body, 1 | kChannels << 16);
    Put32(body, kRate);
    Put32(body, kRate * 4);
    // Block align 4 in the low half and 16 bits per sample in the high half.
    Put32(body, 4 | 16 << 16);
    PutId(body, "LIST");
    // The 262,144 declared bytes include "INFO", so the filler is 256 × 1024 - 4 bytes.
    Put32(body, 256 * 1024);
    PutId(body, "INFO");
    body.resize(body.size() + 256 * 1024 - 4, 'x');
    PutId(body, "cue ");
    constexpr uint32_t kCues = 2000;
    // 2000 cue points of 24 bytes each, plus the 4-byte count: 48,004 bytes.
    Put32(body, 4 + 24 * kCues);
    Put32(body, kCues);
    for (uint32_t k = 0; k < kCues; ++k) {
        Put32(body, k + 1);
        Put32(body, k * 100);
        PutId(body, "data");
        Put32(body, 0);
        Put32(body, 0);
        Put32(body, k * 100);
    }
    PutId(body, "data");
    Put32(body, kRate * 4);
    body.resize(body.size() + kRate * 4, 0);
    std::vector<unsigned char> file;
    PutId(file, "RIFF");
    // The RIFF size is the body length, which excludes the 8-byte RIFF header.
    Put32(file, uint32_t(body.size()));
    file.insert(file.end(), body.begin(), body.end());
    std::FILE* f = std::fopen(path.c_str(), "wb");
    // A file that cannot be opened or is written short ends the program.
    if (!f || std::fwrite(file.data(), 1, file.size(), f) != file.size()) std::exit(1);
    std::fclose(f);
    return path;
}

vok::AudioFileReader* OpenOurs(vok::WaveFileFormat& format, std::string const& path) {
    vok::AudioFileReader* reader = vok::OpenAudioFileReader(&format, vok::File(path.c_str()));
    if (!reader) {
        std::fprintf(stderr, "our reader refused %s: %s\n", path.c_str(), (char const*)format.GetError());
        std::exit(1);
    }
    return reader;
}

void ReadOurs(benchmark::State& state, std::string const& path) {
    vok::WaveFileFormat format;
    std::vector<float> buffer(size_t(kPiece) * kChannels);
    int64_t frames = 0;
    for (auto _ : state) {
        // Opening inside the loop makes each iteration time a full open, read to the end and
        // release.
        vok::AudioFileReader* reader = OpenOurs(format, path);
        int64_t n = 0;
        while ((n = reader->ReadFrames(buffer.data(), kPiece)) > 0) frames += n;
        benchmark::DoNotOptimize(buffer.data());
        reader->Release();
    }
    // Frames are summed over all iterations, so items per second is frames per second.
    state.SetItemsProcessed(frames);
}

SNDFILE* OpenSndfile(std::string const& path, SF_INFO& info) {
    // Cleared each time because libsndfile reads the format field of the info struct when opening
    // to read.
    info = SF_INFO{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) {
        std::fprintf(stderr, "libsndfile refused %s: %s\n", path.c_str(), sf_strerror(nullptr));
        std::exit(1);
    }
    return file;
}

void ReadSndfile(benchmark::State& state, std::string const& path) {
    std::vector<float> buffer(size_t(kPiece) * kChannels);
    int64_t frames = 0;
    for (auto _ : state) {
        SF_INFO info;
        SNDFILE* file = OpenSndfile(path, info);
        sf_count_t n = 0;
        while ((n = sf_readf_float(file, buffer.data(), kPiece)) > 0) frames += n;
        benchmark::DoNotOptimize(buffer.data());
        sf_close(file);
    }
    state.SetItemsProcessed(frames);
}

void OpenOursOnly(benchmark::State& state, std::string const& path) {
    vok::WaveFileFormat format;
    for (auto _ : state) {
        vok::AudioFileReader* reader = OpenOurs(format, path);
        // The frame count is consumed so the header parse is not dropped as unused.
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

// Prints the ratio ours / libsndfile of items per second for every pair of runs.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Runs arrive in several calls, so rates are kept by benchmark name and compared only in
    // Finalize.
    void ReportRuns(std::vector<Run> const& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (Run const& run : runs) {
            // SetItemsProcessed makes the library add this counter. Runs without it never enter
            // the table.
            auto it = run.counters.find("items_per_second");
            if (it != run.counters.end()) rates_[run.benchmark_name()] = it->second.value;
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nours / libsndfile (items per second; above 1: ours is faster)\n");
        for (auto const& [name, rate] : rates_) {
            // Only "ours" rows start a pair. Replacing the six characters "/ours/" gives the peer,
            // e.g. "Read/ours/16bit" becomes "Read/libsndfile/16bit".
            std::string::size_type const at = name.find("/ours/");
            if (at == std::string::npos) continue;
            std::string peer = name;
            peer.replace(at, 6, "/libsndfile/");
            auto it = rates_.find(peer);
            // A missing peer or a nonpositive peer rate skips the row instead of dividing by zero.
            if (it == rates_.end() || it->second <= 0) continue;
            std::printf("  %-28s %8.3f  (%.4g vs %.4g per second)\n", name.c_str(), rate / it->second, rate, it->second);
        }
    }

private:
    // Kept in a std::map, so the ratios print sorted by benchmark name.
    std::map<std::string, double> rates_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    struct Signal {
        char const* name;
        int subtype;
    };
    for (Signal s : {Signal{"16bit", SF_FORMAT_PCM_16}, Signal{"24bit", SF_FORMAT_PCM_24}, Signal{"float", SF_FORMAT_FLOAT}}) {
        // Each file is written before its benchmarks are registered, so both readers read the same
        // file.
        std::string const path = SignalFile(s.name, s.subtype);
        benchmark::RegisterBenchmark((std::string("Read/ours/") + s.name).c_str(), ReadOurs, path)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("Read/libsndfile/") + s.name).c_str(), ReadSndfile, path)
            ->Unit(benchmark::kMillisecond);
    }
    // Reuses the 16-bit file written by the loop above.
    std::string const plain = Dir() + "/16bit.wav";
    std::string const chunky = ChunkyFile();
    {
        // The header benchmark must walk the whole header: check once that it does.
        vok::WaveFileFormat format;
        // The cast reaches GetCuePointCount, which the generic reader does not offer.
        auto* reader = static_cast<vok::WaveFileReader*>(OpenOurs(format, chunky));
        // 176,400 data bytes at 4 bytes per frame is 44100 frames. Any other count, or a cue count
        // other than 2000, ends the program before it measures a partial header read.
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
    // The reporter prints the console table as usual, then the ratios once all runs are done.
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
