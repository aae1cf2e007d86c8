#pragma once

#include <QImage>
#include <functional>

class QPainter;
class QWidget;

namespace qm {

// A small widget's picture kept between paints: a widget over the frames is painted again with every
// frame, and drawing a kept image costs a fraction of drawing its shapes and text anew.
class PaintCache {
  public:
    // Draws what `paint` makes of the widget's rectangle, made again only after invalidate() or when
    // the widget's size or pixel ratio changed.
    void draw(QPainter& painter, const QWidget& widget, const std::function<void(QPainter&)>& paint);
    void invalidate() { image_ = QImage(); }

  private:
    QImage image_;
};

}  // namespace qm
