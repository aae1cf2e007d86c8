/*
 * Paints an application icon with a coloured status dot over its corner; the setters store a value
 * and request a repaint.
 */
#include "ControlDeck/DeckStatusIcon.h"

#include <QApplication>
#include <QPainter>

namespace qm {

DeckStatusIcon::DeckStatusIcon(QWidget* parent) : QWidget(parent), icon_(QApplication::windowIcon()) {
    // The dot hangs 1 past the 30-point icon on the right and bottom.
    setFixedSize(32, 32);
}

void DeckStatusIcon::setStatusColor(ThemeColor color) {
    if (color == color_) return;
    color_ = color;
    update();
}

void DeckStatusIcon::setApplicationIcon(const QIcon& icon) {
    icon_ = icon;
    update();
}

void DeckStatusIcon::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect iconRect(0, 1, 30, 30);
    if (!icon_.isNull()) icon_.paint(&painter, iconRect, Qt::AlignCenter);
    // QRect::right() is 29 here, one less than the true edge, hence the + 1. The dot's left is 29
    // + 1 - 10 + 1 = 21 and its top 22, so it ends at 31 and 32.
    const QRectF dot(iconRect.right() + 1 - 10 + 1, iconRect.bottom() + 1 - 10 + 1, 10, 10);
    painter.setBrush(Theme::color(color_, this));
    painter.setPen(QPen(Theme::color(ThemeColor::windowBackground, this), 1.5));
    // Insetting by half the 1.5 pen keeps the outline inside the 10 × 10 box.
    painter.drawEllipse(dot.adjusted(0.75, 0.75, -0.75, -0.75));
}

}  // namespace qm
