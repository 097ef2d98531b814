// GUI pitch, note and note-name conversions: the closed forms over the audible range, notes
// against python3's rounding on a dense sweep, the names against a python3 generator, the worked
// values, and the busy flag under a host that reports every write back.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "modules/conversion/gui_pitch_conversions.h"
#include "support/hosts.h"
#include "support/support.h"

namespace {

using vok::host::GuiHost;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

using HzToFloat = SemGuiHzToFloat;  // Hz, Mode, Volts
using FloatToHz = SemGuiFloatToHz;  // Volts, Mode, Hz
using HzToNote = SemGuiHzToNote;    // Hz, Note
using NoteToHz = SemGuiNoteToHz;    // Note, Hz
using NoteToName = SemGuiNoteToName;  // Note, Name
using NameToNote = SemGuiNameToNote;  // Name, Note

// Distance in units in the last place between two finite floats.
int64_t ulps(float a, float b) {
    // Maps a float's sign-magnitude bits onto a signed integer line where neighbouring floats
    // differ by one: 1.0f (0x3F800000) and the next float up (0x3F800001) give 1065353216 and
    // 1065353217, and -0 and +0 both give 0.
    auto ordered = [](float f) {
        int32_t i;
        std::memcpy(&i, &f, 4);
        return i < 0 ? -int64_t(i & 0x7FFFFFFF) : int64_t(i);
    };
    // The mapped values are held in int64, so a difference across zero, up to about 2^32, cannot
    // overflow before llabs.
    return std::llabs(ordered(a) - ordered(b));
}

TEST(GuiPitch, VoltsAndHzFollowTheClosedForms) {
    auto toVolts = vokt::Gui(L"VokConvertGuiHzToFloat");
    // Log steps of 1e-4 over ln(20000/20) ≈ 6.908 give about 69,000 frequencies, each an equal
    // ratio apart.
    for (double lnHz = std::log(20.0); lnHz <= std::log(20000.0); lnHz += 1e-4) {
        // The reference is computed in double from the same single-precision Hz the module
        // receives, so only the module's own arithmetic can account for the allowed 4 ulps.
        float const hz = float(std::exp(lnHz));
        toVolts.set(HzToFloat::kHz, hz);
        // 440 Hz gives 5 V and each doubling adds one volt: 880 Hz gives 6 V.
        double const want = 5.0 + std::log2(double(hz) / 440.0);
        ASSERT_LE(ulps(toVolts.value<float>(HzToFloat::kVolts), float(want)), 4) << hz << " Hz";
    }
    auto toHz = vokt::Gui(L"VokConvertGuiFloatToHz");
    for (double v = -20.0; v <= 20.0; v += 1e-3) {
        float const volts = float(v);
        toHz.set(FloatToHz::kVolts, volts);
        double const want = 440.0 * std::exp2(double(volts) - 5.0);
        ASSERT_LE(ulps(toHz.value<float>(FloatToHz::kHz), float(want)), 4) << volts << " V";
    }
}

TEST(GuiPitch, WorkedValues) {
    auto toHz = vokt::Gui(L"VokConvertGuiFloatToHz");
    struct Case {
        float volts;
        float hz;
    };
    // 20 V gives 440 * 2^(20-5) = 440 * 32768; the 25 V case expects the same Hz, and -30 V
    // expects the same as -20 V, so volts are held to ±20 on this side only.
    float const hzOf20 = 440.0f * 32768.0f;  // 14,417,920
    for (Case c : {Case{5, 440}, Case{6, 880}, Case{0, 13.75f}, Case{20, hzOf20}, Case{25, hzOf20},
                   Case{-30, float(440.0 * std::exp2(-25.0))}, Case{-20, float(440.0 * std::exp2(-25.0))}}) {
        toHz.set(FloatToHz::kVolts, c.volts);
        EXPECT_EQ(toHz.value<float>(FloatToHz::kHz), c.hz) << c.volts;
    }
    auto toVolts = vokt::Gui(L"VokConvertGuiHzToFloat");
    // Zero, negative, -inf and even 1e-7 Hz all give 0 V, although the formula would put 1e-7 Hz
    // near 5 + log2(1e-7/440) ≈ -27.
    for (Case c : {Case{5, 440}, Case{4, 220}, Case{0, 0}, Case{0, -5}, Case{0, 1e-7f}, Case{0, -kInf}}) {
        // 123 Hz gives a nonzero volt value first, so a 0 read after the next set must have been
        // written by that set and not left from the case before.
        toVolts.set(HzToFloat::kHz, 123.0f);
        toVolts.set(HzToFloat::kHz, c.hz);
        EXPECT_EQ(toVolts.value<float>(HzToFloat::kVolts), c.volts) << c.hz;
    }
    // No clamp on this side.
    toVolts.set(HzToFloat::kHz, 20000.0f);
    // 5 + log2(20000/440) = 5 + 5.50635.
    EXPECT_NEAR(toVolts.value<float>(HzToFloat::kVolts), 10.50635f, 1e-4f);
    toVolts.set(HzToFloat::kHz, kInf);
    EXPECT_EQ(toVolts.value<float>(HzToFloat::kVolts), kInf);
    toVolts.set(HzToFloat::kHz, kNaN);
    EXPECT_TRUE(std::isnan(toVolts.value<float>(HzToFloat::kVolts)));
    toHz.set(FloatToHz::kVolts, kNaN);
    EXPECT_TRUE(std::isnan(toHz.value<float>(FloatToHz::kHz)));
}

// Mode 1 is linear, both ways; a change of Mode recomputes from the module's first pin.
TEST(GuiPitch, ModeIsLinearAndRecomputesFromTheFirstPin) {
    auto toVolts = vokt::Gui(L"VokConvertGuiHzToFloat");
    toVolts.set(HzToFloat::kHz, 2500.0f);
    // 5 + log2(2500/440) = 5 + 2.506.
    EXPECT_NEAR(toVolts.value<float>(HzToFloat::kVolts), 7.506f, 1e-3f);
    toVolts.set(HzToFloat::kMode, 1);
    // In Mode 1 the value is Hz / 1000: 2500 Hz gives 2.5 V.
    EXPECT_EQ(toVolts.value<float>(HzToFloat::kVolts), 2.5f);
    toVolts.set(HzToFloat::kVolts, 3.0f);
    // The converter also writes back to Hz: 3 V gives 3000 Hz in linear mode.
    EXPECT_EQ(toVolts.value<float>(HzToFloat::kHz), 3000.0f);
    toVolts.set(HzToFloat::kMode, 0);  // Volts from Hz again
    // 3000 Hz from the last step now gives 5 + log2(3000/440) ≈ 7.769 V.
    EXPECT_NEAR(toVolts.value<float>(HzToFloat::kVolts), 7.7694f, 1e-3f);

    auto toHz = vokt::Gui(L"VokConvertGuiFloatToHz");
    toHz.set(FloatToHz::kVolts, 6.0f);
    EXPECT_EQ(toHz.value<float>(FloatToHz::kHz), 880.0f);
    toHz.set(FloatToHz::kMode, 1);  // Hz from Volts
    EXPECT_EQ(toHz.value<float>(FloatToHz::kHz), 6000.0f);
    toHz.set(FloatToHz::kMode, 7);
    // Mode 7 gives the exponential answer again, the same as Mode 0.
    EXPECT_EQ(toHz.value<float>(FloatToHz::kHz), 880.0f);
}

// Notes from a dense logarithmic sweep of the table's range against python3's half-to-even
// rounding of the double formula, leaving out frequencies within 1e-5 semitone of a half-way
// point. The judge makes the sweep (single-precision frequencies, written to round-trip).
TEST(GuiPitch, NotesMatchPythonRounding) {
    VOKT_REQUIRE_TOOL(vokt::kPython);
    // The script runs from note 0 (8.176 Hz) to note 127 (12543.855 Hz). It rounds each frequency
    // to single precision, and %.9g prints it so that strtof reads back the same float. round()
    // rounds halves to even.
    char const* const judge = R"(
import math, struct
f32 = lambda x: struct.unpack('f', struct.pack('f', x))[0]
l, end = math.log(8.176), math.log(12543.855)
while l <= end:
    hz = f32(math.exp(l))
    s = 12 * math.log2(hz / 440)
    near_half = abs(s - math.floor(s) - 0.5) < 1e-5
    print('%.9g %s' % (hz, '-' if near_half else round(s) + 69))
    l += 5e-5
)";
    vokt::CommandResult result = vokt::run({vokt::kPython, "-c", judge});
    ASSERT_EQ(result.status, 0);
    auto host = vokt::Gui(L"VokConvertGuiHzToNote");
    std::istringstream answers(result.out);
    std::string hzText, want;
    size_t asked = 0, compared = 0;
    // Each line is a frequency and either the expected note or '-' for a frequency too close to a
    // half-way point.
    while (answers >> hzText >> want) {
        ++asked;
        if (want == "-") continue;
        float const hz = std::strtof(hzText.c_str(), nullptr);
        host.set(HzToNote::kHz, hz);
        ASSERT_EQ(host.value<int32_t>(HzToNote::kNote), std::stoi(want)) << hzText << " Hz";
        ++compared;
    }
    // ln(12543.855/8.176)/5e-5 is about 146,700 lines; the second check stops a judge that skips
    // nearly every line from passing.
    EXPECT_GT(asked, 140000u);
    EXPECT_GT(compared, asked * 9 / 10);
}

