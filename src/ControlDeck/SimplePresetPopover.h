#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <string>

#include "ControlDeck/Kit/KeyedWidgets.h"
#include "ControlDeck/PresetCardView.h"
#include "ControlDeck/PresetEditorState.h"


class QScrollArea;
class QVBoxLayout;

namespace qm {

class CoalescedSync;
class ElidedLabel;
class KitButton;
class MainViewModel;
class PresetNameEditor;

// The Presets popover: custom and built-in presets as cards keyed by id, the name editor, and the
// delete confirmation. It owns only the editor's state and the pending deletion; the presets and
// every rule stay in the main view model.
class SimplePresetPopover : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kWidth = 388;

    explicit SimplePresetPopover(std::shared_ptr<MainViewModel> model, QWidget* parent = nullptr);
    ~SimplePresetPopover() override;

    const PresetEditorState& state() const { return state_; }
    KitButton* newPresetButton() const { return newPreset_; }
    PresetNameEditor* editor() const { return editor_; }
    QWidget* customSection() const { return customSection_; }
    ElidedLabel* customCount() const { return customCount_; }
    QWidget* builtInSection() const { return builtInSection_; }
    QScrollArea* scrollArea() const { return scroll_; }
    PresetCardView* card(const std::string& id) const;
    const std::vector<std::string>& customCardIDs() const { return customCards_.keys(); }
    const std::vector<std::string>& builtInCardIDs() const { return builtInCards_.keys(); }
    // The delete confirmation while it shows.
    QMessageBox* deletionAlert() const { return alert_; }
    CoalescedSync* syncer() const { return sync_; }

    void sync();

  private:
    void requestDeletion(const std::string& id);
    void beginRename(const std::string& id);
    PresetCardView::Actions cardActions();

    std::shared_ptr<MainViewModel> model_;
    PresetEditorState state_;
    QScrollArea* scroll_;
    KitButton* newPreset_;
    PresetNameEditor* editor_;
    QWidget* customSection_;
    ElidedLabel* customCount_;
    QVBoxLayout* customLayout_;
    QWidget* builtInSection_;
    QVBoxLayout* builtInLayout_;
    KeyedWidgets<std::string, PresetCardView> customCards_;
    KeyedWidgets<std::string, PresetCardView> builtInCards_;
    QPointer<QMessageBox> alert_;
    CoalescedSync* sync_;
};

}  // namespace qm
