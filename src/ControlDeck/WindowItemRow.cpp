/*
 * Lays out one window's row: the checkbox, the title above two badges, and the visibility badge at
 * the far end. setValues compares the new values with those it last wrote and stops when nothing
 * differs. A click only runs the given action; the checkbox changes with the next setValues.
 */
#include "ControlDeck/WindowItemRow.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "ControlDeck/Kit/CardPainter.h"
#include "ControlDeck/Kit/Theme.h"
#include "ControlDeck/Kit/ElidedLabel.h"
#include "ControlDeck/MetadataBadgeView.h"
#include "ControlDeck/SourceCheckBox.h"
#include "ControlDeck/VisibilityBadgeView.h"

namespace qm {

WindowItemRow::WindowItemRow(std::function<void()> onToggle, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 9, 12, 9);
    row->setSpacing(12);
    check_ = new SourceCheckBox(this);
    row->addWidget(check_, 0, Qt::AlignVCenter);

    auto* titles = new QVBoxLayout;
    titles->setSpacing(6);
    title_ = new ElidedLabel(1, this);
    title_->setTextStyle(Theme::font(TextStyle::subheadline, QFont::Medium), ThemeColor::primary);
    titles->addWidget(title_);
    auto* badges = new QHBoxLayout;
    badges->setSpacing(6);
    screen_ = new MetadataBadgeView(std::string(), MetadataBadgeTone::neutral, this);
    focused_ = new MetadataBadgeView("Focused", MetadataBadgeTone::accent, this);
    badges->addWidget(screen_);
    badges->addWidget(focused_);
    badges->addStretch(1);
    titles->addLayout(badges);
    // The stretch gives the titles all spare width, which pushes the visibility badge to the far
    // edge.
    row->addLayout(titles, 1);
    row->addSpacing(8);  // the least room between the titles and the badges

    // The state is a placeholder until the first setValues.
    visibility_ = new VisibilityBadgeView(SourceVisibilityState::hidden, this);
    row->addWidget(visibility_, 0, Qt::AlignVCenter);

    // onToggle has to hold a function, since calling an empty one throws.
    connect(check_, &QAbstractButton::clicked, this, [action = std::move(onToggle)] { action(); });
}

void WindowItemRow::setValues(const SourceListContent::WindowRow& row, const ShareableWindow& window,
                              const QString& modeActionLabel) {
    Shown next{row.title, row.isSelected, window.isOnScreen, window.isActive, row.visibility, modeActionLabel};
    // shown_ starts empty and an empty optional equals no value, so the first call always writes.
    // A value newly shown by the row has to join Shown as well, or a change in it alone would be
    // skipped here.
    if (shown_ == next) return;
    check_->setState(next.isSelected, next.label);
    title_->setText(QString::fromStdString(next.title));
    screen_->setBadge(next.isOnScreen ? "On Screen" : "Off Screen",
                      next.isOnScreen ? MetadataBadgeTone::neutral : MetadataBadgeTone::warning);
    focused_->setVisible(next.isActive);
    visibility_->setState(next.visibility);
    // Moved last, because the lines above still read next.
    shown_ = std::move(next);
}

void WindowItemRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    CardPainter::paint(painter, QRectF(rect()), 12, Theme::color(ThemeColor::primary, this, 0.03), Qt::transparent);
}

}  // namespace qm
