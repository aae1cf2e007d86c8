/*
 * Draws a reduced output with controls over it and keeps it in step with two view models: the
 * output one supplies the picture, the main one the overlay switch and the presets. Watched
 * changes lead to sync(), which updates the canvas, frames, camera, card, switch and chips and
 * then positions the controls. Resizing repeats only the steps that depend on the size. Clicks
 * write to the main view model and leave the widgets to a later sync.
 */
#include "Windows/PreviewContentView.h"

#include <QPaintEvent>
#include <QPainter>
#include <cmath>

#include "ControlDeck/Kit/CoalescedSync.h"
#include "ControlDeck/Kit/Theme.h"
#include "Model/IsoDate.h"
#include "Services/CameraSessionManager.h"
#include "Services/ManagedWindowKind.h"
#include "Services/WindowRegistry.h"
#include "ViewModels/MainViewModel.h"
#include "ViewModels/OutputViewModel.h"
#include "Windows/CameraOverlayView.h"
#include "Windows/OutputGeometry.h"
#include "Windows/OutputPalette.h"
#include "Windows/OutputRendererView.h"
#include "Windows/PresetChipButton.h"
#include "Windows/PreviewBadgeView.h"
#include "Windows/PreviewCameraButton.h"
#include "Windows/StatusCardView.h"

