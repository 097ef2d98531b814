// The DSP base as a host drives it: event grouping, spans, updated flags, graph start, the send
// rules of control pins, streaming, sleep and wake, host services.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gmpi/mp_base.h"
#include "platform/host/dsp_driver.h"
#include "platform/host/dsp_host.h"

namespace {

using vok::host::Bytes;
using vok::host::DspHost;
using vok::host::DspHostOptions;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Logs what the base calls, and copies its inputs to its outputs in onSetPins.
class Probe : public MpBase {
public:
    explicit Probe(gmpi::IMpUnknown* host) : MpBase(host) {
        initializePin(0, FloatIn);
        initializePin(1, IntIn);
        initializePin(2, TextIn);
        initializePin(3, BlobIn);
        initializePin(4, AudioIn);
        initializePin(5, MidiIn);
        initializePin(6, FloatOut);
        initializePin(7, TextOut);
        initializePin(8, BlobOut);
        initializePin(9, AudioOut);
        // 10: no pin object (sent by index)
        initializePin(11, MidiOut);
    }
    int32_t open() override {
        log.push_back("open");
        setSubProcess(&Probe::subProcess);
        return MpBase::open();
    }
    void onGraphStart() override {
        log.push_back("graph start @" + std::to_string(getBlockPosition()));
        MpBase::onGraphStart();
    }
    void onSetPins() override {
        std::string entry = "set pins @" + std::to_string(getBlockPosition()) + ":";
        MpPinBase* inputs[] = {&FloatIn, &IntIn, &TextIn, &BlobIn, &AudioIn};
        for (MpPinBase* pin : inputs)
            if (pin->isUpdated()) entry += " " + std::to_string(pin->getIndex());
        log.push_back(entry);
        if (copyOnSetPins) {
            FloatOut = FloatIn;
            TextOut = TextIn;
            BlobOut = BlobIn;
            if (IntIn == 7) FloatOut.sendPinUpdate();           // sent again, unchanged
            if (IntIn == 8) FloatOut.setValue(FloatIn + 1.0f, 3);  // at a given position
            if (IntIn == 9) setPin(-1, 10, 4, &IntIn.getValue());  // a pin without an object
        }
        AudioOut.setStreaming(AudioIn.isStreaming(), -1);
    }
    void onMidiMessage(int32_t pin, unsigned char const* bytes, int32_t size) override {
        log.push_back("midi " + std::to_string(pin) + " @" + std::to_string(getBlockPosition()) + ": " +
                      std::to_string(size) + " bytes");
        MidiOut.send(bytes, size, -1);
    }
    void subProcess(int32_t bufferOffset, int32_t sampleFrames) {
        log.push_back("span " + std::to_string(bufferOffset) + "+" + std::to_string(sampleFrames));
        for (int32_t i = bufferOffset; i < bufferOffset + sampleFrames; ++i)
            AudioOut.getBuffer()[i] = AudioIn.getBuffer()[i] * 2.0f;
    }

    MpControlPin<float, gmpi::MP_IN, gmpi::MP_FLOAT32> FloatIn;
    MpControlPin<int, gmpi::MP_IN, gmpi::MP_INT32> IntIn;
    MpControlPin<std::wstring, gmpi::MP_IN, gmpi::MP_STRING> TextIn;
    MpControlPin<MpBlob, gmpi::MP_IN, gmpi::MP_BLOB> BlobIn;
    AudioInPin AudioIn;
    MidiInPin MidiIn;
    MpControlPin<float, gmpi::MP_OUT, gmpi::MP_FLOAT32> FloatOut;
    MpControlPin<std::wstring, gmpi::MP_OUT, gmpi::MP_STRING> TextOut;
    MpControlPin<MpBlob, gmpi::MP_OUT, gmpi::MP_BLOB> BlobOut;
    AudioOutPin AudioOut;
    MidiOutPin MidiOut;

