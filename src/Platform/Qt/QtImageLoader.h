#pragma once

// QtImageLoader: decodes canvas images with QImageReader (PNG, JPEG, GIF, BMP, TIFF, WebP and the
// other formats of the installed Qt plugins) and HEIC/HEIF with libheif, into premultiplied BGRA.
// A file whose header claims more than the allocation limit is refused before any pixel memory is
// allocated.

#include <cstddef>

#include "Platform/ImageLoader.h"

namespace qm {

class QtImageLoader final : public ImageLoader {
  public:
    static constexpr int kDefaultAllocationLimitMegabytes = 256;
    explicit QtImageLoader(int allocationLimitMegabytes = kDefaultAllocationLimitMegabytes)
        : allocationLimitMegabytes_(allocationLimitMegabytes) {}

    SharedImage load(const std::filesystem::path& path) const override;
    SharedImage decode(std::string_view bytes) const override;

  private:
    bool fitsLimit(long long width, long long height) const;
    SharedImage decodeHeif(std::string_view bytes) const;
    int allocationLimitMegabytes_;
};

}  // namespace qm
