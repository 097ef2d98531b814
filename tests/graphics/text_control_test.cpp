// The text control: frame, text area and veil, the drawn text and its format, the entry box it
// opens (alignment, size, the text alone), numeric entries judged against python3's "%g", UTF-8
// beyond the basic plane, cancelled and replaced boxes, and completions that come late.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "modules/graphics/text_control.h"
#include "platform/gmpi/graphics_host.h"
#include "platform/gmpi/return_string.h"
#include "platform/host/host_services.h"
#include "support/hosts.h"
#include "support/support.h"

namespace {

using namespace GmpiDrawing;
using enum SemTextCtrlXP::Pin;
using vok::host::DrawCall;
using vok::host::DrawOp;
using vok::host::GfxHost;
using vok::host::Recording;

// Identifier passed to vokt::Gfx, so every test below builds its host the same way.
constexpr wchar_t kId[] = L"VokTextCtrl1";
// NaN and infinity serve as the bounds in the numeric cases, to check how a bound that is not a
// finite number takes part in the clamp.
float const kNaN = std::numeric_limits<float>::quiet_NaN();
float const kInf = std::numeric_limits<float>::infinity();

// Makes the control visible and enabled before giving it a size. The default 100 by 30 is the size
// every expected rectangle in this file assumes. For example, a frame width of 3 leaves a text
// area of (3, 3, 97, 27).
void Place(GfxHost& host, float width = 100, float height = 30) {
    host.set(kVisible, true);
    host.set(kEnabled, true);
    host.arrange(width, height);
}

// A click, and the user finishing the entry box it opened with the text.
void Enter(GfxHost& host, std::string const& utf8, int32_t result = 0) {
    // A press and release at the same point opens an entry box. The host then finishes the newest
    // box with the result code. Zero accepts the text, and the cancelled case below passes 1.
    host.press(10, 10);
    host.release(10, 10);
    host.completeEntry(result, utf8);
}

// Checks the frame and area geometry. The frame stroke is centred on a rectangle inset by half its
// width, and the area is inset by the full width. With radius 6 and width 4: the frame is (2, 2,
// 98, 28) with radius 6, and the area is (4, 4, 96, 26) with radius 6 - 4/2 = 4. A width of zero
// or below draws as width 1, so the insets are 0.5 and 1. A negative radius gives square corners.
TEST(TextControl, FrameTextAreaAndVeil) {
    struct Case {
        int radius;
        int frameWidth;
        Rect frame;
        float frameRadius;
        float stroke;
        Rect area;
        float areaRadius;
    };
    Case const cases[] = {
        {0, 0, Rect(0.5f, 0.5f, 99.5f, 29.5f), 0, 1, Rect(1, 1, 99, 29), 0},
        {0, -3, Rect(0.5f, 0.5f, 99.5f, 29.5f), 0, 1, Rect(1, 1, 99, 29), 0},
        {6, 4, Rect(2, 2, 98, 28), 6, 4, Rect(4, 4, 96, 26), 4},
        {-2, 2, Rect(1, 1, 99, 29), 0, 2, Rect(2, 2, 98, 28), 0},
    };
    // Each case gets a fresh host, so no pin set by one case carries into the next.
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << "radius " << c.radius << ", frame width " << c.frameWidth);
        auto host = vokt::Gfx(kId);
        Place(host);
        host.set(kCornerRadius, c.radius);
        host.set(kFrameWidth, c.frameWidth);
        host.set(kBackgroundColor, L"RGB(10,10,10)");
        host.set(kFrameColor, L"RGB(200,200,200)");
        host.set(kDisabledColor, L"ARGB(100,0,0,0)");
        // Disabling the control after styling it adds the veil as a third call, drawn over the
        // text area.
        host.set(kEnabled, false);
        Recording const recording = host.render();
        // No text pin is set here, so the recording holds only the background, the frame and the
        // veil.
        ASSERT_EQ(recording.calls.size(), 3u);  // background, frame, veil: no text
        DrawCall const& background = recording.calls[0];
        DrawCall const& frame = recording.calls[1];
        DrawCall const& veil = recording.calls[2];
        // A radius above zero switches all three calls to rounded shapes. Otherwise plain
        // rectangles are filled and stroked.
        if (c.frameRadius > 0) {
            EXPECT_EQ(background.rounded, RoundedRect(c.area, c.areaRadius, c.areaRadius));
            EXPECT_EQ(frame.op, DrawOp::DrawRoundedRectangle);
            EXPECT_EQ(frame.rounded, RoundedRect(c.frame, c.frameRadius, c.frameRadius));
            EXPECT_EQ(veil.rounded, RoundedRect(c.area, c.areaRadius, c.areaRadius));
        } else {
            EXPECT_EQ(background.op, DrawOp::FillRectangle);
            EXPECT_EQ(background.rect, c.area);
            EXPECT_EQ(frame.op, DrawOp::DrawRectangle);
            EXPECT_EQ(frame.rect, c.frame);
            EXPECT_EQ(veil.rect, c.area);
        }
        EXPECT_EQ(frame.strokeWidth, c.stroke);
        // The veil takes the disabled colour: ARGB(100,0,0,0) has alpha 100, which is 0x64.
        EXPECT_EQ(veil.brush.color, Color::FromArgb(0x64000000u));
    }
}

