/*
 * Runs the state machine behind the preset name editor and carries its results to the main view
 * model. The mode is not stored: it follows from the creating flag and the id being renamed, and
 * the editor's texts follow from the mode. Opening goes through resetEditor(true) or beginRename,
 * typing replaces the draft, and commitDraft validates, calls the model and closes the editor only
 * on success.
 */
#include "ControlDeck/PresetEditorState.h"

#include "ViewModels/MainViewModel.h"

namespace qm {

// resetEditor and beginRename each write both fields, so creating and renaming are not set
// together.
PresetEditorState::Mode PresetEditorState::mode() const {
    if (isCreatingPreset_) return Mode::creating;
    return editingPresetID_ ? Mode::renaming : Mode::closed;
}

// While creating, the id passed along is empty; while renaming, it tells the model which preset
// the draft belongs to.
std::optional<std::string> PresetEditorState::validationMessage() const {
    if (!isEditorVisible()) return std::nullopt;
    return model_->validatePresetName(draftTitle_, editingPresetID_);
}

// Leaves a pending deletion alone, since that belongs to the alert and not to the editor.
void PresetEditorState::resetEditor(bool creating) {
    isCreatingPreset_ = creating;
    editingPresetID_.reset();
    draftTitle_.clear();
}

// Id and title are copied, so the preset may change or go away while the editor is open.
void PresetEditorState::beginRename(const SharePreset& preset) {
    isCreatingPreset_ = false;
    editingPresetID_ = preset.id;
    draftTitle_ = preset.title;
}

bool PresetEditorState::commitDraft() {
    // The visibility test is needed on its own: a closed editor has no validation message, and
    // without the test it would fall through to creating a preset.
    if (!isEditorVisible() || validationMessage()) return false;
    if (editingPresetID_) {
        if (!model_->renamePreset(*editingPresetID_, draftTitle_)) return false;
    } else if (!model_->createCustomPreset(draftTitle_)) {
        return false;
    }
    resetEditor(false);
    return true;
}

// The closed case leaves the switch and shares the empty result below, as in the three functions
// that follow.
std::string PresetEditorState::editorTitle() const {
    switch (mode()) {
        case Mode::creating: return "Create Custom Preset";
        case Mode::renaming: return "Rename Preset";
        case Mode::closed: break;
    }
    return {};
}

std::string PresetEditorState::editorSymbol() const {
    switch (mode()) {
        case Mode::creating: return "plus.circle";
        case Mode::renaming: return "pencil";
        case Mode::closed: break;
    }
    return {};
}

std::string PresetEditorState::helpText() const {
    switch (mode()) {
        case Mode::creating:
            return "Create a reusable preset, then use Save Current on any preset card to store the active "
                   "Quillomere setup.";
        case Mode::renaming:
            return "Only the custom preset name changes here. Use Save Current to update its stored sharing rules.";
        case Mode::closed: break;
    }
    return {};
}

std::string PresetEditorState::commitTitle() const {
    switch (mode()) {
        case Mode::creating: return "Create";
        case Mode::renaming: return "Save Name";
        case Mode::closed: break;
    }
    return {};
}

// The pending deletion is cleared last, so a caller may pass a reference to the id inside it.
void PresetEditorState::confirmDeletion(const std::string& presetID) {
    model_->deletePreset(presetID);
    // An empty optional equals no string, so an editor that is creating a preset stays open.
    if (editingPresetID_ == presetID) resetEditor(false);
    pendingDeletion_.reset();
}

}  // namespace qm
