/*
 * Draws a selectable button in two forms, told apart only by whether the subtitle is empty: a row
 * with a wrapping subtitle, or a swatch with a single centred line. The text width follows from
 * the button's width, the subtitle height from the text width, and the total height from both.
 * Painting goes through the same helpers, so the space asked for matches the space drawn.
 */
#include "ControlDeck/CanvasOptionRow.h"

#include <QPainter>

#include "ControlDeck/Kit/CardPainter.h"
#include "ControlDeck/Kit/SymbolIcon.h"
#include "ControlDeck/Kit/Theme.h"

namespace qm {

namespace {

constexpr int kPadding = 10;
constexpr int kCheck = 14;

QFont titleFont() { return Theme::font(TextStyle::caption, QFont::DemiBold); }
QFont subtitleFont() { return Theme::font(TextStyle::caption2); }

}  // namespace

CanvasOptionRow::CanvasOptionRow(const QString& title, const QString& subtitle, QWidget* parent)
    : QAbstractButton(parent), title_(title), subtitle_(subtitle) {
    // The title is kept in title_ and not as the button's text, so assistive tools have to be
    // given it separately.
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void CanvasOptionRow::setSelected(bool selected) {
    if (selected_ == selected) return;
    selected_ = selected;
    update();
}

// A row puts 10 points between the mark and the texts, a swatch 8.
int CanvasOptionRow::textWidth(int width) const {
    // At a width of 200 a row leaves 200 - 20 - 14 - 10 = 156 for its texts and a swatch 158. The
    // lower bound of 1 keeps the width valid for a button narrower than its fixed parts.
    return std::max(width - 2 * kPadding - kCheck - (subtitle_.isEmpty() ? 8 : 10), 1);
}

int CanvasOptionRow::subtitleHeight(int width) const {
    if (subtitle_.isEmpty()) return 0;
    // The height of 10000 is just a bound large enough for the wrapped lines; the result is the
    // height they really take.
    return QFontMetrics(subtitleFont())
        .boundingRect(QRect(0, 0, textWidth(width), 10000), Qt::TextWordWrap, subtitle_)
        .height();
}

int CanvasOptionRow::heightForWidth(int width) const {
    const int title = QFontMetrics(titleFont()).height();
    const int texts = subtitle_.isEmpty() ? title : title + 3 + subtitleHeight(width);
    // The mark needs its 14 points plus the 2 it is lowered by, so the content is at least 16
    // high. A title of 14 with a subtitle of 13 gives 20 + 14 + 3 + 13 = 50; a swatch with the
    // same title gives 20 + 16 = 36.
    return 2 * kPadding + std::max(texts, kCheck + 2);
}

QSize CanvasOptionRow::sizeHint() const { return {200, heightForWidth(200)}; }
QSize CanvasOptionRow::minimumSizeHint() const { return {60, heightForWidth(60)}; }

void CanvasOptionRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor fill = selected_ ? Theme::color(ThemeColor::accent, this, 0.1)
                                  : Theme::color(ThemeColor::controlBackground, this);
    const QColor stroke = selected_ ? Theme::color(ThemeColor::accent, this, 0.26)
                                    : Theme::color(ThemeColor::primary, this, 0.08);
    CardPainter::paint(painter, rect(), 12, fill, stroke);

    const bool isSwatch = subtitle_.isEmpty();
    const int titleHeight = QFontMetrics(titleFont()).height();
    // A row's mark sits 2 points below its top edge; a swatch's is centred on its one line.
    const int checkTop = isSwatch ? (height() - kCheck) / 2 : kPadding + 2;
    SymbolIcon::paint(painter, QRectF(kPadding, checkTop, kCheck, kCheck),
                      selected_ ? "checkmark.circle.fill" : "circle",
                      Theme::color(selected_ ? ThemeColor::accent : ThemeColor::secondary, this));

    const int textLeft = kPadding + kCheck + (isSwatch ? 8 : 10);
    // The local variable hides the method of the same name, hence the explicit this.
    const int textWidth = this->textWidth(width());
    painter.setFont(titleFont());
    painter.setPen(Theme::color(ThemeColor::primary, this));
    const int titleTop = isSwatch ? (height() - titleHeight) / 2 : kPadding;
    painter.drawText(QRect(textLeft, titleTop, textWidth, titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(titleFont()).elidedText(title_, Qt::ElideRight, textWidth));
    // What follows is the subtitle, which a swatch does not have.
    if (isSwatch) return;
    painter.setFont(subtitleFont());
    painter.setPen(Theme::color(ThemeColor::secondary, this));
    // Not shortened like the title: heightForWidth has already reserved all the wrapped lines at
    // this width.
    painter.drawText(QRect(textLeft, kPadding + titleHeight + 3, textWidth, subtitleHeight(width())),
                     Qt::AlignLeft | Qt::TextWordWrap, subtitle_);
}

}  // namespace qm
