// The audio file interfaces: the format registry, extensions, stream checks, opening a file,
// and the process-wide last-error texts shared between threads.
#include "foundation/audiofile/audiofile.h"
#include "foundation/audiofile/wavfile.h"

#include "audiofile/wavimage.h"
#include "support/support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace vokt;

// A format that only answers to its extensions and counts its deletions.
class NamedFormat : public vok::AudioFileFormat {
public:
    // Keeps a pointer to the caller's counter, so that int must outlive the format; the destructor
    // bumps it, which is how the manager test counts deletions.
    NamedFormat(char const* name, std::vector<char const*> exts, int* deleted)
        : name_(name), exts_(std::move(exts)), deleted_(deleted) {}
    ~NamedFormat() override { ++*deleted_; }
    vok::String GetFormatName() const override { return name_; }
    vok::String GetCompanyName() const override { return ""; }
    // Matches case-insensitively against each listed extension and nothing else, so an empty list
    // or an extension not spelled with its dot answers false.
    bool HasExtension(vok::String const& ext) const override {
        for (char const* e : exts_)
            if (ext.EqualsIgnoreCase(e)) return true;
        return false;
    }
    vok::String GetError() const override { return ""; }
    // Both factories give null, so this format can be found by extension but never opens a stream.
    vok::AudioFileReader* CreateReader(vok::Stream*) override { return nullptr; }
    vok::AudioFileWriter* CreateWriter(vok::Stream*) override { return nullptr; }

private:
    char const* name_;
    std::vector<char const*> exts_;
    int* deleted_;
};

TEST(AudioFileFormats, WaveNamesAndExtensions) {
    vok::WaveFileFormat wav;
    EXPECT_EQ(wav.GetFormatName(), "WAVE");
    EXPECT_EQ(wav.GetCompanyName(), "Microsoft");
    struct Case {
        char const* ext;
        bool wav;
    };
    // The dot is required, a trailing space defeats the match, letter case never matters, and
    // ".Wave" counts as well as ".wav".
    for (Case c : {Case{".wav", true}, Case{".WAV", true}, Case{".Wave", true}, Case{".wAvE", true},
                   Case{"wav", false}, Case{".wav ", false}, Case{".wv", false}, Case{".aiff", false}, Case{"", false}}) {
        SCOPED_TRACE(c.ext);
        EXPECT_EQ(wav.HasExtension(c.ext), c.wav);
    }
}

TEST(AudioFileFormats, ManagerFindsTheFirstFormatForAnExtensionAndOwnsThem) {
    int deleted = 0;
    {
        vok::RefPtr<vok::AudioFileManager> manager = new vok::AudioFileManager;
        EXPECT_EQ(manager->FindFormatFromFileExtension(".wav"), nullptr);  // empty
        auto* wav = new vok::WaveFileFormat;
        auto* aiff = new NamedFormat("AIFF", {".aif", ".aiff"}, &deleted);
        auto* au = new NamedFormat("AU", {".au"}, &deleted);
        // Registered last and also claiming ".au": lookups must return the earliest match, so
        // ".au" still finds au while ".snd" reaches late.
        auto* late = new NamedFormat("late", {".au", ".snd"}, &deleted);
        EXPECT_TRUE(manager->AddFormat(wav));
        EXPECT_TRUE(manager->AddFormat(aiff));
        EXPECT_TRUE(manager->AddFormat(au));
        EXPECT_TRUE(manager->AddFormat(late));
        // A null format is refused and not counted, leaving the count at four.
        EXPECT_FALSE(manager->AddFormat(nullptr));
        EXPECT_EQ(manager->GetFormatCount(), 4);

        struct Case {
            char const* ext;
            vok::AudioFileFormat* format;
        };
        for (Case c : {Case{".Wave", wav}, Case{".aiff", aiff}, Case{".AIF", aiff}, Case{".au", au},
                       Case{".snd", late}, Case{".mp3", nullptr}, Case{"", nullptr}}) {
            SCOPED_TRACE(c.ext);
            EXPECT_EQ(manager->FindFormatFromFileExtension(c.ext), c.format);
        }
    }
    // The manager's last reference goes at the block's end; three is every NamedFormat added, so
    // each was deleted by the manager (the WAVE format is not counted here).
    EXPECT_EQ(deleted, 3);
}

