/*
 * Replays a recorded list of drawing calls onto a Cairo ARGB32 surface for tests that compare or
 * save what a graphics part drew. Render and WritePng each size a surface from the recording and
 * make a Painter at depth 0. The Painter paints the background and then each call in order. Render
 * then converts Cairo's premultiplied pixels to straight alpha, while WritePng writes the surface
 * as a PNG. Coordinates are checked for finiteness and clamped before they reach Cairo, calls with
 * bad geometry are dropped, and nested recordings used as bitmaps are painted by deeper Painters
 * up to a fixed depth.
 */
#include "support/renderer.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>

namespace vokt {

namespace {

using vok::host::BrushRecord;
using vok::host::DrawCall;
using vok::host::DrawOp;
using vok::host::Recording;

// Limits that keep a malformed recording from asking for a huge surface, recursing without end
// through nested bitmap targets, or handing Cairo very large coordinates.
constexpr int kMaxSide = 4096;
constexpr int kMaxNesting = 8;
constexpr double kMaxCoordinate = 1e6;

// True only when every argument is finite; the variadic form checks the first argument and
// recurses on the rest.
bool finite(float v) { return std::isfinite(v); }
template <class... F>
bool finite(float v, F... more) {
    return std::isfinite(v) && finite(more...);
}
// Clamps to plus or minus 1e6 as a double, so 3e9 becomes 1e6. A NaN would pass through std::clamp
// unchanged, which is why each caller here checks finiteness first.
double c(float v) { return std::clamp(double(v), -kMaxCoordinate, kMaxCoordinate); }

// Linear to sRGB with the standard piecewise curve. NaN and values at or below 0 give 0, and
// values at or above 1 give 1. For example, 0.5 gives 1.055 * 0.5^(1/2.4) - 0.055, about 0.735.
double toSrgb(float linear) {
    if (!(linear > 0.0f)) return 0.0;
    if (linear >= 1.0f) return 1.0;
    return linear <= 0.0031308f ? 12.92 * linear : 1.055 * std::pow(double(linear), 1.0 / 2.4) - 0.055;
}
// Alpha limited to [0, 1]; a NaN fails the comparison and becomes 0.
double alpha(float a) { return a > 0.0f ? std::min(1.0, double(a)) : 0.0; }

// Side of a surface in pixels: NaN or anything below 1 gives 1; otherwise the value is rounded and
// capped at 4096, so 99.5 gives 100.
int sideOf(float v) {
    if (!(v >= 1.0f)) return 1;
    return int(std::min(double(kMaxSide), std::round(double(v))));
}

// Cairo and fontconfig keep process-wide caches; they are handed back at exit so that the leak
// checker of the sanitizer build sees only our own allocations.
void releaseFontCachesAtExit() {
    // The once flag registers the exit hook a single time per process, however many painters are
    // made.
    static std::once_flag once;
    std::call_once(once, [] {
        std::atexit([] {
            cairo_debug_reset_static_data();
            FcFini();
        });
    });
}

// Paints one recording onto a new surface. depth_ counts how deeply the painter sits inside bitmap
// targets. images_ caches loaded PNGs by path, with failed loads kept as null. targets_ owns the
// surfaces rendered from nested recordings until the painter is destroyed.
class Painter {
public:
    explicit Painter(int depth) : depth_(depth) { releaseFontCachesAtExit(); }
    // Destroys each cached PNG surface; failed loads were stored as null and are skipped.
    ~Painter() {
        for (auto& [path, surface] : images_)
            if (surface != nullptr) cairo_surface_destroy(surface);
    }

