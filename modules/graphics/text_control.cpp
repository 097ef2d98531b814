/*
 * Shows a prefix, the text and a suffix in a framed, optionally rounded box, and lets the user
 * retype the text in a host entry box. OnRender paints background, frame, text and then the
 * disabled veil. A press captured by onPointerDown and released in onPointerUp opens the entry
 * box. Its asynchronous completion reaches OnTextEnteredComplete only while the Edit it was
 * created with is still held, and that call writes the text pin. entry_ and edit_ are set and
 * cleared together, through releaseEntryBox.
 */
#include "modules/graphics/text_control.h"

#include <algorithm>
#include <utility>

#include "foundation/string.h"
#include "modules/graphics/control_conventions.h"
#include "modules/graphics/grid_text.h"
#include "platform/gmpi/graphics_host.h"
#include "platform/gmpi/return_string.h"
#include "platform/gmpi/utf8.h"

using GmpiDrawing::Rect;

namespace vok::gfx {

// Only the column of the 3x3 grid counts: position 5 is column 2, which gives 1 (trailing), and
// position 4 is column 1, which gives 2 (centre).
int32_t EntryBoxAlignment(int32_t position) {
    if (position < 0 || position > 8) return 0;
    static constexpr int32_t kByColumn[] = {0, 2, 1};  // leading, centre, trailing
    return kByColumn[position % 3];
}

// The minimum wins when both bounds apply, since the maximum is tested only when the value is not
// below the minimum: with minimum 10 and maximum 5, an entry of 3 becomes 10.
std::wstring NumericEntry(std::wstring const& entry, float minimum, float maximum) {
    float v = vok::String(gmpi::ToUtf8(entry).c_str()).ValueFloat();
    if (v != v) v = 0.0f;  // "nan" counts as a text without a number
    // A NaN bound fails its self-comparison, so it is skipped.
    if (minimum == minimum && v < minimum)
        v = minimum;
    else if (maximum == maximum && v > maximum)
        v = maximum;
    vok::String const text = vok::String::CreateFromValue(v, -1);
    char const* chars = text;
    // Each byte of the formatted number widens to one wide code unit.
    return std::wstring(chars, chars + text.GetLength());
}

}  // namespace vok::gfx

// What the completion of one entry box reaches: the control, while that box is the one it holds.
struct SemTextCtrlXP::Edit {
    // Not owned; valid while the control keeps the shared Edit in edit_, which it drops before
    // going away.
    SemTextCtrlXP* control;
};

// Pins with onInvalidate redraw on change; tooltip, menu, mouse-down and the numeric settings
// register no handler, so their changes repaint nothing.
SemTextCtrlXP::SemTextCtrlXP() {
    initializePin(kText, Text, &SemTextCtrlXP::onInvalidate);
    initializePin(kSuffix, Suffix, &SemTextCtrlXP::onInvalidate);
    initializePin(kToolTip, ToolTip);
    initializePin(kMenuItems, MenuItems);
    initializePin(kMenuChoice, MenuChoice);
    initializePin(kMouseDown, MouseDown);
    initializePin(kVisible, Visible, &SemTextCtrlXP::onInvalidate);
    initializePin(kEnabled, Enabled, &SemTextCtrlXP::onInvalidate);
    initializePin(kCornerRadius, CornerRadius, &SemTextCtrlXP::onInvalidate);
    initializePin(kBackgroundColor, BackgroundColor, &SemTextCtrlXP::onInvalidate);
    initializePin(kDisabledColor, DisabledColor, &SemTextCtrlXP::onInvalidate);
    initializePin(kFrameColor, FrameColor, &SemTextCtrlXP::onInvalidate);
    initializePin(kFrameWidth, FrameWidth, &SemTextCtrlXP::onInvalidate);
    initializePin(kTextColor, TextColor, &SemTextCtrlXP::onInvalidate);
    initializePin(kTextAlignment, TextAlignment, &SemTextCtrlXP::onInvalidate);
    initializePin(kFontSize, FontSize, &SemTextCtrlXP::onInvalidate);
    initializePin(kFontFamily, FontFamily, &SemTextCtrlXP::onInvalidate);
    initializePin(kBold, Bold, &SemTextCtrlXP::onInvalidate);
    initializePin(kNumeric, Numeric);
    initializePin(kMinimum, Minimum);
    initializePin(kMaximum, Maximum);
    initializePin(kPrefix, Prefix, &SemTextCtrlXP::onInvalidate);
    initializePin(kWordWrap, WordWrap, &SemTextCtrlXP::onInvalidate);
}

