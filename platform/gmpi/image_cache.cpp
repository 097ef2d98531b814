/*
 * Turns skin image names into bitmaps shared by path. GetImage asks the user-interface host to
 * resolve the name to a path, then looks that path up in the map under the lock. On a miss it
 * reads the PNG size and wraps the path and size in a reference-counted FileBitmap. New bitmaps
 * are stored only while at least one client is registered, and unregisterClient empties the map
 * when the count of clients reaches zero.
 */
#include "platform/gmpi/image_cache.h"

#include <optional>
#include <vector>

#include "platform/gmpi/png_header.h"

namespace {

// A skin image file of known size; the host reads the pixels when it draws it.
class FileBitmap final : public GmpiDrawing_API::IMpBitmap {
public:
    FileBitmap(std::string path, GmpiDrawing::SizeU size) : path_(std::move(path)), size_(size) {}

    gmpi::ReturnCode queryInterface(gmpi::MpGuid const& iid, void** returnInterface) override {
        return gmpi::OfferInterface<GmpiDrawing_API::IMpBitmap>(this, GmpiDrawing_API::MP_IID_BITMAP, iid,
                                                                 returnInterface);
    }
    int32_t addRef() override { return refs_.add(); }
    int32_t release() override { return refs_.releaseOwner(this); }
    void getSizeU(GmpiDrawing::SizeU* returnSize) override {
        if (returnSize != nullptr) *returnSize = size_;
    }
    char const* getFilePath() override { return path_.c_str(); }

private:
    gmpi::RefCount refs_;
    std::string path_;
    GmpiDrawing::SizeU size_;
};

// Long enough for any path a file system hands out.
constexpr int32_t kMaxPathBytes = 4096;

std::optional<std::string> resolve(gmpi::IMpUserInterfaceHost* uiHost, char const* name) {
    if (uiHost == nullptr || name == nullptr || *name == '\0') return std::nullopt;
    // A zero-filled buffer of 4096 bytes for the host to write the path into.
    std::vector<char> path(size_t(kMaxPathBytes), '\0');
    if (uiHost->resolveResource(name, gmpi::kImageResourceType, kMaxPathBytes, path.data()) != gmpi::MP_OK)
        return std::nullopt;
    // The forced terminator keeps the string bounded even when the host fills every byte.
    path.back() = '\0';
    std::string resolved(path.data());
    // A host that answers MP_OK but writes nothing counts as unresolved.
    if (resolved.empty()) return std::nullopt;
    return resolved;
}

}  // namespace

ImageCache& ImageCache::instance() {
    static ImageCache cache;
    return cache;
}

GmpiDrawing::Bitmap ImageCache::GetImage(gmpi::IMpUserInterfaceHost* uiHost, gmpi_gui::IMpGraphicsHost*,
                                         char const* utf8Name, ImageMetadata* returnMetadata) {
    GmpiDrawing::Bitmap bitmap;
    if (std::optional<std::string> path = resolve(uiHost, utf8Name)) {
        // The lock is taken only after resolve, so the host call runs outside it.
        std::lock_guard lock(mutex_);
        auto it = images_.find(*path);
        if (it != images_.end()) {
            bitmap = it->second;
        } else if (std::optional<GmpiDrawing::SizeU> size = gmpi::PngSizeOfFile(*path)) {
            bitmap = GmpiDrawing::Bitmap(new FileBitmap(*path, *size));
            // With no client registered the bitmap is returned but not kept, so each call builds a
            // new one.
            if (clients_ > 0) images_.emplace(*path, bitmap);
        }
    }
    if (returnMetadata != nullptr) {
        // Example: a 64 x 32 image gives a frame of 64 x 32 with a count of 1; no bitmap gives all
        // zeros.
        GmpiDrawing::SizeU size = bitmap.GetSizeU();
        *returnMetadata = bitmap ? ImageMetadata{int32_t(size.width), int32_t(size.height), 1} : ImageMetadata{};
    }
    return bitmap;
}

void ImageCache::registerClient() {
    std::lock_guard lock(mutex_);
    ++clients_;
}

void ImageCache::unregisterClient() {
    // Declared before the lock, so it is destroyed after the lock is released, and the dropped
    // bitmaps are released outside it.
    std::map<std::string, GmpiDrawing::Bitmap> dropped;
    std::lock_guard lock(mutex_);
    // An unmatched unregister leaves the count at 0 rather than going negative.
    if (clients_ > 0) --clients_;
    if (clients_ == 0) dropped.swap(images_);
}

size_t ImageCache::size() {
    std::lock_guard lock(mutex_);
    return images_.size();
}