namespace qm {

namespace {

constexpr int kInset = 8;
constexpr int kChipSpacing = 6;

}  // namespace

PreviewContentView::PreviewContentView(RunLoop& loop, std::shared_ptr<OutputViewModel> viewModel,
                                       std::shared_ptr<MainViewModel> mainViewModel, QWidget* parent)
    : QWidget(parent), loop_(&loop), viewModel_(std::move(viewModel)), mainViewModel_(std::move(mainViewModel)) {
    // Qt no longer erases the background before painting, so paintEvent() has to cover the whole
    // exposed region itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Attached for the view's life and shown by the frames flag, as in the Output window.
    frames_ = new OutputRendererView(loop, viewModel_->renderer(), VideoGravity::resizeAspectFill, this);
    card_ = new StatusCardView(StatusCardView::Style{20, 8, 16, Theme::font(TextStyle::caption, QFont::DemiBold),
                                                     Theme::font(TextStyle::caption2), 0},
                               this);
    card_->hide();
    badge_ = new PreviewBadgeView(this);
    cameraButton_ = new PreviewCameraButton(this);
    connect(cameraButton_, &QAbstractButton::clicked, this, [this] { toggleCameraOverlay(); });

    sync_ = new CoalescedSync(this, [this] { sync(); });
    const OutputViewModel& vm = *viewModel_;
    sync_->watch(vm.permissionState());
    sync_->watch(vm.streamStatus());
    sync_->watch(vm.activeDisplay());
    sync_->watch(vm.activeCanvasSize());
    sync_->watch(vm.hasDisplayedFrame());
    sync_->watch(vm.outputContentMode());
    sync_->watch(vm.canvasBackgroundImage());
    sync_->watch(vm.canvasBackgroundColor());
    sync_->watch(vm.preferredDisplay());
    sync_->watch(vm.cameraOverlay());
    sync_->watch(vm.isPanicHidden());
    sync_->watch(vm.windowRegistry()->visibleKinds());
    sync_->watch(vm.cameraSessionManager()->isRunning());
    sync_->watch(vm.cameraSessionManager()->currentDeviceID());
    const MainViewModel& main = *mainViewModel_;
    sync_->watch(main.cameraOverlay());
    sync_->watch(main.presets());
    sync_->watch(main.activePresetID());
    // What a preset is compared with, for the active chip.
    sync_->watch(main.policy());
    sync_->watch(main.selectedDisplayID());
    sync_->watch(main.outputFrameMode());
    sync_->watch(main.outputContentMode());
    sync_->watch(main.canvasBackground());
    sync_->syncNow();
}

PreviewContentView::~PreviewContentView() = default;

Size PreviewContentView::referenceOutputSize() const {
    if (const auto window = viewModel_->windowRegistry()->window(ManagedWindowKind::output)) {
        const Size size = window->frame().size();
        // A window recorded with zero width counts as none, and the default size below is used.
        if (size.width > 0) return size;
    }
    return Size{1280, 780};
}

// Works from the label and not from the stored setting: if the setting has just turned on but the
// label still shows off, a click writes on, as the label promised.
void PreviewContentView::toggleCameraOverlay() {
    CameraOverlayConfiguration overlay = mainViewModel_->cameraOverlay().get();
    overlay.isEnabled = !cameraButton_->showsOn();
    mainViewModel_->cameraOverlay().set(overlay);
    mainViewModel_->schedulePersistence();
}

void PreviewContentView::sync() {
    if (canvas_.set(viewModel_->canvasBackgroundColor().get(), viewModel_->canvasBackgroundImage().get())) {
        frames_->setBackdrop(canvas_.color(), canvas_.scaledImage());
        update();
    }
    frames_->refresh();
    frames_->setVisible(viewModel_->showsFrames());
    syncCamera();
    syncCard();
    // Read from the main view model, whose setting the click edits. The switch can therefore show
    // on while syncCamera() draws no overlay, as when there is no capture session.
    cameraButton_->setShowsOn(mainViewModel_->cameraOverlay().get().isEnabled);
    syncChips();
    layOut();
}

void PreviewContentView::syncCamera() {
    const auto& session = viewModel_->cameraSessionManager()->captureSession();
    if (!viewModel_->showsCameraOverlay() || !session) {
        // camera_ is null while no overlay exists; deleting a null pointer does nothing, so this
        // branch can run on every sync.
        delete camera_;
        camera_ = nullptr;
        return;
    }
    if (!camera_) {
        camera_ = new CameraOverlayView(*loop_, this);
        // Children stack in creation order (frames, card, badge, button, chips): the overlay goes
        // between once, as raising on every sync repaints what is raised.
        camera_->stackUnder(card_);
    }
    const auto& configuration = viewModel_->cameraOverlay().get();
    // Sized against the Output window: a 320 by 195 preview of a 1280 by 780 window has a factor
    // of 0.25 on both axes, so an overlay 120 points wide there is 30 points wide here.
    camera_->apply(session, configuration,
                   previewCameraOverlay(Size{double(width()), double(height())}, referenceOutputSize(),
                                        viewModel_->outputCanvasSize(), configuration));
}

void PreviewContentView::syncCard() {
    if (!viewModel_->showsPlaceholder()) {
        card_->hide();
        return;
    }
    const bool white = viewModel_->canvasIsWhite();
    card_->setContent(StatusCardView::Content{
        "eye.slash", white ? OutputPalette::black(0.7) : OutputPalette::white(0.7), viewModel_->blankTitle(),
        white ? OutputPalette::black() : OutputPalette::white(), viewModel_->blankMessage(),
        white ? OutputPalette::black(0.68) : OutputPalette::white(0.72)});
    card_->place();
    card_->show();
}

void PreviewContentView::syncChips() {
    std::vector<const SharePreset*> saved;
    // Holds pointers into the published list, so they serve only within this call; the click
    // handler below copies the id instead.
    for (const auto& preset : mainViewModel_->presets().get())
        if (preset.lastUpdated != kDistantPast) saved.push_back(&preset);
    // Keyed by preset: chips are kept while their presets stay, in the presets' order.
    std::vector<PresetChipButton*> chips;
    // Each match is swapped out of chips_, leaving null in its slot. With chips A, B and saved
    // presets B, C, the B chip is reused, C gets a new one, and only A is still in chips_ to be
    // deleted.
    for (const SharePreset* preset : saved) {
        PresetChipButton* chip = nullptr;
        for (auto*& existing : chips_)
            if (existing && existing->presetID() == preset->id) std::swap(chip, existing);
        if (!chip) {
            chip = new PresetChipButton(preset->id, this);
            connect(chip, &QAbstractButton::clicked, this,
                    [this, id = preset->id] { mainViewModel_->applyPreset(id); });
            chip->show();
        }
        chip->setTitle(preset->title);
        const auto& active = mainViewModel_->activePresetID().get();
        // A preset whose settings no longer match the session loses the highlight even while its
        // id is still the active one.
        chip->setActive(active == preset->id && mainViewModel_->presetMatchesCurrentState(*preset));
        chips.push_back(chip);
    }
    for (auto* leftover : chips_) delete leftover;
    chips_ = std::move(chips);
}

void PreviewContentView::layOut() {
    badge_->move(kInset, kInset);
    cameraButton_->move(width() - kInset - cameraButton_->width(), height() - kInset - cameraButton_->height());
    int highest = 0;
    for (auto* chip : chips_) highest = std::max(highest, chip->height());
    int x = kInset;
    for (auto* chip : chips_) {
        // The row is as high as its highest chip and lower ones are centred in it: with a view
        // height of 200, a highest chip of 24 and this one 20, y is 200 - 8 - 24 + 2 = 170.
        chip->move(x, height() - kInset - highest + (highest - chip->height()) / 2);
        x += chip->width() + kChipSpacing;
    }
}

void PreviewContentView::resizeEvent(QResizeEvent*) {
    // The canvas first, so the frames are laid over the canvas of their new size at once.
    canvas_.resize(size(), devicePixelRatioF());
    frames_->setBackdrop(canvas_.color(), canvas_.scaledImage());
    frames_->setGeometry(rect());
    syncCamera();
    // isVisibleTo() leaves the panel's own visibility out, so a card that is due to show is placed
    // even while the panel is hidden.
    if (card_->isVisibleTo(this)) card_->place();
    layOut();
}

void PreviewContentView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    canvas_.paint(painter, event->region());
}

}  // namespace qm
