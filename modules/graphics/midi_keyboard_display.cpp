/*
 * Shows a piano keyboard sized from the control's height and turns pointer presses into a
 * key-state array that is sent out as a blob. LayoutKeyboard fixes the key sizes and the first
 * note from the rectangle and the octave. KeyAt uses that layout to map a point to a note, and
 * OnRender uses it to draw the white keys, the shadows and then the black keys. keys_ is the
 * shared state: onPlayNote writes it and sends it out, while the KeysIn pin overwrites it without
 * sending. With the latch on, presses toggle keys and releases are ignored; turning the latch off
 * clears every key.
 */
#include "modules/graphics/midi_keyboard_display.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/numeric.h"
#include "modules/graphics/control_conventions.h"

using GmpiDrawing::Color;
using GmpiDrawing::Point;
using GmpiDrawing::Rect;

namespace vok::gfx {

namespace {

// The semitone of each of the seven white keys in an octave that starts at C.
constexpr int32_t kWhiteSemitone[7] = {0, 2, 4, 5, 7, 9, 11};
// Where a black key's hit area lies from the white-key boundary, in sixths of (bw + 2); -1000
// puts it out of reach (no black key before C and F).
constexpr int32_t kBlackOffset[7] = {-1000, -1, 1, -1000, -1, 0, 1};
// The semitone of the black key at each white-key boundary; the entries for C and F are never
// reached, because their offset keeps them out of reach.
constexpr int32_t kBlackSemitone[7] = {0, 1, 3, 0, 6, 8, 10};

int64_t side(int64_t pixels) { return std::clamp<int64_t>(pixels, INT32_MIN, INT32_MAX); }

}  // namespace

// The key width is a fifth of the height, so height 100 gives 20-wide white keys and a width of
// 300 holds 15 of them. Below height 5 there are no keys at all. The count is capped at 75, and
// any width past the last whole key is left undrawn.
KeyboardLayout LayoutKeyboard(int64_t width, int64_t height, int32_t firstNote) {
    KeyboardLayout k{};
    k.width = side(width);
    k.height = side(height);
    k.keyWidth = k.height / 5;
    k.whiteKeys = k.keyWidth >= 1 ? std::min<int64_t>(k.width / k.keyWidth, 75) : 0;
    k.drawnWidth = k.whiteKeys * k.keyWidth;
    k.startNote = firstNote;
    // Wide keyboards shift down by whole octaves: 62 white keys move the start down by 12 * ((62 -
    // 48) / 7) = 24 notes. The result never goes below note 0.
    if (k.whiteKeys >= 55) k.startNote -= 12 * ((k.whiteKeys - 48) / 7);
    k.startNote = std::max<int64_t>(k.startNote, 0);
    // Black keys are two thirds of a white key's width and two thirds of the height, rounded: 13
    // and 67 for height 100.
    k.blackWidth = (2 * k.keyWidth + 1) / 3;
    k.blackHeight = (2 * k.height + 1) / 3;
    return k;
}

// Returns -1 when the point is left of the keyboard, when the layout has no keys, or when the note
// would fall outside 0..127.
int32_t KeyAt(KeyboardLayout const& k, float x, float y) {
    int64_t const kw = k.keyWidth;
    if (kw < 1) return -1;
    int64_t const px = vok::RoundTo<int32_t>(x);
    int64_t const py = vok::RoundTo<int32_t>(y);
    if (px < 0) return -1;
    int64_t const wi = px / kw;
    int64_t octave = wi / 7;
    int64_t semitone = kWhiteSemitone[wi % 7];
    // In the upper part, the nearest white-key boundary is tested for a black key first, because
    // black keys sit over the whites; height / 10 is half a key width, so bi rounds to that
    // boundary. Take height 100 and the point (40, 10). The white key is E and bi = 2. Then edge =
    // trunc(40 - 6.5) = 33 and left = trunc(33 + 15 / 6) = 35. Since 35 < 40 <= 48, the note is
    // the black key at semitone 3.
    if (py <= k.blackHeight) {
        int64_t const bi = (px + k.height / 10) / kw;
        int64_t const m = bi % 7;
        float const edge = std::trunc(float(bi * kw) - 0.5f * float(k.blackWidth));
        float const left = std::trunc(edge + float(k.blackWidth + 2) * float(kBlackOffset[m]) / 6.0f);
        int64_t const bl = vok::TruncateTo<int64_t>(left);
        if (bl < px && px <= bl + k.blackWidth) {
            semitone = kBlackSemitone[m];
            octave = bi / 7;
        }
    }
    // A point right of the drawn keys still maps to a note here; only the 0..127 range can reject
    // it.
    int64_t const note = k.startNote + 12 * octave + semitone;
    return note < 0 || note > 127 ? -1 : int32_t(note);
}

}  // namespace vok::gfx

