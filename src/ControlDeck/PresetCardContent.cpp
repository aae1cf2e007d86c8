/*
 * Flattens a preset and the view model's current state into the plain strings and flags a card
 * shows. The result is a snapshot: the active flag and the age text go stale until make runs
 * again.
 */
#include "ControlDeck/PresetCardContent.h"

#include <algorithm>

#include "ControlDeck/RelativeDateFormatter.h"
#include "ViewModels/MainViewModel.h"

namespace qm {

std::string PresetCardContent::statusText(const SharePreset& preset, std::chrono::system_clock::time_point now) {
    // The sentinel for never saved is tested first, so it does not reach the date text.
    if (preset.lastUpdated == kDistantPast) {
        return preset.category == PresetCategory::builtIn ? "Built-in preset slot ready" : "Custom preset slot ready";
    }
    const auto saved = std::chrono::time_point_cast<std::chrono::system_clock::duration>(preset.lastUpdated);
    return "Saved " + RelativeDateFormatter::text(saved, now);
}

PresetCardContent PresetCardContent::make(const SharePreset& preset, const MainViewModel& model,
                                          const std::vector<SharePreset>& customPresets,
                                          std::chrono::system_clock::time_point now) {
    PresetCardContent card;
    card.id = preset.id;
    card.title = preset.title;
    card.symbolName = preset.symbolName;
    card.isCustom = preset.category != PresetCategory::builtIn;
    // Being selected is not enough: once the current state departs from the preset, the card stops
    // being active.
    card.isActive = model.activePresetID().get() == preset.id && model.presetMatchesCurrentState(preset);
    card.kindBadge = card.isCustom ? "Custom" : "Default";
    card.contentBadge = preset.outputContentMode == OutputContentMode::fullDesktop ? "Desktop" : "Sanitized";
    card.frameBadge = preset.outputFrameMode == OutputFrameMode::dynamic ? "Dynamic" : "Screen";
    card.summary = preset.summaryText();
    card.status = statusText(preset, now);
    card.canReset = preset.hasSavedConfiguration();
    const auto position = std::find_if(customPresets.begin(), customPresets.end(),
                                       [&](const SharePreset& candidate) { return candidate.id == preset.id; });
    // A preset missing from the list keeps both moves off. In a list of three the first can only
    // move down, the last only up; a lone preset can do neither.
    if (position != customPresets.end()) {
        card.canMoveUp = position != customPresets.begin();
        card.canMoveDown = position + 1 != customPresets.end();
    }
    return card;
}

}  // namespace qm