// Drops the pending completion's target first, so a box that finishes after deletion calls
// nothing.
SemTextCtrlXP::~SemTextCtrlXP() { releaseEntryBox(); }

void SemTextCtrlXP::releaseEntryBox() {
    edit_.reset();  // a completion still to come finds no control
    // entry_ is cleared before release, so it never points at a released box.
    if (entry_ != nullptr) std::exchange(entry_, nullptr)->release();
}

// The frame width counts as at least 1, so a zero width still insets by 1: a layout of
// (0,0,100,20) gives (1,1,99,19).
Rect SemTextCtrlXP::textArea() const {
    float const w = float(std::max(1, FrameWidth.getValue()));
    Rect const r = getRect();
    return Rect(r.left + w, r.top + w, r.right - w, r.bottom - w);
}

void SemTextCtrlXP::fillArea(GmpiDrawing::Graphics& g, ColorGuiPin const& color) const {
    float const r = float(std::max(0, CornerRadius.getValue()));
    // The fill radius is the corner radius less half the stroke, so it fits inside the frame's
    // curve: radius 4 and width 2 give 3.
    float const h = float(std::max(1, FrameWidth.getValue())) * 0.5f;
    auto const brush = g.CreateSolidColorBrush(vok::gfx::DrawingColor(color));
    if (r > 0.0f)
        g.FillRoundedRectangle(GmpiDrawing::RoundedRect(textArea(), r - h, r - h), brush);
    else
        g.FillRectangle(textArea(), brush);
}

gmpi::ReturnCode SemTextCtrlXP::OnRender(GmpiDrawing_API::IMpDeviceContext* drawingContext) {
    Rect const rect = getRect();
    if (!Visible || vok::gfx::TooSmallToDraw(rect)) return gmpi::MP_OK;
    GmpiDrawing::Graphics g(drawingContext);
    // Order matters: background, then frame, then text, and the disabled veil last so it covers
    // everything under it.
    if (!BackgroundColor.invalid) fillArea(g, BackgroundColor);
    if (!FrameColor.invalid) {
        float const r = float(std::max(0, CornerRadius.getValue()));
        float const w = float(std::max(1, FrameWidth.getValue()));
        float const h = w * 0.5f;
        // Insetting by half the stroke keeps the whole stroke of width w inside the layout
        // rectangle.
        Rect const frame(rect.left + h, rect.top + h, rect.right - h, rect.bottom - h);
        auto const brush = g.CreateSolidColorBrush(vok::gfx::DrawingColor(FrameColor));
        if (r > 0.0f)
            g.DrawRoundedRectangle(GmpiDrawing::RoundedRect(frame, r, r), brush, w);
        else
            g.DrawRectangle(frame, brush, w);
    }
    // Prefix and suffix are only drawn; the entry box later gets the text alone.
    std::wstring const shown = Prefix.getValue() + Text.getValue() + Suffix.getValue();
    if (!shown.empty()) {
        constexpr int32_t kNormalStyle = 0;
        constexpr int32_t kNormalStretch = 5;
        GmpiDrawing::TextFormat format = g.GetFactory().CreateTextFormat(
            gmpi::ToUtf8(FontFamily.getValue()), Bold ? 700 : 400, kNormalStyle, kNormalStretch, FontSize);
        if (!format.isNull()) {
            format.SetWordWrapping(WordWrap ? GmpiDrawing::WordWrapping::Wrap : GmpiDrawing::WordWrapping::NoWrap);
            // With no grid place for the alignment value, the format keeps its default alignment.
            if (auto place = vok::gfx::GridPlace(TextAlignment)) {
                format.SetTextAlignment(place->text);
                format.SetParagraphAlignment(place->paragraph);
            }
            g.DrawTextW(shown, format, textArea(), g.CreateSolidColorBrush(vok::gfx::DrawingColor(TextColor)),
                        GmpiDrawing::DrawTextOptions::Clip);
        }
    }
    if (!Enabled && !DisabledColor.invalid) fillArea(g, DisabledColor);
    return gmpi::MP_OK;
}