TEST(GuiPitch, NoteWorkedValues) {
    auto toNote = vokt::Gui(L"VokConvertGuiHzToNote");
    struct Case {
        float hz;
        int32_t note;
    };
    // 12 * log2(452/440) ≈ 0.466 rounds to 69, while 454 Hz gives ≈ 0.542 and rounds to 70. 1 Hz
    // (≈ -36.4) and 20000 Hz (≈ 135.1) are held to 0 and 127.
    for (Case c : {Case{440, 69}, Case{261.63f, 60}, Case{1, 0}, Case{20000, 127}, Case{452, 69}, Case{454, 70},
                   Case{kInf, 127}, Case{-kInf, 0}, Case{-3, 0}, Case{3e38f, 127}}) {
        toNote.set(HzToNote::kHz, c.hz);
        EXPECT_EQ(toNote.value<int32_t>(HzToNote::kNote), c.note) << c.hz;
    }
    // NaN has no note: Note stays, nothing is sent.
    toNote.clearTransmits();
    toNote.set(HzToNote::kHz, kNaN);
    EXPECT_TRUE(toNote.transmits().empty());

    auto toHz = vokt::Gui(L"VokConvertGuiNoteToHz");
    toHz.set(NoteToHz::kNote, 127);
    float const hzOf127 = toHz.value<float>(NoteToHz::kHz);
    // 440 * 2^(58/12) for note 127, and 440 * 2^(-69/12) for note 0 on the next lines.
    EXPECT_NEAR(hzOf127, 12543.85f, 0.01f);
    toHz.set(NoteToHz::kNote, 0);
    float const hzOf0 = toHz.value<float>(NoteToHz::kHz);
    EXPECT_NEAR(hzOf0, 8.176f, 0.001f);
    toHz.set(NoteToHz::kNote, 69);
    EXPECT_EQ(toHz.value<float>(NoteToHz::kHz), 440.0f);
    toHz.set(NoteToHz::kNote, 60);
    EXPECT_NEAR(toHz.value<float>(NoteToHz::kHz), 261.63f, 0.005f);
    // Out-of-range notes are held to 0..127, so they give exactly the end frequencies read above.
    toHz.set(NoteToHz::kNote, 200);
    EXPECT_EQ(toHz.value<float>(NoteToHz::kHz), hzOf127);
    toHz.set(NoteToHz::kNote, INT_MIN);
    EXPECT_EQ(toHz.value<float>(NoteToHz::kHz), hzOf0);
    // The Note pin keeps what the host set.
    auto keeps = vokt::Gui(L"VokConvertGuiNoteToHz");
    keeps.set(NoteToHz::kNote, 200);
    EXPECT_TRUE(keeps.transmits(NoteToHz::kNote).empty());
    EXPECT_EQ(keeps.value<int32_t>(NoteToHz::kNote), 200);
    keeps.set(NoteToHz::kNote, -5);
    EXPECT_TRUE(keeps.transmits(NoteToHz::kNote).empty());
}

