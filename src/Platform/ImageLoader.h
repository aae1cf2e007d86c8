#pragma once

#include <filesystem>

#include "Platform/Image.h"

namespace qm {

// Decodes image files (the canvas background). Main thread.
class ImageLoader {
public:
    virtual ~ImageLoader() = default;
    // Null when the file cannot be read or is not an image.
    virtual SharedImage load(const std::filesystem::path& path) const = 0;
};

}  // namespace qm
