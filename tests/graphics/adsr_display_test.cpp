// The ADSR display: the stepped envelope (segment lengths against their closed forms for both
// responses, the held sustain, the markers), inputs that must still finish, and the drawing with
// and without its fill.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "modules/graphics/adsr_display.h"
#include "support/hosts.h"
#include "support/renderer.h"

namespace {

using namespace GmpiDrawing;
using enum SemADSRDisplayXP::Pin;
using vok::host::DrawCall;
using vok::host::DrawOp;
using vok::host::GfxHost;
using vok::host::Recording;

// Module id under which vokt::Gfx creates the ADSR display in every test of this file.
constexpr wchar_t kId[] = L"VokADSRDisplay";
// Fed to every envelope input in HostileInputsFinish, where it is recognised by v != v, which
// holds only for NaN.
float const kNaN = std::numeric_limits<float>::quiet_NaN();

// Response 1 and 2 are the two curve responses the tests use; in
// SegmentLengthsFollowTheirClosedForms they pair with target ratios 0.01 and 2.0.
void SetEnvelope(GfxHost& host, int response, float attack, float decay, float sustain, float release) {
    host.set(kResponse, response);
    host.set(kAttack, attack);
    host.set(kDecay, decay);
    host.set(kSustain, sustain);
    host.set(kRelease, release);
}

// Renders first, so the plot returned reflects the pins set just before the call.
vok::gfx::EnvelopePlot const& Plot(GfxHost& host) {
    host.render();
    return host.module<SemADSRDisplayXP>()->plot();
}

// With zero attack, decay and release, each segment takes a single step: sample 0 is the attack
// peak at 1, sample 34 the final 0, and samples 1 to 33 hold 0.5. That gives decayStart 0,
// sustainStart 1 and releaseStart 33, so the hold spans 33 - 1 = 32 steps and the release 34 - 33
// = 1 step, for 35 samples in all.
TEST(ADSRDisplay, ShortestEnvelope) {
    auto host = vokt::Gfx(kId);
    host.arrange(100, 50);
    SetEnvelope(host, 1, 0, 0, 0.5f, 0);
    auto const& plot = Plot(host);
    std::vector<float> expected(35, 0.5f);
    expected.front() = 1.0f;
    expected.back() = 0.0f;
    EXPECT_EQ(plot.samples, expected);
    EXPECT_EQ(plot.decayStart, 0);
    EXPECT_EQ(plot.sustainStart, 1);
    EXPECT_EQ(plot.releaseStart, 33);

    // Sustain 1: the first decay step already lies below 1, so decay lasts one step.
    host.set(kSustain, 1.0f);
    auto const& full = Plot(host);
    EXPECT_EQ(full.sustainStart, 1);
    EXPECT_EQ(full.samples[1], 1.0f);
    // Outside 0..1: clamped before use.
    host.set(kSustain, 7.0f);
    EXPECT_EQ(Plot(host).samples[1], 1.0f);
    // Clamped from below as well: -3 becomes 0, so the first held sample is 0.
    host.set(kSustain, -3.0f);
    EXPECT_EQ(Plot(host).samples[1], 0.0f);
}

// For both responses and six settings, the counted attack, decay and release steps must each stay
// within one step of the ceiling of their closed form. The hold must keep its fixed length at
// exactly the sustain level, and the curve must end at 0.
TEST(ADSRDisplay, SegmentLengthsFollowTheirClosedForms) {
    struct Setting {
        float attack, decay, sustain, release;
    };
    Setting const settings[] = {
        {0.2f, 0.3f, 0.5f, 0.4f}, {0.5f, 0.5f, 0.2f, 0.6f}, {0.05f, 0.8f, 0.9f, 0.1f},
        {1.0f, 1.0f, 0.0f, 1.0f}, {0.7f, 0.1f, 0.99f, 0.9f}, {0.0f, 0.35f, 0.3f, 0.0f},
    };
    for (int response : {1, 2}) {
        // r is the target ratio of the response, and full = log((1 + r) / r) is the length of a
        // whole 0-to-1 segment in those units. For r = 0.01 that is log 101, about 4.615; for r =
        // 2.0 it is log 1.5, about 0.405.
        double const r = response == 1 ? 0.01 : 2.0;
        double const full = std::log((1.0 + r) / r);
        for (Setting const& s : settings) {
            SCOPED_TRACE(testing::Message() << "response " << response << ": " << s.attack << ", " << s.decay << ", "
                                            << s.sustain << ", " << s.release);
            auto host = vokt::Gfx(kId);
            host.arrange(200, 100);
            SetEnvelope(host, response, s.attack, s.decay, s.sustain, s.release);
            auto const& plot = Plot(host);
            double const la = vok::ADSR::SegmentSamples(s.attack, 128);
            double const ld = vok::ADSR::SegmentSamples(s.decay, 128);
            double const lr = vok::ADSR::SegmentSamples(s.release, 128);
            // Attack runs from sample 0 through decayStart inclusive, hence the + 1.
            double const attackSteps = plot.decayStart + 1;
            double const decaySteps = plot.sustainStart - plot.decayStart;
            // Release counts the samples after releaseStart through the last one.
            double const releaseSteps = double(plot.samples.size()) - 1 - plot.releaseStart;
            EXPECT_NEAR(attackSteps, std::ceil(la), 1.0);
            // Decay only falls from 1 to the sustain level, so it takes the fraction log((1 - s +
            // r) / r) / full of a full segment. At least one step is always expected: with sustain
            // 1 the log is log(r / r) = 0, yet one decay step remains.
            EXPECT_NEAR(decaySteps, std::max(1.0, std::ceil(ld * std::log((1 - s.sustain + r) / r) / full)), 1.0);
            // Release falls from the sustain level to 0, so its fraction is log((s + r) / r) /
            // full. With sustain 0 that is 0 steps, as the setting {1, 1, 0, 1} expects within the
            // tolerance of one.
            EXPECT_NEAR(releaseSteps, std::ceil(lr * std::log((s.sustain + r) / r) / full), 1.0);
            EXPECT_EQ(plot.releaseStart - plot.sustainStart, vok::gfx::kSustainHold);
            EXPECT_EQ(plot.samples.back(), 0.0f);
            // ASSERT stops at the first held sample that differs, rather than reporting every one.
            for (int i = plot.sustainStart; i <= plot.releaseStart; ++i) ASSERT_EQ(plot.samples[size_t(i)], s.sustain);
        }
    }
    // The longest finite envelope stays well inside the cap.
    auto host = vokt::Gfx(kId);
    host.arrange(200, 100);
    SetEnvelope(host, 1, 1, 1, 0.5f, 1);
    // Every segment at its longest of 1, with sustain 0.5, must still produce fewer samples than
    // this bound.
    EXPECT_LT(Plot(host).samples.size(), size_t(3 * 1272 + 40));
}

// NaN, both infinities and ±1e30 on every envelope input at once must still yield a bounded,
// finite plot that ends at 0.
TEST(ADSRDisplay, HostileInputsFinish) {
    float const inf = std::numeric_limits<float>::infinity();
    for (float v : {kNaN, inf, -inf, 1e30f, -1e30f}) {
        SCOPED_TRACE(v);
        auto host = vokt::Gfx(kId);
        host.arrange(100, 50);
        host.set(kCurveColor, L"RGB(0,0,0)");
        SetEnvelope(host, 1, v, v, v, v);
        auto const& plot = Plot(host);
        EXPECT_LE(plot.samples.size(), size_t(vok::gfx::kMaxPlotSteps));
        EXPECT_EQ(plot.samples.back(), 0.0f);
        for (float s : plot.samples) ASSERT_TRUE(std::isfinite(s));
        // A NaN sustain counts as 0.
        if (v != v) {
            EXPECT_EQ(host.module<SemADSRDisplayXP>()->envelope().sustainLevel, 0.0f);
        }
    }
}

TEST(ADSRDisplay, DrawsCurveMarkersAndFill) {
    auto host = vokt::Gfx(kId);
    host.arrange(140, 60);
    host.set(kPadding, 5);
    SetEnvelope(host, 1, 0, 0, 0.5f, 0);
    host.set(kCurveColor, L"RGB(255,0,0)");
    Recording recording = host.render();
    std::vector<Point> const line = recording.of(DrawOp::DrawLines).at(0).points;
    ASSERT_EQ(line.size(), 35u);
    // x = l + (i w - 1) / (n - 1), y = b - clamp(sample) h: the line starts at the first step's output.
    EXPECT_FLOAT_EQ(line[0].x, 5.0f - 1.0f / 34.0f);
    EXPECT_FLOAT_EQ(line[1].x, 5.0f + 129.0f / 34.0f);
    EXPECT_FLOAT_EQ(line[34].x, 5.0f + (34.0f * 130.0f - 1.0f) / 34.0f);
    // Area is 5..135 by 5..55, so y = 55 - sample * 50. The attack peak 1 gives 5, the sustain 0.5
    // gives 30 and the final 0 gives 55.
    EXPECT_EQ(line[0].y, 5.0f);
    EXPECT_EQ(line[1].y, 30.0f);
    EXPECT_EQ(line[34].y, 55.0f);
    // Three vertical markers drop from the curve to the bottom edge at y = 55. They sit at
    // decayStart 0, sustainStart 1 and releaseStart 33, the indices ShortestEnvelope found for
    // this envelope.
    std::vector<DrawCall> const markers = recording.of(DrawOp::DrawLine);
    ASSERT_EQ(markers.size(), 3u);
    EXPECT_EQ(markers[0].points, (std::vector<Point>{line[0], Point(line[0].x, 55)}));
    EXPECT_EQ(markers[1].points, (std::vector<Point>{line[1], Point(line[1].x, 55)}));
    EXPECT_EQ(markers[2].points, (std::vector<Point>{line[33], Point(line[33].x, 55)}));
    // No fill colour has been set yet, so no geometry is filled.
    EXPECT_TRUE(recording.of(DrawOp::FillGeometry).empty());

    // With the fill: the line too starts at the bottom left corner.
    host.set(kFillColor, L"RGB(0,0,255)");
    recording = host.render();
    // Fill is one figure, whose start is the bottom-left corner of the padded area.
    auto const fill = recording.of(DrawOp::FillGeometry).at(0).figures.at(0);
    EXPECT_EQ(fill.start, Point(5, 55));
    EXPECT_EQ(fill.points.front().y, 55.0f);
    EXPECT_EQ(recording.of(DrawOp::DrawLines).at(0).points.front().y, 55.0f);

    // Padding beyond half the size: drawn as computed.
    host.set(kPadding, 100);
    // Padding 100 on a 140 by 60 control leaves no positive area, yet all 35 points are still
    // emitted.
    EXPECT_EQ(host.render().of(DrawOp::DrawLines).at(0).points.size(), 35u);
}

TEST(ADSRDisplay, FillStartsAtTheBottomLeftCorner) {
    auto host = vokt::Gfx(kId);
    host.arrange(100, 50);
    SetEnvelope(host, 2, 0.3f, 0.3f, 0.6f, 0.3f);
    host.set(kBackgroundColor, L"RGB(255,255,255)");
    host.set(kFillColor, L"RGB(0,0,200)");
    vokt::Image const image = vokt::Render(host.render());
    // The fill is RGB(0,0,200) over white, so a filled pixel must have a high low byte and low
    // bits 16 to 23.
    auto blue = [](uint32_t pixel) { return (pixel & 0xFF) > 150 && ((pixel >> 16) & 0xFF) < 60; };
    EXPECT_TRUE(blue(image.at(3, 49)));   // the bottom left corner
    EXPECT_TRUE(blue(image.at(50, 40)));  // under the sustain
    // Above the sustain the opaque white background is left untouched.
    EXPECT_EQ(image.at(50, 5), 0xFFFFFFFFu);  // above it
}

// Before response is set the attack ratio is already 0.01. Response 0 sets both ratios to 2.0, and
// response 1 sets them to 0.01.
TEST(ADSRDisplay, ResponseAndPointer) {
    auto host = vokt::Gfx(kId);
    host.arrange(100, 50);
    SemADSRDisplayXP const& display = *host.module<SemADSRDisplayXP>();
    EXPECT_FLOAT_EQ(display.envelope().targetRatioA, 0.01f);
    host.set(kResponse, 0);
    EXPECT_FLOAT_EQ(display.envelope().targetRatioA, 2.0f);
    EXPECT_FLOAT_EQ(display.envelope().targetRatioDR, 2.0f);
    host.set(kResponse, 1);
    EXPECT_FLOAT_EQ(display.envelope().targetRatioDR, 0.01f);

    // Pointer handling: a secondary-button press is not handled and leaves kMouseDown false, and a
    // move without a press is not handled either. After a primary press, moves are handled even at
    // x = 500, beyond the 100-wide control, until the release clears kMouseDown. A second release
    // is then unhandled.
    EXPECT_EQ(host.press(10, 10, gmpi_gui::kPointerSecondButton), gmpi::MP_UNHANDLED);
    EXPECT_EQ(host.value<bool>(kMouseDown), false);
    EXPECT_EQ(host.move(10, 10), gmpi::MP_UNHANDLED);
    EXPECT_EQ(host.press(10, 10), gmpi::MP_OK);
    EXPECT_EQ(host.value<bool>(kMouseDown), true);
    EXPECT_EQ(host.move(500, 10), gmpi::MP_OK);
    EXPECT_EQ(host.release(500, 10), gmpi::MP_OK);
    EXPECT_EQ(host.value<bool>(kMouseDown), false);
    EXPECT_EQ(host.release(10, 10), gmpi::MP_UNHANDLED);
    // A single "name=value" entry gives a menu of one item; tool tips are not answered.
    host.set(kMenuItems, L"Reset=3");
    EXPECT_EQ(host.menu(1, 1).items.size(), 1u);
    EXPECT_EQ(host.toolTip(1, 1).code, gmpi::MP_UNHANDLED);
}

}  // namespace
