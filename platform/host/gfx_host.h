// GfxHost: drives one graphics part (kind 2) as a host would, for tests. It is the part's
// user-interface host and graphics host in one object. It delivers pins (per voice, with the echo
// and joins of GuiPinDelivery, shared with GuiHost), measures the part and arranges it at
// (0, 0, W, H) — render and pointer coordinates are the part's own — renders it into a
// RecordingGraphics context and hands the Recording back, delivers pointer events with real
// capture (while the part holds the capture every event reaches it, also outside its rectangle;
// without it only events inside reach it), opens context menus (with or without a sink) and asks
// for tooltips, reports the Ctrl key the test sets, keeps the entry boxes the part opens until the
// test completes them, resolves skin images and other resources through its resolver, and counts
// redraw and measure requests.
// Protocol errors (protocol_errors.h), reported when the host goes unless the test expects them:
// what GuiPinDelivery checks, a clip left pushed after OnRender, misuse of the drawing layer, and
// misuse of the host (rendering a part it could not make, completing an entry box none is open).
// Pin sends, redraws and measure requests are accepted during a render.
// Entry boxes: only a box that was shown and that the part still holds can complete, once; a box
// the part released or replaced never completes, and deleting the part (destroy, or the host's
// end) drops every pending completion.
// Ownership: the host holds the part's reference and releases it at destruction.
// Threading: one thread (the part's user-interface thread), except invalidateRect, which any
// thread may call while the host lives.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gmpi/graphics_host.h"
#include "platform/gmpi/graphics_plugin.h"
#include "platform/host/gui_host.h"
#include "platform/host/host_services.h"
#include "platform/host/protocol_errors.h"
#include "platform/host/recording_graphics.h"

namespace vok::host {

struct GfxHostOptions {
    int32_t pinCount = -1;         // what the pin-count query reports; -1: the pins the part declares
    bool echo = false;             // report every transmitted value straight back to the part
    Resolver resolver{};           // file names and resources (skin images); null: names resolve to themselves
    bool failTextFormats = false;  // every text format fails to be made (also settable later)
    bool keepDrawCalls = true;     // false: renders count their calls (Recording::made) but keep none
};

struct MenuEntry {
    std::string text;  // UTF-8
    int32_t id;
    int32_t flags;
    friend bool operator==(MenuEntry const&, MenuEntry const&) = default;
};

struct MenuAnswer {
    gmpi::ReturnCode code;
    std::vector<MenuEntry> items;
};

struct ToolTipAnswer {
    gmpi::ReturnCode code;
    std::string text;  // UTF-8; empty when none was given
};

struct EntryBox {
    GmpiDrawing::Rect rect;
    int32_t alignment = 0;
    float textSize = 0.0f;
    std::string text;    // UTF-8
    bool shown = false;
    bool held = false;   // the part still holds it
    bool completed = false;
};

struct ResourceRequest {
    std::string name;  // UTF-8
    std::string type;
};

class GfxHost final : public ProtocolErrors, public gmpi::IMpUserInterfaceHost, public gmpi_gui::IMpGraphicsHost {
public:
    // Creates the part by identifier (kind 2) through the factory entry.
    GfxHost(FactoryEntry factory, std::wstring_view id, GfxHostOptions options = {});
    // Drives a part made elsewhere, taking over its one reference.
    explicit GfxHost(gmpi::IMpUnknown* part, GfxHostOptions options = {});
    ~GfxHost();
    GfxHost(GfxHost const&) = delete;
    GfxHost& operator=(GfxHost const&) = delete;

    bool ok() const { return gfx_ != nullptr; }
    gmpi::IMpUnknown* part() const { return part_; }
    template <class Module>
    Module* module() const { return dynamic_cast<Module*>(part_); }

    // Pins, as GuiHost.
    template <typename T>
    gmpi::ReturnCode set(int32_t pin, T const& value, int32_t voice = 0) {
        return pins_.deliver(pin, voice, EncodeValue(value));
    }
    gmpi::ReturnCode set(int32_t pin, wchar_t const* text, int32_t voice = 0) { return set(pin, std::wstring(text), voice); }
    gmpi::ReturnCode setRaw(int32_t pin, Bytes bytes, int32_t voice = 0) { return pins_.deliver(pin, voice, std::move(bytes)); }
    gmpi::ReturnCode initialize();
    std::vector<Transmit> const& transmits() const { return pins_.transmits(); }
    std::vector<Transmit> transmits(int32_t pin) const { return pins_.transmits(pin); }
    void clearTransmits() { pins_.clearTransmits(); }
    template <typename T>
    std::vector<T> transmitted(int32_t pin) const {
        std::vector<T> decoded;
        for (Transmit const& t : transmits(pin))
            if (auto value = DecodeValue<T>(t.bytes)) decoded.push_back(std::move(*value));
        return decoded;
    }
    template <typename T>
    T value(int32_t pin) const {
        Bytes const* bytes = pins_.value(pin);
        if (bytes == nullptr) return gmpi::PinTraits<T>::zero();
        return DecodeValue<T>(*bytes).value_or(gmpi::PinTraits<T>::zero());
    }
    GuiPinDelivery& pins() { return pins_; }

