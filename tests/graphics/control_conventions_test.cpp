// The shared behaviour of the drawn controls, as one table of scenarios over a test control with
// every common pin: tooltip, menu items, menu choice, mouse down, visible, enabled, and one
// optional colour.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "modules/types/colorpin.h"
#include "modules/graphics/control_conventions.h"
#include "platform/gmpi/drawing.h"
#include "platform/gmpi/enum_list.h"
#include "platform/host/gfx_host.h"

namespace {

using vok::host::DrawOp;
using vok::host::GfxHost;
using vok::host::MenuEntry;

// A minimal control built only from the shared vok::gfx helpers, so the scenarios test those
// helpers rather than any one real control.
class Probe : public gmpi_gui::MpGuiGfxBase {
public:
    // The enumerators double as the pin ids given to initializePin, in the same order.
    enum Pin : int32_t { kToolTip, kMenuItems, kMenuChoice, kMouseDown, kVisible, kEnabled, kFill, kPinCount };
    Probe() {
        initializePin(kToolTip, ToolTip);
        initializePin(kMenuItems, MenuItems);
        initializePin(kMenuChoice, MenuChoice);
        initializePin(kMouseDown, MouseDown);
        // Only the pins that change the drawing get the callback, which invalidates the whole
        // rectangle.
        initializePin(kVisible, Visible, &Probe::redraw);
        initializePin(kEnabled, Enabled, &Probe::redraw);
        initializePin(kFill, Fill, &Probe::redraw);
    }
    void redraw() { invalidateRect(); }
    ReturnCode OnRender(GmpiDrawing_API::IMpDeviceContext* context) override {
        // A hidden control, or one under one unit wide or high, draws nothing and still answers
        // MP_OK.
        if (!Visible || vok::gfx::TooSmallToDraw(getRect())) return gmpi::MP_OK;
        GmpiDrawing::Graphics g(context);
        g.DrawRectangle(getRect(), g.CreateSolidColorBrush(GmpiDrawing::Color(0, 0, 0)));
        // The fill is optional: a colour text that does not parse marks the pin invalid, so only
        // the outline is drawn.
        if (!Fill.invalid) g.FillRectangle(getRect(), g.CreateSolidColorBrush(vok::gfx::DrawingColor(Fill)));
        return gmpi::MP_OK;
    }
    ReturnCode onPointerDown(int32_t flags, GmpiDrawing::Point) override {
        // The helper gets visible-and-enabled as permission plus the mouse-down pin to set. Only
        // an accepted press increments ownWork, so a refused press must leave it at 0.
        ReturnCode code = vok::gfx::PressControl(*this, flags, Visible && Enabled, &MouseDown);
        if (code == gmpi::MP_OK) ++ownWork;
        return code;
    }
    // No visibility check here. The helper answers unhandled when no press holds capture.
    ReturnCode onPointerUp(int32_t, GmpiDrawing::Point) override { return vok::gfx::ReleaseControl(*this, &MouseDown); }
    ReturnCode populateContextMenu(float, float, gmpi::IMpUnknown* sink) override {
        // The menu, choice and tooltip helpers all take Visible, so a hidden control answers none
        // of them while a disabled one still does.
        return vok::gfx::AddMenuItems(Visible, MenuItems, sink);
    }
    ReturnCode onContextMenu(int32_t id) override { return vok::gfx::ChooseMenuItem(Visible, MenuChoice, id); }
    ReturnCode getToolTip(float, float, gmpi::IMpUnknown* text) override {
        return vok::gfx::GiveToolTip(Visible, ToolTip, text);
    }

