// The keyboard's DSP part, the key controller and the key links: MIDI mirrored into the key
// state, screen keys into notes with the channel each key sounds on, the blob relayed both ways,
// and the key state carried around a whole chain of these parts and back.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "midi_kit.h"
#include "modules/graphics/midi_keyboard_display.h"
#include "modules/midi/midi_key_link.h"
#include "modules/midi/midi_keyboard.h"
#include "support/hosts.h"

namespace {

using namespace vokt::midi;
using vok::host::DspHost;
using vok::host::GuiHost;
using Keyboard = SemMidiKeyboardXP;
using Controller = SemMidiKeyController;
using LinkFloat = SemMidiKeyLink<float>;

static_assert(vok::midi::kKeyStateBytes == vok::gfx::kKeyStateBytes, "one key-state blob for every part");

MpBlob Blob(std::vector<int> const& down, int size = 128) {
    std::vector<unsigned char> bytes(size_t(size), 0);
    for (int n : down) bytes[size_t(n)] = 1;
    return MpBlob(size, bytes.data());
}

std::vector<int> DownIn(MpBlob const& blob) {
    std::vector<int> down;
    for (int n = 0; n < blob.getSize(); ++n)
        if (blob.getData()[n] != 0) down.push_back(n);
    return down;
}

DspHost MakeKeyboard() { return vokt::Dsp(L"VokMidiKeyboard"); }

void Start(DspHost& host, int channel, float velocity = 10.0f) {
    host.set(Keyboard::kChannel, channel, 0);
    host.set(Keyboard::kVelocity, velocity, 0);
    host.run(1);
}

// One step of a scenario: pin 3 first when given, then a MIDI message or, without one, a screen
// blob; a sample each.
constexpr int kKeep = INT32_MIN;
struct KeyEvent {
    int channelPin;  // kKeep: leave the pin
    Bytes midi;      // empty: the screen blob below
    std::vector<int> screen;
};

void Play(DspHost& host, KeyEvent const& e) {
    if (e.channelPin != kKeep) {
        host.set(Keyboard::kChannel, e.channelPin);
        host.run(1);
    }
    if (e.midi.empty()) {
        host.set(Keyboard::kKeysIn, Blob(e.screen));
    } else {
        host.midi(Keyboard::kMidiIn, e.midi);
    }
    host.run(1);
}

// --- DSP part ------------------------------------------------------------------------------------

TEST(MidiKeyboard, MidiIsMirroredIntoTheKeyState) {
    DspHost host = MakeKeyboard();
    Start(host, 2);
    host.midi(Keyboard::kMidiIn, On(3, 60));
    host.midi(Keyboard::kMidiIn, On(4, 61));  // another channel: passes, no key
    host.midi(Keyboard::kMidiIn, On(3, 60));  // a repeat: swallowed
    host.midi(Keyboard::kMidiIn, Cc(3, 7, 1));
    host.midi(Keyboard::kMidiIn, OffVelocity0(3, 60));
    host.midi(Keyboard::kMidiIn, Off(3, 60));  // not held: swallowed
    host.midi(Keyboard::kMidiIn, {0x3C, 0x40});  // running status: passes as it came
    host.run(1);
    EXPECT_EQ(Hex(Messages(host, Keyboard::kMidiOut)),
              Hex({On(3, 60), On(4, 61), Cc(3, 7, 1), OffVelocity0(3, 60), {0x3C, 0x40}}));
    std::vector<std::vector<int>> blobs;
    for (MpBlob const& b : host.values<MpBlob>(Keyboard::kKeysOut)) blobs.push_back(DownIn(b));
    // The start's all-up state, then one blob per change.
    EXPECT_EQ(blobs, (std::vector<std::vector<int>>{{}, {60}, {}}));
}

TEST(MidiKeyboard, ScreenKeysBecomeNotes) {
    struct Case {
        char const* name;
        int channel;
        float velocity;
        std::vector<Bytes> expected;
    };
    float const nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<Case> const cases = {
        {"all channels play on 1, full velocity", -1, 10.0f, {On(1, 60, 127), On(1, 64, 127), Off(1, 60), Off(1, 64)}},
        {"channel 16", 15, 2.5f, {On(16, 60, 32), On(16, 64, 32), Off(16, 60), Off(16, 64)}},
        {"0 V gives velocity 0", 3, 0.0f, {On(4, 60, 0), On(4, 64, 0), Off(4, 60), Off(4, 64)}},
        {"NaN and negative volts give 0", 0, nan, {On(1, 60, 0), On(1, 64, 0), Off(1, 60), Off(1, 64)}},
        {"huge volts are clamped", 0, 1e30f, {On(1, 60, 127), On(1, 64, 127), Off(1, 60), Off(1, 64)}},
        {"channel pin INT_MAX plays on 16", INT32_MAX, 10.0f, {On(16, 60, 127), On(16, 64, 127), Off(16, 60), Off(16, 64)}},
        {"channel pin INT_MIN plays on 1", INT32_MIN, 10.0f, {On(1, 60, 127), On(1, 64, 127), Off(1, 60), Off(1, 64)}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        DspHost host = MakeKeyboard();
        Start(host, c.channel, c.velocity);
        host.set(Keyboard::kKeysIn, Blob({60, 64}));
        host.run(1);
        host.set(Keyboard::kKeysIn, Blob({}));
        host.run(1);
        EXPECT_EQ(Hex(Messages(host, Keyboard::kMidiOut)), Hex(c.expected));
        // The screen path sends no key state back: only the start's.
        EXPECT_EQ(host.sends(Keyboard::kKeysOut).size(), 1u);
    }
}

TEST(MidiKeyboard, BlobsOfOtherLengthsChangeNothing) {
    for (int size : {0, 1, 127, 129, 4096}) {
        SCOPED_TRACE(size);
        DspHost host = MakeKeyboard();
        Start(host, -1);
        std::vector<unsigned char> const ones(size_t(size), 1);
        host.set(Keyboard::kKeysIn, MpBlob(size, ones.data()));
        host.run(1);
        EXPECT_TRUE(host.sends(Keyboard::kMidiOut).empty());
        EXPECT_EQ(host.module<Keyboard>()->keys(), vok::midi::KeyState{});
    }
}

// Each key remembers the channel its note sounds on; a note-on that passed always has its
// note-off pass.
TEST(MidiKeyboard, NotesEndOnTheChannelTheyBeganOn) {
    struct Case {
        char const* name;
        std::vector<KeyEvent> events;
        std::vector<Bytes> expected;
    };
    std::vector<Case> const cases = {
        {"a MIDI note on channel 2 released on screen ends on channel 2",
         {{-1, On(2, 60), {}}, {kKeep, {}, {60}}, {kKeep, {}, {}}, {kKeep, Off(2, 60), {}}},
         {On(2, 60), Off(2, 60)}},
        {"a screen note ends on its channel after pin 3 changes",
         {{0, {}, {60}}, {5, {}, {}}},
         {On(1, 60, 127), Off(1, 60)}},
        {"a MIDI note-off of another channel leaves a screen key; one of its channel ends it",
         {{-1, {}, {60}}, {kKeep, Off(3, 60), {}}, {kKeep, Off(1, 60), {}}},
         {On(1, 60, 127), Off(1, 60)}},
        {"a MIDI note-off of another channel leaves a MIDI key",
         {{-1, On(2, 60), {}}, {kKeep, Off(3, 60), {}}, {kKeep, Off(2, 60), {}}},
         {On(2, 60), Off(2, 60)}},
        {"a screen release ends every MIDI key of its note; their note-offs are swallowed",
         {{-1, On(2, 60), {}}, {kKeep, On(3, 60), {}}, {kKeep, {}, {60}}, {kKeep, {}, {}}, {kKeep, Off(2, 60), {}},
          {kKeep, Off(3, 60), {}}},
         {On(2, 60), On(3, 60), Off(2, 60), Off(3, 60)}},
        {"a note that passed and a screen key on its channel: the screen's release leaves it to its own note-off",
         {{1, On(1, 60), {}}, {0, {}, {60}}, {kKeep, {}, {}}, {kKeep, Cc(1, 7, 1), {}}, {kKeep, Off(1, 60), {}}},
         {On(1, 60), On(1, 60, 127), Cc(1, 7, 1), Off(1, 60)}},
        {"a note that passed and a screen key on its channel: its note-off leaves the screen's note to the screen",
         {{1, On(1, 60), {}}, {0, {}, {60}}, {1, Off(1, 60), {}}, {kKeep, Cc(1, 7, 1), {}}, {kKeep, {}, {}}},
         {On(1, 60), On(1, 60, 127), Cc(1, 7, 1), Off(1, 60)}},
        {"a note passed on another channel ends after pin 3 changes",
         {{0, On(2, 60), {}}, {-1, OffVelocity0(2, 60), {}}},
         {On(2, 60), OffVelocity0(2, 60)}},
        {"a key's note-off after pin 3 moved off its channel ends the note and clears the key",
         {{-1, On(2, 60), {}}, {0, OffVelocity0(2, 60), {}}, {-1, Off(2, 60), {}}},
         {On(2, 60), OffVelocity0(2, 60)}},
        {"a note-on that passed twice on another channel ends with one note-off; a second is swallowed",
         {{0, On(2, 60), {}}, {kKeep, On(2, 60), {}}, {kKeep, Off(2, 60), {}}, {1, Off(2, 60), {}}},
         {On(2, 60), On(2, 60), Off(2, 60)}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        DspHost host = MakeKeyboard();
        Start(host, -1);
        for (KeyEvent const& e : c.events) Play(host, e);
        std::vector<Bytes> const out = Messages(host, Keyboard::kMidiOut);
        EXPECT_EQ(Hex(out), Hex(c.expected));
        Receiver r;
        r.takeAll(out);
        EXPECT_EQ(r.sounding(), "");
    }
}

// A key is its channel and note: its note-off clears it whatever pin 3 says by then, so the key
// sounds and shows again when pressed on the new channel.
TEST(MidiKeyboard, AKeyReleasedAfterAChannelChangeIsUp) {
    DspHost host = MakeKeyboard();
    Start(host, 0);
    host.midi(Keyboard::kMidiIn, On(1, 60));
    host.run(1);
    host.set(Keyboard::kChannel, 1);
    host.run(1);
    host.midi(Keyboard::kMidiIn, Off(1, 60));
    host.run(1);
    host.midi(Keyboard::kMidiIn, On(2, 60));
    host.run(1);
    EXPECT_EQ(Hex(Messages(host, Keyboard::kMidiOut)), Hex({On(1, 60), Off(1, 60), On(2, 60)}));
    std::vector<std::vector<int>> blobs;
    for (MpBlob const& b : host.values<MpBlob>(Keyboard::kKeysOut)) blobs.push_back(DownIn(b));
    EXPECT_EQ(blobs, (std::vector<std::vector<int>>{{}, {60}, {}, {60}}));
}

// A key is its channel and note: a note-on of the same note on another channel is a new key,
// which passes (or, beside a screen key, sounds too); the note shows down while any key holds it,
// and each key's note-off ends its own note once. The same in the key controller's DSP part.
TEST(MidiKeyboard, ANoteHeldOnTwoChannelsSoundsAndShowsUntilItsLastKeyIsUp) {
    struct Case {
        char const* name;
        int channelPin;
        std::vector<KeyEvent> events;
        std::vector<std::vector<int>> shown;  // after each event, the last key state either way
        std::vector<Bytes> expected;
    };
    std::vector<Case> const cases = {
        {"across a channel change",
         0,
         {{kKeep, On(1, 60), {}}, {1, On(2, 60), {}}, {kKeep, Off(1, 60), {}}, {kKeep, Off(2, 60), {}}},
         {{60}, {60}, {60}, {}},
         {On(1, 60), On(2, 60), Off(1, 60), Off(2, 60)}},
        {"all channels",
         -1,
         {{kKeep, On(2, 60), {}}, {kKeep, On(1, 60), {}}, {kKeep, On(2, 60), {}}, {kKeep, OffVelocity0(2, 60), {}},
          {kKeep, Off(2, 60), {}}, {kKeep, Off(1, 60), {}}},
         {{60}, {60}, {60}, {60}, {60}, {}},
         {On(2, 60), On(1, 60), OffVelocity0(2, 60), Off(1, 60)}},
        {"beside a screen key",
         -1,
         {{kKeep, {}, {60}}, {kKeep, On(2, 60), {}}, {kKeep, On(1, 60), {}}, {kKeep, Off(2, 60), {}}, {kKeep, {}, {}}},
         {{60}, {60}, {60}, {60}, {}},
         {On(1, 60, 127), On(2, 60), Off(2, 60), Off(1, 60)}},
    };
    for (wchar_t const* id : {L"VokMidiKeyboard", L"VokMidiKeyController"}) {
        for (Case const& c : cases) {
            SCOPED_TRACE(c.name);
            DspHost host = vokt::Dsp(id);
            Start(host, c.channelPin);
            std::vector<int> shown;
            size_t states = host.sends(Keyboard::kKeysOut).size();
            for (size_t i = 0; i < c.events.size(); ++i) {
                KeyEvent const& e = c.events[i];
                Play(host, e);
                std::vector<MpBlob> const sent = host.values<MpBlob>(Keyboard::kKeysOut);
                if (e.midi.empty()) shown = e.screen;
                if (sent.size() > states) shown = DownIn(sent.back());
                states = sent.size();
                EXPECT_EQ(shown, c.shown[i]) << "after event " << i;
            }
            EXPECT_EQ(Hex(Messages(host, Keyboard::kMidiOut)), Hex(c.expected));
        }
    }
}

// The screen path sends no key state, but what it set counts as shown: every later change from
// MIDI is sent.
TEST(MidiKeyboard, TheKeyStateFollowsEveryMidiChangeAfterTheScreen) {
    struct Case {
        char const* name;
        std::vector<Bytes> midiBefore;  // then the screen blob, then midiAfter
        std::vector<int> screen;
        std::vector<Bytes> midiAfter;
        std::vector<std::vector<int>> blobs;  // every key state sent, the start's included
    };
    std::vector<Case> const cases = {
        {"a screen key released from MIDI", {}, {60}, {Off(1, 60)}, {{}, {}}},
        {"a MIDI key released on screen and pressed again from MIDI", {On(1, 60)}, {}, {On(1, 60)}, {{}, {60}, {60}}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        DspHost host = MakeKeyboard();
        Start(host, -1);
        for (Bytes const& m : c.midiBefore) host.midi(Keyboard::kMidiIn, m);
        host.run(1);
        host.set(Keyboard::kKeysIn, Blob(c.screen));
        host.run(1);
        for (Bytes const& m : c.midiAfter) host.midi(Keyboard::kMidiIn, m);
        host.run(1);
        std::vector<std::vector<int>> blobs;
        for (MpBlob const& b : host.values<MpBlob>(Keyboard::kKeysOut)) blobs.push_back(DownIn(b));
        EXPECT_EQ(blobs, c.blobs);
    }
}

// --- Key controller ------------------------------------------------------------------------------

TEST(MidiKeyController, RelaysOnlyWholeChangedKeyStates) {
    GuiHost gui = vokt::Gui(L"VokMidiKeyController");
    gui.initialize();
    gui.set(Controller::kKeysIn, Blob({60}));
    gui.set(Controller::kLink, Blob({61}));
    gui.set(Controller::kKeysIn, Blob({61}));  // what the link holds already: nothing to send
    for (int size : {0, 100, 127, 129}) {
        gui.set(Controller::kKeysIn, Blob({}, size));
        gui.set(Controller::kLink, Blob({}, size));
    }
    EXPECT_EQ(gui.transmitted<MpBlob>(Controller::kLink), (std::vector<MpBlob>{Blob({60})}));
    EXPECT_EQ(gui.transmitted<MpBlob>(Controller::kKeysOut), (std::vector<MpBlob>{Blob({61})}));
}

// --- Key links -----------------------------------------------------------------------------------

TEST(MidiKeyLink, FloatKeysFollowTheBlobAndSetIt) {
    GuiHost gui = vokt::Gui(L"VokMidiKeyLinkFloat", {.pinCount = LinkFloat::kFirstKey + 4});
    gui.set(LinkFloat::kStartingNote, 60);
    gui.initialize();
    ASSERT_EQ(gui.module<LinkFloat>()->keyCount(), 4);
    gui.set(LinkFloat::kLink, Blob({62}));
    EXPECT_EQ(gui.transmitted<float>(4), (std::vector<float>{1.0f}));
    for (int pin : {2, 3, 5}) EXPECT_TRUE(gui.transmits(pin).empty()) << pin;
    gui.clearTransmits();
    gui.set(3, 0.7f);   // note 61 down
    gui.set(3, 0.8f);   // still down: no blob
    gui.set(3, 0.49f);  // up again
    EXPECT_EQ(gui.transmitted<MpBlob>(LinkFloat::kLink), (std::vector<MpBlob>{Blob({61, 62}), Blob({62})}));
    gui.clearTransmits();
    gui.set(LinkFloat::kStartingNote, 0);  // alone: nothing
    gui.set(LinkFloat::kLink, Blob({1}, 100));
    EXPECT_TRUE(gui.transmits().empty());
}

TEST(MidiKeyLink, KeysAboveNote127AllStandFor127) {
    GuiHost gui = vokt::Gui(L"VokMidiKeyLinkBool", {.pinCount = SemMidiKeyLink<bool>::kFirstKey + 3});
    gui.set(SemMidiKeyLink<bool>::kStartingNote, 126);
    gui.initialize();
    gui.set(4, true);  // note 128 -> 127
    EXPECT_EQ(gui.transmitted<MpBlob>(SemMidiKeyLink<bool>::kLink), (std::vector<MpBlob>{Blob({127})}));
    gui.clearTransmits();
    gui.set(SemMidiKeyLink<bool>::kLink, Blob({126, 127}));
    EXPECT_EQ(gui.transmitted<bool>(2), (std::vector<bool>{true}));
    EXPECT_EQ(gui.transmitted<bool>(3), (std::vector<bool>{true}));
    EXPECT_TRUE(gui.transmits(4).empty());  // already true
}

TEST(MidiKeyLink, FewerThanTwoPinsMeanNoKeys) {
    for (int count : {0, 1, 2}) {
        SCOPED_TRACE(count);
        GuiHost gui = vokt::Gui(L"VokMidiKeyLinkFloat", {.pinCount = count});
        gui.initialize();
        EXPECT_EQ(gui.module<LinkFloat>()->keyCount(), 0);
    }
}

// --- Round trip ----------------------------------------------------------------------------------

// Key link pins -> blob -> key controller -> keyboard DSP part (10 V) -> notes -> a second
// keyboard DSP part -> its blob -> a second key controller -> a second key link: the same keys.
// Every GUI host echoes, and no pin ever sends the same blob twice in a row.
TEST(MidiKeyState, RoundTripThroughTwoKeyboards) {
    using Bool = SemMidiKeyLink<bool>;
    constexpr int kKeys = 128;
    GuiHost linkA = vokt::Gui(L"VokMidiKeyLinkFloat", {.pinCount = LinkFloat::kFirstKey + kKeys, .echo = true});
    GuiHost ctlA = vokt::Gui(L"VokMidiKeyController", {.echo = true});
    GuiHost ctlB = vokt::Gui(L"VokMidiKeyController", {.echo = true});
    GuiHost linkB = vokt::Gui(L"VokMidiKeyLinkBool", {.pinCount = Bool::kFirstKey + kKeys, .echo = true});
    for (GuiHost* g : {&linkA, &ctlA, &ctlB, &linkB}) g->initialize();
    linkA.set(LinkFloat::kStartingNote, 0);
    linkB.set(Bool::kStartingNote, 0);
    vok::host::Join(linkA, LinkFloat::kLink, ctlA, Controller::kLink);
    vok::host::Join(ctlB, Controller::kLink, linkB, Bool::kLink);
    DspHost dspA = vokt::Dsp(L"VokMidiKeyController");
    DspHost dspB = vokt::Dsp(L"VokMidiKeyboard");
    dspA.set(Keyboard::kChannel, -1, 0);
    dspA.set(Keyboard::kVelocity, 10.0f, 0);
    dspB.set(Keyboard::kChannel, -1, 0);
    dspA.run(1);
    dspB.run(1);

    std::mt19937 random(23);
    size_t sentA = 0, sentB = 0, blobsB = 1;
    for (int set = 0; set < 200; ++set) {
        SCOPED_TRACE(set);
        std::vector<bool> want(kKeys);
        for (int k = 0; k < kKeys; ++k) {
            float const v = std::uniform_real_distribution<float>(0.0f, 1.0f)(random);
            want[size_t(k)] = set % 2 == 0 ? v >= 0.5f : v >= 0.9f;
            linkA.set(LinkFloat::kFirstKey + k, want[size_t(k)] ? 0.5f + v / 2.0f : v / 2.0f);
        }
        dspA.set(Keyboard::kKeysIn, ctlA.value<MpBlob>(Controller::kKeysOut));
        dspA.run(1);
        auto const notes = dspA.sends(Keyboard::kMidiOut);
        for (; sentA < notes.size(); ++sentA) dspB.midi(Keyboard::kMidiIn, notes[sentA].bytes);
        dspB.run(1);
        auto const blobs = dspB.sends(Keyboard::kKeysOut);
        for (; blobsB < blobs.size(); ++blobsB) ctlB.set(Controller::kKeysIn, *vok::host::DecodeValue<MpBlob>(blobs[blobsB].bytes));
        for (int k = 0; k < kKeys; ++k) ASSERT_EQ(linkB.value<bool>(Bool::kFirstKey + k), want[size_t(k)]) << "key " << k;
        sentB = dspB.sends(Keyboard::kMidiOut).size();
    }
    EXPECT_EQ(sentB, sentA);  // the second keyboard passed every note on
    for (GuiHost const* g : {&linkA, &ctlA, &ctlB, &linkB}) {
        for (int32_t pin = 0; pin < 3; ++pin) {
            auto const t = g->transmits(pin);
            for (size_t i = 1; i < t.size(); ++i) {
                if (t[i].bytes.size() == 128) {
                    EXPECT_NE(t[i].bytes, t[i - 1].bytes) << "pin " << pin << " #" << i;
                }
            }
        }
    }
    // Blobs of other lengths anywhere in the chain change and send nothing.
    for (int size : {0, 127, 129}) {
        for (GuiHost* g : {&linkA, &ctlA, &ctlB, &linkB}) g->clearTransmits();
        size_t const before = dspA.sends(Keyboard::kMidiOut).size();
        ctlA.set(Controller::kKeysIn, Blob({}, size));
        ctlA.set(Controller::kLink, Blob({}, size));
        linkA.set(LinkFloat::kLink, Blob({}, size));
        dspA.set(Keyboard::kKeysIn, Blob({}, size));
        dspA.run(1);
        for (GuiHost* g : {&linkA, &ctlA, &ctlB, &linkB}) EXPECT_TRUE(g->transmits().empty()) << size;
        EXPECT_EQ(dspA.sends(Keyboard::kMidiOut).size(), before);
    }
}

// The keyboard display shows what the DSP part sends, and its screen blob plays there.
TEST(MidiKeyState, KeyboardDisplaySpeaksTheSameBlob) {
    DspHost dsp = MakeKeyboard();
    Start(dsp, -1);
    dsp.midi(Keyboard::kMidiIn, On(1, 64));
    dsp.run(1);
    auto gfx = vokt::Gfx(L"VokMidiKeyboard");
    gfx.set(SemMidiKeyboardXPGui::kKeysIn, dsp.values<MpBlob>(Keyboard::kKeysOut).back());
    auto const* display = gfx.module<SemMidiKeyboardXPGui>();
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(display->keys()[64], 1);
    EXPECT_EQ(display->keys()[63], 0);
}

}  // namespace
