#pragma once

#include <optional>
#include <string>

#include "Model/SharePreset.h"

namespace qm {

class MainViewModel;

// The presets popover's own state: its name editor (closed, creating or renaming one preset) and the
// deletion waiting for confirmation. The rules and the presets stay in the main view model.
class PresetEditorState {
  public:
    enum class Mode { closed, creating, renaming };

    explicit PresetEditorState(MainViewModel& model) : model_(&model) {}

    Mode mode() const;
    bool isEditorVisible() const { return isCreatingPreset_ || editingPresetID_.has_value(); }
    const std::string& draftTitle() const { return draftTitle_; }
    void setDraftTitle(std::string title) { draftTitle_ = std::move(title); }
    const std::optional<std::string>& editingPresetID() const { return editingPresetID_; }
    // Checked again on every read, so it follows the typing and the presets as they change.
    std::optional<std::string> validationMessage() const;

    // "New Preset" (true), "Cancel" and a successful commit (false); always an empty name.
    void resetEditor(bool creating);
    void beginRename(const SharePreset& preset);
    // The commit button and return: false when the name is refused, the editor then stays as it is.
    bool commitDraft();

    // The editor's texts for its mode (empty while closed).
    std::string editorTitle() const;
    std::string editorSymbol() const;
    std::string helpText() const;
    std::string commitTitle() const;

    // "Delete" in a card's menu: the alert shows while a deletion is pending.
    void requestDeletion(const SharePreset& preset) { pendingDeletion_ = preset; }
    const std::optional<SharePreset>& pendingDeletion() const { return pendingDeletion_; }
    // The alert's "Delete", with the identifier the alert took when it opened: the alert's own
    // dismissal may clear the pending deletion before its button acts. Closes the editor when it was
    // renaming that preset.
    void confirmDeletion(const std::string& presetID);
    // "Cancel" and any other dismissal.
    void cancelDeletion() { pendingDeletion_.reset(); }

  private:
    MainViewModel* model_;
    std::string draftTitle_;
    bool isCreatingPreset_ = false;
    std::optional<std::string> editingPresetID_;
    std::optional<SharePreset> pendingDeletion_;
};

}  // namespace qm