// Checks that prefix, text and suffix are joined into one UTF-8 draw string, while the entry box
// receives only the text pin. The euro sign becomes three bytes ahead of "12 V".
TEST(TextControl, PrefixAndSuffixAreDrawnButOnlyTheTextIsEdited) {
    auto host = vokt::Gfx(kId);
    Place(host);
    host.set(kFrameWidth, 3);
    host.set(kText, L"12");
    host.set(kPrefix, L"\u20ac");
    host.set(kSuffix, L" V");
    host.set(kTextColor, L"RGB(0,0,255)");
    host.set(kFontFamily, L"DejaVu Sans");
    host.set(kFontSize, 13.0f);
    // Alignment 5 selects trailing text centred vertically, as the alignment table below traces.
    host.set(kTextAlignment, 5);
    Recording const recording = host.render();
    ASSERT_EQ(recording.calls.size(), 1u);
    DrawCall const& text = recording.calls[0];
    EXPECT_EQ(text.op, DrawOp::DrawText);
    EXPECT_EQ(text.text, "\xe2\x82\xac" "12 V");
    // The text rectangle is the area inset by the frame width 3.
    EXPECT_EQ(text.rect, Rect(3, 3, 97, 27));
    EXPECT_EQ(text.options, int32_t(DrawTextOptions::Clip));
    EXPECT_EQ(text.brush.color, Color::FromArgb(0xFF0000FFu));
    EXPECT_EQ(text.format.family, "DejaVu Sans");
    EXPECT_EQ(text.format.weight, 400);
    EXPECT_EQ(text.format.size, 13.0f);
    EXPECT_EQ(text.format.textAlignment, int32_t(TextAlignment::Trailing));
    EXPECT_EQ(text.format.paragraphAlignment, int32_t(ParagraphAlignment::Center));
    EXPECT_EQ(text.format.wordWrapping, int32_t(WordWrapping::NoWrap));
    // Bold moves the weight from 400 to 700, and word wrap switches NoWrap to Wrap. Each render
    // builds its format again from the pins.
    host.set(kBold, true);
    host.set(kWordWrap, true);
    EXPECT_EQ(host.render().calls[0].format.weight, 700);
    EXPECT_EQ(host.render().calls[0].format.wordWrapping, int32_t(WordWrapping::Wrap));

    // The press takes mouse down; a release anywhere, even outside, opens the box.
    EXPECT_EQ(host.press(50, 15), gmpi::MP_OK);
    EXPECT_EQ(host.value<bool>(kMouseDown), true);
    EXPECT_EQ(host.release(500, -40), gmpi::MP_OK);
    EXPECT_EQ(host.value<bool>(kMouseDown), false);
    auto boxes = host.entryBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "12");
    // The box covers the same rectangle as the drawn text and takes the font size. Trailing
    // alignment maps to box alignment 1.
    EXPECT_EQ(boxes[0].rect, Rect(3, 3, 97, 27));
    EXPECT_EQ(boxes[0].textSize, 13.0f);
    EXPECT_EQ(boxes[0].alignment, 1);
    EXPECT_TRUE(boxes[0].shown);
    // An accepted completion writes the text pin, and the box is given back afterwards.
    host.completeEntry(0, "15");
    EXPECT_EQ(host.value<std::wstring>(kText), L"15");
    EXPECT_FALSE(host.entryBoxes()[0].held);

    // A text format that cannot be made leaves only the text out.
    host.setFailTextFormats(true);
    host.set(kBackgroundColor, L"RGB(1,1,1)");
    Recording const failed = host.render();
    ASSERT_EQ(failed.calls.size(), 1u);
    EXPECT_EQ(failed.calls[0].op, DrawOp::FillRectangle);
}

