#pragma once

#include <QWidget>

#include "Windows/PaintCache.h"

namespace qm {

// The "PREVIEW" badge: bold white text on a translucent blue capsule.
class PreviewBadgeView : public QWidget {
    Q_OBJECT
  public:
    explicit PreviewBadgeView(QWidget* parent = nullptr);
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    PaintCache cache_;
};

}  // namespace qm