TEST(AudioFileFormats, StreamChecksAndTheLastErrorText) {
    vok::WaveFileFormat wav;
    EXPECT_EQ(wav.CreateReader(nullptr), nullptr);
    // A null stream gives a different text for a reader than for a writer.
    EXPECT_EQ(wav.GetError(), "WaveFile: Bad input stream pointer.");
    EXPECT_EQ(wav.CreateWriter(nullptr), nullptr);
    EXPECT_EQ(wav.GetError(), "WaveFile: Bad output stream pointer.");

    std::vector<uint8_t> const image = simpleWav(1, 1, 8000, 16, std::vector<uint8_t>(20, 1));
    // Opened for writing only, so the reader's readability check fails before any parsing.
    vok::RefPtr<vok::Stream> writeOnly = new vok::MemoryStream(image.data(), (long long)image.size(), vok::Stream::kWrite);
    EXPECT_EQ(wav.CreateReader(writeOnly.Get()), nullptr);
    EXPECT_EQ(wav.GetError(), "WaveFile: Stream not readable.");

    vok::RefPtr<vok::Stream> readOnly = new vok::MemoryStream(image.data(), (long long)image.size(), vok::Stream::kRead);
    EXPECT_EQ(wav.CreateWriter(readOnly.Get()), nullptr);
    EXPECT_EQ(wav.GetError(), "WaveFile: Stream not writable.");

    // A success empties the text; the reader holds its own reference to the stream until its
    // Release, and a failed CreateReader leaves none behind.
    ASSERT_EQ(readOnly->RefCount(), 1);
    ReaderPtr reader(wav.CreateReader(readOnly.Get()));
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(wav.GetError(), "");
    EXPECT_GT(readOnly->RefCount(), 1);
    // Twenty data bytes of 16-bit mono samples make ten frames.
    EXPECT_EQ(reader->GetTotalNumFrames(), 10);

    std::vector<uint8_t> broken = image;
    // Offset 22 of a canonical WAVE header is the low byte of the channel count, so the parser
    // sees zero channels.
    broken[22] = 0;  // no channels
    vok::RefPtr<vok::Stream> bad = new vok::MemoryStream(broken.data(), (long long)broken.size(), vok::Stream::kReadWrite);
    EXPECT_EQ(wav.CreateReader(bad.Get()), nullptr);
    EXPECT_EQ(bad->RefCount(), 1);
    // Every object of the format reads the same process-wide text.
    EXPECT_EQ(reader->GetError(), "WaveFile: Invalid number of channels.");
    EXPECT_EQ(vok::WaveFileFormat().GetError(), "WaveFile: Invalid number of channels.");

    reader.reset();
    // Dropping the reader releases its stream reference, bringing the count back to one.
    EXPECT_EQ(readOnly->RefCount(), 1);
}

TEST(AudioFileFormats, OpensAFileByFormat) {
    TempDir dir;
    // 400 bytes at 16 bits and two channels give the 100 frames checked below.
    writeFile(dir.file("good.wav"), simpleWav(1, 2, 44100, 16, std::vector<uint8_t>(400, 0)));
    writeFile(dir.file("bad.wav"), simpleWav(2, 1, 8000, 4, std::vector<uint8_t>(40, 0)));
    vok::WaveFileFormat wav;

    vok::String error = "untouched";
    vok::AudioFileReader* reader = vok::OpenAudioFileReader(&wav, vok::File(dir.file("good.wav").c_str()), &error);
    ASSERT_NE(reader, nullptr);
    // A successful open leaves the caller's error text as it was.
    EXPECT_EQ(error, "untouched");
    EXPECT_EQ(reader->GetTotalNumFrames(), 100);
    EXPECT_EQ(reader->GetSampleRate(), 44100);
    reader->Release();

    EXPECT_EQ(vok::OpenAudioFileReader(&wav, vok::File(dir.file("missing.wav").c_str()), &error), nullptr);
    // A file that cannot be opened gets a generic text, not one from the format.
    EXPECT_EQ(error, "Unable to open file.");
    EXPECT_EQ(vok::OpenAudioFileReader(&wav, vok::File(dir.file("bad.wav").c_str()), &error), nullptr);
    // The format's own text is passed through when the header is rejected.
    EXPECT_EQ(error, "WaveFile: Unsupported subformat.");
}

TEST(AudioFileFormats, LastErrorTextIsSharedSafelyBetweenThreads) {
    // Audio, worker and interface threads fail and read at the same time: every text read is
    // one that was written whole.
    std::vector<std::vector<uint8_t>> const images = {
        {},
        simpleWav(1, 0, 8000, 16, std::vector<uint8_t>(8, 0)),
        simpleWav(3, 1, 8000, 16, std::vector<uint8_t>(8, 0)),
        simpleWav(1, 1, 8000, 16, std::vector<uint8_t>(8, 0)),
    };
    // Every outcome any image can produce; because the text is shared, a thread may read any of
    // them, never a mixture.
    std::set<std::string> const texts = {"", "WaveFile: empty file.", "WaveFile: Invalid number of channels.",
                                         "WaveFile: Unsupported subformat."};
    // Atomic because all four threads increment it.
    std::atomic<int> strange{0};
    std::vector<std::thread> threads;
    for (size_t t = 0; t < images.size(); ++t)
        threads.emplace_back([&, t] {
            vok::WaveFileFormat wav;
            for (int i = 0; i < 2000; ++i) {
                Opened const o = openWav(images[t]);
                // A torn or half-written text would fall outside the set, both in the open's
                // result and in the shared text read right after.
                if (!texts.count(o.error) || !texts.count((char const*)wav.GetError())) ++strange;
            }
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(strange.load(), 0);
}

}  // namespace
