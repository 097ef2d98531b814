// RecordingGraphics: a device context (GmpiDrawing_API) that draws nothing and records every
// drawing call in order, with its geometry exactly as given (NaN, inverted rectangles, negative
// radii), the brush it used (solid colour, or gradient stops and points), stroke width, clips,
// texts with their format and options, bitmaps, and the off-screen targets made from it, each
// recorded the same way (nested). The graphics test host renders a part into one and hands the
// Recording to the test; tests/support turns a Recording into a PNG.
// Text formats report font metrics proportional to their size (ascent 0.8, descent 0.2,
// cap height 0.7, x-height 0.5); a hook makes every text format fail to be created.
// Misuse (a clip popped that was never pushed, a clip left pushed at the end of a target, drawing
// on a target outside BeginDraw/EndDraw, a brush or geometry from another drawing layer) goes to
// the error sink.
// Ownership: a Recording is a plain value; bitmaps of off-screen targets share their target's
// Recording. Recording contexts are counted objects of the drawing API.
// Threading: one thread (the user-interface thread).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gmpi/drawing_api.h"
#include "platform/gmpi/drawing_types.h"

namespace vok::host {

enum class DrawOp {
    FillRectangle,
    DrawRectangle,
    FillRoundedRectangle,
    DrawRoundedRectangle,
    FillEllipse,
    DrawEllipse,
    DrawLine,
    DrawLines,
    FillPolygon,
    FillGeometry,
    DrawGeometry,
    DrawText,
    DrawBitmap,
    PushClip,
    PopClip,
    Clear,
    CreateTarget,
};

char const* DrawOpName(DrawOp op);

struct BrushRecord {
    bool gradient = false;
    GmpiDrawing::Color color;                     // a solid brush's colour
    std::vector<GmpiDrawing::GradientStop> stops;  // a gradient's stops and points
    GmpiDrawing::Point start;
    GmpiDrawing::Point end;
    friend bool operator==(BrushRecord const&, BrushRecord const&) = default;
};

struct TextFormatRecord {
    std::string family;  // UTF-8
    int32_t weight = 400;
    int32_t style = 0;
    int32_t stretch = 5;
    float size = 0.0f;
    int32_t textAlignment = 0;       // as the format held it when the text was drawn
    int32_t paragraphAlignment = 0;
    int32_t wordWrapping = 0;
    friend bool operator==(TextFormatRecord const&, TextFormatRecord const&) = default;
};

struct FigureRecord {
    GmpiDrawing::Point start;
    int32_t begin = 0;  // GmpiDrawing::FigureBegin
    std::vector<GmpiDrawing::Point> points;
    int32_t end = 0;    // GmpiDrawing::FigureEnd
    friend bool operator==(FigureRecord const&, FigureRecord const&) = default;
};

struct Recording;

struct BitmapRecord {
    std::string path;                         // a skin image file; empty for a target's bitmap
    GmpiDrawing::SizeU size;
    std::shared_ptr<Recording const> target;  // what the off-screen target drew
};

struct DrawCall {
    DrawOp op = DrawOp::Clear;
    GmpiDrawing::Rect rect;                  // rectangles, clips, the text box, a bitmap's destination
    GmpiDrawing::RoundedRect rounded;
    GmpiDrawing::Ellipse ellipse;
    std::vector<GmpiDrawing::Point> points;  // a line's two ends, a polyline, a polygon
    std::vector<FigureRecord> figures;       // a path geometry
    BrushRecord brush;
    float strokeWidth = 0.0f;
    std::string text;                        // UTF-8
    TextFormatRecord format;
    int32_t options = 0;                     // GmpiDrawing::DrawTextOptions
    BitmapRecord bitmap;
    float opacity = 0.0f;
    int32_t interpolation = 0;
    GmpiDrawing::Rect source;                // a bitmap's source rectangle
    GmpiDrawing::Color color;                // Clear
    int32_t target = -1;                     // CreateTarget: the index in Recording::targets

    // One line: the operation and its values (floats as %g).
    std::string describe() const;
};

struct Recording {
    GmpiDrawing::Size size;  // what was drawn on: the part's arranged size, or the target's
    std::vector<DrawCall> calls;  // empty when the settings keep no calls
    int64_t made = 0;             // the calls made, kept or not
    std::vector<std::shared_ptr<Recording const>> targets;  // off-screen targets made, in order
    int32_t textFormatsMade = 0;    // through this context's factory, failed ones included
    int32_t textFormatsFailed = 0;

    std::vector<DrawCall> of(DrawOp op) const;
    bool drewNothing() const { return made == 0; }
    // One line per call; nested targets indented.
    std::string describe(int indent = 0) const;
};

// What a recording context shares with the targets made from it and with its host.
struct RecordingSettings {
    std::function<void(std::string)> error;  // null: misuse is ignored
    bool failTextFormats = false;
    // False: each call is checked and counted (Recording::made) but not kept, for a driver that
    // needs only how many were made: a part that draws a hundred thousand calls is not slowed
    // by keeping them.
    bool keepCalls = true;
};

// The recording device context: the one a host hands to OnRender, and every off-screen target
// made from it (the same class, answering IMpBitmapRenderTarget too).
class RecordingContext final : public GmpiDrawing_API::IMpBitmapRenderTarget {
public:
    // A context for OnRender of a part of that size (one reference, the caller's).
    static RecordingContext* Create(GmpiDrawing::Size size, std::shared_ptr<RecordingSettings> settings);