gmpi::ReturnCode SemTextCtrlXP::onPointerDown(int32_t flags, GmpiDrawing::Point) {
    // Enabled is marked late: a disabled control still takes the press.
    return vok::gfx::PressControl(*this, flags, Visible, &MouseDown);
}

gmpi::ReturnCode SemTextCtrlXP::onPointerUp(int32_t, GmpiDrawing::Point) {
    // Without capture the press was not taken, so the release is left to others.
    if (!getCapture()) return gmpi::MP_UNHANDLED;
    releaseCapture();
    // MouseDown is written only when set, so an unchanged false is not sent again.
    if (MouseDown) MouseDown = false;
    if (!Enabled || getGuiHost() == nullptr) return gmpi::MP_OK;
    // The release point plays no part: a release anywhere opens the box.
    Rect const area = textArea();
    gmpi_gui::IMpPlatformText* box = nullptr;
    // On failure a box still handed back is released, and any box opened before stays open.
    if (getGuiHost()->createPlatformTextEdit(&area, &box) != gmpi::MP_OK || box == nullptr) {
        if (box != nullptr) box->release();
        return gmpi::MP_OK;
    }
    // The old box is released only now that a new one exists.
    releaseEntryBox();
    entry_ = box;
    // A fresh Edit per box: the completion of a replaced box holds a weak pointer to the old Edit,
    // which has expired.
    edit_ = std::make_shared<Edit>(Edit{this});
    box->setAlignment(vok::gfx::EntryBoxAlignment(TextAlignment));
    box->setTextSize(FontSize);
    box->setText(gmpi::ToUtf8(Text.getValue()).c_str());
    // The callback holds only a weak pointer, so it never keeps the Edit or the control alive.
    auto* completion = new gmpi_gui::CompletionCallback([edit = std::weak_ptr<Edit>(edit_)](ReturnCode result) {
        if (auto const held = edit.lock()) held->control->OnTextEnteredComplete(result);
    });
    box->showAsync(completion);
    // Drops this function's reference to the callback once showAsync has it.
    completion->release();
    return gmpi::MP_OK;
}

void SemTextCtrlXP::OnTextEnteredComplete(ReturnCode result) {
    // No box is held, so there is nothing to read from.
    if (entry_ == nullptr) return;
    if (result != gmpi::MP_OK) {
        releaseEntryBox();  // cancelled: the text stays
        return;
    }
    gmpi::ReturnString entered;
    // The text is read before releaseEntryBox, which gives up the box.
    entry_->getText(&entered);
    std::wstring const text = gmpi::FromUtf8(entered.str());
    // In numeric mode the entry is parsed, clamped and reformatted before it reaches the pin.
    Text = Numeric ? vok::gfx::NumericEntry(text, Minimum, Maximum) : text;
    invalidateRect();
    releaseEntryBox();
}

// Menu and tooltip handling follow the shared conventions, gated on Visible.
gmpi::ReturnCode SemTextCtrlXP::populateContextMenu(float, float, gmpi::IMpUnknown* contextMenuItemsSink) {
    return vok::gfx::AddMenuItems(Visible, MenuItems, contextMenuItemsSink);
}

gmpi::ReturnCode SemTextCtrlXP::onContextMenu(int32_t selection) {
    return vok::gfx::ChooseMenuItem(Visible, MenuChoice, selection);
}

gmpi::ReturnCode SemTextCtrlXP::getToolTip(float, float, gmpi::IMpUnknown* returnString) {
    return vok::gfx::GiveToolTip(Visible, ToolTip, returnString);
}
