/*
 * Builds an application card's header once, in the constructor, and afterwards only rewrites the
 * contents of the same widgets. Card data comes in through setValues, which compares it with a
 * snapshot of what was last written. Clicks go out through the two callbacks, and their handlers
 * here write nothing to the snapshot.
 */
#include "ControlDeck/AppHeaderRow.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "ControlDeck/ExpandButton.h"
#include "ControlDeck/Kit/ElidedLabel.h"
#include "ControlDeck/MetadataBadgeView.h"
#include "ControlDeck/SourceCheckBox.h"
#include "ControlDeck/VisibilityBadgeView.h"

namespace qm {

AppHeaderRow::AppHeaderRow(std::function<void()> onToggleSelection, std::function<void()> onToggleExpansion,
                           QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(12);

    expand_ = new ExpandButton(this);
    row->addWidget(expand_, 0, Qt::AlignVCenter);
    check_ = new SourceCheckBox(this);
    row->addWidget(check_, 0, Qt::AlignVCenter);

    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    name_ = new ElidedLabel(1, this);
    name_->setTextStyle(Theme::font(TextStyle::body, QFont::DemiBold), ThemeColor::primary);
    subtitle_ = new ElidedLabel(0, this);
    subtitle_->setTextStyle(Theme::font(TextStyle::caption2), ThemeColor::secondary);
    titles->addWidget(name_);
    titles->addWidget(subtitle_);
    // Stretch 1 against 0 for the other items: spare width goes to the titles.
    row->addLayout(titles, 1);
    row->addSpacing(8);  // the least room between the titles and the badges

    auto* badges = new QVBoxLayout;
    badges->setSpacing(6);
    auto* topBadges = new QHBoxLayout;
    topBadges->setSpacing(6);
    // Placeholder contents until the first setValues call.
    count_ = new MetadataBadgeView(std::string(), MetadataBadgeTone::neutral, this);
    visibility_ = new VisibilityBadgeView(SourceVisibilityState::hidden, this);
    topBadges->addWidget(count_, 0, Qt::AlignVCenter);
    topBadges->addWidget(visibility_, 0, Qt::AlignVCenter);
    badges->addLayout(topBadges);
    active_ = new MetadataBadgeView("Active", MetadataBadgeTone::accent, this);
    badges->addWidget(active_, 0, Qt::AlignRight);
    row->addLayout(badges);

    // Both actions must be callable, as an empty std::function throws when invoked. Unlike
    // toggled, clicked is not emitted by a setChecked call from code.
    connect(expand_, &QAbstractButton::clicked, this, [action = std::move(onToggleExpansion)] { action(); });
    connect(check_, &QAbstractButton::clicked, this, [action = std::move(onToggleSelection)] { action(); });
}

void AppHeaderRow::setValues(const SourceListContent::AppCard& card, const QString& modeActionLabel) {
    // Filled by position, so the order must match the fields of Shown; the four adjacent bools
    // would swap without a compile error.
    Shown next{card.app.applicationName, card.subtitle,     card.windowCountText, card.isSelected, card.isExpanded,
               card.hasExpandButton,     card.isActive,     card.visibility,      modeActionLabel};
    // An empty shown_ equals no value, so the first call always writes. Later, one differing field
    // is enough to run all the setters below.
    if (shown_ == next) return;
    expand_->setState(next.isExpanded, next.hasExpandButton);
    check_->setState(next.isSelected, next.label);
    name_->setText(QString::fromStdString(next.name));
    subtitle_->setText(QString::fromStdString(next.subtitle));
    count_->setBadge(next.windowCount, MetadataBadgeTone::neutral);
    visibility_->setState(next.visibility);
    // The layout gives a hidden badge no room.
    active_->setVisible(next.isActive);
    // Comes last because the setters above still read next, and the move may empty its strings.
    shown_ = std::move(next);
}

}  // namespace qm