// KeysIn, Octave and Latch each get their own handler; the two colour pins share one.
SemMidiKeyboardXPGui::SemMidiKeyboardXPGui() {
    initializePin(kKeysIn, KeysIn, &SemMidiKeyboardXPGui::onDataInChanged);
    initializePin(kKeysOut, KeysOut, &SemMidiKeyboardXPGui::onDataOutChanged);
    initializePin(kOctave, Octave, &SemMidiKeyboardXPGui::onOctaveChanged);
    initializePin(kLatch, Latch, &SemMidiKeyboardXPGui::onLatchChanged);
    initializePin(kWhiteColor, WhiteColor, &SemMidiKeyboardXPGui::onColorChanged);
    initializePin(kHighKeyColor, HighKeyColor, &SemMidiKeyboardXPGui::onColorChanged);
}

void SemMidiKeyboardXPGui::onDataInChanged() {
    MpBlob const& blob = KeysIn.getValue();
    // A blob of any other size is ignored, and the current keys stay as they are.
    if (blob.getSize() != vok::gfx::kKeyStateBytes) return;
    // The incoming state replaces the keys without being sent back out.
    std::copy(blob.getData(), blob.getData() + vok::gfx::kKeyStateBytes, keys_.begin());
    invalidateRect();
}

void SemMidiKeyboardXPGui::onOctaveChanged() {
    // The octave is clamped to -3..4, so the first note is a C between 0 and 84; octave 0 gives
    // 36.
    firstNote_ = 36 + 12 * std::clamp<int32_t>(Octave, -3, 4);
    invalidateRect();
}

void SemMidiKeyboardXPGui::onLatchChanged() {
    // Turning the latch off releases every key; the output and the redraw happen only if some key
    // was held.
    if (latched_ && !Latch) {
        bool const anyHeld = std::any_of(keys_.begin(), keys_.end(), [](unsigned char b) { return b != 0; });
        keys_.fill(0);
        latched_ = false;
        if (anyHeld) {
            sendDataOut();
            invalidateRect();
        }
        return;
    }
    latched_ = Latch;
}

void SemMidiKeyboardXPGui::onPlayNote(int32_t note, bool on) {
    // Out-of-range notes, including the -1 that KeyAt returns off the keys, are dropped before
    // currentNote_ changes.
    if (note < 0 || note >= vok::gfx::kKeyStateBytes) return;
    unsigned char& key = keys_[size_t(note)];
    if (on) {
        currentNote_ = note;
        // With the latch on, a press toggles the key; without it, a press sets the key.
        key = Latch ? (key != 0 ? 0 : 1) : 1;
    } else {
        // Releases are ignored under the latch, so a latched key stays down until it is pressed
        // again.
        if (Latch) return;
        key = 0;
    }
    // Every accepted press or release sends the whole state, even when the byte did not change.
    sendDataOut();
    invalidateRect();
}

void SemMidiKeyboardXPGui::sendDataOut() { KeysOut = MpBlob(vok::gfx::kKeyStateBytes, keys_.data()); }

int32_t SemMidiKeyboardXPGui::pointToKeyNum(Point point) const {
    Rect const r = getRect();
    // The width is truncated and the height rounded here, while OnRender rounds both.
    auto const layout = vok::gfx::LayoutKeyboard(vok::TruncateTo<int32_t>(r.getWidth()),
                                                 vok::RoundTo<int32_t>(r.getHeight()), firstNote_);
    return vok::gfx::KeyAt(layout, point.x, point.y);
}

