// No hanging notes in the MIDI modules: the seeded streams of hanging_notes_kit.h (repeated
// note-ons, one note-off per key, stray note-offs, malformed and cut-short notes, disabled
// periods) with random setting changes, over every MIDI module: after every round, with every key
// released, hold off, the screen keys up and the clock low, nothing may still sound.
#include <gtest/gtest.h>

#include <climits>
#include <limits>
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

std::vector<HangingSubject> Subjects() {
    std::vector<HangingSubject> subjects;
    {
        using enum SemMidiChords::Pin;
        subjects.push_back({"chords", {kMidiIn}, {kMidiOut},
                            [] {
                                HostPtr h = MakeHost(L"VokMidiChords");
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
        subjects.push_back({"filter", {kMidiIn}, {kMidiOut},
                            [] {
                                HostPtr h = MakeHost(L"VokMidiFilter");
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
        subjects.push_back({"transposer", {kMidiIn}, {kMidiOut}, [] { return MakeHost(L"VokMidiTransposer"); },
                            [](DspHost& h, Random& r, int64_t t) { h.set(kTranspose, Pick(r, -130, 130), t); },
                            [](DspHost&, int64_t) {}});
    }
    {
        using enum SemMidiTuner::Pin;
        subjects.push_back({"tuner", {kMidiIn}, {kMidiOut},
                            [] {
                                HostPtr h = MakeHost(L"VokMidiTuner");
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
        subjects.push_back({outputs == 12 ? "splitter, 12 outputs" : "splitter, 130 outputs", {kMidiIn}, pins,
                            [pins] {
                                HostPtr h = MakeHost(L"VokMidiKeySplitter",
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
        subjects.push_back({"arpeggiator", {kMidiIn}, {kMidiOut},
                            [] {
                                HostPtr h = MakeHost(L"VokMidiArpeggiator", {.blockSize = 32});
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
        subjects.push_back({std::wstring_view(id) == L"VokMidiKeyboard" ? "keyboard" : "key controller's DSP part", {kMidiIn}, {kMidiOut},
                            [id] {
                                HostPtr h = MakeHost(id);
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

TEST(MidiNoHangingNotes, SeededStreamsWithSettingChanges) { ExpectNoHangingNotes(Subjects(), {7, 23, 1031}, 60); }

}  // namespace
