/*
 * Creates a floating preview panel on first use and keeps it fitted above the control window. Two
 * inputs drive it: the published canvas and display values set the aspect ratio, and the
 * registry's visibility flag shows or hides the panel. Both routes meet in updatePanelFrame, which
 * gives up unless the panel exists, a control window is registered and the flag is true. The
 * control window is looked up afresh at each use, so the panel can also be shown while there is
 * none.
 */
#include "Windows/PreviewPanelController.h"

#include <algorithm>

#include "Platform/ManagedWindow.h"
#include "Platform/Qt/QtManagedWindow.h"
#include "Platform/Qt/QtWindowBackgrounds.h"
#include "Runtime/NotificationCenter.h"
#include "Services/ManagedWindowKind.h"
#include "Services/WindowRegistry.h"
#include "ViewModels/MainViewModel.h"
#include "ViewModels/OutputViewModel.h"
#include "Windows/PreviewContentView.h"
#include "Windows/PreviewPanel.h"

namespace qm {

PreviewPanelController::PreviewPanelController(RunLoop& loop, std::shared_ptr<WindowRegistry> windowRegistry,
                                               std::shared_ptr<OutputViewModel> outputViewModel,
                                               std::shared_ptr<MainViewModel> mainViewModel,
                                               NotificationCenter& notifications,
                                               std::shared_ptr<const QtScreens> screens)
    : loop_(&loop), windowRegistry_(std::move(windowRegistry)), outputViewModel_(std::move(outputViewModel)),
      mainViewModel_(std::move(mainViewModel)), notifications_(&notifications), screens_(std::move(screens)) {
    // The three values together, once each has delivered, then on every value of any of them.
    const auto aspectSourceDelivered = [this](bool first) {
        // Each source counts once, on its first value, so the count stops at 3; from then on a
        // value from one source alone refits the panel.
        if (first) ++aspectSourcesDelivered_;
        if (aspectSourcesDelivered_ < 3) return;
        updateAspectRatio(outputViewModel_->activeCanvasSize().get(), outputViewModel_->activeDisplay().get(),
                          outputViewModel_->preferredDisplay().get());
    };
    const auto watch = [&](const auto& published) {
        auto first = std::make_shared<bool>(true);
        cancellables_.push_back(published.subscribe([aspectSourceDelivered, first](const auto&) {
            aspectSourceDelivered(std::exchange(*first, false));
        }));
    };
    watch(outputViewModel_->activeCanvasSize());
    watch(outputViewModel_->activeDisplay());
    watch(outputViewModel_->preferredDisplay());
    cancellables_.push_back(windowRegistry_->isPreviewVisible().subscribe([this](bool visible) { setPanelVisible(visible); }));
}

PreviewPanelController::~PreviewPanelController() {
    *alive_ = false;
    tearDown();
    cancellables_.clear();
    // The window wrapper was built around the raw panel pointer, so this reference to it goes
    // before the panel is deleted.
    panelWindow_.reset();
    delete panel_;
}

std::shared_ptr<ManagedWindow> PreviewPanelController::controlWindow() const {
    return windowRegistry_->window(ManagedWindowKind::simpleControl);
}

void PreviewPanelController::updateAspectRatio(const std::optional<Size>& canvasSize,
                                               const std::optional<ShareableDisplay>& activeDisplay,
                                               const std::optional<ShareableDisplay>& preferredDisplay) {
    // A canvas size counts only with both sides positive: 0 x 1080 falls through to the active
    // display, then to the preferred one.
    if (canvasSize && canvasSize->width > 0 && canvasSize->height > 0) {
        currentAspectRatio_ = *canvasSize;
    } else if (activeDisplay) {
        currentAspectRatio_ = activeDisplay->logicalSize;
    } else if (preferredDisplay) {
        currentAspectRatio_ = preferredDisplay->logicalSize;
    } else {
        currentAspectRatio_ = Size{1920, 1080};
    }
    updatePanelFrame();
}

void PreviewPanelController::updatePanelFrame() {
    const auto control = controlWindow();
    if (!panel_ || !control || !windowRegistry_->isPreviewVisible().get()) return;
    Size ratio = currentAspectRatio_;
    // A display's logical size is stored unchecked, so a zero side is caught here, before the
    // division by the width below.
    if (!(ratio.width > 0 && ratio.height > 0)) ratio = Size{16, 9};
    const ScreenRect f = control->frame();
    // Y grows upwards, so maxY() + 4 lies above the control window. A control frame at (100, 200)
    // of 320 x 180 with a 1920 x 1080 ratio gives a panel at (100, 384) of 320 x 180.
    panelWindow_->setFrame(ScreenRect{f.minX(), f.maxY() + 4, f.width, f.width * ratio.height / ratio.width}, false);
    panelWindow_->setLevel(control->level());
}

void PreviewPanelController::setPanelVisible(bool visible) {
    if (visible) {
        showPanel();
    } else {
        hidePanel();
    }
}

void PreviewPanelController::showPanel() {
    makePanelIfNeeded();
    updatePanelFrame();
    if (const auto control = controlWindow()) {
        // Showing twice in a row must not add the child twice. A control window that has been
        // replaced or destroyed no longer matches the weak pointer, so the panel is attached to
        // the new one.
        if (attachedTo_.lock() != control) {
            control->addChildWindow(panelWindow_);
            attachedTo_ = control;
        }
        panel_->setParentWindow(control);
        panel_->show();
        panel_->raise();
    } else {
        panel_->setParentWindow({});
        panelWindow_->orderFrontRegardless();
    }
    startObservingParentWindow();
}

void PreviewPanelController::hidePanel() {
    if (!panel_) return;
    if (const auto control = controlWindow()) control->removeChildWindow(panelWindow_);
    // Forgetting the attachment makes the next showPanel add the panel as a child again.
    attachedTo_.reset();
    panelWindow_->orderOut();
    stopObservingParentWindow();
}

void PreviewPanelController::makePanelIfNeeded() {
    if (panel_) return;
    // The panel makes its X window at once: the backgrounds must be watched before that.
    QtWindowBackgrounds::install();
    panel_ = new PreviewPanel();
    panel_->setContent(new PreviewContentView(*loop_, outputViewModel_, mainViewModel_));
    NotificationCenter* notifications = notifications_;
    panel_->setPressHandler([notifications] { notifications->post(kClosePopoversNotification); });
    panelWindow_ = std::make_shared<QtManagedWindow>(panel_, screens_);
    panelWindow_->setLevel(WindowLevel::floating);
    startObservingParentWindow();
}

void PreviewPanelController::startObservingParentWindow() {
    // The control window may be another one than last time, so the old subscription always ends
    // before a new one starts.
    stopObservingParentWindow();
    const auto control = controlWindow();
    if (!control) return;
    sizeObservation_ = control->subscribe(ManagedWindowEvent::didResize, [this, alive = std::weak_ptr<bool>(alive_)] {
        // The refit runs in a later turn of the loop, when the controller may be gone; the weak
        // pointer to alive_ expires with it and the task then does nothing.
        loop_->post([this, alive] {
            if (!alive.expired()) updatePanelFrame();
        });
    });
}

void PreviewPanelController::stopObservingParentWindow() { sizeObservation_.cancel(); }

void PreviewPanelController::tearDown() {
    stopObservingParentWindow();
    if (panelWindow_) panelWindow_->orderOut();
}

}  // namespace qm
