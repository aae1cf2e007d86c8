#pragma once

#include <QAbstractButton>

#include "Windows/PaintCache.h"

namespace qm {

// The preview's round camera switch: a camera glyph on green while the overlay is on, slashed on red
// while it is off.
class PreviewCameraButton : public QAbstractButton {
    Q_OBJECT
  public:
    explicit PreviewCameraButton(QWidget* parent = nullptr);
    // The overlay state the label shows.
    void setShowsOn(bool on);
    bool showsOn() const { return showsOn_; }
    QSize sizeHint() const override { return QSize(26, 26); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void paintButton(QPainter& painter) const;

    bool showsOn_ = false;
    PaintCache cache_;
};

}  // namespace qm