    // What was recorded so far (a target's Recording is shared with its bitmaps).
    Recording const& recording() const { return *recording_; }
    std::shared_ptr<Recording const> shared() const { return recording_; }
    // What was recorded, taken out of the context when nothing else holds it (it is left empty),
    // copied otherwise: the host's hand-over at the end of a render, without copying every call.
    Recording takeRecording();
    // Clips pushed and not yet popped.
    int32_t openClips() const { return clips_; }

    // IMpUnknown
    gmpi::ReturnCode queryInterface(gmpi::MpGuid const& iid, void** returnInterface) override;
    int32_t addRef() override;
    int32_t release() override;
    // IMpDeviceContext
    void getFactory(GmpiDrawing_API::IMpFactory** returnFactory) override;
    gmpi::ReturnCode createSolidColorBrush(GmpiDrawing::Color const& color, GmpiDrawing_API::IMpBrush** returnBrush) override;
    gmpi::ReturnCode createLinearGradientBrush(GmpiDrawing::GradientStop const* stops, int32_t stopsCount,
                                               GmpiDrawing::Point startPoint, GmpiDrawing::Point endPoint,
                                               GmpiDrawing_API::IMpBrush** returnBrush) override;
    void fillRectangle(GmpiDrawing::Rect const& rect, GmpiDrawing_API::IMpBrush* brush) override;
    void drawRectangle(GmpiDrawing::Rect const& rect, GmpiDrawing_API::IMpBrush* brush, float strokeWidth) override;
    void fillRoundedRectangle(GmpiDrawing::RoundedRect const& roundedRect, GmpiDrawing_API::IMpBrush* brush) override;
    void drawRoundedRectangle(GmpiDrawing::RoundedRect const& roundedRect, GmpiDrawing_API::IMpBrush* brush,
                              float strokeWidth) override;
    void fillEllipse(GmpiDrawing::Ellipse const& ellipse, GmpiDrawing_API::IMpBrush* brush) override;
    void drawEllipse(GmpiDrawing::Ellipse const& ellipse, GmpiDrawing_API::IMpBrush* brush, float strokeWidth) override;
    void drawLine(GmpiDrawing::Point point0, GmpiDrawing::Point point1, GmpiDrawing_API::IMpBrush* brush,
                  float strokeWidth) override;
    void drawLines(GmpiDrawing::Point const* points, int32_t pointsCount, GmpiDrawing_API::IMpBrush* brush,
                   float strokeWidth) override;
    void fillPolygon(GmpiDrawing::Point const* points, int32_t pointsCount, GmpiDrawing_API::IMpBrush* brush) override;
    void fillGeometry(GmpiDrawing_API::IMpPathGeometry* geometry, GmpiDrawing_API::IMpBrush* brush) override;
    void drawGeometry(GmpiDrawing_API::IMpPathGeometry* geometry, GmpiDrawing_API::IMpBrush* brush,
                      float strokeWidth) override;
    void drawTextU(char const* utf8String, int32_t textLength, GmpiDrawing_API::IMpTextFormat* textFormat,
                   GmpiDrawing::Rect const& layoutRect, GmpiDrawing_API::IMpBrush* brush, int32_t options) override;
    void drawBitmap(GmpiDrawing_API::IMpBitmap* bitmap, GmpiDrawing::Rect const& destinationRect, float opacity,
                    int32_t interpolationMode, GmpiDrawing::Rect const& sourceRect) override;
    void pushAxisAlignedClip(GmpiDrawing::Rect const& clipRect) override;
    void popAxisAlignedClip() override;
    void clear(GmpiDrawing::Color const& color) override;
    gmpi::ReturnCode createCompatibleRenderTarget(GmpiDrawing::Size desiredSize,
                                                  GmpiDrawing_API::IMpBitmapRenderTarget** returnTarget) override;
    // IMpBitmapRenderTarget (off-screen targets only)
    void beginDraw() override;
    gmpi::ReturnCode endDraw() override;
    gmpi::ReturnCode getBitmap(GmpiDrawing_API::IMpBitmap** returnBitmap) override;

private:
    friend class gmpi::RefCount;
    class Factory;
    RecordingContext(GmpiDrawing::Size size, std::shared_ptr<RecordingSettings> settings, bool offscreen);
    ~RecordingContext();

    void error(std::string message) const;
    // A new call of the operation, or null when nothing may be drawn now.
    DrawCall* add(DrawOp op);
    // The call just added is dropped: it was refused.
    void dropLast();
    bool brushOf(GmpiDrawing_API::IMpBrush* brush, DrawCall& call);
    void geometryCall(DrawOp op, GmpiDrawing_API::IMpPathGeometry* geometry, GmpiDrawing_API::IMpBrush* brush,
                      float strokeWidth);

    gmpi::RefCount refs_;
    std::shared_ptr<RecordingSettings> settings_;
    std::shared_ptr<Recording> recording_;
    std::unique_ptr<Factory> factory_;
    bool offscreen_;
    bool drawing_;  // a target draws between beginDraw and endDraw; the main context always
    int32_t clips_ = 0;
    DrawCall scratch_;  // the call being made, when the settings keep none
};

}  // namespace vok::host
