// IMpGraphics: what the host calls on a graphics part (kind 2, answering MP_IID_GRAPHICS_PLUGIN):
// the pin calls of a GUI part, then layout, drawing, pointer, context menu and tooltip.
// The host hands setHost one object that answers both gmpi::IMpUserInterfaceHost and
// gmpi_gui::IMpGraphicsHost. It measures the part, arranges it, asks it to render through the
// device context it passes, and delivers pointer events in the part's coordinates.
// Answer codes: MP_OK (0) handled, MP_UNHANDLED (-1) not handled, MP_NO_TOOLTIP (-2).
// Ownership: the host holds the part's reference; objects passed in belong to the host and are
// valid for the call. Threading: the user-interface thread, one call at a time.
#pragma once

#include <cstdint>

#include "platform/gmpi/drawing_api.h"
#include "platform/gmpi/drawing_types.h"
#include "platform/gmpi/user_interface.h"

namespace gmpi {
inline constexpr ReturnCode MP_NO_TOOLTIP = -2;
}  // namespace gmpi

namespace gmpi_gui {

using gmpi::ReturnCode;

// Pointer flags: the first (usually left) button is held or was pressed.
inline constexpr int32_t kPointerFirstButton = 0x10;
inline constexpr int32_t kPointerSecondButton = 0x20;

class IMpGraphics : public gmpi::IMpUserInterface {
public:
    // The size the part wants within the available size.
    virtual ReturnCode measure(GmpiDrawing::Size availableSize, GmpiDrawing::Size* returnDesiredSize) = 0;
    // The part's layout rectangle, in the coordinates render and pointer calls use.
    virtual ReturnCode arrange(GmpiDrawing::Rect finalRect) = 0;
    virtual ReturnCode OnRender(GmpiDrawing_API::IMpDeviceContext* drawingContext) = 0;

    virtual ReturnCode onPointerDown(int32_t flags, GmpiDrawing::Point point) = 0;
    virtual ReturnCode onPointerMove(int32_t flags, GmpiDrawing::Point point) = 0;
    virtual ReturnCode onPointerUp(int32_t flags, GmpiDrawing::Point point) = 0;

    // Adds items to the host's menu through the gmpi::IMpContextItemSink the object answers.
    virtual ReturnCode populateContextMenu(float x, float y, gmpi::IMpUnknown* contextMenuItemsSink) = 0;
    virtual ReturnCode onContextMenu(int32_t selection) = 0;
    // Hands the tooltip to the gmpi::IString the object answers.
    virtual ReturnCode getToolTip(float x, float y, gmpi::IMpUnknown* returnToolTipString) = 0;

protected:
    ~IMpGraphics() = default;
};

}  // namespace gmpi_gui
