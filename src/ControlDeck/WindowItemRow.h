#pragma once

#include <QWidget>
#include <functional>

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

    void setValues(const SourceListContent::WindowRow& row, const QString& modeActionLabel);

    SourceCheckBox* checkBox() const { return check_; }
    ElidedLabel* titleLabel() const { return title_; }
    MetadataBadgeView* screenBadge() const { return screen_; }
    MetadataBadgeView* focusedBadge() const { return focused_; }
    VisibilityBadgeView* visibilityBadge() const { return visibility_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    SourceCheckBox* check_;
    ElidedLabel* title_;
    MetadataBadgeView* screen_;
    MetadataBadgeView* focused_;
    VisibilityBadgeView* visibility_;
};

}  // namespace qm
