// Opening audio files by path through the standard format registry (what `vokhost render --in`
// uses): the formats in their order, files sox makes in each, and a clear text for every
// failure, also where a format gives none.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/audiofile/audiofile.h"
#include "support/support.h"

namespace {

// Deleter for ReaderPtr: the reader is handed back through Release rather than deleted, and the
// null check lets an empty pointer be destroyed without a call.
struct ReleaseReader {
    void operator()(vok::AudioFileReader* reader) const {
        if (reader) reader->Release();
    }
};
using ReaderPtr = std::unique_ptr<vok::AudioFileReader, ReleaseReader>;

// Uses the String's char const* conversion, so gtest compares and prints text contents rather than
// pointer values.
std::string text(vok::String const& s) { return static_cast<char const*>(s); }

TEST(AudioOpen, TheStandardRegistryHoldsWavAiffAndAuInThatOrder) {
    vok::RefPtr<vok::AudioFileManager> const made = vok::AudioFileManager::CreateStandard();
    // Checks a freshly created registry and the shared one from StandardAudioFormats, so both must
    // list the same formats in the same order.
    for (vok::AudioFileManager const* formats : {static_cast<vok::AudioFileManager const*>(made.Get()), &vok::StandardAudioFormats()}) {
        ASSERT_EQ(formats->GetFormatCount(), 3);
        EXPECT_EQ(text(formats->GetFormat(0)->GetFormatName()), "WAVE");
        EXPECT_EQ(text(formats->GetFormat(1)->GetFormatName()), "AIFF");
        EXPECT_EQ(text(formats->GetFormat(2)->GetFormatName()), "AU");
    }
    // Two calls give one address, so the shared registry is a single object and is not rebuilt on
    // each call.
    EXPECT_EQ(&vok::StandardAudioFormats(), &vok::StandardAudioFormats());  // made once
    // The local RefPtr must be the only holder, so creating the registry keeps no extra reference
    // to it.
    EXPECT_EQ(made->RefCount(), 1);
}

TEST(AudioOpen, OpensEveryFormatSoxMakesByItsExtensionAndSaysWhyNot) {
    VOKT_REQUIRE_TOOL("sox");
    vokt::TempDir dir;
    struct Made {
        char const* name;
        std::vector<std::string> options;
        char const* format;
    };
    // Each entry gives the file name, extra sox options and the expected format name; "b.AIFF"
    // expects an upper-case extension to match, and "c.aif" expects an AIFC file to come back from
    // the AIFF format.
    for (Made const& m : {Made{"a.wav", {}, "WAVE"}, Made{"b.AIFF", {}, "AIFF"}, Made{"c.aif", {"-t", "aifc"}, "AIFF"},
                          Made{"d.au", {}, "AU"}}) {
        SCOPED_TRACE(m.name);
        // sox writes 0.01 s of a 440 Hz sine at 16000 Hz, 2 channels, 16 bits: 16000 × 0.01 = 160
        // frames, the count checked below.
        std::vector<std::string> make{"sox", "-n", "-r", "16000", "-c", "2", "-b", "16"};
        make.insert(make.end(), m.options.begin(), m.options.end());
        make.insert(make.end(), {dir.file(m.name), "synth", "0.01", "sine", "440"});
        ASSERT_EQ(vokt::run(make).status, 0);
        // Preset, so a successful open that still writes an error text fails the check below.
        vok::String error = "untouched";
        ReaderPtr reader(vok::OpenAudioFile(vok::File(dir.file(m.name).c_str()), &error));
        ASSERT_NE(reader, nullptr) << text(error);
        EXPECT_EQ(text(error), "untouched");
        EXPECT_EQ(text(reader->GetFormatName()), m.format);
        EXPECT_EQ(reader->GetSampleRate(), 16000);
        EXPECT_EQ(reader->GetNumChannels(), 2);
        EXPECT_EQ(reader->GetTotalNumFrames(), 160);
    }

    // Three bad files: bytes under an extension no format claims, a six-byte AU file, and an empty
    // WAV file.
    vokt::writeFile(dir.file("song.mp3"), {1, 2, 3});
    vokt::writeFile(dir.file("broken.au"), {'.', 's', 'n', 'd', 0, 0});
    vokt::writeFile(dir.file("empty.wav"), {});
    struct Failure {
        std::string path;
        char const* error;
    };
    // A missing file and the directory itself must both fail with "File not found!".
    for (Failure const& f : {Failure{dir.file("missing.wav"), "File not found!"},
                             Failure{dir.str(), "File not found!"},
                             Failure{dir.file("song.mp3"), "Unsupported file type."},
                             Failure{dir.file("broken.au"), "AuFile: "},
                             Failure{dir.file("empty.wav"), "WaveFile: empty file."}}) {
        SCOPED_TRACE(f.path);
        vok::String error;
        EXPECT_EQ(vok::OpenAudioFile(vok::File(f.path.c_str()), &error), nullptr);
        // rfind with position 0 is a prefix test, so "AuFile: " matches whatever detail follows
        // it.
        EXPECT_EQ(text(error).rfind(f.error, 0), 0u) << text(error);
    }
}

// A format that fails without saying why.
class Mute : public vok::AudioFileFormat {
public:
    vok::String GetFormatName() const override { return "Mute"; }
    vok::String GetCompanyName() const override { return ""; }
    bool HasExtension(vok::String const& ext) const override { return ext == ".mute"; }
    // An empty text, so the caller has to supply its own message.
    vok::String GetError() const override { return ""; }
    vok::AudioFileReader* CreateReader(vok::Stream*) override { return nullptr; }
    vok::AudioFileWriter* CreateWriter(vok::Stream*) override { return nullptr; }
};

TEST(AudioOpen, AFailureAlwaysComesWithAText) {
    vokt::TempDir dir;
    vokt::writeFile(dir.file("x.mute"), {0});
    // A registry holding only Mute, so a .mute file can only reach Mute.
    vok::RefPtr<vok::AudioFileManager> formats = new vok::AudioFileManager;
    formats->AddFormat(new Mute);
    vok::String error;
    EXPECT_EQ(formats->OpenReader(vok::File(dir.file("x.mute").c_str()), &error), nullptr);
    // Mute gave an empty error, so the manager's own text must replace it.
    EXPECT_EQ(text(error), "Unable to read file.");
    // With no registry, no format claims the file.
    EXPECT_EQ(vok::OpenAudioFileReader(nullptr, vok::File(dir.file("x.mute").c_str()), &error), nullptr);
    EXPECT_EQ(text(error), "Unsupported file type.");
    // With the error argument left out, the call must still return null.
    EXPECT_EQ(formats->OpenReader(vok::File(dir.file("x.mute").c_str())), nullptr);  // no text wanted
}

}  // namespace
