#pragma once

#include <cstddef>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

#include "Model/CameraPosition.h"
#include "Model/CameraShape.h"

namespace qm {

// The camera overlay's settings. A default-constructed value is the default configuration (off).
// Sizes and margins are kept as given, also outside the ranges the camera popover offers.
struct CameraOverlayConfiguration {
    bool isEnabled = false;
    std::optional<std::string> cameraDeviceID;
    CameraPosition position = CameraPosition::bottomRight;
    CameraShape shape = CameraShape::circle;
    bool isMirrored = false;
    double sizeScale = 1.5;
    double marginTop = 50;
    double marginBottom = 50;
    double marginLeft = 50;
    double marginRight = 50;

    static CameraOverlayConfiguration defaultConfiguration() { return {}; }

    // "Off" while disabled, else the position's label.
    std::string summaryText() const;

    bool operator==(const CameraOverlayConfiguration& other) const;
};

// One key per field, named as the field; "cameraDeviceID" written only when present and optional when
// read, every other key always written and required. Numbers are read without range checks.
// Reading throws JsonError (see JsonRead.h).
void to_json(nlohmann::json& json, const CameraOverlayConfiguration& configuration);
void from_json(const nlohmann::json& json, CameraOverlayConfiguration& configuration);

}  // namespace qm

template <>
struct std::hash<qm::CameraOverlayConfiguration> {
    std::size_t operator()(const qm::CameraOverlayConfiguration& configuration) const;
};
