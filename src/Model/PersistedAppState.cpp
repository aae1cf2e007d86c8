#include "Model/PersistedAppState.h"

#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>
#include <string>
#include <unordered_set>

#include "Model/JsonRead.h"
#include "Model/Text.h"
#include "Model/Uuid.h"

namespace qm {

namespace {

// Identifiers compare as Unicode text, as the presets themselves do.
std::string idKey(const std::string& id) { return text::nfc(id); }

// An identifier no preset of the list holds: `stem` when it is free, else `prefix` and a new UUID.
std::string freeId(const std::unordered_set<std::string>& taken, const std::optional<std::string>& stem,
                   const std::string& prefix) {
    if (stem && !taken.contains(idKey(*stem))) return *stem;
    for (;;) {
        std::string id = prefix + randomUuidText();
        if (!taken.contains(idKey(id))) return id;
    }
}

}  // namespace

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
        SharePreset preset = slot ? *slot : SharePreset::builtIn(kind);
        if (preset.category == PresetCategory::custom) {
            // A custom preset that carries a kind also stays among the custom presets (below); in the
            // slot it is the built-in preset of its kind with its content, so that the two never save
            // back into one entry that every launch would split in two again.
            const SharePreset fresh = SharePreset::builtIn(kind);
            preset.category = PresetCategory::builtIn;
            preset.title = fresh.title;
            preset.symbolName = fresh.symbolName;
        }
        result.presets.push_back(std::move(preset));
    }
    std::unordered_set<std::string> seenIds;
    for (const auto& preset : presets) {
        if (preset.category != PresetCategory::custom) continue;
        if (!seenIds.insert(idKey(preset.id)).second) continue;
        result.presets.push_back(preset);
        result.presets.back().builtInKind = std::nullopt;  // its kind is the slot's
    }

    // Every operation finds a preset by its identifier, so each one gets its own: the first holder keeps
    // it, a later one gets a new one.
    std::unordered_set<std::string> taken;
    for (const auto& preset : result.presets) taken.insert(idKey(preset.id));
    std::unordered_set<std::string> kept;
    for (auto& preset : result.presets) {
        if (kept.insert(idKey(preset.id)).second) continue;
        preset.id = preset.category == PresetCategory::builtIn && preset.builtInKind
                        ? freeId(taken, SharePreset::builtIn(*preset.builtInKind).id,
                                 std::string(toString(*preset.builtInKind)) + ".")
                        : freeId(taken, std::nullopt, "custom.");
        taken.insert(idKey(preset.id));
        kept.insert(idKey(preset.id));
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
    if (const auto presets = json.find("presets");
        presets != json.end() && presets->is_array() && presets->size() > 2 * PersistedAppState::kMaxStoredPresetsOfACategory) {
        throw JsonError("presets: more presets than are kept");
    }
    state.presets = readOptional<std::vector<SharePreset>>(json, "presets").value_or(defaults.presets);
    const auto customs = std::count_if(state.presets.begin(), state.presets.end(), [](const SharePreset& preset) {
        return preset.category == PresetCategory::custom;
    });
    if (std::size_t(customs) > PersistedAppState::kMaxStoredPresetsOfACategory ||
        state.presets.size() - std::size_t(customs) > PersistedAppState::kMaxStoredPresetsOfACategory) {
        throw JsonError("presets: more presets than are kept");
    }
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