    bool copyOnSetPins = true;
    std::vector<std::string> log;
};

DspHostOptions blocksOf(int32_t size) {
    DspHostOptions options;
    options.blockSize = size;
    return options;
}

// A probe that has been through its graph-start block, with an empty log.
struct Started {
    explicit Started(int32_t blockSize = 16) : host(new Probe(nullptr), blocksOf(blockSize)) {
        host.runBlocks(1);
        probe().log.clear();
    }
    Probe& probe() { return *host.module<Probe>(); }
    DspHost host;
};

TEST(DspBase, GraphStartComesFirstWithEveryInputAndOneSetPins) {
    DspHost host(new Probe(nullptr), blocksOf(16));
    ASSERT_TRUE(host.ok());
    host.set(0, 0.25f, 0);  // initial values given before the start
    host.set(2, std::wstring(L"hello"), 0);
    host.runBlocks(1);
    Probe& probe = *host.module<Probe>();
    EXPECT_EQ(probe.log, (std::vector<std::string>{"open", "graph start @0", "set pins @0: 0 1 2 3 4", "span 0+16"}));
    EXPECT_EQ(probe.FloatIn.getValue(), 0.25f);
    EXPECT_EQ(probe.TextIn.getValue(), L"hello");
    // Every output's value went out at the graph start, the copies after them.
    EXPECT_EQ(host.values<float>(6), (std::vector<float>{0.0f, 0.25f}));
    EXPECT_EQ(host.values<std::wstring>(7), (std::vector<std::wstring>{L"", L"hello"}));
    EXPECT_EQ(host.values<MpBlob>(8).size(), 1u);
    for (auto const& send : host.sends(6)) EXPECT_EQ(send.time, 0);
    EXPECT_TRUE(host.errors().empty());
}

// Events at times within the second block, and what the base makes of them.
struct Layout {
    char const* name;
    std::vector<std::pair<int, char>> events;  // time, kind: f float, i int, m MIDI, s stream start
    std::vector<std::string> log;
};

TEST(DspBase, RunsTheRoutineBetweenEventGroupsAndCallsSetPinsOncePerGroup) {
    std::vector<Layout> const layouts = {
        {"no events", {}, {"span 0+16"}},
        {"value at 0", {{0, 'f'}}, {"set pins @0: 0", "span 0+16"}},
        {"two values at one time", {{5, 'f'}, {5, 'i'}}, {"span 0+5", "set pins @5: 0 1", "span 5+11"}},
        {"two times", {{5, 'f'}, {9, 'i'}}, {"span 0+5", "set pins @5: 0", "span 5+4", "set pins @9: 1", "span 9+7"}},
        {"MIDI alone", {{4, 'm'}}, {"span 0+4", "midi 5 @4: 3 bytes", "span 4+12"}},
        {"MIDI and a value", {{4, 'm'}, {4, 'f'}}, {"span 0+4", "midi 5 @4: 3 bytes", "set pins @4: 0", "span 4+12"}},
        {"last sample", {{15, 'f'}}, {"span 0+15", "set pins @15: 0", "span 15+1"}},
        {"streaming start", {{3, 's'}}, {"span 0+3", "set pins @3: 4", "span 3+13"}},
    };
    for (Layout const& layout : layouts) {
        SCOPED_TRACE(layout.name);
        Started started;
        DspHost& host = started.host;
        float value = 1.0f;
        for (auto [time, kind] : layout.events) {
            int64_t at = 16 + time;
            if (kind == 'f') host.set(0, value++, at);
            if (kind == 'i') host.set(1, 5, at);
            if (kind == 'm') host.midi(5, Bytes{0x90, 60, 100}, at);
            if (kind == 's') host.streamAudio(4, [](int64_t) { return 0.5f; }, at);
        }
        host.runBlocks(1);
        EXPECT_EQ(started.probe().log, layout.log);
        EXPECT_TRUE(host.errors().empty());
    }
}

TEST(DspBase, UpdatedFlagsHoldOnlyForTheGroupThatSetThem) {
    Started started;
    started.host.set(0, 0.0f, 18);  // the value it already holds: still an update
    started.host.set(1, 3, 20);
    started.host.runBlocks(1);
    EXPECT_EQ(started.probe().log,
              (std::vector<std::string>{"span 0+2", "set pins @2: 0", "span 2+2", "set pins @4: 1", "span 4+12"}));
}

TEST(DspBase, SpansCoverTheBlockOnceWhateverTheEventTimes) {
    struct Case {
        char const* name;
        std::vector<int32_t> times;
        int32_t frames;
        std::vector<std::string> log;
    };
    std::vector<Case> const cases = {
        {"out of order", {10, 3}, 16, {"span 0+10", "set pins @10: 0", "span 10+6"}},
        {"before the block", {-5}, 16, {"set pins @0: 0", "span 0+16"}},
        {"after the block", {100}, 16, {"span 0+15", "set pins @15: 0", "span 15+1"}},
        {"longer than the block", {}, 1000, {"span 0+16"}},
        {"empty block", {3}, 0, {"set pins @0: 0"}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Started started;
        float value = 1.0f;
        std::vector<gmpi::MpEvent> events;
        for (int32_t time : c.times) events.push_back({time, gmpi::EVENT_PIN_SET, 0, 4, &value});
        // Straight into the process entry, as a careless host might call it.
        started.probe().process(c.frames, events.data(), int32_t(events.size()));
        EXPECT_EQ(started.probe().log, c.log);
    }
}

TEST(DspBase, ValueOutputsSendOnlyChangesButNaNAlwaysAndWholeTextAndBlob) {
    Started started;
    DspHost& host = started.host;
    float const sequence[] = {1.0f, 1.0f, kNaN, kNaN, 2.0f};
    for (int k = 0; k < 5; ++k) host.set(0, sequence[k], 16 + k);
    std::wstring const texts[] = {L"ab", L"ab", L"abc", L"ab"};
    for (int k = 0; k < 4; ++k) host.set(2, texts[k], 32 + k);
    unsigned char const bytes[] = {1, 2, 3};
    MpBlob const blobs[] = {MpBlob(2, bytes), MpBlob(2, bytes), MpBlob(3, bytes), MpBlob(2, bytes + 1)};
    for (int k = 0; k < 4; ++k) host.set(3, blobs[k], 48 + k);
    host.runBlocks(3);

    std::vector<float> floats = host.values<float>(6);
    ASSERT_EQ(floats.size(), 4u + 1u);  // 1, NaN, NaN, 2 (and the graph-start 0 before)
    EXPECT_EQ(floats[1], 1.0f);
    EXPECT_TRUE(std::isnan(floats[2]) && std::isnan(floats[3]));
    EXPECT_EQ(floats[4], 2.0f);
    EXPECT_EQ(host.values<std::wstring>(7), (std::vector<std::wstring>{L"", L"ab", L"abc", L"ab"}));
    std::vector<MpBlob> sent = host.values<MpBlob>(8);
    ASSERT_EQ(sent.size(), 4u);  // empty, then three different blobs
    EXPECT_EQ(sent[1], blobs[0]);
    EXPECT_EQ(sent[2], blobs[2]);
    EXPECT_EQ(sent[3], blobs[3]);
    EXPECT_TRUE(host.errors().empty());
}

TEST(DspBase, ExplicitSendsAndPositions) {
    Started started;
    DspHost& host = started.host;
    host.set(0, 4.0f, 20);
    host.set(1, 7, 22);  // FloatOut sent again although unchanged
    host.set(1, 8, 25);  // FloatOut = FloatIn + 1 at block position 3
    host.set(1, 9, 27);  // 9 sent on pin 10, which has no pin object
    host.runBlocks(1);
    std::vector<vok::host::PinSend> sends = host.sends(6);
    ASSERT_EQ(sends.size(), 5u);  // after the graph-start send
    EXPECT_EQ(sends[1].time, 20);
    EXPECT_EQ(sends[2].time, 22);
    EXPECT_EQ(sends[3].time, 16 + 3);
    EXPECT_EQ(sends[3].position, 3);
    EXPECT_EQ(sends[4].time, 27);  // FloatOut = FloatIn again: 5 became 4
    EXPECT_EQ(host.values<float>(6), (std::vector<float>{0.0f, 4.0f, 4.0f, 5.0f, 4.0f}));
    ASSERT_EQ(host.sends(10).size(), 1u);
    EXPECT_EQ(host.sends(10)[0].time, 27);
    EXPECT_EQ(host.values<int>(10), std::vector<int>{9});
    EXPECT_TRUE(host.errors().empty());
}

TEST(DspBase, MalformedValuesChangeNothingAndReadNothingBeyondThem) {
    Started started;
    DspHost& host = started.host;
    host.set(0, 3.0f, 16);
    host.setRaw(0, Bytes{1, 2}, 20);           // a float of 2 bytes
    host.setRaw(1, Bytes{1, 2, 3, 4, 5}, 21);  // an int of 5 bytes
    host.setRaw(2, Bytes{1, 0, 0, 0, 2, 0}, 22);  // text of 6 bytes
    host.setRaw(6, Bytes{0, 0, 0, 0}, 23);     // a value for an output
    host.setRaw(40, Bytes{0, 0, 0, 0}, 24);    // beyond every pin
    host.midi(5, Bytes{}, 25);                 // an empty MIDI message
    host.runBlocks(1);
    // Only the good value calls onSetPins; every event time still ends a span.
    EXPECT_EQ(started.probe().log,
              (std::vector<std::string>{"set pins @0: 0", "span 0+4", "span 4+1", "span 5+1", "span 6+1", "span 7+1",
                                        "span 8+1", "span 9+7"}));
    EXPECT_EQ(started.probe().FloatIn.getValue(), 3.0f);
    EXPECT_EQ(started.probe().TextIn.getValue(), L"");
}

TEST(DspBase, TheRoutineWritesNothingUntilTheModuleSetsOne) {
    class Idle : public MpBase {
    public:
        explicit Idle(gmpi::IMpUnknown* host) : MpBase(host) { initializePin(0, Out); }
        AudioOutPin Out;
    };
    DspHost host(new Idle(nullptr), blocksOf(8));
    host.runBlocks(1);
    ASSERT_EQ(host.output(0).size(), 8u);
    for (float sample : host.output(0)) EXPECT_TRUE(std::isnan(sample));  // the host's fill shows
}

TEST(DspBase, AudioInputsStreamAndHoldTheirConstant) {
    Started started;
    DspHost& host = started.host;
    host.streamAudio(4, std::vector<float>{1, 2, 3, 4}, 16);
    host.setAudio(4, 0.5f, 20);
    host.runBlocks(1);
    std::vector<float> const& out = host.output(9);
    ASSERT_EQ(out.size(), 32u);
    EXPECT_EQ((std::vector<float>(out.begin() + 16, out.begin() + 22)), (std::vector<float>{2, 4, 6, 8, 1, 1}));
    // The output followed the input's streaming; both changes at their event times.
    std::vector<vok::host::StreamingChange> changes = host.streaming(9);
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].time, 16);
    EXPECT_TRUE(changes[0].streaming);
    EXPECT_EQ(changes[1].time, 20);
    EXPECT_FALSE(changes[1].streaming);
}

