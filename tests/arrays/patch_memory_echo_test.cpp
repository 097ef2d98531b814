// Every patch memory in the host's patch-parameter store: fixed-seed random writes on the host's
// side, on the module side (through a control wired to the module-side pin) and whole program
// changes, in every way a host may deliver. Every chain of echoes ends within the store's limit
// (a longer one fails the test), and at each quiet point both sides, the parameter and the DSP
// output hold the value written last.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "modules/arrays/patch_memory.h"
#include "modules/arrays/patch_memory_list.h"
#include "patch_support.h"
#include "platform/gmpi/enum_list.h"
#include "platform/gmpi/factory.h"
#include "platform/host/patch_store.h"

namespace {

using gmpi::ParameterField;
using patcht::Bytes;
using patcht::PinBytes;
using patcht::SameValue;
using vok::host::EncodeValue;
using vok::host::PatchKey;
using vok::host::PatchStore;

// One field of a memory: its key in the host's parameter store, its host-side pin, the module-side
// pin a control is bound to, and the datatype that decides how its bytes are encoded and compared.
struct Role {
    ParameterField field;
    int32_t patchPin;  // host side
    int32_t pin;       // module side
    int32_t datatype;
};

// One memory module type: the factory id, the pin tables of its GUI and DSP parts, its fields, the
// DSP output that check() reads, and the field whose value that output should carry.
struct Kind {
    std::wstring id;
    std::span<gmpi::PatchPin const> guiPins;
    std::span<gmpi::PatchPin const> dspPins;
    std::vector<Role> roles;
    int32_t dspOut;         // the DSP part's output
    ParameterField carried; // the field the DSP part receives
    // When set, check() compares the last audio sample with the expected level instead of
    // comparing the last value sent on a pin.
    bool audio = false;     // the output is the audio memory's level
};

// The four fields every kind except the list has. Only the value's datatype varies between kinds.
template <class G>
std::vector<Role> CommonRoles(int32_t valueType) {
    return {{ParameterField::kValue, G::kPatchValue, G::kValue, valueType},
            {ParameterField::kName, G::kPatchName, G::kName, gmpi::MP_STRING},
            {ParameterField::kMenuItems, G::kPatchMenuItems, G::kMenuItems, gmpi::MP_STRING},
            {ParameterField::kMenuSelection, G::kPatchMenuSelection, G::kMenuSelection, gmpi::MP_INT32}};
}

// Value memories add mouse-down and animation fields. The audio variant pairs the float GUI with
// the audio DSP part and reads its audio output; the others read the DSP part's value pin.
template <typename T>
Kind ValueKind(std::wstring id, int32_t valueType, bool audio = false) {
    using G = SemPatchMemoryGui<T>;
    std::vector<Role> roles = CommonRoles<G>(valueType);
    roles.push_back({ParameterField::kMouseDown, G::kPatchMouseDown, G::kMouseDown, gmpi::MP_BOOL});
    roles.push_back({ParameterField::kAnimation, G::kPatchAnimation, G::kAnimation, gmpi::MP_FLOAT32});
    if (audio) {
        return {std::move(id), G::kPatchPins, SemPatchMemoryAudio::kPatchPins, roles, SemPatchMemoryAudio::kAudio,
                ParameterField::kValue, true};
    }
    return {std::move(id), G::kPatchPins, SemPatchMemoryDsp<T>::kPatchPins, roles, SemPatchMemoryDsp<T>::kValue,
            ParameterField::kValue};
}

// Output memories add animation but no mouse-down field.
template <typename T>
Kind OutKind(std::wstring id, int32_t valueType) {
    using G = SemPatchMemoryOutGui<T>;
    std::vector<Role> roles = CommonRoles<G>(valueType);
    roles.push_back({ParameterField::kAnimation, G::kPatchAnimation, G::kAnimation, gmpi::MP_FLOAT32});
    return {std::move(id), G::kPatchPins, SemPatchMemoryOutDsp<T>::kPatchPins, roles, SemPatchMemoryOutDsp<T>::kValue,
            ParameterField::kValue};
}

// Text and blob memories have just the common fields, with a DSP part of the same value type.
template <class G, typename T>
Kind TextBlobKind(std::wstring id, int32_t valueType) {
    return {std::move(id), G::kPatchPins, SemPatchMemoryDsp<T>::kPatchPins, CommonRoles<G>(valueType),
            SemPatchMemoryDsp<T>::kValue, ParameterField::kValue};
}

Kind ListKind() {
    using G = SemPatchMemoryListGui;
    // List choice must come first: check() takes the datatype of the first role as the datatype of
    // the carried field.
    std::vector<Role> roles = {
        {ParameterField::kListChoice, G::kPatchListChoice, G::kListChoice, gmpi::MP_INT32},
        {ParameterField::kListItems, G::kPatchListItems, G::kListItems, gmpi::MP_STRING},
        {ParameterField::kName, G::kPatchName, G::kName, gmpi::MP_STRING},
        {ParameterField::kMenuItems, G::kPatchMenuItems, G::kMenuItems, gmpi::MP_STRING},
        {ParameterField::kMenuSelection, G::kPatchMenuSelection, G::kMenuSelection, gmpi::MP_INT32},
        {ParameterField::kMouseDown, G::kPatchMouseDown, G::kMouseDown, gmpi::MP_BOOL},
    };
    return {L"VokMemoryList", G::kPatchPins, SemPatchMemoryListDsp::kPatchPins, roles,
            SemPatchMemoryListDsp::kListChoice, ParameterField::kListChoice};
}

// Built once as a static, because each Scenario keeps a reference to its Kind for its whole run.
std::vector<Kind> const& Kinds() {
    static std::vector<Kind> const kinds = {
        ValueKind<float>(L"VokMemoryAudio", gmpi::MP_FLOAT32, true),
        ValueKind<float>(L"VokMemoryFloat", gmpi::MP_FLOAT32),
        ValueKind<int>(L"VokMemoryInt", gmpi::MP_INT32),
        ValueKind<bool>(L"VokMemoryBool", gmpi::MP_BOOL),
        TextBlobKind<SemPatchMemorySBGui<MpBlob>, MpBlob>(L"VokMemoryBlob", gmpi::MP_BLOB),
        TextBlobKind<SemPatchMemorySBGui<std::wstring>, std::wstring>(L"VokMemoryString", gmpi::MP_STRING),
        ListKind(),
        OutKind<float>(L"VokMemoryOutFloat", gmpi::MP_FLOAT32),
        OutKind<int>(L"VokMemoryOutInt", gmpi::MP_INT32),
        OutKind<bool>(L"VokMemoryOutBool", gmpi::MP_BOOL),
        TextBlobKind<SemPatchMemoryOutSBGui<MpBlob>, MpBlob>(L"VokMemoryOutBlob", gmpi::MP_BLOB),
        TextBlobKind<SemPatchMemoryOutSBGui<std::wstring>, std::wstring>(L"VokMemoryOutString", gmpi::MP_STRING),
    };
    return kinds;
}

// The value a field starts with: four zero bytes for floats and ints, one for bools, and empty
// bytes for texts and blobs. It also stands in for a field the store does not hold.
Bytes Zero(int32_t datatype) {
    switch (datatype) {
        case gmpi::MP_FLOAT32:
        case gmpi::MP_INT32: return Bytes(4, 0);
        case gmpi::MP_BOOL: return Bytes(1, 0);
        default: return {};
    }
}

// The values the writes draw from: equal ones, NaN, +0 and -0, empty and long texts (characters
// above U+FFFF too), empty and equal blobs.
std::vector<Bytes> Pool(int32_t datatype, ParameterField field) {
    float const nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    std::wstring const wide = L"\U0001F600 \U00010000\U0010FFFF";
    std::wstring longText;
    // Sixty repeats, each holding a character above U+FFFF, give a text several hundred wide
    // characters long.
    for (int k = 0; k < 60; ++k) longText += L"long \U0001F3B9 text ";
    // The two list fields are matched by field before datatype, because their string and int
    // values need list meaning: a range about two billion items long, an empty list, and an item
    // whose name is a character above U+FFFF.
    if (field == ParameterField::kListItems) {
        return {EncodeValue(std::wstring(L"A,B,C")), EncodeValue(std::wstring(L"Off=0,Low=5,High=10")),
                EncodeValue(std::wstring()), EncodeValue(std::wstring(L"range 0,2000000000")),
                EncodeValue(std::wstring(L"\U0001F600=3,") + wide)};
    }
    if (field == ParameterField::kListChoice) {
        std::vector<Bytes> choices;
        // Choices include -1, positions past the end of short lists, and 1999999999, which lies
        // inside the two-billion range.
        for (int32_t c : {-1, 0, 1, 2, 3, 5, 1999999999}) choices.push_back(EncodeValue(c));
        return choices;
    }
    switch (datatype) {
        case gmpi::MP_FLOAT32: {
            std::vector<Bytes> values;
            // Both NaN signs, both infinities, both zeros, a value near the float maximum and the
            // smallest subnormal. Multiplied by 0.1 for the audio level, 3e38 gives a finite 3e37.
            for (float v : {0.0f, -0.0f, 1.5f, -2.25f, nan, -nan, inf, -inf, 3e38f, 1e-45f}) values.push_back(EncodeValue(v));
            return values;
        }
        case gmpi::MP_INT32: {
            std::vector<Bytes> values;
            for (int32_t v : {0, 1, -1, 7, std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min()})
                values.push_back(EncodeValue(v));
            return values;
        }
        case gmpi::MP_BOOL: return {EncodeValue(true), EncodeValue(false)};
        case gmpi::MP_STRING:
            return {EncodeValue(std::wstring()), EncodeValue(std::wstring(L"a")), EncodeValue(wide), EncodeValue(longText)};
        case gmpi::MP_BLOB: {
            Bytes big(300);
            // k * 7 is truncated to a byte, so the 300 bytes wrap around and repeat.
            for (size_t k = 0; k < big.size(); ++k) big[k] = static_cast<unsigned char>(k * 7);
            // Bytes{0} is a single zero byte, a blob distinct from the empty one.
            return {Bytes{}, Bytes{0}, Bytes{1, 2, 3}, big};
        }
        default: ADD_FAILURE() << "no pool for data type " << datatype; return {};
    }
}

// The item at a position, by the list's positional lookup (its agreement with the walk is the
// list's own test: walking to item 1999999999 of a range would take minutes here).
std::wstring ItemText(std::wstring const& items, int32_t choice) { return it_enum_list(items).ItemAt(choice).text; }

// One way a host may deliver: synchronously or queued, with or without a write coming back to its
// writer, in forward or reversed order.
struct Mode {
    vok::host::PatchDelivery delivery;
    bool backToWriter;
    bool reverse;
};

// Drives one kind in one mode from a seeded generator. step() makes one random write and runs a
// block; check() then expects every side to hold the value recorded in last_ for each field.
class Scenario {
public:
    Scenario(Kind const& kind, Mode mode, uint32_t seed)
        : kind_(kind),
          store_(MP_GetFactory, {.delivery = mode.delivery, .backToWriter = mode.backToWriter, .reverse = mode.reverse,
                                 .dsp = {.blockSize = 32}}),
          rng_(seed) {
        instance_ = store_.add(kind.id, kind.guiPins, kind.dspPins);
        // A control wired to every module-side pin, fed and read by the host.
        for (Role const& role : kind.roles) {
            store_.bind(instance_, vok::host::PatchPart::kGui,
                        gmpi::ConnectionPin(role.pin, role.pin, gmpi::PatchFlow::kBoth));
            // Starting each expected value at the zero value lets a check pass for a field that
            // has not been written yet.
            last_[role.field] = Zero(role.datatype);
            pools_[role.field] = Pool(role.datatype, role.field);
        }
        // One block before the first step lets the initial values settle and the DSP part send its
        // start value, which check() needs to find.
        store_.run(32);
    }