gmpi::ReturnCode SemMidiKeyboardXPGui::measure(GmpiDrawing::Size availableSize, GmpiDrawing::Size* returnDesiredSize) {
    if (returnDesiredSize == nullptr) return gmpi::MP_FAIL;
    // Each side asks for at least 15, so an offer of 10 x 200 returns 15 x 200.
    auto atLeast15 = [](float v) { return v >= 15.0f ? v : 15.0f; };
    *returnDesiredSize = GmpiDrawing::Size(atLeast15(availableSize.width), atLeast15(availableSize.height));
    return gmpi::MP_OK;
}

gmpi::ReturnCode SemMidiKeyboardXPGui::onPointerDown(int32_t flags, Point point) {
    if ((flags & gmpi_gui::kPointerFirstButton) == 0) return gmpi::MP_UNHANDLED;
    // Capture keeps the moves and the release coming to this control while the button is held.
    setCapture();
    onPlayNote(pointToKeyNum(point), true);
    return gmpi::MP_OK;
}

gmpi::ReturnCode SemMidiKeyboardXPGui::onPointerMove(int32_t, Point point) {
    if (!getCapture()) return gmpi::MP_UNHANDLED;
    int32_t const key = pointToKeyNum(point);
    // Moves within one key send nothing.
    if (key == currentNote_) return gmpi::MP_OK;
    int32_t const previous = currentNote_;
    onPlayNote(key, true);  // the new key sounds before the old one is released
    if (previous >= 0) onPlayNote(previous, false);
    return gmpi::MP_OK;
}

gmpi::ReturnCode SemMidiKeyboardXPGui::onPointerUp(int32_t, Point) {
    if (!getCapture()) return gmpi::MP_UNHANDLED;
    releaseCapture();
    // Releases the last note played and then clears currentNote_.
    onPlayNote(currentNote_, false);
    currentNote_ = -1;
    return gmpi::MP_OK;
}

