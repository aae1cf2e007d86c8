#pragma once

#include <QWidget>
#include <functional>
#include <optional>
#include <string>

#include "ControlDeck/SourceListContent.h"

namespace qm {

class ElidedLabel;
class ExpandButton;
class MetadataBadgeView;
class SourceCheckBox;
class VisibilityBadgeView;

// The top of an application card: chevron, checkbox, name and hint, window count and badges. Holds
// no state; its two controls call the actions they were given.
class AppHeaderRow : public QWidget {
    Q_OBJECT

  public:
    AppHeaderRow(std::function<void()> onToggleSelection, std::function<void()> onToggleExpansion,
                 QWidget* parent = nullptr);

    // Writes only what changed since the last call.
    void setValues(const SourceListContent::AppCard& card, const QString& modeActionLabel);

    ExpandButton* expandButton() const { return expand_; }
    SourceCheckBox* checkBox() const { return check_; }
    ElidedLabel* nameLabel() const { return name_; }
    ElidedLabel* subtitleLabel() const { return subtitle_; }
    MetadataBadgeView* countBadge() const { return count_; }
    VisibilityBadgeView* visibilityBadge() const { return visibility_; }
    MetadataBadgeView* activeBadge() const { return active_; }

  private:
    struct Shown {
        std::string name;
        std::string subtitle;
        std::string windowCount;
        bool isSelected = false;
        bool isExpanded = false;
        bool hasExpandButton = false;
        bool isActive = false;
        SourceVisibilityState visibility = SourceVisibilityState::hidden;
        QString label;
        bool operator==(const Shown&) const = default;
    };
    std::optional<Shown> shown_;
    ExpandButton* expand_;
    SourceCheckBox* check_;
    ElidedLabel* name_;
    ElidedLabel* subtitle_;
    MetadataBadgeView* count_;
    VisibilityBadgeView* visibility_;
    MetadataBadgeView* active_;
};

}  // namespace qm
