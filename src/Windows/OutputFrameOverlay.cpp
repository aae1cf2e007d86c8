#include "Windows/OutputFrameOverlay.h"

#include <QLinearGradient>
#include <QPainter>

namespace qm {

namespace {

// A one-point ring just inside rect, as four strips: a path over the whole window would make the
// raster engine scan every span inside it on each frame.
void ring(QPainter& painter, const QRectF& rect, const QBrush& brush) {
    if (rect.width() <= 2 || rect.height() <= 2) return;
    painter.fillRect(QRectF(rect.left(), rect.top(), rect.width(), 1), brush);
    painter.fillRect(QRectF(rect.left(), rect.bottom() - 1, rect.width(), 1), brush);
    painter.fillRect(QRectF(rect.left(), rect.top() + 1, 1, rect.height() - 2), brush);
    painter.fillRect(QRectF(rect.right() - 1, rect.top() + 1, 1, rect.height() - 2), brush);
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
