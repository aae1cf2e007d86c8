#pragma once

// QtImageLoader: decodes canvas images with QImageReader (PNG, JPEG, GIF, BMP, TIFF, WebP and the
// other formats of the installed Qt plugins) and HEIC/HEIF with libheif, into premultiplied BGRA.
// An image is decoded at most at the size it can be shown: just covering the largest display, as the
// canvas fills the output. PNG and JPEG scale while they decode, so their pixels never exist at full
// size; a format that cannot, and whose full size passes the allocation limit, is refused before any
// pixel memory is allocated. What the decoders have to say goes to the log of the canvas import, not
// to stderr.

#include <QSize>
#include <cstddef>
#include <functional>

#include "Platform/ImageLoader.h"
#include "Runtime/Logger.h"

namespace qm {

class QtImageLoader final : public ImageLoader {
  public:
    static constexpr int kDefaultAllocationLimitMegabytes = 256;
    // The pixel size the canvas can be shown at (an invalid size: any).
    using ShownSize = std::function<QSize()>;
    // The width and height of the largest of the screens, in pixels.
    static QSize largestScreenPixels();

    explicit QtImageLoader(int allocationLimitMegabytes = kDefaultAllocationLimitMegabytes,
                           ShownSize shownSize = largestScreenPixels)
        : allocationLimitMegabytes_(allocationLimitMegabytes), shownSize_(std::move(shownSize)) {}

    SharedImage load(const std::filesystem::path& path) const override;
    SharedImage decode(std::string_view bytes) const override;

  private:
    bool fitsLimit(long long width, long long height) const;
    SharedImage decodeWithQt(std::string_view bytes, QSize shown) const;
    SharedImage decodeHeif(std::string_view bytes, QSize shown) const;
    int allocationLimitMegabytes_;
    ShownSize shownSize_;
    Logger logger_{"MainViewModel"};
};

}  // namespace qm
