// The host's patch-parameter store: who receives a field and in which order in each delivery mode,
// which way each binding lets values through, DSP values at the next block as one batch, program
// changes, bad values and bindings, and the loop guard that stops an echo that never ends.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/gmpi/gui_base.h"
#include "platform/gmpi/mp_base.h"
#include "platform/host/patch_store.h"

namespace {

using gmpi::PatchFlow;
using gmpi::PatchInfoField;
using vok::host::PatchDelivery;
using vok::host::PatchKey;
using vok::host::PatchPart;
using vok::host::PatchStore;
using vok::host::PatchStoreOptions;

// Points at the vector of the Logged object that is alive at the moment. While it is null,
// recorders built outside such an object log nothing.
std::vector<std::string>* gLog = nullptr;  // what the recorders saw, in order

// Logs every notification; pin 0's handler may also pass value + 100 on to pin 1, and pin 2's
// handler writes pin 0 (a control inside the part).
class Recorder : public MpGuiBase {
public:
    enum Pin : int32_t { kFirst, kSecond, kControl, kPinCount };
    // name_ is used only to label log lines. forward_ decides whether onFirst passes First + 100
    // on to the second pin.
    Recorder(int32_t name, bool forward) : MpGuiBase(nullptr), name_(name), forward_(forward) {
        initializePin(kFirst, First, &Recorder::onFirst);
        initializePin(kSecond, Second, &Recorder::onSecond);
        initializePin(kControl, Control, &Recorder::onControl);
    }
    // Logs before it runs the hook or forwards anything, so each receipt shows up in the log ahead
    // of any delivery it starts.
    void onFirst() {
        log("first", First);
        if (hook) hook();
        // Writing the second pin is the part sending a value out. In Trio that pin is bound to the
        // channel, so program 5 becomes channel 105.
        if (forward_) Second = First + 100;
    }
    void onSecond() { log("second", Second); }
    // A write to the control pin makes the part write its own program pin, so a test can start a
    // delivery that comes from a module rather than from the host.
    void onControl() { First = Control.getValue(); }

