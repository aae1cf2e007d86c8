/*
 * Counts pixels by their closeness to given colours, channel by channel through isNear, and writes
 * the image out as a PPM.
 */
#include "Support/X11/RgbImage.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace qm::test {

std::size_t RgbImage::count(std::uint32_t rgb, int tolerance) const {
    return std::size_t(std::count_if(pixels.begin(), pixels.end(),
                                     [&](std::uint32_t p) { return isNear(p, rgb, tolerance); }));
}

std::size_t RgbImage::countOther(const std::vector<std::uint32_t>& known, int tolerance) const {
    return std::size_t(std::count_if(pixels.begin(), pixels.end(), [&](std::uint32_t p) {
        // With an empty `known` no colour matches, so the whole image is counted.
        return std::none_of(known.begin(), known.end(), [&](std::uint32_t k) { return isNear(p, k, tolerance); });
    }));
}

void RgbImage::writePpm(const std::filesystem::path& path) const {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "P6\n" << width << ' ' << height << "\n255\n";
    for (std::uint32_t p : pixels) {
        // PPM wants red, green, blue in that order: 0x123456 is written as the bytes 12 34 56, and
        // the top byte is dropped.
        const char rgb[3] = {char((p >> 16) & 0xff), char((p >> 8) & 0xff), char(p & 0xff)};
        out.write(rgb, 3);
    }
}

}  // namespace qm::test
