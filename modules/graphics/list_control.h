// List control: the items of an enum-list text as a list or a grid of equal cells, one of which
// the user picks with the pointer (its value goes out on the item choice pin); the content scrolls
// along one axis under a 0..1 scroll position pin, and the content and page extents go out so that
// a scroll bar can be wired to it.
//
// Layouts: 0 vertical list, 1 horizontal list, 2 vertical grid (rows of cells, scrolled up and
// down), 3 horizontal grid (columns, scrolled sideways). The item area is the layout rectangle
// inset by the padding; a cell is the item width x item height (-1: the item area's size).
// Extents are worked out in 64 bits and saturate to 32 for their pins; cells are placed in floats.
// The grid extents are coordinates (they include the item area's top or left edge) and count one
// row more when the last row is exactly full, as the fit test also runs after the last item.
//
// Each render places every item (its rect is kept for the pointer) and paints the cells that touch
// the item area, clipped to it; the extents are worked out again by the first render after the
// items, padding, layout, spacing or cell size change (not after a resize alone). A list of more
// than kMaxEnumListWalk items keeps the first kMaxEnumListWalk. Scroll positions that come before
// the first render are ignored (the first render takes the pin as it is then); NaN counts as 0.
// Ownership: the control owns its item entries. Threading: the user-interface thread.
#pragma once

#include <cstdint>
#include <string>

#include "modules/types/colorpin.h"
#include "foundation/rectf.h"
#include "foundation/storage.h"
#include "platform/gmpi/drawing.h"
#include "platform/gmpi/gfx_base.h"
#include "platform/gmpi/gui_pins.h"

namespace vok::gfx {

// Cell geometry of one pass: the item area, the cell size pins (-1 and below: the area's side)
// and the spacing.
struct ListGeometry {
    vok::RectF area;
    int32_t layout = 0;  // 0..3
    int32_t itemWidth = 20;
    int32_t itemHeight = 20;
    int32_t spacing = 1;
};

// The content extent of n items along the scroll axis (lists: a length; grids: the far coordinate
// of the last row or column less the spacing), saturated to 32 bits.
int32_t ListContentExtent(ListGeometry const& geometry, int64_t n);

// The cells in placement order (k = 0, 1, ...), with the content shifted by offset against the
// scroll axis: cell() is the k-th cell's rectangle, next() moves on to the next one.
class ListPlacement {
public:
    ListPlacement(ListGeometry const& geometry, int32_t offset);
    vok::RectF const& cell() const { return cell_; }
    // The cell touches the item area (edges included).
    bool visible() const;
    void next();

private:
    ListGeometry g_;
    float cellWidth_;
    float cellHeight_;
    vok::RectF cell_;
};

}  // namespace vok::gfx

class SemListCtrlXP final : public gmpi_gui::MpGuiGfxBase {
public:
    enum Pin : int32_t {
        kItemChoice,         // int, in and out: the picked item's value
        kItemList,           // enum-list text of the items
        kToolTip,
        kMenuItems,
        kMenuChoice,
        kMouseDown,
        kVisible,
        kEnabled,            // false: clicks do nothing and the disabled colour veils the items
        kReversed,           // items placed last first
        kPadding,            // inset of the item area on all four sides
        kBackgroundColor,    // optional
        kDisabledColor,      // optional
        kItemColor,
        kSelectedItemColor,
        kItemLayout,         // 0..3 (stored clamped)
        kItemSpacing,
        kItemWidth,          // -1: the item area's width (below -1 counts as -1)
        kItemHeight,         // -1: the item area's height
        kCornerRadius,       // above 0: rounded cells
        kTextColor,
        kTextAlignment,      // 0..8 on the nine-position grid
        kFontSize,
        kFontFamily,
        kScrollPosition,     // float, in and out: scroll offset as a fraction 0..1 of the range
        kContentExtent,      // int, out
        kPageExtent,         // int, out
        kWordWrap,
        kPinCount
    };

    struct ItemEntry {
        std::wstring text;
        vok::RectF rect;  // where the last render placed the item; all 0 before
        int32_t id = 0;
    };

    SemListCtrlXP();
    ~SemListCtrlXP() override = default;

    ReturnCode populateContextMenu(float x, float y, gmpi::IMpUnknown* contextMenuItemsSink) override;
    ReturnCode onContextMenu(int32_t selection) override;
    ReturnCode getToolTip(float x, float y, gmpi::IMpUnknown* returnString) override;
    ReturnCode OnRender(GmpiDrawing_API::IMpDeviceContext* drawingContext) override;
    ReturnCode onPointerDown(int32_t flags, GmpiDrawing::Point point) override;
    ReturnCode onPointerMove(int32_t flags, GmpiDrawing::Point point) override;
    ReturnCode onPointerUp(int32_t flags, GmpiDrawing::Point point) override;

    // Pin handlers.
    void onItemChoiceChanged();
    void onItemListChanged();
    void onPaddingChanged();
    void onItemLayoutChanged();
    void onItemSpacingChanged();
    void onItemWidthChanged();
    void onItemHeightChanged();
    void onScrollPosChanged();
    void onInvalidate() { invalidateRect(); }

    // State, for tests.
    int32_t selectedIndex() const { return selected_; }
    int32_t scrollOffset() const { return scrollOffset_; }
    int32_t itemCount() const { return items_.Count(); }
    ItemEntry const* item(int32_t index) const { return items_[index]; }

private:
    vok::gfx::ListGeometry geometry() const;
    vok::RectF itemArea() const;
    int32_t CalcPageSize() const;
    int32_t CalcMaxScroll() const;
    void UpdateScrollInfo();
    void SetScrollPos(float fraction);
    void markLayoutDirty();
    void drawItems(GmpiDrawing::Graphics& g);

    IntGuiPin ItemChoice;
    StringGuiPin ItemList;
    StringGuiPin ToolTip;
    StringGuiPin MenuItems;
    IntGuiPin MenuChoice;
    BoolGuiPin MouseDown;
    BoolGuiPin Visible;
    BoolGuiPin Enabled;
    BoolGuiPin Reversed;
    IntGuiPin Padding;
    ColorGuiPin BackgroundColor;
    ColorGuiPin DisabledColor;
    ColorGuiPin ItemColor;
    ColorGuiPin SelectedItemColor;
    IntGuiPin ItemLayout;
    IntGuiPin ItemSpacing;
    IntGuiPin ItemWidth;
    IntGuiPin ItemHeight;
    IntGuiPin CornerRadius;
    ColorGuiPin TextColor;
    IntGuiPin TextAlignment;
    FloatGuiPin FontSize;
    StringGuiPin FontFamily;
    FloatGuiPin ScrollPosition;
    IntGuiPin ContentExtent;
    IntGuiPin PageExtent;
    BoolGuiPin WordWrap;

    vok::PtrArray<ItemEntry> items_{8};
    int32_t selected_ = -1;
    int32_t layout_ = 0;
    int32_t itemWidth_ = 20;
    int32_t itemHeight_ = 20;
    int32_t itemSpacing_ = 1;
    bool layoutDirty_ = true;
    bool extentsKnown_ = false;
    int32_t scrollOffset_ = 0;
    int32_t contentExtent_ = 0;
    vok::RectF itemArea_;
    bool pressed_ = false;
};
