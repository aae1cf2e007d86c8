#pragma once

#include <QImage>
#include <QWidget>
#include <memory>

#include "Model/CameraOverlayConfiguration.h"
#include "Platform/CameraCaptureService.h"
#include "Runtime/RunLoop.h"
#include "Windows/OutputGeometry.h"

namespace qm {

class CameraPreviewView;

// The camera preview at its place over the canvas, with its drop shadow: black at 0.5, radius 8 and
// 4 points down, scaled by the placement's shadow factor. The shadow is drawn once per shape and
// size into an image, not blurred again for each frame. Takes no mouse input.
class CameraOverlayView : public QWidget {
    Q_OBJECT
  public:
    explicit CameraOverlayView(RunLoop& loop, QWidget* parent = nullptr);

    // Places the overlay in the parent; hidden when none of it can be seen there.
    void apply(const std::shared_ptr<CameraSession>& session, const CameraOverlayConfiguration& configuration,
               const CameraOverlayPlacement& placement);
    CameraPreviewView& preview() const { return *preview_; }
    // The preview's square in the parent's coordinates.
    QRect previewGeometry() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void renderShadow();

    CameraPreviewView* preview_;
    CameraShape shadowShape_ = CameraShape::circle;
    QSize shadowSize_;
    qreal shadowScale_ = 0;
    qreal shadowRatio_ = 0;
    int margin_ = 0;
    QImage shadow_;
};

}  // namespace qm