TEST(DspBase, SeveralStreamingCallsAtOnePositionLeaveTheLast) {
    class Flip : public MpBase {
    public:
        explicit Flip(gmpi::IMpUnknown* host) : MpBase(host) {
            initializePin(0, In);
            initializePin(1, Out);
        }
        void onSetPins() override {
            Out.setStreaming(true, -1);
            Out.setStreaming(false, -1);
            Out.setStreaming(In == 1, -1);
        }
        MpControlPin<int, gmpi::MP_IN, gmpi::MP_INT32> In;
        AudioOutPin Out;
    };
    DspHost host(new Flip(nullptr), blocksOf(8));
    host.set(0, 1, 3);
    host.set(0, 0, 5);
    host.runBlocks(1);
    std::vector<vok::host::StreamingChange> changes = host.streaming(1);
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].time, 3);
    EXPECT_TRUE(changes[0].streaming);
    EXPECT_EQ(changes[1].time, 5);
    EXPECT_FALSE(changes[1].streaming);
}

// A control module with no audio pins: quiet from the start.
class Relay : public MpBase {
public:
    explicit Relay(gmpi::IMpUnknown* host) : MpBase(host) {
        initializePin(0, In);
        initializePin(1, Out);
    }
    void onSetPins() override { Out = In; }
    MpControlPin<float, gmpi::MP_IN, gmpi::MP_FLOAT32> In;
    MpControlPin<float, gmpi::MP_OUT, gmpi::MP_FLOAT32> Out;
};

