// PatchStore: the host's patch parameters, for tests of modules that meet the host through them.
// It keeps one parameter per module instance (its fields: value, name, menu items, ...), the
// patch's information (channel, command, program, ...) and the connections a module description
// makes between an instance's GUI and DSP parts, and it binds pins of the instance's parts to
// them as the parts' descriptions (gmpi::PatchPin tables) say. The parts run on the test hosts,
// GuiHost and DspHost, which the store makes and which check the parts as usual.
//
// A value the host writes to a field goes to every pin bound to it that the host feeds. A value a
// GUI part transmits on a pin whose writes the host takes becomes the field's value and goes to
// every other pin bound to the field: GUI pins by setPin and notifyPin, at once inside the
// transmit or queued until the store pumps; DSP pins as a value event at the start of the DSP
// part's next block (the values of one time form one batch). Options hand the value back to the
// writing pin too, and serve the bound pins last first.
//
// Every delivery belongs to a chain: the write that started it, and each delivery whose handler
// transmitted on the way. A chain longer than the limit is a protocol error of the store, which
// prints the chain and delivers no further along it: relays whose echoes never end fail the test.
//
// Ownership: the store owns its hosts, which own their parts. Threading: one thread.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/gmpi/patch_parameters.h"
#include "platform/host/dsp_host.h"
#include "platform/host/gui_host.h"
#include "platform/host/host_services.h"
#include "platform/host/protocol_errors.h"

namespace vok::host {

enum class PatchDelivery {
    kSynchronous,  // GUI pins receive inside the transmit that wrote the field
    kQueued,       // GUI deliveries wait in order until the store pumps
};

struct PatchStoreOptions {
    PatchDelivery delivery = PatchDelivery::kSynchronous;
    bool backToWriter = false;  // a value a pin writes is handed back to that pin too
    bool reverse = false;       // bound pins (and the fields of a program change) served last first
    int32_t chainLimit = 16;    // deliveries one chain may hold
    DspHostOptions dsp{};       // for every DSP part
};

// A field the host keeps: of an instance's parameter, of the patch's information (instance -1),
// or an instance's connection.
struct PatchKey {
    int32_t instance;
    gmpi::PatchSource source;
    int32_t field;

    static PatchKey Parameter(int32_t instance, gmpi::ParameterField field) {
        return {instance, gmpi::PatchSource::kParameter, int32_t(field)};
    }
    static PatchKey Info(gmpi::PatchInfoField field) { return {-1, gmpi::PatchSource::kPatchInfo, int32_t(field)}; }
    static PatchKey Connection(int32_t instance, int32_t connection) {
        return {instance, gmpi::PatchSource::kConnection, connection};
    }
    friend auto operator<=>(PatchKey const&, PatchKey const&) = default;
};

enum class PatchPart { kGui, kDsp };

class PatchStore final : public ProtocolErrors {
public:
    // Parts are made through the factory entry (null: only parts made elsewhere are adopted).
    explicit PatchStore(FactoryEntry factory, PatchStoreOptions options = {});
    ~PatchStore();
    PatchStore(PatchStore const&) = delete;
    PatchStore& operator=(PatchStore const&) = delete;

    // A new instance with its own parameter: its GUI and DSP parts made by identifier and bound as
    // their descriptions say. Answers the instance's number.
    int32_t add(std::wstring_view id, std::span<gmpi::PatchPin const> guiPins, std::span<gmpi::PatchPin const> dspPins);
    // An instance with a GUI part only.
    int32_t addGui(std::wstring_view id, std::span<gmpi::PatchPin const> guiPins);
    // An instance of parts made elsewhere (either may be null), taking over their one reference.
    int32_t adopt(gmpi::IMpUnknown* guiPart, std::span<gmpi::PatchPin const> guiPins, gmpi::IMpUnknown* dspPart = nullptr,
                  std::span<gmpi::PatchPin const> dspPins = {});
    // Binds one more pin of an instance's part (a control wired to a module-side pin, say, as a
    // connection of the instance).
    void bind(int32_t instance, PatchPart part, gmpi::PatchPin pin);

    GuiHost& gui(int32_t instance);
    DspHost& dsp(int32_t instance);

    // The host changes a field (its own panel, automation): delivered to every pin it feeds.
    template <typename T>
    void set(PatchKey key, T const& value) {
        write(key, EncodeValue(value));
    }
    void set(PatchKey key, wchar_t const* text) { set(key, std::wstring(text)); }
    void write(PatchKey key, Bytes value);
    // A program change: every field given takes its value at once, then each is delivered.
    void load(std::vector<std::pair<PatchKey, Bytes>> const& fields);
    // Delivers the queued GUI values, and what they cause, until none is left.
    void pump();
    // Each GUI part's initialize, in instance order.
    void initialize();
    // Pumps, then runs every DSP part for the samples.
    void run(int64_t samples);

    // A field's value; nullopt until something wrote it.
    std::optional<Bytes> field(PatchKey key) const;
    template <typename T>
    std::optional<T> get(PatchKey key) const {
        auto bytes = field(key);
        if (!bytes) return std::nullopt;
        return DecodeValue<T>(*bytes);
    }
    // The longest chain so far and the deliveries made, for tests of the relays.
    int32_t longestChain() const { return longestChain_; }
    int64_t deliveries() const { return deliveries_; }

private:
    class Tap;
    struct Instance;
    struct Binding {
        int32_t instance;
        PatchPart part;
        gmpi::PatchPin pin;
        PatchKey key;
    };
    struct Step {
        int32_t instance;
        PatchPart part;
        int32_t pin;
        int32_t datatype;
        Bytes value;
    };
    using Chain = std::vector<Step>;
    struct Delivery {
        size_t binding;  // index into bindings_
        Bytes value;
        Chain chain;     // the deliveries before this one
    };

    int32_t attach(std::unique_ptr<GuiHost> gui, std::unique_ptr<DspHost> dsp, std::span<gmpi::PatchPin const> guiPins,
                   std::span<gmpi::PatchPin const> dspPins);
    Instance* instanceAt(int32_t instance, char const* what);
    void onTransmit(int32_t instance, int32_t pin, Bytes const& value);
    // The deliveries of a field's value, in serving order, the writer left out unless handed back.
    std::vector<Delivery> deliveriesOf(PatchKey key, Bytes const& value, std::optional<size_t> writer,
                                       Chain const& chain) const;
    void dispatch(std::vector<Delivery> deliveries);
    void deliver(Delivery delivery);
    int32_t datatypeOf(Binding const& binding) const;
    std::string describe(Chain const& chain) const;
    // Brackets a call from the test: pumps at the end when queued; resets the per-write guards.
    void beginWrite();
    void endWrite();

    FactoryEntry factory_;
    PatchStoreOptions options_;
    std::vector<std::unique_ptr<Instance>> instances_;
    std::vector<Binding> bindings_;
    std::map<PatchKey, Bytes> fields_;
    std::deque<Delivery> queue_;
    std::vector<Chain const*> active_;  // the deliveries running now, innermost last
    int32_t writeDepth_ = 0;
    bool pumping_ = false;
    bool chainReported_ = false;
    int64_t writeDeliveries_ = 0;
    int32_t longestChain_ = 0;
    int64_t deliveries_ = 0;
};

}  // namespace vok::host
