#pragma once

#include <QWidget>
#include <functional>
#include <optional>
#include <string>

#include "ControlDeck/SourceListContent.h"

namespace qm {

class ElidedLabel;
class MetadataBadgeView;
class SourceCheckBox;
class VisibilityBadgeView;

// One window of an open application card: checkbox, title, where it is and its visibility.
class WindowItemRow : public QWidget {
    Q_OBJECT

  public:
    explicit WindowItemRow(std::function<void()> onToggle, QWidget* parent = nullptr);

    // Writes only what changed since the last call: most rows stay the same from one catalog to the next.
    void setValues(const SourceListContent::WindowRow& row, const ShareableWindow& window,
                   const QString& modeActionLabel);

    SourceCheckBox* checkBox() const { return check_; }
    ElidedLabel* titleLabel() const { return title_; }
    MetadataBadgeView* screenBadge() const { return screen_; }
    MetadataBadgeView* focusedBadge() const { return focused_; }
    VisibilityBadgeView* visibilityBadge() const { return visibility_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    struct Shown {
        std::string title;
        bool isSelected = false;
        bool isOnScreen = false;
        bool isActive = false;
        SourceVisibilityState visibility = SourceVisibilityState::hidden;
        QString label;
        bool operator==(const Shown&) const = default;
    };
    std::optional<Shown> shown_;
    SourceCheckBox* check_;
    ElidedLabel* title_;
    MetadataBadgeView* screen_;
    MetadataBadgeView* focused_;
    VisibilityBadgeView* visibility_;
};

}  // namespace qm