TEST(DspBase, AModuleWithoutStreamingSleepsAfterOneMoreBlockAndEventsWakeIt) {
    DspHost host(new Relay(nullptr), blocksOf(16));
    host.runBlocks(10);
    EXPECT_TRUE(host.asleep());
    EXPECT_EQ(host.processCalls(), 2);  // the graph-start block and one more
    host.set(0, 2.5f, 16 * 12 + 3);
    host.runBlocks(10);
    EXPECT_EQ(host.processCalls(), 4);  // woken by the value, then one more block
    EXPECT_TRUE(host.asleep());
    ASSERT_EQ(host.sends(1).size(), 2u);
    EXPECT_EQ(host.sends(1)[1].time, 16 * 12 + 3);
}

TEST(DspBase, ExplicitSleepStopsCallsAfterOneMoreBlockWhileAnInputStreams) {
    class Sleeper : public MpBase {
    public:
        explicit Sleeper(gmpi::IMpUnknown* host) : MpBase(host) {
            initializePin(0, In);
            initializePin(1, Sleep);
            initializePin(2, Out);
        }
        int32_t open() override {
            setSubProcess(&Sleeper::copy);
            return MpBase::open();
        }
        void onSetPins() override {
            Out.setStreaming(In.isStreaming(), -1);
            setSleep(Sleep);
        }
        void copy(int32_t offset, int32_t count) {
            for (int32_t i = offset; i < offset + count; ++i) Out.getBuffer()[i] = In.getBuffer()[i];
        }
        AudioInPin In;
        MpControlPin<bool, gmpi::MP_IN, gmpi::MP_BOOL> Sleep;
        AudioOutPin Out;
    };
    DspHost host(new Sleeper(nullptr), blocksOf(4));
    host.streamAudio(0, [](int64_t t) { return float(t); }, 0);
    host.runBlocks(3);
    EXPECT_EQ(host.processCalls(), 3);
    host.set(1, true, 13);  // asks in block 3
    host.runBlocks(5);
    EXPECT_TRUE(host.asleep());
    EXPECT_EQ(host.processCalls(), 5);  // blocks 3 and 4, then none
    std::vector<float> const& out = host.output(2);
    ASSERT_EQ(out.size(), 32u);
    EXPECT_EQ(out[19], 19.0f);  // the last block it was called for
    EXPECT_EQ(out[31], 19.0f);  // held while asleep
    host.set(1, false, 34);
    host.runBlocks(3);
    EXPECT_FALSE(host.asleep());
    EXPECT_EQ(host.output(2)[35], 35.0f);
}

