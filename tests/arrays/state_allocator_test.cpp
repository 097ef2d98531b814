// The state allocator (undo history): the worked sequence, its edge cases, and a fixed-seed
// random sequence of every operation against a small model of the history, for all five
// members on a quiet and an echoing host.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "tests/arrays/array_support.h"

namespace {

using namespace arrayt;
using vok::host::GuiHost;

// The pins 3 to 8 as the host knows them.
template <typename T>
struct Pins {
    // Read fills a Pins by brace initialization in this order, so history, value, state index,
    // size, undo and redo must stay in the order of Read's six pin reads.
    MpBlob history;
    T value = gmpi::PinTraits<T>::zero();
    int32_t stateIndex = 0;
    int32_t size = 0;
    bool canUndo = false;
    bool canRedo = false;
    // The defaulted comparison lets FollowsTheModel check a whole snapshot at once. It needs
    // MpBlob and T to support ==.
    bool operator==(Pins const&) const = default;
};

// Each field is decoded from the host's current pin value. A history pin that does not decode
// stays as raw MpBlob bytes, so a model fed the same undecodable blob still compares equal.
template <typename T>
Pins<T> Read(GuiHost const& host) {
    using P = State<T>;
    return {host.value<MpBlob>(P::kHistory), host.value<T>(P::kValue),    host.value<int32_t>(P::kStateIndex),
            host.value<int32_t>(P::kHistorySize), host.value<bool>(P::kCanUndo), host.value<bool>(P::kCanRedo)};
}

// The history as the steps of the state allocator describe it.
template <typename T>
struct Model {
    // The model's decoded entries, oldest first; position indexes into this vector.
    std::vector<T> history;
    // -1 means no current entry. Clear, an empty or undecodable arrival, and a setMax that trims
    // past the first entry all set it.
    int32_t position = -1;
    // Never below 1, because setMax clamps with std::max(m, 1). This mirrors the rule in EdgeCases
    // that a maximum of 0 or below acts as 1.
    int32_t maxSize = 1;
    Pins<T> pins;