// Positions 0 to 8 form a three by three grid. The remainder of the position divided by 3 picks
// leading, centre or trailing; the quotient picks near, centre or far. For example, 7 gives 7 % 3
// = 1, centre, and 7 / 3 = 2, far. Positions outside 0 to 8 (9 and -1 here) fall back to position
// 0. The box's own alignment numbers order leading, trailing, centre as 0, 1, 2.
TEST(TextControl, AlignmentsOfTextAndEntryBox) {
    struct Case {
        int position;
        TextAlignment text;
        ParagraphAlignment paragraph;
        int box;
    };
    using T = TextAlignment;
    using P = ParagraphAlignment;
    Case const cases[] = {
        {0, T::Leading, P::Near, 0},   {1, T::Center, P::Near, 2},   {2, T::Trailing, P::Near, 1},
        {3, T::Leading, P::Center, 0}, {4, T::Center, P::Center, 2}, {5, T::Trailing, P::Center, 1},
        {6, T::Leading, P::Far, 0},    {7, T::Center, P::Far, 2},    {8, T::Trailing, P::Far, 1},
        {9, T::Leading, P::Near, 0},   {-1, T::Leading, P::Near, 0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.position);
        auto host = vokt::Gfx(kId);
        Place(host);
        host.set(kText, L"x");
        host.set(kTextAlignment, c.position);
        auto const format = host.render().calls.at(0).format;
        EXPECT_EQ(format.textAlignment, int32_t(c.text));
        EXPECT_EQ(format.paragraphAlignment, int32_t(c.paragraph));
        host.press(1, 1);
        host.release(1, 1);
        EXPECT_EQ(host.entryBoxes().at(0).alignment, c.box);
        // The free function EntryBoxAlignment must agree with what the control passes to its box.
        EXPECT_EQ(vok::gfx::EntryBoxAlignment(c.position), c.box);
    }
}

// "%g" of each float, as python3 writes it.
std::vector<std::string> PythonG(std::vector<float> const& values) {
    std::string script = "import struct\nfor h in [";
    for (float v : values) {
        unsigned char bytes[4];
        std::memcpy(bytes, &v, 4);
        char hex[16];
        std::snprintf(hex, sizeof hex, "'%02x%02x%02x%02x',", bytes[0], bytes[1], bytes[2], bytes[3]);
        script += hex;
    }
    script += "]:\n    print('%g' % struct.unpack('<f', bytes.fromhex(h))[0])\n";
    // A failed run shows up as a non-zero status. The empty list it leaves then fails the caller's
    // count check.
    vokt::CommandResult const result = vokt::run({vokt::kPython, "-c", script});
    EXPECT_EQ(result.status, 0);
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = result.out.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(result.out.substr(start, end - start));
    return lines;
}

