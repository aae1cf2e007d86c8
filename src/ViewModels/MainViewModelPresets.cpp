// The preset operations of the presets popover, the preview panel and the command menu.

#include <algorithm>

#include "Model/IsoDate.h"
#include "Model/Text.h"
#include "ViewModels/MainViewModel.h"
#include "ViewModels/PresetNameRules.h"

namespace qm {
namespace {

bool isBuiltIn(const SharePreset& preset) { return preset.category == PresetCategory::builtIn; }

}  // namespace

// The pointer leads into the vector held by presets_, so use it before the next presets_.set and
// never store it. An unknown id gives null.
const SharePreset* MainViewModel::preset(const std::string& id) const {
    const auto& all = presets_.get();
    const auto found = std::find_if(all.begin(), all.end(), [&](const SharePreset& p) { return p.id == id; });
    return found != all.end() ? &*found : nullptr;
}

// Title and lastUpdated don't take part. A preset that stores no display matches under any
// selection, while one that stores display 3 matches only when 3 is selected.
bool MainViewModel::presetMatchesCurrentState(const SharePreset& preset) const {
    if (!(preset.policy == policy_.get())) return false;
    if (preset.selectedDisplayID && selectedDisplayID_.get() != preset.selectedDisplayID) return false;
    if (preset.outputFrameMode != outputFrameMode_.get()) return false;
    if (preset.outputContentMode != outputContentMode_.get()) return false;
    return preset.canvasBackground == canvasBackground_.get();
}

std::vector<SharePreset> MainViewModel::builtInPresets() const {
    std::vector<SharePreset> result;
    std::copy_if(presets_.get().begin(), presets_.get().end(), std::back_inserter(result), isBuiltIn);
    return result;
}

std::vector<SharePreset> MainViewModel::customPresets() const {
    std::vector<SharePreset> result;
    std::copy_if(presets_.get().begin(), presets_.get().end(), std::back_inserter(result),
                 [](const SharePreset& p) { return !isBuiltIn(p); });
    return result;
}

void MainViewModel::applyPreset(const std::string& id) {
    const SharePreset* found = preset(id);
    if (!found) return;
    // Copied because found points into presets_; the setters below then work from values that
    // don't depend on that list.
    const SharePreset chosen = *found;
    policy_.set(chosen.policy);
    // The display falls back in three steps: the preset's own, then the current selection, then
    // the first one listed. With none stored, none selected and displays 5 and 7 listed, 5 is
    // chosen. With no displays at all the selection stays empty.
    std::optional<std::uint32_t> display = chosen.selectedDisplayID;
    if (!display) display = selectedDisplayID_.get();
    if (!display && !displays_.get().empty()) display = displays_.get().front().id;
    // A preset always makes the display choice, so an earlier "No Display" ends here.
    isNoDisplayChosen_ = false;
    selectedDisplayID_.set(display);
    outputFrameMode_.set(chosen.outputFrameMode);
    outputContentMode_.set(chosen.outputContentMode);
    canvasBackground_.set(chosen.canvasBackground);
    isPanicHidden_.set(false);
    activePresetID_.set(id);
    syncAppList();
    pushCanvasBackground();
    scheduleCaptureUpdate();
    schedulePersistence();
}

// A returned text is the reason for refusal, and nullopt means the name can be used. A rename
// passes the preset's own id as excluding; a creation passes none.
std::optional<std::string> MainViewModel::validatePresetName(
    std::string_view name, const std::optional<std::string>& excluding) const {
    return presetNameProblem(name, presets_.get(), excluding, *collator_);
}

// Returns the new preset's id, or nullopt when the name is refused. The new preset goes after the
// existing custom ones and before the built-in ones, so A, X with X built in becomes A, new, X. It
// isn't made active here.
std::optional<std::string> MainViewModel::createCustomPreset(std::string_view name) {
    if (validatePresetName(name, std::nullopt)) return std::nullopt;
    SharePreset created = SharePreset::custom(text::trimmed(name));
    // Taken before created is moved into the list, since the moved-from object can no longer
    // supply it.
    std::string id = created.id;
    std::vector<SharePreset> list = customPresets();
    list.push_back(std::move(created));
    for (auto& builtIn : builtInPresets()) list.push_back(std::move(builtIn));
    presets_.set(std::move(list));
    schedulePersistence();
    return id;
}

// False means nothing was changed: the id is unknown, the preset is built in, or the name is
// refused. On success only the title differs; the id stays, so an active preset remains active.
bool MainViewModel::renamePreset(const std::string& id, std::string_view name) {
    const SharePreset* found = preset(id);
    if (!found || isBuiltIn(*found)) return false;
    if (validatePresetName(name, id)) return false;
    std::vector<SharePreset> list = presets_.get();
    for (auto& p : list) {
        if (p.id == id) {
            p.title = text::trimmed(name);
            break;
        }
    }
    presets_.set(std::move(list));
    schedulePersistence();
    return true;
}

void MainViewModel::deletePreset(const std::string& id) {
    const SharePreset* found = preset(id);
    if (!found || isBuiltIn(*found)) return;
    std::vector<SharePreset> list = presets_.get();
    const auto position =
        std::find_if(list.begin(), list.end(), [&](const SharePreset& p) { return p.id == id; });
    // Position can't be the end here, because preset(id) has just found the same id in the list
    // this one was copied from.
    list.erase(position);
    presets_.set(std::move(list));
    // Cleared so that the active id doesn't go on naming a preset that has left the list.
    if (activePresetID_.get() == id) activePresetID_.set(std::nullopt);
    schedulePersistence();
}

// Positions are counted among the custom presets only. With A, B, C, moving B downward swaps
// indexes 1 and 2 and gives A, C, B. A built-in or unknown id isn't found, and a move past either
// end does nothing.
void MainViewModel::moveCustomPreset(const std::string& id, bool downward) {
    std::vector<SharePreset> list = customPresets();
    const auto position =
        std::find_if(list.begin(), list.end(), [&](const SharePreset& p) { return p.id == id; });
    if (position == list.end()) return;
    const auto index = static_cast<std::size_t>(position - list.begin());
    if (downward && index + 1 == list.size()) return;
    if (!downward && index == 0) return;
    std::swap(list[index], list[downward ? index + 1 : index - 1]);
    // The list was built from custom presets alone, so the built-in ones must be appended again or
    // publishing it would drop them.
    for (auto& builtIn : builtInPresets()) list.push_back(std::move(builtIn));
    presets_.set(std::move(list));
    schedulePersistence();
}

// Overwrites the stored configuration with the current state and leaves id and title alone.
// Built-in presets can be saved over too, unlike in renamePreset and deletePreset.
void MainViewModel::savePreset(const std::string& id) {
    if (!preset(id)) return;
    std::vector<SharePreset> list = presets_.get();
    for (auto& p : list) {
        if (p.id != id) continue;
        p.policy = policy_.get();
        p.selectedDisplayID = selectedDisplayID_.get();
        p.outputFrameMode = outputFrameMode_.get();
        p.outputContentMode = outputContentMode_.get();
        p.canvasBackground = canvasBackground_.get();
        p.lastUpdated = toDate(wallClock_->now());
        break;
    }
    presets_.set(std::move(list));
    // The preset now equals the current state, so it becomes the active one.
    activePresetID_.set(id);
    schedulePersistence();
}

void MainViewModel::resetPreset(const std::string& id) {
    const SharePreset* found = preset(id);
    if (!found || !found->hasSavedConfiguration()) return;
    std::vector<SharePreset> list = presets_.get();
    SharePreset* reset = nullptr;
    for (auto& p : list) {
        if (p.id != id) continue;
        p.policy = VisibilityPolicy{};
        p.selectedDisplayID = std::nullopt;
        p.outputFrameMode = OutputFrameMode::screen;
        p.outputContentMode = OutputContentMode::sanitized;
        p.canvasBackground = CanvasBackgroundSelection{};
        p.lastUpdated = kDistantPast;
        reset = &p;
        break;
    }
    // Compared while the list is still owned here, as reset points into it. If the current state
    // already equals the defaults, the preset stays active after its reset.
    const bool stillMatches = presetMatchesCurrentState(*reset);
    presets_.set(std::move(list));
    if (activePresetID_.get() == id && !stillMatches) activePresetID_.set(std::nullopt);
    schedulePersistence();
}

}  // namespace qm
