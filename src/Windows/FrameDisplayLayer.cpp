/*
 * Carries each new frame from enqueue() to the screen. The frame goes to the scaler under a
 * ticket, the scaled picture comes back to the loop in scalingDidFinish(), and paint() copies it
 * once its size matches deviceSize(). frameRect(), pixelRect() and deviceSize() build on one
 * another, so the size requested and the size painted agree. A change of size, gravity or canvas
 * passes through requestScaling(), which skips a request equal to the last one. Hiding or clearing
 * the layer raises clearedBefore_, so results still on their way are dropped.
 */
#include "Windows/FrameDisplayLayer.h"

#include <QPainter>
#include <cmath>

#include "Windows/FrameScaler.h"
#include "Windows/FrameScaling.h"

namespace qm {

namespace {

// Centres the frame in the bounds. A 1920x1080 frame in 800x600 has scales 0.417 and 0.556:
// resizeAspect takes the smaller and gives 800x450 at (0, 75), while the larger gives about
// 1066.67x600 at (-133.33, 0), reaching past both sides.
QRectF gravityRect(QSizeF frame, QSizeF bounds, VideoGravity gravity) {
    if (frame.isEmpty() || bounds.isEmpty()) return {};
    if (gravity == VideoGravity::resize) return QRectF(QPointF(0, 0), bounds);
    const qreal scaleX = bounds.width() / frame.width(), scaleY = bounds.height() / frame.height();
    const qreal scale = gravity == VideoGravity::resizeAspect ? std::min(scaleX, scaleY) : std::max(scaleX, scaleY);
    const QSizeF size = frame * scale;
    return QRectF(QPointF((bounds.width() - size.width()) / 2, (bounds.height() - size.height()) / 2), size);
}

}  // namespace

std::shared_ptr<FrameDisplayLayer> FrameDisplayLayer::create(RunLoop& loop) {
    std::shared_ptr<FrameDisplayLayer> layer(new FrameDisplayLayer(loop));
    std::weak_ptr<FrameDisplayLayer> weak = layer;
    RunLoop* main = &loop;
    // Runs on the scaler's worker thread, so it only posts to the loop. The pointer it holds is
    // weak because the layer owns the scaler: a shared one would form a cycle and neither would
    // ever be freed.
    layer->scaler_ = std::make_unique<FrameScaler>(
        [weak, main](std::uint64_t ticket, const Image* source, QImage scaled, QRegion changed) {
            main->postFromAnyThread([weak, ticket, source, scaled = std::move(scaled),
                                     changed = std::move(changed)]() mutable {
                if (auto self = weak.lock())
                    self->scalingDidFinish(ticket, source, std::move(scaled), std::move(changed));
            });
        });
    return layer;
}

FrameDisplayLayer::FrameDisplayLayer(RunLoop& loop) : loop_(&loop) {}

// Defined here because the header only forward-declares FrameScaler, and unique_ptr needs the
// complete type to delete it.
FrameDisplayLayer::~FrameDisplayLayer() = default;

QRectF FrameDisplayLayer::frameRect() const {
    if (!frame_) return {};
    return gravityRect(QSizeF(frame_->width, frame_->height), bounds_, gravity_);
}

// Position and size are rounded separately: (-133.33, 0, 1066.67, 600) becomes (-133, 0, 1067,
// 600).
QRect FrameDisplayLayer::pixelRect() const {
    const QRectF r = frameRect();
    if (r.isEmpty()) return {};
    return QRect(int(std::lround(r.x())), int(std::lround(r.y())), int(std::lround(r.width())),
                 int(std::lround(r.height())));
}

// Starts from the rounded points, not from frameRect(): 1067 points at a ratio of 1.5 give 1600.5,
// rounded to 1601 pixels. paint() compares the scaled image with this same value.
QSize FrameDisplayLayer::deviceSize() const {
    const QRect r = pixelRect();
    return QSize(int(std::lround(r.width() * devicePixelRatio_)), int(std::lround(r.height() * devicePixelRatio_)));
}

FrameBackdrop FrameDisplayLayer::backdrop() const {
    const QRect r = pixelRect();
    return FrameBackdrop{canvasColor_, canvasImage_,
                         QPoint(int(std::lround(r.x() * devicePixelRatio_)), int(std::lround(r.y() * devicePixelRatio_)))};
}

void FrameDisplayLayer::enqueue(const SampleBuffer& buffer) {
    // A frame without a picture repeats the one shown.
    if (!buffer.image() || buffer.image()->width <= 0 || buffer.image()->height <= 0) return;
    frame_ = buffer.image();
    // Counts from 1, which leaves 0 in requestedFrame_ free to mean that nothing is requested.
    ++frameSerial_;
    wrapped_ = wrapFrame(frame_, QImage::Format_ARGB32_Premultiplied);
    wrapped_.setDevicePixelRatio(devicePixelRatio_);
    status_ = DisplayLayerStatus::rendering;
    // Even a frame shown at its own size goes through the scaler: its transparent pixels need the
    // canvas below them.
    requestScaling();
    notify(false);
}

void FrameDisplayLayer::requestScaling() {
    const QSize size = deviceSize();
    if (!isShown_ || !frame_ || size.isEmpty()) return;
    FrameBackdrop wanted = backdrop();
    // The backdrop counts as well as the size: a frame that only moves within the view has other
    // canvas pixels below it.
    if (requestedFrame_ == frameSerial_ && requestedSize_ == size && requestedBackdrop_ == wanted) return;
    requestedFrame_ = frameSerial_;
    requestedSize_ = size;
    requestedBackdrop_ = wanted;
    const std::uint64_t ticket = ++nextTicket_;
    scaler_->submit(ticket, frame_, size, std::move(wanted));
}

void FrameDisplayLayer::setBackdrop(const QColor& color, const QImage& image) {
    // cacheKey() tells image data apart without comparing pixels, so a separate image with equal
    // content still counts as a change.
    if (canvasColor_ == color && canvasImage_.cacheKey() == image.cacheKey()) return;
    canvasColor_ = color;
    canvasImage_ = image;
    requestScaling();
    notify(false);
}

void FrameDisplayLayer::setShown(bool isShown) {
    if (isShown_ == isShown) return;
    isShown_ = isShown;
    if (isShown_) {
        requestScaling();
        return;
    }
    // Frames keep coming while nobody sees them: the scaled image would grow older with each.
    scaled_ = QImage();
    scaledSource_ = nullptr;
    // Without this, showing the layer again with the same frame, size and canvas would look like a
    // repeated request, and the dropped image would never be made anew.
    requestedFrame_ = 0;
    // With 7 tickets given out, results 1 to 7 are now refused and ticket 8 is the first one
    // accepted.
    clearedBefore_ = nextTicket_;
}

void FrameDisplayLayer::scalingDidFinish(std::uint64_t ticket, const Image* source, QImage scaled, QRegion changed) {
    // Tickets only grow, so a late result cannot replace a newer one. A null image means the
    // scaling failed: the previous picture stays.
    if (ticket <= clearedBefore_ || ticket <= acceptedTicket_ || scaled.isNull()) return;
    acceptedTicket_ = ticket;
    // The changed region counts from the previous result, so it is enough only if the view's last
    // paint drew that result at this size. Must be read before scaled_ is replaced.
    const bool wasShown = scaled_.size() == scaled.size() && !hasPaintedOtherwise_;
    scaled_ = std::move(scaled);
    scaled_.setDevicePixelRatio(devicePixelRatio_);
    scaledSource_ = source;
    // The view last painted the previous result: only where this one differs needs painting again.
    if (wasShown) {
        // An empty region means the picture is the same, so no paint is requested.
        if (!changed.isEmpty()) notify(true, changed);
    } else {
        notify();
    }
}

void FrameDisplayLayer::flush() {
    if (status_ == DisplayLayerStatus::failed) status_ = DisplayLayerStatus::unknown;
}

void FrameDisplayLayer::flushAndRemoveImage() {
    frame_.reset();
    paintedFrame_ = nullptr;
    // wrapped_ keeps its own reference to the frame, so resetting frame_ alone would not release
    // the memory.
    wrapped_ = QImage();
    scaled_ = QImage();
    scaledSource_ = nullptr;
    requestedFrame_ = 0;
    requestedBackdrop_ = FrameBackdrop{};
    clearedBefore_ = nextTicket_;
    // Makes the scaler draw the next frame whole instead of building on a picture from before the
    // clear.
    scaler_->forget();
    status_ = DisplayLayerStatus::unknown;
    notify();
}

void FrameDisplayLayer::setVideoGravity(VideoGravity gravity) {
    if (gravity_ == gravity) return;
    gravity_ = gravity;
    requestScaling();
    notify();
}

// Only stored: paint() does not use this colour, so no repaint is needed.
void FrameDisplayLayer::setBackgroundColor(Color color) {
    if (background_ == color) return;
    background_ = color;
}

void FrameDisplayLayer::setBounds(QSizeF size, qreal devicePixelRatio) {
    if (bounds_ == size && devicePixelRatio_ == devicePixelRatio) return;
    bounds_ = size;
    devicePixelRatio_ = devicePixelRatio;
    // Bounds growing from 800x600 to 800x700 leave a fitted 1920x1080 frame at 800x450 but move it
    // from y 75 to 125. The new backdrop offset alone then causes a request.
    requestScaling();
    notify();
}

void FrameDisplayLayer::notify(bool repaint, std::optional<QRegion> area) {
    if (!changed_) return;
    // The region arrives in device pixels and the handler wants points. Rounding goes outwards so
    // that no changed pixel is missed: at a ratio of 1.5, x 10 and width 10 become 6.67 to 13.33,
    // then 6 to 14.
    if (area && devicePixelRatio_ != 1) {
        QRegion points;
        for (const QRect& r : *area)
            points += QRectF(r.x() / devicePixelRatio_, r.y() / devicePixelRatio_, r.width() / devicePixelRatio_,
                             r.height() / devicePixelRatio_)
                          .toAlignedRect();
        area = std::move(points);
    }
    changed_(repaint, std::move(area));
}

void FrameDisplayLayer::paintBackdrop(QPainter& painter, const QRectF& target) const {
    painter.fillRect(target, canvasColor_);
    if (canvasImage_.isNull()) return;
    const QRectF frame = pixelRect();
    // The canvas image covers the whole view, so its origin lies as far up and left of the target
    // as the frame's corner lies inside the view.
    painter.drawImage(target.topLeft() - frame.topLeft(), canvasImage_);
}

void FrameDisplayLayer::paint(QPainter& painter, const QRectF& target) const {
    // Cleared first, so that an early return reports no painted frame.
    paintedFrame_ = nullptr;
    if (!frame_ || target.isEmpty()) return;
    const QSize size = deviceSize();
    // Drawn at a point, not into a rectangle: the raster engine copies an image drawn at a point line
    // by line, while one drawn into a rectangle goes through its scaling loop even at the same size.
    if (scaled_.size() == size) {
        painter.drawImage(target.topLeft(), scaled_);
        // The scaled image may be of an older frame than frame_ while a newer one is being scaled,
        // so its own source is reported. The pointer serves as identity only and is not followed
        // here.
        paintedFrame_ = scaledSource_;
        hasPaintedOtherwise_ = false;
    } else {
        hasPaintedOtherwise_ = true;
        // Only until the scaler delivers this size: after a resize, or before the first result.
        painter.save();
        // The unscaled frame still has its transparent pixels, so the canvas has to be laid down
        // first.
        paintBackdrop(painter, target);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, wrapped_);
        painter.restore();
        paintedFrame_ = frame_.get();
    }
}

}  // namespace qm
