/*
 * Builds application states in memory: a prepared one whose settings differ from preset to preset,
 * and the one that results from applying a built-in preset to a given state. Because the presets
 * set other policies and backgrounds than the top level does, applying one leaves a visible
 * difference.
 */
#include "AcceptanceScenes.h"

#include <algorithm>

namespace qm::test {

AppIdentity sampleApplication(const std::string& title) { return AppIdentity{title, title}; }

PersistedAppState preparedState() {
    PersistedAppState state;
    state.policy.mode = VisibilityMode::blockList;
    state.policy.blockList.applications = {sampleApplication(kPlum)};
    state.policy.allowList.applications = {sampleApplication(kLime)};
    state.outputFrameMode = OutputFrameMode::dynamic;
    state.outputContentMode = OutputContentMode::fullDesktop;
    state.canvasBackground.mode = CanvasBackgroundMode::gray;
    state.isAlwaysOnTop = false;
    state.cameraOverlay.cameraDeviceID = "acceptance-camera";
    state.cameraOverlay.position = CameraPosition::topLeft;
    state.cameraOverlay.shape = CameraShape::roundedSquare;
    state.cameraOverlay.isMirrored = true;
    state.cameraOverlay.sizeScale = 1.25;
    state.cameraOverlay.marginTop = 12;
    state.cameraOverlay.marginLeft = 30.5;

    // Runs before the custom preset is appended; otherwise the else branch would overwrite that
    // one as well.
    for (auto& preset : state.presets) {
        if (preset.builtInKind == BuiltInPresetKind::presentation) {
            preset.policy.mode = VisibilityMode::allowList;
            preset.policy.allowList.applications = {sampleApplication(kLime)};
            preset.canvasBackground.mode = CanvasBackgroundMode::white;
        } else {
            preset.policy.mode = VisibilityMode::blockList;
            preset.policy.blockList.applications = {sampleApplication(kPlum), sampleApplication(kOchre)};
            preset.outputFrameMode = OutputFrameMode::dynamic;
        }
    }
    SharePreset custom = SharePreset::custom("Acceptance Custom");
    custom.policy.allowList.applications = {sampleApplication(kOchre)};
    state.presets.push_back(custom);
    return state;
}

// Works on its own copy, so the caller's state is unchanged. The state must contain a preset of
// this kind. With preparedState() and the presentation kind, the policy goes from blocking kPlum
// to allowing kLime and the background from gray to white, while the camera settings stay.
PersistedAppState withPresetApplied(PersistedAppState state, BuiltInPresetKind kind) {
    const auto preset = std::find_if(state.presets.begin(), state.presets.end(),
                                     [kind](const SharePreset& p) { return p.builtInKind == kind; });
    state.policy = preset->policy;
    // A preset without a display of its own keeps the display already selected.
    if (preset->selectedDisplayID) state.selectedDisplayID = preset->selectedDisplayID;
    state.outputFrameMode = preset->outputFrameMode;
    state.outputContentMode = preset->outputContentMode;
    state.canvasBackground = preset->canvasBackground;
    return state;
}

}  // namespace qm::test
