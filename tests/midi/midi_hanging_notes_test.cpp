// Released keys leave nothing behind in the MIDI modules: the seeded streams of
// hanging_notes_kit.h (repeated note-ons, one note-off per key, stray note-offs, malformed and
// cut-short notes, disabled periods) with random setting changes, channel pins included, over
// every MIDI module: after every round, with every key released, the pedal up, hold off, the
// screen keys up and the clock low, nothing may still sound and the module acts as a new one.
#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "hanging_notes_kit.h"
#include "modules/midi/midi_arpeggiator.h"
#include "modules/midi/midi_chords.h"
#include "modules/midi/midi_filter.h"
#include "modules/midi/midi_keyboard.h"
#include "modules/midi/midi_tuner.h"

namespace {

using namespace vokt::midi;
using vok::host::DspHost;

// A channel pin value: mostly -1 .. 15, now and then one no list offers.
int ChannelPin(Random& r) {
    static int const kOdd[] = {-5, 16, 99, INT_MIN, INT_MAX};
    return Chance(r, 90) ? Pick(r, -1, 15) : kOdd[Pick(r, 0, 4)];
}

// The arpeggiator's clock for the probe: six rising edges of period 8, ending low.
std::vector<float> ProbeClock() {
    std::vector<float> clock;
    for (int edge = 0; edge < 6; ++edge) clock.insert(clock.end(), {0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f});
    clock.push_back(0.0f);
    return clock;
}

std::vector<HangingSubject> Subjects() {
    std::vector<HangingSubject> subjects;
    {
        using enum SemMidiChords::Pin;
        subjects.push_back({
            .name = "chords",
            .inputs = {kMidiIn},
            .outputs = {kMidiOut},
            .make = [] {
                HostPtr h = MakeHost(L"VokMidiChords");
                h->set(kEnable, true, 0);
                h->set(kChannel, -1, 0);
                return h;
            },
            .change = [](DspHost& h, Random& r, int64_t t) {
                switch (Pick(r, 0, 3)) {
                    case 0: h.set(kEnable, Chance(r, 70), t); break;
                    case 1: h.set(kChannel, ChannelPin(r), t); break;
                    case 2: h.set(kChordType, Pick(r, 0, 15), t); break;
                    default: h.set(kExtraNote, Pick(r, 0, 4), t); break;
                }
            },
            .check = [](DspHost& h) {
                for (int n = 0; n < 128; ++n) ASSERT_EQ(h.module<SemMidiChords>()->referenceCount(n), 0) << n;
            },
            .settle = [](DspHost& h, int64_t t) {
                h.set(kEnable, true, t);
                h.set(kChannel, -1, t);
                h.set(kChordType, 0, t);
                h.set(kExtraNote, 1, t);
            },
            .whileHeld = [](DspHost& h, int64_t t) {
                h.set(kChordType, 6, t);  // releases every chord with the old type
                return t + 1;
            },
        });
    }
    {
        using enum SemMidiFilter::Pin;
        subjects.push_back({
            .name = "filter",
            .inputs = {kMidiIn},
            .outputs = {kMidiOut},
            .make = [] {
                HostPtr h = MakeHost(L"VokMidiFilter");
                h->set(kChannelHigh, 15, 0);
                h->set(kNoteHigh, 127, 0);
                return h;
            },
            .change = [](DspHost& h, Random& r, int64_t t) {
                switch (Pick(r, 0, 5)) {
                    case 0: h.set(kChannelFilter, Chance(r, 50), t); break;
                    case 1: h.set(kNoteFilter, Chance(r, 50), t); break;
                    case 2: h.set(kChannelLow, Pick(r, -2, 17), t); break;
                    case 3: h.set(kChannelHigh, Pick(r, -2, 17), t); break;
                    case 4: h.set(kNoteLow, Pick(r, -5, 130), t); break;
                    default: h.set(kNoteHigh, Pick(r, -5, 130), t); break;
                }
            },
            .settle = [](DspHost& h, int64_t t) {
                h.set(kChannelFilter, true, t);
                h.set(kChannelLow, 0, t);
                h.set(kChannelHigh, 1, t);
                h.set(kNoteFilter, true, t);
                h.set(kNoteLow, 0, t);
                h.set(kNoteHigh, 127, t);
            },
            .whileHeld = [](DspHost& h, int64_t t) {
                // Channels 3 and 10 pass from now on, 1 and 2 only with their passed notes' ends.
                h.set(kChannelLow, 2, t);
                h.set(kChannelHigh, 9, t);
                h.set(kNoteLow, 60, t);
                return t + 1;
            },
        });
    }
    {
        using enum SemMidiTransposer::Pin;
        subjects.push_back({
            .name = "transposer",
            .inputs = {kMidiIn},
            .outputs = {kMidiOut},
            .make = [] { return MakeHost(L"VokMidiTransposer"); },
            .change = [](DspHost& h, Random& r, int64_t t) { h.set(kTranspose, Pick(r, -130, 130), t); },
            .settle = [](DspHost& h, int64_t t) { h.set(kTranspose, 0, t); },
            .whileHeld = [](DspHost& h, int64_t t) {
                h.set(kTranspose, 12, t);
                return t + 1;
            },
        });
    }
    {
        using enum SemMidiTuner::Pin;
        subjects.push_back({
            .name = "tuner",
            .inputs = {kMidiIn},
            .outputs = {kMidiOut},
            .make = [] {
                HostPtr h = MakeHost(L"VokMidiTuner");
                h->set(kOctave, 4, 0);
                h->set(kSemitone, 12, 0);
                return h;
            },
            .change = [](DspHost& h, Random& r, int64_t t) {
                if (Chance(r, 50)) {
                    h.set(kOctave, Pick(r, -1, 9), t);
                } else {
                    h.set(kSemitone, Pick(r, -1, 25), t);
                }
            },
            .settle = [](DspHost& h, int64_t t) {
                h.set(kOctave, 4, t);
                h.set(kSemitone, 12, t);
            },
            .whileHeld = [](DspHost& h, int64_t t) {
                h.set(kOctave, 5, t);
                return t + 1;
            },
        });
    }
    for (int outputs : {12, 130}) {
        using enum SemMidiKeySplitter::Pin;
        std::vector<int32_t> pins;
        for (int k = 0; k < outputs; ++k) pins.push_back(SemMidiKeySplitter::kFirstOutput + k);
        subjects.push_back({
            .name = outputs == 12 ? "splitter, 12 outputs" : "splitter, 130 outputs",
            .inputs = {kMidiIn},
            .outputs = pins,
            .make = [pins] {
                int32_t const pinCount = SemMidiKeySplitter::kFirstOutput + int32_t(pins.size());
                HostPtr h = MakeHost(L"VokMidiKeySplitter", {.pinCount = pinCount});
                for (int32_t p : pins) h->declarePin(p, gmpi::MP_MIDI);
                h->set(kStartNote, 60, 0);
                return h;
            },
            .change = [](DspHost& h, Random& r, int64_t t) { h.set(kStartNote, Pick(r, -10, 130), t); },
            .settle = [](DspHost& h, int64_t t) { h.set(kStartNote, 60, t); },
            .whileHeld = [](DspHost& h, int64_t t) {
                h.set(kStartNote, 58, t);
                return t + 1;
            },
        });
    }
    {
        using enum SemMidiArpeggiator::Pin;
        // Hold goes off at rest through the pin only when the stream left the pin on, so that the
        // pedal's own release is what ends a hold the pedal began.
        auto holdPin = std::make_shared<bool>(false);
        subjects.push_back({
            .name = "arpeggiator",
            .inputs = {kMidiIn},
            .outputs = {kMidiOut},
            .make = [holdPin] {
                *holdPin = false;
                HostPtr h = MakeHost(L"VokMidiArpeggiator", {.blockSize = 32});
                h->set(kOn, true, 0);
                h->set(kChannel, -1, 0);
                return h;
            },
            // The clock: a square of random half-periods (exactly 0.3 now and then), ending low.
            .change = [holdPin](DspHost& h, Random& r, int64_t t) {
                switch (Pick(r, 0, 5)) {
                    case 0: h.set(kOn, Chance(r, 70), t); break;
                    case 1: h.set(kChannel, ChannelPin(r), t); break;
                    case 2: h.set(kMode, Pick(r, 0, 5), t); break;
                    case 3: h.set(kOctaves, Pick(r, -1, 3), t); break;
                    case 4:
                        *holdPin = Chance(r, 40);
                        h.set(kHold, *holdPin, t);
                        break;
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
            .rest = [holdPin](DspHost& h, int64_t t) {
                if (*holdPin) h.set(kHold, false, t);
                *holdPin = false;
                h.setAudio(kClock, 0.0f, t);
            },
            .sustain = true,
            // Up and down only: up-down and down-up carry their direction on into a new pattern,
            // and random draws from the C library's generator.
            .settle = [](DspHost& h, int64_t t) {
                h.set(kOn, true, t);
                h.set(kChannel, -1, t);
                h.set(kMode, 0, t);
                h.set(kOctaves, 1, t);
                h.set(kHold, false, t);
            },
            .whileHeld = [](DspHost& h, int64_t t) {
                std::vector<float> const clock = ProbeClock();
                h.streamAudio(kClock, clock, t);
                h.set(kMode, 1, t + int64_t(clock.size()) / 2);
                return t + int64_t(clock.size());
            },
        });
    }
    for (wchar_t const* id : {L"VokMidiKeyboard", L"VokMidiKeyController"}) {
        using enum SemMidiKeyboardXP::Pin;
        auto screen = [](DspHost& h, std::vector<int> const& down, int64_t t) {
            std::vector<unsigned char> keys(128, 0);
            for (int n : down) keys[size_t(n)] = 1;
            h.set(kKeysIn, MpBlob(128, keys.data()), t);
        };
        // Screen blobs between the messages: a few keys held on screen. The screen sends its whole
        // state, so a blob releases what the one before held. At rest the screen lets its keys go:
        // it sends what it shows (the key state the part sent it) with the keys it held up.
        auto held = std::make_shared<std::vector<unsigned char>>(128, 0);
        subjects.push_back({
            .name = std::wstring_view(id) == L"VokMidiKeyboard" ? "keyboard" : "key controller's DSP part",
            .inputs = {kMidiIn},
            .outputs = {kMidiOut},
            .make = [id, held] {
                held->assign(128, 0);
                HostPtr h = MakeHost(id);
                h->set(kChannel, -1, 0);
                h->set(kVelocity, 8.0f, 0);
                return h;
            },
            .change = [held](DspHost& h, Random& r, int64_t t) {
                switch (Pick(r, 0, 2)) {
                    case 0: h.set(kChannel, ChannelPin(r), t); break;
                    case 1: {
                        static float const kOdd[] = {0.0f, std::numeric_limits<float>::quiet_NaN(), -3.0f, 1e30f};
                        h.set(kVelocity, Chance(r, 80) ? float(Pick(r, 1, 10)) : kOdd[Pick(r, 0, 3)], t);
                        break;
                    }
                    default: {
                        held->assign(128, 0);
                        int const n = Pick(r, 0, 6);
                        for (int i = 0; i < n; ++i) (*held)[size_t(Pick(r, 0, 127))] = uint8_t(Pick(r, 1, 255));
                        h.set(kKeysIn, MpBlob(128, held->data()), t);
                        break;
                    }
                }
            },
            .rest = [held](DspHost& h, int64_t t) {
                vok::midi::KeyState shows = h.module<SemMidiKeyboardXP>()->keys();
                for (size_t n = 0; n < shows.size(); ++n)
                    if ((*held)[n] != 0) shows[n] = 0;
                held->assign(128, 0);
                h.set(kKeysIn, MpBlob(128, shows.data()), t);
            },
            .settle = [](DspHost& h, int64_t t) {
                h.set(kChannel, -1, t);
                h.set(kVelocity, 8.0f, t);
            },
            // Screen keys beside and over the MIDI ones, then all up.
            .whileHeld = [screen](DspHost& h, int64_t t) {
                screen(h, {60, 62, 72}, t);
                screen(h, {62}, t + 1);
                screen(h, {}, t + 2);
                return t + 3;
            },
            .shown = {kKeysOut},
        });
    }
    return subjects;
}

// Seeds 7, 23 and 1031 once left notes sounding. Seeds that first showed a module acting unlike a
// new one once its keys were up: 7 (arpeggiator and keyboard: a key released after the channel pin
// moved off its channel stayed in the pattern, or down), 1005 and 1008 (arpeggiator: hold
// released by pin or pedal while off left released notes in the pattern), 1013 (arpeggiator: a
// pedal released after a channel change left the hold on), 1039 (keyboard: after a screen blob
// the key state was measured against a stale last send, so a MIDI change went unsent).
TEST(MidiReleasedKeys, LeaveNothingSoundingAndTheModuleAsNew) {
    ExpectReleasedKeysLeaveNothing(Subjects(), {7, 23, 1031}, 60);
}

}  // namespace
