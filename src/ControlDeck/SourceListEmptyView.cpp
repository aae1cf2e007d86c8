/*
 * Shows a symbol, a title and a description in one centred column. The constructor sets fonts and
 * colours but leaves the contents empty until setContent fills all three. The getters read from
 * the child widgets, so there is no second copy to keep in step.
 */
#include "ControlDeck/SourceListEmptyView.h"

#include <QVBoxLayout>

#include "ControlDeck/Kit/ElidedLabel.h"
#include "ControlDeck/Kit/SymbolView.h"

namespace qm {

SourceListEmptyView::SourceListEmptyView(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(8);
    // This stretch and the equal one at the end share the spare height, which keeps the group in
    // the middle.
    layout->addStretch(1);
    glyph_ = new SymbolView({}, 34, ThemeColor::secondary, this);
    layout->addWidget(glyph_, 0, Qt::AlignHCenter);
    // Adds to the layout's spacing of 8, so the title sits 12 below the symbol.
    layout->addSpacing(4);
    title_ = new ElidedLabel(0, this);
    title_->setTextStyle(Theme::font(TextStyle::title3, QFont::Bold), ThemeColor::primary);
    title_->setAlignment(Qt::AlignHCenter);
    layout->addWidget(title_);
    description_ = new ElidedLabel(0, this);
    description_->setTextStyle(Theme::font(TextStyle::body), ThemeColor::secondary);
    description_->setAlignment(Qt::AlignHCenter);
    layout->addWidget(description_);
    layout->addStretch(1);
}

void SourceListEmptyView::setContent(const std::string& title, const std::string& symbol,
                                     const std::string& description) {
    glyph_->setSymbol(symbol, ThemeColor::secondary);
    title_->setText(QString::fromStdString(title));
    description_->setText(QString::fromStdString(description));
}

QString SourceListEmptyView::title() const { return title_->text(); }
QString SourceListEmptyView::description() const { return description_->text(); }
const std::string& SourceListEmptyView::symbol() const { return glyph_->symbolName(); }

}  // namespace qm