    // The background is 0xAARRGGBB taken without gamma conversion; for example, 0x80FF0000 gives
    // red 1.0 at alpha 128/255. It is painted with SOURCE so that its alpha replaces rather than
    // blends, then OVER is restored for the calls. The caller owns the returned surface.
    cairo_surface_t* render(Recording const& recording, int width, int height, uint32_t background) {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        cairo_t* cr = cairo_create(surface);
        cairo_set_source_rgba(cr, ((background >> 16) & 0xFF) / 255.0, ((background >> 8) & 0xFF) / 255.0,
                              (background & 0xFF) / 255.0, (background >> 24) / 255.0);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        // Counts the saves made by clip pushes so that pops and the final restores stay balanced.
        int clips = 0;
        for (DrawCall const& call : recording.calls) {
            if (call.op == DrawOp::PushClip) {
                cairo_save(cr);
                ++clips;
                if (finite(call.rect.left, call.rect.top, call.rect.right, call.rect.bottom)) {
                    rectangle(cr, call.rect);
                    cairo_clip(cr);
                } else {
                    // A clip with non-finite edges still saves state and clips everything until
                    // its pop, so pushes and pops stay paired.
                    cairo_rectangle(cr, 0, 0, 0, 0);  // a clip of nothing
                    cairo_clip(cr);
                }
                continue;
            }
            if (call.op == DrawOp::PopClip) {
                // A pop without a matching push is ignored, so the context is never restored past
                // its initial state.
                if (clips > 0) {
                    cairo_restore(cr);
                    --clips;
                }
                continue;
            }
            // Each call runs between its own save and restore, so its source, operator, line
            // settings, transforms and clips cannot reach later calls.
            cairo_save(cr);
            draw(cr, call);
            cairo_restore(cr);
        }
        while (clips-- > 0) cairo_restore(cr);
        cairo_destroy(cr);
        cairo_surface_flush(surface);
        return surface;
    }

private:
    // Converts the clamped edges to Cairo's origin-and-size form; callers have already checked
    // that the edges are finite.
    static void rectangle(cairo_t* cr, GmpiDrawing::Rect const& r) {
        cairo_rectangle(cr, c(r.left), c(r.top), c(r.right) - c(r.left), c(r.bottom) - c(r.top));
    }
    // Uses normalized edges and limits the radius to the smaller given radius and to half of each
    // side. For example, a 10 by 4 box with radii 5 and 6 gets radius 2. A radius that is zero or
    // negative gives a plain rectangle, and any non-finite value adds no path and answers false.
    static bool roundedPath(cairo_t* cr, GmpiDrawing::RoundedRect const& rr) {
        GmpiDrawing::Rect const& r = rr.rect;
        if (!finite(r.left, r.top, r.right, r.bottom, rr.radiusX, rr.radiusY)) return false;
        double x0 = std::min(c(r.left), c(r.right)), x1 = std::max(c(r.left), c(r.right));
        double y0 = std::min(c(r.top), c(r.bottom)), y1 = std::max(c(r.top), c(r.bottom));
        double radius = std::min({double(rr.radiusX), double(rr.radiusY), (x1 - x0) / 2, (y1 - y0) / 2});
        if (!(radius > 0.0)) {
            cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
            return true;
        }
        // Four quarter arcs, clockwise from the top-right corner; Cairo joins each arc to the
        // previous one with a straight edge.
        cairo_new_sub_path(cr);
        cairo_arc(cr, x1 - radius, y0 + radius, radius, -M_PI / 2, 0);
        cairo_arc(cr, x1 - radius, y1 - radius, radius, 0, M_PI / 2);
        cairo_arc(cr, x0 + radius, y1 - radius, radius, M_PI / 2, M_PI);
        cairo_arc(cr, x0 + radius, y0 + radius, radius, M_PI, 3 * M_PI / 2);
        cairo_close_path(cr);
        return true;
    }
    // A unit circle under a translate and a scale becomes an ellipse with the given radii. The
    // path keeps its shape after the restore because Cairo stores paths in device space.
    // Non-positive radii give no path.
    static bool ellipsePath(cairo_t* cr, GmpiDrawing::Ellipse const& e) {
        if (!finite(e.point.x, e.point.y, e.radiusX, e.radiusY) || !(e.radiusX > 0.0f) || !(e.radiusY > 0.0f))
            return false;
        cairo_save(cr);
        cairo_translate(cr, c(e.point.x), c(e.point.y));
        cairo_scale(cr, std::min(double(e.radiusX), kMaxCoordinate), std::min(double(e.radiusY), kMaxCoordinate));
        cairo_new_sub_path(cr);
        cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
        cairo_restore(cr);
        return true;
    }
    // Every point is checked before any segment is added, so one bad point drops the whole figure
    // and leaves no partial path behind.
    static bool pointsPath(cairo_t* cr, std::vector<GmpiDrawing::Point> const& points, bool close) {
        if (points.empty()) return false;
        for (auto const& p : points)
            if (!finite(p.x, p.y)) return false;
        cairo_move_to(cr, c(points[0].x), c(points[0].y));
        for (size_t i = 1; i < points.size(); ++i) cairo_line_to(cr, c(points[i].x), c(points[i].y));
        if (close) cairo_close_path(cr);
        return true;
    }

