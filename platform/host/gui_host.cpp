#include "platform/host/gui_host.h"

#include <algorithm>

namespace vok::host {

namespace {
// Echoes nested deeper than this are a loop between the part and the host.
constexpr int32_t kMaxEchoDepth = 32;
}  // namespace

GuiHost::GuiHost(FactoryEntry factory, std::wstring_view id, GuiHostOptions options)
    : options_(std::move(options)), label_("GuiHost " + ToUtf8(id)) {
    std::string message;
    gmpi::IMpUnknown* part = CreatePart(factory, id, gmpi::MP_KIND_GUI, &message);
    if (part == nullptr) {
        error(message);
        return;
    }
    adopt(part);
}

GuiHost::GuiHost(gmpi::IMpUnknown* part, GuiHostOptions options) : options_(std::move(options)) {
    if (part == nullptr) {
        error("no part");
        return;
    }
    adopt(part);
}

GuiHost::~GuiHost() {
    if (part_ != nullptr) part_->release();
    reportAtEnd(label_);
}

void GuiHost::adopt(gmpi::IMpUnknown* part) {
    part_ = part;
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
    declaredAtCreation_ = ui_->getPinSlots();
}

gmpi::ReturnCode GuiHost::deliver(int32_t pin, int32_t voice, Bytes bytes) {
    if (!ok()) {
        error("value for a missing part");
        return gmpi::MP_FAIL;
    }
    values_[pin] = bytes;
    gmpi::ReturnCode result = ui_->setPin(pin, voice, int32_t(bytes.size()), bytes.empty() ? nullptr : bytes.data());
    ui_->notifyPin(pin, voice);
    return result;
}

gmpi::ReturnCode GuiHost::initialize() {
    if (!ok()) return gmpi::MP_FAIL;
    return ui_->initialize();
}

std::vector<Transmit> GuiHost::transmits(int32_t pin) const {
    std::vector<Transmit> found;
    for (Transmit const& t : transmits_)
        if (t.pin == pin) found.push_back(t);
    return found;
}

gmpi::ReturnCode GuiHost::queryInterface(gmpi::MpGuid const& iid, void** returnInterface) {
    return gmpi::OfferInterface<gmpi::IMpUserInterfaceHost>(this, gmpi::MP_IID_UI_HOST, iid, returnInterface);
}

gmpi::ReturnCode GuiHost::pinTransmit(int32_t pinIndex, int32_t size, void const* data, int32_t voice) {
    int32_t count = 0;
    getPinCount(count);
    if (ui_ != nullptr) count = std::max(count, ui_->getPinSlots());
    if (pinIndex < 0 || pinIndex >= count) {
        error("transmit on pin " + std::to_string(pinIndex) + ", beyond the pin count");
        return gmpi::MP_FAIL;
    }
    gmpi::PinInfo info{};
    bool known = ui_ != nullptr && ui_->getPinInfo(pinIndex, &info) == gmpi::MP_OK;
    if (size < 0 || (size > 0 && data == nullptr) || (known && !gmpi::IsValidValueSize(info.datatype, size))) {
        error("transmit on pin " + std::to_string(pinIndex) + " with " + std::to_string(size) + " bytes");
        return gmpi::MP_FAIL;
    }
    auto const* bytes = static_cast<unsigned char const*>(data);
    Bytes value = size > 0 ? Bytes(bytes, bytes + size) : Bytes{};
    transmits_.push_back(Transmit{pinIndex, voice, value});
    values_[pinIndex] = value;

    if (options_.echo) {
        if (echoDepth_ >= kMaxEchoDepth) {
            error("echo loop on pin " + std::to_string(pinIndex));
            return gmpi::MP_OK;
        }
        ++echoDepth_;
        ui_->setPin(pinIndex, voice, int32_t(value.size()), value.empty() ? nullptr : value.data());
        ui_->notifyPin(pinIndex, voice);
        --echoDepth_;
    }
    return gmpi::MP_OK;
}

gmpi::ReturnCode GuiHost::getPinCount(int32_t& count) {
    count = options_.pinCount >= 0 ? options_.pinCount : declaredAtCreation_;
    return gmpi::MP_OK;
}

gmpi::ReturnCode GuiHost::resolveFilename(wchar_t const* shortName, int32_t maxChars, wchar_t* returnFullName) {
    return ResolveInto(options_.resolver, shortName, maxChars, returnFullName);
}

}  // namespace vok::host
