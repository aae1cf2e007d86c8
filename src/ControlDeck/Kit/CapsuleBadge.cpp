/*
 * Draws a text capsule whose size follows from its font, text and padding. setContent() stores new
 * values, and the layout and paint passes pick them up.
 */
#include "ControlDeck/Kit/CapsuleBadge.h"

#include <QFontMetrics>
#include <QPainter>

#include "ControlDeck/Kit/CardPainter.h"

namespace qm {

CapsuleBadge::CapsuleBadge(QWidget* parent, const QFont& font, int horizontalPadding, int verticalPadding,
                           double fillOpacity)
    : QWidget(parent), horizontalPadding_(horizontalPadding), verticalPadding_(verticalPadding),
      fillOpacity_(fillOpacity) {
    setFont(font);
    // A fixed horizontal policy makes layouts keep the width from sizeHint().
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
}

void CapsuleBadge::setContent(const QString& text, ThemeColor color) {
    if (text == text_ && color == color_) return;
    // Compared before text_ is overwritten. A colour change leaves the size alone, so it repaints
    // without a new layout pass.
    const bool resized = text != text_;
    text_ = text;
    color_ = color;
    if (resized) updateGeometry();
    update();
}

QSize CapsuleBadge::sizeHint() const {
    const QFontMetrics metrics(font());
    // Padding counts on both sides: a 40-wide text with padding 8 gives 56.
    return {metrics.horizontalAdvance(text_) + 2 * horizontalPadding_, metrics.height() + 2 * verticalPadding_};
}

void CapsuleBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QColor colour = Theme::color(color_, this);
    CardPainter::paintCapsule(painter, QRectF(rect()), Theme::withOpacity(colour, fillOpacity_));
    painter.setFont(font());
    painter.setPen(colour);
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text_);
}

}  // namespace qm
