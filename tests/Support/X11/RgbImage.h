#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace qm::test {

// Pixels read back from a real window, 0xRRGGBB each, row by row.
struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    std::uint32_t at(int x, int y) const { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
    // Pixels whose every channel is within `tolerance` of `rgb`.
    std::size_t count(std::uint32_t rgb, int tolerance = 0) const;
    // Pixels within `tolerance` of none of the given colours.
    std::size_t countOther(const std::vector<std::uint32_t>& known, int tolerance = 0) const;
    // A binary PPM, for a person to look at when a test fails.
    void writePpm(const std::filesystem::path& path) const;
};

inline bool isNear(std::uint32_t a, std::uint32_t b, int tolerance) {
    for (int shift : {0, 8, 16}) {
        const int d = int((a >> shift) & 0xff) - int((b >> shift) & 0xff);
        if (d > tolerance || d < -tolerance) return false;
    }
    return true;
}

}  // namespace qm::test