// The 128 names against a python3 generator (sharps, octave n // 12 - 1), in both forms.
TEST(NoteNames, MatchPython) {
    VOKT_REQUIRE_TOOL(vokt::kPython);
    vokt::CommandResult result = vokt::run(
        {vokt::kPython, "-c",
         "names = ['C','C#','D','D#','E','F','F#','G','G#','A','A#','B']\n"
         "for n in range(128): print(names[n % 12] + str(n // 12 - 1))\n"});
    ASSERT_EQ(result.status, 0);
    std::istringstream lines(result.out);
    std::string want;
    for (int32_t n = 0; n < vok::NoteNames::kCount; ++n) {
        ASSERT_TRUE(lines >> want);
        EXPECT_EQ(std::string(vok::NoteNames::narrow[size_t(n)]), want) << n;
        EXPECT_EQ(std::wstring(vok::NoteNames::wide[size_t(n)]), std::wstring(want.begin(), want.end())) << n;
        // Each name must be NUL-terminated right after its text, so data() can be passed as a C
        // string.
        EXPECT_EQ(vok::NoteNames::narrow[size_t(n)].data()[want.size()], '\0');
        EXPECT_EQ(vok::NoteNames::wide[size_t(n)].data()[want.size()], L'\0');
    }
    // The generator prints 128 lines, so no line left over means kCount is 128.
    EXPECT_FALSE(lines >> want);
    // Indexing and comparing inside static_assert needs the tables to be constant expressions.
    static_assert(vok::NoteNames::narrow[60] == "C4" && vok::NoteNames::wide[127] == L"G9", "made at compile time");
}

