/*
 * Draws a round two-state button through a PaintCache. A click does not flip the state here: the
 * owner reacts to it and reports the result through setShowsOn(), which drops the cached picture.
 * paintButton() therefore runs after a change of state, size or pixel ratio, not on each paint.
 */
#include "Windows/PreviewCameraButton.h"

#include <QPainter>

#include "ControlDeck/Kit/SymbolIcon.h"
#include "ControlDeck/Kit/Theme.h"

namespace qm {

PreviewCameraButton::PreviewCameraButton(QWidget* parent) : QAbstractButton(parent) {
    setFixedSize(26, 26);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
}

void PreviewCameraButton::setShowsOn(bool on) {
    if (on == showsOn_) return;
    showsOn_ = on;
    // The size stays the same, so the cache would otherwise go on showing the old state.
    cache_.invalidate();
    update();
}

void PreviewCameraButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    cache_.draw(painter, *this, [this](QPainter& p) { paintButton(p); });
}

void PreviewCameraButton::paintButton(QPainter& painter) const {
    painter.setRenderHint(QPainter::Antialiasing);
    // Centred across the 26-wide button, from 0.5 to 25.5, with one row left below for the shadow.
    const QRectF circle(0.5, 0, 25, 25);
    // A soft shadow one point down.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(0, 0, 0, 0.15f));
    painter.drawEllipse(circle.translated(0, 1).adjusted(-0.5, -0.5, 0.5, 0.5));
    painter.setBrush(QColor::fromRgbF(0, 0, 0, 0.3f));
    painter.drawEllipse(circle.translated(0, 1));
    const QColor fill = Theme::withOpacity(Theme::color(showsOn_ ? ThemeColor::green : ThemeColor::red, true), 0.85);
    painter.setBrush(fill);
    painter.drawEllipse(circle);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.2f), 1));
    painter.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));
    SymbolIcon::paint(painter, QRectF(8, 7.5, 10, 10), "camera.fill", Qt::white);
    if (!showsOn_) {
        painter.save();
        painter.translate(circle.center());
        painter.rotate(45);
        // With the origin at the circle's centre and turned 45 degrees, this upright bar runs from
        // upper right to lower left.
        painter.fillRect(QRectF(-0.75, -8, 1.5, 16), Qt::white);
        painter.restore();
    }
}

}  // namespace qm