TEST(DspBase, AModuleThatNeverAsksStaysAwakeWhileAnAudioPinStreams) {
    DspHost host(new Probe(nullptr), blocksOf(8));
    host.streamAudio(4, [](int64_t) { return 1.0f; }, 0);
    host.runBlocks(10);
    EXPECT_FALSE(host.asleep());
    EXPECT_EQ(host.processCalls(), 10);
    host.setAudio(4, 0.0f, 80);  // the probe's output stops streaming with its input
    host.runBlocks(10);
    EXPECT_TRUE(host.asleep());
    EXPECT_EQ(host.processCalls(), 12);
}

// Reads every host service in open.
class ServiceReader : public MpBase {
public:
    explicit ServiceReader(gmpi::IMpUnknown* host) : MpBase(host) { initializePin(0, In); }
    int32_t open() override {
        gmpi::IMpAudioHost* host = getHost();
        sampleRate = host->getSampleRate();
        blockSize = host->getBlockSize();
        host->getHandle(handle);
        host->getIntFlag(flag);
        gmpi::IMpPinIterator* iterator = nullptr;
        if (host->createPinIterator(&iterator) == gmpi::MP_OK && iterator != nullptr) {
            iterator->getCount(pinCount);
            iterator->release();
        }
        void* block = nullptr;
        host->allocateSharedMemory(L"VokOscillatorInstanceId", &block, -1.0f, 4, needsInitialise);
        shared = static_cast<int32_t*>(block);
        if (shared != nullptr && needsInitialise) *shared = 1234;
        return MpBase::open();
    }
    MpControlPin<float, gmpi::MP_IN, gmpi::MP_FLOAT32> In;
    float sampleRate = 0;
    int32_t blockSize = 0, handle = 0, flag = 0, pinCount = -1, needsInitialise = -1;
    int32_t* shared = nullptr;
};

TEST(DspBase, HostServices) {
    DspHostOptions options;
    options.sampleRate = 48000.0f;
    options.blockSize = 32;
    options.handle = 77;
    options.intFlag = 1;
    options.pinCount = 6;
    options.sharedMemory = std::make_shared<vok::host::SharedMemoryStore>();
    DspHost first(new ServiceReader(nullptr), options);
    ServiceReader& a = *first.module<ServiceReader>();
    EXPECT_EQ(a.sampleRate, 48000.0f);
    EXPECT_EQ(a.blockSize, 32);
    EXPECT_EQ(a.handle, 77);
    EXPECT_EQ(a.flag, 1);
    EXPECT_EQ(a.pinCount, 6);
    EXPECT_EQ(a.needsInitialise, 1);

    // A second host on the same store finds the block initialised.
    options.pinIteratorFails = true;
    DspHost second(new ServiceReader(nullptr), options);
    ServiceReader& b = *second.module<ServiceReader>();
    EXPECT_EQ(b.needsInitialise, 0);
    ASSERT_EQ(b.shared, a.shared);
    EXPECT_EQ(*b.shared, 1234);
    EXPECT_EQ(b.pinCount, -1);  // no iterator: the module keeps its default

    // Without an explicit count the iterator reports the declared pins.
    DspHost third(new ServiceReader(nullptr));
    EXPECT_EQ(third.module<ServiceReader>()->pinCount, 1);
    EXPECT_EQ(third.module<ServiceReader>()->needsInitialise, 1);  // a store of its own
}

TEST(DspBase, SharedMemoryRefusesWhatItCannotGive) {
    vok::host::SharedMemoryStore store;
    void* block = nullptr;
    int32_t fresh = -1;
    EXPECT_EQ(store.allocate(L"A", -1.0f, 4, &block, fresh), gmpi::MP_OK);
    EXPECT_EQ(fresh, 1);
    EXPECT_EQ(store.allocate(L"A", -1.0f, 8, &block, fresh), gmpi::MP_FAIL);  // larger than the block
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(store.allocate(L"A", -1.0f, 2, &block, fresh), gmpi::MP_OK);
    EXPECT_EQ(fresh, 0);
    EXPECT_EQ(store.allocate(L"A", 44100.0f, 4, &block, fresh), gmpi::MP_OK);  // another rate, another block
    EXPECT_EQ(fresh, 1);
    EXPECT_EQ(store.allocate(L"", -1.0f, 4, &block, fresh), gmpi::MP_FAIL);
    EXPECT_EQ(store.allocate(L"B", -1.0f, 0, &block, fresh), gmpi::MP_FAIL);
}