// Every written value is compared with Python's "%g" text of the expected float. That text has six
// significant digits: 3.14159265 is written as "3.14159" and 123456789 as "1.23457e+08". The cases
// show the entry parsed as a number and clamped to the bounds. "0x10" reads as 16 and clamps to
// 10. "1e999" overflows to infinity and clamps to 10. Text that is not a number, or NaN, becomes 0
// before clamping. That is why "nan" with reversed bounds 10..0 gives 10: 0 is below the minimum.
TEST(TextControl, NumericEntriesAgainstPython) {
    VOKT_REQUIRE_TOOL(vokt::kPython);
    struct Case {
        char const* entry;
        float minimum;
        float maximum;
        float written;
    };
    Case const cases[] = {
        {"12.5", 0, 10, 10},       {"letters", 0, 10, 0},     {"0.25", 0, 10, 0.25f},   {" 7", 0, 10, 7},
        {"0x10", 0, 10, 10},       {"1e999", 0, 10, 10},      {"inf", 0, 10, 10},       {"-inf", 0, 10, 0},
        {"nan", 0, 10, 0},         {"-nan", 0, 10, 0},        {"3.14159265", 0, 10, 3.14159265f},
        {"1e-7", 0, 10, 1e-7f},    {"123456789", 0, 1e30f, 123456789.0f},
        // Reversed bounds: below the minimum gives the minimum, every other entry the maximum.
        {"12.5", 10, 0, 0},        {"3", 10, 0, 10},          {"nan", 10, 0, 10},
        // A bound that is NaN takes no part; NaN bounds never make a NaN.
        {"-5", kNaN, 10, -5},      {"12", kNaN, 10, 10},      {"12", 0, kNaN, 12},
        {"nan", kNaN, kNaN, 0},    {"-2.5e3", kNaN, kNaN, -2500},
        {"inf", 0, kInf, kInf},
    };
    std::vector<float> written;
    for (Case const& c : cases) written.push_back(c.written);
    // The count check guards the indexing of expected[i] below.
    std::vector<std::string> const expected = PythonG(written);
    ASSERT_EQ(expected.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        Case const& c = cases[i];
        SCOPED_TRACE(testing::Message() << "\"" << c.entry << "\" within " << c.minimum << " .. " << c.maximum);
        auto host = vokt::Gfx(kId);
        Place(host);
        host.set(kNumeric, true);
        host.set(kMinimum, c.minimum);
        host.set(kMaximum, c.maximum);
        // Setting "old" first means a case that failed to write would leave visible text behind.
        host.set(kText, L"old");
        Enter(host, c.entry);
        std::wstring const text = host.value<std::wstring>(kText);
        // Narrowing the wide text one character at a time is enough, since "%g" writes only ASCII.
        EXPECT_EQ(std::string(text.begin(), text.end()), expected[i]);
        // NumericEntry must produce exactly the text the control wrote for the same entry and
        // bounds.
        EXPECT_EQ(vok::gfx::NumericEntry(std::wstring(c.entry, c.entry + std::strlen(c.entry)), c.minimum, c.maximum),
                  text);
    }
    // An entry that gives the text the pin holds sends nothing.
    auto host = vokt::Gfx(kId);
    Place(host);
    host.set(kNumeric, true);
    host.set(kMaximum, 10.0f);
    host.set(kText, L"3");
    // Clearing the sends first leaves only those caused by this entry. "3.0" formats as "3", which
    // matches the held text, so nothing is sent.
    host.clearTransmits();
    Enter(host, "3.0");
    EXPECT_TRUE(host.transmits(kText).empty());
    // Not numeric: the entry as it is.
    host.set(kNumeric, false);
    // With numeric off, surrounding spaces and the word "nan" pass through unchanged.
    Enter(host, "  nan ");
    EXPECT_EQ(host.value<std::wstring>(kText), L"  nan ");
}