gmpi::ReturnCode SemMidiKeyboardXPGui::OnRender(GmpiDrawing_API::IMpDeviceContext* drawingContext) {
    Rect const r = getRect();
    int64_t const H = vok::RoundTo<int32_t>(r.getHeight());
    int64_t const W = vok::RoundTo<int32_t>(r.getWidth());
    // Nothing is drawn when either side is below 8 pixels.
    if (H < 8 || W < 8) return gmpi::MP_OK;
    auto const k = vok::gfx::LayoutKeyboard(W, H, firstNote_);
    int64_t const kw = k.keyWidth;
    int64_t const bw = k.blackWidth;
    int64_t const bh = k.blackHeight;
    auto f = [](int64_t v) { return float(v); };

    struct WhiteKey {
        int64_t x;
        int64_t note;
    };
    struct BlackKey {
        int64_t x;   // the white-key edge it straddles
        int64_t bx;  // its left edge
        int64_t note;
    };
    std::vector<WhiteKey> whites;
    std::vector<BlackKey> blacks;
    // The counters step from a C. This holds for the first notes that onOctaveChanged sets,
    // because LayoutKeyboard only shifts them by whole octaves.
    int64_t white = k.startNote;
    int64_t black = k.startNote + 1;
    for (int64_t i = 0; i * kw < k.drawnWidth; ++i) {
        int64_t const x = i * kw;
        whites.push_back({x, white});
        // White notes step by 1 after E and B and by 2 elsewhere.
        white += (white % 12 == 4 || white % 12 == 11) ? 1 : 2;
        int64_t const m = i % 7;
        // No black key sits on the boundary before C or before F.
        if (m == 0 || m == 3) continue;
        int64_t const step = (bw + 2) / 6;
        // These pixel offsets match the hit table: a sixth of bw + 2 to the left for C# and F#,
        // none for G#, and to the right for D# and A#. H / 15 is about half a black key, which
        // centres the key on the boundary.
        int64_t const d = (m == 1 || m == 4) ? -step : (m == 5 ? 0 : step);
        blacks.push_back({x, x - H / 15 + d, black});
        // Black notes step by 3 after D# and A#, skipping the white pairs E-F and B-C, and by 2
        // elsewhere.
        black += (black % 12 == 3 || black % 12 == 10) ? 3 : 2;
    }

    GmpiDrawing::Graphics g(drawingContext);
    Color const face = vok::gfx::DrawingColor(WhiteColor);
    // sheen_ sets the gloss alpha; the bevel is 0.1 stronger and the lower fade 0.1 weaker, never
    // below 0.
    float const gloss = sheen_;
    float const bevelAlpha = sheen_ + 0.1f;
    float const fade = std::max(sheen_ - 0.1f, 0.0f);
    // About a third of the height, rounded: 33 for H = 100.
    int64_t const third = (2 * H + 1) / 6;
    auto faceBrush = g.CreateSolidColorBrush(face);
    auto shadowBrush = g.CreateSolidColorBrush(Color(0.0f, 0.0f, 0.0f, 0.3f));
    auto highlightBrush = g.CreateSolidColorBrush(Color(1.0f, 1.0f, 1.0f, 0.6f));
    auto separatorBrush = g.CreateSolidColorBrush(Color(0.112f, 0.112f, 0.112f, 1.0f));
    auto blackBrush = g.CreateSolidColorBrush(Color::FromArgb(0xFF000000u));
    auto highKeyBrush = g.CreateSolidColorBrush(vok::gfx::DrawingColor(HighKeyColor));
    auto topBrush = g.CreateLinearGradientBrush(Color::FromArgb(0xFF708090u), face, Point(0.0f, -1.0f),
                                                Point(0.0f, f(H / 16)));
    auto whiteDownBrush = g.CreateLinearGradientBrush(Color(0.0f, 0.0f, 0.0f, 0.1f), face, Point(0.0f, f(H)),
                                                      Point(0.0f, 0.5f * f(H)));
    auto blackDownBrush = g.CreateLinearGradientBrush(Color(0.8f, 0.8f, 0.8f, gloss), Color(0.0f, 0.0f, 0.0f, fade),
                                                      Point(0.0f, f(H)), Point(0.0f, f(third)));
    auto blackUpBrush = g.CreateLinearGradientBrush(Color(0.0f, 0.0f, 0.0f, gloss), Color(0.8f, 0.8f, 0.8f, gloss),
                                                    Point(0.0f, f(H)), Point(0.0f, 0.5f * f(H)));

    // The white faces and the shaded strip along the top.
    g.FillRectangle(Rect(0.0f, 0.0f, f(k.drawnWidth), f(H)), faceBrush);
    // The strip's height, H / 16 - 1, matches the end point of the top gradient.
    g.FillRectangle(Rect(0.0f, 0.0f, f(k.drawnWidth), f(H / 16 - 1)), topBrush);

    // White keys: darkened above note 127, pressed with a shadow on the left, or a highlight.
    bool leftDown = false;
    for (size_t i = 0; i < whites.size(); ++i) {
        int64_t const x = whites[i].x;
        int64_t const n = whites[i].note;
        // White notes above 127 are shaded over the whole key, as keys the pointer cannot play.
        if (n > 127) {
            g.FillRectangle(Rect(f(x), 0.0f, f(x + kw), f(H)), shadowBrush);
        } else if (isDown(n)) {
            // The pressed gradient covers the lower half and runs below the control's bottom edge.
            g.FillRectangle(Rect(f(x), f(H / 2 + 1), f(x + kw), f(H + H / 2 + 1)), whiteDownBrush);
            // The left shadow is drawn only when the white key to the left is up, so a run of
            // pressed keys is shaded only at its left end.
            if (!leftDown) {
                Point const shadow[] = {Point(f(x + 1), 0.0f), Point(f(x), f(H)), Point(f(x + H / 20), f(H)),
                                        Point(f(x + H / 40), 0.0f)};
                g.FillPolygon(shadow, 4, shadowBrush);
            }
        } else {
            g.DrawLine(Point(f(x + 1), f(H / 16)), Point(f(x + 1), f(H)), highlightBrush, 1.0f);
        }
        leftDown = isDown(n);  // notes above 127 have no byte: up
    }

    // The shadows the black keys cast on the white keys beside them.
    int64_t const a = H / 30;
    int64_t const b = H / 120;
    for (BlackKey const& key : blacks) {
        int64_t const n = key.note;
        if (n > 127) continue;
        int64_t const x = key.x;
        int64_t const bx = key.bx;
        bool const down = isDown(n);
        // The left shadow's reach depends on this key and the white key to its left. Up with the
        // left key up gives a, and up with the left key down gives 2a. Down with the left key down
        // gives a, and down with the left key up gives b. For H = 120, a = 4 and b = 1. The reach
        // is capped at the gap between the black key's left edge and the boundary.
        int64_t reachL = (down ? (isDown(n - 1) ? a : b) : a) + (!down && isDown(n - 1) ? a : 0);
        reachL = std::min(reachL, x - bx);
        Point const left[] = {Point(f(bx), f(bh - 1)), Point(f(bx + reachL), f(bh + reachL)),
                              Point(f(x), f(bh + reachL)), Point(f(x), f(bh - 1))};
        g.FillPolygon(left, 4, shadowBrush);
        // The right shadow follows the same rule with the white key to the right, and its reach is
        // not capped.
        int64_t const reachR = (down ? (isDown(n + 1) ? a : b) : a) + (!down && isDown(n + 1) ? a : 0);
        Point const right[] = {Point(f(x), f(bh - 1)),
                               Point(f(x), f(bh + reachR)),
                               Point(f(bx + bw + reachR), f(bh + reachR)),
                               Point(f(bx + 5 * bw / 4 + (reachR + a) / 2), f(third + a)),
                               Point(f(bx + bw + a), 0.0f),
                               Point(f(bx), 0.0f)};
        g.FillPolygon(right, 6, shadowBrush);
    }

    // The separators are drawn after the shadows so that they stay on top.
    for (WhiteKey const& key : whites) g.DrawLine(Point(f(key.x), 0.0f), Point(f(key.x), f(H)), separatorBrush, 1.0f);

    // Black keys: body, gloss and the bevel on the left.
    int64_t const q = (bw + 2) / 4;
    // q is about a quarter of the black key's width plus 2, and rr two thirds of q; together they
    // place the gloss and the bevel.
    int64_t const rr = (2 * q) / 3;
    for (BlackKey const& key : blacks) {
        int64_t const bx = key.bx;
        Rect const body(f(bx), -1.0f, f(bx + bw), f(bh));
        // Black notes above 127 are filled with the high-key colour instead of black and get no
        // gloss.
        if (key.note > 127) {
            g.FillRectangle(body, highKeyBrush);
            continue;
        }
        g.FillRectangle(body, blackBrush);
        g.DrawRectangle(body, blackBrush, 1.0f);
        bool const down = isDown(key.note);
        int64_t u, v, w;
        // A pressed key's gloss sits lower, and its bevel reaches further down, than on a key that
        // is up.
        if (down) {
            g.FillRectangle(Rect(f(bx + q), f(third), f(bx + bw - 2), f(bh - (4 * q) / 3)), blackDownBrush);
            u = q;
            v = bx + (bw + 2) / 8;
            w = bh - (4 * q) / 3;
        } else {
            g.FillRectangle(Rect(f(bx + q), f(rr), f(bx + bw - 2), f(third)), blackUpBrush);
            u = rr;
            v = bx + q;
            w = bh - 2 * q;
        }
        // The bevel brush is made for each key, because its gradient runs across that key's own
        // left q pixels.
        auto bevelBrush = g.CreateLinearGradientBrush(Color(0.0f, 0.0f, 0.0f, bevelAlpha),
                                                      Color(0.8f, 0.8f, 0.8f, bevelAlpha), Point(f(bx), 0.0f),
                                                      Point(f(bx + q), 0.0f));
        Point const bevel[] = {Point(f(bx + 1), 0.0f), Point(f(bx + q), f(u)), Point(f(v), f(w)),
                               Point(f(bx + 1), f(bh))};
        g.FillPolygon(bevel, 4, bevelBrush);
    }
    return gmpi::MP_OK;
}
