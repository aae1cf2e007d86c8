/*
 * Finds a camera's lasting name by resolving each link in a folder and comparing it with the
 * resolved device node.
 */
#include "Platform/GStreamer/CameraUniqueID.h"

#include <algorithm>
#include <vector>

namespace fs = std::filesystem;

namespace qm::gstreamer {

std::string cameraUniqueID(const std::string& nodePath, const fs::path& byIdFolder) {
    std::error_code error;
    const fs::path node = fs::canonical(nodePath, error);
    if (error) return nodePath;

    std::vector<std::string> links;
    // A missing or unreadable folder sets the error and ends the loop, leaving the node path as
    // the answer.
    for (fs::directory_iterator it(byIdFolder, error), end; !error && it != end; it.increment(error)) {
        std::error_code entryError;
        if (!it->is_symlink(entryError)) continue;
        const fs::path target = fs::canonical(it->path(), entryError);
        if (!entryError && target == node) links.push_back(it->path().string());
    }
    if (links.empty()) return nodePath;
    // Folder order is unspecified; the smallest path keeps the choice stable.
    return *std::min_element(links.begin(), links.end());
}

}  // namespace qm::gstreamer