// A character outside the basic plane must survive wide to UTF-8 for the box, UTF-8 back to wide
// for the pin, and wide to UTF-8 again for drawing.
TEST(TextControl, TextBeyondTheBasicPlaneRoundTrips) {
    auto host = vokt::Gfx(kId);
    Place(host);
    host.set(kText, L"\U0001D11E clef");
    host.press(1, 1);
    host.release(1, 1);
    EXPECT_EQ(host.entryBoxes().at(0).text, "\xF0\x9D\x84\x9E clef");
    host.completeEntry(0, "\xF0\x9F\x98\x80ok");
    EXPECT_EQ(host.value<std::wstring>(kText), L"\U0001F600ok");
    EXPECT_EQ(host.render().calls.at(0).text, "\xF0\x9F\x98\x80ok");
}

// A non-zero result leaves the text pin unchanged and sends nothing. The box is still given back,
// and the control leaves editing.
TEST(TextControl, CancelledReplacedAndDisabled) {
    auto host = vokt::Gfx(kId);
    Place(host);
    host.set(kText, L"keep");
    host.clearTransmits();
    Enter(host, "dropped", 1);  // cancelled
    EXPECT_EQ(host.value<std::wstring>(kText), L"keep");
    EXPECT_TRUE(host.transmits(kText).empty());
    EXPECT_FALSE(host.entryBoxes().at(0).held);
    EXPECT_FALSE(host.module<SemTextCtrlXP>()->editing());

    // A second click while a box is open replaces it; the newer box is the one that completes.
    host.press(1, 1);
    host.release(1, 1);
    host.press(1, 1);
    host.release(1, 1);
    auto boxes = host.entryBoxes();
    // Three boxes now exist: the cancelled one, the replaced one (given back) and the newest
    // (still held).
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_FALSE(boxes[1].held);
    EXPECT_TRUE(boxes[2].held);
    host.completeEntry(0, "newer");
    EXPECT_EQ(host.value<std::wstring>(kText), L"newer");

    // Disabled: the press still takes mouse down, the release opens nothing.
    host.set(kEnabled, false);
    EXPECT_EQ(host.press(1, 1), gmpi::MP_OK);
    EXPECT_EQ(host.value<bool>(kMouseDown), true);
    EXPECT_EQ(host.release(1, 1), gmpi::MP_OK);
    EXPECT_EQ(host.value<bool>(kMouseDown), false);
    EXPECT_EQ(host.entryBoxes().size(), 3u);
    // A second release with no press before it is not handled.
    EXPECT_EQ(host.release(1, 1), gmpi::MP_UNHANDLED);

    // Invisible: no press, no drawing, no menu, no tooltip.
    host.set(kVisible, false);
    host.set(kToolTip, L"tip");
    EXPECT_EQ(host.press(1, 1), gmpi::MP_UNHANDLED);
    EXPECT_TRUE(host.render().drewNothing());
    EXPECT_EQ(host.toolTip(1, 1).code, gmpi::MP_NO_TOOLTIP);
    EXPECT_EQ(host.menu(1, 1).code, gmpi::MP_UNHANDLED);
    host.set(kVisible, true);
    EXPECT_EQ(host.toolTip(1, 1).text, "tip");

    // Deleted while editing: the box is released with the control.
    host.set(kEnabled, true);
    host.press(1, 1);
    host.release(1, 1);
    // Destroying the control while a box is open must give the box back.
    host.destroy();
    EXPECT_FALSE(host.entryBoxes().back().held);
}

