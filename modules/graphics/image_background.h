// Image background: one skin image, drawn whole at its own pixel size from the origin of the
// drawing space (neither scaled to the layout rectangle nor split into frames), with an opacity
// pin 0..10; the control asks for the image's size. Without an image (none named, or a name the
// image cache cannot resolve) it asks for 30 x 30 and draws a placeholder: its layout rectangle
// white with a red cross. A new name asks only for a new measure pass (the host's arrange redraws
// when the size changes).
// Presses set mouse down only inside the area the last render drew: (0, 0, w, h) with an image,
// the layout rectangle without one; before the first render that area is empty.
// Ownership: the control holds one reference to its bitmap; it is an image-cache client while it
// lives. Threading: the user-interface thread.
#pragma once

#include <cstdint>

#include "platform/gmpi/drawing.h"
#include "platform/gmpi/gfx_base.h"
#include "platform/gmpi/gui_pins.h"
#include "platform/gmpi/image_cache.h"

class SemImageBackgroundXP final : public gmpi_gui::MpGuiGfxBase, public ImageCacheClient {
public:
    enum Pin : int32_t {
        kImageFile,     // the skin image's name
        kMenuItems,
        kMenuChoice,
        kMouseDown,
        kVisible,
        kImageOpacity,  // float: opacity x 10
        kPinCount
    };

    // The placeholder's side.
    static constexpr float kPlaceholderSide = 30.0f;

    SemImageBackgroundXP();
    ~SemImageBackgroundXP() override = default;

    ReturnCode populateContextMenu(float x, float y, gmpi::IMpUnknown* contextMenuItemsSink) override;
    ReturnCode onContextMenu(int32_t selection) override;
    ReturnCode measure(GmpiDrawing::Size availableSize, GmpiDrawing::Size* returnDesiredSize) override;
    ReturnCode OnRender(GmpiDrawing_API::IMpDeviceContext* drawingContext) override;
    ReturnCode onPointerDown(int32_t flags, GmpiDrawing::Point point) override;
    ReturnCode onPointerUp(int32_t flags, GmpiDrawing::Point point) override;

    void onImageChanged();
    void onInvalidate() { invalidateRect(); }

    bool hasImage() const { return !image_.isNull(); }

private:
    StringGuiPin ImageFile;
    StringGuiPin MenuItems;
    IntGuiPin MenuChoice;
    BoolGuiPin MouseDown;
    BoolGuiPin Visible;
    FloatGuiPin ImageOpacity;

    GmpiDrawing::Bitmap image_;
    GmpiDrawing::Rect hit_;
    bool pressed_ = false;
};
