/*
 * Binds a graphics part to its host and supplies its default layout and host services. setHost
 * queries one host object for both the user-interface and graphics interfaces, keeps both or
 * neither, and points pin transmission at the user-interface host; the destructor releases
 * whatever was kept. measure and arrange give the default layout answers, and each service call is
 * forwarded to the graphics host and does nothing before one is set.
 */
#include "platform/gmpi/gfx_base.h"

namespace gmpi_gui {

namespace {
// A side of a desired size: at least 1 (NaN counts as below).
float atLeastOne(float side) { return side >= 1.0f ? side : 1.0f; }
}  // namespace

MpGuiGfxBase::~MpGuiGfxBase() {
    if (guiHost_ != nullptr) guiHost_->release();
    if (host_ != nullptr) host_->release();
}

ReturnCode MpGuiGfxBase::queryInterface(gmpi::MpGuid const& iid, void** returnInterface) {
    return gmpi::OfferInterface<IMpGraphics>(this, gmpi::MP_IID_GRAPHICS_PLUGIN, iid, returnInterface);
}

int32_t MpGuiGfxBase::release() { return refs_.releaseOwner(this); }

ReturnCode MpGuiGfxBase::setHost(gmpi::IMpUnknown* host) {
    auto* uiHost = gmpi::QueryInterfaceAs<gmpi::IMpUserInterfaceHost>(host, gmpi::MP_IID_UI_HOST);
    auto* guiHost = gmpi::QueryInterfaceAs<IMpGraphicsHost>(host, MP_IID_GRAPHICS_HOST);
    // A host lacking either interface is refused: the references just taken are returned and the
    // current hosts stay as they were. A null host passes this check and goes on to release the
    // current hosts.
    if (host != nullptr && (uiHost == nullptr || guiHost == nullptr)) {
        if (uiHost != nullptr) uiHost->release();
        if (guiHost != nullptr) guiHost->release();
        return gmpi::MP_NOSUPPORT;
    }
    // The old hosts are released only after the new queries, so handing in the same host again
    // never lets its count reach zero between the two steps.
    if (guiHost_ != nullptr) guiHost_->release();
    if (host_ != nullptr) host_->release();
    host_ = uiHost;
    guiHost_ = guiHost;
    // Pin transmission borrows host_'s reference and holds none of its own.
    setTransmitHost(host_);
    return gmpi::MP_OK;
}

ReturnCode MpGuiGfxBase::getPinInfo(int32_t pinIndex, gmpi::PinInfo* info) {
    MpGuiPinBase* pin = getPin(pinIndex);
    if (pin == nullptr || info == nullptr) return gmpi::MP_FAIL;
    *info = gmpi::PinInfo{gmpi::MP_IN, pin->getDatatype()};
    return gmpi::MP_OK;
}

// Example: an available 300 x 200 is returned unchanged, while 0.5 x NaN becomes 1 x 1.
ReturnCode MpGuiGfxBase::measure(GmpiDrawing::Size availableSize, GmpiDrawing::Size* returnDesiredSize) {
    if (returnDesiredSize == nullptr) return gmpi::MP_FAIL;
    *returnDesiredSize = GmpiDrawing::Size(atLeastOne(availableSize.width), atLeastOne(availableSize.height));
    return gmpi::MP_OK;
}

ReturnCode MpGuiGfxBase::arrange(GmpiDrawing::Rect finalRect) {
    // Only a changed rectangle is stored and redrawn, so repeating an arrange with the same
    // rectangle costs nothing.
    if (!(finalRect == rect_)) {
        rect_ = finalRect;
        invalidateRect();
    }
    return gmpi::MP_OK;
}

void MpGuiGfxBase::invalidateRect() {
    if (guiHost_ != nullptr) guiHost_->invalidateRect(nullptr);
}

void MpGuiGfxBase::invalidateMeasure() {
    if (guiHost_ != nullptr) guiHost_->invalidateMeasure();
}

void MpGuiGfxBase::setCapture() {
    if (guiHost_ != nullptr) guiHost_->setCapture();
}

bool MpGuiGfxBase::getCapture() {
    // Starting at 0 means no host, or a host that leaves the value untouched, reads as not
    // captured.
    int32_t captured = 0;
    if (guiHost_ != nullptr) guiHost_->getCapture(captured);
    return captured != 0;
}

void MpGuiGfxBase::releaseCapture() {
    if (guiHost_ != nullptr) guiHost_->releaseCapture();
}

}  // namespace gmpi_gui