// A host whose entry boxes keep their completions whatever the part does, so that a completion can
// come late: for a box the part replaced, or after the part is gone. It can also refuse every box.
class LateHost final : public gmpi::IMpUserInterfaceHost, public gmpi_gui::IMpGraphicsHost {
public:
    using ReturnCode = gmpi::ReturnCode;
    class Box final : public gmpi_gui::IMpPlatformText {
    public:
        ReturnCode queryInterface(gmpi::MpGuid const& iid, void** out) override {
            return gmpi::OfferInterface<gmpi_gui::IMpPlatformText>(this, gmpi_gui::MP_IID_PLATFORM_TEXT, iid, out);
        }
        int32_t addRef() override { return ++refs; }
        int32_t release() override { return --refs; }  // the host owns the boxes
        ReturnCode setText(char const* utf8) override {
            text = utf8;
            return gmpi::MP_OK;
        }
        // Writes the text into the caller's return string. It fails when that object offers no
        // IString, and it gives back the reference the query took.
        ReturnCode getText(gmpi::IMpUnknown* returnString) override {
            auto* out = gmpi::QueryInterfaceAs<gmpi::IString>(returnString, gmpi::MP_IID_RETURNSTRING);
            if (out == nullptr) return gmpi::MP_FAIL;
            out->setData(text.data(), int32_t(text.size()));
            out->release();
            return gmpi::MP_OK;
        }
        // Alignment and size are accepted and ignored; this host checks only completions.
        ReturnCode setAlignment(int32_t) override { return gmpi::MP_OK; }
        ReturnCode setTextSize(float) override { return gmpi::MP_OK; }
        // Keeps its own reference to the completion handler until the box is destroyed. A
        // completion sent after the control has moved on therefore still reaches a live handler
        // object.
        ReturnCode showAsync(gmpi::IMpUnknown* handler) override {
            completion = gmpi::QueryInterfaceAs<gmpi_gui::ICompletionCallback>(handler, gmpi_gui::MP_IID_COMPLETION_CALLBACK);
            return gmpi::MP_OK;
        }
        // The user accepts the text, whoever holds the box now.
        void complete(std::string const& utf8) {
            text = utf8;
            if (completion != nullptr) completion->OnComplete(gmpi::MP_OK);
        }
        ~Box() {
            if (completion != nullptr) completion->release();
        }

        int32_t refs = 1;
        std::string text;
        gmpi_gui::ICompletionCallback* completion = nullptr;
    };

    // Answers for the graphics host, the UI host and the base interface, and for nothing else.
    ReturnCode queryInterface(gmpi::MpGuid const& iid, void** out) override {
        if (iid == gmpi_gui::MP_IID_GRAPHICS_HOST) {
            *out = static_cast<gmpi_gui::IMpGraphicsHost*>(this);
        } else if (iid == gmpi::MP_IID_UI_HOST || iid == gmpi::MP_IID_UNKNOWN) {
            *out = static_cast<gmpi::IMpUserInterfaceHost*>(this);
        } else {
            *out = nullptr;
            return gmpi::MP_NOSUPPORT;
        }
        return gmpi::MP_OK;
    }
    // Fixed counts: the host lives on the test's stack and is never deleted through these calls.
    int32_t addRef() override { return 1; }
    int32_t release() override { return 1; }
    // Records only text-pin sends, decoded as wide strings. A send that cannot be decoded is
    // recorded as "?", so it still counts.
    ReturnCode pinTransmit(int32_t pin, int32_t size, void const* data, int32_t) override {
        if (pin == kText) sentTexts.push_back(vok::host::DecodeValue<std::wstring>(
                              vok::host::Bytes(static_cast<unsigned char const*>(data), static_cast<unsigned char const*>(data) + size))
                                                  .value_or(L"?"));
        return gmpi::MP_OK;
    }
    ReturnCode getPinCount(int32_t& count) override {
        count = SemTextCtrlXP::kPinCount;
        return gmpi::MP_OK;
    }
    ReturnCode resolveFilename(wchar_t const*, int32_t, wchar_t*) override { return gmpi::MP_FAIL; }
    ReturnCode resolveResource(char const*, char const*, int32_t, char*) override { return gmpi::MP_FAIL; }
    void invalidateRect(Rect const*) override {}
    void invalidateMeasure() override {}
    ReturnCode setCapture() override {
        captured = true;
        return gmpi::MP_OK;
    }
    ReturnCode getCapture(int32_t& isCaptured) override {
        isCaptured = captured ? 1 : 0;
        return gmpi::MP_OK;
    }
    ReturnCode releaseCapture() override {
        captured = false;
        return gmpi::MP_OK;
    }
    // When refusing, no box is made and the control gets a failure. Otherwise the added reference
    // is the control's, bringing the new box to 2.
    ReturnCode createPlatformTextEdit(Rect const*, gmpi_gui::IMpPlatformText** box) override {
        if (refuse) return gmpi::MP_FAIL;
        boxes.push_back(std::make_unique<Box>());
        *box = boxes.back().get();
        (*box)->addRef();
        return gmpi::MP_OK;
    }
    ReturnCode getCtrlKeyState(int32_t& held) override {
        held = 0;
        return gmpi::MP_OK;
    }