    // Sets either a solid colour or a linear gradient as the source, with colours converted from
    // linear to sRGB. Non-finite gradient ends become 0, and stop positions are clamped to [0, 1]
    // with NaN going to 0. The pattern can be released at once because the source holds its own
    // reference.
    static void source(cairo_t* cr, BrushRecord const& brush) {
        if (!brush.gradient) {
            cairo_set_source_rgba(cr, toSrgb(brush.color.r), toSrgb(brush.color.g), toSrgb(brush.color.b),
                                  alpha(brush.color.a));
            return;
        }
        cairo_pattern_t* pattern = cairo_pattern_create_linear(
            finite(brush.start.x) ? c(brush.start.x) : 0, finite(brush.start.y) ? c(brush.start.y) : 0,
            finite(brush.end.x) ? c(brush.end.x) : 0, finite(brush.end.y) ? c(brush.end.y) : 0);
        for (auto const& stop : brush.stops) {
            double position = finite(stop.position) ? std::clamp(double(stop.position), 0.0, 1.0) : 0.0;
            cairo_pattern_add_color_stop_rgba(pattern, position, toSrgb(stop.color.r), toSrgb(stop.color.g),
                                              toSrgb(stop.color.b), alpha(stop.color.a));
        }
        cairo_set_source(cr, pattern);
        cairo_pattern_destroy(pattern);
    }

    // A non-finite or non-positive width discards the path instead of stroking it. Cairo's save
    // and restore do not reset the path, so a path left here would join the next call's path.
    static void stroke(cairo_t* cr, float width) {
        if (!finite(width) || !(width > 0.0f)) {
            cairo_new_path(cr);
            return;
        }
        cairo_set_line_width(cr, std::min(double(width), kMaxCoordinate));
        cairo_stroke(cr);
    }

    void draw(cairo_t* cr, DrawCall const& call) {
        switch (call.op) {
            case DrawOp::FillRectangle:
            case DrawOp::DrawRectangle:
                if (!finite(call.rect.left, call.rect.top, call.rect.right, call.rect.bottom)) return;
                source(cr, call.brush);
                rectangle(cr, call.rect);
                if (call.op == DrawOp::FillRectangle) cairo_fill(cr); else stroke(cr, call.strokeWidth);
                return;
            case DrawOp::FillRoundedRectangle:
            case DrawOp::DrawRoundedRectangle:
                if (!roundedPath(cr, call.rounded)) return;
                source(cr, call.brush);
                if (call.op == DrawOp::FillRoundedRectangle) cairo_fill(cr); else stroke(cr, call.strokeWidth);
                return;
            case DrawOp::FillEllipse:
            case DrawOp::DrawEllipse:
                if (!ellipsePath(cr, call.ellipse)) return;
                source(cr, call.brush);
                if (call.op == DrawOp::FillEllipse) cairo_fill(cr); else stroke(cr, call.strokeWidth);
                return;
            case DrawOp::DrawLine:
            case DrawOp::DrawLines:
                if (!pointsPath(cr, call.points, false)) return;
                source(cr, call.brush);
                // Square caps extend each end of the line by half the stroke width.
                cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
                stroke(cr, call.strokeWidth);
                return;
            case DrawOp::FillPolygon:
                if (!pointsPath(cr, call.points, true)) return;
                source(cr, call.brush);
                cairo_fill(cr);
                return;
            case DrawOp::FillGeometry:
            // Each figure is its start point followed by its points, and all figures go into one
            // path that is drawn once. A fill takes only figures marked filled and always closes
            // them. A stroke closes only figures whose end is closed.
            case DrawOp::DrawGeometry: {
                bool any = false;
                for (auto const& figure : call.figures) {
                    std::vector<GmpiDrawing::Point> points{figure.start};
                    points.insert(points.end(), figure.points.begin(), figure.points.end());
                    bool const fill = call.op == DrawOp::FillGeometry;
                    if (fill && figure.begin != int32_t(GmpiDrawing::FigureBegin::Filled)) continue;
                    // pointsPath is evaluated before the || so that later figures are still added
                    // once any is already true.
                    any = pointsPath(cr, points, fill || figure.end == int32_t(GmpiDrawing::FigureEnd::Closed)) || any;
                }
                // Nothing is drawn when no figure produced a path.
                if (!any) return;
                source(cr, call.brush);
                if (call.op == DrawOp::FillGeometry) cairo_fill(cr); else stroke(cr, call.strokeWidth);
                return;
            }
            case DrawOp::DrawText: text(cr, call); return;
            case DrawOp::DrawBitmap: bitmap(cr, call); return;
            // Because of SOURCE, Clear replaces every pixel inside the current clips with the
            // colour, alpha included. The restore after draw brings OVER back.
            case DrawOp::Clear:
                cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
                cairo_set_source_rgba(cr, toSrgb(call.color.r), toSrgb(call.color.g), toSrgb(call.color.b),
                                      alpha(call.color.a));
                cairo_paint(cr);
                return;
            case DrawOp::PushClip:
            case DrawOp::PopClip:
            // Clip pushes and pops are handled in render, and CreateTarget draws nothing here.
            case DrawOp::CreateTarget: return;
        }
    }

