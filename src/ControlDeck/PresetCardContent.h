#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "Model/SharePreset.h"

namespace qm {

class MainViewModel;

// What one card of the presets popover shows and which of its controls are enabled. Cards are keyed
// by preset identifier.
struct PresetCardContent {
    std::string id;
    std::string title;
    std::string symbolName;
    bool isCustom = false;  // only custom cards have the reorder and actions menus
    bool isActive = false;  // the accent outline and the "Active" badge
    std::string kindBadge;
    std::string contentBadge;
    std::string frameBadge;
    std::string summary;
    std::string status;
    bool canReset = false;
    bool canMoveUp = false;
    bool canMoveDown = false;

    // `customPresets` is the main view model's list, read once for all cards.
    static PresetCardContent make(const SharePreset& preset, const MainViewModel& model,
                                  const std::vector<SharePreset>& customPresets,
                                  std::chrono::system_clock::time_point now);
    static std::string statusText(const SharePreset& preset, std::chrono::system_clock::time_point now);
};

}  // namespace qm
