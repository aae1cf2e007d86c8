#pragma once

#include <QImage>
#include <QRect>
#include <QWidget>
#include <vector>

namespace qm {

// Three adjacent one-point rings along the window's inner edge: a white gradient from top to bottom,
// a dark ring and a faint light one. Takes no mouse input.
class OutputFrameOverlay : public QWidget {
    Q_OBJECT
  public:
    explicit OutputFrameOverlay(QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    // The rings as four edge strips drawn once per size: every frame repaints the edges it covers,
    // and copying a strip costs far less than filling the rings with blended colour again.
    struct Strip {
        QRect rect;
        QImage image;
    };
    void makeStrips();

    std::vector<Strip> strips_;
};

}  // namespace qm
