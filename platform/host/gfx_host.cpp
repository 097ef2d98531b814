/*
 * Implements the host side of the graphics protocol for one part. Construction makes or adopts the
 * part, queries its graphics interface and hands this object over as its host. Every later call
 * (layout, render, pointer, menu, tooltip, choice) first checks that this worked and otherwise
 * records a protocol error. Entry boxes are reference-counted TextEdit objects: entryBoxes_ holds
 * one reference and the part holds the rest. Only completeEntry fires their completions, and
 * destroy cuts them off. Menus and tooltips are answered through short-lived stack objects whose
 * reference counts are fixed.
 */
#include "platform/host/gfx_host.h"

#include "platform/gmpi/context_items.h"
#include "platform/gmpi/return_string.h"

namespace vok::host {

namespace {

// What the host passes to populateContextMenu: the sink that collects the entries.
class MenuSink final : public gmpi::IMpContextItemSink {
public:
    gmpi::ReturnCode queryInterface(gmpi::MpGuid const& iid, void** returnInterface) override {
        return gmpi::OfferInterface<gmpi::IMpContextItemSink>(this, gmpi::MP_IID_CONTEXT_ITEMS_SINK, iid,
                                                                returnInterface);
    }
    // The sink lives on openMenu's stack, so counting does nothing and release never deletes it.
    int32_t addRef() override { return 1; }
    int32_t release() override { return 1; }
    gmpi::ReturnCode AddItem(char const* text, int32_t id, int32_t flags) override {
        // A null text is stored as an empty entry, not skipped.
        items.push_back(MenuEntry{text != nullptr ? text : "", id, flags});
        return gmpi::MP_OK;
    }
    std::vector<MenuEntry> items;
};

// An object that offers no interface but IMpUnknown.
class Bare final : public gmpi::IMpUnknown {
public:
    gmpi::ReturnCode queryInterface(gmpi::MpGuid const& iid, void** returnInterface) override {
        // Offered where a sink or return string could be, so a part that queries for those gets
        // MP_NOSUPPORT with the out pointer nulled.
        if (returnInterface == nullptr) return gmpi::MP_FAIL;
        *returnInterface = nullptr;
        if (iid == gmpi::MP_IID_UNKNOWN) {
            *returnInterface = this;
            return gmpi::MP_OK;
        }
        return gmpi::MP_NOSUPPORT;
    }
    int32_t addRef() override { return 1; }
    int32_t release() override { return 1; }
};

}  // namespace

// An entry box: the host keeps one reference, the part the others.
class GfxHost::TextEdit final : public gmpi_gui::IMpPlatformText {
public:
    explicit TextEdit(GmpiDrawing::Rect rect) { box.rect = rect; }
    // A completion still pending when the last reference goes is released here.
    ~TextEdit() { dropCompletion(); }

    gmpi::ReturnCode queryInterface(gmpi::MpGuid const& iid, void** returnInterface) override {
        return gmpi::OfferInterface<gmpi_gui::IMpPlatformText>(this, gmpi_gui::MP_IID_PLATFORM_TEXT, iid,
                                                                returnInterface);
    }
    int32_t addRef() override { return ++refs_; }
    int32_t release() override {
        int32_t left = --refs_;
        // The box deletes itself when the host's and the part's references are all gone.
        if (left == 0) delete this;
        return left;
    }
    gmpi::ReturnCode setText(char const* utf8) override {
        box.text = utf8 != nullptr ? utf8 : "";
        return gmpi::MP_OK;
    }
    gmpi::ReturnCode getText(gmpi::IMpUnknown* returnString) override {
        // The query hands back a reference of its own, which is released after the copy.
        auto* out = gmpi::QueryInterfaceAs<gmpi::IString>(returnString, gmpi::MP_IID_RETURNSTRING);
        if (out == nullptr) return gmpi::MP_FAIL;
        out->setData(box.text.data(), int32_t(box.text.size()));
        out->release();
        return gmpi::MP_OK;
    }
    gmpi::ReturnCode setAlignment(int32_t alignment) override {
        box.alignment = alignment;
        return gmpi::MP_OK;
    }
    gmpi::ReturnCode setTextSize(float size) override {
        box.textSize = size;
        return gmpi::MP_OK;
    }
    gmpi::ReturnCode showAsync(gmpi::IMpUnknown* handler) override {
        auto* callback = gmpi::QueryInterfaceAs<gmpi_gui::ICompletionCallback>(handler,
                                                                             gmpi_gui::MP_IID_COMPLETION_CALLBACK);
        // Any earlier completion is released first, so a box shown again replaces it and the old
        // one never fires.
        dropCompletion();
        completion_ = callback;
        // The box counts as shown even when the handler offers no callback. canComplete still
        // refuses it, because completion_ stays null.
        box.shown = true;
        return callback != nullptr ? gmpi::MP_OK : gmpi::MP_FAIL;
    }