    TextGuiPin ToolTip;
    TextGuiPin MenuItems;
    IntGuiPin MenuChoice;
    BoolGuiPin MouseDown;
    BoolGuiPin Visible;
    BoolGuiPin Enabled;
    ColorGuiPin Fill;
    // Counts presses the helper accepted; the scenarios check it to see whether the control did
    // its own work.
    int ownWork = 0;
};

struct Scenario {
    char const* name;
    std::function<void(GfxHost&, Probe&)> run;
};

// Each scenario gets a fresh host and probe, visible, enabled and 20 by 10, so no state carries
// over between them.
TEST(ControlConventions, EdgeCases) {
    using enum Probe::Pin;
    Scenario const scenarios[] = {
        {"an empty menu text, or one without items, adds nothing and answers 0",
         [](GfxHost& host, Probe&) {
             // Empty text, blanks only, and the range text 5,1 each give MP_OK with no items.
             for (wchar_t const* text : {L"", L"   ", L"range 5,1"}) {
                 host.set(kMenuItems, text);
                 auto menu = host.menu(1, 1);
                 EXPECT_EQ(menu.code, gmpi::MP_OK);
                 EXPECT_TRUE(menu.items.empty());
             }
         }},
        {"menu entries in order, UTF-8, with their values and flags 0",
         [](GfxHost& host, Probe&) {
             // A value given after = is used, and entries without one count on from the previous:
             // Off is 0, Café is 5, High is 6. Spaces around names are trimmed.
             host.set(kMenuItems, L"Off, Caf\u00e9 = 5 ,High");
             EXPECT_EQ(host.menu(1, 1).items,
                       (std::vector<MenuEntry>{{"Off", 0, 0}, {"Caf\xC3\xA9", 5, 0}, {"High", 6, 0}}));
         }},
        {"a huge range stops at the walk limit",
         [](GfxHost& host, Probe&) {
             // The walk stops after kMaxEnumListWalk entries, the last one valued kMaxEnumListWalk
             // - 1.
             host.set(kMenuItems, L"range 0,2000000000");
             auto menu = host.menu(1, 1);
             ASSERT_EQ(menu.items.size(), size_t(kMaxEnumListWalk));
             EXPECT_EQ(menu.items.back(), (MenuEntry{std::to_string(kMaxEnumListWalk - 1), kMaxEnumListWalk - 1, 0}));
         }},
        {"no sink: -1 and nothing added",
         [](GfxHost& host, Probe&) {
             host.set(kMenuItems, L"A,B");
             EXPECT_EQ(host.menuWithoutSink(1, 1).code, gmpi::MP_UNHANDLED);
         }},
        {"a choice sends its value then -1, again the second time; -1 over -1 sends nothing",
         [](GfxHost& host, Probe&) {
             // Each choice sends its value and then -1 to reset the pin, so choosing 4 twice sends
             // four values. Choosing -1 while the pin holds -1 sends nothing.
             EXPECT_EQ(host.choose(4), gmpi::MP_OK);
             EXPECT_EQ(host.choose(4), gmpi::MP_OK);
             EXPECT_EQ(host.choose(-1), gmpi::MP_OK);
             EXPECT_EQ(host.transmitted<int32_t>(kMenuChoice), (std::vector<int32_t>{4, -1, 4, -1}));
         }},
        {"visible false: nothing drawn, no menu, no choice, no tooltip, no press",
         [](GfxHost& host, Probe& probe) {
             host.set(kVisible, false);
             host.set(kMenuItems, L"A");
             EXPECT_TRUE(host.render().drewNothing());
             EXPECT_EQ(host.menu(1, 1).code, gmpi::MP_UNHANDLED);
             EXPECT_EQ(host.choose(0), gmpi::MP_UNHANDLED);
             EXPECT_EQ(host.toolTip(1, 1).code, gmpi::MP_NO_TOOLTIP);
             EXPECT_EQ(host.press(1, 1), gmpi::MP_UNHANDLED);
             EXPECT_FALSE(probe.MouseDown.getValue());
             EXPECT_FALSE(host.captured());
             EXPECT_TRUE(host.transmits().empty());
         }},
        {"enabled false: drawn, tooltip and menu work, the press is refused",
         [](GfxHost& host, Probe& probe) {
             host.set(kEnabled, false);
             host.set(kMenuItems, L"A");
             host.set(kToolTip, L"tip");
             EXPECT_FALSE(host.render().drewNothing());
             EXPECT_EQ(host.toolTip(1, 1).code, gmpi::MP_OK);
             EXPECT_EQ(host.menu(1, 1).items.size(), 1u);
             EXPECT_EQ(host.press(1, 1), gmpi::MP_UNHANDLED);
             EXPECT_EQ(probe.ownWork, 0);
         }},
        {"a press captures and sets mouse down; the release clears it",
         [](GfxHost& host, Probe& probe) {
             EXPECT_EQ(host.press(1, 1), gmpi::MP_OK);
             EXPECT_TRUE(host.captured());
             EXPECT_EQ(probe.ownWork, 1);
             EXPECT_EQ(host.release(-50, 1), gmpi::MP_OK);  // outside, still captured
             EXPECT_FALSE(host.captured());
             EXPECT_EQ(host.transmitted<bool>(kMouseDown), (std::vector<bool>{true, false}));
         }},
        {"a second-button press answers -1 and changes nothing",
         [](GfxHost& host, Probe&) {
             // Only a first-button press is taken; this one neither captures nor sets mouse down.
             EXPECT_EQ(host.press(1, 1, gmpi_gui::kPointerSecondButton), gmpi::MP_UNHANDLED);
             EXPECT_FALSE(host.captured());
             EXPECT_TRUE(host.transmits().empty());
         }},
        {"a release without capture answers -1 and leaves mouse down",
         [](GfxHost& host, Probe&) {
             EXPECT_EQ(host.release(1, 1), gmpi::MP_UNHANDLED);
             EXPECT_TRUE(host.transmits().empty());
         }},
        {"tooltips: empty -2, non-ASCII as UTF-8, no text return -2",
         [](GfxHost& host, Probe&) {
             EXPECT_EQ(host.toolTip(1, 1).code, gmpi::MP_NO_TOOLTIP);
             host.set(kToolTip, L"\u00fcber \u266b");
             auto tip = host.toolTip(1, 1);
             EXPECT_EQ(tip.code, gmpi::MP_OK);
             // ü is two UTF-8 bytes and the note sign is three.
             EXPECT_EQ(tip.text, "\xC3\xBC" "ber \xE2\x99\xAB");
             EXPECT_EQ(host.toolTipWithoutReturn(1, 1).code, gmpi::MP_NO_TOOLTIP);
         }},
        {"a colour text that is no colour leaves its optional part unpainted",
         [](GfxHost& host, Probe&) {
             host.set(kFill, L"RGB(255,0,0)");
             EXPECT_EQ(host.render().of(DrawOp::FillRectangle).size(), 1u);
             host.set(kFill, L"red-ish");
             EXPECT_TRUE(host.render().of(DrawOp::FillRectangle).empty());
         }},
        {"a rectangle less than 1 unit wide or high draws nothing",
         [](GfxHost& host, Probe&) {
             // 0.5 wide and 0.99 high fall below the one-unit threshold; exactly 1 by 1 draws.
             host.arrange(0.5f, 20);
             EXPECT_TRUE(host.render().drewNothing());
             host.arrange(20, 0.99f);
             EXPECT_TRUE(host.render().drewNothing());
             host.arrange(1, 1);
             EXPECT_FALSE(host.render().drewNothing());
         }},
    };
    for (Scenario const& scenario : scenarios) {
        SCOPED_TRACE(scenario.name);
        // module<Probe>() then gives the scenario the same probe that this host drives.
        GfxHost host(new Probe());
        host.set(kVisible, true);
        host.set(kEnabled, true);
        host.arrange(20, 10);
        scenario.run(host, *host.module<Probe>());
    }
}

}  // namespace
