#pragma once

#include <QWidget>
#include <functional>

class QLineEdit;

namespace qm {

class ElidedLabel;
class KitButton;
class PresetEditorState;
class SymbolView;

// The presets popover's name editor, creating or renaming: title, Cancel, the name field, the
// validation message or the help text, and the commit button. It shows the editor state it is given
// and reports the user's edits; the name field is never written while it holds the user's text.
class PresetNameEditor : public QWidget {
    Q_OBJECT

  public:
    struct Actions {
        std::function<void(const QString&)> edited;
        std::function<void()> commit;
        std::function<void()> cancel;
    };

    explicit PresetNameEditor(Actions actions, QWidget* parent = nullptr);

    void setState(const PresetEditorState& state);

    QLineEdit* nameField() const { return field_; }
    ElidedLabel* titleLabel() const { return title_; }
    ElidedLabel* noteLabel() const { return note_; }
    KitButton* commitButton() const { return commit_; }
    KitButton* cancelButton() const { return cancel_; }
    bool showsError() const { return showsError_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    Actions actions_;
    SymbolView* symbol_;
    ElidedLabel* title_;
    KitButton* cancel_;
    QLineEdit* field_;
    ElidedLabel* note_;
    KitButton* commit_;
    bool showsError_ = false;
};

}  // namespace qm
