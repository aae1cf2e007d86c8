/*
 * Paints rounded rectangles and capsules; the capsule form delegates to the general one.
 */
#include "ControlDeck/Kit/CardPainter.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace qm {

void CardPainter::paint(QPainter& painter, const QRectF& bounds, qreal radius, const QColor& fill,
                        const QColor& stroke, qreal strokeWidth) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Caps the radius at half the shorter side, so a capsule taller than wide still gets proper
    // ends.
    const qreal r = std::min({radius, bounds.width() / 2, bounds.height() / 2});
    if (fill.alpha() > 0) {
        QPainterPath path;
        path.addRoundedRect(bounds, r, r);
        painter.fillPath(path, fill);
    }
    if (stroke.alpha() > 0 && strokeWidth > 0) {
        // A stroke is centred on its path, so moving the path in by half the width keeps it within
        // the bounds. Radius 12 with stroke 1 gives 11.5, which keeps the corners concentric.
        const qreal inset = strokeWidth / 2;
        const QRectF line = bounds.adjusted(inset, inset, -inset, -inset);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(stroke, strokeWidth));
        const qreal lr = std::max<qreal>(0, r - inset);
        painter.drawRoundedRect(line, lr, lr);
    }
    painter.restore();
}

void CardPainter::paintCapsule(QPainter& painter, const QRectF& bounds, const QColor& fill, const QColor& stroke) {
    paint(painter, bounds, bounds.height() / 2, fill, stroke);
}

}  // namespace qm
