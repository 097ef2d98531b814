// The shared behaviour of the drawn panel controls: context menu from an enum-list text pin,
// menu choice written and set back to -1, tooltip text, the shared part of press and release
// (capture, mouse down pin), pin colours turned into drawing colours, and the size guard.
// Each control calls these from its overrides with its own pins; a control without a visible or
// enabled pin passes true.
// Answer codes: 0 handled, -1 not handled, -2 no tooltip.
// Ownership: plain functions; objects passed in belong to the caller.
// Threading: the user-interface thread.
#pragma once

#include <cstdint>
#include <string>

#include "modules/types/colorpin.h"
#include "platform/gmpi/drawing_types.h"
#include "platform/gmpi/gfx_base.h"
#include "platform/gmpi/gui_pins.h"

namespace vok::gfx {

// The drawing colour of a colour pin: its ARGB value (the low 32 bits) through the sRGB table,
// alpha byte / 255; used whether the pin is valid or not (callers test `invalid` for optional
// parts).
GmpiDrawing::Color DrawingColor(ColorGuiPin const& pin);

// True when a control draws nothing: its layout rectangle is less than 1 unit wide or high
// (a NaN side counts as less).
bool TooSmallToDraw(GmpiDrawing::Rect const& rect);

// populateContextMenu: -1 while not visible or when the host's object offers no context-items
// sink (nothing is added then); otherwise one entry per item of the list text, in order (UTF-8
// text, the item's value, flags 0), at most kMaxEnumListWalk of them, and 0 — also for no items.
gmpi::ReturnCode AddMenuItems(bool visible, std::wstring const& items, gmpi::IMpUnknown* sink);

// onContextMenu: -1 while not visible; otherwise the value is written to the choice pin (sent
// when it changed), then -1 (sent when the pin then holds anything else), and 0.
gmpi::ReturnCode ChooseMenuItem(bool visible, IntGuiPin& choice, int32_t value);

// getToolTip: -2 while not visible, for an empty text, or when the host's object offers no text
// return; otherwise the text in UTF-8 is handed over and 0.
gmpi::ReturnCode GiveToolTip(bool visible, std::wstring const& text, gmpi::IMpUnknown* returnString);

// The shared part of onPointerDown: -1 unless the first button is in the flags and the control
// accepts presses (visible, and enabled where that pin refuses presses); otherwise the pointer is
// captured, mouse down (when the control has one) set true, and 0: the control then does its own work.
gmpi::ReturnCode PressControl(gmpi_gui::MpGuiGfxBase& control, int32_t flags, bool accepts, BoolGuiPin* mouseDown);

// The shared part of onPointerUp: -1 unless the pointer is captured; otherwise the capture is
// released, mouse down (when the control has one) set false, and 0.
gmpi::ReturnCode ReleaseControl(gmpi_gui::MpGuiGfxBase& control, BoolGuiPin* mouseDown);

// onPointerUp of a control that sets mouse down only for presses on its active area: -1 unless
// the pointer is captured; otherwise the capture is released and, after such a press (pressed
// set), pressed is cleared and mouse down set false; 0.
gmpi::ReturnCode ReleasePress(gmpi_gui::MpGuiGfxBase& control, bool& pressed, BoolGuiPin& mouseDown);

// The pointer test of the controls: left and top inclusive, right and bottom exclusive (a NaN
// anywhere is outside).
bool Contains(GmpiDrawing::Rect const& rect, GmpiDrawing::Point point);

}  // namespace vok::gfx
