/*
 * Tests a proposed preset name against the rules in a fixed order and returns the message of the
 * first one broken: empty, too long, taken, then too many custom presets.
 */
#include "ViewModels/PresetNameRules.h"

#include <algorithm>

#include "Model/Text.h"

namespace qm {

std::optional<std::string> presetNameProblem(std::string_view name, const std::vector<SharePreset>& presets,
                                             const std::optional<std::string>& excluding,
                                             const Collator& collator) {
    const std::string trimmed = text::trimmed(name);
    if (trimmed.empty()) return "Preset name cannot be empty.";
    if (text::graphemeCount(trimmed) > kPresetNameMaximumLength)
        return "Preset name must stay under 32 characters.";

    const std::string folded = collator.folded(trimmed);
    const bool taken = std::any_of(presets.begin(), presets.end(), [&](const SharePreset& preset) {
        // Skipped, so a rename may keep the same title or change just its letter case.
        if (excluding && preset.id == *excluding) return false;
        return collator.folded(text::trimmed(preset.title)) == folded;
    });
    if (taken) return "A preset with this name already exists.";

    // Built-in presets do not count: with two custom ones stored, a new one is refused, while a
    // rename adds none and passes.
    if (!excluding) {
        const auto customCount = std::count_if(presets.begin(), presets.end(), [](const SharePreset& preset) {
            return preset.category != PresetCategory::builtIn;
        });
        if (static_cast<std::size_t>(customCount) >= kCustomPresetLimit)
            return "You have reached the maximum limit of 2 custom presets.";
    }
    return std::nullopt;
}

}  // namespace qm
