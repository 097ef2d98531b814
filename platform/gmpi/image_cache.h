// ImageCache: skin images by name for graphics parts. GetImage resolves the UTF-8 name through
// the user-interface host as a resource of type "Image", reads the pixel size from the file's PNG
// header (png_header.h; nothing else of the file is read here: the host draws the file) and hands
// out a bitmap, the same one for every later request of the same path. A name that is empty, does
// not resolve, or names no readable PNG gives none. No metadata file is read: a metadata request
// is answered with one frame of the image's size.
// ImageCacheClient: a mix-in for parts that use the cache; while at least one client lives the
// cache keeps its bitmaps, and when the last one goes it drops them (bitmaps still held elsewhere
// live on).
// Ownership: the cache is process-wide; each bitmap handed out carries its own reference.
// Threading: any thread; the cache locks.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "platform/gmpi/drawing.h"
#include "platform/gmpi/graphics_host.h"
#include "platform/gmpi/user_interface.h"

namespace gmpi {
inline constexpr char const* kImageResourceType = "Image";
}  // namespace gmpi

struct ImageMetadata {
    int32_t frameWidth = 0;
    int32_t frameHeight = 0;
    int32_t frameCount = 0;
};

class ImageCache {
public:
    static ImageCache& instance();

    // The bitmap of the named image, or a null bitmap. The graphics host is not needed to load
    // (the file is drawn by the host) and may be null.
    GmpiDrawing::Bitmap GetImage(gmpi::IMpUserInterfaceHost* uiHost, gmpi_gui::IMpGraphicsHost* guiHost,
                                 char const* utf8Name, ImageMetadata* returnMetadata = nullptr);

    void registerClient();
    void unregisterClient();
    // Bitmaps kept now (for tests).
    size_t size();

private:
    ImageCache() = default;

    std::mutex mutex_;
    int32_t clients_ = 0;
    std::map<std::string, GmpiDrawing::Bitmap> images_;  // by resolved path
};

class ImageCacheClient {
public:
    ImageCacheClient() { ImageCache::instance().registerClient(); }
    virtual ~ImageCacheClient() { ImageCache::instance().unregisterClient(); }
    ImageCacheClient(ImageCacheClient const&) = delete;
    ImageCacheClient& operator=(ImageCacheClient const&) = delete;
};
