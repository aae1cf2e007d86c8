#pragma once

#include <cstddef>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

#include "Model/CanvasBackgroundMode.h"

namespace qm {

// The canvas background of the current setup or of a preset. The default is black with no image.
struct CanvasBackgroundSelection {
    CanvasBackgroundMode mode = CanvasBackgroundMode::black;
    // "CanvasBackgrounds/" + the stored file's name, relative to the program's folder.
    std::optional<std::string> imageRelativePath;
    // The file name the user chose, for display.
    std::optional<std::string> imageDisplayName;

    // "Black", "White", "Gray", or "Image • <name>" ("Image • Not Selected" without a name).
    std::string displayLabel() const;

    bool operator==(const CanvasBackgroundSelection& other) const;
};

// {"mode": text, "imageRelativePath"?: text, "imageDisplayName"?: text}; optional keys written only when
// present. Reading throws JsonError (see JsonRead.h); the mode itself is read leniently.
void to_json(nlohmann::json& json, const CanvasBackgroundSelection& selection);
void from_json(const nlohmann::json& json, CanvasBackgroundSelection& selection);

}  // namespace qm

template <>
struct std::hash<qm::CanvasBackgroundSelection> {
    std::size_t operator()(const qm::CanvasBackgroundSelection& selection) const;
};