TEST(NoteNames, EveryNameIsFoundInEitherCaseAndNothingElse) {
    for (int32_t n = 0; n < vok::NoteNames::kCount; ++n) {
        std::wstring name(vok::NoteNames::wide[size_t(n)]);
        EXPECT_EQ(vok::NoteNames::Find(name), n);
        // towlower changes only the letter; '#', '-' and digits stay as they are.
        for (wchar_t& c : name) c = wchar_t(std::towlower(c));
        EXPECT_EQ(vok::NoteNames::Find(name), n);
    }
    // The rejected names include flats, names past G9 such as A9 (129) and C#10, spaces at either
    // end, C-0, H, and a trailing combining accent.
    for (wchar_t const* other : {L"Db4", L"db4", L"b9", L"A9", L"C#10", L"", L" C4", L"C4 ", L"C-0", L"H4", L"c4\u0301"})
        EXPECT_EQ(vok::NoteNames::Find(other), -1);
    EXPECT_EQ(vok::NoteNames::Find(std::wstring(L"C4\0x", 4)), -1);  // the whole text, not up to a NUL
}

TEST(GuiNoteName, BothWays) {
    auto toName = vokt::Gui(L"VokConvertGuiNoteToName");
    struct Case {
        int32_t note;
        wchar_t const* name;
    };
    // Notes outside 0..127 are held to the end names.
    for (Case c : {Case{60, L"C4"}, Case{61, L"C#4"}, Case{0, L"C-1"}, Case{127, L"G9"}, Case{-1, L"C-1"},
                   Case{128, L"G9"}, Case{INT_MIN, L"C-1"}, Case{INT_MAX, L"G9"}}) {
        toName.set(NoteToName::kNote, c.note);
        EXPECT_EQ(toName.value<std::wstring>(NoteToName::kName), c.name) << c.note;
    }
    auto toNote = vokt::Gui(L"VokConvertGuiNameToNote");
    toNote.set(NameToNote::kName, L"C#4");
    EXPECT_EQ(toNote.value<int32_t>(NameToNote::kNote), 61);
    // A in octave -1 is 9 semitones above note 0.
    toNote.set(NameToNote::kName, L"a-1");
    EXPECT_EQ(toNote.value<int32_t>(NameToNote::kNote), 9);
    toNote.set(NameToNote::kName, L"c#4");
    EXPECT_EQ(toNote.value<int32_t>(NameToNote::kNote), 61);
    toNote.clearTransmits();
    // Unknown names change nothing, and setting the name of the note already held writes nothing
    // either.
    for (wchar_t const* ignored : {L"b9", L"Db4", L"A9", L"", L" C#4", L"C#4 "}) toNote.set(NameToNote::kName, ignored);
    toNote.set(NameToNote::kName, L"C#4");  // the note already held
    EXPECT_TRUE(toNote.transmits().empty());
    // Note keeps what the host set.
    toNote.set(NameToNote::kNote, 200);
    // Note 200 is shown as G9, but the Note pin itself is not rewritten.
    EXPECT_EQ(toNote.transmitted<std::wstring>(NameToNote::kName), std::vector<std::wstring>{L"G9"});
    EXPECT_TRUE(toNote.transmits(NameToNote::kNote).empty());
}

