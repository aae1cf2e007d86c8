#pragma once

#include <filesystem>
#include <string_view>

#include "Platform/Image.h"

namespace qm {

// Decodes image files (the canvas background). Main thread.
class ImageLoader {
  public:
    virtual ~ImageLoader() = default;
    // Null when the file cannot be read or is not an image.
    virtual SharedImage load(const std::filesystem::path& path) const = 0;
    // The same for a file's content already in memory, so that what was decoded is exactly what gets
    // stored. Null unless the bytes decode as a whole image.
    virtual SharedImage decode(std::string_view bytes) const = 0;
};

}  // namespace qm
