/*
 * Copies the state and repairs the copy in place, descending through one overload per nested type
 * until it reaches plain strings; the caller's state stays unchanged. An overload can call only
 * those declared above it, so the order runs from strings up to presets. A new text field has to
 * be added to its type's overload, or it reaches the JSON writer unrepaired.
 */
#include "Services/PresetStoreTextRepair.h"

#include "Model/Text.h"

namespace qm {
namespace {

void repair(std::string& value) {
    if (!text::isValidUtf8(value)) value = text::makeValidUtf8(value);
}

void repair(std::optional<std::string>& value) {
    if (value) repair(*value);
}

void repair(AppIdentity& identity) {
    repair(identity.bundleIdentifier);
    repair(identity.applicationName);
}

// Members are hashed by their text, so the sets are rebuilt rather than edited in place.
void repair(RuleSet& rules) {
    // Only the two sets are carried over, so a further member of RuleSet would fall back to its
    // default unless copied here. Entries whose texts become identical through repair can merge
    // into one.
    RuleSet repaired;
    for (AppIdentity application : rules.applications) {
        repair(application);
        repaired.applications.insert(std::move(application));
    }
    for (WindowIdentity window : rules.windows) {
        repair(window.application);
        repair(window.windowTitle);
        repaired.windows.insert(std::move(window));
    }
    rules = std::move(repaired);
}

void repair(VisibilityPolicy& policy) {
    repair(policy.allowList);
    repair(policy.blockList);
}

void repair(CanvasBackgroundSelection& selection) {
    repair(selection.imageRelativePath);
    repair(selection.imageDisplayName);
}

void repair(SharePreset& preset) {
    repair(preset.id);
    repair(preset.title);
    repair(preset.symbolName);
    repair(preset.policy);
    repair(preset.canvasBackground);
}

}  // namespace

PersistedAppState withValidUtf8(const PersistedAppState& state) {
    PersistedAppState result = state;
    repair(result.policy);
    for (auto& preset : result.presets) repair(preset);
    repair(result.canvasBackground);
    repair(result.cameraOverlay.cameraDeviceID);
    return result;
}

}  // namespace qm
