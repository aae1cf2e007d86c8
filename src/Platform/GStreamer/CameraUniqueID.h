#pragma once

#include <filesystem>
#include <string>

namespace qm::gstreamer {

inline const std::filesystem::path kCameraByIdFolder = "/dev/v4l/by-id";

// The identifier under which a camera is stored: the link in `byIdFolder` that resolves to the device
// node (stable across reboots and replugging; the first by name when several do), else the node path.
std::string cameraUniqueID(const std::string& nodePath,
                           const std::filesystem::path& byIdFolder = kCameraByIdFolder);

}  // namespace qm::gstreamer
