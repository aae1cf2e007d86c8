/*
 * Looks up and edits pixel sizes by display; setting none removes the entry, so the display reads
 * as unknown again.
 */
#include "Platform/Fake/FakeScreens.h"

namespace qm {

std::optional<Size> FakeScreens::displayPixelSize(std::uint32_t displayID) const {
    auto it = pixelSizes_.find(displayID);
    if (it == pixelSizes_.end()) return std::nullopt;
    return it->second;
}

void FakeScreens::setDisplayPixelSize(std::uint32_t displayID, std::optional<Size> size) {
    if (size)
        pixelSizes_[displayID] = *size;
    else
        pixelSizes_.erase(displayID);
}

}  // namespace qm
