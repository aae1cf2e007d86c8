/*
 * Renders into an image at device resolution and replays it; an emptied image fails the size test,
 * which is how invalidate() forces a new rendering.
 */
#include "Windows/PaintCache.h"

#include <QPainter>
#include <QWidget>
#include <cmath>

namespace qm {

void PaintCache::draw(QPainter& painter, const QWidget& widget, const std::function<void(QPainter&)>& paint) {
    const qreal ratio = widget.devicePixelRatioF();
    // Rounded up to cover the last partial pixel: 101 at ratio 1.25 gives 126.25, so 127.
    const QSize pixels(int(std::ceil(widget.width() * ratio)), int(std::ceil(widget.height() * ratio)));
    if (image_.size() != pixels || image_.devicePixelRatio() != ratio) {
        image_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        if (image_.isNull()) return;
        image_.setDevicePixelRatio(ratio);
        image_.fill(Qt::transparent);
        QPainter cached(&image_);
        cached.setFont(widget.font());
        paint(cached);
    }
    painter.drawImage(QPointF(0, 0), image_);
}

}  // namespace qm
