/*
 * Shows the newest camera frame, scaled to fill the widget and cut to a shape. The session's sink
 * puts each frame into a mailbox shared under a mutex and posts takeFrame() to the run loop unless
 * one is already pending. takeFrame() empties the mailbox and compose() builds the finished
 * picture, which paintEvent() copies. Changes of shape, mirroring or size compose again from the
 * frame kept in frame_.
 */
#include "Windows/CameraPreviewView.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "Windows/FrameScaling.h"

namespace qm {

CameraPreviewView::CameraPreviewView(RunLoop& loop, QWidget* parent) : QWidget(parent), loop_(&loop) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

CameraPreviewView::~CameraPreviewView() {
    // Waits for a delivery under way, so no sink call outlives the view.
    frameSink_.cancel();
}

// The circle is centred and as wide as the shorter side: in 200 by 100 it is 100 across and starts
// at x = 50. The rounded corners there have a radius of 18.
QPainterPath CameraPreviewView::maskPath(CameraShape shape, QSizeF size) {
    const qreal w = size.width(), h = size.height(), s = std::min(w, h);
    QPainterPath path;
    switch (shape) {
        case CameraShape::circle: path.addEllipse(QRectF((w - s) / 2, (h - s) / 2, s, s)); break;
        case CameraShape::square: path.addRect(QRectF(0, 0, w, h)); break;
        case CameraShape::roundedSquare: path.addRoundedRect(QRectF(0, 0, w, h), 0.18 * s, 0.18 * s); break;
    }
    return path;
}

void CameraPreviewView::setSession(const std::shared_ptr<CameraSession>& session) {
    if (session == session_) return;
    // The old sink is cancelled before its mailbox is replaced. A takeFrame() already posted for
    // the old session then finds its weak pointer expired and does nothing, so no old frame shows
    // up under the new session.
    frameSink_.cancel();
    session_ = session;
    mailbox_ = std::make_shared<Mailbox>();
    frame_.reset();
    composed_ = QImage();
    update();
    if (!session_) return;
    std::weak_ptr<Mailbox> weak = mailbox_;
    RunLoop* loop = loop_;
    frameSink_ = session_->addFrameSink([weak, loop, this](const SharedImage& frame) {
        auto mailbox = weak.lock();
        if (!mailbox) return;
        bool post = false;
        {
            std::lock_guard lock(mailbox->mutex);
            mailbox->latest = frame;
            // If three frames arrive before the main thread runs, the first posts and the other
            // two just replace latest.
            post = !std::exchange(mailbox->isPosted, true);
        }
        // The view owns the mailbox alone, so a live mailbox on the main thread means a live view.
        if (post) loop->postFromAnyThread([weak, this] {
                if (weak.lock()) takeFrame();
            });
    });
}

void CameraPreviewView::takeFrame() {
    {
        // Taking the frame and clearing isPosted under one lock means that a frame arriving
        // afterwards posts again and is not left waiting.
        std::lock_guard lock(mailbox_->mutex);
        frame_ = std::move(mailbox_->latest);
        mailbox_->isPosted = false;
    }
    compose();
    update();
    emit frameShown();
}

void CameraPreviewView::setShape(CameraShape shape) {
    currentShape_ = shape;
    updateMask();
}

void CameraPreviewView::setMirrored(bool mirrored) {
    isMirrored_ = mirrored;
    updateMirroring();
}

void CameraPreviewView::updateMask() {
    compose();
    update();
}

void CameraPreviewView::updateMirroring() {
    compose();
    update();
}

void CameraPreviewView::resizeEvent(QResizeEvent*) {
    updateMask();
    updateMirroring();
}

void CameraPreviewView::compose() {
    composed_ = QImage();
    // With no frame or no area the picture stays null, and paintEvent() draws nothing.
    if (!frame_ || width() <= 0 || height() <= 0) return;
    const qreal ratio = devicePixelRatioF();
    const QSize size(int(std::lround(width() * ratio)), int(std::lround(height() * ratio)));
    composed_ = scaleToFill(*frame_, size, isMirrored_);
    if (composed_.isNull()) return;
    QImage mask(size, QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    {
        QPainter painter(&mask);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(ratio, ratio);
        painter.fillPath(maskPath(currentShape_, QSizeF(this->size())), Qt::black);
    }
    // Drawn over every pixel, so whatever lies outside the path is cleared.
    QPainter painter(&composed_);
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    painter.drawImage(0, 0, mask);
    painter.end();
    // Tells paintEvent() that these are device pixels, so the picture covers the widget's size in
    // points.
    composed_.setDevicePixelRatio(ratio);
}

void CameraPreviewView::paintEvent(QPaintEvent*) {
    if (composed_.isNull()) return;
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), composed_);
}

}  // namespace qm
