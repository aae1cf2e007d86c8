/*
 * Reads a background mode leniently from JSON and gives each mode its display label.
 */
#include "Model/CanvasBackgroundMode.h"

#include <nlohmann/json.hpp>

#include "Model/JsonRead.h"

namespace qm {

// As a non-template, this overload is preferred to the strict template in EnumText.h, also when
// readValue makes the call.
void from_json(const nlohmann::json& json, CanvasBackgroundMode& mode) {
    if (!json.is_string()) throw JsonError("expected a text naming a canvas background mode");
    mode = fromString<CanvasBackgroundMode>(json.get_ref<const std::string&>())
               .value_or(CanvasBackgroundMode::black);
}

std::string_view label(CanvasBackgroundMode mode) {
    switch (mode) {
        case CanvasBackgroundMode::black:
            return "Black";
        case CanvasBackgroundMode::white:
            return "White";
        case CanvasBackgroundMode::gray:
            return "Gray";
        // Leaves the switch for the final return, which also covers values outside the
        // enumeration.
        case CanvasBackgroundMode::customImage:
            break;
    }
    return "Image";
}

}  // namespace qm