    std::function<void()> hook;
    IntGuiPin First;
    IntGuiPin Second;
    IntGuiPin Control;

private:
    void log(char const* what, int32_t value) {
        if (gLog) gLog->push_back(std::to_string(name_) + " " + what + " " + std::to_string(value));
    }
    int32_t name_;
    bool forward_;
};

// Installs its log as gLog for as long as it lives and clears gLog when it is destroyed.
struct Logged {
    Logged() { gLog = &log; }
    ~Logged() { gLog = nullptr; }
    std::vector<std::string> log;
};

// Three recorders whose first pins carry the program and second pins the channel.
struct Trio : Logged {
    // Recorders 0, 1 and 2 all have the program on the first pin and the channel on the second,
    // both flowing both ways. Only recorder 0 forwards, so there is exactly one channel write for
    // each program change.
    explicit Trio(PatchStoreOptions options) : store(nullptr, options) {
        static constexpr gmpi::PatchPin kPins[] = {
            gmpi::PatchInfoPin(Recorder::kFirst, PatchInfoField::kProgram, PatchFlow::kBoth),
            gmpi::PatchInfoPin(Recorder::kSecond, PatchInfoField::kChannel, PatchFlow::kBoth),
        };
        for (int32_t name = 0; name < 3; ++name) store.adopt(new Recorder(name, name == 0), kPins);
    }
    PatchStore store;
};

TEST(PatchStore, SynchronousDeliveryNestsQueuedDeliveryTakesTurns) {
    Trio sync({.delivery = PatchDelivery::kSynchronous});
    sync.store.set(PatchKey::Info(PatchInfoField::kProgram), 5);
    // Synchronous: recorder 0 receives 5 and writes channel 105. That channel goes to recorders 1
    // and 2 at once, nested inside the program delivery, and only then does the program reach
    // them. The writer, recorder 0, is not sent its own channel back.
    EXPECT_EQ(sync.log, (std::vector<std::string>{"0 first 5", "1 second 105", "2 second 105", "1 first 5", "2 first 5"}));

    Trio queued({.delivery = PatchDelivery::kQueued});
    queued.store.set(PatchKey::Info(PatchInfoField::kProgram), 5);
    // Queued: the program reaches all three recorders before the channel write they cause is
    // delivered at all.
    EXPECT_EQ(queued.log, (std::vector<std::string>{"0 first 5", "1 first 5", "2 first 5", "1 second 105", "2 second 105"}));
    EXPECT_EQ(queued.store.get<int32_t>(PatchKey::Info(PatchInfoField::kChannel)), 105);
    // The longest chain is 2: the host's program write, then the channel write it caused.
    EXPECT_EQ(queued.store.longestChain(), 2);
}

TEST(PatchStore, TheWriterIsLeftOutUnlessHandedBackAndReverseServesLastFirst) {
    struct Case {
        PatchStoreOptions options;
        std::vector<std::string> log;
    };
    // Recorder 1 writes program 9, so it is left out. In the default case recorder 0 forwards 109
    // on the channel and receives nothing back from it. backToWriter also serves each writer its
    // own value ("0 second 109"). reverse serves the highest instance first, so recorder 2's
    // program comes before recorder 0's forward, and the synchronous and queued logs end up the
    // same.
    std::vector<Case> const cases = {
        {{}, {"0 first 9", "1 second 109", "2 second 109", "2 first 9"}},
        {{.backToWriter = true}, {"0 first 9", "0 second 109", "1 second 109", "2 second 109", "1 first 9", "2 first 9"}},
        {{.reverse = true}, {"2 first 9", "0 first 9", "2 second 109", "1 second 109"}},
        {{.delivery = PatchDelivery::kQueued, .reverse = true}, {"2 first 9", "0 first 9", "2 second 109", "1 second 109"}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::to_string(c.options.backToWriter) + std::to_string(c.options.reverse));
        Trio trio(c.options);
        // Recorder 1's control writes its program pin, which the host takes.
        trio.store.gui(1).set(Recorder::kControl, 9);
        // Run whatever deliveries are still waiting, so every case is checked in a settled state.
        trio.store.pump();
        EXPECT_EQ(trio.log, c.log);
        EXPECT_EQ(trio.store.get<int32_t>(PatchKey::Info(PatchInfoField::kProgram)), 9);
    }
}

TEST(PatchStore, BindingsLetValuesThroughOnlyTheirWay) {
    Logged logged;
    PatchStore store(nullptr);
    static constexpr gmpi::PatchPin kPins[] = {
        gmpi::PatchInfoPin(Recorder::kFirst, PatchInfoField::kProgram, PatchFlow::kHostToModule),
        gmpi::PatchInfoPin(Recorder::kSecond, PatchInfoField::kCommand, PatchFlow::kModuleToHost),
    };
    int32_t const instance = store.adopt(new Recorder(0, true), kPins);
    store.set(PatchKey::Info(PatchInfoField::kCommand), 3);  // the host feeds no module-to-host pin
    store.gui(instance).set(Recorder::kControl, 4);         // nor takes what a host-to-module pin sends
    EXPECT_EQ(logged.log, (std::vector<std::string>{}));
    // The control wrote a host-to-module pin, so nothing was stored for the program field.
    EXPECT_FALSE(store.field(PatchKey::Info(PatchInfoField::kProgram)).has_value());
    store.set(PatchKey::Info(PatchInfoField::kProgram), 7);  // the program arrives; its forward is taken
    EXPECT_EQ(logged.log, (std::vector<std::string>{"0 first 7"}));
    // Recorder 0 forwards 7 + 100 on its second pin, which is bound module-to-host to the command
    // field, so the store takes 107.
    EXPECT_EQ(store.get<int32_t>(PatchKey::Info(PatchInfoField::kCommand)), 107);
}

TEST(PatchStore, AProgramChangeSetsEveryFieldBeforeDeliveringAny) {
    Logged logged;
    PatchStore store(nullptr);
    static constexpr gmpi::PatchPin kPins[] = {
        gmpi::ParameterPin(Recorder::kFirst, gmpi::ParameterField::kValue),
        gmpi::ParameterPin(Recorder::kSecond, gmpi::ParameterField::kName),
    };
    auto* recorder = new Recorder(0, false);
    int32_t const instance = store.adopt(recorder, kPins);
    std::optional<int32_t> seen;
    // The hook runs inside onFirst, while the value field is being delivered. Seeing 2 here proves
    // that load had already stored the name.
    recorder->hook = [&] { seen = store.get<int32_t>(PatchKey::Parameter(instance, gmpi::ParameterField::kName)); };
    store.load({{PatchKey::Parameter(instance, gmpi::ParameterField::kValue), vok::host::EncodeValue(int32_t(1))},
                {PatchKey::Parameter(instance, gmpi::ParameterField::kName), vok::host::EncodeValue(int32_t(2))}});
    EXPECT_EQ(seen, 2);
    EXPECT_EQ(logged.log, (std::vector<std::string>{"0 first 1", "0 second 2"}));
}

// Counts the value events it receives and the batches they come in.
class Batches : public MpBase {
public:
    explicit Batches(gmpi::IMpUnknown* host) : MpBase(host) { initializePin(0, In); }
    // Called once for each batch of pin changes. It records the block position and the value In
    // holds at that moment.
    void onSetPins() override { batches.push_back({getBlockPosition(), In.getValue()}); }
    struct Batch {
        int32_t position;
        int32_t value;
        bool operator==(Batch const&) const = default;
    };
    std::vector<Batch> batches;
    IntInPin In;
};

TEST(PatchStore, DspPartsReceiveAtTheNextBlockInOneBatch) {
    // With a block size of 16, the run(16) below is exactly one block.
    PatchStore store(nullptr, {.dsp = {.blockSize = 16}});
    static constexpr gmpi::PatchPin kDspPins[] = {
        gmpi::PatchInfoPin(0, PatchInfoField::kProgram, PatchFlow::kHostToModule),
    };
    auto* part = new Batches(nullptr);
    // Only a DSP part is adopted: there is no GUI object and no GUI binding.
    int32_t const instance = store.adopt(nullptr, {}, part, kDspPins);
    store.run(20);  // the start, and a short block: the next one starts at 20
    part->batches.clear();
    store.set(PatchKey::Info(PatchInfoField::kProgram), 1);
    // Both writes land between blocks. The part must see neither until the next block starts, and
    // then only the last value, 2, in a single batch at position 0.
    store.set(PatchKey::Info(PatchInfoField::kProgram), 2);
    EXPECT_TRUE(part->batches.empty());
    store.run(16);
    EXPECT_EQ(part->batches, (std::vector<Batches::Batch>{{0, 2}}));
    // 20 frames from the first run plus 16 from the second.
    EXPECT_EQ(store.dsp(instance).now(), 36);
}

TEST(PatchStore, BadValuesAndBindingsAreErrors) {
    PatchStore store(nullptr);
    // Each expected error is registered before the action that causes it. The final count of 4
    // shows that each one happened once and that nothing else went wrong.
    store.expectError("a value of 8 bytes for instance 0 GUI pin 0");
    store.expectError("instance 0 GUI pin 7 is bound but not declared");
    store.expectError("instance 1 DSP pin 0 is bound, but the host can only feed a DSP part's inputs");
    store.expectError("binding for instance 5");
    static constexpr gmpi::PatchPin kPins[] = {gmpi::PatchInfoPin(0, PatchInfoField::kProgram, PatchFlow::kBoth),
                                               gmpi::PatchInfoPin(7, PatchInfoField::kChannel, PatchFlow::kBoth)};
    store.adopt(new Recorder(0, false), kPins);
    // A wide string is written to a field that the recorder's pin reads as an int.
    store.set(PatchKey::Info(PatchInfoField::kProgram), std::wstring(L"no"));
    static constexpr gmpi::PatchPin kDspPins[] = {gmpi::PatchInfoPin(0, PatchInfoField::kProgram, PatchFlow::kBoth)};
    // Instance 1 binds an input both ways, but a DSP part's pins can only be fed by the host.
    store.adopt(nullptr, {}, new Batches(nullptr), kDspPins);
    // Instance 5 was never adopted.
    store.bind(5, PatchPart::kGui, kPins[0]);
    EXPECT_EQ(store.errors().size(), 4u);
}

// Two pins that write each other different values: an echo that never ends.
class Runaway : public MpGuiBase {
public:
    explicit Runaway(gmpi::IMpUnknown* host) : MpGuiBase(host) {
        initializePin(0, A, &Runaway::onA);
        initializePin(1, B, &Runaway::onB);
    }
    // Each handler writes the other pin one more than it received, so the values keep climbing and
    // the echo never settles by itself.
    void onA() { B = A + 1; }
    void onB() { A = B + 1; }
    IntGuiPin A;
    IntGuiPin B;
};

TEST(PatchStore, AnEchoThatNeverEndsIsStoppedAndPrinted) {
    for (auto delivery : {PatchDelivery::kSynchronous, PatchDelivery::kQueued}) {
        SCOPED_TRACE(int(delivery));
        // The only receiver is the writer itself, so the echo can keep going only when values are
        // handed back to it.
        PatchStore store(nullptr, {.delivery = delivery, .backToWriter = true});
        static constexpr gmpi::PatchPin kPins[] = {gmpi::ParameterPin(0, gmpi::ParameterField::kValue),
                                                   gmpi::ConnectionPin(1, 0, PatchFlow::kBoth)};
        int32_t const instance = store.adopt(new Runaway(nullptr), kPins);
        // Registered before the write, since the write is what produces the error.
        store.expectError("delivery chain longer than 16 deliveries");
        store.set(PatchKey::Parameter(instance, gmpi::ParameterField::kValue), 1);
        ASSERT_EQ(store.errors().size(), 1u);
        std::string const& chain = store.errors()[0];
        // The printed chain lists each step with its instance, pin and value: 1, then 2, then 3.
        EXPECT_NE(chain.find("instance 0 GUI pin 0 = 1 -> instance 0 GUI pin 1 = 2 -> instance 0 GUI pin 0 = 3"),
                  std::string::npos)
            << chain;
        // The guard stops the chain at 16 deliveries.
        EXPECT_EQ(store.longestChain(), 16);
        // The next write is guarded afresh.
        store.set(PatchKey::Parameter(instance, gmpi::ParameterField::kValue), 100);
        EXPECT_EQ(store.errors().size(), 2u);
    }
}

}  // namespace
