/*
 * Keeps the patch's fields in a map, binds pins of each instance's GUI and DSP parts to them, and
 * carries values between them. A host write or program load stores the value, collects one
 * delivery per bound pin the host feeds, and dispatches them. A GUI part's transmit reaches
 * onTransmit through the Tap installed as that part's host, and fans out the same way, carrying
 * the chain of deliveries that led to it. GUI deliveries run at once or wait in a queue that pump
 * drains, while DSP deliveries go straight to the DSP host's setRaw. beginWrite and endWrite
 * bracket each test call, so the per-write guards reset once and queued mode pumps at the end.
 */
#include "platform/host/patch_store.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

#include "platform/gmpi/plugin.h"
#include "platform/gmpi/user_interface.h"

namespace vok::host {

namespace {

// Deliveries one write may cause in all: far beyond what relays need, short of a storm that a
// chain limit alone would let through (a chain that forks at every step).
constexpr int64_t kDeliveriesPerWrite = 100000;

// A value as the chain prints it.
std::string FormatValue(int32_t datatype, Bytes const& value) {
    // When the datatype is unknown or DecodeValue answers nothing, the switch falls through to the
    // byte count at the end, so even a malformed value prints.
    char digits[32];
    switch (datatype) {
        case gmpi::MP_FLOAT32:
            if (auto v = DecodeValue<float>(value)) {
                // to_chars without a format gives the shortest text that reads back as the same
                // value; 32 characters hold any float or int32.
                auto end = std::to_chars(digits, digits + sizeof digits, *v).ptr;
                return std::string(digits, end);
            }
            break;
        case gmpi::MP_INT32:
        case gmpi::MP_ENUM:
            if (auto v = DecodeValue<int32_t>(value)) {
                auto end = std::to_chars(digits, digits + sizeof digits, *v).ptr;
                return std::string(digits, end);
            }
            break;
        case gmpi::MP_BOOL:
            if (auto v = DecodeValue<bool>(value)) return *v ? "true" : "false";
            break;
        case gmpi::MP_STRING:
            if (auto v = DecodeValue<std::wstring>(value)) {
                // Strings show at most 24 characters: a 30-character string prints its first 24 in
                // quotes, followed by "... (30 characters)", counted in wchar_t units.
                constexpr size_t kShown = 24;
                std::string text = "\"" + ToUtf8(std::wstring_view(*v).substr(0, kShown)) + "\"";
                return v->size() > kShown ? text + "... (" + std::to_string(v->size()) + " characters)" : text;
            }
            break;
        default:
            break;
    }
    return "<" + std::to_string(value.size()) + " bytes>";
}

// Patch information belongs to the patch, not to an instance, so its keys always carry instance
// -1; every other source keeps the binding's instance.
PatchKey KeyOf(int32_t instance, gmpi::PatchPin const& pin) {
    return {pin.source == gmpi::PatchSource::kPatchInfo ? -1 : instance, pin.source, pin.field};
}

// Applies the same rule to keys the test passes, so a patch-information write with any instance
// number reaches the same map entry and the same bindings as one made with -1.
PatchKey Normalized(PatchKey key) {
    if (key.source == gmpi::PatchSource::kPatchInfo) key.instance = -1;
    return key;
}

// Any flow but module-to-host lets the host deliver to the pin; any flow but host-to-module lets
// the pin's transmits write the field; a two-way flow does both.
bool HostFeeds(gmpi::PatchFlow flow) { return flow != gmpi::PatchFlow::kModuleToHost; }
bool HostTakes(gmpi::PatchFlow flow) { return flow != gmpi::PatchFlow::kHostToModule; }

}  // namespace

// Stands between a GUI part and its GuiHost: every transmit goes to the GuiHost, which checks and
// records it, and then to the store, which takes it into the bound field.
class PatchStore::Tap final : public gmpi::IMpUserInterfaceHost {
public:
    Tap(PatchStore& store, int32_t instance, GuiHost& host) : store_(store), instance_(instance), host_(host) {}

    gmpi::ReturnCode queryInterface(gmpi::MpGuid const& iid, void** returnInterface) override {
        return gmpi::OfferInterface<gmpi::IMpUserInterfaceHost>(this, gmpi::MP_IID_UI_HOST, iid, returnInterface);
    }
    // Counting only: the count never deletes the tap, which lives as long as its Instance's
    // unique_ptr.
    int32_t addRef() override { return ++refs_; }
    int32_t release() override { return --refs_; }

