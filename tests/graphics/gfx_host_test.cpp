// The graphics base and its test host: layout answers, capture, entry boxes, joins, and redraws
// from another thread during renders and pin changes.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <optional>
#include <limits>
#include <thread>

#include "platform/gmpi/drawing.h"
#include "platform/gmpi/gfx_base.h"
#include "platform/gmpi/return_string.h"
#include "platform/gmpi/utf8.h"
#include "platform/host/gfx_host.h"

namespace {

using GmpiDrawing::Rect;
using GmpiDrawing::Size;
using vok::host::GfxHost;

// A part with two pins and no overrides, so every answer the tests get from it comes from the
// graphics base; handled counts the calls to the Value pin's handler.
class Plain : public gmpi_gui::MpGuiGfxBase {
public:
    // The numbers given to initializePin, and the ones host.set and Join use to reach the same
    // pins; kPinCount is 2.
    enum Pin : int32_t { kValue, kText, kPinCount };
    Plain() {
        // Value gets onValue as its handler, so each change that reaches pin 0 adds one to
        // handled; Text at pin 1 has no handler.
        initializePin(kValue, Value, &Plain::onValue);
        initializePin(kText, Text);
    }
    void onValue() { ++handled; }
    FloatGuiPin Value;
    TextGuiPin Text;
    int handled = 0;
};

// Expects the base's defaults: measure passes a positive size through, arrange sets the rectangle
// and asks for one redraw per change of size, render draws nothing and every input call answers
// MP_UNHANDLED.
TEST(GfxBase, AnswersWhatAPartDoesNotOverride) {
    GfxHost host(new Plain());
    float const nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(host.measure(200, 30), Size(200, 30));
    // A zero or negative width or height, or a NaN, comes back as 1, so 0 x -5 and NaN x 0.5 both
    // give 1 x 1.
    EXPECT_EQ(host.measure(0, -5), Size(1, 1));
    EXPECT_EQ(host.measure(nan, 0.5f), Size(1, 1));
    host.arrange(40, 20);
    EXPECT_EQ(host.module<Plain>()->getRect(), Rect(0, 0, 40, 20));
    EXPECT_EQ(host.redraws(), 1);
    host.arrange(40, 20);  // unchanged: no redraw
    EXPECT_EQ(host.redraws(), 1);
    EXPECT_TRUE(host.render().drewNothing());
    EXPECT_EQ(host.press(5, 5), gmpi::MP_UNHANDLED);
    EXPECT_EQ(host.menu(5, 5).code, gmpi::MP_UNHANDLED);
    EXPECT_EQ(host.choose(1), gmpi::MP_UNHANDLED);
    EXPECT_EQ(host.toolTip(5, 5).code, gmpi::MP_UNHANDLED);
    // It answers the graphics interface only.
    void* face = nullptr;
    // Asking for the GUI plugin interface is refused with MP_NOSUPPORT.
    EXPECT_EQ(host.part()->queryInterface(gmpi::MP_IID_GUI_PLUGIN, &face), gmpi::MP_NOSUPPORT);
}

TEST(GfxHost, ResourcesResolveInUtf8AndFailRatherThanTruncate) {
    // An empty name resolves to nullopt, which the host reports to the part as MP_FAIL.
    GfxHost host(new Plain(), {.resolver = [](std::wstring const& name) -> std::optional<std::wstring> {
                                   if (name.empty()) return std::nullopt;
                                   return L"/skins/" + name;
                               }});
    gmpi::IMpUserInterfaceHost* services = host.module<Plain>()->getHost();
    char buffer[32] = "untouched";
    EXPECT_EQ(services->resolveResource("caf\xC3\xA9.png", "Image", 32, buffer), gmpi::MP_OK);
    EXPECT_STREQ(buffer, "/skins/caf\xC3\xA9.png");
    std::strcpy(buffer, "untouched");
    // The resolved path is 16 bytes of UTF-8 (the é takes two), so with its terminator it needs
    // 17; at 16 the call fails instead of cutting the path short.
    EXPECT_EQ(services->resolveResource("caf\xC3\xA9.png", "Image", 16, buffer), gmpi::MP_FAIL);  // needs 17
    EXPECT_EQ(services->resolveResource("", "Audio", 32, buffer), gmpi::MP_FAIL);
    // Neither failing call wrote to the buffer.
    EXPECT_STREQ(buffer, "untouched");
    // Failed requests are recorded too; index 2 is the empty Audio one.
    ASSERT_EQ(host.resourceRequests().size(), 3u);
    EXPECT_EQ(host.resourceRequests()[2].type, "Audio");
}

// Follows the pointer while it holds the capture, and edits its text in an entry box.
class Grabber : public gmpi_gui::MpGuiGfxBase {
public:
    Grabber() { initializePin(0, Text); }
    // Taking the capture here is what lets the later move and release reach the part from outside
    // its rectangle.
    ReturnCode onPointerDown(int32_t, GmpiDrawing::Point p) override {
        setCapture();
        points.push_back(p);
        return gmpi::MP_OK;
    }
    ReturnCode onPointerMove(int32_t, GmpiDrawing::Point p) override {
        points.push_back(p);
        // Records the point either way but answers MP_OK only while it holds the capture.
        return getCapture() ? gmpi::MP_OK : gmpi::MP_UNHANDLED;
    }
    ReturnCode onPointerUp(int32_t, GmpiDrawing::Point p) override {
        points.push_back(p);
        releaseCapture();
        return gmpi::MP_OK;
    }
    // Opens an entry box over (1, 2, 30, 12) that shows the Text pin in UTF-8, right-aligned code
    // 2, at size 12.
    void edit() {
        Rect const r(1, 2, 30, 12);
        // The old box goes before the new one is made, and a box dropped this way never completes.
        box = nullptr;
        gmpi_gui::IMpPlatformText* made = nullptr;
        getGuiHost()->createPlatformTextEdit(&r, &made);
        // The deleter calls release, so the part's reference lasts exactly as long as box holds
        // it.
        box.reset(made, [](gmpi_gui::IMpPlatformText* b) { b->release(); });
        box->setText(gmpi::ToUtf8(Text.getValue()).c_str());
        box->setAlignment(2);
        box->setTextSize(12.0f);
        // The result is always recorded; the box's text is written back to Text only when the
        // result is 0.
        auto* done = new gmpi_gui::CompletionCallback([this](int32_t result) {
            results.push_back(result);
            gmpi::ReturnString text;
            box->getText(&text);
            if (result == 0) Text = gmpi::FromUtf8(text.str());
            // Clearing box inside the completion releases the part's hold, which the host then
            // shows as held false.
            box = nullptr;
        });
        box->showAsync(done);
        // Only the local reference to the callback is given up, once showAsync has it.
        done->release();
    }
    TextGuiPin Text;
    std::vector<GmpiDrawing::Point> points;
    std::vector<int32_t> results;
    std::shared_ptr<gmpi_gui::IMpPlatformText> box;
};

TEST(GfxHost, CaptureBringsEventsFromOutsideTheRectangle) {
    GfxHost host(new Grabber());
    host.arrange(30, 10);
    Grabber& part = *host.module<Grabber>();
    // x = -4 is left of the 30 x 10 rectangle and nothing is captured, so the press is not
    // delivered and no point is recorded.
    EXPECT_EQ(host.press(-4, 5), gmpi::MP_UNHANDLED);  // outside, not captured: never reaches it
    EXPECT_TRUE(part.points.empty());
    EXPECT_EQ(host.press(3, 5), gmpi::MP_OK);
    EXPECT_TRUE(host.captured());
    // While captured, a move far outside the rectangle still arrives and is answered.
    EXPECT_EQ(host.move(-40, 90), gmpi::MP_OK);
    EXPECT_EQ(host.release(500, -3), gmpi::MP_OK);
    EXPECT_FALSE(host.captured());
    EXPECT_EQ(host.move(-40, 90), gmpi::MP_UNHANDLED);
    // The press, the move and the release; the refused press and the last move add nothing.
    EXPECT_EQ(part.points.size(), 3u);
    EXPECT_EQ(part.points[1], GmpiDrawing::Point(-40, 90));
}

TEST(GfxHost, EntryBoxesCompleteOnceAndOnlyWhileThePartHoldsThem) {
    GfxHost host(new Grabber(), {.echo = true});
    Grabber& part = *host.module<Grabber>();
    // The wide text is converted to UTF-8 when edit hands it to the box.
    host.set(0, std::wstring(L"caf\u00e9"));
    part.edit();
    ASSERT_EQ(host.entryBoxes().size(), 1u);
    auto box = host.entryBoxes()[0];
    EXPECT_EQ(box.text, "caf\xC3\xA9");
    EXPECT_EQ(box.rect, Rect(1, 2, 30, 12));
    EXPECT_EQ(box.alignment, 2);
    EXPECT_EQ(box.textSize, 12.0f);
    EXPECT_TRUE(box.shown && box.held);
    // Completes with result 0 and new text, so the part writes that text to its pin.
    EXPECT_TRUE(host.completeEntry(0, "th\xC3\xA9"));
    EXPECT_EQ(part.Text.getValue(), L"th\u00e9");
    EXPECT_FALSE(host.entryBoxes()[0].held);  // released in its completion

    // A replaced box never completes; the newest does.
    part.edit();
    // The second call replaces the box from the first, so only one completion runs: the next one,
    // with result 1, which leaves Text as it was.
    part.edit();
    EXPECT_TRUE(host.completeEntry(1));
    EXPECT_EQ(part.results, (std::vector<int32_t>{0, 1}));
    // Declares the error the host is about to report, so that completing with no box open is
    // expected to fail.
    host.expectError("no entry box open to complete");
    EXPECT_FALSE(host.completeEntry(0));

    // Deleting the part drops what was pending.
    part.edit();
    // Deleting the part drops the box it held open, so there is nothing left to complete.
    host.destroy();
    EXPECT_FALSE(host.completeEntry(0));
}

TEST(GfxHost, JoinedPinsCarryValuesBetweenParts) {
    GfxHost a(new Plain());
    GfxHost b(new Plain());
    // Links pin kValue of the two hosts in both directions.
    vok::host::Join(a, Plain::kValue, b, Plain::kValue);
    a.module<Plain>()->Value = 2.5f;
    EXPECT_EQ(b.module<Plain>()->Value.getValue(), 2.5f);
    // The handler on b ran once for the value carried across.
    EXPECT_EQ(b.module<Plain>()->handled, 1);
    b.module<Plain>()->Value = 3.0f;
    EXPECT_EQ(a.module<Plain>()->Value.getValue(), 3.0f);
    EXPECT_EQ(a.value<float>(Plain::kValue), 3.0f);
}

// A worker asks for redraws (as the sample display's does) while the user-interface thread renders
// and changes pins; the thread sanitizer build runs this too.
class Busy : public gmpi_gui::MpGuiGfxBase {
public:
    Busy() { initializePin(0, Value, &Busy::onValue); }
    // Stopping here joins the worker before the part's members go; a std::thread destroyed while
    // still joinable ends the program.
    ~Busy() override { stop(); }
    void start() {
        // Asks for redraws without pause until done is set, so the requests overlap the test's
        // renders and pin changes.
        worker = std::thread([this] {
            while (!done.load()) {
                invalidateRect();
                std::this_thread::yield();
            }
        });
    }
    void stop() {
        // The joinable check lets stop run twice: once from the test and again from the
        // destructor.
        done = true;
        if (worker.joinable()) worker.join();
    }
    void onValue() { invalidateRect(); }
    ReturnCode OnRender(GmpiDrawing_API::IMpDeviceContext* context) override {
        GmpiDrawing::Graphics g(context);
        // The red channel follows Value, so each pin change alters what is drawn.
        g.FillRectangle(getRect(), g.CreateSolidColorBrush(GmpiDrawing::Color(Value, 0, 0)));
        return gmpi::MP_OK;
    }
    FloatGuiPin Value;
    std::atomic<bool> done{false};
    std::thread worker;
};

TEST(GfxHost, RedrawsFromAWorkerDuringRendersAndPinChanges) {
    GfxHost host(new Busy());
    host.arrange(10, 10);
    Busy* busy = host.module<Busy>();
    ASSERT_NE(busy, nullptr);
    busy->start();
    for (int i = 0; i < 200; ++i) {
        host.set(0, float(i) / 200.0f);
        // Each render records exactly one fill, whatever the worker is doing at the time.
        EXPECT_EQ(host.render().calls.size(), 1u);
    }
    busy->stop();
    // The lower bound counts the arrange and the 200 pin sets; the worker's own requests come on
    // top.
    EXPECT_GE(host.redraws(), 201);
}

}  // namespace
