#include "ControlDeck/ControlDeckHeader.h"

#include <QCheckBox>
#include <QGridLayout>

#include "ControlDeck/CaptureAreaPill.h"
#include "ControlDeck/DeckStatusIcon.h"
#include "ControlDeck/Kit/ElidedLabel.h"
#include "ControlDeck/MenuIconButton.h"

namespace qm {

ControlDeckHeader::ControlDeckHeader(QWidget* parent) : QWidget(parent) {
    // The controls share the title's line and the subtitle runs on beneath them: the fonts here are
    // wider than the ones the row was drawn for, and beside the controls the sentence would not fit.
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(1);
    statusIcon_ = new DeckStatusIcon(this);
    grid->addWidget(statusIcon_, 0, 0, 2, 1, Qt::AlignVCenter);

    title_ = new ElidedLabel(1, this);
    title_->setTextStyle(Theme::font(TextStyle::caption, QFont::DemiBold), ThemeColor::primary);
    subtitle_ = new ElidedLabel(1, this);
    subtitle_->setTextStyle(Theme::font(TextStyle::caption2), ThemeColor::secondary);
    grid->addWidget(title_, 0, 1, Qt::AlignBottom);
    grid->addWidget(subtitle_, 1, 1, 1, 5, Qt::AlignTop);
    grid->setColumnStretch(1, 1);
    // The least room between the title and the controls.
    grid->addItem(new QSpacerItem(8, 0, QSizePolicy::Fixed, QSizePolicy::Minimum), 0, 2);

    pill_ = new CaptureAreaPill(this);
    grid->addWidget(pill_, 0, 3, Qt::AlignVCenter);
    alwaysOnTop_ = new QCheckBox(QStringLiteral("Always on Top"), this);
    alwaysOnTop_->setFont(Theme::font(TextStyle::caption));
    alwaysOnTop_->setFocusPolicy(Qt::TabFocus);
    grid->addWidget(alwaysOnTop_, 0, 4, Qt::AlignVCenter);
    info_ = new MenuIconButton("info.circle", this);
    info_->setAccessibleName(QStringLiteral("Information"));
    grid->addWidget(info_, 0, 5, Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFixedHeight(32);
}

}  // namespace qm
