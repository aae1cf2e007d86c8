#include "Windows/OutputFrameOverlay.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace qm {

namespace {

// A one-point ring just inside rect, filled with brush.
void ring(QPainter& painter, const QRectF& rect, const QBrush& brush) {
    if (rect.width() <= 2 || rect.height() <= 2) return;
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    path.addRect(rect);
    path.addRect(rect.adjusted(1, 1, -1, -1));
    painter.fillPath(path, brush);
}

}  // namespace

OutputFrameOverlay::OutputFrameOverlay(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void OutputFrameOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF bounds(rect());
    QLinearGradient gradient(bounds.topLeft(), bounds.bottomLeft());
    gradient.setColorAt(0, QColor::fromRgbF(1, 1, 1, 0.24f));
    gradient.setColorAt(0.5, QColor::fromRgbF(1, 1, 1, 0.12f));
    gradient.setColorAt(1, QColor::fromRgbF(1, 1, 1, 0.08f));
    ring(painter, bounds, gradient);
    ring(painter, bounds.adjusted(1, 1, -1, -1), QColor::fromRgbF(0, 0, 0, 0.34f));
    ring(painter, bounds.adjusted(2, 2, -2, -2), QColor::fromRgbF(1, 1, 1, 0.04f));
}

}  // namespace qm