    // Lays the text out itself, and a style other than 0 is drawn italic. A weight of 600 or more
    // is drawn bold, and the font size is capped at 1000.
    static void text(cairo_t* cr, DrawCall const& call) {
        GmpiDrawing::Rect const& box = call.rect;
        float const size = call.format.size;
        if (!finite(box.left, box.top, box.right, box.bottom, size) || !(size > 0.0f) || call.text.empty()) return;
        if (call.options & int32_t(GmpiDrawing::DrawTextOptions::Clip)) {
            rectangle(cr, box);
            cairo_clip(cr);
        }
        cairo_select_font_face(cr, call.format.family.c_str(),
                               call.format.style != 0 ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                               call.format.weight >= 600 ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr, std::min(double(size), 1000.0));
        source(cr, call.brush);
        double const width = c(box.right) - c(box.left);
        auto advance = [&](std::string const& s) {
            cairo_text_extents_t e;
            cairo_text_extents(cr, s.c_str(), &e);
            return e.x_advance;
        };
        // Lines: paragraphs split at line feeds, words wrapped to the box when the format wraps.
        std::vector<std::string> lines;
        std::istringstream paragraphs(call.text);
        std::string paragraph;
        // Each line feed starts a paragraph, and without wrapping each paragraph is one line
        // whatever its width.
        while (std::getline(paragraphs, paragraph)) {
            if (call.format.wordWrapping != int32_t(GmpiDrawing::WordWrapping::Wrap)) {
                lines.push_back(paragraph);
                continue;
            }
            std::istringstream words(paragraph);
            std::string word, line;
            // Reading words with >> collapses runs of spaces between words.
            while (words >> word) {
                std::string candidate = line.empty() ? word : line + " " + word;
                // A word moves to a new line only when the current line already holds something,
                // so a single word wider than the box stays on its own line instead of leaving an
                // empty line.
                if (!line.empty() && advance(candidate) > width) {
                    lines.push_back(line);
                    line = word;
                } else {
                    line = candidate;
                }
            }
            // An empty paragraph still adds an empty line, keeping the spacing of repeated line
            // feeds.
            lines.push_back(line);
        }
        cairo_font_extents_t font;
        cairo_font_extents(cr, &font);
        double const total = font.height * double(lines.size());
        double y = c(box.top) + font.ascent;
        // The block of lines is placed by font height. With Far, a box bottom at 100 and two lines
        // of height 20 put the first baseline at 60 plus the ascent. With Center, a box from 0 to
        // 100 starts at 30 plus the ascent.
        if (call.format.paragraphAlignment == int32_t(GmpiDrawing::ParagraphAlignment::Far))
            y = c(box.bottom) - total + font.ascent;
        if (call.format.paragraphAlignment == int32_t(GmpiDrawing::ParagraphAlignment::Center))
            y = c(box.top) + (c(box.bottom) - c(box.top) - total) / 2 + font.ascent;
        // Each line is aligned by its own advance within the box width.
        for (std::string const& line : lines) {
            double const a = advance(line);
            double x = c(box.left);
            if (call.format.textAlignment == int32_t(GmpiDrawing::TextAlignment::Trailing)) x = c(box.right) - a;
            if (call.format.textAlignment == int32_t(GmpiDrawing::TextAlignment::Center)) x = c(box.left) + (width - a) / 2;
            cairo_move_to(cr, x, y);
            cairo_show_text(cr, line.c_str());
            y += font.height;
        }
    }

