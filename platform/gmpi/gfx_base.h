// MpGuiGfxBase: the base of every graphics part (kind 2). It keeps the pins (GuiPinOwner, as a
// pin-based GUI part does, so every GUI pin class works here), the two hosts and the layout
// rectangle, and answers what a part does not override: measure asks for the available size
// (each side at least 1), arrange stores a changed rectangle and redraws, everything else
// answers MP_UNHANDLED (-1).
// Ownership: created by the factory holding one reference, deleted by its last release; holds
// one reference to each host, released when it goes (after its members, the pins, in reverse
// order of declaration). Threading: the user-interface thread, one call at a time; invalidateRect
// may be called from any thread once the host is set.
#pragma once

#include <cstdint>

#include "platform/gmpi/drawing_types.h"
#include "platform/gmpi/gui_base.h"
#include "platform/gmpi/graphics_host.h"
#include "platform/gmpi/graphics_plugin.h"

namespace gmpi_gui {

class MpGuiGfxBase : public IMpGraphics, public GuiPinOwner {
public:
    using ReturnCode = gmpi::ReturnCode;

    MpGuiGfxBase() = default;
    ~MpGuiGfxBase() override;

    // IMpUnknown: answers MP_IID_GRAPHICS_PLUGIN only.
    ReturnCode queryInterface(gmpi::MpGuid const& iid, void** returnInterface) override;
    int32_t addRef() override { return refs_.add(); }
    int32_t release() override;

    // IMpUserInterface. setHost takes one object answering both host interfaces (null drops them).
    ReturnCode setHost(gmpi::IMpUnknown* host) override;
    ReturnCode initialize() override { return gmpi::MP_OK; }
    ReturnCode setPin(int32_t pinIndex, int32_t voice, int32_t size, void const* data) override {
        return GuiPinOwner::setPin(pinIndex, voice, size, data);
    }
    ReturnCode notifyPin(int32_t pinIndex, int32_t voice) override { return GuiPinOwner::notifyPin(pinIndex, voice); }
    int32_t getPinSlots() override { return getPinSlotCount(); }
    ReturnCode getPinInfo(int32_t pinIndex, gmpi::PinInfo* info) override;

    // IMpGraphics, the base's answers.
    ReturnCode measure(GmpiDrawing::Size availableSize, GmpiDrawing::Size* returnDesiredSize) override;
    ReturnCode arrange(GmpiDrawing::Rect finalRect) override;
    ReturnCode OnRender(GmpiDrawing_API::IMpDeviceContext*) override { return gmpi::MP_UNHANDLED; }
    ReturnCode onPointerDown(int32_t, GmpiDrawing::Point) override { return gmpi::MP_UNHANDLED; }
    ReturnCode onPointerMove(int32_t, GmpiDrawing::Point) override { return gmpi::MP_UNHANDLED; }
    ReturnCode onPointerUp(int32_t, GmpiDrawing::Point) override { return gmpi::MP_UNHANDLED; }
    ReturnCode populateContextMenu(float, float, gmpi::IMpUnknown*) override { return gmpi::MP_UNHANDLED; }
    ReturnCode onContextMenu(int32_t) override { return gmpi::MP_UNHANDLED; }
    ReturnCode getToolTip(float, float, gmpi::IMpUnknown*) override { return gmpi::MP_UNHANDLED; }

    // The hosts; null until setHost.
    gmpi::IMpUserInterfaceHost* getHost() const { return host_; }
    IMpGraphicsHost* getGuiHost() const { return guiHost_; }
    // The layout rectangle of the last arrange (all 0 before).
    GmpiDrawing::Rect getRect() const { return rect_; }

    // Host services for the part; each does nothing without a graphics host.
    void invalidateRect();  // redraw the whole part; any thread
    void invalidateMeasure();
    void setCapture();
    bool getCapture();
    void releaseCapture();

protected:
    GmpiDrawing::Rect rect_;

private:
    gmpi::RefCount refs_;
    gmpi::IMpUserInterfaceHost* host_ = nullptr;
    IMpGraphicsHost* guiHost_ = nullptr;
};

}  // namespace gmpi_gui