    bool captured = false;
    bool refuse = false;
    std::vector<std::unique_ptr<Box>> boxes;
    std::vector<std::wstring> sentTexts;
};

// Presses and releases the first button at (5, 5), inside the 100 by 30 arrangement used below.
void Click(SemTextCtrlXP& control) {
    control.onPointerDown(gmpi_gui::kPointerFirstButton, Point(5, 5));
    control.onPointerUp(gmpi_gui::kPointerFirstButton, Point(5, 5));
}

// Drives the control directly, with no test host, so each box can be completed at any time.
TEST(TextControl, LateCompletionsReachNoOtherBoxAndNoDeletedControl) {
    LateHost host;
    auto* control = new SemTextCtrlXP();
    control->setHost(static_cast<gmpi::IMpUserInterfaceHost*>(&host));
    control->arrange(Rect(0, 0, 100, 30));
    bool const yes = true;
    // Both pins carry a one-byte true. Each must be set and then notified before the control acts
    // on it.
    for (int32_t pin : {int32_t(kVisible), int32_t(kEnabled)}) {
        control->setPin(pin, 0, 1, &yes);
        control->notifyPin(pin, 0);
    }
    Click(*control);
    Click(*control);  // replaces the first box
    ASSERT_EQ(host.boxes.size(), 2u);
    // A count back at 1 shows the control gave up the first box when the second replaced it.
    EXPECT_EQ(host.boxes[0]->refs, 1);  // released by the control
    // Text set on the newer box would show in sentTexts if the old box's completion were taken for
    // it.
    host.boxes[1]->text = "unfinished";
    host.boxes[0]->complete("late");  // the replaced box: ignored, the newer box stays open
    EXPECT_TRUE(host.sentTexts.empty());
    EXPECT_TRUE(control->editing());
    host.boxes[1]->complete("accepted");
    EXPECT_EQ(host.sentTexts, std::vector<std::wstring>{L"accepted"});
    // The accepted box has been given back, so completing it again sends nothing.
    host.boxes[1]->complete("twice");  // the box is no longer held
    EXPECT_EQ(host.sentTexts.size(), 1u);

    // A host that answers no entry box: nothing opens.
    host.refuse = true;
    // With every box refused, the click leaves the control out of editing rather than waiting on a
    // box.
    Click(*control);
    EXPECT_FALSE(control->editing());
    host.refuse = false;

    // Deleted while editing: the box is released, and its completion reaches nothing.
    Click(*control);
    ASSERT_EQ(host.boxes.size(), 3u);
    // Releasing the control with a box open must give that box back. Its later completion must
    // then send nothing.
    control->release();
    EXPECT_EQ(host.boxes[2]->refs, 1);
    host.boxes[2]->complete("after");
    EXPECT_EQ(host.sentTexts.size(), 1u);
}

}  // namespace