TEST(DspBase, FileNamesResolveIntoTheBufferOrNotAtAll) {
    DspHostOptions options;
    options.resolver = [](std::wstring const& name) -> std::optional<std::wstring> {
        if (name == L"missing") return std::nullopt;
        return L"/samples/" + name;
    };
    DspHost host(new Relay(nullptr), options);
    gmpi::IMpAudioHost* services = host.module<Relay>()->getHost();
    wchar_t buffer[260];
    EXPECT_EQ(services->resolveFilename(L"kick.wav", 260, buffer), gmpi::MP_OK);
    EXPECT_EQ(std::wstring(buffer), L"/samples/kick.wav");

    std::wstring const untouched = L"untouched";
    auto reset = [&] { std::wcscpy(buffer, untouched.c_str()); };
    reset();
    EXPECT_EQ(services->resolveFilename(L"missing", 260, buffer), gmpi::MP_FAIL);
    EXPECT_EQ(std::wstring(buffer), untouched);
    // "/samples/kick.wav" is 17 characters: it needs 18 with the terminator.
    EXPECT_EQ(services->resolveFilename(L"kick.wav", 17, buffer), gmpi::MP_FAIL);
    EXPECT_EQ(std::wstring(buffer), untouched);
    EXPECT_EQ(services->resolveFilename(L"kick.wav", 18, buffer), gmpi::MP_OK);
    std::wstring const longName(300, L'x');
    reset();
    EXPECT_EQ(services->resolveFilename(longName.c_str(), 260, buffer), gmpi::MP_FAIL);
    EXPECT_EQ(std::wstring(buffer), untouched);
}

TEST(DspBase, TheHostRefusesWhatAModuleMustNotSend) {
    class Rude : public MpBase {
    public:
        explicit Rude(gmpi::IMpUnknown* host) : MpBase(host) {
            initializePin(0, In);
            initializePin(1, Out);
        }
        void onSetPins() override {
            float f = 1.0f;
            setPin(-1, 1, 2, &f);   // 2 bytes for a float output
            setPin(-1, 5, 4, &f);   // beyond the pin count
            setPin(-1, 0, 4, &f);   // on an input
            setPin(99, 1, 4, &f);   // outside the block
            Out = 2.0f;             // fine
        }
        MpControlPin<float, gmpi::MP_IN, gmpi::MP_FLOAT32> In;
        MpControlPin<float, gmpi::MP_OUT, gmpi::MP_FLOAT32> Out;
    };
    DspHost host(new Rude(nullptr), blocksOf(16));
    for (char const* refused : {"setPin for pin 1 with 2 bytes", "setPin for pin 5, beyond the pin count",
                                "setPin for input pin 0", "setPin at block position 99, outside the block"})
        host.expectError(refused);
    host.runBlocks(1);
    EXPECT_EQ(host.errors().size(), 4u);
    EXPECT_EQ(host.values<float>(1), (std::vector<float>{0.0f, 2.0f}));
}

// A list pin, then as many audio outputs as the host's pin count leaves room for, declared in open.
class Duplicating : public MpBase {
public:
    explicit Duplicating(gmpi::IMpUnknown* host) : MpBase(host) { initializePin(0, Choice); }
    int32_t open() override {
        int32_t count = 0;
        gmpi::IMpPinIterator* iterator = nullptr;
        if (getHost()->createPinIterator(&iterator) == gmpi::MP_OK) {
            iterator->getCount(count);
            iterator->release();
        }
        for (int32_t k = 1; k < count; ++k) {
            outputs.push_back(std::make_unique<AudioOutPin>());
            initializePin(k, *outputs.back());
        }
        setSubProcess(&Duplicating::subProcess);
        return MpBase::open();
    }
    void onSetPins() override { updated = Choice.isUpdated(); }
    void subProcess(int32_t offset, int32_t count) {
        for (size_t k = 0; k < outputs.size(); ++k)
            for (int32_t i = offset; i < offset + count; ++i) outputs[k]->getBuffer()[i] = float(k) + float(Choice);
    }
    MpControlPin<int, gmpi::MP_IN, gmpi::MP_ENUM> Choice;
    std::vector<std::unique_ptr<AudioOutPin>> outputs;
    bool updated = false;
};

