#include "Windows/OutputWindowView.h"

#include <QPainter>
#include <QPaintEvent>
#include <cmath>

#include "ControlDeck/Kit/CoalescedSync.h"
#include "ControlDeck/Kit/Theme.h"
#include "Services/CameraSessionManager.h"
#include "Services/OutputRenderer.h"
#include "Services/WindowRegistry.h"
#include "ViewModels/OutputViewModel.h"
#include "Windows/CameraOverlayView.h"
#include "Windows/OutputFrameOverlay.h"
#include "Windows/OutputGeometry.h"
#include "Windows/OutputPalette.h"
#include "Windows/OutputRendererView.h"
#include "Windows/OutputStatusStyle.h"
#include "Windows/StatusCardView.h"

namespace qm {

OutputWindowView::OutputWindowView(RunLoop& loop, std::shared_ptr<OutputViewModel> viewModel, QWidget* parent)
    : QWidget(parent), loop_(&loop), viewModel_(std::move(viewModel)) {
    // Qt does not clear the background before paintEvent(), so the canvas has to cover the whole
    // exposed region.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Attached for the view's whole life, shown only while there are frames to show: the capture
    // sends a frame only when something changed, so a layer attached after the first frame of a still
    // desktop would stay empty. A cleared layer paints nothing, so it never shows more than the
    // frames flag allows.
    frames_ = new OutputRendererView(loop, viewModel_->renderer(), VideoGravity::resizeAspect, this);
    card_ = new StatusCardView(StatusCardView::Style{38, 14, 32, Theme::font(TextStyle::title3, QFont::DemiBold),
                                                     Theme::font(TextStyle::body), 520},
                               this);
    card_->hide();
    border_ = new OutputFrameOverlay(this);

    sync_ = new CoalescedSync(this, [this] { sync(); });
    const auto watch = [this](const auto& published) { sync_->watch(published); };
    const OutputViewModel& vm = *viewModel_;
    watch(vm.permissionState());
    watch(vm.streamStatus());
    watch(vm.activeDisplay());
    watch(vm.activeCanvasSize());
    watch(vm.hasDisplayedFrame());
    watch(vm.outputContentMode());
    watch(vm.canvasBackgroundImage());
    watch(vm.canvasBackgroundColor());
    watch(vm.preferredDisplay());
    watch(vm.outputRecenterToken());
    watch(vm.cameraOverlay());
    watch(vm.isPanicHidden());
    watch(vm.windowRegistry()->outputPresentation());
    watch(vm.cameraSessionManager()->isRunning());
    watch(vm.cameraSessionManager()->currentDeviceID());
    sync_->syncNow();
}

OutputWindowView::~OutputWindowView() = default;

void OutputWindowView::sync() {
    if (canvas_.set(viewModel_->canvasBackgroundColor().get(), viewModel_->canvasBackgroundImage().get())) {
        frames_->setBackdrop(canvas_.color(), canvas_.scaledImage());
        update();
    }
    syncFrames();
    syncCamera();
    syncCard();
}

void OutputWindowView::syncFrames() {
    frames_->refresh();
    frames_->setVisible(viewModel_->showsFrames());
}

void OutputWindowView::syncCamera() {
    const auto& session = viewModel_->cameraSessionManager()->captureSession();
    if (!viewModel_->showsCameraOverlay() || !session) {
        delete camera_;
        camera_ = nullptr;
        return;
    }
    if (!camera_) {
        camera_ = new CameraOverlayView(*loop_, this);
        // Children stack in creation order (frames, card, border); the overlay goes between once.
        // Raising on every sync would repaint the whole window each time something publishes.
        camera_->stackUnder(card_);
    }
    const auto& configuration = viewModel_->cameraOverlay().get();
    camera_->apply(session, configuration,
                   outputCameraOverlay(Size{double(width()), double(height())}, viewModel_->outputCanvasSize(),
                                       configuration));
}

void OutputWindowView::syncCard() {
    if (!viewModel_->showsPlaceholder()) {
        card_->hide();
        return;
    }
    const bool white = viewModel_->canvasIsWhite();
    const StreamStatus& status = viewModel_->streamStatus().get();
    card_->setContent(StatusCardView::Content{
        std::string(statusSymbolName(status)), statusTint(status, white), viewModel_->blankTitle(),
        white ? OutputPalette::black() : OutputPalette::white(), viewModel_->blankMessage(),
        white ? OutputPalette::black(0.68) : OutputPalette::white(0.72)});
    card_->place();
    card_->show();
}

void OutputWindowView::resizeEvent(QResizeEvent*) {
    // The canvas first, so the frames are laid over the canvas of their new size at once.
    canvas_.resize(size(), devicePixelRatioF());
    frames_->setBackdrop(canvas_.color(), canvas_.scaledImage());
    frames_->setGeometry(rect());
    border_->setGeometry(rect());
    syncCamera();
    if (card_->isVisibleTo(this)) card_->place();
}

void OutputWindowView::showEvent(QShowEvent*) {
    // The window that is shared: its pixels must be whole for a reader that starts at any moment.
    pixmapKeeper_.keep(*window());
}

void OutputWindowView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    canvas_.paint(painter, event->region());
}

}  // namespace qm
