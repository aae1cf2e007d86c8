#include "Windows/SampleBufferDisplayView.h"

#include <QPainter>

namespace qm {

SampleBufferDisplayView::SampleBufferDisplayView(RunLoop& loop, QWidget* parent)
    : QWidget(parent), displayLayer_(FrameDisplayLayer::create(loop)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Covering exactly the frame's rectangle with opaque pixels, so nothing behind it is painted
    // again for each frame.
    setAttribute(Qt::WA_OpaquePaintEvent);
    hide();
    displayLayer_->setChangeHandler([this](bool repaint) { place(repaint); });
}

SampleBufferDisplayView::~SampleBufferDisplayView() { displayLayer_->setChangeHandler(nullptr); }

void SampleBufferDisplayView::setHostSize(QSize size) { displayLayer_->setBounds(size, devicePixelRatioF()); }

void SampleBufferDisplayView::place(bool repaint) {
    const QRect rect = displayLayer_->pixelRect();
    if (rect.isEmpty()) {
        hide();
        return;
    }
    if (geometry() != rect) setGeometry(rect);
    show();
    if (repaint) update();
}

void SampleBufferDisplayView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    displayLayer_->paint(painter, QRectF(rect()));
    if (displayLayer_->paintedFrame()) emit framePainted();
}

}  // namespace qm