    // Undo needs an entry before position and Redo needs one after it; both are false on an empty
    // history. Example: three entries at position 2 give canUndo true and canRedo false.
    void availability() {
        bool any = !history.empty();
        pins.canUndo = any && position > 0;
        pins.canRedo = any && position < int32_t(history.size()) - 1;
    }
    // Every entry after position is dropped before the append, so a push after Undo discards the
    // redo states. Example: {a, b, c} at position 0, then push d, gives {a, d} at position 1, as
    // TheWorkedSequence checks.
    void push(T const& v) {
        pins.value = v;  // the host sets the value pin first
        // With position -1 this is resize(0), so a push after Clear or an empty arrival starts a
        // fresh history.
        history.resize(size_t(position + 1));
        history.push_back(v);
        position = int32_t(history.size()) - 1;
        // One erase is enough. setMax already keeps the history within maxSize, so after one
        // append it can exceed the limit by at most one entry.
        if (int32_t(history.size()) > maxSize) {
            history.erase(history.begin());
            --position;
        }
        pins.history = ArrayOf(history);
        pins.size = int32_t(history.size());
        pins.stateIndex = position;
        availability();
    }
    // A step at either end is ignored and touches no pin. On an empty history position is -1, so
    // Undo is refused by position < 1 and Redo by -1 >= -1. The state-index pin is rewritten from
    // position, not from its previous pin value.
    void step(int32_t delta) {
        int32_t to = position + delta;
        if (delta < 0 ? position < 1 : position >= int32_t(history.size()) - 1) return;
        position = to;
        pins.value = history[size_t(position)];
        pins.stateIndex = position;
        availability();
    }
    // On an empty history nothing changes, not even the pins. Otherwise the state-index pin
    // becomes 0 while position becomes -1, and the value pin keeps its last value.
    void clear() {
        if (history.empty()) return;
        history.clear();
        position = -1;
        pins.history = ArrayOf(history);
        pins.size = 0;
        pins.stateIndex = 0;
        availability();
    }
    // Trimming here rewrites no pin; history, size and state index keep their old values until a
    // later operation writes them. This matches EdgeCases, where lowering the maximum transmits
    // nothing. Position moves down with the list and stops at -1: from 0 over five entries with
    // maximum 2, it goes 0, -1, -1, -1.
    void setMax(int32_t m) {
        maxSize = std::max(m, 1);
        while (int32_t(history.size()) > maxSize) {
            history.erase(history.begin());
            position = std::max(position - 1, -1);
        }
    }
    // The state-index pin is clamped only to choose the entry; the pin itself keeps the value
    // given. Example: index 7 over three entries selects entry 2 while the pin stays 7. With an
    // empty history the value pin is not touched.
    void selectState() {
        if (history.empty()) {
            position = -1;
        } else {
            position = std::clamp(pins.stateIndex, 0, int32_t(history.size()) - 1);
            pins.value = history[size_t(position)];
        }
        availability();
    }
    // A negative index clamps to entry 0 in selectState, while the pin keeps the negative number.
    void setStateIndex(int32_t s) {
        pins.stateIndex = s;
        selectState();
    }
    // The history pin always takes the blob exactly as given. A decodable blob selects its last
    // entry, so a valid empty array gives state index 0 - 1 = -1, as EdgeCases expects. An
    // undecodable blob empties the model's history and gives state index 0.
    void arrive(MpBlob const& blob) {
        pins.history = blob;
        auto items = ItemsOf<T>(blob);
        history = items.value_or(std::vector<T>{});
        pins.size = int32_t(history.size());
        if (items) {
            pins.stateIndex = pins.size - 1;
            selectState();
        } else {
            pins.stateIndex = 0;
            position = -1;
            availability();
        }
    }
};

// Each test builds a fresh host per echo mode; nothing is shared between runs.
template <typename T>
class StateAllocator : public ::testing::Test {
protected:
    using P = State<T>;
    static GuiHost make(bool echo) { return vokt::Gui(Id<T>(L"VokArrayStateAllocatorGui"), {.echo = echo}); }
    // The value pin must be set before the command, because the push stores whatever the value pin
    // holds when the command arrives. Model::push sets its value first for the same reason.
    static void push(GuiHost& host, T const& v) {
        host.set(P::kValue, v);
        host.set(P::kCommand, int32_t(P::kPush));
    }
    static std::vector<T> history(GuiHost const& host) {
        // Seven default-constructed T's is a result no test expects. An undecodable history
        // therefore fails visibly instead of passing as an empty vector would after Clear.
        return ItemsOf<T>(host.value<MpBlob>(P::kHistory)).value_or(std::vector<T>(7));  // undecodable: shows
    }
};
// The suite runs once per member type in Members, and MemberNames labels each run.
TYPED_TEST_SUITE(StateAllocator, Members, MemberNames);

TYPED_TEST(StateAllocator, TheWorkedSequence) {
    using T = TypeParam;
    using P = State<T>;
    // Three distinct values; the checks below rely on v[0], v[1] and v[2] differing.
    std::vector<T> const v = Take<T>(3);
    T const nine = Member<T>::Other(), five = Member<T>::Default();
    for (bool echo : kEchoModes) {
        SCOPED_TRACE(echo);
        GuiHost host = TestFixture::make(echo);
        host.initialize();
        EXPECT_EQ(host.value<std::wstring>(P::kCommandList), L"Push=1, Undo, Redo, Clear");
        host.set(P::kMaxSize, 10);
        for (T const& x : v) TestFixture::push(host, x);
        EXPECT_EQ(TestFixture::history(host), v);
        EXPECT_EQ(host.value<int32_t>(P::kStateIndex), 2);
        EXPECT_TRUE(host.value<bool>(P::kCanUndo));
        EXPECT_FALSE(host.value<bool>(P::kCanRedo));
        // After a push is carried out, the command pin still holds kPush.
        EXPECT_EQ(host.value<int32_t>(P::kCommand), int32_t(P::kPush));  // never reset

        // Each Undo moves from index 2 to 1 and then to 0. At 0 there is nothing before it, so the
        // value stays v[0].
        for (int32_t expected : {1, 0, 0}) {  // the third Undo does nothing
            host.set(P::kCommand, int32_t(P::kUndo));
            EXPECT_EQ(host.value<T>(P::kValue), v[size_t(expected)]);
            EXPECT_EQ(host.value<int32_t>(P::kStateIndex), expected);
        }
        EXPECT_FALSE(host.value<bool>(P::kCanUndo));
        EXPECT_TRUE(host.value<bool>(P::kCanRedo));

        // At position 0 the push drops v[1] and v[2] and appends, so Redo is no longer possible.
        TestFixture::push(host, nine);
        EXPECT_EQ(TestFixture::history(host), (std::vector<T>{v[0], nine}));
        EXPECT_EQ(host.value<int32_t>(P::kStateIndex), 1);
        EXPECT_FALSE(host.value<bool>(P::kCanRedo));

        // Lowering the maximum to 2 with two entries drops nothing. The next push makes three
        // entries, so v[0], the oldest, is erased.
        host.set(P::kMaxSize, 2);
        TestFixture::push(host, five);
        EXPECT_EQ(TestFixture::history(host), (std::vector<T>{nine, five}));
        EXPECT_EQ(host.value<int32_t>(P::kStateIndex), 1);
        EXPECT_EQ(host.value<int32_t>(P::kHistorySize), 2);
    }
}

TYPED_TEST(StateAllocator, EdgeCases) {
    using T = TypeParam;
    using P = State<T>;
    std::vector<T> const v = Take<T>(5);
    for (bool echo : kEchoModes) {
        SCOPED_TRACE(echo);
        // A maximum of 0 or below acts as 1.
        for (int32_t m : {0, -3}) {
            GuiHost host = TestFixture::make(echo);
            host.set(P::kMaxSize, m);
            TestFixture::push(host, v[0]);
            TestFixture::push(host, v[1]);
            EXPECT_EQ(TestFixture::history(host), std::vector<T>{v[1]});
            EXPECT_EQ(host.value<int32_t>(P::kStateIndex), 0);
        }
        // Lowering the maximum drops the oldest silently; position 0 falls to -1.
        {
            GuiHost host = TestFixture::make(echo);
            host.set(P::kMaxSize, 10);
            host.set(P::kHistory, ArrayOf(v));
            host.set(P::kStateIndex, 0);
            // Transmits are cleared so the next check sees only what lowering the maximum sends.
            host.clearTransmits();
            host.set(P::kMaxSize, 2);
            EXPECT_TRUE(host.transmits().empty());
            // Trimming five entries to {v[3], v[4]} took position from 0 to -1. Redo moves it to
            // 0, which now holds v[3], and v[4] remains ahead.
            host.set(P::kCommand, int32_t(P::kRedo));  // state 0 of what is left: v[3]
            EXPECT_EQ(host.value<T>(P::kValue), v[3]);
            EXPECT_EQ(host.value<int32_t>(P::kStateIndex), 0);
            EXPECT_TRUE(host.value<bool>(P::kCanRedo));
        }
        // Clear, then Push.
        {
            GuiHost host = TestFixture::make(echo);
            host.set(P::kMaxSize, 10);
            for (int i = 0; i < 3; ++i) TestFixture::push(host, v[size_t(i)]);
            // After Clear the state index reads 0 rather than -1. Only an arriving valid empty
            // array gives -1.
            host.set(P::kCommand, int32_t(P::kClear));
            EXPECT_EQ(TestFixture::history(host), std::vector<T>{});
            EXPECT_EQ(host.value<int32_t>(P::kStateIndex), 0);
            EXPECT_EQ(host.value<int32_t>(P::kHistorySize), 0);
            TestFixture::push(host, v[4]);
            EXPECT_EQ(TestFixture::history(host), std::vector<T>{v[4]});
            EXPECT_EQ(host.value<int32_t>(P::kStateIndex), 0);
            EXPECT_FALSE(host.value<bool>(P::kCanUndo));
            EXPECT_FALSE(host.value<bool>(P::kCanRedo));
        }
        // A valid empty history; a state index beyond the history.
        {
            GuiHost host = TestFixture::make(echo);
            // An array of no items still decodes, which is what leads to a state index of -1
            // rather than 0.
            host.set(P::kHistory, ArrayOf<T>({}));
            EXPECT_EQ(host.value<int32_t>(P::kHistorySize), 0);
            EXPECT_EQ(host.value<int32_t>(P::kStateIndex), -1);
            EXPECT_FALSE(host.value<bool>(P::kCanUndo));
            EXPECT_FALSE(host.value<bool>(P::kCanRedo));
            host.set(P::kHistory, ArrayOf(Take<T>(3)));
            host.clearTransmits();
            // The value is changed first, so reading v[2] back proves that the state index
            // selected an entry.
            host.set(P::kValue, Member<T>::Other());
            // Index 7 clamps to entry 2 of three. The pin keeps 7 and is not transmitted back.
            host.set(P::kStateIndex, 7);
            EXPECT_EQ(host.value<T>(P::kValue), v[2]);
            EXPECT_EQ(host.value<int32_t>(P::kStateIndex), 7);  // not rewritten
            EXPECT_TRUE(host.transmits(P::kStateIndex).empty());
        }
    }
}

// Random operations against the model; pins 3 to 8 agree after every step.
TYPED_TEST(StateAllocator, FollowsTheModel) {
    using T = TypeParam;
    using P = State<T>;
    std::vector<T> const pool = Member<T>::Values();
    for (bool echo : kEchoModes) {
        SCOPED_TRACE(echo);
        // The fixed seed makes the same 600 operations run every time, so a failing step can be
        // reproduced.
        std::mt19937 random(20240611);
        auto pick = [&](int n) { return int(random() % uint32_t(n)); };
        GuiHost host = TestFixture::make(echo);
        host.initialize();
        Model<T> model;
        for (int step = 0; step < 600; ++step) {
            std::string what;
            // Pushes take three of the nine outcomes, so the history grows more often than it is
            // trimmed or replaced.
            switch (pick(9)) {
                case 0:
                case 1:
                case 2: {
                    T const& x = pool[size_t(pick(int(pool.size())))];
                    TestFixture::push(host, x);
                    model.push(x);
                    what = "push";
                    break;
                }
                case 3:
                    host.set(P::kCommand, int32_t(P::kUndo));
                    model.step(-1);
                    what = "undo";
                    break;
                case 4:
                    host.set(P::kCommand, int32_t(P::kRedo));
                    model.step(+1);
                    what = "redo";
                    break;
                case 5:
                    // One draw in eight is Clear. Otherwise the command is 5, 6 or 7, which the
                    // model treats as no command.
                    host.set(P::kCommand, pick(8) == 0 ? int32_t(P::kClear) : 5 + pick(3));
                    // The decision is read back from the pin rather than from the draw, so the
                    // model clears exactly when the host saw Clear.
                    if (host.value<int32_t>(P::kCommand) == P::kClear) model.clear();
                    what = "clear or no command";
                    break;
                case 6: {
                    // The maximum ranges from -2 to 5, covering the at-or-below-zero rule and
                    // trims of a few entries.
                    int32_t m = pick(8) - 2;
                    host.set(P::kMaxSize, m);
                    model.setMax(m);
                    what = "max " + std::to_string(m);
                    break;
                }
                case 7: {
                    // The index ranges from -2 to 7, so both clamps in selectState are exercised.
                    int32_t s = pick(10) - 2;
                    host.set(P::kStateIndex, s);
                    model.setStateIndex(s);
                    what = "state index " + std::to_string(s);
                    break;
                }
                default: {
                    MpBlob blob;
                    // One arrival in five is one of four undecodable blobs. The rest are valid
                    // arrays of 0 to 6 entries drawn from the pool.
                    if (pick(5) == 0) {
                        blob = Undecodable()[size_t(pick(4))];
                    } else {
                        std::vector<T> items;
                        for (int n = pick(7); n > 0; --n) items.push_back(pool[size_t(pick(int(pool.size())))]);
                        blob = ArrayOf(items);
                    }
                    host.set(P::kHistory, blob);
                    model.arrive(blob);
                    what = "history";
                    break;
                }
            }
            Pins<T> const pins = Read<T>(host);
            // The whole snapshot is compared first, and fields are listed only on a mismatch. FAIL
            // then stops at the first divergence, so later steps do not report its consequences.
            if (pins == model.pins) continue;
            SCOPED_TRACE("step " + std::to_string(step) + ": " + what);
            // Decoded items are compared before the raw bytes, so a content difference reads
            // clearly in the failure output.
            EXPECT_EQ(ItemsOf<T>(pins.history), ItemsOf<T>(model.pins.history));
            EXPECT_EQ(pins.history, model.pins.history);
            EXPECT_EQ(pins.value, model.pins.value);
            EXPECT_EQ(pins.stateIndex, model.pins.stateIndex);
            EXPECT_EQ(pins.size, model.pins.size);
            EXPECT_EQ(pins.canUndo, model.pins.canUndo);
            EXPECT_EQ(pins.canRedo, model.pins.canRedo);
            FAIL();
        }
    }
}

}  // namespace
