#include "Windows/OutputWindowView.h"

#include <QPainter>
#include <QPaintEvent>
#include <cmath>

#include "Services/CameraSessionManager.h"
#include "Services/OutputRenderer.h"
#include "Services/WindowRegistry.h"
#include "ViewModels/OutputViewModel.h"
#include "Windows/CameraOverlayView.h"
#include "Windows/FrameScaling.h"
#include "Windows/OutputFrameOverlay.h"
#include "Windows/OutputGeometry.h"
#include "Windows/OutputPalette.h"
#include "Windows/OutputRendererView.h"
#include "Windows/OutputStatusStyle.h"
#include "Windows/StatusCardView.h"

namespace qm {

namespace {

QFont pixelFont(int pixels, QFont::Weight weight) {
    QFont font;
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

QColor toQColor(const Color& c) {
    return QColor::fromRgbF(float(c.red), float(c.green), float(c.blue), float(c.alpha));
}

}  // namespace

OutputWindowView::OutputWindowView(RunLoop& loop, std::shared_ptr<OutputViewModel> viewModel, QWidget* parent)
    : QWidget(parent), loop_(&loop), viewModel_(std::move(viewModel)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    card_ = new StatusCardView(StatusCardView::Style{38, 14, 32, pixelFont(15, QFont::DemiBold),
                                                     pixelFont(13, QFont::Normal), 520},
                               this);
    card_->hide();
    border_ = new OutputFrameOverlay(this);

    const auto watch = [this](const auto& published) {
        subscriptions_.push_back(published.subscribe([this](const auto&) { scheduleSync(); }));
    };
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
    sync();
}

OutputWindowView::~OutputWindowView() { *alive_ = false; }

void OutputWindowView::scheduleSync() {
    if (isSyncScheduled_) return;
    isSyncScheduled_ = true;
    loop_->post([this, alive = std::weak_ptr<bool>(alive_)] {
        if (alive.expired()) return;
        isSyncScheduled_ = false;
        sync();
    });
}

void OutputWindowView::sync() {
    const QColor color = toQColor(viewModel_->canvasBackgroundColor().get());
    if (color != canvasColor_) {
        canvasColor_ = color;
        update();
    }
    if (viewModel_->canvasBackgroundImage().get() != canvasImage_) {
        canvasImage_ = viewModel_->canvasBackgroundImage().get();
        scaleCanvasImage();
        update();
    }
    syncFrames();
    syncCamera();
    syncCard();
    restack();
}

void OutputWindowView::syncFrames() {
    if (!viewModel_->showsFrames()) {
        delete frames_;
        frames_ = nullptr;
        return;
    }
    if (frames_) {
        frames_->refresh();
        return;
    }
    frames_ = new OutputRendererView(*loop_, viewModel_->renderer(), VideoGravity::resizeAspect, this);
    frames_->setGeometry(rect());
    frames_->show();
}

void OutputWindowView::syncCamera() {
    const auto& session = viewModel_->cameraSessionManager()->captureSession();
    if (!viewModel_->showsCameraOverlay() || !session) {
        delete camera_;
        camera_ = nullptr;
        return;
    }
    if (!camera_) camera_ = new CameraOverlayView(*loop_, this);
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

void OutputWindowView::restack() {
    if (frames_) frames_->lower();
    if (camera_) camera_->raise();
    card_->raise();
    border_->raise();
}

void OutputWindowView::scaleCanvasImage() {
    scaledCanvasImage_ = QImage();
    if (!canvasImage_) return;
    const qreal ratio = devicePixelRatioF();
    scaledCanvasImage_ =
        scaleToFill(*canvasImage_, QSize(int(std::lround(width() * ratio)), int(std::lround(height() * ratio))));
    scaledCanvasImage_.setDevicePixelRatio(ratio);
}

void OutputWindowView::resizeEvent(QResizeEvent*) {
    if (frames_) frames_->setGeometry(rect());
    border_->setGeometry(rect());
    scaleCanvasImage();
    syncCamera();
    if (card_->isVisibleTo(this)) card_->place();
}

void OutputWindowView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    for (const QRect& r : event->region()) painter.fillRect(r, canvasColor_);
    if (!scaledCanvasImage_.isNull()) painter.drawImage(QPointF(0, 0), scaledCanvasImage_);
}

}  // namespace qm
