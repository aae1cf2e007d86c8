#pragma once

// Rounded cards: a filled rounded rectangle with an optional hairline outline drawn inside the
// bounds (so a 1 px stroke is never clipped). Every card-like surface of the control window uses it.
//
// Use (in paintEvent):
//   QPainter p(this);
//   CardPainter::paint(p, rect(), 12, Theme::color(ThemeColor::blue, this, 0.08),
//                      Theme::color(ThemeColor::blue, this, 0.22));
//   CardPainter::paintCapsule(p, rect(), fill);        // radius = half the height

#include <QColor>
#include <QRectF>

class QPainter;

namespace qm {

class CardPainter {
  public:
    static void paint(QPainter& painter, const QRectF& bounds, qreal radius, const QColor& fill,
                      const QColor& stroke, qreal strokeWidth = 1.0);
    static void paintCapsule(QPainter& painter, const QRectF& bounds, const QColor& fill,
                             const QColor& stroke = Qt::transparent);
};

}  // namespace qm
