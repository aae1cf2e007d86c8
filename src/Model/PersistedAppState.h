#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <vector>

#include "Model/CameraOverlayConfiguration.h"
#include "Model/CanvasBackgroundSelection.h"
#include "Model/OutputContentMode.h"
#include "Model/OutputFrameMode.h"
#include "Model/SharePreset.h"
#include "Model/VisibilityPolicy.h"

namespace qm {

// The content of the state file. A default-constructed value is the state of a first launch.
struct PersistedAppState {
    VisibilityPolicy policy;
    std::optional<std::uint32_t> selectedDisplayID;
    std::vector<SharePreset> presets = SharePreset::builtInPresets();
    bool isAlwaysOnTop = true;
    OutputFrameMode outputFrameMode = OutputFrameMode::screen;
    OutputContentMode outputContentMode = OutputContentMode::sanitized;
    CanvasBackgroundSelection canvasBackground;
    CameraOverlayConfiguration cameraOverlay;

    // The most custom presets a file may hold, and the most of the other presets. The program saves the
    // two built-in slots and the custom presets it read (the user adds two at most), so whatever it
    // wrote reads back; a file of thousands of presets is unreadable before they are converted.
    static constexpr std::size_t kMaxStoredPresetsOfACategory = 64;

    static PersistedAppState defaultState() { return {}; }

    // The state with its preset list made whole: the built-in slots first, in kind order (the first
    // stored preset of each kind, as stored, else a fresh one), then the custom presets in stored order
    // with later ones of an `id` already seen dropped. Built-in presets without a kind are dropped. A
    // custom preset with a kind fills its slot as the built-in preset of that kind (its id and content
    // kept) and stays among the custom presets without the kind. Every preset of the list has an `id` of
    // its own: a later holder of an `id` already used gets a new one.
    PersistedAppState normalizedPresets() const;
};

// "policy" is required; every other key may be absent or null and then takes its default;
// "selectedDisplayID" is written only when set. Reading throws JsonError (see JsonRead.h), also for more
// presets of a category than kMaxStoredPresetsOfACategory.
void to_json(nlohmann::json& json, const PersistedAppState& state);
void from_json(const nlohmann::json& json, PersistedAppState& state);

}  // namespace qm
