/*
 * Builds a single horizontal row of child widgets in the constructor and keeps a pointer to each
 * one for the accessors to hand out. No signal is connected and no status text is set here, so the
 * row stays passive until its user fills it.
 */
#include "ControlDeck/ControlDeckHeader.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "ControlDeck/CaptureAreaPill.h"
#include "ControlDeck/DeckStatusIcon.h"
#include "ControlDeck/Kit/ElidedLabel.h"
#include "ControlDeck/MenuIconButton.h"

namespace qm {

ControlDeckHeader::ControlDeckHeader(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    statusIcon_ = new DeckStatusIcon(this);
    row->addWidget(statusIcon_, 0, Qt::AlignVCenter);

    // Created without a parent because addLayout() below hands it to the row. The equal stretches
    // above and below the two labels keep the pair vertically centred.
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addStretch(1);
    title_ = new ElidedLabel(1, this);
    title_->setTextStyle(Theme::font(TextStyle::caption, QFont::DemiBold), ThemeColor::primary);
    subtitle_ = new ElidedLabel(1, this);
    subtitle_->setTextStyle(Theme::font(TextStyle::caption2), ThemeColor::secondary);
    texts->addWidget(title_);
    texts->addWidget(subtitle_);
    texts->addStretch(1);
    // The texts give way first; the spacer after them keeps at least 8.
    row->addLayout(texts, 1);
    row->addSpacing(8);

    pill_ = new CaptureAreaPill(this);
    row->addWidget(pill_, 0, Qt::AlignVCenter);
    alwaysOnTop_ = new QCheckBox(QStringLiteral("Always on Top"), this);
    alwaysOnTop_->setFont(Theme::font(TextStyle::caption));
    alwaysOnTop_->setFocusPolicy(Qt::TabFocus);
    row->addWidget(alwaysOnTop_, 0, Qt::AlignVCenter);
    info_ = new MenuIconButton("info.circle", this);
    info_->setAccessibleName(QStringLiteral("Information"));
    row->addWidget(info_, 0, Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Matches the fixed 32 height of DeckStatusIcon, so the icon fills the row exactly.
    setFixedHeight(32);
}

}  // namespace qm
