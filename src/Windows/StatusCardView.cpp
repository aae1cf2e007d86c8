/*
 * Stacks a symbol and two wrapping texts and works out the card's own geometry. setContent() fills
 * the children and ends in place(), which fits the texts to the parent's width and centres the
 * card. The layout arranges the children but does not size the card, so a change of the parent's
 * size needs another call of place().
 */
#include "Windows/StatusCardView.h"

#include <QLabel>
#include <QVBoxLayout>

#include "ControlDeck/Kit/SymbolView.h"

namespace qm {

namespace {

void setTextColor(QLabel* label, const QColor& color) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

}  // namespace

StatusCardView::StatusCardView(const Style& style, QWidget* parent)
    : QWidget(parent), style_(style), symbol_(new SymbolView({}, style.symbolSize, ThemeColor::secondary, this)), title_(new QLabel(this)),
      message_(new QLabel(this)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(style.spacing);
    layout->setContentsMargins(style.padding, style.padding, style.padding, style.padding);
    // Keeps the layout from putting size limits on the card, whose geometry place() sets.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    title_->setFont(style.titleFont);
    title_->setAlignment(Qt::AlignCenter);
    // Markup characters in a text are shown as typed.
    title_->setTextFormat(Qt::PlainText);
    title_->setWordWrap(true);
    message_->setFont(style.messageFont);
    message_->setAlignment(Qt::AlignCenter);
    message_->setTextFormat(Qt::PlainText);
    message_->setWordWrap(true);
    if (style.maximumMessageWidth > 0) message_->setMaximumWidth(style.maximumMessageWidth);
    layout->addWidget(symbol_, 0, Qt::AlignHCenter);
    layout->addWidget(title_, 0, Qt::AlignHCenter);
    layout->addWidget(message_, 0, Qt::AlignHCenter);
}

void StatusCardView::setContent(const Content& content) {
    // Equal content returns before place(), so calling this again does not centre the card anew.
    if (content == content_) return;
    content_ = content;
    symbol_->setSymbol(content.symbolName, ThemeColor::secondary);
    // Set after setSymbol(), which is given a theme colour, so that the content's colour comes
    // last.
    symbol_->setColor(content.symbolColor);
    title_->setText(QString::fromStdString(content.title));
    setTextColor(title_, content.titleColor);
    message_->setText(QString::fromStdString(content.message));
    setTextColor(message_, content.messageColor);
    message_->setVisible(!content.message.empty());
    place();
}

void StatusCardView::place() {
    const QWidget* host = parentWidget();
    if (!host) return;
    const int inner = std::max(0, host->width() - 2 * style_.padding);
    const int messageLimit = style_.maximumMessageWidth > 0 ? std::min(style_.maximumMessageWidth, inner) : inner;
    // Each text as wide as it needs, up to its limit; longer ones wrap onto centred lines.
    auto fit = [](QLabel* label, int limit) {
        // With a limit of 300, a text 120 wide gets 124 and stays on one line; one 500 wide gets
        // 300 and wraps, and heightForWidth() supplies the height.
        const int natural = label->fontMetrics().horizontalAdvance(label->text()) + 4;
        const int width = std::max(0, std::min(natural, limit));
        label->setFixedWidth(width);
        label->setFixedHeight(label->heightForWidth(width));
        return width;
    };
    // isVisibleTo() ignores whether the card itself is hidden, so a card can be measured before it
    // is shown. An empty message counts as 0.
    const int contentWidth = std::max({style_.symbolSize, fit(title_, inner),
                                       message_->isVisibleTo(this) ? fit(message_, messageLimit) : 0});
    // The size hint already holds the layout's margins, so the padding is added to the width
    // alone. It is read after both texts have their fixed heights.
    const QSize size(contentWidth + 2 * style_.padding, layout()->sizeHint().height());
    setGeometry(QRect(QPoint((host->width() - size.width()) / 2, (host->height() - size.height()) / 2), size));
}

}  // namespace qm