    // Layout: what the part asks for within the available size; then its rectangle (0, 0, W, H).
    GmpiDrawing::Size measure(float availableWidth, float availableHeight);
    void arrange(float width, float height);
    GmpiDrawing::Rect rect() const { return rect_; }

    // One OnRender into a fresh recording context of the arranged size.
    Recording render();
    void setFailTextFormats(bool fail) { settings_->failTextFormats = fail; }

    // Pointer events in the part's coordinates; the part's answer, or -1 when the event does not
    // reach it (outside its rectangle without capture).
    gmpi::ReturnCode press(float x, float y, int32_t flags = gmpi_gui::kPointerFirstButton);
    gmpi::ReturnCode move(float x, float y, int32_t flags = gmpi_gui::kPointerFirstButton);
    gmpi::ReturnCode release(float x, float y, int32_t flags = gmpi_gui::kPointerFirstButton);
    bool captured() const { return captured_; }

    // The context menu at a point: with a sink (the entries the part added), or with an object
    // that offers none. Then the user's choice.
    MenuAnswer menu(float x, float y);
    MenuAnswer menuWithoutSink(float x, float y);
    gmpi::ReturnCode choose(int32_t id);
    // The tooltip at a point: with a text-return object, or with one that offers none.
    ToolTipAnswer toolTip(float x, float y);
    ToolTipAnswer toolTipWithoutReturn(float x, float y);

    void setCtrl(bool held) { ctrl_ = held; }

    // Entry boxes the part opened, oldest first, and the user finishing the newest one that can
    // complete (shown, still held by the part, not completed): its text becomes utf8Text, then its
    // completion runs with the result (0 accepted). False when there is none (a protocol error).
    std::vector<EntryBox> entryBoxes() const;
    bool completeEntry(int32_t result, std::string const& utf8Text = {});

    // Requests so far.
    int64_t redraws() const { return redraws_.load(); }
    int64_t measureRequests() const { return measureRequests_; }
    std::vector<ResourceRequest> const& resourceRequests() const { return resources_; }

    // Deletes the part now (as a host does when the module is removed).
    void destroy();

    // IMpUnknown
    gmpi::ReturnCode queryInterface(gmpi::MpGuid const& iid, void** returnInterface) override;
    int32_t addRef() override { return ++refs_; }
    int32_t release() override { return --refs_; }
    // IMpUserInterfaceHost
    gmpi::ReturnCode pinTransmit(int32_t pinIndex, int32_t size, void const* data, int32_t voice) override;
    gmpi::ReturnCode getPinCount(int32_t& count) override;
    gmpi::ReturnCode resolveFilename(wchar_t const* shortName, int32_t maxChars, wchar_t* returnFullName) override;
    gmpi::ReturnCode resolveResource(char const* resourceName, char const* resourceType, int32_t maxBytes,
                                     char* returnPath) override;
    // IMpGraphicsHost
    void invalidateRect(GmpiDrawing::Rect const* invalidRect) override;
    void invalidateMeasure() override;
    gmpi::ReturnCode setCapture() override;
    gmpi::ReturnCode getCapture(int32_t& isCaptured) override;
    gmpi::ReturnCode releaseCapture() override;
    gmpi::ReturnCode createPlatformTextEdit(GmpiDrawing::Rect const* rect,
                                            gmpi_gui::IMpPlatformText** returnTextEdit) override;
    gmpi::ReturnCode getCtrlKeyState(int32_t& isHeld) override;

private:
    class TextEdit;
    void adopt(gmpi::IMpUnknown* part);
    bool reaches(float x, float y) const;
    MenuAnswer openMenu(float x, float y, bool withSink);
    ToolTipAnswer askToolTip(float x, float y, bool withReturn);
    void dropEntryBoxes();

    GfxHostOptions options_;
    std::string label_ = "GfxHost";
    std::atomic<int32_t> refs_{1};
    gmpi::IMpUnknown* part_ = nullptr;
    gmpi_gui::IMpGraphics* gfx_ = nullptr;
    GuiPinDelivery pins_;
    std::shared_ptr<RecordingSettings> settings_;
    GmpiDrawing::Rect rect_;
    bool captured_ = false;
    bool ctrl_ = false;
    std::atomic<int64_t> redraws_{0};
    int64_t measureRequests_ = 0;
    std::vector<ResourceRequest> resources_;
    std::vector<TextEdit*> entryBoxes_;  // one reference each
};

// Joins a pin of one host's part to a pin of another's (GuiHost or GfxHost): what either part
// transmits on its pin is delivered to the other's.
template <class A, class B>
void Join(A& a, int32_t pinA, B& b, int32_t pinB) {
    GuiPinDelivery::Join(a.pins(), pinA, b.pins(), pinB);
}

}  // namespace vok::host
