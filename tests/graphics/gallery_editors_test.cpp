// The gallery of the bar graph, the text control, the table editors and the ADSR display: one PNG
// per state under <build>/gallery/, for a person to look at.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "modules/types/curveblobs.h"
#include "modules/graphics/adsr_display.h"
#include "modules/graphics/bar_graph.h"
#include "modules/graphics/curve_editor.h"
#include "modules/graphics/shape_editor.h"
#include "modules/graphics/text_control.h"
#include "modules/graphics/waveform_editor.h"
#include "support/hosts.h"
#include "support/renderer.h"
#include "support/support.h"

namespace {

using vok::host::GfxHost;

// Renders the host and writes the result to VOK_BINARY_DIR/gallery/<name>.png, creating the folder
// on first use. The ASSERT ends only Save, not the calling test.
void Save(GfxHost& host, std::string const& name) {
    std::filesystem::path const folder = std::filesystem::path(VOK_BINARY_DIR) / "gallery";
    std::filesystem::create_directories(folder);
    std::string const path = (folder / (name + ".png")).string();
    ASSERT_TRUE(vokt::WritePng(host.render(), path)) << path;
    // 24 bytes is the length of a PNG signature followed by the IHDR length, type, width and
    // height.
    EXPECT_GE(vokt::readFile(path).size(), 24u);
}

// The five bar-graph states vary orientation, direction, centring, segment count and value; a
// segment count of 0 is the state named continuous.
TEST(GalleryEditors, BarGraphs) {
    using enum SemBarGraphCtrlXP::Pin;
    struct State {
        char const* name;
        bool vertical, reversed, centre;
        int segments;
        float value;
    };
    State const states[] = {
        {"bar_graph_continuous", false, false, false, 0, 0.65f},
        {"bar_graph_segmented", false, false, false, 10, 0.65f},
        {"bar_graph_centre", false, false, true, 0, 0.3f},
        {"bar_graph_centre_segmented", false, false, true, 11, 0.8f},
        {"bar_graph_vertical_reversed", true, true, false, 8, 0.4f},
    };
    for (State const& state : states) {
        SCOPED_TRACE(state.name);
        auto host = vokt::Gfx(L"VokBarGraphCtrl1");
        host.set(kVisible, true);
        host.set(kEnabled, true);
        host.set(kVertical, state.vertical);
        host.set(kReversed, state.reversed);
        host.set(kCentre, state.centre);
        host.set(kFrameWidth, 3);
        host.set(kCornerRadius, 2);
        host.set(kBackgroundColor, L"RGB(30,34,40)");
        host.set(kTrackColor, L"RGB(60,66,76)");
        host.set(kBarColor, L"RGB(90,200,120)");
        host.set(kSegmentCount, state.segments);
        host.set(kSegmentGap, 2);
        host.set(kValue, state.value);
        // The box follows the orientation: 24 x 140 when vertical, 160 x 24 otherwise.
        if (state.vertical)
            host.arrange(24, 140);
        else
            host.arrange(160, 24);
        Save(host, state.name);
    }
}

// The three text-control states vary corner radius, frame width, alignment and the enabled flag.
// Only the disabled state turns enabled off.
TEST(GalleryEditors, TextControls) {
    using enum SemTextCtrlXP::Pin;
    struct State {
        char const* name;
        int radius, frame, alignment;
        bool enabled;
    };
    State const states[] = {
        {"text_control_square", 0, 1, 3, true},
        {"text_control_rounded", 8, 3, 4, true},
        {"text_control_disabled", 8, 3, 5, false},
    };
    for (State const& state : states) {
        SCOPED_TRACE(state.name);
        auto host = vokt::Gfx(L"VokTextCtrl1");
        host.set(kVisible, true);
        host.set(kEnabled, state.enabled);
        // Shows the text "440" between the prefix "≈ " and the suffix " Hz".
        host.set(kText, L"440");
        host.set(kPrefix, L"\u2248 ");
        host.set(kSuffix, L" Hz");
        host.set(kCornerRadius, state.radius);
        host.set(kFrameWidth, state.frame);
        host.set(kBackgroundColor, L"RGB(245,245,240)");
        host.set(kFrameColor, L"RGB(40,120,200)");
        host.set(kDisabledColor, L"ARGB(140,200,200,200)");
        host.set(kTextColor, L"RGB(20,20,30)");
        host.set(kTextAlignment, state.alignment);
        host.set(kFontFamily, L"DejaVu Sans");
        host.set(kFontSize, 14.0f);
        host.set(kBold, true);
        host.arrange(140, 32);
        Save(host, state.name);
    }
}

// Each of the three table editors starts from its own table and then takes the same mouse stroke.
TEST(GalleryEditors, TableEditorsAfterADrag) {
    struct State {
        char const* name;
        wchar_t const* id;
        MpBlob start;
    };
    std::vector<float> sine(64);
    // Exactly one sine period over 64 samples, since index 16 gives sin(π/2) = 1.
    for (size_t i = 0; i < sine.size(); ++i) sine[i] = float(std::sin(6.283185307 * double(i) / 64.0));
    std::vector<float> ramp(128);
    // Rises from 0 to 0.6: index 127 gives 127 / 127 * 0.6.
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = float(i) / 127.0f * 0.6f;
    std::vector<float> shape(101);
    // An S-curve through 0 at index 50, running from -0.5·tanh(3) ≈ -0.497 up to +0.497.
    for (size_t i = 0; i < shape.size(); ++i) shape[i] = float(std::tanh(3.0 * (double(i) / 50.0 - 1.0)) * 0.5);
    State const states[] = {
        {"curve_editor", L"VokCurveCtrl", BlobCurve::Create(ramp.data(), int(ramp.size()))},
        {"waveform_editor", L"VokWaveCtrl", BlobWaveform::Create(sine.data(), int(sine.size()))},
        {"shape_editor", L"VokWaveshapeCtrl", BlobWaveshape::Create(shape.data(), int(shape.size()))},
    };
    for (State const& state : states) {
        SCOPED_TRACE(state.name);
        auto host = vokt::Gfx(state.id);
        // Only the colour pins differ between the editors. wave and the id choose which pin set to
        // use, while the TableEditor pins below are shared by all three.
        bool const wave = std::wstring(state.id) == L"VokWaveCtrl";
        host.set(vok::gfx::TableEditor::kEditable, true);
        host.set(vok::gfx::TableEditor::kPadding, 4);
        host.set(vok::gfx::TableEditor::kTable, state.start);
        if (wave) {
            host.set(SemWaveCtrlXP::kBackgroundColor, L"RGB(20,24,30)");
            host.set(SemWaveCtrlXP::kScaleColor, L"RGB(90,95,105)");
            host.set(SemWaveCtrlXP::kLineColor, L"RGB(90,200,120)");
            host.set(SemWaveCtrlXP::kFillColor, L"ARGB(90,90,200,120)");
        } else {
            if (std::wstring(state.id) == L"VokCurveCtrl") {
                host.set(SemCurveCtrlXP::kBackgroundColor, L"RGB(20,24,30)");
                host.set(SemCurveCtrlXP::kLabelColor, L"RGB(200,200,200)");
                host.set(SemCurveCtrlXP::kRange, 10.0f);
                host.set(SemCurveCtrlXP::kGridColor, L"RGB(60,66,76)");
                host.set(SemCurveCtrlXP::kLineColor, L"RGB(220,140,40)");
                host.set(SemCurveCtrlXP::kFillColor, L"ARGB(90,220,140,40)");
            } else {
                host.set(SemShapeCtrlXP::kBackgroundColor, L"RGB(20,24,30)");
                host.set(SemShapeCtrlXP::kLabelColor, L"RGB(200,200,200)");
                host.set(SemShapeCtrlXP::kGridColor, L"RGB(60,66,76)");
                host.set(SemShapeCtrlXP::kLineColor, L"RGB(220,140,40)");
                host.set(SemShapeCtrlXP::kFillColor, L"ARGB(90,220,140,40)");
            }
        }
        host.arrange(240, 170);
        // A stroke across the middle of the plot.
        host.press(60, 60);
        for (int step = 1; step <= 20; ++step)
            host.move(60.0f + float(step) * 5.0f, 60.0f + 40.0f * float(std::sin(double(step) / 3.0)));
        host.release(160, 90);
        Save(host, state.name);
    }
}

// Draws the same envelope for response 1 and response 2, and the file name records which response
// was used.
TEST(GalleryEditors, AdsrDisplays) {
    using enum SemADSRDisplayXP::Pin;
    for (int response : {1, 2}) {
        SCOPED_TRACE(response);
        auto host = vokt::Gfx(L"VokADSRDisplay");
        host.set(kResponse, response);
        host.set(kAttack, 0.3f);
        host.set(kDecay, 0.4f);
        host.set(kSustain, 0.55f);
        host.set(kRelease, 0.45f);
        host.set(kPadding, 6);
        host.set(kBackgroundColor, L"RGB(20,24,30)");
        host.set(kCurveColor, L"RGB(90,200,120)");
        host.set(kFillColor, L"ARGB(80,90,200,120)");
        host.arrange(240, 110);
        Save(host, "adsr_display_response_" + std::to_string(response));
    }
}

}  // namespace
