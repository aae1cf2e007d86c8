/*
 * Turns the state of the stream, the permission, the renderer and the main view model into what an
 * output view draws. Construction takes a first snapshot, and the subscriptions made right after
 * it keep the published fields current. The const methods then derive flags, sizes and texts from
 * those fields on each call, with nothing cached. The texts follow the stream status first and a
 * blank reason second. The camera overlay settings also flow outward, to the camera session
 * manager.
 */
#include "ViewModels/OutputViewModel.h"

#include <utility>

#include "Services/CameraSessionManager.h"
#include "Services/CaptureEngine.h"
#include "Services/OutputRenderer.h"
#include "ViewModels/MainViewModel.h"

namespace qm {
namespace {

// A reason added to the enum needs a case both here and in reasonMessage; otherwise its card falls
// through to empty text.
const char* reasonTitle(OutputBlankReason reason) {
    switch (reason) {
        case OutputBlankReason::permissionMissing:
            return "Screen Recording Permission Required";
        case OutputBlankReason::noDisplaySelected:
            return "Choose a Display";
        case OutputBlankReason::nothingSelected:
            return "Nothing Is Currently Selected to Share";
        case OutputBlankReason::panicHidden:
            return "Quillomere Output Is Blank";
        case OutputBlankReason::contentUnavailable:
            return "Selected Sources Are Unavailable";
    }
    return "";
}

const char* reasonMessage(OutputBlankReason reason) {
    switch (reason) {
        case OutputBlankReason::permissionMissing:
            return "Quillomere needs Screen Recording permission to discover windows and build the sanitized "
                   "output stream.";
        case OutputBlankReason::noDisplaySelected:
            return "Select a display to use as the sanitized output canvas before starting the stream.";
        case OutputBlankReason::nothingSelected:
            return "Nothing is currently selected to share.";
        case OutputBlankReason::panicHidden:
            return "Panic Hide is active. Resume output when you are ready to share again.";
        case OutputBlankReason::contentUnavailable:
            return "The selected display or windows are no longer available. Refresh discovery or choose "
                   "another "
                   "source.";
    }
    return "";
}

}  // namespace

std::shared_ptr<OutputViewModel> OutputViewModel::create(
    RunLoop& loop, std::shared_ptr<WindowRegistry> windowRegistry, const PermissionManager& permissionManager,
    const MainViewModel& mainViewModel, const CaptureEngine& captureEngine,
    std::shared_ptr<OutputRenderer> renderer, std::shared_ptr<CameraSessionManager> cameraSessionManager) {
    // The constructor is private, so std::make_shared can't reach it and new is used directly.
    std::shared_ptr<OutputViewModel> model(
        new OutputViewModel(loop, std::move(windowRegistry), permissionManager, mainViewModel, captureEngine,
                            std::move(renderer), std::move(cameraSessionManager)));
    // Must come after the shared pointer exists. Called from the constructor, weak_from_this would
    // give an empty pointer and every callback would return without doing anything.
    model->subscribe(permissionManager, mainViewModel, captureEngine);
    return model;
}

// Most fields start with their source's current value, so readers have usable state before any
// delivery. The frame and panic flags start false and take their real values through the
// subscriptions.
OutputViewModel::OutputViewModel(RunLoop& loop, std::shared_ptr<WindowRegistry> windowRegistry,
                                 const PermissionManager& permissionManager,
                                 const MainViewModel& mainViewModel, const CaptureEngine& captureEngine,
                                 std::shared_ptr<OutputRenderer> renderer,
                                 std::shared_ptr<CameraSessionManager> cameraSessionManager)
    : windowRegistry_(std::move(windowRegistry)),
      renderer_(std::move(renderer)),
      cameraSessionManager_(std::move(cameraSessionManager)),
      permissionState_(loop, permissionManager.state().get()),
      streamStatus_(loop, captureEngine.streamStatus().get()),
      activeDisplay_(loop, captureEngine.activeDisplay().get()),
      activeCanvasSize_(loop, captureEngine.activeCanvasSize().get()),
      hasDisplayedFrame_(loop, false),
      outputContentMode_(loop, captureEngine.outputContentMode().get()),
      canvasBackgroundImage_(loop, captureEngine.canvasBackgroundImage().get()),
      canvasBackgroundColor_(loop, captureEngine.canvasBackgroundColor().get()),
      preferredDisplay_(
          loop, preferredDisplayFor(mainViewModel.selectedDisplayID().get(), mainViewModel.displays().get())),
      outputRecenterToken_(loop, 0),
      cameraOverlay_(loop, mainViewModel.cameraOverlay().get()),
      isPanicHidden_(loop, false) {}

void OutputViewModel::subscribe(const PermissionManager& permissionManager,
                                const MainViewModel& mainViewModel, const CaptureEngine& captureEngine) {
    // The callbacks hold a weak pointer because the model owns their subscriptions; a strong one
    // could keep the model alive through its own members.
    std::weak_ptr<OutputViewModel> weakSelf = weak_from_this();
    // Each delivered value is assigned to the field, while this view model exists.
    const auto assign = [&](const auto& source, auto field) {
        // The inner callback captures by value since it outlives this function. The field is a
        // pointer to member, which lets one helper serve mirrors of different types.
        return source.subscribe([weakSelf, field](const auto& value) {
            if (auto self = weakSelf.lock()) ((*self).*field).set(value);
        });
    };
    cancellables_.push_back(assign(permissionManager.state(), &OutputViewModel::permissionState_));
    cancellables_.push_back(assign(captureEngine.streamStatus(), &OutputViewModel::streamStatus_));
    cancellables_.push_back(assign(captureEngine.activeDisplay(), &OutputViewModel::activeDisplay_));
    cancellables_.push_back(assign(captureEngine.activeCanvasSize(), &OutputViewModel::activeCanvasSize_));
    cancellables_.push_back(assign(captureEngine.outputContentMode(), &OutputViewModel::outputContentMode_));
    cancellables_.push_back(
        assign(captureEngine.canvasBackgroundImage(), &OutputViewModel::canvasBackgroundImage_));
    cancellables_.push_back(
        assign(captureEngine.canvasBackgroundColor(), &OutputViewModel::canvasBackgroundColor_));

    // The selection combined with the display list: once both have delivered, every value of either.
    cancellables_.push_back(mainViewModel.selectedDisplayID().subscribe(
        [weakSelf](const std::optional<std::uint32_t>& selection) {
            auto self = weakSelf.lock();
            if (!self) return;
            // The outer optional records that a delivery has happened, the inner one whether a
            // display is selected. "No display" is therefore a delivered value and can still be
            // combined with the list.
            self->deliveredSelection_ = selection;
            // Until the display list has arrived too, preferredDisplay_ keeps the value computed
            // in the constructor.
            if (self->deliveredDisplays_)
                self->preferredDisplay_.set(preferredDisplayFor(selection, *self->deliveredDisplays_));
        }));
    cancellables_.push_back(
        mainViewModel.displays().subscribe([weakSelf](const std::vector<ShareableDisplay>& displays) {
            auto self = weakSelf.lock();
            if (!self) return;
            self->deliveredDisplays_ = displays;
            if (self->deliveredSelection_)
                self->preferredDisplay_.set(preferredDisplayFor(*self->deliveredSelection_, displays));
        }));
    // Every assignment of the selection after creation; the value it holds now is not one.
    cancellables_.push_back(mainViewModel.selectedDisplayID().subscribe([weakSelf](const auto&) {
        auto self = weakSelf.lock();
        if (!self) return;
        // The first delivery only sets the flag. If the selection is then assigned twice, the
        // token goes from 0 to 2.
        if (!self->hasSeenInitialSelection_) {
            self->hasSeenInitialSelection_ = true;
            return;
        }
        self->outputRecenterToken_.set(self->outputRecenterToken_.get() + 1);
    }));

    cancellables_.push_back(assign(renderer_->hasDisplayedFrame(), &OutputViewModel::hasDisplayedFrame_));
    cancellables_.push_back(
        mainViewModel.cameraOverlay().subscribe([weakSelf](const CameraOverlayConfiguration& overlay) {
            auto self = weakSelf.lock();
            if (!self) return;
            // The mirror is set before the session gets the same settings, so both work from one
            // configuration.
            self->cameraOverlay_.set(overlay);
            self->cameraSessionManager_->apply(overlay);
        }));
    cancellables_.push_back(assign(mainViewModel.isPanicHidden(), &OutputViewModel::isPanicHidden_));
}

// Empty both for no number and for a number not in the list: 7 against displays 3 and 5 gives
// nothing.
std::optional<ShareableDisplay> OutputViewModel::preferredDisplayFor(
    std::optional<std::uint32_t> displayID, const std::vector<ShareableDisplay>& displays) {
    if (!displayID) return std::nullopt;
    for (const auto& display : displays) {
        if (display.id == *displayID) return display;
    }
    return std::nullopt;
}

// Either condition is enough, so a frame already on display still counts after the stream stops
// running.
bool OutputViewModel::showsFrames() const {
    return hasDisplayedFrame_.get() || streamStatus_.get().is(StreamStatus::Case::running);
}

// Sanitized mode counts as a backdrop even without an image; in other modes an image is needed.
bool OutputViewModel::hasCanvasBackdrop() const {
    return canvasBackgroundImage_.get() != nullptr ||
           outputContentMode_.get() == OutputContentMode::sanitized;
}

// When idle or with nothing selected, the backdrop alone decides and frames are ignored. In other
// states only frames count: starting without a frame shows the placeholder even over a backdrop,
// while a failure after a displayed frame doesn't.
bool OutputViewModel::showsPlaceholder() const {
    const StreamStatus& status = streamStatus_.get();
    if (status.is(StreamStatus::Case::idle) ||
        status == StreamStatus::blank(OutputBlankReason::nothingSelected))
        return !hasCanvasBackdrop();
    return !showsFrames();
}

// Panic hide overrides a running camera. The running flag is read from the session manager
// directly, as it has no mirror here.
bool OutputViewModel::showsCameraOverlay() const {
    const CameraOverlayConfiguration& overlay = cameraOverlay_.get();
    return overlay.isEnabled && overlay.cameraDeviceID.has_value() &&
           cameraSessionManager_->isRunning().get() && !isPanicHidden_.get();
}

// The most specific size wins: the active canvas, then the active display, then the preferred one.
// A canvas of 0 by 1080 is skipped, so a zero side can't reach the layout from there.
Size OutputViewModel::outputCanvasSize() const {
    if (const auto& canvas = activeCanvasSize_.get(); canvas && canvas->width > 0 && canvas->height > 0)
        return *canvas;
    if (const auto& display = activeDisplay_.get()) return display->logicalSize;
    if (const auto& display = preferredDisplay_.get()) return display->logicalSize;
    // Used when no canvas or display is known, so callers get a usable size in that case too.
    return Size{1920, 1080};
}

// The colour matters only in sanitized mode and without an image, since an image takes the canvas
// over.
bool OutputViewModel::canvasIsWhite() const {
    return outputContentMode_.get() == OutputContentMode::sanitized &&
           canvasBackgroundImage_.get() == nullptr && canvasBackgroundColor_.get() == Color::white();
}

// A reason carried by the stream status comes first. The permission is consulted only without one,
// and nothingSelected is the last resort.
OutputBlankReason OutputViewModel::displayedBlankReason() const {
    if (const auto reason = streamStatus_.get().blankReason()) return *reason;
    return permissionState_.get() == ScreenRecordingPermissionState::missing
               ? OutputBlankReason::permissionMissing
               : OutputBlankReason::nothingSelected;
}

std::string OutputViewModel::blankTitle() const {
    switch (streamStatus_.get().kind()) {
        case StreamStatus::Case::failed:
            return "Quillomere Output Could Not Start";
        case StreamStatus::Case::starting:
            return "Preparing Quillomere Output";
        // Idle and running share the path of blank, because displayedBlankReason finds a reason
        // even when the status has none.
        case StreamStatus::Case::idle:
        case StreamStatus::Case::running:
        case StreamStatus::Case::blank:
            return reasonTitle(displayedBlankReason());
    }
    return "";
}

std::string OutputViewModel::blankMessage() const {
    const StreamStatus& status = streamStatus_.get();
    switch (status.kind()) {
        case StreamStatus::Case::failed:
            // A failure without a message gives empty text, leaving only the title.
            return status.failureMessage().value_or("");
        case StreamStatus::Case::starting:
            return "Applying the latest content filter and waiting for the first sanitized frame.";
        case StreamStatus::Case::idle:
            return reasonMessage(OutputBlankReason::nothingSelected);
        case StreamStatus::Case::running:
            return "";
        case StreamStatus::Case::blank:
            // Dereferenced without a check, so a blank status has to carry a reason.
            return reasonMessage(*status.blankReason());
    }
    return "";
}

}  // namespace qm
