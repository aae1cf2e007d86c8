/*
 * Puts a title and a column of rows inside a scroll area. The column starts empty; the owner adds
 * its own rows to the inner layout.
 */
#include "ControlDeck/SimpleSelectionCard.h"

#include <QVBoxLayout>

#include "ControlDeck/Kit/ElidedLabel.h"
#include "ControlDeck/Kit/FittingScrollArea.h"

namespace qm {

SimpleSelectionCard::SimpleSelectionCard(const QString& title, QWidget* parent) : QWidget(parent) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    scroll_ = new FittingScrollArea(this);
    outer->addWidget(scroll_);

    auto* column = new QWidget;
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(2, 1, 2, 1);
    stack->setSpacing(10);
    title_ = new ElidedLabel(0, column);
    title_->setTextStyle(Theme::font(TextStyle::subheadline, QFont::DemiBold), ThemeColor::primary);
    title_->setText(title);
    stack->addWidget(title_);
    rows_ = new QVBoxLayout;
    rows_->setSpacing(8);
    stack->addLayout(rows_);
    // Absorbs spare height, so the title and rows stay packed at the top.
    stack->addStretch(1);
    scroll_->setContent(column);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Declares that the height depends on the width, as wrapped text grows taller when the card is
    // narrower.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QString SimpleSelectionCard::title() const { return title_->text(); }

}  // namespace qm
