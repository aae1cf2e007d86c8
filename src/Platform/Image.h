#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace qm {

// A rectangle of whole pixels.
struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const PixelRect&) const = default;
};

// A BGRA image, 8 bits a channel, premultiplied alpha, rows top to bottom. Shared immutably
// (std::shared_ptr<const Image>) so a frame crosses threads without a copy.
struct Image {
    int width = 0;
    int height = 0;
    int bytesPerRow = 0;
    std::vector<std::uint8_t> pixels;
    // Pixels that another owner holds for the life of the shared image (a camera buffer, mapped where
    // the camera wrote it); `pixels` stays empty then. Readers go through data().
    const std::uint8_t* borrowedPixels = nullptr;

    const std::uint8_t* data() const { return borrowedPixels ? borrowedPixels : pixels.data(); }

    // Set by a stream on each frame it makes: a number no other frame of the process has, and where
    // the frame differs from the one that stream delivered before it (that frame's number and the
    // changed rectangles). A previous number of 0 says the frame may differ anywhere.
    std::uint64_t serial = 0;
    std::uint64_t previousSerial = 0;
    std::vector<PixelRect> changedSincePrevious;

    static Image make(int width, int height) {
        Image image;
        image.width = width;
        image.height = height;
        image.bytesPerRow = width * 4;
        image.pixels.assign(static_cast<std::size_t>(image.bytesPerRow) * static_cast<std::size_t>(height), 0);
        return image;
    }
    // The pixel at (x, y) as 0xAARRGGBB.
    std::uint32_t pixel(int x, int y) const {
        const std::uint8_t* p = data() + static_cast<std::size_t>(y) * bytesPerRow + static_cast<std::size_t>(x) * 4;
        return (std::uint32_t(p[3]) << 24) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[1]) << 8) | p[0];
    }
    void setPixel(int x, int y, std::uint32_t argb) {
        std::uint8_t* p = pixels.data() + static_cast<std::size_t>(y) * bytesPerRow + static_cast<std::size_t>(x) * 4;
        p[0] = argb & 0xff;
        p[1] = (argb >> 8) & 0xff;
        p[2] = (argb >> 16) & 0xff;
        p[3] = (argb >> 24) & 0xff;
    }
};

using SharedImage = std::shared_ptr<const Image>;

}  // namespace qm