TEST(DspBase, PinsDeclaredInOpenGetBuffersBeforeTheFirstBlock) {
    DspHostOptions options = blocksOf(8);
    options.pinCount = 4;
    DspHost host(new Duplicating(nullptr), options);
    host.set(0, 10, 0);  // an int for the list pin
    host.runBlocks(2);
    EXPECT_TRUE(host.module<Duplicating>()->updated);
    for (int32_t pin = 1; pin <= 3; ++pin) {
        ASSERT_EQ(host.output(pin).size(), 16u) << pin;
        EXPECT_EQ(host.output(pin).front(), float(pin - 1 + 10));
        EXPECT_EQ(host.output(pin).back(), float(pin - 1 + 10));
    }
    EXPECT_TRUE(host.output(4).empty());
    EXPECT_TRUE(host.errors().empty());

    options.pinIteratorFails = true;  // no iterator: no extra pins
    DspHost bare(new Duplicating(nullptr), options);
    EXPECT_TRUE(bare.module<Duplicating>()->outputs.empty());
    bare.expectError("pin 0 is no input of data type 6");
    bare.set(0, 1.5f);  // a float for the list pin is refused by the host
    EXPECT_EQ(bare.errors().size(), 1u);
}

// A module whose plug-in base is not its first base.
struct Tally {
    virtual ~Tally() = default;
    int spans = 0;
};
class SecondBase : public Tally, public MpBase {
public:
    explicit SecondBase(gmpi::IMpUnknown* host) : MpBase(host) { initializePin(0, Out); }
    int32_t open() override {
        setSubProcess(&SecondBase::fill);
        return MpBase::open();
    }
    void fill(int32_t offset, int32_t count) {
        ++spans;
        for (int32_t i = offset; i < offset + count; ++i) Out.getBuffer()[i] = 1.0f;
    }
    AudioOutPin Out;
};

TEST(DspBase, RoutinesRunWhateverTheModulesOtherBases) {
    DspHost host(new SecondBase(nullptr), blocksOf(8));
    host.runBlocks(1);
    EXPECT_EQ(host.module<SecondBase>()->spans, 1);
    EXPECT_EQ(host.output(0).back(), 1.0f);
}

// Halves its input, awake throughout. It notes the floating-point mode it runs under and raises
// the divide-by-zero flag, which only a write of the register after the call would clear again.
class Halver : public MpBase {
public:
    enum Pin : int32_t { kIn, kOut };
    explicit Halver(gmpi::IMpUnknown* host) : MpBase(host) {
        initializePin(kIn, In);
        initializePin(kOut, Out);
    }
    int32_t open() override {
        setSubProcess(&Halver::halve);
        setSleep(false);
        return MpBase::open();
    }
    void halve(int32_t offset, int32_t count) {
#if defined(__SSE__)
        mode = _mm_getcsr();
#endif
        volatile float one = 1.0f, zero = 0.0f;
        volatile float infinite = one / zero;
        (void)infinite;
        for (int32_t i = offset; i < offset + count; ++i) Out.getBuffer()[i] = In.getBuffer()[i] * 0.5f;
    }
    unsigned mode = 0;
    AudioInPin In;
    AudioOutPin Out;
};

// A halver opened without a host, handed to the check under each mode a caller may have: its
// own (the part turns denormals off around its call) and denormals off (the short way through a
// call).
template <typename Check>
void withAHostlessHalver(Check check) {
    for (bool denormalsOff : {false, true}) {
        SCOPED_TRACE(denormalsOff ? "denormals off" : "the caller's mode");
        std::optional<DenormalsOff> mode;
        if (denormalsOff) mode.emplace();
        auto* part = new Halver(nullptr);
        EXPECT_EQ(part->open(), gmpi::MP_OK);
        check(*part);
        part->release();
    }
}

TEST(DspBase, ABlockLongerThanAnyBeforeGetsBuffersLongEnough) {
    // Without a host there is no block size: the part's own buffers must follow the blocks. Each
    // length runs twice: the first call grows the buffers, the second halves a ramp written into
    // the input. The output is read through the pin, which reads within the buffer it holds.
    withAHostlessHalver([](Halver& part) {
        for (int32_t frames : {1, 64, 300}) {
            SCOPED_TRACE(frames);
            part.process(frames, nullptr, 0);
            for (int32_t k = 0; k < frames; ++k) part.In.getBuffer()[k] = float(k + 1);
            part.process(frames, nullptr, 0);
            for (int32_t k = 0; k < frames; ++k) ASSERT_EQ(part.Out.getValue(k), 0.5f * float(k + 1)) << "frame " << k;
        }
    });
}

