#pragma once

#include <QImage>
#include <QWidget>
#include <memory>
#include <vector>

#include "Platform/Geometry.h"
#include "Platform/Image.h"
#include "Runtime/RunLoop.h"
#include "Windows/OutputCanvas.h"

namespace qm {

class CameraOverlayView;
class CoalescedSync;
class MainViewModel;
class OutputRendererView;
class OutputViewModel;
class PresetChipButton;
class PreviewBadgeView;
class PreviewCameraButton;
class StatusCardView;

// The preview panel's content: a small copy of the Output window (canvas, frames, camera overlay
// scaled from the Output window's size, a status card that always shows "eye.slash"), with the
// "PREVIEW" badge, the camera switch and one chip per saved preset over it.
class PreviewContentView : public QWidget {
    Q_OBJECT
  public:
    PreviewContentView(RunLoop& loop, std::shared_ptr<OutputViewModel> viewModel,
                       std::shared_ptr<MainViewModel> mainViewModel, QWidget* parent = nullptr);
    ~PreviewContentView() override;

    // The camera switch's action: the opposite of what its label shows, then a save.
    void toggleCameraOverlay();
    // The Output window's size as the registry records it, else 1280 by 780.
    Size referenceOutputSize() const;

    OutputRendererView* framesView() const { return frames_; }
    CameraOverlayView* cameraOverlayView() const { return camera_; }
    StatusCardView* statusCard() const { return card_; }
    PreviewCameraButton* cameraButton() const { return cameraButton_; }
    const std::vector<PresetChipButton*>& presetChips() const { return chips_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void sync();
    void syncCamera();
    void syncCard();
    void syncChips();
    void layOut();

    RunLoop* loop_;
    std::shared_ptr<OutputViewModel> viewModel_;
    std::shared_ptr<MainViewModel> mainViewModel_;
    CoalescedSync* sync_ = nullptr;

    OutputCanvas canvas_;
    OutputRendererView* frames_ = nullptr;
    CameraOverlayView* camera_ = nullptr;
    StatusCardView* card_ = nullptr;
    PreviewBadgeView* badge_ = nullptr;
    PreviewCameraButton* cameraButton_ = nullptr;
    std::vector<PresetChipButton*> chips_;
};

}  // namespace qm
