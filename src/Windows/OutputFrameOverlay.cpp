/*
 * Draws the window's edge decoration from a cache of four images. paintRings defines the look;
 * makeStrips runs it once per edge with the painter shifted, so each strip holds its slice of the
 * whole, and paintEvent copies the strips the repaint region touches. A resize empties the cache
 * and the next paint refills it.
 */
#include "Windows/OutputFrameOverlay.h"

#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <cmath>

namespace qm {

namespace {

constexpr int kRings = 3;

// A one-point ring just inside rect, as four strips.
void ring(QPainter& painter, const QRectF& rect, const QBrush& brush) {
    if (rect.width() <= 2 || rect.height() <= 2) return;
    painter.fillRect(QRectF(rect.left(), rect.top(), rect.width(), 1), brush);
    painter.fillRect(QRectF(rect.left(), rect.bottom() - 1, rect.width(), 1), brush);
    // The side strips leave out the top and bottom rows: translucent colour laid twice on a corner
    // would look stronger there.
    painter.fillRect(QRectF(rect.left(), rect.top() + 1, 1, rect.height() - 2), brush);
    painter.fillRect(QRectF(rect.right() - 1, rect.top() + 1, 1, rect.height() - 2), brush);
}

void paintRings(QPainter& painter, const QRectF& bounds) {
    QLinearGradient gradient(bounds.topLeft(), bounds.bottomLeft());
    gradient.setColorAt(0, QColor::fromRgbF(1, 1, 1, 0.24f));
    gradient.setColorAt(0.5, QColor::fromRgbF(1, 1, 1, 0.12f));
    gradient.setColorAt(1, QColor::fromRgbF(1, 1, 1, 0.08f));
    ring(painter, bounds, gradient);
    ring(painter, bounds.adjusted(1, 1, -1, -1), QColor::fromRgbF(0, 0, 0, 0.34f));
    ring(painter, bounds.adjusted(2, 2, -2, -2), QColor::fromRgbF(1, 1, 1, 0.04f));
}

}  // namespace

OutputFrameOverlay::OutputFrameOverlay(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void OutputFrameOverlay::resizeEvent(QResizeEvent*) { strips_.clear(); }

void OutputFrameOverlay::makeStrips() {
    strips_.clear();
    const int w = width(), h = height();
    // At 6 points or less, opposite strips would meet or overlap. strips_ then stays empty,
    // nothing is drawn, and each paint tries again.
    if (w <= 2 * kRings || h <= 2 * kRings) return;
    const qreal ratio = devicePixelRatioF();
    const QRectF bounds(rect());
    for (const QRect& r : {QRect(0, 0, w, kRings), QRect(0, h - kRings, w, kRings), QRect(0, kRings, kRings, h - 2 * kRings),
                           QRect(w - kRings, kRings, kRings, h - 2 * kRings)}) {
        // Rounding up keeps fractional ratios covered: 3 points at 1.25 are 3.75 pixels, so the
        // image gets 4.
        QImage image(int(std::ceil(r.width() * ratio)), int(std::ceil(r.height() * ratio)),
                     QImage::Format_ARGB32_Premultiplied);
        // Set before the painter is opened, so that painting below is in points.
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.translate(-r.topLeft());
        paintRings(painter, bounds);
        painter.end();
        strips_.push_back({r, std::move(image)});
    }
}

void OutputFrameOverlay::paintEvent(QPaintEvent* event) {
    // The pixel ratio can change without a resize, for example on a move to another screen, so it
    // is checked on each paint.
    if (strips_.empty() || strips_.front().image.devicePixelRatio() != devicePixelRatioF()) makeStrips();
    QPainter painter(this);
    for (const Strip& strip : strips_) {
        if (event->region().intersects(strip.rect)) painter.drawImage(QPointF(strip.rect.topLeft()), strip.image);
    }
}

}  // namespace qm
