/*
 * Implements a drawing context for tests that paints nothing and records each call as a DrawCall
 * in a shared Recording. Brushes, text formats, path geometries and target bitmaps are counted
 * objects that only hold what they were made with. Each draw method asks add for a slot, fills in
 * its arguments and copies the brush's record through brushOf; a failed check reports through the
 * settings' error callback and undoes the slot with dropLast. Off-screen targets are further
 * RecordingContexts sharing the same settings; their recordings hang from the parent's targets
 * list, and they take draw calls only between beginDraw and endDraw. describe turns calls and
 * nested target recordings into text.
 */
#include "platform/host/recording_graphics.h"

#include <cstdio>

namespace vok::host {

using GmpiDrawing::Color;
using GmpiDrawing::Point;
using GmpiDrawing::Rect;

namespace {

// A counted object of the drawing API that answers one interface.
template <class Interface>
class Counted : public Interface {
public:
    // Each object answers queryInterface only for the one interface id it was made with.
    explicit Counted(gmpi::MpGuid iid) : iid_(iid) {}
    gmpi::ReturnCode queryInterface(gmpi::MpGuid const& iid, void** returnInterface) override {
        return gmpi::OfferInterface<Interface>(this, iid_, iid, returnInterface);
    }
    int32_t addRef() override { return refs_.add(); }
    int32_t release() override { return refs_.releaseOwner(this); }
    virtual ~Counted() = default;

private:
    gmpi::RefCount refs_;
    gmpi::MpGuid iid_;
};

class RecordedBrush final : public Counted<GmpiDrawing_API::IMpBrush> {
public:
    // The record is copied into each call by brushOf, so a recorded call keeps its colours after
    // the brush is released.
    explicit RecordedBrush(BrushRecord record) : Counted(GmpiDrawing_API::MP_IID_BRUSH), record(std::move(record)) {}
    BrushRecord const record;
};

class RecordedTextFormat final : public Counted<GmpiDrawing_API::IMpTextFormat> {
public:
    explicit RecordedTextFormat(TextFormatRecord record)
        : Counted(GmpiDrawing_API::MP_IID_TEXT_FORMAT), record(std::move(record)) {}
    // The setters change this format's own record; a DrawText copies the record, so calls drawn
    // after a setter show the new value and earlier ones keep theirs.
    gmpi::ReturnCode setTextAlignment(int32_t value) override {
        record.textAlignment = value;
        return gmpi::MP_OK;
    }
    gmpi::ReturnCode setParagraphAlignment(int32_t value) override {
        record.paragraphAlignment = value;
        return gmpi::MP_OK;
    }
    gmpi::ReturnCode setWordWrapping(int32_t value) override {
        record.wordWrapping = value;
        return gmpi::MP_OK;
    }
    void getFontMetrics(GmpiDrawing::FontMetrics* out) override {
        if (out == nullptr) return;
        // Every metric is a fixed multiple of the format's size, with no font consulted: a size of
        // 10 answers 8, 2, 0, 7, 5, -1, 0.5, 3 and 0.5, in field order.
        float const s = record.size;
        *out = GmpiDrawing::FontMetrics{0.8f * s, 0.2f * s, 0.0f, 0.7f * s, 0.5f * s, -0.1f * s, 0.05f * s, 0.3f * s, 0.05f * s};
    }
    TextFormatRecord record;
};

class RecordedPath;

class RecordedSink final : public Counted<GmpiDrawing_API::IMpGeometrySink> {
public:
    explicit RecordedSink(RecordedPath* path);
    ~RecordedSink() override;
    void beginFigure(Point start, int32_t begin) override;
    void addLine(Point point) override;
    void addLines(Point const* points, int32_t count) override;
    void endFigure(int32_t end) override;
    gmpi::ReturnCode close() override;

private:
    FigureRecord* current();
    RecordedPath* path_;
    bool closed_ = false;
};

class RecordedPath final : public Counted<GmpiDrawing_API::IMpPathGeometry> {
public:
    RecordedPath() : Counted(GmpiDrawing_API::MP_IID_PATH_GEOMETRY) {}
    // A path opens only once; a second open fails with a null sink, so its figures come from a
    // single sink.
    gmpi::ReturnCode open(GmpiDrawing_API::IMpGeometrySink** returnSink) override {
        if (returnSink == nullptr) return gmpi::MP_FAIL;
        *returnSink = nullptr;
        if (opened) return gmpi::MP_FAIL;
        opened = true;
        *returnSink = new RecordedSink(this);
        return gmpi::MP_OK;
    }
    std::vector<FigureRecord> figures;
    bool opened = false;
};

// The sink holds a reference to its path for its whole life and writes figures straight into the
// path's list.
RecordedSink::RecordedSink(RecordedPath* path) : Counted(GmpiDrawing_API::MP_IID_GEOMETRY_SINK), path_(path) {
    path_->addRef();
}
RecordedSink::~RecordedSink() { path_->release(); }
// Null once closed or before any beginFigure, so lines added outside a figure are dropped.
FigureRecord* RecordedSink::current() {
    if (closed_ || path_->figures.empty()) return nullptr;
    return &path_->figures.back();
}
void RecordedSink::beginFigure(Point start, int32_t begin) {
    // Each beginFigure starts a new record with no points and end 0; after close nothing is added.
    if (!closed_) path_->figures.push_back(FigureRecord{start, begin, {}, 0});
}
void RecordedSink::addLine(Point point) {
    if (FigureRecord* f = current()) f->points.push_back(point);
}
void RecordedSink::addLines(Point const* points, int32_t count) {
    // Adds count points in order; a count of 0 or below adds none.
    if (FigureRecord* f = current(); f != nullptr && points != nullptr)
        for (int32_t i = 0; i < count; ++i) f->points.push_back(points[i]);
}
void RecordedSink::endFigure(int32_t end) {
    if (FigureRecord* f = current()) f->end = end;
}
gmpi::ReturnCode RecordedSink::close() {
    // Close only stops the sink; the figures stay in the path, where geometryCall copies them.
    closed_ = true;
    return gmpi::MP_OK;
}

class TargetBitmap final : public Counted<GmpiDrawing_API::IMpBitmap> {
public:
    // Stands for an off-screen target's contents by sharing that target's recording, so a
    // DrawBitmap of it leads to whatever the target drew; its file path is empty.
    TargetBitmap(std::shared_ptr<Recording const> target, GmpiDrawing::SizeU size)
        : Counted(GmpiDrawing_API::MP_IID_BITMAP), target(std::move(target)), size(size) {}
    void getSizeU(GmpiDrawing::SizeU* out) override {
        if (out != nullptr) *out = size;
    }
    char const* getFilePath() override { return ""; }
    std::shared_ptr<Recording const> const target;
    GmpiDrawing::SizeU const size;
};

// Whole pixels of a target side (NaN, negative and huge sides saturate).
uint32_t pixels(float side) {
    // The negated test sends NaN, 0 and negatives to 0; sides round half up, so 10.5 gives 11 and
    // 10.4 gives 10, and 65536 or more gives 65536.
    if (!(side > 0.0f)) return 0;
    if (side >= 65536.0f) return 65536;
    return uint32_t(side + 0.5f);
}

std::string text_number(float v) {
    char buffer[32];
    // %g keeps six significant digits and drops trailing zeros, so 1.5 prints as 1.5 and 0.1f as
    // 0.1.
    std::snprintf(buffer, sizeof buffer, "%g", double(v));
    return buffer;
}
std::string text_point(Point p) { return "(" + text_number(p.x) + ", " + text_number(p.y) + ")"; }
std::string text_rect(Rect r) {
    return "(" + text_number(r.left) + ", " + text_number(r.top) + ", " + text_number(r.right) + ", " + text_number(r.bottom) + ")";
}
std::string text_color(Color c) {
    return "rgba(" + text_number(c.r) + ", " + text_number(c.g) + ", " + text_number(c.b) + ", " + text_number(c.a) + ")";
}
std::string text_brush(BrushRecord const& b) {
    // A solid brush prints as its colour; a gradient prints its start and end points, then each
    // stop as position:colour.
    if (!b.gradient) return text_color(b.color);
    std::string text = "gradient " + text_point(b.start) + " -> " + text_point(b.end);
    for (auto const& stop : b.stops) text += " " + text_number(stop.position) + ":" + text_color(stop.color);
    return text;
}
std::string text_points(std::vector<Point> const& list) {
    std::string text;
    for (Point const& p : list) text += (text.empty() ? "" : " ") + text_point(p);
    return text;
}

}  // namespace

char const* DrawOpName(DrawOp op) {
    switch (op) {
        case DrawOp::FillRectangle: return "FillRectangle";
        case DrawOp::DrawRectangle: return "DrawRectangle";
        case DrawOp::FillRoundedRectangle: return "FillRoundedRectangle";
        case DrawOp::DrawRoundedRectangle: return "DrawRoundedRectangle";
        case DrawOp::FillEllipse: return "FillEllipse";
        case DrawOp::DrawEllipse: return "DrawEllipse";
        case DrawOp::DrawLine: return "DrawLine";
        case DrawOp::DrawLines: return "DrawLines";
        case DrawOp::FillPolygon: return "FillPolygon";
        case DrawOp::FillGeometry: return "FillGeometry";
        case DrawOp::DrawGeometry: return "DrawGeometry";
        case DrawOp::DrawText: return "DrawText";
        case DrawOp::DrawBitmap: return "DrawBitmap";
        case DrawOp::PushClip: return "PushClip";
        case DrawOp::PopClip: return "PopClip";
        case DrawOp::Clear: return "Clear";
        case DrawOp::CreateTarget: return "CreateTarget";
    }
    // Reached only for a value outside the enumeration.
    return "?";
}

// Prints the op's name, then the arguments that op records, then the brush for calls that paint
// and the width for calls that stroke: a FillRectangle of (0, 0, 10, 10) with a brush of colour
// (1, 0, 0, 1) reads FillRectangle (0, 0, 10, 10) rgba(1, 0, 0, 1).
std::string DrawCall::describe() const {
    std::string text = DrawOpName(op);
    switch (op) {
        case DrawOp::FillRectangle:
        case DrawOp::DrawRectangle: text += " " + text_rect(this->rect); break;
        case DrawOp::FillRoundedRectangle:
        case DrawOp::DrawRoundedRectangle:
            text += " " + text_rect(rounded.rect) + " r " + text_number(rounded.radiusX) + ", " + text_number(rounded.radiusY);
            break;
        case DrawOp::FillEllipse:
        case DrawOp::DrawEllipse:
            text += " " + text_point(ellipse.point) + " r " + text_number(ellipse.radiusX) + ", " + text_number(ellipse.radiusY);
            break;
        case DrawOp::DrawLine:
        case DrawOp::DrawLines:
        case DrawOp::FillPolygon: text += " " + text_points(this->points); break;
        case DrawOp::FillGeometry:
        case DrawOp::DrawGeometry:
            for (FigureRecord const& f : figures)
                text += " [" + text_point(f.start) + (f.points.empty() ? "" : " ") + text_points(f.points) + (f.end ? " closed]" : "]");
            break;
        case DrawOp::DrawText:
            text += " \"" + this->text + "\" " + text_rect(this->rect) + " " + format.family + " " + text_number(format.size) +
                    " w" + std::to_string(format.weight) + " align " + std::to_string(format.textAlignment) + "/" +
                    std::to_string(format.paragraphAlignment) + " wrap " + std::to_string(format.wordWrapping) +
                    " options " + std::to_string(options);
            break;
        case DrawOp::DrawBitmap:
            text += " " + (bitmap.target ? std::string("target") : bitmap.path) + " " + text_rect(this->rect) + " from " +
                    text_rect(source) + " opacity " + text_number(opacity);
            break;
        case DrawOp::PushClip: text += " " + text_rect(this->rect); break;
        case DrawOp::PopClip: break;
        case DrawOp::Clear: text += " " + text_color(this->color); break;
        case DrawOp::CreateTarget: text += " #" + std::to_string(target); break;
    }
    // DrawBitmap, the clips, Clear and CreateTarget take no brush, so none is printed for them.
    bool const paints = op != DrawOp::PushClip && op != DrawOp::PopClip && op != DrawOp::Clear &&
                        op != DrawOp::CreateTarget && op != DrawOp::DrawBitmap;
    if (paints) text += " " + text_brush(this->brush);
    bool const strokes = op == DrawOp::DrawRectangle || op == DrawOp::DrawRoundedRectangle ||
                         op == DrawOp::DrawEllipse || op == DrawOp::DrawLine || op == DrawOp::DrawLines ||
                         op == DrawOp::DrawGeometry;
    if (strokes) text += " width " + text_number(strokeWidth);
    return text;
}

// Copies of the matching calls in recorded order; empty when keepCalls was off, since calls then
// never grows.
std::vector<DrawCall> Recording::of(DrawOp op) const {
    std::vector<DrawCall> found;
    for (DrawCall const& call : calls)
        if (call.op == op) found.push_back(call);
    return found;
}

std::string Recording::describe(int indent) const {
    std::string text;
    std::string const pad(size_t(indent), ' ');
    for (DrawCall const& call : calls) {
        text += pad + call.describe() + "\n";
        // A CreateTarget call is followed by the target's own calls, indented two spaces more, so
        // nested targets print as a tree; an index out of range prints no nested lines.
        if (call.op == DrawOp::CreateTarget && call.target >= 0 && size_t(call.target) < targets.size())
            text += targets[size_t(call.target)]->describe(indent + 2);
    }
    return text;
}

class RecordingContext::Factory final : public GmpiDrawing_API::IMpFactory {
public:
    explicit Factory(RecordingContext* owner) : owner_(owner) {}
    gmpi::ReturnCode queryInterface(gmpi::MpGuid const& iid, void** returnInterface) override {
        return gmpi::OfferInterface<GmpiDrawing_API::IMpFactory>(this, GmpiDrawing_API::MP_IID_DRAWING_FACTORY, iid,
                                                                  returnInterface);
    }
    // Lives as long as its context, which counts for it.
    int32_t addRef() override { return owner_->addRef(); }
    int32_t release() override { return owner_->release(); }
    gmpi::ReturnCode createTextFormat(char const* family, int32_t weight, int32_t style, int32_t stretch, float size,
                                      GmpiDrawing_API::IMpTextFormat** returnFormat) override {
        if (returnFormat == nullptr) return gmpi::MP_FAIL;
        *returnFormat = nullptr;
        // Counted before the failure switch, so textFormatsMade includes refused formats and
        // textFormatsFailed counts only those; a made format starts with alignments and wrapping
        // at 0.
        ++owner_->recording_->textFormatsMade;
        if (owner_->settings_->failTextFormats) {
            ++owner_->recording_->textFormatsFailed;
            return gmpi::MP_FAIL;
        }
        *returnFormat = new RecordedTextFormat(TextFormatRecord{family != nullptr ? family : "", weight, style, stretch,
                                                                size, 0, 0, 0});
        return gmpi::MP_OK;
    }
    gmpi::ReturnCode createPathGeometry(GmpiDrawing_API::IMpPathGeometry** returnGeometry) override {
        if (returnGeometry == nullptr) return gmpi::MP_FAIL;
        *returnGeometry = new RecordedPath();
        return gmpi::MP_OK;
    }

private:
    RecordingContext* owner_;
};

RecordingContext* RecordingContext::Create(GmpiDrawing::Size size, std::shared_ptr<RecordingSettings> settings) {
    // A context for a window: drawing_ starts true, so draw calls are taken without beginDraw.
    return new RecordingContext(size, std::move(settings), false);
}

// A null settings pointer is replaced by defaults, so settings_ is set from here on.
RecordingContext::RecordingContext(GmpiDrawing::Size size, std::shared_ptr<RecordingSettings> settings, bool offscreen)
    : settings_(settings ? std::move(settings) : std::make_shared<RecordingSettings>()),
      recording_(std::make_shared<Recording>()),
      factory_(std::make_unique<Factory>(this)),
      offscreen_(offscreen),
      drawing_(!offscreen) {
    recording_->size = size;
}

RecordingContext::~RecordingContext() = default;

gmpi::ReturnCode RecordingContext::queryInterface(gmpi::MpGuid const& iid, void** returnInterface) {
    // Only off-screen contexts answer the bitmap-render-target interface, by handing out
    // themselves with an added reference.
    if (offscreen_ && iid == GmpiDrawing_API::MP_IID_BITMAP_RENDER_TARGET) {
        *returnInterface = static_cast<GmpiDrawing_API::IMpBitmapRenderTarget*>(this);
        addRef();
        return gmpi::MP_OK;
    }
    return gmpi::OfferInterface<GmpiDrawing_API::IMpDeviceContext>(this, GmpiDrawing_API::MP_IID_DEVICE_CONTEXT, iid,
                                                                    returnInterface);
}

Recording RecordingContext::takeRecording() {
    // With no other holder the recording is moved out rather than copied; while a TargetBitmap or
    // a parent's targets list shares it, a copy is answered.
    if (recording_.use_count() == 1) return std::move(*recording_);
    return *recording_;
}

int32_t RecordingContext::addRef() { return refs_.add(); }
int32_t RecordingContext::release() { return refs_.releaseOwner(this); }

// Errors go to the settings' callback when one is set and are dropped otherwise.
void RecordingContext::error(std::string message) const {
    if (settings_->error) settings_->error(std::move(message));
}

DrawCall* RecordingContext::add(DrawOp op) {
    // Refused before anything is counted, answering null so the draw method fills nothing in.
    if (!drawing_) {
        error(std::string(DrawOpName(op)) + " on an off-screen target outside BeginDraw/EndDraw");
        return nullptr;
    }
    // made counts every accepted call, kept or not; with keepCalls off the call is filled into
    // scratch_ and overwritten at the next add, so only the count remains.
    ++recording_->made;
    if (!settings_->keepCalls) {
        scratch_ = DrawCall{};
        scratch_.op = op;
        return &scratch_;
    }
    // The pointer is used only until the draw method returns, before a later push_back can move
    // the elements.
    recording_->calls.push_back(DrawCall{});
    recording_->calls.back().op = op;
    return &recording_->calls.back();
}

void RecordingContext::dropLast() {
    // Undoes the add that just succeeded, the count always and the call when calls are kept, so it
    // must follow that add with no other add between.
    --recording_->made;
    if (settings_->keepCalls) recording_->calls.pop_back();
}

bool RecordingContext::brushOf(GmpiDrawing_API::IMpBrush* brush, DrawCall& call) {
    // Only brushes this drawing layer made are recognised, by dynamic_cast; any other brush, or
    // null, drops the call and records an error.
    auto* recorded = dynamic_cast<RecordedBrush*>(brush);
    if (recorded == nullptr) {
        error(std::string(DrawOpName(call.op)) + " with no brush of this drawing layer");
        dropLast();
        return false;
    }
    call.brush = recorded->record;
    return true;
}

void RecordingContext::getFactory(GmpiDrawing_API::IMpFactory** returnFactory) {
    // Hands out the factory with no addRef.
    if (returnFactory != nullptr) *returnFactory = factory_.get();
}

gmpi::ReturnCode RecordingContext::createSolidColorBrush(Color const& c, GmpiDrawing_API::IMpBrush** returnBrush) {
    if (returnBrush == nullptr) return gmpi::MP_FAIL;
    BrushRecord record;
    record.color = c;
    *returnBrush = new RecordedBrush(std::move(record));
    return gmpi::MP_OK;
}

gmpi::ReturnCode RecordingContext::createLinearGradientBrush(GmpiDrawing::GradientStop const* stops, int32_t count,
                                                             Point start, Point end,
                                                             GmpiDrawing_API::IMpBrush** returnBrush) {
    if (returnBrush == nullptr) return gmpi::MP_FAIL;
    *returnBrush = nullptr;
    // The output is cleared first, so a refused gradient leaves null; the stops are copied, so the
    // caller's array is not needed after this returns.
    if (stops == nullptr || count < 1) return gmpi::MP_FAIL;
    BrushRecord record;
    record.gradient = true;
    record.stops.assign(stops, stops + count);
    record.start = start;
    record.end = end;
    *returnBrush = new RecordedBrush(std::move(record));
    return gmpi::MP_OK;
}

void RecordingContext::fillRectangle(Rect const& r, GmpiDrawing_API::IMpBrush* brush) {
    if (DrawCall* call = add(DrawOp::FillRectangle)) {
        call->rect = r;
        brushOf(brush, *call);
    }
}

void RecordingContext::drawRectangle(Rect const& r, GmpiDrawing_API::IMpBrush* brush, float strokeWidth) {
    if (DrawCall* call = add(DrawOp::DrawRectangle)) {
        call->rect = r;
        call->strokeWidth = strokeWidth;
        brushOf(brush, *call);
    }
}

void RecordingContext::fillRoundedRectangle(GmpiDrawing::RoundedRect const& r, GmpiDrawing_API::IMpBrush* brush) {
    if (DrawCall* call = add(DrawOp::FillRoundedRectangle)) {
        call->rounded = r;
        brushOf(brush, *call);
    }
}

void RecordingContext::drawRoundedRectangle(GmpiDrawing::RoundedRect const& r, GmpiDrawing_API::IMpBrush* brush,
                                            float strokeWidth) {
    if (DrawCall* call = add(DrawOp::DrawRoundedRectangle)) {
        call->rounded = r;
        call->strokeWidth = strokeWidth;
        brushOf(brush, *call);
    }
}

void RecordingContext::fillEllipse(GmpiDrawing::Ellipse const& e, GmpiDrawing_API::IMpBrush* brush) {
    if (DrawCall* call = add(DrawOp::FillEllipse)) {
        call->ellipse = e;
        brushOf(brush, *call);
    }
}

void RecordingContext::drawEllipse(GmpiDrawing::Ellipse const& e, GmpiDrawing_API::IMpBrush* brush, float strokeWidth) {
    if (DrawCall* call = add(DrawOp::DrawEllipse)) {
        call->ellipse = e;
        call->strokeWidth = strokeWidth;
        brushOf(brush, *call);
    }
}

void RecordingContext::drawLine(Point p0, Point p1, GmpiDrawing_API::IMpBrush* brush, float strokeWidth) {
    if (DrawCall* call = add(DrawOp::DrawLine)) {
        call->points = {p0, p1};
        call->strokeWidth = strokeWidth;
        brushOf(brush, *call);
    }
}

void RecordingContext::drawLines(Point const* points, int32_t count, GmpiDrawing_API::IMpBrush* brush,
                                 float strokeWidth) {
    if (DrawCall* call = add(DrawOp::DrawLines)) {
        // A null or empty point list still records the call, with no points.
        if (points != nullptr && count > 0) call->points.assign(points, points + count);
        call->strokeWidth = strokeWidth;
        brushOf(brush, *call);
    }
}

void RecordingContext::fillPolygon(Point const* points, int32_t count, GmpiDrawing_API::IMpBrush* brush) {
    if (DrawCall* call = add(DrawOp::FillPolygon)) {
        if (points != nullptr && count > 0) call->points.assign(points, points + count);
        brushOf(brush, *call);
    }
}

void RecordingContext::fillGeometry(GmpiDrawing_API::IMpPathGeometry* geometry, GmpiDrawing_API::IMpBrush* brush) {
    geometryCall(DrawOp::FillGeometry, geometry, brush, 0.0f);
}

void RecordingContext::drawGeometry(GmpiDrawing_API::IMpPathGeometry* geometry, GmpiDrawing_API::IMpBrush* brush,
                                    float strokeWidth) {
    geometryCall(DrawOp::DrawGeometry, geometry, brush, strokeWidth);
}

void RecordingContext::geometryCall(DrawOp op, GmpiDrawing_API::IMpPathGeometry* geometry,
                                    GmpiDrawing_API::IMpBrush* brush, float strokeWidth) {
    DrawCall* call = add(op);
    if (call == nullptr) return;
    // The figures are copied, so what the path gets after this does not change the recorded call.
    auto* path = dynamic_cast<RecordedPath*>(geometry);
    if (path == nullptr) {
        error(std::string(DrawOpName(op)) + " with no geometry of this drawing layer");
        dropLast();
        return;
    }
    call->figures = path->figures;
    call->strokeWidth = strokeWidth;
    brushOf(brush, *call);
}

void RecordingContext::drawTextU(char const* utf8, int32_t length, GmpiDrawing_API::IMpTextFormat* textFormat,
                                 Rect const& layoutRect, GmpiDrawing_API::IMpBrush* brush, int32_t options) {
    DrawCall* call = add(DrawOp::DrawText);
    if (call == nullptr) return;
    auto* format = dynamic_cast<RecordedTextFormat*>(textFormat);
    // length counts bytes and need not end at a null; a length of 0 with a null pointer records
    // empty text.
    if (format == nullptr || length < 0 || (length > 0 && utf8 == nullptr)) {
        error("DrawText with no text format of this drawing layer, or a malformed text");
        dropLast();
        return;
    }
    call->text.assign(utf8 != nullptr ? utf8 : "", size_t(length));
    call->format = format->record;
    call->rect = layoutRect;
    call->options = options;
    brushOf(brush, *call);
}

void RecordingContext::drawBitmap(GmpiDrawing_API::IMpBitmap* bitmap, Rect const& destination, float opacity,
                                  int32_t interpolation, Rect const& source) {
    DrawCall* call = add(DrawOp::DrawBitmap);
    if (call == nullptr) return;
    if (bitmap == nullptr) {
        error("DrawBitmap with no bitmap");
        dropLast();
        return;
    }
    // A bitmap from an off-screen target is recorded by the target's shared recording, any other
    // by its file path and size.
    if (auto* target = dynamic_cast<TargetBitmap*>(bitmap)) {
        call->bitmap.target = target->target;
        call->bitmap.size = target->size;
    } else {
        char const* path = bitmap->getFilePath();
        call->bitmap.path = path != nullptr ? path : "";
        bitmap->getSizeU(&call->bitmap.size);
    }
    call->rect = destination;
    call->opacity = opacity;
    call->interpolation = interpolation;
    call->source = source;
}

void RecordingContext::pushAxisAlignedClip(Rect const& clip) {
    if (DrawCall* call = add(DrawOp::PushClip)) {
        call->rect = clip;
        // clips_ counts only pushes that add accepted, so pops are matched against recorded
        // pushes.
        ++clips_;
    }
}

void RecordingContext::popAxisAlignedClip() {
    if (clips_ == 0) {
        error("PopClip without a clip pushed");
        return;
    }
    // The pop counts only if add accepts it, which an off-screen target outside BeginDraw refuses.
    if (add(DrawOp::PopClip) != nullptr) --clips_;
}

void RecordingContext::clear(Color const& c) {
    if (DrawCall* call = add(DrawOp::Clear)) call->color = c;
}

gmpi::ReturnCode RecordingContext::createCompatibleRenderTarget(GmpiDrawing::Size size,
                                                                GmpiDrawing_API::IMpBitmapRenderTarget** returnTarget) {
    if (returnTarget == nullptr) return gmpi::MP_FAIL;
    *returnTarget = nullptr;
    // The new target shares this context's settings, so keepCalls and the error callback apply to
    // it too, and it starts not drawing.
    auto* target = new RecordingContext(size, settings_, true);
    // Noted where it was made, also outside BeginDraw/EndDraw of a target.
    recording_->targets.push_back(target->recording_);
    // Built here instead of through add, so it is recorded even on an off-screen target outside
    // BeginDraw; target is the index into targets, and rect covers the new target's size.
    DrawCall call;
    call.op = DrawOp::CreateTarget;
    call.target = int32_t(recording_->targets.size()) - 1;
    call.rect = Rect(0.0f, 0.0f, size.width, size.height);
    ++recording_->made;
    if (settings_->keepCalls) recording_->calls.push_back(std::move(call));
    *returnTarget = target;
    return gmpi::MP_OK;
}

void RecordingContext::beginDraw() {
    // A window context always draws, so BeginDraw and EndDraw do nothing for it.
    if (!offscreen_) return;
    if (drawing_) error("BeginDraw on an off-screen target already drawing");
    drawing_ = true;
}

gmpi::ReturnCode RecordingContext::endDraw() {
    if (!offscreen_) return gmpi::MP_OK;
    if (!drawing_) {
        error("EndDraw on an off-screen target without BeginDraw");
        return gmpi::MP_FAIL;
    }
    // A clip left pushed is reported, and the count reset, so the next BeginDraw starts with none
    // pushed.
    if (clips_ != 0) error("a clip left pushed at EndDraw of an off-screen target");
    drawing_ = false;
    clips_ = 0;
    return gmpi::MP_OK;
}

gmpi::ReturnCode RecordingContext::getBitmap(GmpiDrawing_API::IMpBitmap** returnBitmap) {
    if (returnBitmap == nullptr) return gmpi::MP_FAIL;
    *returnBitmap = nullptr;
    // Only off-screen targets have a bitmap; its size is the target's in whole pixels, so a 99.6
    // by 0 target gives 100 by 0.
    if (!offscreen_) return gmpi::MP_FAIL;
    *returnBitmap = new TargetBitmap(recording_, GmpiDrawing::SizeU{pixels(recording_->size.width),
                                                                    pixels(recording_->size.height)});
    return gmpi::MP_OK;
}

}  // namespace vok::host
