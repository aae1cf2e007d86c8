#include "Model/PersistedAppState.h"

#include <array>
#include <nlohmann/json.hpp>
#include <string>
#include <unordered_set>

#include "Model/JsonRead.h"
#include "Model/Text.h"

namespace qm {

PersistedAppState PersistedAppState::normalizedPresets() const {
    constexpr auto kinds = allCases<BuiltInPresetKind>();
    std::array<std::optional<SharePreset>, kinds.size()> slots;
    for (const auto& preset : presets) {
        if (!preset.builtInKind) continue;
        auto& slot = slots[static_cast<std::size_t>(*preset.builtInKind)];
        if (!slot) slot = preset;
    }

    PersistedAppState result = *this;
    result.presets.clear();
    for (auto kind : kinds) {
        const auto& slot = slots[static_cast<std::size_t>(kind)];
        result.presets.push_back(slot ? *slot : SharePreset::builtIn(kind));
    }
    // Identifiers compare as Unicode text, as the presets themselves do.
    std::unordered_set<std::string> seenIds;
    for (const auto& preset : presets) {
        if (preset.category != PresetCategory::custom) continue;
        if (seenIds.insert(text::nfc(preset.id)).second) result.presets.push_back(preset);
    }
    return result;
}

void to_json(nlohmann::json& json, const PersistedAppState& state) {
    json = nlohmann::json::object();
    json["policy"] = state.policy;
    if (state.selectedDisplayID) json["selectedDisplayID"] = *state.selectedDisplayID;
    json["presets"] = state.presets;
    json["isAlwaysOnTop"] = state.isAlwaysOnTop;
    json["outputFrameMode"] = state.outputFrameMode;
    json["outputContentMode"] = state.outputContentMode;
    json["canvasBackground"] = state.canvasBackground;
    json["cameraOverlay"] = state.cameraOverlay;
}

void from_json(const nlohmann::json& json, PersistedAppState& state) {
    const PersistedAppState defaults;
    state.policy = readRequired<VisibilityPolicy>(json, "policy");
    state.selectedDisplayID = readOptional<std::uint32_t>(json, "selectedDisplayID");
    state.presets = readOptional<std::vector<SharePreset>>(json, "presets").value_or(defaults.presets);
    state.isAlwaysOnTop = readOptional<bool>(json, "isAlwaysOnTop").value_or(defaults.isAlwaysOnTop);
    state.outputFrameMode =
        readOptional<OutputFrameMode>(json, "outputFrameMode").value_or(defaults.outputFrameMode);
    state.outputContentMode =
        readOptional<OutputContentMode>(json, "outputContentMode").value_or(defaults.outputContentMode);
    state.canvasBackground =
        readOptional<CanvasBackgroundSelection>(json, "canvasBackground").value_or(defaults.canvasBackground);
    state.cameraOverlay =
        readOptional<CameraOverlayConfiguration>(json, "cameraOverlay").value_or(defaults.cameraOverlay);
}

}  // namespace qm