TEST(DspBase, ABufferTheHostGivesBetweenBlocksIsTheOneUsedFromTheNextBlock) {
    // A host may give a pin another buffer between blocks: the part reads and writes the new
    // one from the next block on, and leaves the old one alone.
    withAHostlessHalver([](Halver& part) {
        part.process(64, nullptr, 0);  // on its own buffers
        std::vector<std::vector<float>> in(2, std::vector<float>(64)), out(2, std::vector<float>(64, -1.0f));
        for (size_t b = 0; b < 2; ++b)
            for (size_t k = 0; k < 64; ++k) in[b][k] = float((b + 1) * 100 + k);
        for (size_t b = 0; b < 2; ++b) {
            SCOPED_TRACE(b == 0 ? "the host's first buffers" : "the host's second buffers");
            ASSERT_EQ(part.setBuffer(Halver::kIn, in[b].data()), gmpi::MP_OK);
            ASSERT_EQ(part.setBuffer(Halver::kOut, out[b].data()), gmpi::MP_OK);
            for (int blocks = 0; blocks < 2; ++blocks) part.process(64, nullptr, 0);
            EXPECT_EQ(part.In.getBuffer(), in[b].data());
            EXPECT_EQ(part.Out.getBuffer(), out[b].data());
            for (size_t k = 0; k < 64; ++k) ASSERT_EQ(out[b][k], 0.5f * in[b][k]) << "frame " << k;
        }
        // The first buffers were left as they were once the second came.
        for (size_t k = 0; k < 64; ++k) ASSERT_EQ(out[0][k], 0.5f * in[0][k]) << "frame " << k;
    });
}

#if defined(__SSE__)
// Whatever mode the caller has, a part processes with flush-to-zero and denormals-are-zero on. A
// caller without both gets its register back as it was (the flag raised inside is gone: the
// register was written back); a caller with both finds the register never written (the flag
// raised inside is still there).
TEST(DspBase, PartsProcessWithDenormalsOffAndTouchTheRegisterOnlyWhenTheCallerHasThemOn) {
    constexpr unsigned kFlags = 0x3F, kDivideByZero = 0x04, kModes = 0x8040;
    struct Case {
        char const* name;
        unsigned modes;
        bool exact;  // the whole register comes back, status flags included
    };
    std::vector<Case> const cases = {
        {"neither", 0, true},
        {"denormals are zero only", 0x0040, true},
        // Telling the modes apart raises the underflow flags of such a caller before it is saved.
        {"flush to zero only", 0x8000, false},
        {"both", kModes, false},
    };
    vok::host::DspDriver driver({.blockSize = 4});
    auto* part = new Halver(nullptr);
    ASSERT_TRUE(driver.adopt(part));
    driver.run(4);
    float* in = driver.buffer(Halver::kIn);
    float const* out = driver.buffer(Halver::kOut);
    unsigned const saved = _mm_getcsr();
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // A denormal input, a product below the normal range, an ordinary one.
        float const samples[] = {1e-39f, std::numeric_limits<float>::min(), 1.0f, -3.0f};
        std::copy(std::begin(samples), std::end(samples), in);
        unsigned const before = (saved & ~(kModes | kFlags)) | c.modes;
        _mm_setcsr(before);
        driver.plugin()->process(4, nullptr, 0);
        unsigned const after = _mm_getcsr();
        _mm_setcsr(saved);
        EXPECT_EQ(part->mode & kModes, kModes);
        EXPECT_EQ(std::vector<float>(out, out + 4), (std::vector<float>{0.0f, 0.0f, 0.5f, -1.5f}));
        EXPECT_EQ(after & ~kFlags, before) << "the caller's modes";
        if (c.modes == kModes) {
            EXPECT_TRUE(after & kDivideByZero) << "the register was written";
        } else {
            EXPECT_FALSE(after & kDivideByZero) << "the register was not restored";
        }
        if (c.exact) {
            EXPECT_EQ(after, before);
        }
    }
    EXPECT_TRUE(driver.errors().empty());
}
#endif

TEST(DspBase, MidiGoesThroughWithItsPinIndex) {
    Started started;
    started.host.midi(5, Bytes{0xF0, 1, 2, 3, 4, 5, 0xF7}, 17);
    started.host.runBlocks(1);
    EXPECT_EQ(started.probe().log, (std::vector<std::string>{"span 0+1", "midi 5 @1: 7 bytes", "span 1+15"}));
    ASSERT_EQ(started.host.sends(11).size(), 1u);
    EXPECT_EQ(started.host.sends(11)[0].bytes, (Bytes{0xF0, 1, 2, 3, 4, 5, 0xF7}));
    EXPECT_EQ(started.host.sends(11)[0].time, 17);
}

}  // namespace