// A report of the module's own write changes nothing: the same values go out with and without an
// echoing host, and the input the host set is never rewritten.
TEST(GuiPitch, TheEchoOfAWriteIsIgnored) {
    // Only one field of a step is used: text if it is not null, otherwise number for a float pin
    // and integer for any other pin.
    struct Step {
        int32_t pin;
        float number;
        int32_t integer;
        wchar_t const* text;
    };
    struct Case {
        wchar_t const* id;
        std::vector<Step> steps;
    };
    std::vector<Case> const cases = {
        {L"VokConvertGuiHzToFloat", {{0, 261.63f, 0, nullptr}, {1, 0, 1, nullptr}, {2, 4.4f, 0, nullptr}, {0, kNaN, 0, nullptr}}},
        {L"VokConvertGuiFloatToHz", {{0, 2.6f, 0, nullptr}, {2, 1234.5f, 0, nullptr}, {0, kNaN, 0, nullptr}}},
        {L"VokConvertGuiHzToNote", {{0, 452.0f, 0, nullptr}, {1, 0, 200, nullptr}, {0, kNaN, 0, nullptr}}},
        {L"VokConvertGuiNoteToHz", {{0, 0, -5, nullptr}, {1, 454.0f, 0, nullptr}, {1, kNaN, 0, nullptr}}},
        {L"VokConvertGuiNoteToName", {{0, 0, 300, nullptr}, {1, 0, 0, L"a#3"}}},
        {L"VokConvertGuiNameToNote", {{0, 0, 0, L"d4"}, {1, 0, -3, nullptr}}},
    };
    for (Case const& c : cases) {
        std::vector<std::vector<vok::host::Transmit>> sent;
        // Each case runs once under a plain host and once under an echoing host, and the two write
        // logs must match.
        for (bool echo : {false, true}) {
            auto host = vokt::Gui(c.id, {.echo = echo});
            ASSERT_TRUE(host.ok());
            // The pin's data type comes from the module itself, so a step can pick the right kind
            // of value without each case naming it.
            auto* ui = dynamic_cast<MpGuiBase*>(host.part());
            for (Step const& s : c.steps) {
                gmpi::PinInfo info{};
                ASSERT_EQ(ui->getPinInfo(s.pin, &info), gmpi::MP_OK);
                if (s.text != nullptr) {
                    host.set(s.pin, s.text);
                } else if (info.datatype == gmpi::MP_FLOAT32) {
                    host.set(s.pin, s.number);
                } else {
                    host.set(s.pin, s.integer);
                }
            }
            EXPECT_TRUE(host.errors().empty());
            sent.push_back(host.transmits());
        }
        ASSERT_EQ(sent[0].size(), sent[1].size()) << std::string(c.id, c.id + std::wcslen(c.id));
        for (size_t i = 0; i < sent[0].size(); ++i) {
            EXPECT_EQ(sent[0][i].pin, sent[1][i].pin);
            // Bytes are compared rather than values, so NaN writes match each other, which float
            // equality would not allow.
            EXPECT_EQ(sent[0][i].bytes, sent[1][i].bytes);
        }
    }
}

}  // namespace
