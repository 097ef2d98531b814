// MIDI keyboard display: the graphics part of the MIDI keyboard module. It draws a piano keyboard
// that fills its rectangle and shows the held notes of its key state (128 bytes, one per MIDI
// note, 0 up and anything else down, as the keyboard's DSP part sends it); pressing, dragging
// across keys and releasing change the key state, which goes out to the DSP part whole. In latch
// mode a click toggles a key, and turning latch off releases every key.
// Geometry (whole pixels, integer divisions): white key width kw = H / 5, nw = min(W / kw, 75)
// white keys from a C (36 + 12 x octave, an octave lower per 7 keys from 55 keys on, never below
// note 0), black keys (2 kw + 1) / 3 wide and (2 H + 1) / 3 high. Drawing rounds W and H; the hit
// test truncates W. Points left of the keys, and any point while kw is below 1 (a keyboard lower
// than 5), hit no key (-1).
#pragma once

#include <array>
#include <cstdint>

#include "modules/types/colorpin.h"
#include "platform/gmpi/drawing.h"
#include "platform/gmpi/gfx_base.h"
#include "platform/gmpi/gui_pins.h"

namespace vok::gfx {

inline constexpr int32_t kKeyStateBytes = 128;  // the key-state blob: byte n is MIDI note n

// The keyboard's layout for a rectangle of W x H whole pixels.
struct KeyboardLayout {
    int64_t width;       // W
    int64_t height;      // H
    int64_t keyWidth;    // kw (0 below a height of 5)
    int64_t whiteKeys;   // nw
    int64_t drawnWidth;  // T = nw x kw
    int64_t startNote;   // s
    int64_t blackWidth;  // bw
    int64_t blackHeight; // bh
};
// The layout from whole-pixel sides (each saturated to 32 bits) and the first note of the octave pin.
KeyboardLayout LayoutKeyboard(int64_t width, int64_t height, int32_t firstNote);

// The note under a point (coordinates from the keyboard's top left corner, rounded to whole
// pixels), or -1: no key, a note outside 0..127, a point left of the keys, or kw below 1.
int32_t KeyAt(KeyboardLayout const& layout, float x, float y);

}  // namespace vok::gfx

class SemMidiKeyboardXPGui final : public gmpi_gui::MpGuiGfxBase {
public:
    enum Pin : int32_t {
        kKeysIn,        // blob: the key state from the DSP part
        kKeysOut,       // blob: the key state to the DSP part
        kOctave,        // int: octave of the first key, -3..4
        kLatch,         // bool: clicks toggle keys
        kWhiteColor,    // colour of the white keys
        kHighKeyColor,  // colour of black keys above note 127
        kPinCount
    };

    SemMidiKeyboardXPGui();

    ReturnCode measure(GmpiDrawing::Size availableSize, GmpiDrawing::Size* returnDesiredSize) override;
    ReturnCode OnRender(GmpiDrawing_API::IMpDeviceContext* drawingContext) override;
    ReturnCode onPointerDown(int32_t flags, GmpiDrawing::Point point) override;
    ReturnCode onPointerMove(int32_t flags, GmpiDrawing::Point point) override;
    ReturnCode onPointerUp(int32_t flags, GmpiDrawing::Point point) override;

    // The key state as shown (for tests).
    std::array<unsigned char, 128> const& keys() const { return keys_; }
    int32_t currentNote() const { return currentNote_; }

private:
    void onDataInChanged();
    void onDataOutChanged() {}
    void onOctaveChanged();
    void onLatchChanged();
    void onColorChanged() { invalidateRect(); }

    void onPlayNote(int32_t note, bool on);
    void sendDataOut();
    int32_t pointToKeyNum(GmpiDrawing::Point point) const;
    bool isDown(int64_t note) const { return note >= 0 && note < vok::gfx::kKeyStateBytes && keys_[size_t(note)] != 0; }

    BlobGuiPin KeysIn;
    BlobGuiPin KeysOut;
    IntGuiPin Octave;
    BoolGuiPin Latch;
    ColorGuiPin WhiteColor;
    ColorGuiPin HighKeyColor;

    bool latched_ = false;
    int32_t currentNote_ = -1;
    int32_t firstNote_ = 0;
    std::array<unsigned char, 128> keys_{};
    float sheen_ = 0.07f;  // alpha of the black keys' gloss
};
