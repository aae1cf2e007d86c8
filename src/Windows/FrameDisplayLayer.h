#pragma once

#include <QImage>
#include <QRect>
#include <QRectF>
#include <QRegion>
#include <QSize>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "Platform/DisplayLayer.h"
#include "Runtime/RunLoop.h"
#include "Windows/FrameScaling.h"

class QPainter;

namespace qm {

class FrameScaler;

// The display layer behind a frame view: keeps the newest frame and has it scaled, off the main
// thread, to the size it is shown at and laid over the canvas below it (frames are transparent
// wherever nothing is shared), so a paint only copies opaque pixels. A cleared layer paints nothing,
// and a scaling still under way when it was cleared is thrown away, so no frame from before a clear
// can come back. Main thread only, except the scaler's own thread.
class FrameDisplayLayer final : public DisplayLayer, public std::enable_shared_from_this<FrameDisplayLayer> {
  public:
    static std::shared_ptr<FrameDisplayLayer> create(RunLoop& loop);
    FrameDisplayLayer(const FrameDisplayLayer&) = delete;
    FrameDisplayLayer& operator=(const FrameDisplayLayer&) = delete;
    ~FrameDisplayLayer() override;

    void enqueue(const SampleBuffer& buffer) override;
    void flush() override;
    void flushAndRemoveImage() override;
    DisplayLayerStatus status() const override { return status_; }
    void setVideoGravity(VideoGravity gravity) override;
    void setBackgroundColor(Color color) override;
    void setOpaque(bool isOpaque) override { isOpaque_ = isOpaque; }

    VideoGravity videoGravity() const { return gravity_; }
    Color backgroundColor() const { return background_; }
    bool isOpaque() const { return isOpaque_; }

    // The view's size in points and its device pixel ratio.
    void setBounds(QSizeF size, qreal devicePixelRatio);
    // The canvas the frame is shown on: its colour, and its image as the host view shows it, in
    // device pixels over the whole view (null for none).
    void setBackdrop(const QColor& color, const QImage& image);
    // Whether the view can be seen. A layer that cannot keeps the newest frame without scaling it,
    // and lets go of its scaled image, so a show never paints a picture older than the newest frame.
    void setShown(bool isShown);
    // Runs after every change of where the frame sits or what the layer shows; repaint is false when
    // only a newer frame is waiting for its scaling, so the view repaints once the scaled image is in.
    // area, in points within the frame, is all that needs painting again when given.
    using ChangeHandler = std::function<void(bool repaint, std::optional<QRegion> area)>;
    void setChangeHandler(ChangeHandler handler) { changed_ = std::move(handler); }
    // Draws the current frame into target, which is frameRect() as the view places it; nothing
    // when the layer holds no frame. The layer's own background is not painted (the renderer keeps it
    // clear); the canvas is, under the frame's transparent pixels.
    void paint(QPainter& painter, const QRectF& target) const;

    // The frame that the last paint drew; none when it drew no frame.
    const Image* paintedFrame() const { return paintedFrame_; }
    // Where the current frame is drawn, in points; empty with no frame.
    QRectF frameRect() const;
    // frameRect() in whole points, the view's geometry: the frame is scaled to exactly this size in
    // device pixels, so a paint copies it without stretching it again.
    QRect pixelRect() const;
    // The size of the scaled frame the layer holds; empty before the scaler delivered one.
    QSize scaledSize() const { return scaled_.size(); }

  private:
    explicit FrameDisplayLayer(RunLoop& loop);
    QSize deviceSize() const;
    FrameBackdrop backdrop() const;
    void paintBackdrop(QPainter& painter, const QRectF& target) const;
    void requestScaling();
    void scalingDidFinish(std::uint64_t ticket, const Image* source, QImage scaled, QRegion changed);
    void notify(bool repaint = true, std::optional<QRegion> area = std::nullopt);

    RunLoop* loop_;
    std::unique_ptr<FrameScaler> scaler_;
    DisplayLayerStatus status_ = DisplayLayerStatus::unknown;
    VideoGravity gravity_ = VideoGravity::resizeAspect;
    Color background_ = Color::clear();
    bool isOpaque_ = false;
    bool isShown_ = false;
    QSizeF bounds_;
    qreal devicePixelRatio_ = 1;
    ChangeHandler changed_;

    SharedImage frame_;
    QImage wrapped_;  // frame_'s own memory
    // Tickets number scaling requests; results of requests made before the last clear are dropped.
    std::uint64_t nextTicket_ = 0;
    std::uint64_t clearedBefore_ = 0;
    std::uint64_t acceptedTicket_ = 0;
    std::uint64_t frameSerial_ = 0;
    std::uint64_t requestedFrame_ = 0;
    QSize requestedSize_;
    FrameBackdrop requestedBackdrop_;
    QColor canvasColor_ = Qt::black;
    QImage canvasImage_;
    QImage scaled_;
    const Image* scaledSource_ = nullptr;
    mutable const Image* paintedFrame_ = nullptr;
    // The last paint drew something else than the scaled image, so the next one repaints everything.
    mutable bool hasPaintedOtherwise_ = true;
};

}  // namespace qm
