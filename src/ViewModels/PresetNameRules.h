#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Model/Collator.h"
#include "Model/SharePreset.h"

namespace qm {

inline constexpr std::size_t kPresetNameMaximumLength = 32;
inline constexpr std::size_t kCustomPresetLimit = 2;

// The first rule a preset name breaks, as the message the presets popover shows; none when it is fine.
// `excluding` names the preset being renamed: its own title does not count as taken, and the limit of
// custom presets is not tested. Length counts the characters the user sees; names compare trimmed and
// folded for the collator's locale, ignoring letter case and accents.
std::optional<std::string> presetNameProblem(std::string_view name, const std::vector<SharePreset>& presets,
                                             const std::optional<std::string>& excluding,
                                             const Collator& collator);

}  // namespace qm
