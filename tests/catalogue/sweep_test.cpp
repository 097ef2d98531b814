// Every registration of the bundle, driven by its host with the worst values a patch can send:
// each part is made through the factory, run at its defaults, then every input pin in turn gets
// NaN, infinities, huge and zero floats, the int limits, empty, very long and non-ASCII texts,
// empty, short and forged blobs, and MIDI inputs a random byte stream. Nothing may crash, trip a
// sanitizer, hang, or make a protocol error; failures name the identifier and the pin.
//
// A DSP part's audio outputs must be finite for finite inputs: at its defaults, with a finite
// signal on every audio input, and again after each pin's hostile values once that pin is back
// at its default and the part has had a moment to settle (a NaN that reached a filter's memory
// must not stay there). A graphics part is drawn at 0 x 0, 1 x 1 and 4000 x 30 on the recording
// context, and once, with its pins at their hostile values, into pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "platform/gmpi/factory.h"
#include "platform/gmpi/graphics_plugin.h"
#include "platform/gmpi/plugin.h"
#include "platform/gmpi/user_interface.h"
#include "platform/host/dsp_host.h"
#include "platform/host/gfx_host.h"
#include "platform/host/gui_host.h"
#include "support/hosts.h"
#include "support/renderer.h"

namespace {

using vok::host::Bytes;
using Clock = std::chrono::steady_clock;

// A part that takes longer than this over its whole sweep counts as hung (generous: the
// sanitizer build runs many times slower).
constexpr auto kBound = std::chrono::seconds(60);

struct Entry {
    int32_t kind;
    std::wstring id;
};

// Test names and failure messages show the identifier, not the object's bytes.
void PrintTo(Entry const& entry, std::ostream* os) {
    *os << std::string(entry.id.begin(), entry.id.end()) << " (kind " << entry.kind << ")";
}

std::vector<Entry> registrations() {
    std::vector<Entry> found;
    for (vok::host::Registration const& r : vok::host::ListRegistrations(&MP_GetFactory)) found.push_back({r.kind, r.id});
    return found;
}

Bytes floatBytes(float v) { return vok::host::EncodeValue(v); }
Bytes intBytes(int32_t v) { return vok::host::EncodeValue(v); }

Bytes wordsLE(std::vector<uint32_t> const& words) {
    Bytes out;
    for (uint32_t w : words)
        for (int k = 0; k < 4; ++k) out.push_back(uint8_t(w >> (8 * k)));
    return out;
}

uint32_t tag(char const (&t)[5]) {
    return uint32_t(uint8_t(t[0])) | uint32_t(uint8_t(t[1])) << 8 | uint32_t(uint8_t(t[2])) << 16 |
           uint32_t(uint8_t(t[3])) << 24;
}

std::vector<float> const& hostileFloats() {
    static std::vector<float> const values = {std::numeric_limits<float>::quiet_NaN(),
                                              std::numeric_limits<float>::infinity(),
                                              -std::numeric_limits<float>::infinity(),
                                              1e30f,
                                              -1e30f,
                                              0.0f};
    return values;
}

// The hostile values of a value pin's data type, as they travel.
std::vector<Bytes> hostileValues(int32_t datatype) {
    std::vector<Bytes> values;
    switch (datatype) {
        case gmpi::MP_FLOAT32:
            for (float v : hostileFloats()) values.push_back(floatBytes(v));
            break;
        case gmpi::MP_ENUM:
        case gmpi::MP_INT32:
            for (int32_t v : {INT_MIN, INT_MAX, -1, 0}) values.push_back(intBytes(v));
            break;
        case gmpi::MP_BOOL: values = {Bytes{1}, Bytes{0xFF}, Bytes{0}}; break;
        case gmpi::MP_STRING: {
            values.push_back({});
            values.push_back(vok::host::EncodeValue(std::wstring(16384, L'x')));  // 64 KiB
            std::wstring odd;
            for (wchar_t c : {L'\x80', L'\xE9', L'\xFF', wchar_t(0x20AC), wchar_t(0xD800), wchar_t(0x1F600),
                              wchar_t(0x110000), L'\0', L'a'})
                odd.push_back(c);
            values.push_back(vok::host::EncodeValue(odd));
            break;
        }
        case gmpi::MP_BLOB: {
            values.push_back({});
            values.push_back({0x41, 0x52, 0x41});
            // Valid headers with forged counts.
            values.push_back(wordsLE({tag("ARAY"), 8, 1, 0x7FFFFFFF}));
            values.push_back(wordsLE({tag("ARAY"), 8, 4, 3, 0x7FFFFFF0}));
            values.push_back(wordsLE({tag("VALE"), 8, 4, 0x7FFFFFFF}));
            for (char const* t : {"CRVE", "WAVE", "WSHP"}) {
                char name[5] = {t[0], t[1], t[2], t[3], 0};
                values.push_back(wordsLE({tag(name), 8, 0x7FFFFFFF}));
                values.push_back(wordsLE({tag(name), 8, 0xFFFFFFFF, 0}));
            }
            values.push_back({});
            break;
        }
        default: break;
    }
    return values;
}

// Bytes of a random stream: running status, truncated messages, system exclusive.
std::vector<Bytes> midiStream(uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<Bytes> messages;
    for (int i = 0; i < 60; ++i) {
        Bytes m;
        int const length = int(random() % 5);
        for (int k = 0; k < length; ++k) m.push_back(uint8_t(random()));
        if (m.empty()) m.push_back(0xF8);
        messages.push_back(m);
    }
    messages.push_back({0x90, 0x3C, 0x64});
    messages.push_back({0x3E, 0x64});  // running status
    messages.push_back({0x80});        // truncated
    messages.push_back({0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7});
    return messages;
}

std::string pinText(int32_t pin) { return "pin " + std::to_string(pin); }

// The value an input holds before the host gives it one (what the host starts every pin at).
Bytes defaultValue(int32_t datatype) {
    switch (datatype) {
        case gmpi::MP_ENUM:
        case gmpi::MP_FLOAT32:
        case gmpi::MP_INT32: return Bytes(4, 0);
        case gmpi::MP_BOOL: return Bytes{0};
        default: return {};
    }
}

// The finite signal an audio input streams while it is not the pin under test: a sine of 4 V at
// a little over 200 Hz, a different one per pin.
float finiteSignal(int32_t pin, int64_t t) { return 0.4f * std::sin(0.03f * float(pin + 1) * float(t % 100000)); }

// Frames a part may take to settle once a pin is back at its default, then the frames that must
// be finite.
constexpr int64_t kSettle = 4410;
constexpr int64_t kJudged = 1024;

// Parts whose outputs are not finite for some finite inputs by their definition: the audio-rate
// maths follows the C library without a guard, and the finite test signal (a sine around 0)
// meets their poles and domain edges.
struct Exemption {
    wchar_t const* id;
    char const* reason;
};
constexpr Exemption kNonFiniteByDefinition[] = {
    {L"VokMathDivideAudio", "b = 0 gives an infinity, 0 / 0 NaN"},
    {L"VokMathPowAudio", "a negative base to a fractional power is NaN; overflow is an infinity"},
    {L"VokMathLogAudio", "log 0 is -inf, the log of a negative number NaN"},
    {L"VokMathSqrtAudio", "the root of a negative number is NaN"},
};

bool finiteByDefinition(std::wstring const& id) {
    for (Exemption const& e : kNonFiniteByDefinition)
        if (id == e.id) return false;
    return true;
}

// Every audio output finite from frame `from` on; a failure names the output, the frame and the
// value, under the caller's trace (the identifier and the pin). False after a failure.
bool expectFinite(vok::host::DspHost const& host, std::vector<int32_t> const& outputs, int64_t from,
                  char const* when) {
    for (int32_t out : outputs) {
        std::vector<float> const& samples = host.output(out);
        for (size_t i = size_t(std::max<int64_t>(from, 0)); i < samples.size(); ++i) {
            if (!std::isfinite(samples[i])) {
                ADD_FAILURE() << "output pin " << out << " is " << samples[i] << " at frame " << i << " " << when;
                return false;
            }
        }
    }
    return true;
}

void sweepDsp(std::wstring const& id) {
    // Unwritten output samples read 0 here: this sweep judges what the part writes.
    auto host = vokt::Dsp(id, {.sampleRate = 44100.0f, .blockSize = 64, .unwrittenOutput = 0.0f});
    if (!host.ok()) return;  // the strict host reports why
    auto* plugin = gmpi::QueryInterfaceAs<gmpi::IMpPlugin>(host.part(), gmpi::MP_IID_AUDIO_PLUGIN);
    ASSERT_NE(plugin, nullptr);
    host.part()->release();
    Clock::time_point const start = Clock::now();

    std::vector<std::pair<int32_t, gmpi::PinInfo>> inputs;
    std::vector<int32_t> audioIns, audioOuts;
    for (int32_t pin = 0; pin < plugin->getPinSlots(); ++pin) {
        gmpi::PinInfo info{};
        if (plugin->getPinInfo(pin, &info) != gmpi::MP_OK) continue;
        if (info.direction == gmpi::MP_IN) inputs.push_back({pin, info});
        if (info.datatype == gmpi::MP_AUDIO) (info.direction == gmpi::MP_IN ? audioIns : audioOuts).push_back(pin);
    }
    auto streamFinite = [&](int32_t pin) { host.streamAudio(pin, [pin](int64_t t) { return finiteSignal(pin, t); }); };

    // Defaults, then a finite signal on every audio input.
    host.run(11025);
    for (int32_t pin : audioIns) streamFinite(pin);
    host.run(kSettle);
    // Only the first pin that leaves an output non-finite is named: the ones after it inherit it.
    bool finite = finiteByDefinition(id);
    if (finite) finite = expectFinite(host, audioOuts, 0, "at the defaults");

    std::mt19937 random(7);
    for (auto const& [pin, info] : inputs) {
        SCOPED_TRACE(pinText(pin));
        if (info.datatype == gmpi::MP_AUDIO) {
            for (float v : hostileFloats()) {
                host.setAudio(pin, v);
                host.run(300);
            }
            std::vector<float> noise(4000);
            for (float& x : noise) x = float(int32_t(random() % 2001) - 1000) / 1000.0f;
            noise[17] = std::numeric_limits<float>::quiet_NaN();
            noise[90] = std::numeric_limits<float>::infinity();
            noise[91] = 1e30f;
            host.streamAudio(pin, noise);
            host.run(4000);
            streamFinite(pin);
        } else if (info.datatype == gmpi::MP_MIDI) {
            int64_t at = host.now();
            for (Bytes const& m : midiStream(uint32_t(pin))) host.midi(pin, m, at++);
            host.run(600);
        } else {
            for (Bytes const& v : hostileValues(info.datatype)) {
                host.setRaw(pin, v);
                host.run(200);
            }
            host.setRaw(pin, defaultValue(info.datatype));
        }
        host.run(kSettle);
        int64_t const judged = host.now();
        host.run(kJudged);
        if (finite) finite = expectFinite(host, audioOuts, judged, "once the pin is back at its default");
        ASSERT_LT(Clock::now() - start, kBound) << "hung";
    }
    host.run(4410);
    EXPECT_LT(Clock::now() - start, kBound) << "hung";
}

void sweepGui(std::wstring const& id, bool echo) {
    auto host = vokt::Gui(id, {.echo = echo});
    if (!host.ok()) return;
    auto* ui = gmpi::QueryInterfaceAs<gmpi::IMpUserInterface>(host.part(), gmpi::MP_IID_GUI_PLUGIN);
    ASSERT_NE(ui, nullptr);
    host.part()->release();
    Clock::time_point const start = Clock::now();
    host.initialize();
    for (int32_t pin = 0; pin < ui->getPinSlots(); ++pin) {
        gmpi::PinInfo info{};
        if (ui->getPinInfo(pin, &info) != gmpi::MP_OK) continue;
        SCOPED_TRACE(pinText(pin));
        for (Bytes const& v : hostileValues(info.datatype)) host.setRaw(pin, v);
        ASSERT_LT(Clock::now() - start, kBound) << "hung";
    }
    host.initialize();
}

// A graphics part: hostile pins, drawn at 0 x 0, 1 x 1 and 4000 x 30, pointer events inside,
// outside and at non-finite points, its menu and tooltip, and an entry box completed.
void sweepGfx(std::wstring const& id) {
    auto host = vokt::Gfx(id, {.echo = true});
    if (!host.ok()) return;
    auto* ui = gmpi::QueryInterfaceAs<gmpi_gui::IMpGraphics>(host.part(), gmpi::MP_IID_GRAPHICS_PLUGIN);
    ASSERT_NE(ui, nullptr);
    host.part()->release();
    Clock::time_point const start = Clock::now();
    host.initialize();
    float const nan = std::numeric_limits<float>::quiet_NaN();
    auto exercise = [&](float w, float h) {
        host.measure(w, h);
        host.arrange(w, h);
        host.render();
        for (auto [x, y] : {std::pair{w / 2, h / 2}, std::pair{-5.0f, -5.0f}, std::pair{w + 10, h + 10},
                            std::pair{nan, nan}, std::pair{1e30f, -1e30f}}) {
            host.press(x, y);
            host.move(x + 3, y + 3);
            host.release(x + 3, y + 3);
        }
        host.menu(w / 2, h / 2);
        host.toolTip(w / 2, h / 2);
        if (!host.entryBoxes().empty()) host.completeEntry(0, "12.5");
        host.render();
    };
    for (auto [w, h] : {std::pair{0.0f, 0.0f}, std::pair{1.0f, 1.0f}, std::pair{4000.0f, 30.0f}}) exercise(w, h);
    for (int32_t pin = 0; pin < ui->getPinSlots(); ++pin) {
        gmpi::PinInfo info{};
        if (ui->getPinInfo(pin, &info) != gmpi::MP_OK) continue;
        SCOPED_TRACE(pinText(pin));
        for (Bytes const& v : hostileValues(info.datatype)) {
            host.setRaw(pin, v);
            host.render();
        }
        exercise(120.0f, 40.0f);
        ASSERT_LT(Clock::now() - start, kBound) << "hung";
    }
    // Into pixels, with every pin at the last of its hostile values.
    host.arrange(200.0f, 60.0f);
    vokt::Image const image = vokt::Render(host.render());
    EXPECT_EQ(image.width, 200);
    EXPECT_EQ(image.height, 60);
}

class Sweep : public testing::TestWithParam<Entry> {};

TEST_P(Sweep, SurvivesHostilePins) {
    Entry const& entry = GetParam();
    switch (entry.kind) {
        case gmpi::MP_KIND_DSP: sweepDsp(entry.id); break;
        case gmpi::MP_KIND_GUI:
            sweepGui(entry.id, false);
            sweepGui(entry.id, true);
            break;
        case gmpi::MP_KIND_GRAPHICS: sweepGfx(entry.id); break;
        default: break;
    }
}

std::string nameOf(testing::TestParamInfo<Entry> const& info) {
    std::string name(info.param.id.begin(), info.param.id.end());
    return name + "_kind" + std::to_string(info.param.kind);
}

INSTANTIATE_TEST_SUITE_P(Bundle, Sweep, testing::ValuesIn(registrations()), nameOf);

}  // namespace