    void step() {
        // Out of five outcomes, two are host writes, two are control writes and one is a whole
        // program change.
        switch (rng_() % 5) {
            case 0:
            case 1: {  // the host changes one field
                Role const& role = pick();
                write(role, PatchKey::Parameter(instance_, role.field));
                break;
            }
            case 2:
            case 3: {  // a control changes a module-side pin
                Role const& role = pick();
                write(role, PatchKey::Connection(instance_, role.pin));
                break;
            }
            default: {  // a program change: every field at once
                std::vector<std::pair<PatchKey, Bytes>> program;
                for (Role const& role : kind_.roles) {
                    Bytes value = draw(role);
                    // Every field is drawn and recorded before load, so last_ holds the complete
                    // program the store receives.
                    note(role, value);
                    program.emplace_back(PatchKey::Parameter(instance_, role.field), std::move(value));
                }
                store_.load(program);
                break;
            }
        }
        // Running a block after each step lets queued deliveries and the DSP part catch up before
        // check() looks.
        store_.run(32);
    }

    // At a quiet point: the parameter, both GUI sides and the DSP output hold what was written last.
    void check(int step) {
        SCOPED_TRACE("after step " + std::to_string(step));
        auto& gui = store_.gui(instance_);
        for (Role const& role : kind_.roles) {
            SCOPED_TRACE("field " + std::to_string(int(role.field)));
            Bytes const& expected = last_[role.field];
            // A field the store has never held is compared as the zero value, matching how last_
            // started.
            Bytes const stored = store_.field(PatchKey::Parameter(instance_, role.field)).value_or(Zero(role.datatype));
            ASSERT_TRUE(SameValue(role.datatype, stored, expected));
            ASSERT_TRUE(SameValue(role.datatype, PinBytes(gui, role.patchPin), expected));
            ASSERT_TRUE(SameValue(role.datatype, PinBytes(gui, role.pin), expected));
        }
        auto& dsp = store_.dsp(instance_);
        // For audio, the last sample must equal level_, the scaled level of the last finite value
        // written.
        if (kind_.audio) {
            ASSERT_FALSE(dsp.output(kind_.dspOut).empty());
            ASSERT_EQ(dsp.output(kind_.dspOut).back(), level_);
        } else {
            std::vector<vok::host::PinSend> sends = dsp.sends(kind_.dspOut);
            ASSERT_FALSE(sends.empty());
            // The datatype of the first role is the datatype of the carried field, for the list
            // kind and every other kind.
            int32_t datatype = kind_.roles[0].datatype;
            ASSERT_TRUE(SameValue(datatype, sends.back().bytes, last_[kind_.carried]));
        }
        // The list's item-text pin must match a positional lookup of the last items and choice.
        // Bytes that fail to decode count as an empty list and choice 0.
        if (kind_.carried == ParameterField::kListChoice) {
            auto items = vok::host::DecodeValue<std::wstring>(last_[ParameterField::kListItems]).value_or(L"");
            auto choice = vok::host::DecodeValue<int32_t>(last_[ParameterField::kListChoice]).value_or(0);
            ASSERT_EQ(patcht::PinValue<std::wstring>(gui, SemPatchMemoryListGui::kItemText), ItemText(items, choice));
        }
        // Sixteen is the store's echo-chain limit; a longer chain fails the run.
        ASSERT_LE(store_.longestChain(), 16);
    }