    // A nested recording is rendered afresh, on a transparent background, by a Painter one level
    // deeper, and nothing is drawn beyond 8 levels. A file is loaded from PNG once per path, and a
    // failed load is cached as null so it is not tried again.
    cairo_surface_t* image(vok::host::BitmapRecord const& bitmap) {
        if (bitmap.target) {
            if (depth_ >= kMaxNesting) return nullptr;
            Painter nested(depth_ + 1);
            auto* surface = nested.render(*bitmap.target, sideOf(bitmap.target->size.width),
                                          sideOf(bitmap.target->size.height), 0);
            targets_.emplace_back(surface, &cairo_surface_destroy);
            return surface;
        }
        auto it = images_.find(bitmap.path);
        if (it != images_.end()) return it->second;
        cairo_surface_t* surface = cairo_image_surface_create_from_png(bitmap.path.c_str());
        if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(surface);
            surface = nullptr;
        }
        images_[bitmap.path] = surface;
        return surface;
    }

    // Maps the source rectangle onto the destination by clipping to the destination, translating
    // to its corner and scaling by dw/sw and dh/sh. For example, a source from 0 to 50 drawn into
    // 100 to 200 is scaled by 2 and shifted by 100. Empty or inverted rectangles draw nothing. An
    // interpolation of 0 selects nearest-neighbour filtering and any other value bilinear, and
    // opacity is clamped to [0, 1].
    void bitmap(cairo_t* cr, DrawCall const& call) {
        GmpiDrawing::Rect const& d = call.rect;
        GmpiDrawing::Rect const& s = call.source;
        if (!finite(d.left, d.top, d.right, d.bottom, s.left, s.top, s.right, s.bottom, call.opacity)) return;
        double const sw = c(s.right) - c(s.left), sh = c(s.bottom) - c(s.top);
        double const dw = c(d.right) - c(d.left), dh = c(d.bottom) - c(d.top);
        if (!(sw > 0 && sh > 0 && dw > 0 && dh > 0)) return;
        cairo_surface_t* surface = image(call.bitmap);
        if (surface == nullptr) return;
        rectangle(cr, d);
        cairo_clip(cr);
        cairo_translate(cr, c(d.left), c(d.top));
        cairo_scale(cr, dw / sw, dh / sh);
        cairo_set_source_surface(cr, surface, -c(s.left), -c(s.top));
        cairo_pattern_set_filter(cairo_get_source(cr), call.interpolation == 0 ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_BILINEAR);
        cairo_paint_with_alpha(cr, std::clamp(double(call.opacity), 0.0, 1.0));
    }

    int depth_;
    std::map<std::string, cairo_surface_t*> images_;
    std::vector<std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)>> targets_;
};

}  // namespace

// Copies each row using Cairo's stride, which can exceed width * 4, and reads each pixel as a
// native-endian ARGB32 word.
Image Render(Recording const& recording, uint32_t background) {
    int const width = sideOf(recording.size.width);
    int const height = sideOf(recording.size.height);
    Painter painter(0);
    cairo_surface_t* surface = painter.render(recording, width, height, background);
    Image image{width, height, std::vector<uint32_t>(size_t(width) * size_t(height))};
    unsigned char const* data = cairo_image_surface_get_data(surface);
    int const stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height; ++y) {
        auto const* row = reinterpret_cast<uint32_t const*>(data + size_t(y) * size_t(stride));
        for (int x = 0; x < width; ++x) {
            uint32_t p = row[x];
            uint32_t a = p >> 24;
            // Cairo stores colour premultiplied, so each channel is divided by alpha with rounding
            // and capped at 255. For example, alpha 128 with a stored red of 64 gives (64 * 255 +
            // 64) / 128 = 128. A fully transparent pixel becomes 0.
            auto un = [a](uint32_t v) { return a == 0 ? 0u : std::min(255u, (v * 255 + a / 2) / a); };
            image.pixels[size_t(y) * size_t(width) + size_t(x)] =
                a << 24 | un((p >> 16) & 0xFF) << 16 | un((p >> 8) & 0xFF) << 8 | un(p & 0xFF);
        }
    }
    cairo_surface_destroy(surface);
    return image;
}

// Paints the same surface as Render, but Cairo's PNG writer does the conversion instead of the
// loop. Answers false when the write fails.
bool WritePng(Recording const& recording, std::string const& path, uint32_t background) {
    int const width = sideOf(recording.size.width);
    int const height = sideOf(recording.size.height);
    Painter painter(0);
    cairo_surface_t* surface = painter.render(recording, width, height, background);
    bool const ok = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return ok;
}

}  // namespace vokt
