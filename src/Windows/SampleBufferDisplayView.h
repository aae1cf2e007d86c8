#pragma once

#include <QRegion>
#include <QWidget>
#include <memory>
#include <optional>

#include "Runtime/RunLoop.h"
#include "Windows/FrameDisplayLayer.h"

namespace qm {

// A plain raster widget that paints its display layer's newest frame: no native window, so the
// camera overlay and the status card above it draw over the frames. It sits on the frame's own
// rectangle within its host and hides while the layer holds no frame.
class SampleBufferDisplayView : public QWidget {
    Q_OBJECT
  public:
    SampleBufferDisplayView(RunLoop& loop, QWidget* parent = nullptr);
    ~SampleBufferDisplayView() override;

    const std::shared_ptr<FrameDisplayLayer>& displayLayer() const { return displayLayer_; }
    // The size of the area the frame is fitted into.
    void setHostSize(QSize size);

  signals:
    // After each paint that drew a frame.
    void framePainted();

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void place(bool repaint, const std::optional<QRegion>& area);

    const std::shared_ptr<FrameDisplayLayer> displayLayer_;
};

}  // namespace qm
