// No hanging notes: every MIDI module gets seeded random streams over several channels and all
// notes, balanced per (channel, note), with repeated note-ons and velocity-0 note-offs, and random
// setting changes between (and at the same sample as) the messages. A receiver model counts
// note-ons minus note-offs per output and (channel, note); once every note is released, hold is
// off, the screen keys are up and the clock is low, nothing may still sound.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "midi_kit.h"
#include "modules/midi/midi_arpeggiator.h"
#include "modules/midi/midi_chords.h"
#include "modules/midi/midi_filter.h"
#include "modules/midi/midi_keyboard.h"
#include "modules/midi/midi_tuner.h"
#include "platform/gmpi/factory.h"
#include "support/hosts.h"

namespace {

using namespace vokt::midi;
using vok::host::DspHost;
using Random = std::mt19937;
using HostPtr = std::unique_ptr<DspHost>;

HostPtr Make(wchar_t const* id, vok::host::DspHostOptions options = {}) {
    return std::make_unique<DspHost>(MP_GetFactory, id, options);
}

int Pick(Random& r, int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(r); }
bool Chance(Random& r, int percent) { return Pick(r, 0, 99) < percent; }

// A channel pin value: mostly -1 .. 15, now and then one no list offers.
int ChannelPin(Random& r) {
    static int const kOdd[] = {-5, 16, 99, INT_MIN, INT_MAX};
    return Chance(r, 90) ? Pick(r, -1, 15) : kOdd[Pick(r, 0, 4)];
}

// The balanced stream: note-ons of a few channels (a third repeat a pair already down), note-offs
// of pairs that are down (half of them velocity-0 note-ons), and other messages.
class Stream {
public:
    explicit Stream(Random& r, bool sustain = false) : r_(r), sustain_(sustain) {}

    Bytes next() {
        int const roll = Pick(r_, 0, 99);
        if (down_.empty() || roll < 45) {
            std::pair<int, int> pair{kChannels[Pick(r_, 0, 3)], Pick(r_, 0, 127)};
            if (!down_.empty() && Chance(r_, 33)) pair = down_[size_t(Pick(r_, 0, int(down_.size()) - 1))];
            down_.push_back(pair);
            return On(pair.first, pair.second, Pick(r_, 1, 127));
        }
        if (roll < 90) return release(size_t(Pick(r_, 0, int(down_.size()) - 1)));
        int const channel = kChannels[Pick(r_, 0, 3)];
        switch (Pick(r_, 0, sustain_ ? 4 : 3)) {
            case 0: return Cc(channel, Pick(r_, 0, 119), Pick(r_, 0, 127));
            case 1: return {uint8_t(0xE0 | (channel - 1)), uint8_t(Pick(r_, 0, 127)), uint8_t(Pick(r_, 0, 127))};
            case 2: return {0xF8};
            case 3: return Cc(channel, 123, 0);
            default: return Cc(channel, 64, Chance(r_, 50) ? 127 : 0);
        }
    }
    bool anyDown() const { return !down_.empty(); }
    // Releases a random pair that is down.
    Bytes releaseOne() { return release(size_t(Pick(r_, 0, int(down_.size()) - 1))); }

private:
    static constexpr int kChannels[] = {1, 2, 3, 10};

    Bytes release(size_t i) {
        auto const [channel, note] = down_[i];
        down_.erase(down_.begin() + std::ptrdiff_t(i));
        if (Chance(r_, 50)) return OffVelocity0(channel, note);
        return {uint8_t(0x80 | (channel - 1)), uint8_t(note), uint8_t(Pick(r_, 0, 127))};
    }

