/*
 * Implements the shared control helpers; each returns the gmpi code that the calling override
 * hands straight back. The menu and tooltip helpers query an interface from the host's object and
 * release it once done. The press and release helpers pair on the pointer capture, so a release
 * without a capture is left unhandled.
 */
#include "modules/graphics/control_conventions.h"

#include "platform/gmpi/context_items.h"
#include "platform/gmpi/enum_list.h"
#include "platform/gmpi/return_string.h"
#include "platform/gmpi/utf8.h"

namespace vok::gfx {

GmpiDrawing::Color DrawingColor(ColorGuiPin const& pin) {
    // The mask keeps only the low 32 bits before the cast.
    return GmpiDrawing::Color::FromArgb(uint32_t(pin.color & 0xFFFFFFFFu));
}

bool TooSmallToDraw(GmpiDrawing::Rect const& rect) {
    // Written as negated comparisons so a NaN width or height also counts as too small; a width of
    // 0.5 returns true.
    return !(rect.getWidth() >= 1.0f) || !(rect.getHeight() >= 1.0f);
}

gmpi::ReturnCode AddMenuItems(bool visible, std::wstring const& items, gmpi::IMpUnknown* sink) {
    if (!visible) return gmpi::MP_UNHANDLED;
    auto* menu = gmpi::QueryInterfaceAs<gmpi::IMpContextItemSink>(sink, gmpi::MP_IID_CONTEXT_ITEMS_SINK);
    if (menu == nullptr) return gmpi::MP_UNHANDLED;
    it_enum_list list(items);
    int32_t added = 0;
    // The walk stops after kMaxEnumListWalk entries even when the list holds more.
    for (list.First(); !list.IsDone() && added < kMaxEnumListWalk; list.Next(), ++added) {
        auto const* item = list.CurrentItem();
        menu->AddItem(gmpi::ToUtf8(item->text).c_str(), item->value, 0);
    }
    menu->release();
    return gmpi::MP_OK;
}

gmpi::ReturnCode ChooseMenuItem(bool visible, IntGuiPin& choice, int32_t value) {
    if (!visible) return gmpi::MP_UNHANDLED;
    choice = value;
    // Putting the pin back to -1 makes the same item, chosen twice, a change each time; a
    // selection of -1 skips this second write.
    if (choice.getValue() != -1) choice = -1;
    return gmpi::MP_OK;
}

gmpi::ReturnCode GiveToolTip(bool visible, std::wstring const& text, gmpi::IMpUnknown* returnString) {
    if (!visible || text.empty()) return gmpi::MP_NO_TOOLTIP;
    auto* out = gmpi::QueryInterfaceAs<gmpi::IString>(returnString, gmpi::MP_IID_RETURNSTRING);
    if (out == nullptr) return gmpi::MP_NO_TOOLTIP;
    std::string utf8 = gmpi::ToUtf8(text);
    // The length passed is the UTF-8 byte count, not the wide character count.
    out->setData(utf8.data(), int32_t(utf8.size()));
    out->release();
    return gmpi::MP_OK;
}

gmpi::ReturnCode PressControl(gmpi_gui::MpGuiGfxBase& control, int32_t flags, bool accepts, BoolGuiPin* mouseDown) {
    if ((flags & gmpi_gui::kPointerFirstButton) == 0 || !accepts) return gmpi::MP_UNHANDLED;
    control.setCapture();
    if (mouseDown != nullptr) *mouseDown = true;
    return gmpi::MP_OK;
}

gmpi::ReturnCode ReleaseControl(gmpi_gui::MpGuiGfxBase& control, BoolGuiPin* mouseDown) {
    if (!control.getCapture()) return gmpi::MP_UNHANDLED;
    control.releaseCapture();
    if (mouseDown != nullptr) *mouseDown = false;
    return gmpi::MP_OK;
}

gmpi::ReturnCode ReleasePress(gmpi_gui::MpGuiGfxBase& control, bool& pressed, BoolGuiPin& mouseDown) {
    if (!control.getCapture()) return gmpi::MP_UNHANDLED;
    control.releaseCapture();
    if (pressed) {
        pressed = false;
        mouseDown = false;
    }
    return gmpi::MP_OK;
}

bool Contains(GmpiDrawing::Rect const& rect, GmpiDrawing::Point point) {
    // Half-open: in a rectangle from 0 to 10, x = 10 falls outside, so two rectangles sharing an
    // edge never both claim a point.
    return rect.left <= point.x && point.x < rect.right && rect.top <= point.y && point.y < rect.bottom;
}

}  // namespace vok::gfx
