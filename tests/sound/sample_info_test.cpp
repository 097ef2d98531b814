// Sample information, both parts: the facts of files that libsndfile and sox write, against soxi
// and libsndfile; the error texts; names resolved through the host by the DSP part only.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "audiofile/bigimage.h"
#include "audiofile/wavimage.h"
#include "foundation/audiofile/aifffile.h"
#include "foundation/audiofile/wavfile.h"
#include "modules/sound/sample_file.h"
#include "modules/sound/sample_info.h"
#include "sound/samplefiles.h"
#include "support/hosts.h"
#include "support/support.h"

namespace {

using Gui = SemSampleInfoGui;
using Dsp = SemSampleInfoDsp;
using vok::host::DspHost;
using vok::host::GuiHost;

// What both parts showed, the DSP part's numbers taken back out of volts.
struct Shown {
    // errorText, folder, name and format come from the text pins. The six floats come from the GUI
    // part's numbers as they are, and from the last sample of each DSP output, which the first
    // test shows at a tenth of the GUI value.
    bool error = false;
    std::wstring errorText, folder, name, format;
    float size = 0, bits = 0, channels = 0, rate = 0, frames = 0, length = 0;
};

Shown FromGui(GuiHost const& h) {
    // The brace list fills Shown's members by position, so the pins here must stay in the order of
    // the fields.
    return {h.value<bool>(Gui::kError),     h.value<std::wstring>(Gui::kErrorText), h.value<std::wstring>(Gui::kFolder),
            h.value<std::wstring>(Gui::kName), h.value<std::wstring>(Gui::kFormat),  h.value<float>(Gui::kSize),
            h.value<float>(Gui::kBits),      h.value<float>(Gui::kChannels),        h.value<float>(Gui::kRate),
            h.value<float>(Gui::kFrames),    h.value<float>(Gui::kLength)};
}

template <typename T>
T LastValue(DspHost const& h, int32_t pin) {
    // Takes the last value the DSP part sent on the pin, or the pin type's zero when it sent none.
    // A pin never written then reads as false or an empty string instead of reaching back() on an
    // empty vector.
    std::vector<T> const v = h.values<T>(pin);
    return v.empty() ? gmpi::PinTraits<T>::zero() : v.back();
}

Shown FromDsp(DspHost const& h) {
    // Each number is the last sample of that output's buffer after the latest run.
    auto volts = [&](int32_t pin) { return h.output(pin).back(); };
    return {LastValue<bool>(h, Dsp::kError),        LastValue<std::wstring>(h, Dsp::kErrorText),
            LastValue<std::wstring>(h, Dsp::kFolder), LastValue<std::wstring>(h, Dsp::kName),
            LastValue<std::wstring>(h, Dsp::kFormat), volts(Dsp::kSize),
            volts(Dsp::kBits),                      volts(Dsp::kChannels),
            volts(Dsp::kRate),                      volts(Dsp::kFrames),
            volts(Dsp::kLength)};
}

// Both parts told one name (the DSP part in a block after a first one).
struct Both {
    // The same resolver goes to both parts, so a test can see which of them uses it; the DSP part
    // runs in blocks of 16 samples.
    explicit Both(vok::host::Resolver resolver = {})
        : gui(vokt::Gui(L"VokSampleInfoGui", {.resolver = resolver})),
          dsp(vokt::Dsp(L"VokSampleInfoDsp", {.blockSize = 16, .resolver = resolver})) {
        // One block runs before any name is set, so the DSP part meets its file name in a later
        // block rather than in its first one.
        dsp.run(16);
    }
    // Sets the file name on both parts, then runs one more DSP block so the DSP outputs reflect
    // the new name before FromDsp reads them.
    void name(std::wstring const& n) {
        gui.set(Gui::kFileName, n);
        dsp.set(Dsp::kFileName, n);
        dsp.run(16);
    }
    GuiHost gui;
    DspHost dsp;
};

// Runs soxi with one option on the file and parses its standard output as an integer. A non-zero
// exit is reported but parsing still happens, and std::stoi throws when the output holds no
// number.
int SoxiNumber(std::string const& option, std::string const& path) {
    vokt::CommandResult const r = vokt::run({"soxi", option, path});
    EXPECT_EQ(r.status, 0) << option << " " << path;
    return std::stoi(r.out);
}

TEST(SampleInfo, FactsOfToolFilesAgainstSoxiAndLibsndfile) {
    VOKT_REQUIRE_TOOL("soxi");
    VOKT_REQUIRE_TOOL("sox");
    vokt::TempDir dir;
    struct Case {
        char const* name;
        bool sox;
        int format;
        std::vector<std::string> soxOptions;
        int32_t channels, rate;
        int64_t frames;
        char const* formatName;  // the reader's
    };
    // The cases mix both writers, 16-bit, 24-bit and float data, one and two channels, rates from
    // 8000 to 96000, and a file of only 3 frames.
    Case const cases[] = {
        {"s16.wav", false, SF_FORMAT_WAV | SF_FORMAT_PCM_16, {}, 2, 44100, 44100, nullptr},
        {"s24.wav", true, 0, {"-e", "signed-integer", "-b", "24"}, 1, 48000, 1000, nullptr},
        {"f32.wav", false, SF_FORMAT_WAV | SF_FORMAT_FLOAT, {}, 2, 96000, 777, nullptr},
        {"s16.aiff", true, 0, {"-e", "signed-integer", "-b", "16"}, 1, 22050, 5000, nullptr},
        {"s24.aif", false, SF_FORMAT_AIFF | SF_FORMAT_PCM_24, {}, 2, 8000, 3, nullptr},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::string const path = dir.file(c.name);
        std::vector<float> const signal = vokt::SineSignal(c.frames, c.channels, 100.0, double(c.rate));
        ASSERT_TRUE(c.sox ? vokt::WriteWithSox(path, c.channels, c.rate, signal, c.soxOptions, dir.file("raw"))
                          : vokt::WriteWithSndfile(path, c.format, c.channels, c.rate, signal));
        vokt::SndDecoded const snd = vokt::sndfileRead(path);
        ASSERT_TRUE(snd.opened);
        // soxi's bits, channels, rate and sample count are the reference. libsndfile must agree
        // with soxi on channels, rate and frames before the module is checked against them.
        float const bits = float(SoxiNumber("-b", path));
        float const channels = float(SoxiNumber("-c", path));
        float const rate = float(SoxiNumber("-r", path));
        float const frames = float(SoxiNumber("-s", path));
        EXPECT_EQ(channels, float(snd.info.channels));
        EXPECT_EQ(rate, float(snd.info.samplerate));
        EXPECT_EQ(frames, float(snd.info.frames));
        float const size = float(std::filesystem::file_size(path));
        // Length in milliseconds: for s16.wav, 44100 frames / 44100 Hz × 1000 = 1000.
        float const length = frames / rate * 1000.0f;
        // The ".aif" search matches both ".aif" and ".aiff", so either extension expects the AIFF
        // reader's format name.
        bool const aiff = std::string(c.name).find(".aif") != std::string::npos;
        std::wstring const formatName = vok::WideText(aiff ? vok::AiffFileFormat().GetFormatName()
                                                           : vok::WaveFileFormat().GetFormatName());

        // A fresh pair for each case, so nothing from an earlier file carries over.
        Both both;
        both.name(vokt::Wide(path));
        Shown const g = FromGui(both.gui);
        EXPECT_FALSE(g.error);
        EXPECT_EQ(g.errorText, L"");
        EXPECT_EQ(g.folder, vokt::Wide(dir.str()));
        // name is the file's stem without folder or extension, and folder is the temporary
        // directory itself.
        EXPECT_EQ(g.name, vokt::Wide(std::filesystem::path(path).stem().string()));
        EXPECT_EQ(g.format, formatName);
        EXPECT_EQ(g.size, size);
        EXPECT_EQ(g.bits, bits);
        EXPECT_EQ(g.channels, channels);
        EXPECT_EQ(g.rate, rate);
        EXPECT_EQ(g.frames, frames);
        EXPECT_EQ(g.length, length);

        Shown const d = FromDsp(both.dsp);
        EXPECT_FALSE(d.error);
        EXPECT_EQ(d.errorText, L"");
        EXPECT_EQ(d.folder, g.folder);
        EXPECT_EQ(d.name, g.name);
        EXPECT_EQ(d.format, g.format);
        // The DSP numbers are a tenth of the GUI's: the s16.wav rate of 44100 shows as 4410 volts.
        EXPECT_EQ(d.size, size * 0.1f);
        EXPECT_EQ(d.bits, bits * 0.1f);
        EXPECT_EQ(d.channels, channels * 0.1f);
        EXPECT_EQ(d.rate, rate * 0.1f);
        EXPECT_EQ(d.frames, frames * 0.1f);
        EXPECT_EQ(d.length, length * 0.1f);
    }
    // The first example: 16-bit stereo, 44100 frames at 44100 Hz on the DSP part.
    Both both;
    // Reads s16.wav again with a new pair to pin the tenth scaling to fixed numbers: 16 bits gives
    // 1.6, 2 channels 0.2, and 1000 ms gives 100.
    both.name(vokt::Wide(dir.file("s16.wav")));
    Shown const d = FromDsp(both.dsp);
    EXPECT_FLOAT_EQ(d.bits, 1.6f);
    EXPECT_FLOAT_EQ(d.channels, 0.2f);
    EXPECT_FLOAT_EQ(d.rate, 4410.0f);
    EXPECT_FLOAT_EQ(d.frames, 4410.0f);
    EXPECT_FLOAT_EQ(d.length, 100.0f);
}

TEST(SampleInfo, Errors) {
    vokt::TempDir dir;
    std::string const good = dir.file("good.wav");
    // A mono 16-bit file of 80 frames at 8000 Hz. Later checks expect it as 80 frames on the GUI
    // part and 8 on the DSP part.
    ASSERT_TRUE(vokt::WriteWithSndfile(good, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000, std::vector<float>(80, 0.1f)));
    std::string const four = dir.file("four.wav");
    ASSERT_TRUE(vokt::WriteWithSndfile(four, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 4, 8000, std::vector<float>(80, 0.1f)));
    std::string const wavAsAif = dir.file("wav.aif");
    // WAVE bytes under an AIFF name.
    std::filesystem::copy_file(good, wavAsAif);
    std::string const zeroHz = dir.file("zero.wav");
    // A WAVE image whose third argument, the rate, is 0.
    vokt::writeFile(zeroHz, vokt::simpleWav(1, 1, 0, 16, std::vector<uint8_t>(20, 0)));
    std::string const au = dir.file("sound.au");
    vokt::writeFile(au, vokt::auImage(true, 24, 4, 3, 8000, 1, {0, 1, 0, 2}));
    // The AIFF reader's own message for these WAVE bytes is taken from the reader itself, so the
    // expected text follows that reader. It must not be empty, or the case would check nothing.
    std::string const aiffError = vokt::openImage<vok::AiffFileFormat>(vokt::readFile(wavAsAif)).error;
    ASSERT_FALSE(aiffError.empty());

    struct Case {
        std::string path;
        std::wstring text;
    };
    Case const cases[] = {
        {dir.file("missing.wav"), L"File not found!"},
        {au, L"Unsupported file type."},
        {four, L"Multichannel audio files not supported."},
        {wavAsAif, vokt::Wide(aiffError)},
        {zeroHz, L"WaveFile: Invalid sample rate."},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.path);
        Both both;
        // Each error case follows a good file, so the error must also clear the facts that the
        // good file had set.
        both.name(vokt::Wide(good));
        both.name(vokt::Wide(c.path));
        // Both parts must show the same error text and zeroed facts; on the DSP side the numbers
        // are output voltages.
        for (Shown const& s : {FromGui(both.gui), FromDsp(both.dsp)}) {
            EXPECT_TRUE(s.error);
            EXPECT_EQ(s.errorText, c.text);
            EXPECT_EQ(s.folder, L"");
            EXPECT_EQ(s.name, L"");
            EXPECT_EQ(s.format, L"");
            EXPECT_EQ(s.size, 0.0f);
            EXPECT_EQ(s.bits, 0.0f);
            EXPECT_EQ(s.channels, 0.0f);
            EXPECT_EQ(s.rate, 0.0f);
            EXPECT_EQ(s.frames, 0.0f);
            EXPECT_EQ(s.length, 0.0f);
        }
    }
    // After an error the same name is read again: mended in between, it now shows its facts.
    std::string const later = dir.file("later.wav");
    // later first holds the 0 Hz image, so it fails; good's bytes then replace it under the same
    // name.
    vokt::writeFile(later, vokt::simpleWav(1, 1, 0, 16, std::vector<uint8_t>(20, 0)));
    Both both;
    both.name(vokt::Wide(later));
    EXPECT_TRUE(FromGui(both.gui).error);
    std::filesystem::copy_file(good, later, std::filesystem::copy_options::overwrite_existing);
    // Setting the same name again reads the file again instead of keeping the earlier error.
    both.name(vokt::Wide(later));
    for (Shown const& s : {FromGui(both.gui), FromDsp(both.dsp)}) {
        EXPECT_FALSE(s.error);
        // 80 frames on the GUI part, whose rate reads 8000; the DSP part shows both at a tenth,
        // 800 and 8.
        EXPECT_EQ(s.frames, s.rate == 8000.0f ? 80.0f : 8.0f);
    }
    // The same name again does nothing; an empty name clears the facts and keeps the error pins.
    both.gui.clearTransmits();
    both.gui.set(Gui::kFileName, vokt::Wide(later));
    EXPECT_TRUE(both.gui.transmits().empty());
    // four.wav raises an error; the empty name after it must leave that error showing.
    both.name(vokt::Wide(four));
    both.name(L"");
    for (Shown const& s : {FromGui(both.gui), FromDsp(both.dsp)}) {
        EXPECT_TRUE(s.error);
        EXPECT_EQ(s.errorText, L"Multichannel audio files not supported.");
    }
    // After a good file, the empty name clears the facts and raises no error.
    both.name(vokt::Wide(good));
    both.name(L"");
    for (Shown const& s : {FromGui(both.gui), FromDsp(both.dsp)}) {
        EXPECT_FALSE(s.error);
        EXPECT_EQ(s.name, L"");
        EXPECT_EQ(s.frames, 0.0f);
    }
}

TEST(SampleInfo, OnlyTheDspPartResolvesNamesThroughTheHost) {
    vokt::TempDir dir;
    std::string const path = dir.file("tone.wav");
    ASSERT_TRUE(vokt::WriteWithSndfile(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000, std::vector<float>(80, 0.1f)));
    // The resolver maps only "tone" to the written file; any other name resolves to nothing.
    Both both([&](std::wstring const& name) -> std::optional<std::wstring> {
        if (name == L"tone") return vokt::Wide(path);
        return std::nullopt;
    });
    both.name(L"tone");
    // The GUI part looks for "tone" as given and does not find it.
    EXPECT_EQ(FromGui(both.gui).errorText, L"File not found!");
    Shown const d = FromDsp(both.dsp);
    EXPECT_FALSE(d.error);
    // The DSP part keeps the given name and shows the file's 80 frames, scaled to 8.
    EXPECT_EQ(d.name, L"tone");
    EXPECT_FLOAT_EQ(d.frames, 8.0f);
}

}  // namespace
