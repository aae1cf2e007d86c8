#pragma once

#include <QImage>
#include <QWidget>
#include <memory>

#include "Platform/Image.h"
#include "Runtime/RunLoop.h"
#include "Windows/OutputCanvas.h"
#include "Windows/WindowPixmapKeeper.h"

namespace qm {

class CameraOverlayView;
class CoalescedSync;
class OutputFrameOverlay;
class OutputRendererView;
class OutputViewModel;
class StatusCardView;

// The content of the Output window, back to front: the canvas colour, the canvas image (filling the
// window, cut at its edges), the frames, the camera overlay and the status card, under a thin
// three-ring border. Everything comes from the output view model; the view changes no state. Every
// published change it watches marks it dirty, and it syncs once on the next run-loop turn.
class OutputWindowView : public QWidget {
    Q_OBJECT
  public:
    OutputWindowView(RunLoop& loop, std::shared_ptr<OutputViewModel> viewModel, QWidget* parent = nullptr);
    ~OutputWindowView() override;

    const std::shared_ptr<OutputViewModel>& viewModel() const { return viewModel_; }
    OutputRendererView* framesView() const { return frames_; }
    // The layers as they are now; null while a layer is not shown.
    CameraOverlayView* cameraOverlayView() const { return camera_; }
    StatusCardView* statusCard() const { return card_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void sync();
    void syncFrames();
    void syncCamera();
    void syncCard();

    RunLoop* loop_;
    std::shared_ptr<OutputViewModel> viewModel_;
    CoalescedSync* sync_ = nullptr;

    OutputCanvas canvas_;
    OutputRendererView* frames_ = nullptr;
    CameraOverlayView* camera_ = nullptr;
    StatusCardView* card_ = nullptr;
    OutputFrameOverlay* border_ = nullptr;
    WindowPixmapKeeper pixmapKeeper_;
};

}  // namespace qm