    // Held by someone besides the host, and the part still there.
    bool heldByPart() const { return alive && refs_ > 1; }
    // The completed flag lets each box fire only once.
    bool canComplete() const { return heldByPart() && box.shown && !box.completed && completion_ != nullptr; }
    void complete(int32_t result) {
        box.completed = true;
        gmpi_gui::ICompletionCallback* callback = completion_;
        // completion_ is cleared before the call, so a dropCompletion or showAsync run inside
        // OnComplete cannot release this callback a second time.
        completion_ = nullptr;
        addRef();  // the part may release the box inside its completion
        callback->OnComplete(result);
        // Releases the reference the query took in showAsync.
        callback->release();
        release();
    }
    void dropCompletion() {
        if (completion_ != nullptr) completion_->release();
        completion_ = nullptr;
    }

    EntryBox box;
    bool alive = true;  // false once the part is deleted

private:
    int32_t refs_ = 1;
    gmpi_gui::ICompletionCallback* completion_ = nullptr;
};

GfxHost::GfxHost(FactoryEntry factory, std::wstring_view id, GfxHostOptions options)
    : options_(std::move(options)),
      label_("GfxHost " + ToUtf8(id)),
      pins_([this](std::string m) { error(std::move(m)); }, options_.echo, options_.pinCount),
      settings_(std::make_shared<RecordingSettings>()) {
    settings_->error = [this](std::string m) { error(std::move(m)); };
    settings_->failTextFormats = options_.failTextFormats;
    settings_->keepCalls = options_.keepDrawCalls;
    std::string message;
    // When making the part fails, its message becomes the error and gfx_ stays null. ok() is then
    // false, and every later call records a protocol error.
    gmpi::IMpUnknown* part = CreatePart(factory, id, gmpi::MP_KIND_GRAPHICS, &message);
    if (part == nullptr) {
        error(message);
        return;
    }
    adopt(part);
}

GfxHost::GfxHost(gmpi::IMpUnknown* part, GfxHostOptions options)
    : options_(std::move(options)),
      pins_([this](std::string m) { error(std::move(m)); }, options_.echo, options_.pinCount),
      settings_(std::make_shared<RecordingSettings>()) {
    settings_->error = [this](std::string m) { error(std::move(m)); };
    settings_->failTextFormats = options_.failTextFormats;
    settings_->keepCalls = options_.keepDrawCalls;
    if (part == nullptr) {
        error("no part");
        return;
    }
    adopt(part);
}

GfxHost::~GfxHost() {
    destroy();
    // settings_ is shared with recording contexts, which may outlive the host.
    settings_->error = nullptr;  // off-screen targets kept elsewhere no longer report here
    // Drops the host's reference to each box. Boxes stay listed after destroy, so entryBoxes() can
    // still report them.
    for (TextEdit* box : entryBoxes_) box->release();
    reportAtEnd(label_);
}

void GfxHost::adopt(gmpi::IMpUnknown* part) {
    // part_ is set before any check, so a part that fails the query or refuses its host is still
    // released by destroy.
    part_ = part;
    auto* gfx = gmpi::QueryInterfaceAs<gmpi_gui::IMpGraphics>(part, gmpi::MP_IID_GRAPHICS_PLUGIN);
    if (gfx == nullptr) {
        error("the part is no graphics part");
        return;
    }
    part->release();  // the query's reference; part_ keeps the first one
    // If the part refuses its host, gfx_ stays null, so ok() is false. Pins are attached only once
    // the part has taken its host.
    if (gfx->setHost(static_cast<gmpi::IMpUserInterfaceHost*>(this)) != gmpi::MP_OK) {
        error("the part refused its host");
        return;
    }
    gfx_ = gfx;
    pins_.attach(gfx_);
}

void GfxHost::destroy() {
    // Pins are detached before the part is released, so nothing is delivered to a part that is
    // going.
    pins_.attach(nullptr);
    gfx_ = nullptr;
    if (part_ != nullptr) part_->release();
    part_ = nullptr;
    captured_ = false;
    dropEntryBoxes();
}

void GfxHost::dropEntryBoxes() {
    for (TextEdit* box : entryBoxes_) {
        // Marking boxes as not alive makes heldByPart false even while the part's references
        // remain counted, so no box completes afterwards.
        box->alive = false;
        box->dropCompletion();
    }
}

gmpi::ReturnCode GfxHost::initialize() {
    if (!ok()) return gmpi::MP_FAIL;
    return gfx_->initialize();
}

GmpiDrawing::Size GfxHost::measure(float availableWidth, float availableHeight) {
    GmpiDrawing::Size desired;
    if (!ok()) {
        error("measure of a missing part");
        return desired;
    }
    if (gfx_->measure(GmpiDrawing::Size(availableWidth, availableHeight), &desired) != gmpi::MP_OK)
        error("measure failed");
    return desired;
}

void GfxHost::arrange(float width, float height) {
    if (!ok()) {
        error("arrange of a missing part");
        return;
    }
    rect_ = GmpiDrawing::Rect(0.0f, 0.0f, width, height);
    gfx_->arrange(rect_);
}

Recording GfxHost::render() {
    if (!ok()) {
        error("render of a missing part");
        return {};
    }
    // The context takes the arranged size, so a part rendered before arrange gets whatever rect_
    // holds then. The host releases the context once the recording has been taken out of it.
    RecordingContext* context = RecordingContext::Create(GmpiDrawing::Size(rect_.getWidth(), rect_.getHeight()), settings_);
    gfx_->OnRender(context);
    if (context->openClips() != 0) error("a clip left pushed after OnRender");
    Recording recording = context->takeRecording();
    context->release();
    return recording;
}

bool GfxHost::reaches(float x, float y) const {
    // The rectangle is half-open. Arranged at 100 by 50, the point (99, 10) reaches the part but
    // (100, 10) does not. While the part holds the capture, every point reaches it.
    return captured_ || (x >= rect_.left && x < rect_.right && y >= rect_.top && y < rect_.bottom);
}

gmpi::ReturnCode GfxHost::press(float x, float y, int32_t flags) {
    if (!ok()) {
        error("pointer event for a missing part");
        return gmpi::MP_UNHANDLED;
    }
    if (!reaches(x, y)) return gmpi::MP_UNHANDLED;
    return gfx_->onPointerDown(flags, GmpiDrawing::Point(x, y));
}

gmpi::ReturnCode GfxHost::move(float x, float y, int32_t flags) {
    if (!ok()) {
        error("pointer event for a missing part");
        return gmpi::MP_UNHANDLED;
    }
    if (!reaches(x, y)) return gmpi::MP_UNHANDLED;
    return gfx_->onPointerMove(flags, GmpiDrawing::Point(x, y));
}

gmpi::ReturnCode GfxHost::release(float x, float y, int32_t flags) {
    if (!ok()) {
        error("pointer event for a missing part");
        return gmpi::MP_UNHANDLED;
    }
    if (!reaches(x, y)) return gmpi::MP_UNHANDLED;
    return gfx_->onPointerUp(flags, GmpiDrawing::Point(x, y));
}

MenuAnswer GfxHost::openMenu(float x, float y, bool withSink) {
    if (!ok()) {
        error("context menu for a missing part");
        return {gmpi::MP_UNHANDLED, {}};
    }
    MenuSink sink;
    Bare bare;
    // Without a sink, the part gets an object offering only IMpUnknown, and the answer's item list
    // stays empty.
    gmpi::IMpUnknown* offered = withSink ? static_cast<gmpi::IMpUnknown*>(&sink) : &bare;
    gmpi::ReturnCode code = gfx_->populateContextMenu(x, y, offered);
    // The entries are copied out before the stack sink goes.
    return {code, sink.items};
}

MenuAnswer GfxHost::menu(float x, float y) { return openMenu(x, y, true); }
MenuAnswer GfxHost::menuWithoutSink(float x, float y) { return openMenu(x, y, false); }

gmpi::ReturnCode GfxHost::choose(int32_t id) {
    if (!ok()) {
        error("menu choice for a missing part");
        return gmpi::MP_UNHANDLED;
    }
    return gfx_->onContextMenu(id);
}

ToolTipAnswer GfxHost::askToolTip(float x, float y, bool withReturn) {
    if (!ok()) {
        error("tooltip for a missing part");
        return {gmpi::MP_NO_TOOLTIP, {}};
    }
    gmpi::ReturnString text;
    Bare bare;
    // Given the bare object, the part cannot reach text, so the answer carries the text untouched.
    gmpi::IMpUnknown* offered = withReturn ? static_cast<gmpi::IMpUnknown*>(&text) : &bare;
    gmpi::ReturnCode code = gfx_->getToolTip(x, y, offered);
    return {code, text.str()};
}

ToolTipAnswer GfxHost::toolTip(float x, float y) { return askToolTip(x, y, true); }
ToolTipAnswer GfxHost::toolTipWithoutReturn(float x, float y) { return askToolTip(x, y, false); }

std::vector<EntryBox> GfxHost::entryBoxes() const {
    std::vector<EntryBox> boxes;
    for (TextEdit const* box : entryBoxes_) {
        // Held is computed at the time of asking rather than stored in the box.
        EntryBox copy = box->box;
        copy.held = box->heldByPart();
        boxes.push_back(copy);
    }
    return boxes;
}

bool GfxHost::completeEntry(int32_t result, std::string const& utf8Text) {
    // Walks from the newest box, so the latest one that can complete wins, and older open boxes
    // wait.
    for (auto it = entryBoxes_.rbegin(); it != entryBoxes_.rend(); ++it) {
        TextEdit* box = *it;
        if (!box->canComplete()) continue;
        // The text is set before the completion runs, so a getText inside OnComplete reads
        // utf8Text.
        box->box.text = utf8Text;
        box->complete(result);
        return true;
    }
    error("no entry box open to complete");
    return false;
}

gmpi::ReturnCode GfxHost::queryInterface(gmpi::MpGuid const& iid, void** returnInterface) {
    if (returnInterface == nullptr) return gmpi::MP_FAIL;
    if (iid == gmpi_gui::MP_IID_GRAPHICS_HOST) {
        *returnInterface = static_cast<gmpi_gui::IMpGraphicsHost*>(this);
    } else if (iid == gmpi::MP_IID_UI_HOST || iid == gmpi::MP_IID_UNKNOWN) {
        *returnInterface = static_cast<gmpi::IMpUserInterfaceHost*>(this);
    } else {
        *returnInterface = nullptr;
        return gmpi::MP_NOSUPPORT;
    }
    addRef();
    return gmpi::MP_OK;
}

gmpi::ReturnCode GfxHost::pinTransmit(int32_t pinIndex, int32_t size, void const* data, int32_t voice) {
    return pins_.transmit(pinIndex, size, data, voice);
}

gmpi::ReturnCode GfxHost::getPinCount(int32_t& count) {
    count = pins_.pinCount();
    return gmpi::MP_OK;
}

gmpi::ReturnCode GfxHost::resolveFilename(wchar_t const* shortName, int32_t maxChars, wchar_t* returnFullName) {
    return ResolveInto(options_.resolver, shortName, maxChars, returnFullName);
}

gmpi::ReturnCode GfxHost::resolveResource(char const* resourceName, char const* resourceType, int32_t maxBytes,
                                          char* returnPath) {
    // A null name or type is recorded as an empty string. Each request is recorded before
    // resolving, so requests that fail to resolve are still counted.
    resources_.push_back(ResourceRequest{resourceName != nullptr ? resourceName : "",
                                         resourceType != nullptr ? resourceType : ""});
    return ResolveResourceInto(options_.resolver, resourceName, maxBytes, returnPath);
}

// The count is atomic, and relaxed ordering suffices for a counter that any thread may bump.
void GfxHost::invalidateRect(GmpiDrawing::Rect const*) { redraws_.fetch_add(1, std::memory_order_relaxed); }

void GfxHost::invalidateMeasure() { ++measureRequests_; }

gmpi::ReturnCode GfxHost::setCapture() {
    captured_ = true;
    return gmpi::MP_OK;
}

gmpi::ReturnCode GfxHost::getCapture(int32_t& isCaptured) {
    isCaptured = captured_ ? 1 : 0;
    return gmpi::MP_OK;
}

gmpi::ReturnCode GfxHost::releaseCapture() {
    captured_ = false;
    return gmpi::MP_OK;
}

gmpi::ReturnCode GfxHost::createPlatformTextEdit(GmpiDrawing::Rect const* rect,
                                                 gmpi_gui::IMpPlatformText** returnTextEdit) {
    if (returnTextEdit == nullptr) return gmpi::MP_FAIL;
    // With no rectangle given, the box takes the arranged rectangle.
    auto* box = new TextEdit(rect != nullptr ? *rect : rect_);
    entryBoxes_.push_back(box);  // the host's reference
    // The count is now two, so heldByPart is true until the part releases its reference.
    box->addRef();               // the part's
    *returnTextEdit = box;
    return gmpi::MP_OK;
}

gmpi::ReturnCode GfxHost::getCtrlKeyState(int32_t& isHeld) {
    isHeld = ctrl_ ? 1 : 0;
    return gmpi::MP_OK;
}

}  // namespace vok::host
