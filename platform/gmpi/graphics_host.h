// IMpGraphicsHost: the services a graphics part (kind 2) asks of its host — redraw, pointer
// capture, a new measure pass, the platform's text entry box, the Ctrl key — with the entry box
// (IMpPlatformText) and the completion an entry box calls when the user is done.
// Ownership: the part holds one reference to its host (released when the part goes); an entry box
// belongs to whoever holds references to it: a box the part has released never completes, and the
// box holds its completion until it completes or goes. Threading: the user-interface thread, except
// invalidateRect, which any thread may call and which never waits.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

#include "platform/gmpi/drawing_types.h"
#include "platform/gmpi/unknown.h"

namespace gmpi_gui {

using gmpi::ReturnCode;

inline constexpr gmpi::MpGuid MP_IID_GRAPHICS_HOST = gmpi::MakeGuid("gfxH");
inline constexpr gmpi::MpGuid MP_IID_PLATFORM_TEXT = gmpi::MakeGuid("pTxt");
inline constexpr gmpi::MpGuid MP_IID_COMPLETION_CALLBACK = gmpi::MakeGuid("cplC");

// Called once when an entry box closes: result 0 when the user accepted the text.
class ICompletionCallback : public gmpi::IMpUnknown {
public:
    virtual void OnComplete(ReturnCode result) = 0;

protected:
    ~ICompletionCallback() = default;
};

// The platform's text entry box over a rectangle of the part.
class IMpPlatformText : public gmpi::IMpUnknown {
public:
    virtual ReturnCode setText(char const* utf8) = 0;
    // Hands the box's UTF-8 text to an object answering gmpi::IString.
    virtual ReturnCode getText(gmpi::IMpUnknown* returnString) = 0;
    virtual ReturnCode setAlignment(int32_t alignment) = 0;  // 0 leading, 1 trailing, 2 centre
    virtual ReturnCode setTextSize(float size) = 0;
    // Shows the box; when the user is done it calls the handler's ICompletionCallback, once.
    virtual ReturnCode showAsync(gmpi::IMpUnknown* completionHandler) = 0;

protected:
    ~IMpPlatformText() = default;
};

class IMpGraphicsHost : public gmpi::IMpUnknown {
public:
    // Asks for the part to be drawn again (null: the whole part). Any thread; never waits.
    virtual void invalidateRect(GmpiDrawing::Rect const* invalidRect) = 0;
    // Asks for a new measure and arrange pass.
    virtual void invalidateMeasure() = 0;
    // While the part holds the capture every pointer event reaches it, also outside its rectangle.
    virtual ReturnCode setCapture() = 0;
    virtual ReturnCode getCapture(int32_t& isCaptured) = 0;  // nonzero: captured
    virtual ReturnCode releaseCapture() = 0;
    // A new entry box over the rectangle (in the part's coordinates).
    virtual ReturnCode createPlatformTextEdit(GmpiDrawing::Rect const* rect, IMpPlatformText** returnTextEdit) = 0;
    // Whether the Ctrl key is held now (nonzero: held).
    virtual ReturnCode getCtrlKeyState(int32_t& isHeld) = 0;

protected:
    ~IMpGraphicsHost() = default;
};

}  // namespace gmpi_gui

namespace gmpi_gui {

// A completion that runs a function; made with new (one reference, the maker's), handed to
// showAsync, which takes its own.
class CompletionCallback final : public ICompletionCallback {
public:
    template <class Function>
    explicit CompletionCallback(Function function) : function_(std::move(function)) {}

    ReturnCode queryInterface(gmpi::MpGuid const& iid, void** returnInterface) override {
        return gmpi::OfferInterface<ICompletionCallback>(this, MP_IID_COMPLETION_CALLBACK, iid, returnInterface);
    }
    int32_t addRef() override { return refs_.add(); }
    int32_t release() override { return refs_.releaseOwner(this); }
    void OnComplete(ReturnCode result) override {
        if (function_) function_(result);
    }

private:
    gmpi::RefCount refs_;
    std::function<void(ReturnCode)> function_;
};

}  // namespace gmpi_gui
