#include "Windows/SampleBufferDisplayView.h"

#include <QPaintEvent>
#include <QPainter>
#include <QRegion>

namespace qm {

SampleBufferDisplayView::SampleBufferDisplayView(RunLoop& loop, QWidget* parent)
    : QWidget(parent), displayLayer_(FrameDisplayLayer::create(loop)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Covering exactly the frame's rectangle with opaque pixels, so nothing behind it is painted
    // again for each frame.
    setAttribute(Qt::WA_OpaquePaintEvent);
    hide();
    displayLayer_->setChangeHandler(
        [this](bool repaint, const std::optional<QRegion>& area) { place(repaint, area); });
}

SampleBufferDisplayView::~SampleBufferDisplayView() { displayLayer_->setChangeHandler(nullptr); }

void SampleBufferDisplayView::setHostSize(QSize size) { displayLayer_->setBounds(size, devicePixelRatioF()); }

void SampleBufferDisplayView::place(bool repaint, const std::optional<QRegion>& area) {
    const QRect rect = displayLayer_->pixelRect();
    if (rect.isEmpty()) {
        hide();
        return;
    }
    const bool moved = geometry() != rect;
    if (moved) setGeometry(rect);
    show();
    if (!repaint) return;
    if (area && !moved) {
        // The rectangles themselves: the bounding box of two windows far apart is mostly unchanged.
        update(*area);
    } else {
        update();
    }
}

void SampleBufferDisplayView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    // One rectangle at a time: the raster engine copies an image only under a rectangular clip.
    const QRegion region = event->region();
    if (region.rectCount() <= 1) {
        displayLayer_->paint(painter, QRectF(rect()));
    } else {
        for (const QRect& r : region) {
            painter.setClipRect(r);
            displayLayer_->paint(painter, QRectF(rect()));
        }
    }
    if (displayLayer_->paintedFrame()) emit framePainted();
}

}  // namespace qm
