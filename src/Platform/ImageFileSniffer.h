#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace qm {

enum class ImageFileFormat { png, jpeg, gif, bmp, tiff, webp };

// What an image file's header says: its format and its size in pixels.
struct ImageFileInfo {
    ImageFileFormat format;
    std::uint32_t width = 0;
    std::uint32_t height = 0;

    bool operator==(const ImageFileInfo&) const = default;
};

// Decodes the header of a PNG, JPEG, GIF, BMP, TIFF or WebP file from its leading bytes (the whole file
// is fine). None for anything else, for a header that is cut short or inconsistent, and for a size of 0.
std::optional<ImageFileInfo> sniffImageFile(std::string_view bytes);

}  // namespace qm