    gmpi::ReturnCode pinTransmit(int32_t pinIndex, int32_t size, void const* data, int32_t voice) override {
        // The GuiHost sees the transmit first; the store takes the value only if the host accepted
        // it and only for voice 0, so a rejected or per-voice transmit never changes a field.
        gmpi::ReturnCode result = host_.pinTransmit(pinIndex, size, data, voice);
        if (result == gmpi::MP_OK && voice == 0) {
            auto const* bytes = static_cast<unsigned char const*>(data);
            // A size of 0 or below becomes an empty value instead of a range built from data,
            // which may then be null.
            store_.onTransmit(instance_, pinIndex, size > 0 ? Bytes(bytes, bytes + size) : Bytes{});
        }
        return result;
    }
    gmpi::ReturnCode getPinCount(int32_t& count) override { return host_.getPinCount(count); }
    gmpi::ReturnCode resolveFilename(wchar_t const* shortName, int32_t maxChars, wchar_t* returnFullName) override {
        return host_.resolveFilename(shortName, maxChars, returnFullName);
    }
    gmpi::ReturnCode resolveResource(char const* resourceName, char const* resourceType, int32_t maxBytes,
                                     char* returnPath) override {
        return host_.resolveResource(resourceName, resourceType, maxBytes, returnPath);
    }

private:
    PatchStore& store_;
    int32_t instance_;
    GuiHost& host_;
    int32_t refs_ = 1;
};

struct PatchStore::Instance {
    std::unique_ptr<Tap> tap;  // declared first: it outlives the GUI part, which holds it as its host
    std::unique_ptr<GuiHost> gui;
    std::unique_ptr<DspHost> dsp;
    gmpi::IMpUserInterface* ui = nullptr;  // the parts, kept alive by their hosts
    gmpi::IMpPlugin* plugin = nullptr;
};

PatchStore::PatchStore(FactoryEntry factory, PatchStoreOptions options)
    : factory_(factory), options_(std::move(options)) {
    // The limit counts every delivery of a chain including the first, so a limit below 1 would
    // refuse every delivery there is.
    if (options_.chainLimit < 1) {
        error("chain limit below 1; using 1");
        options_.chainLimit = 1;
    }
}

PatchStore::~PatchStore() {
    instances_.clear();  // the hosts report their parts' errors first
    reportAtEnd("PatchStore");
}

// Records an error naming the action instead of throwing, so a bad instance number shows up among
// the recorded errors and the call does nothing.
PatchStore::Instance* PatchStore::instanceAt(int32_t instance, char const* what) {
    if (instance >= 0 && size_t(instance) < instances_.size()) return instances_[size_t(instance)].get();
    error(std::string(what) + " for instance " + std::to_string(instance) + ", which does not exist");
    return nullptr;
}

int32_t PatchStore::addGui(std::wstring_view id, std::span<gmpi::PatchPin const> guiPins) {
    return attach(std::make_unique<GuiHost>(factory_, id), nullptr, guiPins, {});
}

int32_t PatchStore::add(std::wstring_view id, std::span<gmpi::PatchPin const> guiPins,
                        std::span<gmpi::PatchPin const> dspPins) {
    return attach(std::make_unique<GuiHost>(factory_, id), std::make_unique<DspHost>(factory_, id, options_.dsp), guiPins,
                  dspPins);
}

int32_t PatchStore::adopt(gmpi::IMpUnknown* guiPart, std::span<gmpi::PatchPin const> guiPins, gmpi::IMpUnknown* dspPart,
                          std::span<gmpi::PatchPin const> dspPins) {
    return attach(guiPart != nullptr ? std::make_unique<GuiHost>(guiPart) : nullptr,
                  dspPart != nullptr ? std::make_unique<DspHost>(dspPart, options_.dsp) : nullptr, guiPins, dspPins);
}

// Instances are numbered by their position in instances_, from 0; a number is taken even when a
// part failed, so each add, addGui or adopt gets the next one. The GUI part gets the Tap as its
// host before any pin is bound, because bind reaches getPinInfo only through ui and plugin.
int32_t PatchStore::attach(std::unique_ptr<GuiHost> gui, std::unique_ptr<DspHost> dsp,
                           std::span<gmpi::PatchPin const> guiPins, std::span<gmpi::PatchPin const> dspPins) {
    instances_.push_back(std::make_unique<Instance>());
    Instance& instance = *instances_.back();
    auto const number = int32_t(instances_.size() - 1);
    instance.gui = std::move(gui);
    instance.dsp = std::move(dsp);
    if (instance.gui && instance.gui->ok()) {
        auto* ui = gmpi::QueryInterfaceAs<gmpi::IMpUserInterface>(instance.gui->part(), gmpi::MP_IID_GUI_PLUGIN);
        if (ui != nullptr) {
            ui->release();  // the GuiHost keeps the part
            // The part's transmits now pass the store on their way to the GuiHost.
            instance.tap = std::make_unique<Tap>(*this, number, *instance.gui);
            // Only a part that accepted the tap is kept in ui; otherwise bind finds its pins
            // undeclared and deliver skips it, as both test ui for null.
            if (ui->setHost(instance.tap.get()) == gmpi::MP_OK) {
                instance.ui = ui;
            } else {
                error("the GUI part of instance " + std::to_string(number) + " refused the store");
            }
        }
    }
    if (instance.dsp && instance.dsp->ok()) {
        instance.plugin = gmpi::QueryInterfaceAs<gmpi::IMpPlugin>(instance.dsp->part(), gmpi::MP_IID_AUDIO_PLUGIN);
        if (instance.plugin != nullptr) instance.plugin->release();  // the DspHost keeps the part
    }
    // Bindings keep the order of the tables, GUI pins before DSP pins; that order is the serving
    // order in deliveriesOf, reversed when options ask.
    for (gmpi::PatchPin const& pin : guiPins) bind(number, PatchPart::kGui, pin);
    for (gmpi::PatchPin const& pin : dspPins) bind(number, PatchPart::kDsp, pin);
    return number;
}

void PatchStore::bind(int32_t instance, PatchPart part, gmpi::PatchPin pin) {
    Instance* found = instanceAt(instance, "binding");
    if (found == nullptr) return;
    gmpi::PinInfo info{};
    // A pin counts as declared only if the part answers getPinInfo for it; the direction the part
    // answers is checked below.
    bool declared = part == PatchPart::kGui ? found->ui != nullptr && found->ui->getPinInfo(pin.pin, &info) == gmpi::MP_OK
                                            : found->plugin != nullptr && found->plugin->getPinInfo(pin.pin, &info) == gmpi::MP_OK;
    if (!declared) {
        // A part that could not be made has its host's error already.
        bool made = part == PatchPart::kGui ? found->ui != nullptr : found->plugin != nullptr;
        if (made) {
            error("instance " + std::to_string(instance) + (part == PatchPart::kGui ? " GUI" : " DSP") + " pin " +
                  std::to_string(pin.pin) + " is bound but not declared");
        }
        return;
    }
    // A DSP pin is kept only if the part declares it an input and the table flows host to module,
    // since the store reaches DSP parts only through setRaw and has no tap on them.
    if (part == PatchPart::kDsp && (info.direction != gmpi::MP_IN || pin.flow != gmpi::PatchFlow::kHostToModule)) {
        error("instance " + std::to_string(instance) + " DSP pin " + std::to_string(pin.pin) +
              " is bound, but the host can only feed a DSP part's inputs");
        return;
    }
    bindings_.push_back(Binding{instance, part, pin, KeyOf(instance, pin)});
}

// Throws instead of recording an error, as the caller needs a host to use; a GUI-only instance has
// no DSP host, so dsp throws for it.
GuiHost& PatchStore::gui(int32_t instance) {
    if (instance < 0 || size_t(instance) >= instances_.size() || !instances_[size_t(instance)]->gui)
        throw std::out_of_range("no GUI part for instance " + std::to_string(instance));
    return *instances_[size_t(instance)]->gui;
}

DspHost& PatchStore::dsp(int32_t instance) {
    if (instance < 0 || size_t(instance) >= instances_.size() || !instances_[size_t(instance)]->dsp)
        throw std::out_of_range("no DSP part for instance " + std::to_string(instance));
    return *instances_[size_t(instance)]->dsp;
}

void PatchStore::beginWrite() {
    // Only the outermost bracket resets the chain report and the delivery count, and not while
    // pump runs, so writes made during a pump share the budget of what started it.
    if (writeDepth_++ == 0 && !pumping_) {
        chainReported_ = false;
        writeDeliveries_ = 0;
    }
}

void PatchStore::endWrite() {
    // Pumping only when the outermost bracket closes lets load store and dispatch every field
    // before any queued GUI delivery runs.
    if (--writeDepth_ == 0 && options_.delivery == PatchDelivery::kQueued) pump();
}

void PatchStore::write(PatchKey key, Bytes value) {
    key = Normalized(key);
    beginWrite();
    // Stored before dispatch, so field answers the new value while the deliveries run.
    fields_[key] = value;
    // No writer: a host write has no binding to skip, so every fed pin receives it, and the chain
    // starts empty.
    dispatch(deliveriesOf(key, value, std::nullopt, {}));
    endWrite();
}

void PatchStore::load(std::vector<std::pair<PatchKey, Bytes>> const& fields) {
    beginWrite();
    // Every field takes its value before the first delivery, so a handler reacting to one field
    // already finds the others new; a key listed twice keeps its last value but is delivered
    // twice, once with each value.
    for (auto const& [key, value] : fields) fields_[Normalized(key)] = value;
    std::vector<Delivery> all;
    for (auto const& [key, value] : fields) {
        std::vector<Delivery> some = deliveriesOf(Normalized(key), value, std::nullopt, {});
        std::move(some.begin(), some.end(), std::back_inserter(all));
    }
    // Dispatched as one list, so the reverse option serves the whole program change last first,
    // across fields as well as bindings.
    dispatch(std::move(all));
    endWrite();
}

void PatchStore::pump() {
    // A pump reached from inside a delivery returns at once; the outer loop runs whatever that
    // delivery queued.
    if (pumping_) return;
    pumping_ = true;
    // Resets whenever no bracket is open, which includes the pump endWrite makes after its depth
    // drops to 0, so a write's queued deliveries count against a fresh budget.
    if (writeDepth_ == 0) {
        chainReported_ = false;
        writeDeliveries_ = 0;
    }
    while (!queue_.empty()) {
        // Moved out before delivering, since deliver may queue more; those run in this same loop
        // after the ones already waiting, and a budget overrun clears the queue and ends the loop.
        Delivery next = std::move(queue_.front());
        queue_.pop_front();
        deliver(std::move(next));
    }
    pumping_ = false;
}

void PatchStore::initialize() {
    beginWrite();
    for (auto const& instance : instances_)
        if (instance->gui && instance->gui->ok()) instance->gui->initialize();
    endWrite();
}

// Pumped first, so GUI deliveries queued since the last write, and the DSP values they cause,
// reach the DSP hosts before the block runs.
void PatchStore::run(int64_t samples) {
    pump();
    for (auto const& instance : instances_)
        if (instance->dsp && instance->dsp->ok()) instance->dsp->run(samples);
}

std::optional<Bytes> PatchStore::field(PatchKey key) const {
    auto it = fields_.find(Normalized(key));
    if (it == fields_.end()) return std::nullopt;
    return it->second;
}

void PatchStore::onTransmit(int32_t instance, int32_t pin, Bytes const& value) {
    // Transmits made while no GUI delivery runs start a fresh chain; those made inside one extend
    // the chain of the innermost delivery, which deliver pushes on active_.
    static Chain const kNoChain;
    // Each binding of that GUI pin whose flow the host takes writes its own key, so a pin bound to
    // two fields updates both; the binding index is passed as writer, so that pin is skipped
    // unless backToWriter.
    for (size_t b = 0; b < bindings_.size(); ++b) {
        Binding const& binding = bindings_[b];
        if (binding.instance != instance || binding.part != PatchPart::kGui || binding.pin.pin != pin ||
            !HostTakes(binding.pin.flow))
            continue;
        fields_[binding.key] = value;
        dispatch(deliveriesOf(binding.key, value, b, active_.empty() ? kNoChain : *active_.back()));
    }
}

std::vector<PatchStore::Delivery> PatchStore::deliveriesOf(PatchKey key, Bytes const& value,
                                                           std::optional<size_t> writer, Chain const& chain) const {
    std::vector<Delivery> found;
    // Serving order is binding order; each delivery carries the chain so far, and deliver appends
    // its own step.
    for (size_t b = 0; b < bindings_.size(); ++b) {
        Binding const& binding = bindings_[b];
        if (binding.key != key || !HostFeeds(binding.pin.flow)) continue;
        if (writer && *writer == b && !options_.backToWriter) continue;
        found.push_back(Delivery{b, value, chain});
    }
    return found;
}

void PatchStore::dispatch(std::vector<Delivery> deliveries) {
    if (options_.reverse) std::reverse(deliveries.begin(), deliveries.end());
    for (Delivery& delivery : deliveries) {
        // Only GUI deliveries wait in the queue; DSP deliveries go straight to setRaw, which holds
        // them until the part's next block anyway.
        bool queued = options_.delivery == PatchDelivery::kQueued && bindings_[delivery.binding].part == PatchPart::kGui;
        if (queued) {
            queue_.push_back(std::move(delivery));
        } else {
            deliver(std::move(delivery));
        }
    }
}

int32_t PatchStore::datatypeOf(Binding const& binding) const {
    // Answers -1 when the part is missing or does not answer for the pin; deliver then skips the
    // size check.
    Instance const& instance = *instances_[size_t(binding.instance)];
    gmpi::PinInfo info{};
    if (binding.part == PatchPart::kGui) {
        if (instance.ui != nullptr && instance.ui->getPinInfo(binding.pin.pin, &info) == gmpi::MP_OK) return info.datatype;
    } else {
        if (instance.plugin != nullptr && instance.plugin->getPinInfo(binding.pin.pin, &info) == gmpi::MP_OK)
            return info.datatype;
    }
    return -1;
}

std::string PatchStore::describe(Chain const& chain) const {
    std::string text;
    for (Step const& step : chain) {
        if (!text.empty()) text += " -> ";
        text += "instance " + std::to_string(step.instance) + (step.part == PatchPart::kGui ? " GUI" : " DSP") +
                " pin " + std::to_string(step.pin) + " = " + FormatValue(step.datatype, step.value);
    }
    return text;
}

void PatchStore::deliver(Delivery delivery) {
    // Copied, so later growth of bindings_ while the handler runs cannot move it.
    Binding const binding = bindings_[delivery.binding];
    Chain chain = std::move(delivery.chain);
    // The step is added before the limit test, so the printed chain ends with the refused
    // delivery; with the default limit 16, a pair of relays echoing one value is refused at its
    // 17th delivery.
    chain.push_back(Step{binding.instance, binding.part, binding.pin.pin, datatypeOf(binding), delivery.value});
    if (int32_t(chain.size()) > options_.chainLimit) {
        // Only the first over-long chain is reported; later ones are dropped silently until a new
        // outermost write or pump resets chainReported_.
        if (!chainReported_) {
            chainReported_ = true;
            error("delivery chain longer than " + std::to_string(options_.chainLimit) +
                  " deliveries (an echo that never ends): " + describe(chain));
        }
        return;
    }
    // Past 100000 deliveries the write is cut: the error is recorded once, at delivery 100001, and
    // the queue is emptied so pumping ends; every later delivery returns here as the count keeps
    // rising.
    if (++writeDeliveries_ > kDeliveriesPerWrite) {
        if (writeDeliveries_ == kDeliveriesPerWrite + 1)
            error("more than " + std::to_string(kDeliveriesPerWrite) + " deliveries from one write");
        queue_.clear();
        return;
    }
    // Counted for every delivery past both guards, even when the size check or a missing part
    // stops it below.
    longestChain_ = std::max(longestChain_, int32_t(chain.size()));
    ++deliveries_;

    Instance& instance = *instances_[size_t(binding.instance)];
    int32_t const datatype = chain.back().datatype;
    auto const size = int32_t(delivery.value.size());
    // With an unknown datatype (-1) the value goes through unchecked.
    if (datatype >= 0 && !gmpi::IsValidValueSize(datatype, size)) {
        error("a value of " + std::to_string(size) + " bytes for instance " + std::to_string(binding.instance) +
              (binding.part == PatchPart::kGui ? " GUI" : " DSP") + " pin " + std::to_string(binding.pin.pin));
        return;
    }
    if (binding.part == PatchPart::kGui) {
        if (instance.ui == nullptr) return;
        // Pushed around setRaw so a transmit the GUI part makes from its handler is found by
        // onTransmit as part of this chain; the pointer stays valid because chain lives until this
        // call returns.
        active_.push_back(&chain);
        instance.gui->setRaw(binding.pin.pin, std::move(delivery.value));
        active_.pop_back();
    } else {
        // A value event at the start of the part's next block.
        if (instance.plugin != nullptr) instance.dsp->setRaw(binding.pin.pin, std::move(delivery.value));
    }
}

}  // namespace vok::host