    Random& r_;
    bool sustain_;
    std::vector<std::pair<int, int>> down_;
};

// One module under test: how to make its host, change its settings at a time, and leave it at
// the end; its MIDI input and the outputs the receiver listens to.
struct Subject {
    char const* name;
    int32_t midiIn;
    std::vector<int32_t> outputs;
    std::function<HostPtr()> make;
    std::function<void(DspHost&, Random&, int64_t)> change;
    std::function<void(DspHost&, int64_t)> finish;
    bool sustain = false;
};

// Schedules a seeded stream with setting changes, closes every note, finishes, runs, and answers
// what still sounds ("" when nothing).
std::string Sounding(Subject const& s, uint32_t seed, int messages = 400) {
    Random r(seed);
    HostPtr const made = s.make();
    DspHost& host = *made;
    Stream stream(r, s.sustain);
    int64_t t = 1;
    for (int i = 0; i < messages; ++i) {
        t += Pick(r, 0, 2);  // 0: several events at one sample
        if (Chance(r, 20)) s.change(host, r, t);
        host.midi(s.midiIn, stream.next(), t);
    }
    while (stream.anyDown()) {
        t += Pick(r, 0, 2);
        if (Chance(r, 20)) s.change(host, r, t);
        host.midi(s.midiIn, stream.releaseOne(), t);
    }
    t += 1;
    s.finish(host, t);
    host.run(t + 64);
    return SoundingOn(host, s.outputs);
}

std::vector<Subject> Subjects() {
    std::vector<Subject> subjects;
    {
        using enum SemMidiChords::Pin;
        subjects.push_back({"chords", kMidiIn, {kMidiOut},
                            [] {
                                HostPtr h = Make(L"VokMidiChords");
                                h->set(kEnable, true, 0);
                                h->set(kChannel, -1, 0);
                                return h;
                            },
                            [](DspHost& h, Random& r, int64_t t) {
                                switch (Pick(r, 0, 3)) {
                                    case 0: h.set(kEnable, Chance(r, 70), t); break;
                                    case 1: h.set(kChannel, ChannelPin(r), t); break;
                                    case 2: h.set(kChordType, Pick(r, 0, 15), t); break;
                                    default: h.set(kExtraNote, Pick(r, 0, 4), t); break;
                                }
                            },
                            [](DspHost&, int64_t) {}});
    }
    {
        using enum SemMidiFilter::Pin;
        subjects.push_back({"filter", kMidiIn, {kMidiOut},
                            [] {
                                HostPtr h = Make(L"VokMidiFilter");
                                h->set(kChannelHigh, 15, 0);
                                h->set(kNoteHigh, 127, 0);
                                return h;
                            },
                            [](DspHost& h, Random& r, int64_t t) {
                                switch (Pick(r, 0, 5)) {
                                    case 0: h.set(kChannelFilter, Chance(r, 50), t); break;
                                    case 1: h.set(kNoteFilter, Chance(r, 50), t); break;
                                    case 2: h.set(kChannelLow, Pick(r, -2, 17), t); break;
                                    case 3: h.set(kChannelHigh, Pick(r, -2, 17), t); break;
                                    case 4: h.set(kNoteLow, Pick(r, -5, 130), t); break;
                                    default: h.set(kNoteHigh, Pick(r, -5, 130), t); break;
                                }
                            },
                            [](DspHost&, int64_t) {}});
    }
    {
        using enum SemMidiTransposer::Pin;
        subjects.push_back({"transposer", kMidiIn, {kMidiOut}, [] { return Make(L"VokMidiTransposer"); },
                            [](DspHost& h, Random& r, int64_t t) { h.set(kTranspose, Pick(r, -130, 130), t); },
                            [](DspHost&, int64_t) {}});
    }
    {
        using enum SemMidiTuner::Pin;
        subjects.push_back({"tuner", kMidiIn, {kMidiOut},
                            [] {
                                HostPtr h = Make(L"VokMidiTuner");
                                h->set(kOctave, 4, 0);
                                h->set(kSemitone, 12, 0);
                                return h;
                            },
                            [](DspHost& h, Random& r, int64_t t) {
                                if (Chance(r, 50)) {
                                    h.set(kOctave, Pick(r, -1, 9), t);
                                } else {
                                    h.set(kSemitone, Pick(r, -1, 25), t);
                                }
                            },
                            [](DspHost&, int64_t) {}});
    }
    for (int outputs : {12, 130}) {
        using enum SemMidiKeySplitter::Pin;
        std::vector<int32_t> pins;
        for (int k = 0; k < outputs; ++k) pins.push_back(SemMidiKeySplitter::kFirstOutput + k);
        subjects.push_back({outputs == 12 ? "splitter, 12 outputs" : "splitter, 130 outputs", kMidiIn, pins,
                            [pins] {
                                HostPtr h = Make(L"VokMidiKeySplitter",
                                                 {.pinCount = SemMidiKeySplitter::kFirstOutput + int32_t(pins.size())});
                                for (int32_t p : pins) h->declarePin(p, gmpi::MP_MIDI);
                                h->set(kStartNote, 60, 0);
                                return h;
                            },
                            [](DspHost& h, Random& r, int64_t t) { h.set(kStartNote, Pick(r, -10, 130), t); },
                            [](DspHost&, int64_t) {}});
    }
    {
        using enum SemMidiArpeggiator::Pin;
        // The clock: a square of random half-periods (exactly 0.3 now and then), ending low.
        subjects.push_back({"arpeggiator", kMidiIn, {kMidiOut},
                            [] {
                                HostPtr h = Make(L"VokMidiArpeggiator", {.blockSize = 32});
                                h->set(kOn, true, 0);
                                h->set(kChannel, -1, 0);
                                return h;
                            },
                            [](DspHost& h, Random& r, int64_t t) {
                                switch (Pick(r, 0, 5)) {
                                    case 0: h.set(kOn, Chance(r, 70), t); break;
                                    case 1: h.set(kChannel, ChannelPin(r), t); break;
                                    case 2: h.set(kMode, Pick(r, 0, 5), t); break;
                                    case 3: h.set(kOctaves, Pick(r, -1, 3), t); break;
                                    case 4: h.set(kHold, Chance(r, 40), t); break;
                                    default: {
                                        std::vector<float> clock;
                                        for (int edge = 0; edge < 8; ++edge) {
                                            float const level = edge % 2 == 0 ? (Chance(r, 80) ? 1.0f : 0.31f)
                                                                              : (Chance(r, 80) ? 0.0f : 0.3f);
                                            clock.insert(clock.end(), size_t(Pick(r, 1, 4)), level);
                                        }
                                        h.streamAudio(kClock, std::move(clock), t);
                                        break;
                                    }
                                }
                            },
                            [](DspHost& h, int64_t t) {
                                h.set(kHold, false, t);
                                h.setAudio(kClock, 0.0f, t);
                            },
                            true});
    }
    for (wchar_t const* id : {L"VokMidiKeyboard", L"VokMidiKeyController"}) {
        using enum SemMidiKeyboardXP::Pin;
        // Screen blobs between the messages: a few keys, often those MIDI holds; all up at the end.
        subjects.push_back({std::wstring_view(id) == L"VokMidiKeyboard" ? "keyboard" : "key controller's DSP part", kMidiIn, {kMidiOut},
                            [id] {
                                HostPtr h = Make(id);
                                h->set(kChannel, -1, 0);
                                h->set(kVelocity, 8.0f, 0);
                                return h;
                            },
                            [](DspHost& h, Random& r, int64_t t) {
                                switch (Pick(r, 0, 2)) {
                                    case 0: h.set(kChannel, ChannelPin(r), t); break;
                                    case 1: {
                                        static float const kOdd[] = {0.0f, std::numeric_limits<float>::quiet_NaN(),
                                                                     -3.0f, 1e30f};
                                        h.set(kVelocity, Chance(r, 80) ? float(Pick(r, 1, 10)) : kOdd[Pick(r, 0, 3)], t);
                                        break;
                                    }
                                    default: {
                                        std::vector<unsigned char> keys(128, 0);
                                        int const n = Pick(r, 0, 6);
                                        for (int i = 0; i < n; ++i) keys[size_t(Pick(r, 0, 127))] = uint8_t(Pick(r, 1, 255));
                                        h.set(kKeysIn, MpBlob(128, keys.data()), t);
                                        break;
                                    }
                                }
                            },
                            [](DspHost& h, int64_t t) { h.set(kKeysIn, MpBlob(128, std::vector<unsigned char>(128, 0).data()), t); }});
    }
    return subjects;
}

// Seeds that once failed stay here as fixed cases, whatever the sweep below covers.
constexpr uint32_t kFixedSeeds[] = {7, 23, 1031};
constexpr uint32_t kSeeds = 60;

TEST(MidiNoHangingNotes, SeededStreamsWithSettingChanges) {
    for (Subject const& s : Subjects()) {
        SCOPED_TRACE(s.name);
        std::vector<uint32_t> seeds(std::begin(kFixedSeeds), std::end(kFixedSeeds));
        for (uint32_t seed = 1; seed <= kSeeds; ++seed) seeds.push_back(1000 + seed);
        for (uint32_t seed : seeds) {
            std::string const left = Sounding(s, seed);
            EXPECT_EQ(left, "") << s.name << ", seed " << seed;
            if (!left.empty()) break;
        }
    }
}

}  // namespace
