/*
 * Drives one pin-based GUI part for tests and routes its pin traffic. GuiHost creates or takes
 * over the part, queries its user-interface side, registers itself as the part's host, and hands
 * that side to its GuiPinDelivery. Values the test sets go through the delivery's deliver. Values
 * the part sends arrive via pinTransmit and go to transmit, which checks and records them, then
 * forwards them to the part itself when echoing and to joined deliveries of other hosts. A
 * per-thread depth counter stops forwards that keep feeding each other.
 */
#include "platform/host/gui_host.h"

#include <algorithm>
#include <cstring>

namespace vok::host {

namespace {
// Echoes and joined deliveries nested deeper than this are a loop between parts and hosts.
constexpr int32_t kMaxEchoDepth = 32;
// Counts nested forwards on this thread across every delivery, so a loop through joined hosts is
// caught as well as one within a single host.
thread_local int32_t echoDepth = 0;
}  // namespace

// Removes each link on the other side that points back here, so a joined delivery never forwards
// to a destroyed one.
GuiPinDelivery::~GuiPinDelivery() {
    for (Link const& link : links_) {
        auto& theirs = link.other->links_;
        theirs.erase(std::remove_if(theirs.begin(), theirs.end(), [&](Link const& l) { return l.other == this; }),
                     theirs.end());
    }
}

void GuiPinDelivery::attach(gmpi::IMpUserInterface* part) {
    part_ = part;
    // The declared count is read once, so a later change in the part's slots shows up only through
    // transmit's own check.
    declaredAtAttach_ = part != nullptr ? part->getPinSlots() : 0;
}

gmpi::ReturnCode GuiPinDelivery::deliver(int32_t pin, int32_t voice, Bytes bytes) {
    if (part_ == nullptr) {
        error_("value for a missing part");
        return gmpi::MP_FAIL;
    }
    // The value is stored before setPin runs, so value() reports it even when the part rejects it.
    values_[pin] = bytes;
    gmpi::ReturnCode result = part_->setPin(pin, voice, int32_t(bytes.size()), bytes.empty() ? nullptr : bytes.data());
    // notifyPin runs whatever setPin answered.
    part_->notifyPin(pin, voice);
    return result;
}

int32_t GuiPinDelivery::pinCount() const { return pinCount_ >= 0 ? pinCount_ : declaredAtAttach_; }

gmpi::ReturnCode GuiPinDelivery::transmit(int32_t pinIndex, int32_t size, void const* data, int32_t voice) {
    int32_t count = pinCount();
    // The larger of the reported count and the part's current slots is the limit. For example,
    // with pinCount 2 in the options and a part now declaring 4 slots, pin 3 is accepted.
    if (part_ != nullptr) count = std::max(count, part_->getPinSlots());
    if (pinIndex < 0 || pinIndex >= count) {
        error_("transmit on pin " + std::to_string(pinIndex) + ", beyond the pin count");
        return gmpi::MP_FAIL;
    }
    gmpi::PinInfo info{};
    // The size is checked against the pin's type only when the part describes the pin; an unknown
    // pin passes with any non-negative size.
    bool known = part_ != nullptr && part_->getPinInfo(pinIndex, &info) == gmpi::MP_OK;
    if (size < 0 || (size > 0 && data == nullptr) || (known && !gmpi::IsValidValueSize(info.datatype, size))) {
        error_("transmit on pin " + std::to_string(pinIndex) + " with " + std::to_string(size) + " bytes");
        return gmpi::MP_FAIL;
    }
    auto const* bytes = static_cast<unsigned char const*>(data);
    Bytes value = size > 0 ? Bytes(bytes, bytes + size) : Bytes{};
    transmits_.push_back(Transmit{pinIndex, voice, value});
    // Recorded and stored before forwarding, so an echo that reaches deliver sees the same value
    // already in place.
    values_[pinIndex] = value;
    forward(pinIndex, voice, value);
    return gmpi::MP_OK;
}

void GuiPinDelivery::forward(int32_t pin, int32_t voice, Bytes const& value) {
    std::vector<std::pair<GuiPinDelivery*, int32_t>> targets;
    // The echo is delivered to this delivery's own part on the same pin, ahead of any joined pins.
    if (echo_ && part_ != nullptr) targets.emplace_back(this, pin);
    for (Link const& link : links_)
        if (link.pin == pin) targets.emplace_back(link.other, link.otherPin);
    for (auto const& [target, targetPin] : targets) {
        // On reaching the limit, the remaining targets of this call are skipped, not only the
        // current one.
        if (echoDepth >= kMaxEchoDepth) {
            error_("echo loop on pin " + std::to_string(pin));
            return;
        }
        ++echoDepth;
        target->deliver(targetPin, voice, value);
        --echoDepth;
    }
}

void GuiPinDelivery::Join(GuiPinDelivery& a, int32_t pinA, GuiPinDelivery& b, int32_t pinB) {
    // Links go both ways, so a transmit on either pin reaches the other side.
    a.links_.push_back(Link{pinA, &b, pinB});
    b.links_.push_back(Link{pinB, &a, pinA});
}

std::vector<Transmit> GuiPinDelivery::transmits(int32_t pin) const {
    std::vector<Transmit> found;
    for (Transmit const& t : transmits_)
        if (t.pin == pin) found.push_back(t);
    return found;
}

Bytes const* GuiPinDelivery::value(int32_t pin) const {
    auto it = values_.find(pin);
    return it == values_.end() ? nullptr : &it->second;
}

gmpi::ReturnCode ResolveResourceInto(Resolver const& resolver, char const* name, int32_t maxBytes, char* out) {
    // A zero-size buffer can't hold even the terminating NUL.
    if (name == nullptr || out == nullptr || maxBytes < 1) return gmpi::MP_FAIL;
    std::wstring shortName = FromUtf8(name);
    std::optional<std::wstring> full;
    if (resolver) {
        full = resolver(shortName);
    } else if (!shortName.empty()) {
        full = shortName;
    }
    if (!full) return gmpi::MP_FAIL;
    std::string path = ToUtf8(*full);
    // The size counts the NUL. A 9-byte path needs maxBytes of at least 10, and out stays
    // untouched otherwise.
    if (path.size() + 1 > size_t(maxBytes)) return gmpi::MP_FAIL;
    std::memcpy(out, path.c_str(), path.size() + 1);
    return gmpi::MP_OK;
}

GuiHost::GuiHost(FactoryEntry factory, std::wstring_view id, GuiHostOptions options)
    : options_(std::move(options)),
      label_("GuiHost " + ToUtf8(id)),
      pins_([this](std::string m) { error(std::move(m)); }, options_.echo, options_.pinCount) {
    std::string message;
    gmpi::IMpUnknown* part = CreatePart(factory, id, gmpi::MP_KIND_GUI, &message);
    if (part == nullptr) {
        error(message);
        return;
    }
    adopt(part);
}

GuiHost::GuiHost(gmpi::IMpUnknown* part, GuiHostOptions options)
    : options_(std::move(options)), pins_([this](std::string m) { error(std::move(m)); }, options_.echo, options_.pinCount) {
    if (part == nullptr) {
        error("no part");
        return;
    }
    adopt(part);
}

GuiHost::~GuiHost() {
    // Detached first, so the delivery holds no pointer to a part that is about to be released.
    pins_.attach(nullptr);
    if (part_ != nullptr) part_->release();
    reportAtEnd(label_);
}

void GuiHost::adopt(gmpi::IMpUnknown* part) {
    // Set before any check, so the destructor releases the part even when adopt fails.
    part_ = part;
    // ok() stays false on every failure below, and initialize then answers MP_FAIL.
    auto* ui = gmpi::QueryInterfaceAs<gmpi::IMpUserInterface>(part, gmpi::MP_IID_GUI_PLUGIN);
    if (ui == nullptr) {
        error("the part is no pin-based GUI part");
        return;
    }
    part->release();  // the query's reference; part_ keeps the first one
    if (ui->setHost(this) != gmpi::MP_OK) {
        error("the part refused its host");
        return;
    }
    ui_ = ui;
    pins_.attach(ui_);
}

gmpi::ReturnCode GuiHost::deliver(int32_t pin, int32_t voice, Bytes bytes) {
    return pins_.deliver(pin, voice, std::move(bytes));
}

gmpi::ReturnCode GuiHost::initialize() {
    if (!ok()) return gmpi::MP_FAIL;
    return ui_->initialize();
}

gmpi::ReturnCode GuiHost::queryInterface(gmpi::MpGuid const& iid, void** returnInterface) {
    return gmpi::OfferInterface<gmpi::IMpUserInterfaceHost>(this, gmpi::MP_IID_UI_HOST, iid, returnInterface);
}

gmpi::ReturnCode GuiHost::pinTransmit(int32_t pinIndex, int32_t size, void const* data, int32_t voice) {
    return pins_.transmit(pinIndex, size, data, voice);
}

gmpi::ReturnCode GuiHost::getPinCount(int32_t& count) {
    count = pins_.pinCount();
    return gmpi::MP_OK;
}

gmpi::ReturnCode GuiHost::resolveFilename(wchar_t const* shortName, int32_t maxChars, wchar_t* returnFullName) {
    return ResolveInto(options_.resolver, shortName, maxChars, returnFullName);
}

gmpi::ReturnCode GuiHost::resolveResource(char const* resourceName, char const*, int32_t maxBytes, char* returnPath) {
    return ResolveResourceInto(options_.resolver, resourceName, maxBytes, returnPath);
}

}  // namespace vok::host