    PatchStore& store() { return store_; }

private:
    Role const& pick() { return kind_.roles[rng_() % kind_.roles.size()]; }
    Bytes draw(Role const& role) {
        // One time in five the value held now, so equal values come often.
        if (rng_() % 5 == 0) return last_[role.field];
        std::vector<Bytes> const& pool = pools_[role.field];
        // The pool is indexed by the generator modulo its size, so every pool value can be drawn.
        return pool[rng_() % pool.size()];
    }
    // Records the value now expected for the field. For the audio value it also updates level_ to
    // volts × 0.1, but only when that result is finite: 2 V gives 0.2, while NaN or ±inf leaves
    // the previous level, as the audio part does.
    void note(Role const& role, Bytes const& value) {
        last_[role.field] = value;
        if (kind_.audio && role.field == ParameterField::kValue) {
            float volts = vok::host::DecodeValue<float>(value).value_or(0.0f);
            if (std::isfinite(volts * 0.1f)) level_ = volts * 0.1f;
        }
    }
    // The value is recorded before it is written, so last_ already holds it when the write sets
    // off echoes.
    void write(Role const& role, PatchKey key) {
        Bytes value = draw(role);
        note(role, value);
        store_.write(key, std::move(value));
    }

    // Refers into the static table from Kinds(), which outlives every Scenario.
    Kind const& kind_;
    PatchStore store_;
    std::mt19937 rng_;
    int32_t instance_ = -1;
    std::map<ParameterField, Bytes> last_;
    std::map<ParameterField, std::vector<Bytes>> pools_;
    float level_ = 0.0f;
};

// Twelve kinds times eight modes (two deliveries × back-to-writer × reverse), each pairing with
// its own seed from 39 upward, for 150 steps with a check after each one.
TEST(PatchMemoryEcho, EveryEchoEndsAndTheLastWriteHoldsEverywhere) {
    std::vector<Mode> modes;
    for (auto delivery : {vok::host::PatchDelivery::kSynchronous, vok::host::PatchDelivery::kQueued})
        for (bool back : {false, true})
            for (bool reverse : {false, true}) modes.push_back({delivery, back, reverse});
    uint32_t seed = 38;
    for (Kind const& kind : Kinds()) {
        for (Mode const& mode : modes) {
            SCOPED_TRACE(std::string(kind.id.begin(), kind.id.end()) + " delivery " + std::to_string(int(mode.delivery)) +
                         " back " + std::to_string(mode.backToWriter) + " reverse " + std::to_string(mode.reverse));
            Scenario scenario(kind, mode, ++seed);
            for (int step = 0; step < 150; ++step) {
                scenario.step();
                scenario.check(step);
                // A failed ASSERT inside check() only leaves check(), so this return stops the
                // whole test at the first fatal failure.
                if (testing::Test::HasFatalFailure()) return;
            }
            // More deliveries than steps shows that relays and echoes actually ran, not only the
            // direct writes.
            EXPECT_GT(scenario.store().deliveries(), 150);
        }
    }
}

}  // namespace
