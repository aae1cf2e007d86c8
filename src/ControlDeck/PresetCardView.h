/*
 * Declares the card widget that shows one preset and passes the user's choices on through
 * callbacks. The owner hands in the callbacks once, at construction, and then feeds the card
 * through setContent as often as the preset changes. The card keeps its own copy of the content it
 * was given. The accessors hand out its labels, badges, buttons and menu actions as plain pointers
 * that the card goes on owning.
 */
#pragma once

#include <QWidget>
#include <functional>
#include <optional>
#include <string>

#include "ControlDeck/PresetCardContent.h"

// Qt's classes live in the global namespace, so they are declared outside qm; inside it these
// lines would introduce unrelated qm types.
class QAction;
class QMenu;

namespace qm {

class ElidedLabel;
class KitButton;
class MenuIconButton;
class MetadataBadgeView;
class SymbolView;

// One preset of the presets popover: title, the reorder and actions menus of a custom preset,
// badges, summary, status and Apply / Save Current / Reset. It acts on the preset it shows by id.
class PresetCardView : public QWidget {
    Q_OBJECT

  public:
    // Each callback receives the preset's id and not a pointer to the preset, so the receiver
    // looks the preset up itself. One move callback serves both directions and is told which by
    // its flag.
    struct Actions {
        std::function<void(const std::string& id)> apply;
        std::function<void(const std::string& id)> save;
        std::function<void(const std::string& id)> reset;
        std::function<void(const std::string& id, bool downward)> move;
        std::function<void(const std::string& id)> rename;
        std::function<void(const std::string& id)> remove;
    };

    explicit PresetCardView(Actions actions, QWidget* parent = nullptr);

    // Writes only what changed since the last call.
    void setContent(const PresetCardContent& content);
    // Refers to the card's own copy, so the result changes with a later setContent and must not
    // outlive the card. Before the first setContent it is a default-constructed value.
    const PresetCardContent& content() const { return content_; }

    ElidedLabel* titleLabel() const { return title_; }
    MetadataBadgeView* kindBadge() const { return kind_; }
    MetadataBadgeView* contentBadge() const { return contentMode_; }
    MetadataBadgeView* frameBadge() const { return frame_; }
    MetadataBadgeView* activeBadge() const { return active_; }
    ElidedLabel* summaryLabel() const { return summary_; }
    ElidedLabel* statusLabel() const { return status_; }
    KitButton* applyButton() const { return apply_; }
    KitButton* saveButton() const { return save_; }
    KitButton* resetButton() const { return reset_; }
    MenuIconButton* reorderButton() const { return reorderButton_; }
    MenuIconButton* actionsButton() const { return actionsButton_; }
    QAction* moveUpAction() const { return moveUp_; }
    QAction* moveDownAction() const { return moveDown_; }
    QAction* renameAction() const { return rename_; }
    QAction* deleteAction() const { return delete_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    Actions actions_;
    PresetCardContent content_;
    // content_ exists from the start with default values, so it can't tell by itself whether
    // setContent has run; this flag can.
    bool hasContent_ = false;
    // The pointers from here down have no initialiser, so the constructor has to set them before
    // an accessor or paintEvent reads them.
    SymbolView* symbol_;
    ElidedLabel* title_;
    QWidget* menus_;
    MenuIconButton* reorderButton_;
    MenuIconButton* actionsButton_;
    QMenu* reorderMenu_;
    QMenu* actionsMenu_;
    QAction* moveUp_;
    QAction* moveDown_;
    QAction* rename_;
    QAction* delete_;
    MetadataBadgeView* kind_;
    MetadataBadgeView* contentMode_;
    MetadataBadgeView* frame_;
    MetadataBadgeView* active_;
    ElidedLabel* summary_;
    ElidedLabel* status_;
    KitButton* apply_;
    KitButton* save_;
    KitButton* reset_;
};

}  // namespace qm
