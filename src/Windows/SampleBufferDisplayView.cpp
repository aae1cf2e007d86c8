#include "Windows/SampleBufferDisplayView.h"

#include <QPainter>

namespace qm {

SampleBufferDisplayView::SampleBufferDisplayView(RunLoop& loop, QWidget* parent)
    : QWidget(parent), displayLayer_(FrameDisplayLayer::create(loop)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    displayLayer_->setChangeHandler([this](const QRectF& changed) { update(changed.toAlignedRect()); });
    displayLayer_->setBounds(size(), devicePixelRatioF());
}

SampleBufferDisplayView::~SampleBufferDisplayView() { displayLayer_->setChangeHandler(nullptr); }

void SampleBufferDisplayView::resizeEvent(QResizeEvent*) { displayLayer_->setBounds(size(), devicePixelRatioF()); }

void SampleBufferDisplayView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    displayLayer_->paint(painter);
    if (displayLayer_->paintedFrame()) emit framePainted();
}

}  // namespace qm
