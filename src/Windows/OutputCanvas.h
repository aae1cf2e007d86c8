#pragma once

#include <QColor>
#include <QImage>
#include <QRegion>
#include <QSize>

#include "Platform/Color.h"
#include "Platform/Image.h"

class QPainter;

namespace qm {

// The canvas under the frames of the Output window and the preview: its colour, and its image filling
// the view (aspect-fill), scaled once per size rather than on every paint.
class OutputCanvas {
  public:
    // True when what the canvas shows changed, so the view must repaint.
    bool set(const Color& color, const SharedImage& image);
    // The view's size in device-independent pixels, and its pixel ratio.
    void resize(QSize size, qreal ratio);
    void paint(QPainter& painter, const QRegion& region) const;

    const QColor& color() const { return color_; }
    // The image as the view shows it, in device pixels over the whole view; null without one.
    const QImage& scaledImage() const { return scaled_; }

  private:
    void scale();

    QColor color_ = Qt::black;
    SharedImage image_;
    QSize size_;
    qreal ratio_ = 1;
    QImage scaled_;
};

}  // namespace qm
