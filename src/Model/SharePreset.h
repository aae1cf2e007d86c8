#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

#include "Model/BuiltInPresetKind.h"
#include "Model/CanvasBackgroundSelection.h"
#include "Model/IsoDate.h"
#include "Model/OutputContentMode.h"
#include "Model/OutputFrameMode.h"
#include "Model/PresetCategory.h"
#include "Model/VisibilityPolicy.h"

namespace qm {

// A saved setup the user applies in one step. The content fields default to the default content: the
// default policy, no display, screen, sanitized, a black canvas, never saved.
struct SharePreset {
    std::string id;
    std::string title;
    std::string symbolName;
    PresetCategory category = PresetCategory::custom;
    std::optional<BuiltInPresetKind> builtInKind;
    VisibilityPolicy policy;
    std::optional<std::uint32_t> selectedDisplayID;
    OutputFrameMode outputFrameMode = OutputFrameMode::screen;
    OutputContentMode outputContentMode = OutputContentMode::sanitized;
    CanvasBackgroundSelection canvasBackground;
    Date lastUpdated = kDistantPast;

    // The fresh built-in preset of a kind, with the default content.
    static SharePreset builtIn(BuiltInPresetKind kind);
    // One per kind, in kind order, made fresh on each call.
    static std::vector<SharePreset> builtInPresets();
    // A new custom preset: "custom." + a new lower-case UUID, the title unchanged, the default content.
    static SharePreset custom(std::string title);

    // True when anything differs from the default content, the date included.
    bool hasSavedConfiguration() const;

    // "Nothing is currently selected • Frame Screen" for an empty preset, else
    // "<content> • <mode> • A apps • W windows • Frame <frame> • Canvas <canvas>" over the active rules.
    std::string summaryText() const;

    // All eleven fields; texts compare canonically (NFC).
    bool operator==(const SharePreset& other) const;
};

// Written in the current form (no "kind"; "builtInKind" and "selectedDisplayID" only when present).
// Read in the current form when "id" is present, else in the older form keyed by "kind". Reading throws
// JsonError (see JsonRead.h).
void to_json(nlohmann::json& json, const SharePreset& preset);
void from_json(const nlohmann::json& json, SharePreset& preset);

}  // namespace qm

template <>
struct std::hash<qm::SharePreset> {
    std::size_t operator()(const qm::SharePreset& preset) const;
};
