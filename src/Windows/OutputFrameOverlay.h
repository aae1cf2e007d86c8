#pragma once

#include <QWidget>

namespace qm {

// Three adjacent one-point rings along the window's inner edge: a white gradient from top to bottom,
// a dark ring and a faint light one. Takes no mouse input.
class OutputFrameOverlay : public QWidget {
    Q_OBJECT
  public:
    explicit OutputFrameOverlay(QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace qm
