/*
 * Places the items of an enum list in equal cells along a list or grid, draws them, and turns
 * pointer presses into an item choice. Pin handlers rebuild or reselect the items and mark the
 * layout dirty. The next OnRender refreshes the cached item area and, if the layout is dirty,
 * works out the content and page extents and clamps the scroll offset before drawing.
 * ListContentExtent and ListPlacement share the same fit test, so the extent agrees with where
 * drawItems puts the last cell. drawItems stores each item's cell rectangle, and onPointerDown
 * hit-tests against those stored rectangles instead of placing the cells again.
 */
#include "modules/graphics/list_control.h"

#include <algorithm>
#include <limits>

#include "foundation/numeric.h"
#include "modules/graphics/control_conventions.h"
#include "modules/graphics/grid_text.h"
#include "platform/gmpi/enum_list.h"

using GmpiDrawing::Rect;

namespace vok::gfx {

namespace {

// Used for the list extents, whose 64-bit product can pass the int32 range when the cells or the
// spacing are large.
int32_t SaturateToInt32(int64_t v) {
    return int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

}  // namespace

// Lists multiply the stride by the count, while grids replay the placement step by step. A
// negative n counts as 0 and an n above kMaxEnumListWalk counts as kMaxEnumListWalk, so the walk
// is bounded.
int32_t ListContentExtent(ListGeometry const& g, int64_t n) {
    n = std::clamp<int64_t>(n, 0, kMaxEnumListWalk);
    vok::RectF const& a = g.area;
    // Cell sizes as whole units; an area-derived side is truncated toward zero.
    int64_t const w = g.itemWidth == -1 ? vok::TruncateTo<int32_t>(a.getWidth()) : g.itemWidth;
    int64_t const h = g.itemHeight == -1 ? vok::TruncateTo<int32_t>(a.getHeight()) : g.itemHeight;
    int64_t const s = g.spacing;
    switch (g.layout) {
        // The stride includes one spacing per item, so 5 items of height 20 with spacing 1 give
        // 105.
        case 0: return SaturateToInt32((h + s) * n);
        case 1: return SaturateToInt32((w + s) * n);
        default: break;
    }
    // The grids walk the cells with the fit test of the placement, in double precision.
    double x = g.itemWidth == -1 ? double(a.right) : double(a.left) + double(g.itemWidth);
    double y = g.itemHeight == -1 ? double(a.bottom) : double(a.top) + double(g.itemHeight);
    double const dw = double(w);
    double const dh = double(h);
    double const ds = double(s);
    // Row grid: each step either wraps to a new row or moves one cell across, mirroring
    // ListPlacement::next. Take area (0, 0, 50, 100), 20 x 20 cells and spacing 1. With n = 1, x
    // moves from 20 to 41 and the result is 20 - 1 = 19. With n = 2, the second step finds 41 + 20
    // > 50, wraps, sets y to 41 and returns 40.
    if (g.layout == 2) {
        for (int64_t i = 0; i < n; ++i) {
            if (x + dw > double(a.right)) {
                x = double(a.left) + dw;
                y += dh + ds;
            } else {
                x += dw + ds;
            }
        }
        // The result is the bottom of the last row reached, less the trailing spacing; it is a
        // coordinate, so it includes the area's top.
        return vok::TruncateTo<int32_t>(y - ds);
    }
    // Layout 3, and any layout outside 0..2, runs the same walk with rows and columns swapped and
    // returns the right edge of the last column less the spacing.
    for (int64_t i = 0; i < n; ++i) {
        if (y + dh > double(a.bottom)) {
            y = double(a.top) + dh;
            x += dw + ds;
        } else {
            y += dh + ds;
        }
    }
    return vok::TruncateTo<int32_t>(x - ds);
}

// The cell sizes stay as floats here, while ListContentExtent truncates a side taken from the
// area. Layouts 0 and 2 scroll vertically, so the offset moves the first cell up; layouts 1 and 3
// scroll sideways, so it moves the cell left. An offset of 40 puts the first cell of a vertical
// list 40 units above the area's top.
ListPlacement::ListPlacement(ListGeometry const& geometry, int32_t offset) : g_(geometry) {
    vok::RectF const& a = g_.area;
    cellWidth_ = g_.itemWidth == -1 ? a.getWidth() : float(g_.itemWidth);
    cellHeight_ = g_.itemHeight == -1 ? a.getHeight() : float(g_.itemHeight);
    float const firstRight = g_.itemWidth == -1 ? a.right : a.left + float(g_.itemWidth);
    float const firstBottom = g_.itemHeight == -1 ? a.bottom : a.top + float(g_.itemHeight);
    float const o = float(offset);
    if (g_.layout == 0 || g_.layout == 2)
        cell_ = {a.left, a.top - o, firstRight, firstBottom - o};
    else
        cell_ = {a.left - o, a.top, firstRight - o, firstBottom};
}

// Each comparison is strict, so a cell that only shares an edge with the area counts as visible.
bool ListPlacement::visible() const {
    vok::RectF const& a = g_.area;
    return !(a.left > cell_.right || a.top > cell_.bottom || cell_.left > a.right || cell_.top > a.bottom);
}

// Moves on by one slot. On a new grid row the column resets to the area's left edge, which carries
// no offset because rows scroll only vertically; a new column likewise resets to the area's top.
void ListPlacement::next() {
    vok::RectF const& a = g_.area;
    float const s = float(g_.spacing);
    auto down = [&] {
        cell_.top += cellHeight_ + s;
        cell_.bottom += cellHeight_ + s;
    };
    auto across = [&] {
        cell_.left += cellWidth_ + s;
        cell_.right += cellWidth_ + s;
    };
    switch (g_.layout) {
        case 0: down(); break;
        case 1: across(); break;
        case 2:
            // The test adds one cell width to the current right edge without the spacing, the same
            // test the extent walk uses.
            if (cell_.right + cellWidth_ > a.right) {  // a new row
                cell_.left = a.left;
                cell_.right = a.left + cellWidth_;
                down();
            } else {
                across();
            }
            break;
        default:
            if (cell_.bottom + cellHeight_ > a.bottom) {  // a new column
                cell_.top = a.top;
                cell_.bottom = a.top + cellHeight_;
                across();
            } else {
                down();
            }
            break;
    }
}

}  // namespace vok::gfx

// Visual-only pins just redraw. Pins that change the cell geometry go through handlers that also
// mark the layout dirty. ContentExtent and PageExtent are outputs and get no handler.
SemListCtrlXP::SemListCtrlXP() {
    initializePin(kItemChoice, ItemChoice, &SemListCtrlXP::onItemChoiceChanged);
    initializePin(kItemList, ItemList, &SemListCtrlXP::onItemListChanged);
    initializePin(kToolTip, ToolTip);
    initializePin(kMenuItems, MenuItems);
    initializePin(kMenuChoice, MenuChoice);
    initializePin(kMouseDown, MouseDown);
    initializePin(kVisible, Visible, &SemListCtrlXP::onInvalidate);
    initializePin(kEnabled, Enabled, &SemListCtrlXP::onInvalidate);
    initializePin(kReversed, Reversed, &SemListCtrlXP::onInvalidate);
    initializePin(kPadding, Padding, &SemListCtrlXP::onPaddingChanged);
    initializePin(kBackgroundColor, BackgroundColor, &SemListCtrlXP::onInvalidate);
    initializePin(kDisabledColor, DisabledColor, &SemListCtrlXP::onInvalidate);
    initializePin(kItemColor, ItemColor, &SemListCtrlXP::onInvalidate);
    initializePin(kSelectedItemColor, SelectedItemColor, &SemListCtrlXP::onInvalidate);
    initializePin(kItemLayout, ItemLayout, &SemListCtrlXP::onItemLayoutChanged);
    initializePin(kItemSpacing, ItemSpacing, &SemListCtrlXP::onItemSpacingChanged);
    initializePin(kItemWidth, ItemWidth, &SemListCtrlXP::onItemWidthChanged);
    initializePin(kItemHeight, ItemHeight, &SemListCtrlXP::onItemHeightChanged);
    initializePin(kCornerRadius, CornerRadius, &SemListCtrlXP::onInvalidate);
    initializePin(kTextColor, TextColor, &SemListCtrlXP::onInvalidate);
    initializePin(kTextAlignment, TextAlignment, &SemListCtrlXP::onInvalidate);
    initializePin(kFontSize, FontSize, &SemListCtrlXP::onInvalidate);
    initializePin(kFontFamily, FontFamily, &SemListCtrlXP::onInvalidate);
    initializePin(kScrollPosition, ScrollPosition, &SemListCtrlXP::onScrollPosChanged);
    initializePin(kContentExtent, ContentExtent);
    initializePin(kPageExtent, PageExtent);
    initializePin(kWordWrap, WordWrap, &SemListCtrlXP::onInvalidate);
}

// ---- pins

void SemListCtrlXP::onItemChoiceChanged() {
    // Selects the first item whose value equals the pin, or -1 when no item has it; duplicate
    // values always resolve to the earliest item.
    selected_ = -1;
    for (int32_t i = 0; i < items_.Count(); ++i) {
        if (items_[i]->id == ItemChoice) {
            selected_ = i;
            break;
        }
    }
    invalidateRect();
}

void SemListCtrlXP::onItemListChanged() {
    // The new entries start with an all-zero rect until the next render places them.
    it_enum_list list(ItemList);
    items_.Clear(true);
    markLayoutDirty();
    int32_t count = 0;
    // The walk stops after kMaxEnumListWalk items, so a longer list keeps only its first items.
    for (list.First(); !list.IsDone() && count < kMaxEnumListWalk; list.Next(), ++count) {
        auto const* parsed = list.CurrentItem();
        auto* entry = new ItemEntry{parsed->text, {}, parsed->value};
        // If the array refuses an entry, that entry is freed here and the walk ends, keeping the
        // items already added.
        if (!items_.Add(entry)) {
            delete entry;
            break;
        }
    }
    // Reselects by value against the new list; this call also requests the redraw.
    onItemChoiceChanged();
}

// The flag is consumed by the next OnRender, which is where the extents are worked out again.
void SemListCtrlXP::markLayoutDirty() { layoutDirty_ = true; }

void SemListCtrlXP::onPaddingChanged() {
    markLayoutDirty();
    invalidateRect();
}

void SemListCtrlXP::onItemLayoutChanged() {
    // Values outside 0..3 snap to the nearest layout, so 7 becomes a column grid (3).
    layout_ = std::clamp(ItemLayout.getValue(), 0, 3);
    markLayoutDirty();
    invalidateRect();
}

void SemListCtrlXP::onItemSpacingChanged() {
    itemSpacing_ = ItemSpacing;
    markLayoutDirty();
    invalidateRect();
}

void SemListCtrlXP::onItemWidthChanged() {
    // Anything below -1 becomes -1, so -5 means the item area's width, as -1 does.
    itemWidth_ = std::max(ItemWidth.getValue(), -1);
    markLayoutDirty();
    invalidateRect();
}

void SemListCtrlXP::onItemHeightChanged() {
    itemHeight_ = std::max(ItemHeight.getValue(), -1);
    markLayoutDirty();
    invalidateRect();
}

// SetScrollPos ignores this value until the first extents are known.
void SemListCtrlXP::onScrollPosChanged() { SetScrollPos(ScrollPosition); }

// ---- extents and scrolling

vok::RectF SemListCtrlXP::itemArea() const {
    // A negative padding grows the area, and a padding larger than half a side inverts it.
    Rect const r = getRect();
    float const p = float(Padding.getValue());
    return {r.left + p, r.top + p, r.right - p, r.bottom - p};
}

vok::gfx::ListGeometry SemListCtrlXP::geometry() const {
    // Built from the item area cached at the last render, not from the current rectangle, so
    // OnRender must refresh that cache before the extents are computed.
    return {itemArea_, layout_, itemWidth_, itemHeight_, itemSpacing_};
}

int32_t SemListCtrlXP::CalcPageSize() const {
    Rect const r = getRect();
    // The page size is the rectangle's side along the scroll axis less both paddings: height 100
    // with padding 5 gives 90.
    double const side = (layout_ == 0 || layout_ == 2) ? double(r.getHeight()) : double(r.getWidth());
    return vok::TruncateTo<int32_t>(side - 2.0 * double(Padding.getValue()));
}

int32_t SemListCtrlXP::CalcMaxScroll() const { return vok::gfx::ListContentExtent(geometry(), items_.Count()); }

void SemListCtrlXP::UpdateScrollInfo() {
    int32_t const page = CalcPageSize();
    int32_t const content = CalcMaxScroll();
    // The range never drops below 0: content 400 and page 90 give 310, and content shorter than
    // the page gives 0. On the first pass the offset is taken from the pin, so 0.5 over a range of
    // 310 rounds to 155.
    int64_t const range = std::max<int64_t>(int64_t(content) - page, 0);
    if (!extentsKnown_)
        scrollOffset_ = vok::RoundTo<int32_t>(double(range) * vok::SafeClamp(double(ScrollPosition.getValue()), 0, 1));
    contentExtent_ = content;
    // Shrinking content pulls the offset back: if the range falls to 110, an offset of 155 becomes
    // 110 and the fraction sent out becomes 1.
    scrollOffset_ = int32_t(std::min<int64_t>(scrollOffset_, range));
    ContentExtent = content;
    PageExtent = page;
    // An empty range reports 0, which avoids dividing by zero.
    float const fraction = range == 0 ? 0.0f : vok::SafeClamp(float(double(scrollOffset_) / double(range)), 0, 1);
    ScrollPosition = fraction;  // sent only when it differs
    // From here on the pin moves the offset only through SetScrollPos.
    extentsKnown_ = true;
}

void SemListCtrlXP::SetScrollPos(float fraction) {
    if (!extentsKnown_) return;
    // Uses the extent stored at the last update but the current page size, so a resize since then
    // changes the mapping.
    int64_t const range = std::max<int64_t>(int64_t(contentExtent_) - CalcPageSize(), 0);
    int32_t const offset = vok::RoundTo<int32_t>(double(range) * vok::SafeClamp(double(fraction), 0, 1));
    // An unchanged offset skips the redraw.
    if (offset == scrollOffset_) return;
    scrollOffset_ = offset;
    invalidateRect();
}

// ---- drawing

gmpi::ReturnCode SemListCtrlXP::OnRender(GmpiDrawing_API::IMpDeviceContext* drawingContext) {
    if (!Visible || vok::gfx::TooSmallToDraw(getRect())) return gmpi::MP_OK;
    GmpiDrawing::Graphics g(drawingContext);
    // The background colour is optional; an invalid colour leaves the background unpainted.
    if (!BackgroundColor.invalid)
        g.FillRectangle(getRect(), g.CreateSolidColorBrush(vok::gfx::DrawingColor(BackgroundColor)));
    // The area is refreshed on every render, before UpdateScrollInfo reads it through geometry().
    // A resize alone updates it here without working out the extents again.
    itemArea_ = itemArea();
    if (layoutDirty_) {
        layoutDirty_ = false;
        UpdateScrollInfo();
    }
    // Cells that stick out past the item area are cut at its edge.
    g.PushAxisAlignedClip(Rect(itemArea_));
    drawItems(g);
    g.PopAxisAlignedClip();
    // The disabled veil is drawn after the clip is popped, but only over the item area.
    if (!Enabled && !DisabledColor.invalid)
        g.FillRectangle(Rect(itemArea_), g.CreateSolidColorBrush(vok::gfx::DrawingColor(DisabledColor)));
    return gmpi::MP_OK;
}

void SemListCtrlXP::drawItems(GmpiDrawing::Graphics& g) {
    GmpiDrawing::TextFormat const format =
        vok::gfx::BoldGridFormat(g, FontFamily, FontSize, WordWrap, TextAlignment);
    auto const itemBrush = g.CreateSolidColorBrush(vok::gfx::DrawingColor(ItemColor));
    auto const selectedBrush = g.CreateSolidColorBrush(vok::gfx::DrawingColor(SelectedItemColor));
    auto const textBrush = g.CreateSolidColorBrush(vok::gfx::DrawingColor(TextColor));
    float const radius = float(CornerRadius.getValue());

    // The placement starts at slot 0, shifted by the scroll offset, and the loop's increment
    // advances it after each slot is read.
    vok::gfx::ListPlacement place(geometry(), scrollOffset_);
    int32_t const n = items_.Count();
    for (int32_t k = 0; k < n; ++k, place.next()) {
        // With Reversed, slot 0 gets the last item; the selection colour and the stored rect
        // follow the item, not the slot.
        int32_t const position = Reversed ? n - 1 - k : k;
        ItemEntry& entry = *items_[position];
        // The rect is stored before the visibility test, so every item keeps its latest cell for
        // hit testing, even when it is scrolled off.
        entry.rect = place.cell();
        if (!place.visible()) continue;
        Rect const cell(entry.rect);
        auto const& brush = position == selected_ ? selectedBrush : itemBrush;
        if (CornerRadius > 0)
            g.FillRoundedRectangle(GmpiDrawing::RoundedRect(cell, radius, radius), brush);
        else
            g.FillRectangle(cell, brush);
        // Text is drawn only when a format could be made, and it is clipped to its cell.
        if (!format.isNull()) g.DrawTextW(entry.text, format, cell, textBrush, GmpiDrawing::DrawTextOptions::Clip);
    }
}

// ---- pointer, menu, tooltip

gmpi::ReturnCode SemListCtrlXP::onPointerDown(int32_t flags, GmpiDrawing::Point point) {
    // Presses of other buttons are left unhandled.
    if ((flags & gmpi_gui::kPointerFirstButton) == 0) return gmpi::MP_UNHANDLED;
    // A hidden or disabled control takes the press but does nothing with it.
    if (!Visible || !Enabled) return gmpi::MP_OK;
    // Capture is taken before the item-area test, so a press in the padding still captures the
    // pointer but sets no mouse down.
    setCapture();
    if (!vok::gfx::Contains(Rect(itemArea_), point)) return gmpi::MP_OK;
    // The first item whose last-rendered cell contains the point wins. A press in the spacing
    // between cells picks nothing but still sets mouse down.
    for (int32_t i = 0; i < items_.Count(); ++i) {
        if (vok::gfx::Contains(Rect(items_[i]->rect), point)) {
            selected_ = i;
            ItemChoice = items_[i]->id;
            invalidateRect();
            break;
        }
    }
    MouseDown = true;
    pressed_ = true;
    return gmpi::MP_OK;
}

gmpi::ReturnCode SemListCtrlXP::onPointerMove(int32_t, GmpiDrawing::Point) {
    // Moves are claimed only while the pointer is captured.
    return getCapture() ? gmpi::MP_OK : gmpi::MP_UNHANDLED;
}

gmpi::ReturnCode SemListCtrlXP::onPointerUp(int32_t, GmpiDrawing::Point) {
    return vok::gfx::ReleasePress(*this, pressed_, MouseDown);
}

gmpi::ReturnCode SemListCtrlXP::populateContextMenu(float, float, gmpi::IMpUnknown* contextMenuItemsSink) {
    // The menu, the menu choice and the tooltip go through shared helpers, which receive the
    // Visible pin along with the data.
    return vok::gfx::AddMenuItems(Visible, MenuItems, contextMenuItemsSink);
}

gmpi::ReturnCode SemListCtrlXP::onContextMenu(int32_t selection) {
    return vok::gfx::ChooseMenuItem(Visible, MenuChoice, selection);
}

gmpi::ReturnCode SemListCtrlXP::getToolTip(float, float, gmpi::IMpUnknown* returnString) {
    return vok::gfx::GiveToolTip(Visible, ToolTip, returnString);
}
