/*
 * Keeps the canvas image already scaled to the view's physical pixels, so paint only has to copy
 * it. set and resize both rebuild it through scale; paint lays the colour down first, so it shows
 * where the image is missing or translucent.
 */
#include "Windows/OutputCanvas.h"

#include <QPainter>
#include <cmath>

#include "Windows/FrameScaling.h"

namespace qm {

bool OutputCanvas::set(const Color& c, const SharedImage& image) {
    bool changed = false;
    const QColor color = QColor::fromRgbF(float(c.red), float(c.green), float(c.blue), float(c.alpha));
    if (color != color_) {
        color_ = color;
        changed = true;
    }
    if (image != image_) {
        image_ = image;
        scale();
        changed = true;
    }
    return changed;
}

void OutputCanvas::resize(QSize size, qreal ratio) {
    size_ = size;
    ratio_ = ratio;
    scale();
}

void OutputCanvas::paint(QPainter& painter, const QRegion& region) const {
    for (const QRect& r : region) painter.fillRect(r, color_);
    if (!scaled_.isNull()) painter.drawImage(QPointF(0, 0), scaled_);
}

void OutputCanvas::scale() {
    scaled_ = QImage();
    if (!image_ || size_.isEmpty()) return;
    // A view of 500 x 300 at ratio 1.5 gets 750 x 450 pixels.
    scaled_ = scaleToFill(*image_, QSize(int(std::lround(size_.width() * ratio_)), int(std::lround(size_.height() * ratio_))));
    scaled_.setDevicePixelRatio(ratio_);
}

}  // namespace qm
